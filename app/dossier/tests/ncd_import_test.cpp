// A new dossier filled from the companion's data file, on the real
// window's tables: the building's data, the subjects and units with their
// beneficiaries remapped, the clean-up of TempPath, the rollback and the
// kept file on every failure, and an archive entry that points outside.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "app/dossier/ncd_import_logic.h"
#include "app/ui/dataset_table_model.h"
#include "model_texts.h"
#include "ncd_fixture.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

using ncd::CompanionData;
using ncd::Row;

// ---- the beneficiary lists
struct RemapCase {
  const char* List;
  const char* Expected;
};

// Found by GoogleTest through the type's namespace; without it a failing case would be shown as
// the raw bytes of two pointers.
void PrintTo(const RemapCase& Case, std::ostream* Out) { *Out << '"' << Case.List << '"'; }

class RemapBeneficiariesTest : public testing::TestWithParam<RemapCase> {};

TEST_P(RemapBeneficiariesTest, EntriesTakeTheNewIdsAndKeepTheirQuotas) {
  // The ids ThreeSubjects would get: the key is the id in the file, the value the one in the
  // dossier.
  const std::map<int64_t, int64_t> ids = {{4, 1}, {9, 2}, {15, 3}};
  EXPECT_EQ(RemapBeneficiaries(QString::fromUtf8(GetParam().List), ids), QString::fromUtf8(GetParam().Expected));
}

// An entry is an id with an optional quota in angle brackets, and semicolons part the entries; the
// comma in "4<33,33>" belongs to the quota. In " 9 <25>;;15" the blanks around the id and the
// empty entry go, which gives "2<25>;3". In "4.5;-9;15" only 15 is left: 4.5 must not be read as
// 4, nor -9 as 9.
INSTANTIATE_TEST_SUITE_P(Lists, RemapBeneficiariesTest,
                         testing::Values(RemapCase{"9<40>;4;15<60>", "2<40>;1;3<60>"},
                                         RemapCase{"4<33,33>", "1<33,33>"},
                                         RemapCase{"", ""},
                                         RemapCase{"4;88", "1"},        // 88 is no subject of the file
                                         RemapCase{"x;9", "2"},         // x is no number
                                         RemapCase{"88<50>;x<50>", ""},  // dropped with their quotas
                                         RemapCase{" 9 <25>;;15", "2<25>;3"},
                                         RemapCase{"4<50", "1<50>"},    // an unclosed quota is kept
                                         RemapCase{"4.5;-9;15", "3"}));

// ---- the import on a window
class NcdImportTest : public OpenWindowTest {
 protected:
  void SetUp() override {
    OpenWindowTest::SetUp();
    QDir().mkpath(Files());
    ncdFile = Files() + QStringLiteral("/Le Vele.NCD");
    // A dossier whose building is not yet a condominium: the import sets it.
    TableOf("DATI").Edit();
    // The import writes 1 here, so a start at 3 shows whether it wrote the field, and whether a
    // failure put it back.
    TableOf("DATI").FieldByName("TIPOLOGIA")->SetAsInteger(3);
    TableOf("DATI").Post();
    // The edit above is not to count: the tests read this flag to tell an import that succeeded
    // (true) from one that was rolled back (false).
    form->Document().lPraticaModificata = false;
  }

  QString Files() const { return QString::fromStdString(Root / "files"); }
  QString Work() const { return Files() + QStringLiteral("/made"); }
  // Gives the window's own table, with its state and cursor, where Stored reads through a second
  // one. Every name but DATI and SOGGETTI leads to UNITA.
  corvane::TCorvaneTable& TableOf(const std::string& Name) {
    PraticaDocument& doc = form->Document();
    return Name == "DATI" ? *doc.CorvaneTableDATI : Name == "SOGGETTI" ? *doc.CorvaneTableSOGGETTI : *doc.CorvaneTableUNITA;
  }
  // Packs Data into ncdFile, then forgets the calls that took, so that messages and busy cursor
  // calls seen later are the import's.
  void Make(const CompanionData& Data) {
    ncd::MakeCompanionFile(Context, Services, Work(), ncdFile, Data);
    Services.ClearCalls();
  }
  // The units cover the kinds of beneficiary list: several with quotas, a quota with a comma, an
  // id without a subject and an entry that is no number.
  static CompanionData Full() {
    return {ncd::LeVele(), ncd::ThreeSubjects(),
            {ncd::Unit("Appartamento 1", "9<40>;4;15<60>"), ncd::Unit("Appartamento 2", "4<33,33>"),
             ncd::Unit("Box", ""), ncd::Unit("Cantina", "4;88"), ncd::Unit("Soffitta", "x;9")}};
  }
  // The rows of the dossier's table Name as its file holds them, read in a
  // table of the window's session: Field of each, in Order's order.
  QStringList Stored(const std::string& Name, const std::string& Field, const std::string& Order = "") {
    // A table of its own leaves the cursor and the edit state of the window's table alone. It
    // shares the window's session and folder, so it reads the same files.
    corvane::TCorvaneTable table(nullptr);
    table.SetSessionName(form->Document().CorvaneSessionPRATICA->SessionName());
    table.SetDatabaseName(form->Document().cArchivioPath.toStdString());
    table.SetTableName(Name);
    // The index decides the order of the rows: CodIndex gives them by id, which after an import is
    // the order of the file.
    table.SetIndexName(Order);
    table.Open();
    QStringList out;
    for (table.First(); !table.Eof(); table.Next()) out << QString::fromStdString(table.FieldByName(Field)->AsString());
    return out;
  }
  // What a failed import must leave as it was.
  // TempPath's own entries (the window's working folder among them), one a
  // line.
  QString TempListing() const {
    // Hidden and system entries are listed too, so that no leftover escapes. Sorting by name makes
    // two listings comparable as plain strings.
    return QDir(Context.TempPath)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(u'\n');
  }
  // Taken before and after a failed import and compared as a whole. A member added here joins the
  // comparison by itself, but has to be added to PrintTo by hand.
  struct Snapshot {
    QStringList Dati, Subjects, Units;
    QString Temp;
    bool operator==(const Snapshot&) const = default;
    friend void PrintTo(const Snapshot& S, std::ostream* Out) {
      *Out << (QStringList{S.Dati.join(u'|'), S.Subjects.join(u'|'), S.Units.join(u'|'), S.Temp}.join(u'\n'))
                  .toStdString();
    }
  };
  Snapshot Take() {
    Snapshot s;
    for (const char* field : {"TIPOLOGIA", "CONDOMINIODENOMINAZIONE", "CONDOMINIOCODFIS", "COMUNE", "NCIVICO"}) {
      // Each field is taken twice, from the window's record and from the file, so that a change
      // left unposted in the window shows as well as one that was stored.
      s.Dati << QString::fromStdString(TableOf("DATI").FieldByName(field)->AsString());
      s.Dati << Stored("DATI", field);
    }
    // The last element is the row count the window's table gives; the names before it come from
    // the second table. A dossier without subjects yields just "0".
    s.Subjects = Stored("SOGGETTI", "COGNOME-RAGSOC") << QString::number(TableOf("SOGGETTI").RecordCount());
    s.Units = Stored("UNITA", "DESCRIZIONE") << QString::number(TableOf("UNITA").RecordCount());
    s.Temp = TempListing();
    return s;
  }
  // For imports that ran to an end, good or bad. A busy depth of 0 would also hold if the cursor
  // had never been set, hence the check that both calls were made.
  void ExpectControlsBackAndCursorEnded() {
    EXPECT_FALSE(TableOf("SOGGETTI").ControlsDisabled());
    EXPECT_FALSE(TableOf("UNITA").ControlsDisabled());
    EXPECT_EQ(Services.BusyDepth(), 0);
    EXPECT_TRUE(Services.CallNames().contains(QStringLiteral("BeginBusyCursor")));
    EXPECT_TRUE(Services.CallNames().contains(QStringLiteral("EndBusyCursor")));
  }

  QString ncdFile;
};

struct BuildingCase {
  const char* Comune;
  const char* Stored;
};

void PrintTo(const BuildingCase& Case, std::ostream* Out) { *Out << Case.Comune; }

// NcdImportTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test base.
class NcdBuildingTest : public NcdImportTest, public testing::WithParamInterface<BuildingCase> {};

TEST_P(NcdBuildingTest, TheBuildingDataArePostedWithTheMunicipalityInCapitals) {
  // SOGGETTI and UNITA are in the file but have no rows. That is a valid file, unlike one in which
  // a table is absent.
  Make({ncd::LeVele(GetParam().Comune), {}, {}});
  ASSERT_TRUE(NcdImport(Context, Services, form->Document()).CaricaDatiFromNCD(ncdFile));
  EXPECT_EQ(Messages(), QStringList());
  // Some fields change name on the way: NOME goes to CONDOMINIODENOMINAZIONE, PIVA to
  // CONDOMINIOCODFIS and NUMCIV to NCIVICO. TIPOLOGIA is not in the file; the import turns the 3
  // of SetUp into 1.
  const std::vector<std::pair<const char*, QString>> expected = {
      {"TIPOLOGIA", QStringLiteral("1")},
      {"CONDOMINIODENOMINAZIONE", QStringLiteral("Condominio Le Vele")},
      {"CONDOMINIOCODFIS", QStringLiteral("93012340753")},
      {"COMUNE", QString::fromUtf8(GetParam().Stored)},
      {"PROVINCIA", QStringLiteral("CT")},
      {"CAP", QStringLiteral("95030")},
      {"INDIRIZZO", QStringLiteral("Via Etnea")},
      {"NCIVICO", QStringLiteral("12/B")}};
  EXPECT_EQ(TableOf("DATI").State(), corvane::dsBrowse);
  for (const auto& [field, value] : expected) {
    // A list of exactly one value also proves that DATI still has a single record: the import
    // edits it and appends none.
    EXPECT_EQ(Stored("DATI", field), QStringList{value}) << field;
    EXPECT_EQ(QString::fromStdString(TableOf("DATI").FieldByName(field)->AsString()), value) << field;
  }
  EXPECT_TRUE(form->Document().lPraticaModificata);
}

// "Forlì" needs capitals beyond ASCII, as its last letter must become "Ì"; "ROMA" must pass
// unchanged.
INSTANTIATE_TEST_SUITE_P(Municipalities, NcdBuildingTest,
                         testing::Values(BuildingCase{"Sant'Agata li Battiati", "SANT'AGATA LI BATTIATI"},
                                         BuildingCase{"Forlì", "FORLÌ"}, BuildingCase{"ROMA", "ROMA"}));

TEST_F(NcdImportTest, SubjectsEnterInFileOrderAndUnitsNameThemByTheirNewIds) {
  Make(Full());
  const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR");
  // Copied before the import, because a successful one deletes the file.
  if (!grabs.isEmpty()) QFile::copy(ncdFile, grabs + QStringLiteral("/Le Vele.NCD"));
  // Goes through the window's own method, where the other tests call NcdImport directly.
  form->CaricaDatiFromNCD(ncdFile);
  EXPECT_EQ(Messages(), QStringList());

  // The dossier orders its subjects by name: read them by id.
  const QStringList byId = Stored("SOGGETTI", "IDUNICO", "CodIndex");
  // The ids of the file, 4, 9 and 15, are not carried over: the dossier numbers its subjects from
  // 1.
  EXPECT_EQ(byId, QStringList({"1", "2", "3"}));
  for (const auto& [field, values] :
       std::vector<std::pair<std::string, QStringList>>{
           {"COGNOME-RAGSOC", {"Verdi", "Bianchi", "Rossi"}},
           {"NOME", {"Luca", "Anna", "Mario"}},
           {"CODFIS", {"VRDLCU70A01C351X", "BNCNNA80A41C351Y", "RSSMRA60A01C351Z"}},
           {"EMAIL", {"luca@verdi.test", "anna@bianchi.test", "mario@rossi.test"}}})
    EXPECT_EQ(Stored("SOGGETTI", field, "CodIndex"), values) << field;

  EXPECT_EQ(Stored("UNITA", "DESCRIZIONE", "CodIndex"),
            QStringList({"Appartamento 1", "Appartamento 2", "Box", "Cantina", "Soffitta"}));
  // Unit by unit, with 4, 9 and 15 now 1, 2 and 3: "9<40>;4;15<60>" gives "2<40>;1;3<60>",
  // "4<33,33>" gives "1<33,33>", "4;88" gives "1" and "x;9" gives "2".
  EXPECT_EQ(Stored("UNITA", "IDSOGGETTIBENEFICIARI", "CodIndex"),
            QStringList({"2<40>;1;3<60>", "1<33,33>", "", "1", "2"}));
  EXPECT_EQ(Stored("UNITA", "MAPPALE", "CodIndex"), QStringList({"120", "120", "120", "120", "120"}));
  EXPECT_EQ(TableOf("UNITA").State(), corvane::dsBrowse);
  EXPECT_EQ(TableOf("SOGGETTI").State(), corvane::dsBrowse);

  // The window's grids show them.
  DatasetTableModel* units = form->GridModel(QStringLiteral("cxGridUNITADBTableView1"));
  ASSERT_NE(units, nullptr);
  QStringList shown = Texts(*units, QStringLiteral("DESCRIZIONE"));
  // Sorted because only the presence of the units matters here, not the order in which the grid
  // shows them.
  shown.sort();
  EXPECT_EQ(shown, QStringList({"Appartamento 1", "Appartamento 2", "Box", "Cantina", "Soffitta"}));
}

TEST_F(NcdImportTest, ASuccessDeletesTheFileAndLeavesTempPathAsItWas) {
  Make(Full());
  const QString stranger = Context.TempPath + QStringLiteral("/SOGGETTI.DAT");
  // A file in TempPath that bears the name of a table in the archive. An import that unpacked
  // straight into TempPath would overwrite it, or delete it in its clean-up.
  testing_zip::WriteBytes(stranger, QByteArray("non una tabella"));
  const QString before = TempListing();
  ASSERT_TRUE(NcdImport(Context, Services, form->Document()).CaricaDatiFromNCD(ncdFile));
  EXPECT_FALSE(QFile::exists(ncdFile));
  EXPECT_EQ(TempListing(), before);
  // The listing compares names only, so an overwritten file would pass it; the bytes are compared
  // as well.
  EXPECT_EQ(testing_zip::ReadBytes(stranger), QByteArray("non una tabella"));
  ExpectControlsBackAndCursorEnded();
  EXPECT_EQ(Stored("SOGGETTI", "IDUNICO").size(), 3);
}

// A table that is absent, a table that cannot be read, and an error raised when part of the data
// is already in the dossier.
enum class Failure { NoUnita, DamagedSoggetti, ErrorAtSecondUnit };

struct FailureCase {
  const char* Name;
  Failure What;
  const char* ErrorPart;  // in the message after the path
};

void PrintTo(const FailureCase& Case, std::ostream* Out) { *Out << Case.Name; }

class NcdFailureTest : public NcdImportTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(NcdFailureTest, TheDossierStaysAsCreatedAndTheFileIsKept) {
  CompanionData data = Full();
  // Made before the switch because one of the cases sets a hook on it.
  NcdImport import(Context, Services, form->Document());
  switch (GetParam().What) {
    case Failure::NoUnita:
      data.Tables = {"CONDOMINIO", "SOGGETTI"};
      Make(data);
      break;
    case Failure::DamagedSoggetti:
      // The archive itself stays valid: only the bytes of this entry are replaced, by as many
      // others.
      ncd::BuildCompanionZip(Work(), ncdFile, data, QStringLiteral("SOGGETTI.DAT"), {});
      break;
    case Failure::ErrorAtSecondUnit:
      Make(data);
      import.UnitAppended = [](int Unit) {
        if (Unit == 2) throw std::runtime_error("Disco pieno");
      };
      break;
  }
  const QByteArray file = testing_zip::ReadBytes(ncdFile);
  // Taken after the data file is made and right before the import, so that any difference is the
  // import's doing.
  const Snapshot before = Take();
  EXPECT_FALSE(import.CaricaDatiFromNCD(ncdFile));

  const QStringList messages = Messages();
  ASSERT_EQ(messages.size(), 1);
  const QString head = QStringLiteral("Impossibile importare i dati dal file ") + ncdFile + QStringLiteral("\r\n");
  EXPECT_TRUE(messages[0].startsWith(head)) << messages[0].toStdString();
  // The head ends with a line break; some text of the error must follow it, whatever its wording.
  EXPECT_GT(messages[0].size(), head.size() + 1);
  EXPECT_TRUE(messages[0].contains(QString::fromUtf8(GetParam().ErrorPart), Qt::CaseInsensitive))
      << messages[0].toStdString();
  // Comparing the bytes asks for more than existence: the kept file must be unchanged, fit for
  // another try.
  EXPECT_EQ(testing_zip::ReadBytes(ncdFile), file);
  EXPECT_EQ(Take(), before);
  EXPECT_FALSE(form->Document().lPraticaModificata);
  ExpectControlsBackAndCursorEnded();

  // The dossier's tables still take records.
  PostAUnit(form->Document(), "Dopo");
  EXPECT_TRUE(Stored("UNITA", "DESCRIZIONE").contains(QStringLiteral("Dopo")));
}

// The last argument names each test after its case. GoogleTest wants such names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Failures, NcdFailureTest,
                         testing::Values(FailureCase{"NoUnita", Failure::NoUnita, "UNITA"},
                                         FailureCase{"DamagedSoggetti", Failure::DamagedSoggetti, ""},
                                         FailureCase{"ErrorAtSecondUnit", Failure::ErrorAtSecondUnit, "Disco pieno"}),
                         [](const testing::TestParamInfo<FailureCase>& Info) { return std::string(Info.param.Name); });

TEST_F(NcdImportTest, AnEntryPointingOutsideIsNotWrittenAndTheOthersAreImported) {
  ncd::BuildCompanionZip(Work(), ncdFile, Full(), QString(), {{"../evil.DAT", QByteArray("male")}});
  // Where the entry would land if its name were simply joined to TempPath: the ".." resolves to
  // the folder above.
  const QString outside = QDir::cleanPath(Context.TempPath + QStringLiteral("/../evil.DAT"));
  const QString before = TempListing();
  ASSERT_TRUE(NcdImport(Context, Services, form->Document()).CaricaDatiFromNCD(ncdFile));
  EXPECT_FALSE(QFile::exists(outside));
  // Nor may the entry be written under its bare name, with the folder part cut off.
  EXPECT_FALSE(QFile::exists(Context.TempPath + QStringLiteral("/evil.DAT")));
  EXPECT_EQ(TempListing(), before);
  EXPECT_EQ(Stored("SOGGETTI", "COGNOME-RAGSOC", "CodIndex"), QStringList({"Verdi", "Bianchi", "Rossi"}));
  EXPECT_EQ(Stored("UNITA", "IDSOGGETTIBENEFICIARI", "CodIndex").at(0), QStringLiteral("2<40>;1;3<60>"));
}

TEST_F(NcdImportTest, AWindowWithItsTablesClosedKeepsTheFileAndSaysSo) {
  Make(Full());
  form->ChiudiTutto();
  EXPECT_FALSE(NcdImport(Context, Services, form->Document()).CaricaDatiFromNCD(ncdFile));
  // The whole message is compared here: the engine's text for a closed dataset follows the usual
  // head.
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Impossibile importare i dati dal file ") + ncdFile +
                                    QStringLiteral("\r\nCannot perform this operation on a closed dataset.")});
  EXPECT_TRUE(QFile::exists(ncdFile));
  EXPECT_EQ(Services.BusyDepth(), 0);
  // The tables are opened again before the dossier is read, to show that no subject got in.
  form->ApriTutto();
  EXPECT_EQ(Stored("SOGGETTI", "IDUNICO"), QStringList());
}

}  // namespace
}  // namespace arv
