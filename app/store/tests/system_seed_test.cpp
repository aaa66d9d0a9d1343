// The seeder and the seed the build made from data/: the CSV reader, the
// tables and their versions, the municipalities, the rows that the dossier
// store and the fee calculator rely on, and seeding errors.
#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/store/record_helpers.h"
#include "app/store/system_seed.h"
#include "default_session_table.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv {
namespace {

namespace fs = std::filesystem;
using corvane::TCorvaneTable;

// Feeds the CSV reader and the seeder small inputs, and inspects the tables that the build has
// seeded under ARV_SEED_DIR. SeedTest opens tables in the default session and turns their rows and
// fields into text, so whole tables can be compared as strings. Tests that seed anew write to
// temporary folders and open the result in the same way. The parameterised suites take their cases
// from the arrays above them, and a case's name or code becomes part of the test name.
struct CsvCase {
  const char* Name;
  std::string Text;
  std::vector<std::vector<std::string>> Rows;
};

// The byte order mark is a literal of its own because a hex escape takes every hex digit after it:
// joined to the text, \xBF would swallow the A. The reader does not compare row lengths: in
// EmptyValues, two commas give three empty fields and a lone pair of quotes gives one, under a
// header of three. A final line break adds no empty row.
const CsvCase kCsv[] = {
    {"Plain", "A,B\n1,2\n", {{"A", "B"}, {"1", "2"}}},
    {"CrLfAndNoFinalBreak", "A,B\r\n1,2", {{"A", "B"}, {"1", "2"}}},
    {"ByteOrderMark", "\xEF\xBB\xBF" "A\nx\n", {{"A"}, {"x"}}},
    {"QuotedCommaQuoteAndBreak", "A,B\n\"a,b\",\"say \"\"hi\"\"\nthere\"\n", {{"A", "B"}, {"a,b", "say \"hi\"\nthere"}}},
    {"EmptyValues", "A,B,C\n,,\n\"\"\n", {{"A", "B", "C"}, {"", "", ""}, {""}}},
    {"Utf8Kept", "COMUNE\nAGLIÈ\n", {{"COMUNE"}, {"AGLIÈ"}}},
};

class ParseCsvTest : public testing::TestWithParam<CsvCase> {};

TEST_P(ParseCsvTest, SplitsRowsAndFields) { EXPECT_EQ(ParseCsv(GetParam().Text), GetParam().Rows); }

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which limits what Name may hold.
INSTANTIATE_TEST_SUITE_P(Texts, ParseCsvTest, testing::ValuesIn(kCsv),
                         [](const testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.Name); });

// The open quote takes the line break into the field, so the text ends before the field does.
TEST(ParseCsvTest, AnUnclosedQuoteIsAnError) { EXPECT_THROW(ParseCsv("A\n\"open\n"), SeedError); }

class SeedTest : public corvane::EngineTest {
 protected:
  // The caller owns the table; tests that open two tables keep two separate cursors.
  std::unique_ptr<TCorvaneTable> Open(const std::string& Folder, const std::string& Name) {
    return OpenInDefaultSession(Folder, Name);
  }
  std::unique_ptr<TCorvaneTable> Seed(const std::string& Name) { return Open(ARV_SEED_DIR, Name); }

  // Every row as one text, fields joined by "|", in the table's order.
  static std::vector<std::string> Rows(TCorvaneTable& Table) {
    std::vector<std::string> rows;
    for (Table.First(); !Table.Eof(); Table.Next()) {
      std::string row;
      // A null is written as <null>, so it differs from an empty string in comparisons. The bar
      // also follows the last field: two fields holding 1 and x give "1|x|".
      for (corvane::TField* f : Table.Fields()) row += (f->IsNull() ? std::string("<null>") : f->AsString()) + "|";
      rows.push_back(row);
    }
    return rows;
  }
  static std::string Text(TCorvaneTable& Table, const std::string& Field) {
    return Table.FieldByName(Field)->AsString();
  }
};

// Minor is the expected user minor version; the major version is 1 for every table here.
struct SeedTableCase {
  const char* Folder;  // under the seed
  const char* Table;
  int Minor;
};

// Only the table name goes into the test name, so it must be unique in this list even across
// folders.
const SeedTableCase kSeedTables[] = {
    {"", "IMPOSTAZIONI", 3},     {"", "AUTOUPDATE", 0},     {"", "INTESTAZIONE", 0},
    {"", "COMUNI", 0},           {"", "GESTIONESTAMPE", 0}, {"", "ORGANIGRAMMA", 2},
    {"", "PROFESSIONISTI", 0},   {"", "COMPENSI", 0},       {"", "COMPENSIRIGHE", 0},
    {"CHECKLIST", "ECOBONUS", 0}, {"CHECKLIST", "SISMABONUS", 0}, {"CHECKLIST", "BONUSFACCIATE", 0},
    {"", "VARIABILI", 0},
    {"", "SEZCT", 0},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one SeedTest already has.
class SeedTableTest : public SeedTest, public testing::WithParamInterface<SeedTableCase> {};

TEST_P(SeedTableTest, OpensAtItsFinalVersion) {
  auto table = Open(std::string(ARV_SEED_DIR) + "/" + GetParam().Folder, GetParam().Table);
  EXPECT_TRUE(table->Active());
  EXPECT_EQ(table->UserMajorVersion(), 1);
  EXPECT_EQ(table->UserMinorVersion(), GetParam().Minor);
  EXPECT_EQ(table->LocaleID(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, SeedTableTest, testing::ValuesIn(kSeedTables),
                         [](const testing::TestParamInfo<SeedTableCase>& info) { return std::string(info.param.Table); });

TEST_F(SeedTest, SettingsHoldEveryColumnTheProgramReads) {
  auto settings = Seed("IMPOSTAZIONI");
  // An assertion that stops the test, because the reads below rely on the single record being
  // current after opening.
  ASSERT_EQ(settings->RecordCount(), 1);
  EXPECT_TRUE(settings->FieldByName("USESKIN")->AsBoolean());
  EXPECT_FALSE(settings->FieldByName("STAMPAEUROESTESO")->AsBoolean());
  // The three settings hold the names of the tables in the CHECKLIST folder, the same ones that
  // kSeedTables opens.
  EXPECT_EQ(Text(*settings, "CHECKLISTECOBONUS"), "ECOBONUS");
  EXPECT_EQ(Text(*settings, "CHECKLISTSISMABONUS"), "SISMABONUS");
  EXPECT_EQ(Text(*settings, "CHECKLISTBONUSFACCIATE"), "BONUSFACCIATE");
  EXPECT_EQ(settings->FieldByName("MILLESIMIDECIMALI")->AsInteger(), 2);
  auto update = Seed("AUTOUPDATE");
  ASSERT_EQ(update->RecordCount(), 1);
  EXPECT_EQ(update->FieldByName("FREQUENZA")->AsInteger(), 30);
  // The seed has an update interval but no date of a last update, and that state is null.
  EXPECT_TRUE(update->FieldByName("LASTUPDATE")->IsNull());
  EXPECT_EQ(Seed("INTESTAZIONE")->RecordCount(), 1);
  EXPECT_EQ(Seed("PROFESSIONISTI")->RecordCount(), 0);
}

struct ComuneCase {
  const char* Comune;
  const char* Codice;
  const char* Provincia;
  bool Soppresso;
};

const ComuneCase kComuni[] = {
    {"MILANO", "F205", "MI", false},
    {"ROMA", "H501", "RM", false},
    {"AGLIÈ", "A074", "TO", false},
    {"ABETONE", "A012", "PT", true},  // merged into Abetone Cutigliano in 2017
    {"FRANCIA", "Z110", "EE", false},
};

class ComuniTest : public SeedTest, public testing::WithParamInterface<ComuneCase> {};

TEST_P(ComuniTest, AKeySearchByNameFindsTheTown) {
  auto comuni = Seed("COMUNI");
  // The search uses the table's active index, whose first field must therefore be the town's name.
  // It has to stop the test on failure, since the fields below would otherwise belong to some
  // other record.
  ASSERT_TRUE(comuni->FindKey({corvane::TVariant(std::string(GetParam().Comune))}));
  EXPECT_EQ(Text(*comuni, "CODICE"), GetParam().Codice);
  EXPECT_EQ(Text(*comuni, "PROVINCIA"), GetParam().Provincia);
  EXPECT_EQ(comuni->FieldByName("SOPPRESSO")->AsBoolean(), GetParam().Soppresso);
}

INSTANTIATE_TEST_SUITE_P(Towns, ComuniTest, testing::ValuesIn(kComuni),
                         [](const testing::TestParamInfo<ComuneCase>& info) {
                           // The code names the test because a town name such as AGLIÈ holds a
                           // letter that GoogleTest does not accept.
                           return std::string(info.param.Codice);
                         });

TEST_F(SeedTest, ComuniHoldsHomonymsForeignStatesAndCurrentTownsFirst) {
  // The same value as start and end limits the table to the records of that one name.
  auto comuni = Seed("COMUNI");
  // Two current towns of one name, each with its own code.
  comuni->SetRange({corvane::TVariant(std::string("SAN TEODORO"))}, {corvane::TVariant(std::string("SAN TEODORO"))});
  std::set<std::string> codes;
  for (comuni->First(); !comuni->Eof(); comuni->Next()) codes.insert(Text(*comuni, "CODICE"));
  EXPECT_EQ(codes, (std::set<std::string>{"I328", "I329"}));
  // Without this the loop below would still see only the San Teodoro records, and would count no
  // foreign state.
  comuni->CancelRange();
  // Every foreign state has a Z code, and only they do.
  int foreign = 0;
  for (comuni->First(); !comuni->Eof(); comuni->Next()) {
    // With position 0, rfind looks at the first character only, so a Z further on does not count.
    const bool z = Text(*comuni, "CODICE").rfind('Z', 0) == 0;
    // Comparing the two conditions checks both directions: a Z code outside EE fails, and so does
    // an EE row with another code.
    EXPECT_EQ(z, Text(*comuni, "PROVINCIA") == "EE") << Text(*comuni, "COMUNE");
    foreign += z;
  }
  EXPECT_GT(foreign, 150);
}

TEST_F(SeedTest, TwoRunsGiveTheSameRows) {
  // Each run gets its own folder, so the second cannot pick up anything that the first one wrote.
  corvane::TTestFolder first, second;
  SeedSystemFolder(ARV_DATA_DIR, first / "seed");
  SeedSystemFolder(ARV_DATA_DIR, second / "seed");
  for (const char* name : {"COMUNI", "GESTIONESTAMPE", "COMPENSIRIGHE", "ORGANIGRAMMA"}) {
    auto a = Open(first / "seed", name);
    auto b = Open(second / "seed", name);
    const std::vector<std::string> rows = Rows(*a);
    // Two empty tables would also compare equal, so the rows must exist before the comparison
    // means something.
    EXPECT_FALSE(rows.empty()) << name;
    EXPECT_EQ(rows, Rows(*b)) << name;
    // The build's own seed is compared by number of records only, not by content.
    EXPECT_EQ(a->RecordCount(), Seed(name)->RecordCount()) << name;
  }
}

TEST_F(SeedTest, PrintSettingsHaveOneRowPerDocumentKind) {
  auto prints = Seed("GESTIONESTAMPE");
  for (const char* field : {"IDSTAMPA", "DESCRIZIONE", "TITOLO1", "TITOLO2", "TITOLO3", "INTESTA1", "INTESTA2",
                            "INTESTA3", "INTESTA4", "INTESTA5", "FONTNAME", "FONTSIZE", "TIPOSTAMPA", "FRONTESPIZIO",
                            "ALLINEAMENTOSTAMPA", "STAMPAIDALLEGATO", "STAMPAIDALLEGATOEVERYPAGE"})
    EXPECT_NE(prints->FindField(field), nullptr) << field;
  // The kinds of the print form (1 stands for the three check lists) and
  // the fee annexes 32 to 35.
  std::vector<int> kinds;
  for (prints->First(); !prints->Eof(); prints->Next()) {
    kinds.push_back(int(prints->FieldByName("IDSTAMPA")->AsInteger()));
    EXPECT_FALSE(Text(*prints, "DESCRIZIONE").empty());
    EXPECT_EQ(prints->FieldByName("TIPOSTAMPA")->AsInteger(), 1);
  }
  // Kind 2 does not occur, so the list has 34 entries. The vectors are compared in order, which
  // means the table must also deliver its rows by rising IDSTAMPA, without duplicates.
  const std::vector<int> expected = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                     19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
  EXPECT_EQ(kinds, expected);
}

TEST_F(SeedTest, TheFrontispieceIsCopiedAsItIsAndPlaceholdersAreNamedWithDollars) {
  QFile source(QStringLiteral(ARV_SOURCE_DATA_DIR "/system/FRONTESPIZI/STANDARD.RTF"));
  QFile seeded(QStringLiteral(ARV_SEED_DIR "/FRONTESPIZI/STANDARD.RTF"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
  // The bytes are kept because readAll leaves the file at its end, and the checks below search the
  // same text again.
  const QByteArray rtf = seeded.readAll();
  EXPECT_EQ(rtf, source.readAll());
  for (const char* placeholder : {"$INTESTAZIONE.LOGO$", "$GESTIONESTAMPE.TITOLO1$", "$GESTIONESTAMPE.INTESTA5$",
                                  "$DATI.IMMAGINE$"})
    EXPECT_TRUE(rtf.contains(placeholder)) << placeholder;
  auto variables = Seed("VARIABILI");
  int names = 0;
  for (variables->First(); !variables->Eof(); variables->Next()) {
    // Separator rows are skipped, as the rule for names does not apply to them.
    if (variables->FieldByName("SEPARATOR")->AsBoolean()) continue;
    const std::string name = Text(*variables, "NOME");
    // The length check comes first: it keeps front and back off an empty name, and it rejects
    // "$$", which has both dollars but nothing between them.
    EXPECT_TRUE(name.size() > 2 && name.front() == '$' && name.back() == '$') << name;
    // This links the variables to the document: at least one listed name must occur in the
    // frontispiece exactly as written, dollars included.
    if (rtf.contains(QByteArray::fromStdString(name))) ++names;
  }
  EXPECT_GE(names, 1);
}

TEST_F(SeedTest, OrganisationChartHasTheCondominiumAdministrator) {
  auto chart = Seed("ORGANIGRAMMA");
  int administrators = 0;
  for (chart->First(); !chart->Eof(); chart->Next()) {
    std::string role = Text(*chart, "QUALIFICA");
    // The cast is needed because tolower is undefined for negative values, which a plain char can
    // hold for bytes of accented letters.
    for (char& c : role) c = char(::tolower(static_cast<unsigned char>(c)));
    // The comparison yields 0 or 1, so the sum counts the matching rows, and a second
    // administrator fails the test as surely as a missing one.
    administrators += role == "amministratore di condominio";
    EXPECT_EQ(chart->FieldByName("ORDINE")->AsInteger(), chart->FieldByName("IDUNICO")->AsInteger());
  }
  EXPECT_EQ(administrators, 1);
  for (const char* field : {"TECNICOREDATTORE", "TITOLOPROFESSIONALE", "PIVA", "NOMINATIVO"})
    EXPECT_NE(chart->FindField(field), nullptr) << field;
}

TEST_F(SeedTest, FeeRowsCoverEveryItemCodeWithGradeAndParameter) {
  auto rows = Seed("COMPENSIRIGHE");
  std::vector<std::string> codes;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const std::string code = Text(*rows, "CALCOLO");
    // Type and item code are joined, so TIPO E with CALCOLO APE.I.E becomes "E:APE.I.E".
    codes.push_back(Text(*rows, "TIPO") + ":" + code);
    EXPECT_GT(rows->FieldByName("G")->AsFloat(), 0.5) << code;
    EXPECT_GT(rows->FieldByName("Q")->AsFloat(), 0.0) << code;
    EXPECT_LT(rows->FieldByName("Q")->AsFloat(), 1.0) << code;
    EXPECT_FALSE(Text(*rows, "SIGLA").empty()) << code;
    // These columns must be null in the seed, not zero.
    for (const char* computed : {"V", "P", "CP", "S", "CPS"})
      EXPECT_TRUE(rows->FieldByName(computed)->IsNull()) << code << " " << computed;
  }
  // The 28 entries are compared in the table's order, so a moved, repeated or additional fee row
  // fails as well as a missing one.
  const std::vector<std::string> expected = {
      "E:APE.I.E", "E:APE.I.IT", "E:PP.E",     "E:PP.IT",    "E:PP.IE",   "E:PD.E",     "E:PD.IT",
      "E:PD.IE",   "E:PE.E",     "E:PE.IT",    "E:PE.IE",    "E:EX.E",    "E:EX.IT",    "E:EX.IE",
      "E:APE.F.E", "E:APE.F.IT", "E:APE.F.IE", "S:PP.VER",   "S:PD.VER",  "S:PP.VER.G", "S:PD.VER.G",
      "S:PP.MIG",  "S:PD.MIG",   "S:PE.MIG",   "S:EX.MIG",   "S:PP.MIG.G", "S:PD.MIG.G", "S:COLL"};
  EXPECT_EQ(codes, expected);
}

class ChecklistSeedTest : public SeedTest, public testing::WithParamInterface<const char*> {};

TEST_P(ChecklistSeedTest, ModelsHaveTheChecklistLayoutAndWellFormedTrees) {
  auto list = Open(std::string(ARV_SEED_DIR) + "/CHECKLIST", GetParam());
  std::vector<std::string> fields;
  for (corvane::TField* f : list->Fields()) fields.push_back(f->FieldName());
  // Names and order must both match; an added column fails too.
  EXPECT_EQ(fields, (std::vector<std::string>{"IDUNICO", "PADRE", "ORDINE", "TIPO", "ETICHETTA", "TIPOCAMPO",
                                              "RISPOSTA", "IDFORMULA", "FORMULA", "DOMANDACHECK1", "DOMANDACHECK2",
                                              "RISPOSTACHECK"}));
  // The index definitions are loaded before they are counted, and the count is asserted before the
  // first one is read.
  list->IndexDefs().Update();
  ASSERT_GT(list->IndexDefs().Count(), 0);
  EXPECT_EQ(list->IndexDefs()[0]->Fields().rfind("ORDINE", 0), 0u);
  // Holds the ids of the categories met so far. As a parent is looked up here during a single
  // pass, a row placed before its category fails, and a category cannot be its own ancestor.
  std::set<int64_t> categories;
  int entries = 0;
  for (list->First(); !list->Eof(); list->Next()) {
    const int64_t tipo = list->FieldByName("TIPO")->AsInteger();
    const int64_t padre = list->FieldByName("PADRE")->AsInteger();
    if (tipo == 1) {
      // A category has parent 0 when it stands at the top, otherwise an earlier category. Other
      // entries have no such exception and need a category from the set.
      EXPECT_TRUE(padre == 0 || categories.count(padre));
      categories.insert(list->FieldByName("IDUNICO")->AsInteger());
      continue;
    }
    ++entries;
    EXPECT_TRUE(categories.count(padre)) << Text(*list, "ETICHETTA");  // a category comes before its contents
    if (tipo == 3) {
      EXPECT_EQ(Text(*list, "RISPOSTACHECK"), "00");
    } else {
      EXPECT_EQ(tipo, 2);
      EXPECT_NE(std::string("MCN").find(Text(*list, "TIPOCAMPO")), std::string::npos);
    }
  }
  EXPECT_GT(entries, 10);
}

// The holder fill writes surname, first name and fiscal code into the
// answers of entries 2 to 4, and the take-from command writes the works
// amounts into entries 6 to 9: they must be text and number entries, whose
// answers the grid shows, not SI/NO questions.
TEST_P(ChecklistSeedTest, TheEntriesTheProgramWritesShowTheirAnswers) {
  auto list = Open(std::string(ARV_SEED_DIR) + "/CHECKLIST", GetParam());
  // Pairs of entry id and expected TIPOCAMPO. A change to the ids in a checklist model has to keep
  // these seven entries in place.
  const std::pair<int, const char*> written[] = {{2, "M"}, {3, "M"}, {4, "C"}, {6, "N"}, {7, "N"}, {8, "N"}, {9, "N"}};
  for (const auto& [id, kind] : written) {
    // A successful search makes the entry the current record, which the two checks below read;
    // without it they would test whichever record was current.
    ASSERT_TRUE(LocateInteger(*list, "IDUNICO", id)) << id;
    EXPECT_EQ(list->FieldByName("TIPO")->AsInteger(), 2) << id;
    EXPECT_EQ(Text(*list, "TIPOCAMPO"), kind) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ChecklistSeedTest, testing::Values("ECOBONUS", "SISMABONUS", "BONUSFACCIATE"));

struct BadSourceCase {
  const char* Name;
  const char* Json;
  const char* Csv;  // nullptr: none
};

// The first three cases fail on the description alone and need no CSV. In the others the
// description is valid and the values do not fit it: 30 February is no date, "abc" has three
// characters for a size of 2, and an AutoInc column whose first row says 2 is out of step, as
// counting starts at 1.
const BadSourceCase kBadSources[] = {
    {"UnknownType", R"({"table":"T","fields":[{"name":"A","type":"Currency"}]})", nullptr},
    {"StringWithoutSize", R"({"table":"T","fields":[{"name":"A","type":"String"}]})", nullptr},
    {"NameWithAFolder", R"({"table":"../T","fields":[{"name":"A","type":"Integer"}]})", nullptr},
    {"UnknownColumn", R"({"table":"T","fields":[{"name":"A","type":"Integer"}]})", "B\n1\n"},
    {"NotANumber", R"({"table":"T","fields":[{"name":"A","type":"Integer"}]})", "A\nuno\n"},
    {"NotABoolean", R"({"table":"T","fields":[{"name":"A","type":"Boolean"}]})", "A\nsi\n"},
    {"NotADate", R"({"table":"T","fields":[{"name":"A","type":"Date"}]})", "A\n2024-02-30\n"},
    {"DecimalComma", R"({"table":"T","fields":[{"name":"A","type":"BCD","size":2}]})", "A\n1,5\n"},
    {"TooLong", R"({"table":"T","fields":[{"name":"A","type":"String","size":2}]})", "A\nabc\n"},
    {"WrongValueCount", R"({"table":"T","fields":[{"name":"A","type":"Integer"}]})", "A\n1,2\n"},
    {"AutoIncOutOfStep", R"({"table":"T","fields":[{"name":"ID","type":"AutoInc"}]})", "ID\n2\n"},
};

class BadSourceTest : public SeedTest, public testing::WithParamInterface<BadSourceCase> {};

TEST_P(BadSourceTest, RaisesSeedError) {
  corvane::TTestFolder sources, target;
  // The temporary stream is destroyed at the end of the statement, which closes the file, so
  // SeedTable reads the complete text.
  std::ofstream(sources / "T.json") << GetParam().Json;
  if (GetParam().Csv != nullptr) std::ofstream(sources / "T.csv") << GetParam().Csv;
  // Only the description's path is passed; the values come from the CSV of the same name beside
  // it. An exception of another type also fails the test.
  EXPECT_THROW(SeedTable(sources / "T.json", target.Path()), SeedError);
}

INSTANTIATE_TEST_SUITE_P(Sources, BadSourceTest, testing::ValuesIn(kBadSources),
                         [](const testing::TestParamInfo<BadSourceCase>& info) { return std::string(info.param.Name); });

TEST_F(SeedTest, ValuesOfEveryKindAreStored) {
  corvane::TTestFolder sources, target;
  std::ofstream(sources / "T.json")
      << R"({"table":"T","userMinorVersion":4,"fields":[{"name":"ID","type":"AutoInc"},{"name":"S","type":"String","size":10},)"
         R"({"name":"I","type":"Integer"},{"name":"B","type":"Boolean"},{"name":"D","type":"Date"},)"
         R"({"name":"N","type":"BCD","size":3},{"name":"M","type":"Memo"}],)"
         R"("indexes":[{"name":"","fields":"ID","options":["primary","unique"]}]})";
  // The ids run 1, 2 in step with the AutoInc column. The quoted memo contains a line break, so
  // the record spans two lines of the file, and the second record leaves every other field empty.
  std::ofstream(sources / "T.csv") << "ID,S,I,B,D,N,M\n1,Città,-7,true,2024-01-31,0.125,\"due\nrighe\"\n2,,,,,,\n";
  SeedTable(sources / "T.json", target.Path());
  auto t = Open(target.Path(), "T");
  EXPECT_EQ(t->UserMinorVersion(), 4);
  // An empty CSV value is stored as null for each of the six kinds, text included. The date is
  // given as year-month-day and reads back as day/month/year, and 0.125 keeps the three decimals
  // allowed by its size.
  EXPECT_EQ(Rows(*t), (std::vector<std::string>{"1|Città|-7|True|31/01/2024|0.125|due\nrighe|",
                                                "2|<null>|<null>|<null>|<null>|<null>|<null>|"}));
}

}  // namespace
}  // namespace arv
