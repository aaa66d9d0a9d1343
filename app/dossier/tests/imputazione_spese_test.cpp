// The expense-imputation dialog's logic over a fixture dossier: caption,
// what each mode lets the user edit, the manual-totals check, the VAT box,
// mode 2 run by the category fee fields while the logic lives, and the
// closing question; then the dialog once through its real widgets.
#include "app/dossier/imputazione_spese_logic.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableView>
#include <stdexcept>

#include "app/dossier/imputazione_spese_form.h"
#include "app/store/app_context.h"
#include "app/store/expense_imputation.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/dataset_table_model.h"
#include "engine/dataset/corvane_table.h"
#include "stage_totals_fixture.h"

namespace arv {
namespace {

using Texts = std::vector<std::string>;

// Two Superbonus interventions of 20000 and 60000 and one "ALTRO" of 5000 on a named unit. The
// worked figures in the mode 2 test follow from the first two amounts.
class ImputazioneSpeseTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    unit = AddUnit(500, 500, false);
    Doc->CorvaneTableUNITA->Edit();
    Doc->CorvaneTableUNITA->FieldByName("DESCRIZIONE")->SetAsString("Alloggio A");
    Doc->CorvaneTableUNITA->Post();
    AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 20000.0}});
    AddIntervention("ECOBONUS2", 0, {{"PREVENTIVOIMPONIBILE", 60000.0}});
    other = AddIntervention("ALTRO", 1, {{"PREVENTIVOIMPONIBILE", 5000.0}});
    // Rows of other interventions are keyed by "ALTRO|" and the intervention's id, so an id of 3
    // gives "ALTRO|3". The key has to be built at run time.
    altro = "ALTRO|" + std::to_string(other);
    // A new dossier starts in mode 1; these tests start from the manual one.
    SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(0)}});
    // Runs after the mode has been written, so the expense rows are brought up to date under mode
    // 0.
    RecalcExpenseImputation(*Doc, 1);
  }
  // Returned by pointer so that a test decides when the logic ends; its lifetime matters because
  // it hooks the OnChange of the fee fields. nTipo is the stage, 1 to 4.
  std::unique_ptr<ImputazioneSpeseLogic> Logic(int nTipo = 1) {
    return std::make_unique<ImputazioneSpeseLogic>(*Doc, Services, nTipo);
  }
  // The logic's rows positioned on Campo.
  static void GoTo(ImputazioneSpeseLogic& L, const std::string& Campo) {
    // An unknown code leaves the table at Eof without failing. That matters in mode 1, where the
    // Superbonus rows are not among the logic's rows.
    corvane::TCorvaneTable& rows = L.Expenses();
    rows.First();
    while (!rows.Eof() && rows.FieldByName("CAMPO")->AsString() != Campo) rows.Next();
  }
  // The walk leaves the table at its end, so a test that needs a current row must call GoTo
  // afterwards.
  static Texts Codes(ImputazioneSpeseLogic& L) {
    Texts codes;
    corvane::TCorvaneTable& rows = L.Expenses();
    for (rows.First(); !rows.Eof(); rows.Next()) codes.push_back(rows.FieldByName("CAMPO")->AsString());
    return codes;
  }
  // Writes through a table object of its own and not through the logic's. A logic that is already
  // open needs Expenses().Refresh() before it sees the values.
  void SetRow(const std::string& Campo, const ColumnValues& Values) {
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    for (expenses->First(); !expenses->Eof(); expenses->Next())
      if (expenses->FieldByName("CAMPO")->AsString() == Campo) {
        expenses->Edit();
        Write(*expenses, Values);
        expenses->Post();
      }
  }
  Texts Row(const std::string& Campo, const Texts& Columns) {
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    for (expenses->First(); !expenses->Eof(); expenses->Next())
      if (expenses->FieldByName("CAMPO")->AsString() == Campo) return StoredRow(*expenses, Columns);
    // A text that matches no stored value, so a missing row fails the comparison instead of
    // passing as empty.
    return {"no row"};
  }

  FakeAppServices Services;
  int64_t unit = 0, other = 0;
  std::string altro;
};

TEST_F(ImputazioneSpeseTest, CaptionPerStage) {
  const char* suffixes[] = {" [PROGETTO]", " [SAL N. 1]", " [SAL N. 2]", " [SAL FINALE]"};
  for (int stage = 1; stage <= 4; ++stage)
    EXPECT_EQ(Logic(stage)->Caption(),
              QStringLiteral("Calcolo delle spese tecniche e professionali") + QString::fromLatin1(suffixes[stage - 1]));
}

TEST_F(ImputazioneSpeseTest, WhatEachModeLetsTheUserEdit) {
  auto logic = Logic();
  // The rows were synced when the logic opened.
  EXPECT_EQ(Codes(*logic), (Texts{altro, "ECOBONUS1", "ECOBONUS2"}));
  // Mode 1 shows only the "ALTRO" row, since the others are shared out proportionally. Mode 2
  // shows all rows but computes the Superbonus amounts, which leaves only their categories to
  // edit.
  const struct {
    int Mode;
    Texts Rows;
    bool Group, SuperbonusAmounts, OtherAmounts;
  } cases[] = {{0, {altro, "ECOBONUS1", "ECOBONUS2"}, false, true, true},
               {1, {altro}, false, false, true},
               {2, {altro, "ECOBONUS1", "ECOBONUS2"}, true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    logic->SetMode(c.Mode, false);
    EXPECT_EQ(Codes(*logic), c.Rows);
    EXPECT_EQ(logic->CategoryGroupEnabled(), c.Group);
    EXPECT_EQ(logic->CategoriesColumnShown(), c.Group);
    GoTo(*logic, altro);
    EXPECT_EQ(logic->AmountsEditable(), c.OtherAmounts);
    EXPECT_FALSE(logic->CategoriesEditable());
    // In mode 1 the ECOBONUS2 row is not listed, so there is nothing to position on.
    if (c.Mode != 1) {
      GoTo(*logic, "ECOBONUS2");
      EXPECT_EQ(logic->AmountsEditable(), c.SuperbonusAmounts);
      EXPECT_TRUE(logic->CategoriesEditable());
    }
  }
  // SetMode stores its choice in the dossier, so the last mode of the loop is the one found there.
  EXPECT_EQ(Doc->CorvaneTableDATI->FieldByName("MODALITARIPARTIZIONESPESE")->AsInteger(), 2);
}

TEST_F(ImputazioneSpeseTest, UnitAndCategoryTexts) {
  auto logic = Logic();
  EXPECT_EQ(logic->UnitText(0, QStringLiteral("ECOBONUS1")), QStringLiteral("Intero edificio"));
  // The unit's id is passed here too, but a TRAINATI code gives the general text. Only an "ALTRO|"
  // code leads to the unit's own description.
  EXPECT_EQ(logic->UnitText(unit, QStringLiteral("TRAINATI1")), QStringLiteral("Unità immobiliari interessate"));
  EXPECT_TRUE(logic->UnitText(unit, QString::fromStdString(altro)).startsWith(QStringLiteral("Alloggio A")));
  // Each entry is a three-letter category and its percentage, closed by a semicolon. The decimal
  // comma is kept: "TER12,5;" becomes "12,5%".
  EXPECT_EQ(ImputazioneSpeseLogic::CategoriesText(QStringLiteral("EDI60;TER12,5;")),
            QStringLiteral("Opere edili 60%\nOpere impiantistiche termotecniche 12,5%"));
}

TEST_F(ImputazioneSpeseTest, ManualTotalsCheck) {
  // The expected taxable total is 1500.5 + 500 = 2000.5 and the expected VAT 440. The cases give
  // 1000 + 1000 = 2000, then the right taxable sum with 200 + 220 = 420 of VAT, then both right.
  SetDati({{"PREVENTIVOSPESEPROFESSIONALI", 1500.5}, {"PREVENTIVOVISTOCONFORMITA", 500.0},
           {"PREVENTIVOSPESEPROFESSIONALIIVAIMPORTO", 440.0}});
  const struct {
    double First, FirstVat;
    const char* Warning;
  } cases[] = {{1000, 220, "Il totale imponibile è differente  (2000<>2000,5) da quanto indicato nel quadro economico"},
               {1000.5, 200, "Il totale dell'IVA è differente da quanto indicato nel quadro economico"},
               {1000.5, 220, ""}};
  auto logic = Logic();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Warning);
    SetRow("ECOBONUS1", {{"PREVENTIVOSPESEIMPONIBILE", c.First}, {"PREVENTIVOSPESEIVA", c.FirstVat}});
    SetRow("ECOBONUS2", {{"PREVENTIVOSPESEIMPONIBILE", 1000.0}, {"PREVENTIVOSPESEIVA", 220.0}});
    // The 77 must stay out of the sum; if it were counted, even the last case would give a
    // warning.
    SetRow(altro, {{"PREVENTIVOSPESEIMPONIBILE", 77.0}});
    logic->Expenses().Refresh();
    GoTo(*logic, "ECOBONUS1");
    logic->ManualTotalsCheck();
    EXPECT_EQ(logic->ManualWarning, QString::fromUtf8(c.Warning));
    // The row stays where it was.
    EXPECT_EQ(logic->Expenses().FieldByName("CAMPO")->AsString(), "ECOBONUS1");
  }
  // Not on an "ALTRO|" row, nor in another mode.
  SetRow("ECOBONUS1", {{"PREVENTIVOSPESEIMPONIBILE", 1.0}});
  logic->Expenses().Refresh();
  GoTo(*logic, altro);
  logic->ManualTotalsCheck();
  EXPECT_EQ(logic->ManualWarning, QString());
  logic->SetMode(2, false);
  GoTo(*logic, "ECOBONUS1");
  logic->ManualTotalsCheck();
  EXPECT_EQ(logic->ManualWarning, QString());
}

TEST_F(ImputazioneSpeseTest, TheVatBoxProposesTheRateAndTakesOnlyNumbers) {
  SetRow("ECOBONUS1", {{"PREVENTIVOSPESEIMPONIBILE", 1000.0}, {"PREVENTIVOSPESEIVA", 220.0}});
  auto logic = Logic();
  GoTo(*logic, "ECOBONUS1");
  // The first input is refused and asked again, the second is taken. The proposed 22 is 220 of VAT
  // on 1000, and 10.5% of 1000 writes 105.00.
  Services.QueueInput(QStringLiteral("abc"));
  Services.QueueInput(QStringLiteral("10.5"));
  ASSERT_TRUE(logic->RowVat());
  EXPECT_EQ(Services.CallNames(), (QStringList{QStringLiteral("InputQuery"), QStringLiteral("InputRefused")}));
  EXPECT_EQ(Services.Calls()[0].Text, QStringLiteral("Calcolo importo IVA\nAliquota IVA (%):\n22"));
  EXPECT_EQ(Row("ECOBONUS1", {"PREVENTIVOSPESEIVA"}), Texts{"105.00"});
  // Cancelled: nothing written.
  Services.ClearCalls();
  Services.QueueInputCancel();
  EXPECT_FALSE(logic->RowVat());
  // The proposal is worked out again from the stored amounts, 105 on 1000, and shown with a
  // decimal comma although it was typed with a dot.
  EXPECT_EQ(Services.Calls()[0].Text, QStringLiteral("Calcolo importo IVA\nAliquota IVA (%):\n10,5"));
  EXPECT_EQ(Row("ECOBONUS1", {"PREVENTIVOSPESEIVA"}), Texts{"105.00"});
  // A category's VAT from its fee; no proposal without both amounts.
  SetDati({{"PREVENTIVOSPESEIMPTERMICOIMPORTO", 2000.0}});
  Services.ClearCalls();
  Services.QueueInput(QStringLiteral("22"));
  // Category 1 is the thermal one here: 22% of its 2000 fee gives 440. Its VAT is still empty, so
  // no rate can be proposed.
  ASSERT_TRUE(logic->CategoryVat(1));
  EXPECT_EQ(Services.Calls()[0].Text, QStringLiteral("Calcolo importo IVA\nAliquota IVA (%):\n"));
  EXPECT_DOUBLE_EQ(Doc->CorvaneTableDATI->FieldByName("PREVENTIVOSPESEIMPTERMICOIVA")->AsFloat(), 440);
}

TEST_F(ImputazioneSpeseTest, ModeTwoFollowsTheFeeFieldsWhileTheLogicLives) {
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}});
  // The building fee is shared by amount times percentage: 20000 at 100% against 60000 at 50%,
  // that is 20000 to 30000. Of 5000, ECOBONUS1 gets 2000 and ECOBONUS2 gets 3000. The thermal 1200
  // goes wholly to ECOBONUS2, which makes 4200.
  SetRow("ECOBONUS1", {{"CATEGORIETARIFFARIO", std::string("EDI100;")}});
  SetRow("ECOBONUS2", {{"CATEGORIETARIFFARIO", std::string("EDI50;TER50;")}});
  corvane::TField* fee = Doc->CorvaneTableDATI->FieldByName("PREVENTIVOSPESEEDILIIMPORTO");
  {
    auto logic = Logic();
    Doc->CorvaneTableDATI->Edit();
    fee->SetAsFloat(5000);
    Doc->CorvaneTableDATI->FieldByName("PREVENTIVOSPESEIMPTERMICOIMPORTO")->SetAsFloat(1200);
    Doc->CorvaneTableDATI->Post();
    EXPECT_EQ(Row("ECOBONUS1", {"PREVENTIVOSPESEPROFIMPONIBILE"}), Texts{"2000.00"});
    EXPECT_EQ(Row("ECOBONUS2", {"PREVENTIVOSPESEPROFIMPONIBILE"}), Texts{"4200.00"});
    EXPECT_EQ(logic->TotalTaxable, QStringLiteral("€ 6.200,00"));
    EXPECT_EQ(logic->TotalVat, QString());
    EXPECT_EQ(logic->FeesWarning,
              QStringLiteral("Il totale imponibile è differente da quanto indicato nel quadro economico"));
  }
  // Gone with the logic, and also when it ends by an exception.
  EXPECT_FALSE(static_cast<bool>(fee->OnChange));
  // Stack unwinding destroys the logic, and its end must clear the hook. A handler left on the
  // field would call into a destroyed object at the next change.
  try {
    auto logic = Logic();
    EXPECT_TRUE(static_cast<bool>(fee->OnChange));
    throw std::runtime_error("Disco pieno");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(static_cast<bool>(fee->OnChange));
  Doc->CorvaneTableDATI->Edit();
  // With the hook still active, ECOBONUS1 would drop to 400, two fifths of 1000. The unchanged
  // 2000.00 shows that nothing recalculates any more.
  fee->SetAsFloat(1000);
  Doc->CorvaneTableDATI->Post();
  EXPECT_EQ(Row("ECOBONUS1", {"PREVENTIVOSPESEPROFIMPONIBILE"}), Texts{"2000.00"});
}

TEST_F(ImputazioneSpeseTest, ClosingAfterSwitchingToProportionalAsksAboutTheTypedAmounts) {
  for (auto [answer, cleared] : {std::pair{ModalResult::Yes, true}, std::pair{ModalResult::No, false}}) {
    SCOPED_TRACE(cleared);
    // The previous round left the dossier in mode 1, so the manual mode has to be restored for the
    // switch to happen again.
    SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(0)}});
    ColumnValues typed;
    // Fills all eight amounts, taxable and VAT for each of the four stages, because the answer
    // acts on every stage and not only on the one the logic was opened for.
    for (const char* stage : {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"})
      for (const char* c : {"SPESEIMPONIBILE", "SPESEIVA"}) typed.push_back({std::string(stage) + c, 10.0});
    for (const std::string& code : {std::string("ECOBONUS1"), altro}) SetRow(code, typed);
    auto logic = Logic();
    logic->SetMode(1, true);
    Services.ClearCalls();
    Services.QueueAnswer(answer);
    logic->Close();
    ASSERT_EQ(Services.DialogTexts().size(), 1);
    EXPECT_EQ(Services.DialogTexts()[0],
              QStringLiteral("E' stata selezionata la modalità di ripartizione PROPORZIONALE delle spese tecniche e "
                             "professionali .\r\n\r\nEliminare gli eventuali importi inseriti relativamente ad "
                             "imponibile ed IVA degli interventi Superbonus?"));
    // One column from each stage, alternating taxable and VAT. On Yes the Superbonus row is
    // emptied, while the "ALTRO" row keeps its amounts under either answer.
    const Texts columns = {"PREVENTIVOSPESEIMPONIBILE", "SAL1SPESEIVA", "SAL2SPESEIMPONIBILE", "SALFINALESPESEIVA"};
    EXPECT_EQ(Row("ECOBONUS1", columns), cleared ? Texts(4, "-") : Texts(4, "10.00"));
    EXPECT_EQ(Row(altro, columns), Texts(4, "10.00"));
  }
  // Without a change of mode nothing is asked.
  auto logic = Logic();
  // The dossier is still in mode 1 from the loop, so it is the switch made during the session that
  // brings the question, not the mode itself.
  Services.ClearCalls();
  logic->Close();
  EXPECT_TRUE(Services.DialogTexts().isEmpty());
}

TEST_F(ImputazioneSpeseTest, TheDialogOffscreen) {
  // Sets up both category warnings: thermal work has a percentage in ECOBONUS2 but no fee, and the
  // structural fee of 300 has no intervention to take it. The total still counts it: 300 + 5000 =
  // 5300.
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}, {"PREVENTIVOSPESESTRUTTURALIIMPORTO", 300.0},
           {"PREVENTIVOSPESEEDILIIMPORTO", 5000.0}, {"PREVENTIVOSPESEPROFESSIONALI", 5300.0}});
  SetRow("ECOBONUS1", {{"CATEGORIETARIFFARIO", std::string("EDI100;")}});
  SetRow("ECOBONUS2", {{"CATEGORIETARIFFARIO", std::string("EDI50;TER50;")}});
  auto logic = Logic();
  AppContext context;
  TImputazioneSpeseForm form(context, Services, *logic);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Calcolo delle spese tecniche e professionali [PROGETTO]"));
  EXPECT_EQ(form.Mode->currentIndex(), 2);
  EXPECT_TRUE(form.CategoryGroup->isEnabled());
  EXPECT_FALSE(form.Grid->isColumnHidden(form.Model->ColumnOf(QStringLiteral("CATEGORIETARIFFARIO"))));
  EXPECT_EQ(form.TotalTaxable->text(), QStringLiteral("€ 5.300,00"));
  EXPECT_EQ(form.CategoryWarning->text(),
            QStringLiteral("Specificare gli importi: uno o più interventi hanno impostato una % di ripartizione per "
                           "le opere termotecniche\nNessuno degli interventi ha una percentuale di ripartizione per le "
                           "opere strutturali"));
  // Reads the text the grid would show. Rows follow the logic's order: "ALTRO" is 0, ECOBONUS1 is
  // 1 and ECOBONUS2 is 2.
  const auto cell = [&form](int Row, const char* Column) {
    return form.Model->data(form.Model->index(Row, form.Model->ColumnOf(QLatin1String(Column)))).toString();
  };
  EXPECT_TRUE(cell(0, "IDUNITA").startsWith(QStringLiteral("Alloggio A")));
  EXPECT_EQ(cell(1, "IDUNITA"), QStringLiteral("Intero edificio"));
  EXPECT_EQ(form.Model->data(form.Model->index(2, form.Model->ColumnOf(QStringLiteral("CATEGORIETARIFFARIO"))))
                .toString(),
            QStringLiteral("Opere edili 50%\nOpere impiantistiche termotecniche 50%"));
  // A picture of the dialog is saved only when the variable names a folder; ordinary runs write
  // nothing.
  if (const QString folder = qEnvironmentVariable("ARV_GRAB_DIR"); !folder.isEmpty())
    form.grab().save(folder + QStringLiteral("/imputazione_spese.png"));
  // Switching to manual: the category group goes off, the column hides.
  form.Mode->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user, so
  // the test has to emit it for the form to react.
  emit form.Mode->activated(0);
  EXPECT_FALSE(form.CategoryGroup->isEnabled());
  EXPECT_TRUE(form.Grid->isColumnHidden(form.Model->ColumnOf(QStringLiteral("CATEGORIETARIFFARIO"))));
  EXPECT_FALSE(form.CategoryWarning->isVisible());
}

}  // namespace
}  // namespace arv
