// The beneficiary picker over a dossier's SOGGETTI made in a temporary
// folder and a unit table in memory: the rows and ticks read from the
// unit's beneficiaries, the linked tick and share, the OK rules with their
// questions (also above 100), "Annulla", the entry over a dossier document,
// and a share typed into the grid's spin box offscreen.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <map>

#include "app/dossier/select_beneficiari_form.h"
#include "app/dossier/select_beneficiari_logic.h"
#include "app/store/dossier_creation.h"
#include "app/store/null_pratica_window.h"
#include "app/store/pratica_document.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/modal_waiter.h"
#include "app/ui/check_columns_model.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv {
namespace {

// The picker's questions are compared as whole strings with the dialog texts the fake services
// recorded, so new wording in the picker has to be repeated here. Reading them as UTF-8 keeps the
// accented è intact.
const QString kBelow = QString::fromUtf8("La somma delle percentuali imputate è minore del 100%. Proseguire ugualmente?");
const QString kAbove = QString::fromUtf8("La somma delle percentuali imputate è maggiore del 100%. Proseguire ugualmente?");

class SelectBeneficiariTest : public corvane::EngineTest {
 protected:
  // The base fixture is set up first; TearDown undoes this in the opposite order, with the unit
  // table gone before the base fixture.
  void SetUp() override {
    EngineTest::SetUp();
    // Subjects 1 to 12, of which 5, 8, 9 and 12 are kept.
    corvane::TCorvaneTable subjects(nullptr);
    subjects.SetDatabaseName(Folder());
    subjects.SetTableName("SOGGETTI");
    // Fills the field and the index definitions together, which CreateTable then uses, so it has
    // to come before it.
    DefineSoggettiFields(subjects.FieldDefs(), subjects.IndexDefs());
    subjects.CreateTable();
    subjects.Open();
    // SOGGETTI lists them by name: the names keep the ids' order.
    const std::map<int, std::array<const char*, 3>> kept = {{5, {"BIANCHI", "LUCA", "BNCLCU75B02F205X"}},
                                                            {8, {"GALLI", "ANNA", ""}},
                                                            {9, {"ROSSI", "MARIO", "RSSMRA80A01H501U"}},
                                                            {12, {"VERDI", "PAOLA", ""}}};
    // IDUNICO is not set here: the table numbers the appended rows itself, and the loop counter
    // only runs in step with it. Appending all twelve and deleting eight afterwards is what leaves
    // the gaps in the ids.
    for (int id = 1; id <= 12; ++id) {
      subjects.Append();
      const auto it = kept.find(id);
      subjects.FieldByName("COGNOME-RAGSOC")->SetAsString(it == kept.end() ? "VIA" : it->second[0]);
      if (it != kept.end()) {
        subjects.FieldByName("NOME")->SetAsString(it->second[1]);
        subjects.FieldByName("CODFIS")->SetAsString(it->second[2]);
      }
      subjects.Post();
    }
    // The loop header has no step because Delete already brings the following row under the
    // cursor. Calling Next after it as well would skip a row: with 1 deleted the cursor stands on
    // 2, and a further Next would leave 2 in the table.
    for (subjects.First(); !subjects.Eof();)
      if (kept.count(static_cast<int>(subjects.FieldByName("IDUNICO")->AsInteger())) == 0)
        subjects.Delete();
      else
        subjects.Next();
    // Closed before a test builds a picker, which is handed the folder and not this table object.
    subjects.Close();

    unita.SetDatabaseName("MEMORY");
    unita.SetTableName("UNITA_BENEFICIARI");
    unita.FieldDefs().Add("DESCRIZIONE", corvane::ftString, 40);
    unita.FieldDefs().Add("IDSOGGETTIBENEFICIARI", corvane::ftMemo, 0);
    unita.FieldDefs().Add("SOGGETTIBENEFICIARITESTO", corvane::ftMemo, 0);
    unita.CreateTable();
    unita.Open();
  }
  void TearDown() override {
    unita.Close();
    unita.DeleteTable();
    EngineTest::TearDown();
  }
  std::string Folder() const { return Root.Path(); }
  // Adds a unit and leaves the cursor on it, so it becomes the current unit the next picker reads.
  // Units of earlier cases stay in the table behind it.
  void Unit(const char* Beneficiari) {
    unita.Append();
    unita.FieldByName("DESCRIZIONE")->SetAsString("Appartamento 1");
    unita.FieldByName("IDSOGGETTIBENEFICIARI")->SetAsString(Beneficiari);
    unita.Post();
  }
  // The row of subject Id.
  bool Go(SelectBeneficiariLogic& Logic, int Id) {
    // Searches from the first row and leaves the cursor on the match. A missing id is recorded as
    // a failure without stopping the test, and Share and Tick carry on regardless of the answer.
    corvane::TCorvaneTable& t = Logic.Table();
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("IDSOGGETTO")->AsInteger() == Id) return true;
    ADD_FAILURE() << "no row " << Id;
    return false;
  }
  // "id:tick:share text" of every row, in order.
  QStringList Rows(SelectBeneficiariLogic& Logic) {
    QStringList out;
    corvane::TCorvaneTable& t = Logic.Table();
    // A grid may be on the table: it waits while the rows are walked.
    t.DisableControls();
    // The share is taken as display text, so an empty share gives nothing after the colon while 40
    // gives "40,00". The walk ends past the last row; a test that cares about the current row has
    // to go back to it.
    for (t.First(); !t.Eof(); t.Next())
      out << QStringLiteral("%1:%2:%3")
                 .arg(t.FieldByName("IDSOGGETTO")->AsInteger())
                 .arg(t.FieldByName("SELEZIONATO")->AsBoolean() ? 1 : 0)
                 .arg(QString::fromStdString(t.FieldByName("PERCENTUALE")->DisplayText()));
    t.EnableControls();
    return out;
  }
  // Goes through Edit and Post as a typed entry would, so the link between share and tick is
  // exercised and not bypassed.
  void Share(SelectBeneficiariLogic& Logic, int Id, double Value) {
    Go(Logic, Id);
    Logic.Table().Edit();
    Logic.Table().FieldByName("PERCENTUALE")->SetAsFloat(Value);
    Logic.Table().Post();
  }
  void Tick(SelectBeneficiariLogic& Logic, int Id, bool Value) {
    Go(Logic, Id);
    Logic.Table().Edit();
    Logic.Table().FieldByName("SELEZIONATO")->SetAsBoolean(Value);
    Logic.Table().Post();
  }
  // Reads the unit's current row, including values still pending while it is in edit.
  std::string UnitText(const char* Field) { return unita.FieldByName(Field)->AsString(); }

  corvane::TTestFolder Root;
  AppContext context;
  FakeAppServices services;
  corvane::TCorvaneTable unita{nullptr};
};

TEST_F(SelectBeneficiariTest, OpeningTicksTheUnitsBeneficiariesWithTheirShares) {
  // In the first text "x" is no id and 77 has no subject, so both are dropped, while 12 is ticked
  // although "abc" gives it no share. The second takes a point as decimal sign and shows 12,50. In
  // the third, subject 3 was deleted from SOGGETTI, so just 9 remains.
  const struct {
    const char* Beneficiari;
    QStringList Rows;
  } cases[] = {
      {"5<40>;9;x;12<abc>;77", {"5:1:40,00", "8:0:", "9:1:", "12:1:"}},
      {"8<12.5>", {"5:0:", "8:1:12,50", "9:0:", "12:0:"}},
      {"3<33,33>;9<33,33>", {"5:0:", "8:0:", "9:1:33,33", "12:0:"}},
      {"", {"5:0:", "8:0:", "9:0:", "12:0:"}},
  };
  for (const auto& c : cases) {
    Unit(c.Beneficiari);
    SelectBeneficiariLogic logic(services, unita, nullptr, Folder());
    EXPECT_EQ(Rows(logic), c.Rows) << c.Beneficiari;
  }
  // The current unit is now the last case's, without beneficiaries. The names still list every
  // subject, with the tax code in brackets where there is one.
  SelectBeneficiariLogic logic(services, unita, nullptr, Folder());
  QStringList names;
  for (logic.Table().First(); !logic.Table().Eof(); logic.Table().Next())
    names << QString::fromStdString(logic.Table().FieldByName("NOMINATIVO")->AsString());
  EXPECT_EQ(names, (QStringList{"BIANCHI LUCA (BNCLCU75B02F205X)", "GALLI ANNA", "ROSSI MARIO (RSSMRA80A01H501U)",
                                "VERDI PAOLA"}));
}

TEST_F(SelectBeneficiariTest, ThePickerOpensOnItsFirstRow) {
  // Neither beneficiary is the first row, so a cursor left behind by the ticking would show up as
  // 9 or 12.
  Unit("9;12");
  SelectBeneficiariLogic logic(services, unita, nullptr, Folder());
  EXPECT_EQ(logic.Table().FieldByName("IDSOGGETTO")->AsInteger(), 5);
}

TEST_F(SelectBeneficiariTest, UntickingClearsTheShareAndAShareTicks) {
  Unit("5<40>");
  SelectBeneficiariLogic logic(services, unita, nullptr, Folder());
  // Subject 5 starts with 40 and loses it with the tick; subject 8 starts unticked and gains the
  // tick from its 25.
  Tick(logic, 5, false);
  Share(logic, 8, 25);
  EXPECT_EQ(Rows(logic), (QStringList{"5:0:", "8:1:25,00", "9:0:", "12:0:"}));
  // A share of 0 does not tick; ticking keeps no share.
  Share(logic, 9, 0);
  Tick(logic, 12, true);
  EXPECT_EQ(Rows(logic), (QStringList{"5:0:", "8:1:25,00", "9:0:", "12:1:"}));
}

TEST_F(SelectBeneficiariTest, OkWritesTheTickedRowsAndAsksWhenTheSharesDoNotMakeAHundred) {
  // The sums traced: 40 + 20 = 60 asks the "minore" question, 70 + 40 = 110 the "maggiore" one,
  // and 50 + 50 and 12,5 + 87,5 make 100 and ask nothing. Ticks with no share at all are not asked
  // about either. Written shares use a comma and drop needless decimals: 40 becomes "5<40>", not
  // "5<40,00>".
  const struct {
    std::map<int, double> Shares;  // 0: ticked without share
    std::vector<ModalResult> Answers;
    QString Asked;
    bool Written;
    const char* Ids;
    const char* Names;
  } cases[] = {
      {{{5, 40}, {9, 20}}, {ModalResult::No}, kBelow, false, "", ""},
      {{{5, 40}, {9, 20}}, {ModalResult::Yes}, kBelow, true, "5<40>;9<20>", "BIANCHI LUCA (BNCLCU75B02F205X); ROSSI MARIO (RSSMRA80A01H501U)"},
      {{{5, 50}, {9, 50}}, {}, QString(), true, "5<50>;9<50>", "BIANCHI LUCA (BNCLCU75B02F205X); ROSSI MARIO (RSSMRA80A01H501U)"},
      {{{5, 0}, {9, 0}}, {}, QString(), true, "5;9", "BIANCHI LUCA (BNCLCU75B02F205X); ROSSI MARIO (RSSMRA80A01H501U)"},
      {{{8, 12.5}, {12, 87.5}}, {}, QString(), true, "8<12,5>;12<87,5>", "GALLI ANNA; VERDI PAOLA"},
      {{{5, 70}, {9, 40}}, {ModalResult::No}, kAbove, false, "", ""},
      {{{5, 70}, {9, 40}}, {ModalResult::Yes}, kAbove, true, "5<70>;9<40>", "BIANCHI LUCA (BNCLCU75B02F205X); ROSSI MARIO (RSSMRA80A01H501U)"},
  };
  for (const auto& c : cases) {
    Unit("");
    services.ClearCalls();
    SelectBeneficiariLogic logic(services, unita, nullptr, Folder());
    for (const auto& [id, share] : c.Shares) {
      Tick(logic, id, true);
      // A share of 0 means the row keeps its bare tick, so nothing is typed for it.
      if (share > 0) Share(logic, id, share);
    }
    // Parks the cursor on a known row, since Ok has to visit the others to add up the shares; the
    // check below expects it back on 8.
    Go(logic, 8);
    // Answers are queued before Ok because the question is asked and answered inside that call.
    for (ModalResult answer : c.Answers) services.QueueAnswer(answer);
    EXPECT_EQ(logic.Ok(), c.Written) << c.Ids;
    EXPECT_EQ(logic.lResult, c.Written);
    EXPECT_EQ(services.DialogTexts(), c.Asked.isEmpty() ? QStringList() : QStringList{c.Asked}) << c.Ids;
    if (!c.Asked.isEmpty()) EXPECT_EQ(services.Dialogs().at(0).DefaultButton, MsgDlgBtn::No);
    // Staying keeps the row; writing leaves the unit in edit for the window's saving.
    EXPECT_EQ(logic.Table().FieldByName("IDSOGGETTO")->AsInteger(), 8);
    // Checks both directions: refused leaves the unit out of edit, written leaves it in edit and
    // unposted.
    EXPECT_EQ(unita.State() == corvane::dsEdit, c.Written);
    EXPECT_EQ(UnitText("IDSOGGETTIBENEFICIARI"), c.Ids);
    EXPECT_EQ(UnitText("SOGGETTIBENEFICIARITESTO"), c.Names);
    // Ends the pending edit so the next case appends its unit from a settled table.
    if (unita.State() == corvane::dsEdit) unita.Post();
  }
}

TEST_F(SelectBeneficiariTest, AnnullaWritesNothingAndTheEntryAnswersFalse) {
  NullPraticaWindow window;
  PraticaDocument doc(window);
  doc.cArchivioPath = QString::fromStdString(Folder());
  doc.CorvaneTableUNITA = &unita;
  Unit("5<40>;9");
  // The script has to be registered before the entry is called, because the entry does not return
  // until the modal form is closed.
  OnModal<TSelectBeneficiariForm>([](TSelectBeneficiariForm& Form) {
    // Model row 1 is subject 8, which the unit does not have: the extra tick gives "Annulla"
    // something to discard.
    Form.Model().setData(Form.Model().index(1, Form.CheckColumn()), Qt::Checked, Qt::CheckStateRole);
    Form.CancelButton()->click();
  });
  EXPECT_FALSE(SelectBeneficiariEntry(context, services, doc));
  EXPECT_EQ(unita.State(), corvane::dsBrowse);
  EXPECT_EQ(UnitText("IDSOGGETTIBENEFICIARI"), "5<40>;9");

  OnModal<TSelectBeneficiariForm>([](TSelectBeneficiariForm& Form) {
    // Model row 0 is subject 5. Its 40 goes with the tick, leaving 9 without a share, so "OK"
    // raises no question and no answer is queued.
    Form.Model().setData(Form.Model().index(0, Form.CheckColumn()), Qt::Unchecked, Qt::CheckStateRole);
    Form.OkButton()->click();
  });
  EXPECT_TRUE(SelectBeneficiariEntry(context, services, doc));
  EXPECT_EQ(UnitText("IDSOGGETTIBENEFICIARI"), "9");
  EXPECT_EQ(UnitText("SOGGETTIBENEFICIARITESTO"), "ROSSI MARIO (RSSMRA80A01H501U)");
}

TEST_F(SelectBeneficiariTest, TheShareSpinBoxWritesTheItalianShareAndTicksTheRow) {
  Unit("");
  SelectBeneficiariLogic logic(services, unita, nullptr, Folder());
  TSelectBeneficiariForm form(context, services, logic);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableView* grid = form.Grid();
  // Row 2 is subject 9, in the order 5, 8, 9, 12.
  const QModelIndex cell = form.Model().index(2, form.ShareColumn());
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  // The spin box exists only while the cell is being edited, so it can be looked up only after
  // edit().
  auto* spin = grid->findChild<QDoubleSpinBox*>(QStringLiteral("arvDecimalSpinEditor"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->locale().decimalPoint(), QStringLiteral(","));
  // Selecting the whole text makes the typed keys replace the starting value instead of being
  // inserted into it.
  spin->selectAll();
  QTest::keyClicks(spin, QStringLiteral("33,33"));
  QTest::keyClick(spin, Qt::Key_Return);
  QCoreApplication::processEvents();  // the grid ends the edit from its event queue
  EXPECT_EQ(Rows(logic), (QStringList{"5:0:", "8:0:", "9:1:33,33", "12:0:"}));
  EXPECT_EQ(form.Model().data(form.Model().index(2, form.CheckColumn()), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(form.Model().data(cell).toString(), QStringLiteral("33,33"));
  // Saves a picture of the form only when the variable names a folder; no check depends on it.
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    form.grab().save(grabs + QStringLiteral("/select_beneficiari.png"));
}

}  // namespace
}  // namespace arv
