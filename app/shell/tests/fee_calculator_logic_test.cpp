// The fee calculator without widgets, on SystemPath's COMPENSI and
// COMPENSIRIGHE (and once on a dossier's): one row worked out by hand, the
// base percentage, the cases of "Calcola", the question and the report.
#include <QRegularExpression>
#include <cmath>

#include "app/shell/fee_calculator_logic.h"
#include "app/store/document_services.h"
#include "app/store/field_display_texts.h"
#include "app/store/pratica_document.h"
#include "frame_fixture.h"

namespace arv {
namespace {

// Null counts as 0, so a figure that was never worked out and one that was reset compare alike.
double Figure(corvane::TDataSet& Table, const char* Field) {
  const corvane::TField* f = Table.FieldByName(Field);
  return f->IsNull() ? 0 : f->AsFloat();
}

// The members are public because the lambdas in CalcolaCases reach them through a
// FeeCalculatorTest reference, which protected access would not allow from the derived test class.
class FeeCalculatorTest : public FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    Install();
    Start();
  }
  // Without a window the calculator works on SystemPath's tables, with one on the dossier's own.
  void Open(IDossierWindow* Window = nullptr) {
    fees = std::make_unique<CalcolaCompensiLogic>(*context, services, documents, Window);
    fees->FormShow();
  }
  // Sets fields of COMPENSI and posts.
  void Inputs(std::initializer_list<std::pair<const char*, double>> Values, bool Eco, bool Sisma) {
    // Fields that are not listed keep their values, so Inputs({}, true, false) changes the two
    // incentives alone.
    corvane::TCorvaneTable& c = fees->Compensi();
    c.Edit();
    c.FieldByName("ECOBONUS")->SetAsBoolean(Eco);
    c.FieldByName("SISMABONUS")->SetAsBoolean(Sisma);
    for (const auto& [field, value] : Values) c.FieldByName(field)->SetAsFloat(value);
    c.Post();
  }
  QStringList Shown() const { return Messages(); }
  // Leaves the field Null, which Inputs cannot do: it would store a number.
  void ClearField(const char* Field) {
    fees->Compensi().Edit();
    fees->Compensi().FieldByName(Field)->Clear();
    fees->Compensi().Post();
  }
  // Moves the rows' table to the row of Code, all rows visible.
  corvane::TCorvaneTable& RowOf(const char* Code) {
    // The reference is to the one shared table, so a second call moves the row that an earlier
    // caller is reading. The filter stays off afterwards, until the next calculation sets it
    // again.
    corvane::TCorvaneTable& r = fees->Righe();
    r.SetFiltered(false);
    EXPECT_TRUE(r.Locate("CALCOLO", corvane::TVariant(Code), corvane::TLocateOptions())) << Code;
    return r;
  }
  // Adds up the rows visible under the current filter, so the result depends on whether RowOf()
  // has been called since the calculation.
  double Sum(const char* Field) {
    double sum = 0;
    corvane::TCorvaneTable& r = fees->Righe();
    for (r.First(); !r.Eof(); r.Next()) sum += Figure(r, Field);
    return sum;
  }
  // Declared before the logic that is given it, so it is destroyed after that logic.
  DocumentServicesStandIn documents{services};
  std::unique_ptr<CalcolaCompensiLogic> fees;
};

TEST_F(FeeCalculatorTest, ARowWorkedOutByHand) {
  Open();
  Inputs({{"SPESEPERC", 10}}, true, false);
  corvane::TCorvaneTable& row = RowOf("PD.E");
  // G and Q are set by hand so that the result does not depend on the installed values.
  // ResetAndFilter() must leave them alone, since CP is worked out from them.
  row.Edit();
  row.FieldByName("G")->SetAsFloat(1.25);
  row.FieldByName("Q")->SetAsFloat(0.08);
  row.Post();
  fees->ResetAndFilter();
  // 32768^0.4 = 64: P = (0.03 + 10/64) x 100 = 18.625; CP = 18.625 x 327.68 x 1.25 x 0.08.
  const double cps = fees->CalcolaVoce(QStringLiteral("PD.E"), 1, 100, 32768);
  EXPECT_NEAR(Figure(row, "P"), 18.625, 1e-9);
  // The product is 610.304 and is rounded to cents. S is 10 per cent of the rounded 610.30, so
  // 61.03, and CPS is their sum, 671.33.
  EXPECT_NEAR(Figure(row, "CP"), 610.30, 1e-9);
  EXPECT_NEAR(Figure(row, "S"), 61.03, 1e-9);
  EXPECT_NEAR(Figure(row, "CPS"), 671.33, 1e-9);
  EXPECT_NEAR(cps, 671.33, 1e-9);
  // A code without a row gives 0 and does not raise an error.
  EXPECT_EQ(fees->CalcolaVoce(QStringLiteral("NON.ESISTE"), 1, 100, 32768), 0);
}

TEST_F(FeeCalculatorTest, TheBasePercentageStopsAt25000) {
  const double at25000 = BasePercentage(25000);
  EXPECT_NEAR(at25000, 20.41, 0.005);
  // Values below 25000 give exactly the figure for 25000, hence EXPECT_EQ. This also covers 0,
  // where the formula would divide by zero.
  for (double v : {0.0, 1.0, 10000.0, 24999.99}) EXPECT_EQ(BasePercentage(v), at25000) << v;
  // 100000^0.4 = 100, so the percentage is (0.03 + 10/100) x 100 = 13.
  EXPECT_NEAR(BasePercentage(100000), 13, 1e-9);
  EXPECT_NEAR(BasePercentage(1000000), 6.98, 0.005);
  // Just above the limit the percentage must already be falling.
  EXPECT_LT(BasePercentage(25000.01), at25000);
}

TEST_F(FeeCalculatorTest, CalcolaCases) {
  struct Case {
    const char* Name;
    int Tipologia;
    int Units;  // -1: empty
    bool Eco, Sisma;
    std::function<void(FeeCalculatorTest&)> Check;
  };
  const Case cases[] = {
      {"condominium without units: no certificates", kTipologiaCondominio, -1, true, false,
       [](FeeCalculatorTest& t) {
         for (const char* code : {"APE.I.E", "APE.I.IT", "APE.F.E", "APE.F.IT", "APE.F.IE"})
           EXPECT_EQ(Figure(t.RowOf(code), "CPS"), 0) << code;
         // The missing unit count silences the certificates alone: other energy rows are still
         // worked out.
         EXPECT_GT(Figure(t.RowOf("PD.E"), "CPS"), 0);
       }},
      {"condominium of 4 units: certificates per unit", kTipologiaCondominio, 4, true, false,
       [](FeeCalculatorTest& t) {
         const double esistente = Figure(t.fees->Compensi(), "ESISTENTEEDILI");
         // The systems' share of 30 per cent is taken off: 300000 x 0.7 = 210000.
         EXPECT_NEAR(esistente, 300000 * 0.7, 1e-6);
         corvane::TCorvaneTable& ape = t.RowOf("APE.I.E");
         // V is the value for one unit, 210000 / 4 = 52500. The fee worked out on it is then
         // multiplied by the 4 units in CPS.
         EXPECT_NEAR(Figure(ape, "V"), esistente / 4, 0.005);
         EXPECT_NEAR(Figure(ape, "CPS"), (Figure(ape, "S") + Figure(ape, "CP")) * 4, 0.005);
         EXPECT_NEAR(Figure(t.RowOf("APE.F.IE"), "V"), 15000.0 / 4, 0.005);
       }},
      {"single-family house: the count is cleared", kTipologiaUnifamiliare, 3, true, false,
       [](FeeCalculatorTest& t) {
         // The case enters 3 units, and the calculation itself must empty the field for a
         // single-family house.
         EXPECT_TRUE(t.fees->Compensi().FieldByName("NUMEROUNITA")->IsNull());
         corvane::TCorvaneTable& ape = t.RowOf("APE.F.E");
         // The final certificate covers existing and new works, 210000 + 80000 = 290000, and its
         // fee is not multiplied.
         EXPECT_NEAR(Figure(ape, "V"), 300000 * 0.7 + 80000, 0.005);
         EXPECT_NEAR(Figure(ape, "CPS"), Figure(ape, "S") + Figure(ape, "CP"), 0.005);
       }},
      {"Sismabonus: existing, new and test rows", kTipologiaUnifamiliare, -1, false, true,
       [](FeeCalculatorTest& t) {
         // The structural share is 20 per cent: 300000 x 0.2 = 60000 for the existing part. New
         // works are 50000, and the test row takes both, 110000.
         EXPECT_NEAR(Figure(t.RowOf("PD.VER"), "V"), 300000 * 0.2, 0.005);
         EXPECT_NEAR(Figure(t.RowOf("EX.MIG"), "V"), 50000, 0.005);
         EXPECT_NEAR(Figure(t.RowOf("COLL"), "V"), 300000 * 0.2 + 50000, 0.005);
         EXPECT_EQ(Figure(t.RowOf("PD.E"), "CPS"), 0);
       }},
      {"neither incentive: totals 0, nothing asked", kTipologiaUnifamiliare, -1, false, false,
       [](FeeCalculatorTest& t) {
         EXPECT_EQ(Figure(t.fees->Compensi(), "TOTALE"), 0);
         EXPECT_EQ(Figure(t.fees->Compensi(), "TOTALEPRESTAZIONI"), 0);
         EXPECT_TRUE(t.Shown().isEmpty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Messages from the case before would otherwise show up in the last case, which expects none.
    services.ClearCalls();
    Open();
    Inputs({{"COSTOCOSTRUZIONE", 300000}, {"INCIDENZAIMP", 30}, {"INCIDENZASTR", 20}, {"NUOVEEDILI", 80000},
            {"NUOVEIMPIANTOT", 40000}, {"NUOVEIMPIANTOE", 15000}, {"ESISTENTEIMPIANTOE", 0}, {"NUOVESTRU", 50000},
            {"SPESEPERC", 25}, {"CASSAPREVIDENZAPERC", 4}, {"TIPOLOGIA", double(c.Tipologia)},
            {"NUMEROUNITA", double(std::max(c.Units, 0))}},
           c.Eco, c.Sisma);
    // A count of -1 was stored as 0 above, and is turned into Null here.
    if (c.Units < 0) ClearField("NUMEROUNITA");
    services.QueueAnswer(ModalResult::No);
    ASSERT_NO_THROW(fees->btnCalcolaClick());
    // The totals are the rows' sum with the pension fund on top.
    corvane::TCorvaneTable& compensi = fees->Compensi();
    const double prestazioni = Figure(compensi, "TOTALEPRESTAZIONI");
    // Sum() has to run before the case's own check, because RowOf() lifts the filter and would let
    // hidden rows into the total.
    EXPECT_NEAR(prestazioni, Sum("CPS"), 0.005 * 28);
    EXPECT_NEAR(Figure(compensi, "CASSAPREVIDENZAIMPORTO"), prestazioni * 0.04, 0.005);
    EXPECT_NEAR(Figure(compensi, "TOTALE"), prestazioni + Figure(compensi, "CASSAPREVIDENZAIMPORTO"), 0.005);
    c.Check(*this);
    // Open() builds the new logic before the old one is replaced, so the old one is released here
    // to keep two from using the same tables at once.
    fees.reset();
  }
}

TEST_F(FeeCalculatorTest, AMissingCodeAddsNothing) {
  Open();
  Inputs({{"NUOVEEDILI", 80000}, {"SPESEPERC", 25}, {"TIPOLOGIA", kTipologiaUnifamiliare}}, true, false);
  services.QueueAnswer(ModalResult::No);
  fees->btnCalcolaClick();
  const double withRow = Figure(fees->Compensi(), "TOTALEPRESTAZIONI");
  // Both figures are read before the row goes, since the second total must be lower by exactly
  // this fee.
  const double rowCps = Figure(RowOf("PD.E"), "CPS");
  ASSERT_GT(rowCps, 0);
  RowOf("PD.E").Delete();
  services.QueueAnswer(ModalResult::No);
  fees->btnCalcolaClick();
  EXPECT_NEAR(Figure(fees->Compensi(), "TOTALEPRESTAZIONI"), withRow - rowCps, 1e-6);
}

TEST_F(FeeCalculatorTest, EcobonusAloneShowsTheERowsAfterResettingEveryVisibleRow) {
  Open();
  Inputs({{"COSTOCOSTRUZIONE", 300000}, {"INCIDENZASTR", 20}, {"NUOVESTRU", 50000}, {"NUOVEEDILI", 80000},
          {"TIPOLOGIA", kTipologiaUnifamiliare}},
         true, true);
  services.QueueAnswer(ModalResult::No);
  fees->btnCalcolaClick();
  // Confirms that the structural rows hold figures first. Otherwise the zeros expected below would
  // prove nothing.
  ASSERT_GT(Figure(RowOf("COLL"), "CPS"), 0);
  // The rows of both incentives are visible until the next calculation.
  Inputs({}, true, false);
  services.QueueAnswer(ModalResult::No);
  fees->btnCalcolaClick();
  // The visible rows are counted before RowOf() is called again, since it takes the filter off.
  corvane::TCorvaneTable& rows = fees->Righe();
  int visible = 0;
  for (rows.First(); !rows.Eof(); rows.Next(), ++visible) EXPECT_EQ(rows.FieldByName("TIPO")->AsString(), "E");
  EXPECT_EQ(visible, 17);
  // These rows are hidden now, so figures left over from the first calculation would go unnoticed
  // unless each is looked up.
  for (const char* code : {"COLL", "PD.VER", "EX.MIG"})
    for (const char* figure : {"V", "P", "CP", "S", "CPS"}) EXPECT_EQ(Figure(RowOf(code), figure), 0) << code;
}

TEST_F(FeeCalculatorTest, TheQuestionShowsTheTotalAndYesPrintsTheReport) {
  Open();
  // The amount is large enough to bring the total above 1000, so that the thousands separator is
  // tested as well.
  Inputs({{"NUOVEEDILI", 1000000}, {"SPESEPERC", 25}, {"CASSAPREVIDENZAPERC", 4},
          {"TIPOLOGIA", kTipologiaCondominio}, {"NUMEROUNITA", 6}},
         true, true);
  services.QueueAnswer(ModalResult::Yes);
  fees->btnCalcolaClick();
  const double total = Figure(fees->Compensi(), "TOTALE");
  ASSERT_GT(total, 1000);
  const QString expected = QStringLiteral("Il totale dei compensi, compresa la cassa di previdenza, è pari a € ") +
                           QString::fromStdString(FormatItalianNumber(total, 2)) +
                           QStringLiteral(". Si desidera visualizzare un PDF riepilogativo del calcolo effettuato?");
  EXPECT_EQ(Messages(), QStringList{expected});
  // The pattern asks for at least one dotted group, a comma with two decimals, and then the full
  // stop that ends the sentence.
  EXPECT_TRUE(expected.contains(QRegularExpression(QStringLiteral("€ \\d{1,3}(\\.\\d{3})+,\\d\\d\\."))));
  ASSERT_EQ(documents.FeesReports.size(), 1u);
  EXPECT_EQ(documents.FeesReports[0].Window, nullptr);
  EXPECT_TRUE(documents.FeesReports[0].Ecobonus);
  EXPECT_TRUE(documents.FeesReports[0].Sismabonus);
  EXPECT_EQ(documents.FeesReports[0].Units, 6);
  services.QueueAnswer(ModalResult::No);
  fees->btnCalcolaClick();
  // Answering No must leave the count at the one report that Yes produced.
  EXPECT_EQ(documents.FeesReports.size(), 1u);
  // Without a dossier the figures are SystemPath's.
  fees->FormClose();
  EXPECT_NEAR(Figure(*SystemTable("COMPENSI"), "TOTALE"), total, 0.005);
}

TEST_F(FeeCalculatorTest, EnablingFollowsTheTypeAndTheIncentives) {
  Open();
  Inputs({{"TIPOLOGIA", kTipologiaCondominio}}, true, false);
  FeeInputsEnabled e = fees->Enabled();
  EXPECT_TRUE(e.NumeroUnita && e.IncidenzaImp && e.NuoveEdili && e.NuoveImpiantoT && e.NuoveImpiantoE);
  EXPECT_FALSE(e.IncidenzaStr || e.NuoveStru);
  // The unit count follows the building type, the other inputs follow the incentives. Both are
  // changed, so each input must switch, and the state has to be fetched again.
  fees->SetTipologia(kTipologiaUnifamiliare);
  Inputs({}, false, true);
  e = fees->Enabled();
  EXPECT_FALSE(e.NumeroUnita || e.IncidenzaImp || e.NuoveEdili || e.NuoveImpiantoT || e.NuoveImpiantoE);
  EXPECT_TRUE(e.IncidenzaStr && e.NuoveStru);
}

TEST_F(FeeCalculatorTest, WithADossierItsOwnTablesAreUsed) {
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("Villa.KQ7")));
  Open(Window(0));
  Inputs({{"NUOVEEDILI", 80000}, {"TIPOLOGIA", kTipologiaUnifamiliare}}, true, false);
  services.QueueAnswer(ModalResult::Yes);
  fees->btnCalcolaClick();
  const double total = Figure(fees->Compensi(), "TOTALE");
  EXPECT_GT(total, 0);
  fees->FormClose();
  // The system table still shows 0, so the calculation wrote to the dossier's table alone.
  EXPECT_EQ(Figure(*SystemTable("COMPENSI"), "TOTALE"), 0);
  ASSERT_EQ(documents.FeesReports.size(), 1u);
  // The report must be given this very document, hence the comparison of addresses.
  EXPECT_EQ(documents.FeesReports[0].Window, &Window(0)->Document());
}

}  // namespace
}  // namespace arv
