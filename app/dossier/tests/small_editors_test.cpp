// The merged-parcels editor and the two list pickers: texts in and out,
// the lines dropped on opening, empty results, cancelling, and each form
// once through its widgets.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QCoreApplication>
#include <QTableView>
#include <QWheelEvent>
#include <ostream>

#include "app/dossier/list_pickers_form.h"
#include "app/dossier/particelle_graffate_form.h"
#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_table.h"
#include "engine_fixture.h"

namespace arv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads from First to Eof, so the rows come back in table order and a blank cell as "". The cursor
// ends past the last record: a caller that then needs a current record must move it first.
Rows TableRows(corvane::TCorvaneTable& Table) {
  Rows rows;
  for (Table.First(); !Table.Eof(); Table.Next())
    rows.push_back({Table.FieldByName("FOGLIO")->AsString(), Table.FieldByName("MAPPALE")->AsString(),
                    Table.FieldByName("SUB")->AsString()});
  return rows;
}

class GraffatiTest : public corvane::EngineTest {
 protected:
  AppContext Context;
  FakeAppServices Services;
};

// Text goes into the editor, Opened is what its table must then hold, and Confirmed is the text
// after Ok. Confirmed can differ from Text, because each written row gets all three fields.
struct GraffatiCase {
  const char* Name;
  const char* Text;
  Rows Opened;
  const char* Confirmed;
};
// gtest finds PrintTo through the argument's namespace and then reports a failing case by its name
// instead of dumping its bytes.
void PrintTo(const GraffatiCase& c, std::ostream* os) { *os << c.Name; }

class GraffatiTexts : public GraffatiTest, public testing::WithParamInterface<GraffatiCase> {};

TEST_P(GraffatiTexts, OpenAsRowsAndComeBackInTableOrder) {
  const GraffatiCase& c = GetParam();
  ParticelleGraffateLogic logic(Services, QString::fromUtf8(c.Text));
  EXPECT_EQ(TableRows(logic.Table()), c.Opened);
  // TableRows has just left the cursor at the end, so Ok must write all rows wherever the cursor
  // stands.
  logic.Ok();
  EXPECT_TRUE(logic.lResult);
  EXPECT_EQ(logic.cGraffati, QString::fromUtf8(c.Confirmed));
}

// In the first text the middle line holds only tabs and is dropped, while "7" opens as 7, "", ""
// and is written back as "7\t\t". A fourth field is lost on confirming, and no line break follows
// the last row.
INSTANTIATE_TEST_SUITE_P(
    Texts, GraffatiTexts,
    testing::Values(GraffatiCase{"SheetOnlyKeptTabsOnlyDropped", "12\t345\t6\r\n\t\t\r\n7",
                                 Rows{{"12", "345", "6"}, {"7", "", ""}}, "12\t345\t6\r\n7\t\t"},
                    GraffatiCase{"Empty", "", Rows{}, ""},
                    GraffatiCase{"FieldsPastTheThirdIgnored", "1\t2\t3\t4\r\n\t9", Rows{{"1", "2", "3"}, {"", "9", ""}},
                                 "1\t2\t3\r\n\t9\t"},
                    GraffatiCase{"OnlyEmptyLines", "\r\n\t\r\n\t\t", Rows{}, ""}),
    [](const testing::TestParamInfo<GraffatiCase>& info) { return std::string(info.param.Name); });

TEST_F(GraffatiTest, AppendedRowsCountDeletionAsksAndTheTableGoesWithTheLogic) {
  {
    // This logic lives only until the closing brace, so its table must be gone before the second
    // editor is built.
    ParticelleGraffateLogic logic(Services, QStringLiteral("1\t2\t3"));
    logic.Appendi();
    logic.Ok();
    // Opening drops a line of bare tabs, but Ok writes one for a blank row. An appended row left
    // empty is therefore in the text, yet would vanish if that text were opened again.
    EXPECT_EQ(logic.cGraffati, QStringLiteral("1\t2\t3\r\n\t\t")) << "empty rows are written";
    // Elimina works on the current record, so the cursor goes to 1, 2, 3 first. The row that
    // survives the confirmed deletion is then the blank one.
    logic.Table().First();
    Services.QueueAnswer(ModalResult::Cancel);
    logic.Elimina();
    EXPECT_EQ(logic.Table().RecordCount(), 2);
    Services.QueueAnswer(ModalResult::Ok);
    logic.Elimina();
    EXPECT_EQ(TableRows(logic.Table()), (Rows{{"", "", ""}}));
    ASSERT_EQ(Services.Dialogs().size(), 2u);
    EXPECT_EQ(Services.Dialogs().front().Text, QStringLiteral("Eliminare la particella selezionata?"));
    Services.ClearCalls();
    // One answer is queued for two calls. The first removes the last row; the second must return
    // before asking, which the single recorded dialog shows.
    Services.QueueAnswer(ModalResult::Ok);
    logic.Elimina();
    logic.Elimina();
    EXPECT_TRUE(logic.Table().IsEmpty());
    EXPECT_EQ(Services.Dialogs().size(), 1u) << "no question on an empty table";
  }
  // A second editor makes its own table again.
  ParticelleGraffateLogic again(Services, QString());
  EXPECT_TRUE(again.Table().IsEmpty());
}

TEST_F(GraffatiTest, FormShowsTheRowsAndAnnullaKeepsTheText) {
  ParticelleGraffateLogic logic(Services, QStringLiteral("12\t345\t6\r\n7"));
  // Declared after the logic it works on, so the form is destroyed first.
  TParticelleGraffateForm form(Context, Services, logic);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Particella graffate"));
  EXPECT_EQ(form.Grid()->model()->rowCount(), 2);
  form.findChild<QPushButton*>(QStringLiteral("cxButtonAPPENDI"))->click();
  EXPECT_EQ(form.Grid()->model()->rowCount(), 3);
  // The wheel over the grid moves the current row.
  form.Grid()->setCurrentIndex(form.Grid()->model()->index(0, 0));
  // An angle of -120 is one wheel notch down. The event goes to the viewport, which is where a Qt
  // scroll area receives wheel input.
  QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(form.Grid()->viewport(), &down);
  EXPECT_EQ(form.Grid()->currentIndex().row(), 1);
  // Saves a picture only when the variable is set; no expectation depends on it.
  if (qEnvironmentVariableIsSet("ARV_GRAB_DIR")) {
    form.show();
    form.grab().save(qEnvironmentVariable("ARV_GRAB_DIR") + QStringLiteral("/graffati.png"));
  }
  form.findChild<QPushButton*>(QStringLiteral("cxButtonANNULLA"))->click();
  EXPECT_FALSE(logic.lResult);
  // A row was appended before cancelling, yet the text still ends in a bare "7" and not "7\t\t",
  // so Annulla did not rewrite it.
  EXPECT_EQ(logic.cGraffati, QStringLiteral("12\t345\t6\r\n7"));
}

TEST(ListPickersTest, SingleChoiceAnswersTheIndexOrMinusOne) {
  const QStringList items{QStringLiteral("Primo"), QStringLiteral("Secondo"), QStringLiteral("Terzo")};
  StringListSelectionLogic logic(items);
  TStringListSelectionForm form(logic, QString());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Selezione"));
  EXPECT_EQ(form.cxListBox1()->currentRow(), 0);
  QListWidget* list = form.cxListBox1();
  list->setCurrentRow(2);
  // The signal is emitted directly, in place of a simulated mouse double click; it must both store
  // the index and accept the dialog.
  emit list->itemDoubleClicked(list->item(2));
  EXPECT_EQ(logic.nSelezione, 2);
  EXPECT_EQ(form.result(), QDialog::Accepted);

  StringListSelectionLogic other(items);
  TStringListSelectionForm cancelled(other, QStringLiteral("Scegli"));
  EXPECT_EQ(cancelled.windowTitle(), QStringLiteral("Scegli"));
  cancelled.cxListBox1()->setCurrentRow(1);
  cancelled.cxButtonANNULLA()->click();
  // Row 1 was current when the form was cancelled, so highlighting a row alone does not count as a
  // choice.
  EXPECT_EQ(other.nSelezione, -1);
}

struct ManyCase {
  const char* Name;
  // With Tag the result holds the part before "=", without its minus sign; otherwise it holds the
  // text after "=".
  bool Tag;
  std::vector<int> Tick;  // rows ticked before OK, besides the pre-ticked
  QStringList Result;
};
void PrintTo(const ManyCase& c, std::ostream* os) { *os << c.Name; }

class MultipleChoice : public testing::TestWithParam<ManyCase> {};

TEST_P(MultipleChoice, ReplacesTheCallersListWithTheTickedItems) {
  const ManyCase& c = GetParam();
  QStringList values{QStringLiteral("3=Tre"), QStringLiteral("-5=Cinque"), QStringLiteral("7=Sette")};
  // The logic writes its result back into values, so the caller's list must outlive it.
  StringListMultiSelectionLogic logic(values, c.Tag);
  TStringListMultiSelectionForm form(logic, QStringLiteral("Interventi"));
  QListWidget* list = form.cxCheckListBox1();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("Cinque"));
  // A leading minus ticks the item in advance, but only with Tag. Without it "-5=Cinque" starts
  // unticked like the others.
  EXPECT_EQ(list->item(1)->checkState(), c.Tag ? Qt::Checked : Qt::Unchecked);
  EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
  for (int row : c.Tick) list->item(row)->setCheckState(Qt::Checked);
  if (qEnvironmentVariableIsSet("ARV_GRAB_DIR") && c.Tag) {
    form.show();
    form.grab().save(qEnvironmentVariable("ARV_GRAB_DIR") + QStringLiteral("/multiple-choice.png"));
  }
  form.cxButtonOK()->click();
  EXPECT_TRUE(logic.lResult);
  EXPECT_EQ(values, c.Result);
}

// In TagWithAnother row 1 is ticked already and row 2 is added, giving 5 and 7 in list order.
// Confirming with nothing ticked gives an empty list while lResult is true.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultipleChoice,
    testing::Values(ManyCase{"TagKeptPreTicked", true, {}, {QStringLiteral("5")}},
                    ManyCase{"TagWithAnother", true, {2}, {QStringLiteral("5"), QStringLiteral("7")}},
                    ManyCase{"Texts", false, {0, 1}, {QStringLiteral("Tre"), QStringLiteral("Cinque")}},
                    ManyCase{"NothingTicked", false, {}, {}}),
    [](const testing::TestParamInfo<ManyCase>& info) { return std::string(info.param.Name); });

TEST(ListPickersTest, MultipleChoiceAnnullaEmptiesTheList) {
  QStringList values{QStringLiteral("-1=Uno"), QStringLiteral("2=Due")};
  StringListMultiSelectionLogic logic(values, true);
  TStringListMultiSelectionForm form(logic, QString());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Selezione"));
  form.cxButtonANNULLA()->click();
  EXPECT_FALSE(logic.lResult);
  // The list is emptied although "-1=Uno" was ticked in advance, so only lResult tells a cancel
  // from an OK with nothing ticked.
  EXPECT_TRUE(values.isEmpty());
}

}  // namespace
}  // namespace arv
