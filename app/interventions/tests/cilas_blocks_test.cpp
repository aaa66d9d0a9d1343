// The CILAS person blocks: the register split, the telephones and the rule
// variants, and the blocks' field numbers against the shipped models.
#include <gtest/gtest.h>

#include <QMap>
#include <map>
#include <set>

#include "app/interventions/cilas_blocks.h"
#include "app/store/dossier_tables.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

// The answers written, by field name.
class Written : public ICilasAnswers {
 public:
  // A later answer to the same field replaces the earlier one, so the size of Answers is the
  // number of distinct fields written.
  void SetAnswer(const QString& Field, const QString& Text) override { Answers[Field] = Text; }
  // "(none)" tells a field that was never written from one written as empty text, a difference
  // many of the cases below rest on.
  QString At(int Field) const { return Answers.value(CilasText(Field), QStringLiteral("(none)")); }
  QMap<QString, QString> Answers;
};

// "First" refers to the order of the separators, not to their place in the text. In the last case
// " di " stands before " della Provincia di ", yet the split is made at the longer one, giving
// Monza and leaving "di Milano" in the name. A text with no separator gives an empty name as well
// as an empty seat.
TEST(CilasRegister, IsSplitAtTheFirstSeparatorItContains) {
  const struct {
    const char* Text;
    const char* Name;
    const char* Seat;
  } cases[] = {
      {"Ordine degli Ingegneri della Provincia di Bergamo", "Ordine degli Ingegneri", "Bergamo"},
      {"Albo delle Imprese presso la Camera di Commercio di Lecco", "Albo delle Imprese", "Lecco"},
      {"Collegio dei Geometri di Como", "Collegio dei Geometri", "Como"},
      {"Albo nazionale", "", ""},
      {"", "", ""},
      {"Ordine degli Architetti di Milano della Provincia di Monza", "Ordine degli Architetti di Milano", "Monza"},
  };
  for (const auto& c : cases) {
    const CilasRegister reg = SplitCilasRegister(QString::fromUtf8(c.Text));
    EXPECT_EQ(reg.Name, QString::fromUtf8(c.Name)) << c.Text;
    EXPECT_EQ(reg.Seat, QString::fromUtf8(c.Seat)) << c.Text;
  }
}

// For the technicians a number starting with 0 goes to the landline and one starting with 3 to the
// mobile, and the other field is written empty. Without a telephone neither field is written. The
// company block gives the same number for both slots, whichever kind it is.
TEST(CilasBlocks, TelephonesGoToTheLandlineOrTheMobile) {
  const struct {
    CilasBlock Block;
    const char* Telephone;
    const char* Landline;  // "(none)": not written
    const char* Mobile;
  } cases[] = {
      {CilasBlock::ArchDesigner, "031 552211", "031 552211", ""},
      {CilasBlock::ArchDesigner, "347 1234567", "", "347 1234567"},
      {CilasBlock::ArchDesigner, "", "(none)", "(none)"},
      {CilasBlock::StructDirector, "0341 22", "0341 22", ""},
      {CilasBlock::Company, "031 552211", "031 552211", "031 552211"},
      {CilasBlock::Company, "347 1234567", "347 1234567", "347 1234567"},
  };
  for (const auto& c : cases) {
    CilasPerson p;
    p.Telephone = QString::fromUtf8(c.Telephone);
    Written out;
    WriteCilasBlock(out, c.Block, p, CilasRules::FullFill);
    EXPECT_EQ(out.At(CilasFieldOf(c.Block, CilasSlot::Landline)), QString::fromUtf8(c.Landline)) << c.Telephone;
    EXPECT_EQ(out.At(CilasFieldOf(c.Block, CilasSlot::Mobile)), QString::fromUtf8(c.Mobile)) << c.Telephone;
  }
}

// For a person not taken from the subjects the province decides the country. "CO" gives ITALIA in
// both variants; a blank one gives ITALIA only from the context menu; "EE" is left unwritten by
// the full fill and written empty by the menu. For a subject the nationality decides instead:
// "Italiana" gives ITALIA despite "EE", and "francese" writes nothing despite "CO". A missing
// birth date is skipped by the full fill and written empty by the menu.
TEST(CilasBlocks, TheRuleVariantsDifferInCountriesAndBirthDates) {
  const struct {
    const char* Name;
    CilasRules Rules;
    bool FromSubjects;
    const char* Province;
    const char* Nationality;
    bool BirthDate;
    const char* Country;  // the residence country of the holder block
    const char* Date;
  } cases[] = {
      {"full, province", CilasRules::FullFill, false, "CO", "", false, "ITALIA", "(none)"},
      {"full, no province", CilasRules::FullFill, false, "", "", true, "(none)", "01/02/1960"},
      {"full, abroad", CilasRules::FullFill, false, "EE", "", false, "(none)", "(none)"},
      {"menu, province", CilasRules::ContextMenu, false, "CO", "", false, "ITALIA", ""},
      {"menu, no province", CilasRules::ContextMenu, false, "", "", true, "ITALIA", "01/02/1960"},
      {"menu, abroad", CilasRules::ContextMenu, false, "EE", "", false, "", ""},
      {"subject, italian", CilasRules::FullFill, true, "EE", "Italiana", false, "ITALIA", "(none)"},
      {"subject, other", CilasRules::ContextMenu, true, "CO", "francese", false, "(none)", ""},
  };
  for (const auto& c : cases) {
    CilasPerson p;
    p.FromSubjects = c.FromSubjects;
    p.ResidenceProvince = QString::fromUtf8(c.Province);
    p.Nationality = QString::fromUtf8(c.Nationality);
    if (c.BirthDate) p.BirthDate = QStringLiteral("01/02/1960");
    Written out;
    WriteCilasBlock(out, CilasBlock::Holder, p, c.Rules);
    EXPECT_EQ(out.At(14), QString::fromUtf8(c.Country)) << c.Name;
    EXPECT_EQ(out.At(11), QString::fromUtf8(c.Date)) << c.Name;
  }
}

// Province "EE" marks a birth abroad: the town's name moves to the country field and the town
// field is written empty. With a blank province the holder still gets ITALIA, but the director
// gets an empty country. The owner's "ITALIA  " ends in two spaces that are part of the expected
// answer, so they must not be trimmed here.
TEST(CilasBlocks, TheBirthCountryDependsOnTheBlock) {
  const struct {
    CilasBlock Block;
    const char* Province;
    const char* Country;
    const char* Town;
  } cases[] = {
      {CilasBlock::Holder, "", "ITALIA", "Paese"},        {CilasBlock::Holder, "EE", "Paese", ""},
      {CilasBlock::Owner, "", "ITALIA  ", "Paese"},       {CilasBlock::Owner, "LC", "ITALIA  ", "Paese"},
      {CilasBlock::ArchDirector, "", "", "Paese"},        {CilasBlock::ArchDirector, "LC", "ITALIA", "Paese"},
      {CilasBlock::OtherTechnician, "EE", "Paese", ""},
  };
  for (const auto& c : cases) {
    CilasPerson p;
    p.BirthTown = QStringLiteral("Paese");
    p.BirthProvince = QString::fromUtf8(c.Province);
    Written out;
    WriteCilasBlock(out, c.Block, p, CilasRules::FullFill);
    EXPECT_EQ(out.At(CilasFieldOf(c.Block, CilasSlot::BirthCountry)), QString::fromUtf8(c.Country)) << c.Province;
    EXPECT_EQ(out.At(CilasFieldOf(c.Block, CilasSlot::BirthTown)), QString::fromUtf8(c.Town)) << c.Province;
  }
}

TEST(CilasBlocks, EachBlockWritesOnlyItsOwnFields) {
  CilasPerson p;
  p.Name = QStringLiteral("Nome");
  // The full fill skips the telephone fields, the birth date and the residence country when their
  // source is blank. These values are set so that such fields are written and counted too.
  p.Telephone = QStringLiteral("0");
  p.BirthDate = QStringLiteral("01/01/1970");
  p.ResidenceProvince = p.SeatProvince = QStringLiteral("CO");
  const struct {
    CilasBlock Block;
    // The bounds are inclusive and may have gaps: the holder fills all 14 numbers from 6 to 19,
    // the owner 14 of the 17 from 1 to 17. The holder's numbers overlap those of other blocks
    // because its fields belong to a different model.
    int First, Last;
    size_t Count;
  } cases[] = {{CilasBlock::Holder, 6, 19, 14},          {CilasBlock::Owner, 1, 17, 14},
               {CilasBlock::ArchDesigner, 19, 43, 24},   {CilasBlock::ArchDirector, 44, 68, 24},
               {CilasBlock::StructDesigner, 70, 94, 24}, {CilasBlock::StructDirector, 95, 119, 24},
               {CilasBlock::OtherTechnician, 121, 158, 24}, {CilasBlock::Company, 159, 178, 10}};
  for (const auto& c : cases) {
    Written out;
    WriteCilasBlock(out, c.Block, p, CilasRules::FullFill);
    EXPECT_EQ(size_t(out.Answers.size()), c.Count) << int(c.Block);
    for (auto it = out.Answers.begin(); it != out.Answers.end(); ++it) {
      // Drops the six characters of "TESTO_". A rest that is not a number becomes 0, which is
      // below every First and so fails the range check.
      const int field = it.key().mid(6).toInt();
      EXPECT_TRUE(it.key().startsWith(QStringLiteral("TESTO_")) && field >= c.First && field <= c.Last)
          << int(c.Block) << " " << it.key().toStdString();
    }
    EXPECT_EQ(out.At(CilasFieldOf(c.Block, CilasSlot::Name)), QStringLiteral("Nome"));
  }
}

// The shipped models hold every field the blocks and the fill write, with
// the kind of answer the rules give it.
class CilasModels : public testing::Test {
 protected:
  struct Row {
    int64_t Id, Padre, Tipo;
    std::string Kind;
  };
  // Returns a model's named rows by field name and checks the structure of the table on the way.
  // Since it returns a map it can only use EXPECT, so one bad row doesn't stop the reading of the
  // others.
  static std::map<std::string, Row> Read(const std::string& Model) {
    corvane::TCorvaneTable t(nullptr);
    OpenDossierTable(t, nullptr, std::string(ARV_SEED_DIR) + "/CILAS", Model, "", false);
    std::map<std::string, Row> rows;
    std::set<int64_t> ids;
    for (t.First(); !t.Eof(); t.Next()) {
      const Row row{t.FieldByName("IDUNICO")->AsLargeInt(), t.FieldByName("PADRE")->AsLargeInt(),
                    t.FieldByName("TIPO")->AsLargeInt(), t.FieldByName("TIPOCAMPO")->AsString()};
      EXPECT_LT(row.Padre, row.Id) << Model << ": a parent comes before its rows";
      // The check above compares the numbers only; this one also wants the parent to have been
      // read already, so the table's own order must put parents first. A PADRE of 0 is a top-level
      // row.
      EXPECT_TRUE(row.Padre == 0 || ids.count(row.Padre) == 1) << Model << " " << row.Id;
      ids.insert(row.Id);
      const std::string name = t.FieldByName("NOMECAMPO")->AsString();
      // Holds both ways: a row of TIPO 1 has no field name, and a row of another TIPO must have
      // one.
      EXPECT_EQ(name.empty(), row.Tipo == 1) << Model << " " << row.Id;
      if (name.empty()) continue;
      EXPECT_EQ(name.rfind(row.Tipo == 3 ? "CHECK_" : "TESTO_", 0), 0u) << name;
      // emplace refuses a name that is already there, which reveals a field used twice within one
      // model.
      EXPECT_TRUE(rows.emplace(name, row).second) << Model << ": " << name << " twice";
    }
    t.Close();
    return rows;
  }
};

TEST_F(CilasModels, HoldEveryFieldTheFillWrites) {
  const auto main = Read("MODELLO"), annex = Read("SOGGETTI");
  for (const CilasBlockField& f : CilasBlockFields()) {
    // The holder's fields are in MODELLO, those of the other blocks in SOGGETTI. The same number
    // can occur in both, so looking in the wrong model could find an unrelated field.
    const auto& rows = f.Block == CilasBlock::Holder ? main : annex;
    const auto it = rows.find(CilasText(f.Field).toStdString());
    // Must be an ASSERT, as the iterator is dereferenced right after.
    ASSERT_NE(it, rows.end()) << int(f.Block) << " TESTO_" << f.Field;
    EXPECT_EQ(it->second.Tipo, 2);
    // Compares two conditions, so it fails for a birth date that is not of kind "D" and also for
    // another slot that is.
    EXPECT_EQ(it->second.Kind == "D", f.Slot == CilasSlot::BirthDate) << "TESTO_" << f.Field;
  }
  for (int field : {1, 14, 20, 21, 22, 23, 24, 28, 30, 67, 68, 72, 75, 76, 77, 101, 102, 103, 104})
    EXPECT_EQ(main.count(CilasText(field).toStdString()), 1u) << field;
  // at() throws when the name is missing, so an absent box fails the test as well.
  EXPECT_EQ(main.at("CHECK_73").Tipo, 3);
  for (int field : {3, 4, 5, 120, 197, 198, 199, 200, 201})
    EXPECT_EQ(annex.count(CilasText(field).toStdString()), 1u) << field;
  for (int box : {18, 69, 194, 195, 196}) EXPECT_EQ(annex.at(CilasCheck(box).toStdString()).Tipo, 3) << box;
}

TEST(CilasChart, TheShippedChartHoldsEveryRoleTheFillLooksUp) {
  corvane::TCorvaneTable t(nullptr);
  OpenDossierTable(t, nullptr, ARV_SEED_DIR, "ORGANIGRAMMA", "", false);
  std::set<QString> roles;
  // Roles are compared in upper case, so the chart may spell them in any case. Several rows with
  // the same role count once in the set; the check below asks only that the role is there.
  for (t.First(); !t.Eof(); t.Next()) roles.insert(QString::fromStdString(t.FieldByName("QUALIFICA")->AsString()).toUpper());
  t.Close();
  for (const char* role : {"AMMINISTRATORE DI CONDOMINIO", "PROGETTISTA ARCHITETTONICO", "PROGETTISTA STRUTTURALE",
                           "DIRETTORE LAVORI ARCHITETTONICO", "DIRETTORE LAVORI STRUTTURALE", "IMPRESA"})
    EXPECT_EQ(roles.count(QString::fromLatin1(role)), 1u) << role;
}

}  // namespace
}  // namespace arv
