/*
 * Checks the rules that decide what the dossier grids show: footer sums, cell texts, allocation
 * captions, supplier and subject choices, the holder rows of a checklist, and the hint over
 * economic cells. The text rules are plain functions, tested with tables of inputs and expected
 * strings. The rules that read tables run on small tables created through the dossier engine
 * fixture, often with the cursor left on the last row to show that the lookup does not depend on
 * it. The hint logic runs against a fake clock and a recording view, so its expiry is driven by
 * Advance followed by Tick.
 */
#include "app/dossier/grid_display_rules.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <map>
#include <string>
#include <vector>

#include "app/dossier/checklist_holder.h"
#include "app/dossier/economic_hint_logic.h"
#include "app/store/italian_format.h"
#include "app/testing/fake_app_services.h"
#include "dossier_engine_fixture.h"

namespace arv {
namespace {

// An invalid Sum stands for a footer without a value. Thousandths chooses a plain number instead
// of a currency amount, and the cases vary Decimals only for those plain numbers.
struct FooterCase {
  QVariant Sum;
  bool Thousandths;
  int Decimals;
  QString Expected;
};

// A zero or missing sum leaves the footer empty in either format. Otherwise the dot groups
// thousands and the comma marks decimals: 1000 gives "1.000,000" with three decimals and "1.000"
// with none. The currency prefix comes from ItalianFormat, so the expected text follows whatever
// that returns.
TEST(GridDisplayRulesTest, FooterTexts) {
  const QString currency = ItalianFormat::CurrencyText() + QStringLiteral(" 1.234,50");
  const FooterCase cases[] = {
      {QVariant(0.0), false, 2, ""},       {QVariant(0.0), true, 3, ""},   {QVariant(), false, 2, ""},
      {QVariant(1234.5), false, 2, currency}, {QVariant(1000.0), true, 3, "1.000,000"},
      {QVariant(1000.0), true, 0, "1.000"},   {QVariant(-2.5), true, 2, "-2,50"},
  };
  for (const FooterCase& c : cases)
    EXPECT_EQ(FooterText(c.Sum, c.Thousandths, c.Decimals), c.Expected) << c.Sum.toString().toStdString();
}

// The answer depends on the view and the item index together: index 1 is a thousandths footer in
// the unit view but not in the allocation view, where index 10 is.
TEST(GridDisplayRulesTest, ThousandthsFootersAreTheUnitItems) {
  EXPECT_TRUE(IsThousandthsFooter("cxGridUNITADBTableView1", 0));
  EXPECT_TRUE(IsThousandthsFooter("cxGridUNITADBTableView1", 1));
  EXPECT_FALSE(IsThousandthsFooter("cxGridUNITADBTableView1", 2));
  EXPECT_TRUE(IsThousandthsFooter("cxGridUNITA_RIPARTIZIONEDBTableView1", 10));
  EXPECT_FALSE(IsThousandthsFooter("cxGridUNITA_RIPARTIZIONEDBTableView1", 1));
  EXPECT_FALSE(IsThousandthsFooter("cxGridINTERVENTI_QESALDBTableView1", 0));
}

// Campo is the field name stored in the row, and Bound false must suppress the suffix even when
// the other two values would give one.
struct PercentageCase {
  QVariant Campo, Percentage;
  bool Bound;
  const char* Expected;
};

// The suffix needs all the conditions at once. TRAINATI3 with 40 gives "Cappotto [40,00 %]", while
// TRAINATI9 and TRAINATI12 keep the bare description with the same 40. A zero or null percentage,
// a null field name or an unbound row also leaves the text as it was.
TEST(GridDisplayRulesTest, WorksPercentageOfTheUnitRows) {
  const PercentageCase cases[] = {
      {QVariant("TRAINATI3"), QVariant(40.0), true, "Cappotto [40,00 %]"},
      {QVariant("TRAINATI3"), QVariant(1234.5), true, "Cappotto [1.234,50 %]"},
      {QVariant("TRAINATI9"), QVariant(40.0), true, "Cappotto"},
      {QVariant("TRAINATI12"), QVariant(40.0), true, "Cappotto"},
      {QVariant("TRAINATI3"), QVariant(0.0), true, "Cappotto"},
      {QVariant("TRAINATI3"), QVariant(), true, "Cappotto"},
      {QVariant(), QVariant(40.0), true, "Cappotto"},
      {QVariant("TRAINATI3"), QVariant(40.0), false, "Cappotto"},
  };
  for (const PercentageCase& c : cases)
    EXPECT_EQ(WorksPercentageText("Cappotto", c.Campo, c.Percentage, c.Bound), c.Expected) << c.Expected;
}

TEST(GridDisplayRulesTest, SmallCellRules) {
  EXPECT_EQ(CapText(""), "-");
  EXPECT_EQ(CapText("1.000,00"), "1.000,00");
  // The free description replaces the shown text only for kind 5 and only when it is present; kind
  // 1 ignores it.
  EXPECT_EQ(DocumentKindText(5, QVariant("Nota spese"), "Altro"), "Nota spese");
  EXPECT_EQ(DocumentKindText(5, QVariant(), "Altro"), "Altro");
  EXPECT_EQ(DocumentKindText(1, QVariant("Nota spese"), "Fattura"), "Fattura");
  // The stored number shows as the kind's name.
  EXPECT_EQ(DocumentKindText(2, QVariant(), "2"), "Bonifico");
  EXPECT_EQ(DocumentKindText(5, QVariant(), "5"), "Altro");
  // A number without a known name stays as it is, so the cell does not go blank.
  EXPECT_EQ(DocumentKindText(9, QVariant(), "9"), "9");
  // The match is case-sensitive and holds only at the start of the text.
  EXPECT_TRUE(IsTotalRow("TOTALE unità 3"));
  EXPECT_FALSE(IsTotalRow("Totale unità 3"));
  EXPECT_FALSE(IsTotalRow("Unità TOTALE"));
  // Row indexes count from zero, the numbers shown from one.
  EXPECT_EQ(RowNumberText(0), "1");
  EXPECT_EQ(RowNumberText(2), "3");
}

TEST(GridDisplayRulesTest, RulesTableNamesEachViewsColumns) {
  // A column can carry several rules, so the check looks for one among them and does not depend on
  // their order.
  const auto has = [](const QString& View, const QString& Column, GridDisplayRule Rule) {
    const std::vector<GridDisplayRule> rules = RulesOf(View, Column);
    return std::find(rules.begin(), rules.end(), Rule) != rules.end();
  };
  EXPECT_TRUE(has("cxGridUNITA_RIPARTIZIONEDBTableView1", "RECNO", GridDisplayRule::RowNumber));
  EXPECT_TRUE(has("cxGridINTERVENTI_QESALUNITADBTableView1", "IDUNITA", GridDisplayRule::UnitDescription));
  EXPECT_TRUE(has("cxGridINTERVENTI_QESALUNITADBTableView1", "DESCRIZIONE", GridDisplayRule::WorksPercentage));
  EXPECT_FALSE(has("cxGridINTERVENTI_QESALDBTableView1", "DESCRIZIONE", GridDisplayRule::WorksPercentage));
  EXPECT_TRUE(has("cxGridDOCCONTABILEDBTableView1", "TIPO", GridDisplayRule::DocumentKind));
  EXPECT_FALSE(has("cxGridDOCCONTABILEDBTableView1", "ALTRO", GridDisplayRule::DocumentKind));
  EXPECT_TRUE(has("cxGridDETTAGLIOUNITADBTableView1", "DESCRIZIONE", GridDisplayRule::TotalRowBold));
  EXPECT_EQ(TechnicalWriterRows().size(), 6u);
}

// Stored is the expected return value; when it is false, both output strings must stay empty.
struct SupplierCase {
  const char* Chosen;
  bool Stored;
  const char *Name, *Vat;
};

// Only the first tab separates name from VAT number, so "A\tB\tC" gives "A" and "B\tC". A trailing
// tab still counts as a supplier with an empty VAT number, but text without a tab is refused and
// leaves the outputs untouched.
TEST(GridDisplayRulesTest, SupplierSplitsAtTheFirstTab) {
  const SupplierCase cases[] = {{"Edilnord Srl\t01234567890", true, "Edilnord Srl", "01234567890"},
                                {"Edilnord Srl\t", true, "Edilnord Srl", ""},
                                {"A\tB\tC", true, "A", "B\tC"},
                                {"", false, "", ""},
                                {"Edilnord Srl", false, "", ""}};
  for (const SupplierCase& c : cases) {
    QString name, vat;
    EXPECT_EQ(SplitSupplier(c.Chosen, name, vat), c.Stored) << c.Chosen;
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(vat, c.Vat);
  }
}

TEST(GridDisplayRulesTest, AllocationStageAndCaption) {
  EXPECT_EQ(AllocationStageOf("PREVENTIVOIMPONIBILE"), 1);
  EXPECT_EQ(AllocationStageOf("SAL1IMPONIBILE"), 2);
  EXPECT_EQ(AllocationStageOf("SAL2IMPONIBILE"), 3);
  // The field name must match exactly: one extra letter after SAL2IMPONIBILE moves the result from
  // stage 3 to stage 4.
  EXPECT_EQ(AllocationStageOf("SAL2IMPONIBILEX"), 4);
  EXPECT_EQ(AllocationStageOf("SALFINALEIMPONIBILE"), 4);
  EXPECT_EQ(AllocationModeCaption(0),
            QString::fromUtf8("Modalità attualmente selezionata: ripartizione manuale per ciascun intervento"));
  EXPECT_EQ(AllocationModeCaption(1),
            QString::fromUtf8("Modalità attualmente selezionata: proporzionale agli importi degli interventi"));
  EXPECT_EQ(AllocationModeCaption(2),
            QString::fromUtf8("Modalità attualmente selezionata: per categorie di opere e proporzionale"));
  // An unknown mode and a null one both give an empty caption.
  EXPECT_TRUE(AllocationModeCaption(7).isEmpty());
  EXPECT_TRUE(AllocationModeCaption(QVariant()).isEmpty());
}

class GridDisplayTablesTest : public DossierEngineTest {};

TEST_F(GridDisplayTablesTest, UnknownUnitIdShowsAnEmptyCell) {
  Run("CREATE TABLE UNITA (IDUNICO AUTOINC, DESCRIZIONE VARCHAR(40), FOGLIO VARCHAR(10), MAPPALE VARCHAR(10), "
      "SUB VARCHAR(10), PRIMARY KEY (IDUNICO))");
  Run("INSERT INTO UNITA (DESCRIZIONE, FOGLIO) VALUES ('Negozio', '3')");
  Run("INSERT INTO UNITA (DESCRIZIONE) VALUES ('Box')");
  corvane::TCorvaneTable& units = Opened("UNITA");
  // The cursor is parked on the second unit so that the last check can tell whether the lookups
  // moved it.
  units.Last();
  EXPECT_EQ(UnitColumnText(units, QVariant(qlonglong(1))), "Negozio, foglio 3");
  EXPECT_EQ(UnitColumnText(units, QVariant(qlonglong(2))), "Box");
  // After a found unit, an unknown id never shows that unit's text.
  EXPECT_EQ(UnitColumnText(units, QVariant(qlonglong(1))), "Negozio, foglio 3");
  EXPECT_EQ(UnitColumnText(units, QVariant(qlonglong(99))), "");
  EXPECT_EQ(UnitColumnText(units, QVariant(qlonglong(0))), "");
  EXPECT_EQ(UnitColumnText(units, QVariant()), "");
  // The lookups, failed ones included, must leave the table on the row where the caller had it,
  // here the second.
  EXPECT_EQ(units.FieldByName("IDUNICO")->AsInteger(), 2);
}

TEST_F(GridDisplayTablesTest, AccountingSubjectsOfACondominium) {
  Run("CREATE TABLE SOGGETTI (IDUNICO AUTOINC, \"COGNOME-RAGSOC\" VARCHAR(60), NOME VARCHAR(40), "
      "CODFIS VARCHAR(16), PRIMARY KEY (IDUNICO))");
  // The trailing space in the surname is deliberate: the choice text must read "Rossi Mario" with
  // a single space.
  Run("INSERT INTO SOGGETTI (\"COGNOME-RAGSOC\", NOME, CODFIS) VALUES ('Rossi ', 'Mario', 'RSSMRA80A01E506X')");
  Run("INSERT INTO SOGGETTI (\"COGNOME-RAGSOC\", NOME, CODFIS) VALUES ('Bianchi', 'Anna', 'BNCNNA85B41E506Y')");
  corvane::TCorvaneTable& subjects = Opened("SOGGETTI");
  subjects.Last();
  // With the first argument true, the condominium comes first under key "0", and the subjects
  // follow under their IDUNICO.
  const std::vector<SubjectChoice> choices =
      AccountingSubjectChoices(true, "Condominio Aurora", "90012345678", subjects);
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].Key, "0");
  EXPECT_EQ(choices[0].Text, "Condominio Aurora - 90012345678");
  EXPECT_EQ(choices[1].Key, "1");
  EXPECT_EQ(choices[1].Text, "Rossi Mario - RSSMRA80A01E506X");
  EXPECT_EQ(choices[2].Text, "Bianchi Anna - BNCNNA85B41E506Y");
  EXPECT_EQ(subjects.FieldByName("IDUNICO")->AsInteger(), 2);

  // The chosen keys "0" and "2" become two parallel texts: the ids joined by ";" and the names
  // joined by "; ", with the code in parentheses instead of after a dash. No chosen key gives two
  // empty texts.
  const auto [ids, text] = AccountingSubjectFields(choices, {"0", "2"});
  EXPECT_EQ(ids, "0;2");
  EXPECT_EQ(text, "Condominio Aurora (90012345678); Bianchi Anna (BNCNNA85B41E506Y)");
  const auto [noIds, noText] = AccountingSubjectFields(choices, {});
  EXPECT_TRUE(noIds.isEmpty());
  EXPECT_TRUE(noText.isEmpty());

  // Without a condominium there is no "0" entry, so the list starts with the first subject.
  const std::vector<SubjectChoice> single = AccountingSubjectChoices(false, "", "", subjects);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(single[0].Key, "1");
}

// Rows 2, 3 and 4 of ECOBONUS are the holder rows that the fill writes. Rows 1 and 5 must keep
// 'prima', and key 4 is left out so that a test can run with a holder row absent.
class ChecklistHolderTest : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    Run("CREATE TABLE DATI (TIPOLOGIA INTEGER, CONDOMINIODENOMINAZIONE VARCHAR(60), CONDOMINIOCODFIS VARCHAR(16))");
    Run("INSERT INTO DATI VALUES (1, 'Condominio Aurora', '90012345678')");
    Run("CREATE TABLE SOGGETTI (IDUNICO AUTOINC, \"COGNOME-RAGSOC\" VARCHAR(60), NOME VARCHAR(40), "
        "CODFIS VARCHAR(16), PRIMARY KEY (IDUNICO))");
    Run("INSERT INTO SOGGETTI (\"COGNOME-RAGSOC\", NOME, CODFIS) VALUES ('Rossi', 'Mario', 'RSSMRA80A01E506X')");
    Run("INSERT INTO SOGGETTI (\"COGNOME-RAGSOC\", NOME, CODFIS) VALUES ('Bianchi', 'Anna', 'BNCNNA85B41E506Y')");
    Run("CREATE TABLE ECOBONUS (IDUNICO INTEGER, RISPOSTA VARCHAR(80), PRIMARY KEY (IDUNICO))");
    Run("CREATE INDEX CodIndex ON ECOBONUS (IDUNICO)");
    for (int key : {1, 2, 3, 5}) Run("INSERT INTO ECOBONUS VALUES (" + std::to_string(key) + ", 'prima')");
  }
  std::map<int, std::string> Answers(corvane::TDataSet& List) {
    std::map<int, std::string> answers;
    for (List.First(); !List.Eof(); List.Next())
      answers[List.FieldByName("IDUNICO")->AsInteger()] = List.FieldByName("RISPOSTA")->AsString();
    return answers;
  }
};

TEST_F(ChecklistHolderTest, CondominiumFillsNameAndCodeAndSkipsMissingRows) {
  corvane::TCorvaneTable& dati = Opened("DATI");
  corvane::TCorvaneTable& shown = Opened("ECOBONUS");
  // Reading through shown before the fill makes the later check meaningful: the same open table
  // must then give the new answers.
  EXPECT_EQ(Answers(shown)[2], "prima");
  // For a condominium, row 2 takes its name and row 3 is emptied. The code has no row to go to,
  // and the fill must not add one.
  FillChecklistHolder(dati, NewTable(), Session.get(), Folder.Path(), "ECOBONUS", &shown);
  // Key 4 has no row; keys 1 and 5 are not holder rows.
  EXPECT_EQ(Answers(shown), (std::map<int, std::string>{{1, "prima"}, {2, "Condominio Aurora"}, {3, ""}, {5, "prima"}}));
}

TEST_F(ChecklistHolderTest, OtherBuildingsTakeTheFirstSubject) {
  Run("UPDATE DATI SET TIPOLOGIA = 2");
  Run("INSERT INTO ECOBONUS VALUES (4, 'prima')");
  corvane::TCorvaneTable& dati = Opened("DATI");
  corvane::TCorvaneTable& lookup = Opened("SOGGETTI");
  // The lookup starts on Bianchi, yet the expected answers are those of Rossi: the fill takes the
  // first subject, not the current one.
  lookup.Last();
  // No open list is passed here, so the result is read from a table opened afterwards. Surname,
  // name and code go to rows 2, 3 and 4.
  FillChecklistHolder(dati, lookup, Session.get(), Folder.Path(), "ECOBONUS", nullptr);
  corvane::TCorvaneTable& list = Opened("ECOBONUS");
  EXPECT_EQ(Answers(list), (std::map<int, std::string>{
                               {1, "prima"}, {2, "Rossi"}, {3, "Mario"}, {4, "RSSMRA80A01E506X"}, {5, "prima"}}));
}

// Shown keeps every hint in order while OnShow follows the latest call, so a test can tell a hint
// shown again from one that simply stayed up.
class RecordingHintView : public IEconomicHintView {
 public:
  void ShowHint(const QString& Title, const QString& Text, const QPoint& ScreenPos) override {
    Shown.push_back({Title, Text, ScreenPos});
    OnShow = true;
  }
  void HideHint() override { OnShow = false; }

  struct Hint {
    QString Title, Text;
    QPoint Pos;
  };
  std::vector<Hint> Shown;
  bool OnShow = false;
};

// Logic is built from Services and View, so it has to be declared after them. The clock starts at
// a fixed time and the tests move it with Advance.
class EconomicHintTest : public ::testing::Test {
 protected:
  void SetUp() override { Services.SetNow(QDateTime(QDate(2026, 3, 4), QTime(10, 0))); }
  // The last text is left empty, so hints built from this cell show "-" for the maximum expense.
  static EconomicHintLogic::Cell CellAt(int Record, int Column) {
    return {Record, Column, QStringLiteral("1.000,00"), QString()};
  }
  FakeAppServices Services;
  RecordingHintView View;
  EconomicHintLogic Logic{Services, View};
};

TEST_F(EconomicHintTest, NoHintOnTheProjectStage) {
  Logic.MouseMove("PREVENTIVOIMPONIBILE", CellAt(1, 2), {5, 5});
  EXPECT_TRUE(View.Shown.empty());
  EXPECT_FALSE(Logic.lHintVisibile());
}

// A hint belongs to a record and column pair. Moving inside the cell does not show it again, even
// after it has expired; moving to another column does.
TEST_F(EconomicHintTest, ShowsOncePerCellAndExpiresOnTheClock) {
  Logic.MouseMove("SAL1IMPONIBILE", CellAt(1, 2), {40, 50});
  ASSERT_EQ(View.Shown.size(), 1u);
  EXPECT_EQ(View.Shown[0].Title, "Informazioni");
  EXPECT_EQ(View.Shown[0].Text, "Preventivo lavori impresa: 1.000,00\r\nSpesa massima ammissibile: -");
  EXPECT_EQ(View.Shown[0].Pos, QPoint(40, 50));
  EXPECT_TRUE(Logic.lHintVisibile());
  EXPECT_TRUE(Logic.TimerRunning());

  Logic.MouseMove("SAL1IMPONIBILE", CellAt(1, 2), {42, 51});
  EXPECT_EQ(View.Shown.size(), 1u);

  // The limit is 3000 from the moment of showing: at 2999 a Tick keeps the hint, and one step
  // later the next Tick hides it and stops the timer.
  Services.Advance(2999);
  Logic.Tick();
  EXPECT_TRUE(View.OnShow);
  Services.Advance(1);
  Logic.Tick();
  EXPECT_FALSE(View.OnShow);
  EXPECT_FALSE(Logic.lHintVisibile());
  EXPECT_FALSE(Logic.TimerRunning());
  // Still the same cell: not again.
  Logic.MouseMove("SAL1IMPONIBILE", CellAt(1, 2), {43, 51});
  EXPECT_EQ(View.Shown.size(), 1u);

  Logic.MouseMove("SAL1IMPONIBILE", CellAt(1, 3), {60, 51});
  ASSERT_EQ(View.Shown.size(), 2u);
  EXPECT_EQ(Logic.nHintRecord(), 1);
  EXPECT_EQ(Logic.nHintItem(), 3);
}

// An empty cell means the pointer is off the data cells. The hint then goes without waiting for a
// Tick, and the remembered cell is dropped too, unlike on expiry, so returning to the same cell
// shows it again.
TEST_F(EconomicHintTest, LeavingTheDataCellsHidesAtOnce) {
  Logic.MouseMove("SAL2IMPONIBILE", CellAt(4, 1), {1, 1});
  ASSERT_TRUE(View.OnShow);
  Logic.MouseMove("SAL2IMPONIBILE", std::nullopt, {1, 200});
  EXPECT_FALSE(View.OnShow);
  EXPECT_FALSE(Logic.lHintVisibile());
  EXPECT_FALSE(Logic.TimerRunning());
  // Back into the cell it left: shown again.
  Logic.MouseMove("SAL2IMPONIBILE", CellAt(4, 1), {1, 1});
  EXPECT_EQ(View.Shown.size(), 2u);
}

// Each of the two texts is replaced by "-" when empty, and the lines are separated by "\r\n".
TEST(EconomicHintTextTest, ShowsBothDisplayTexts) {
  EXPECT_EQ(EconomicHintLogic::HintText({0, 0, "2.500,00", "1.200,00"}),
            "Preventivo lavori impresa: 2.500,00\r\nSpesa massima ammissibile: 1.200,00");
  EXPECT_EQ(EconomicHintLogic::HintText({0, 0, "", ""}),
            "Preventivo lavori impresa: -\r\nSpesa massima ammissibile: -");
}

}  // namespace
}  // namespace arv
