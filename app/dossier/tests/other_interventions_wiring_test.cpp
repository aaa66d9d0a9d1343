// The catalogue of other bonuses and the detail dialog reached from where
// the user opens them: the frame's "Altri interventi ..." once the program
// sets its opener, and the record commands of a dossier window's
// interventions page through the program's editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "app/dossier/pratica_commands.h"
#include "app/interventions/dettaglio_altri_interventi_form.h"
#include "app/interventions/selezione_altri_interventi_form.h"
#include "app/shell/frame_menus.h"
#include "app/shell/main_form.h"
#include "app/store/record_helpers.h"
#include "app/testing/modal_waiter.h"
#include "app/ui/other_interventions.h"
#include "engine/dataset/corvane_table.h"
#include "frame_fixture.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

// The opener is set through a free function and not on a form, so it outlives the form that used
// it. TearDown empties it before the base class cleans up, and the next test starts with no
// opener, which the first half of the test below relies on.
class FrameOtherInterventionsTest : public FrameTest {
 protected:
  void TearDown() override {
    SetOtherInterventionsTableOpener({});
    FrameTest::TearDown();
  }
};

TEST_F(FrameOtherInterventionsTest, TheFramesItemBrowsesTheCatalogueOnceTheOpenerIsSet) {
  InstallAndLoad();
  {
    // The first frame lives in its own block so that it is closed and destroyed before the opener
    // is set. It shows the item disabled without an opener; the second frame is started after the
    // setting and shows it enabled.
    TMainForm form(*context, services, frame);
    ASSERT_TRUE(form.Start({}, false));
    EXPECT_FALSE(form.Menus()->Item(QStringLiteral("btnAltriInterventi"))->isEnabled());
    EXPECT_TRUE(form.close());
  }
  SetOtherInterventionsTableOpener(interventions::ShowOtherInterventionsTable);
  TMainForm form(*context, services, frame);
  ASSERT_TRUE(form.Start({}, false));
  QAction* item = form.Menus()->Item(QStringLiteral("btnAltriInterventi"));
  EXPECT_EQ(item->text(), QStringLiteral("Altri interventi ..."));
  ASSERT_TRUE(item->isEnabled());
  bool shown = false;
  // The handler is registered before the trigger because trigger() does not return while the modal
  // dialog is open. It has to close the dialog itself, here with Cancel.
  OnModal<interventions::TSelezioneAltriInterventiForm>([&](interventions::TSelezioneAltriInterventiForm& Table) {
    shown = true;
    EXPECT_EQ(Table.windowTitle(), QStringLiteral("Tabella altri interventi"));
    EXPECT_GT(Table.Model()->rowCount(), 0);
    EXPECT_EQ(Table.parentWidget(), &form);
    Table.CancelButton()->click();
  });
  item->trigger();
  // The expectations inside the handler run only if the dialog opens, so without this flag the
  // test would pass when the item did nothing.
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_TRUE(form.close());
}

class RecordCommandsOtherInterventionTest : public OpenWindowTest {
 protected:
  void TearDown() override {
    SetOtherInterventionEditor({});
    OpenWindowTest::TearDown();
  }
  // ASSERT_NE leaves only Run, not the test that called it: an unknown action name is reported as
  // a failure and the test goes on.
  void Run(const char* Action) {
    QAction* action = form->Commands().Action(QString::fromLatin1(Action));
    ASSERT_NE(action, nullptr);
    action->trigger();
  }
  // Window and List are kept as bare addresses for comparison; the record owns neither.
  struct Call {
    IDossierWindow* Window;
    int64_t Row, Unit;
    corvane::TCorvaneTable* List;
  };
  // Records each call and answers Answer.
  void Record(bool Answer) {
    // The lambda writes to calls through this, so the editor must not outlive the fixture;
    // TearDown removes it. Answer is captured by value because Record has returned by the time the
    // editor is called.
    SetOtherInterventionEditor([this, Answer](AppContext&, IAppServices&, IDossierWindow& Window, int64_t Row,
                                              int64_t Unit, corvane::TCorvaneTable* List, QWidget*) {
      calls.push_back({&Window, Row, Unit, List});
      return Answer;
    });
  }
  // Writes the row straight into the document's table, without the detail dialog. IDUNICO is read
  // after Post, while the new row is still the current one, and this is also the row that the view
  // command then reports.
  int64_t AddOther(const std::string& Description) {
    corvane::TCorvaneTable& works = *form->Document().CorvaneTableINTERVENTI;
    works.Append();
    works.FieldByName("ORDINE")->SetAsInteger(100);
    works.FieldByName("CAMPO")->SetAsString("ALTRO");
    works.FieldByName("IDUNITA")->SetAsInteger(0);
    works.FieldByName("DESCRIZIONE")->SetAsString(Description);
    works.Post();
    return works.FieldByName("IDUNICO")->AsLargeInt();
  }

  std::vector<Call> calls;
};

TEST_F(RecordCommandsOtherInterventionTest, ViewDetailAndAppendOpenTheProgramsEditorOnTheDossier) {
  form->ShowPage(QStringLiteral("cxTabSheetINTERVENTI"));
  const int64_t row = AddOther("Bonus verde");
  // The recorder opens no dialog, so both commands run to their end without a modal handler.
  Record(false);
  Run("ActionVisualizzaEditor");
  Run("ActionAppendi");
  ASSERT_EQ(calls.size(), 2u);
  for (const Call& call : calls) {
    EXPECT_EQ(call.Window, static_cast<IDossierWindow*>(form));
    EXPECT_EQ(call.List, nullptr);
    EXPECT_EQ(call.Unit, 0);
  }
  // The calls arrive in the order of the two commands: the view passes the IDUNICO of the current
  // row, while the append passes 0 because its row does not exist yet.
  EXPECT_EQ(calls[0].Row, row);
  EXPECT_EQ(calls[1].Row, 0);
}

TEST_F(RecordCommandsOtherInterventionTest, AppendThroughTheRealDetailWritesTheNewRow) {
  form->ShowPage(QStringLiteral("cxTabSheetINTERVENTI"));
  SetOtherInterventionEditor(interventions::EditOtherIntervention);
  bool shown = false;
  OnModal<interventions::TDettaglioAltriInterventiForm>([&](interventions::TDettaglioAltriInterventiForm& Detail) {
    shown = true;
    EXPECT_EQ(Detail.windowTitle(), QStringLiteral("Nuovo intervento"));
    // Selecting all first makes the typed keys replace any text already in the editor. The percent
    // editor receives "36" and the description editor "Bonus verde".
    for (QLineEdit* editor : {Detail.DescriptionCombo()->lineEdit(), Detail.PercentEditor()}) {
      editor->setFocus();
      editor->selectAll();
      QTest::keyClicks(editor, editor == Detail.PercentEditor() ? QStringLiteral("36") : QStringLiteral("Bonus verde"));
    }
    Grab(Detail, QStringLiteral("dettaglio-da-pratica"));
    Detail.OkButton()->click();
  });
  Run("ActionAppendi");
  EXPECT_TRUE(shown);
  corvane::TCorvaneTable& works = *form->Document().CorvaneTableINTERVENTI;
  // The new row's IDUNICO is not known here, so the table is refreshed and searched from the first
  // row by description.
  works.Refresh();
  bool found = false;
  for (works.First(); !works.Eof(); works.Next())
    if (works.FieldByName("DESCRIZIONE")->AsString() == "Bonus verde") {
      found = true;
      EXPECT_EQ(works.FieldByName("CAMPO")->AsString(), "ALTRO");
      EXPECT_EQ(works.FieldByName("ORDINE")->AsInteger(), 100);
      EXPECT_DOUBLE_EQ(works.FieldByName("PERCDETRAZIONE")->AsFloat(), 36);
    }
  EXPECT_TRUE(found);
  EXPECT_TRUE(Services.DialogTexts().isEmpty());
}

}  // namespace
}  // namespace arv
