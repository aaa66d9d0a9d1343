// The editor of the policy's other uses: the text read into rows (codes
// without amounts, amounts that do not read), the footer's sum, the text
// and the amount written back, and the order commands.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "app/dossier/utilizzi_polizza_form.h"
#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/dataset_table_model.h"
#include "engine/dataset/corvane_table.h"
#include "engine_fixture.h"

namespace arv {
namespace {

class UtilizziTest : public corvane::EngineTest {
 protected:
  // CODICE and IMPORTO ("-" when null) of every row, in order.
  static QStringList Rows(UtilizziPolizzaLogic& Logic) {
    QStringList rows;
    corvane::TCorvaneTable& t = Logic.Table();
    // This walk moves the logic's own cursor and leaves it on the last row. A test that needs
    // another current row must position the table again after calling Rows().
    for (t.First(); !t.Eof(); t.Next()) {
      corvane::TField* amount = t.FieldByName("IMPORTO");
      rows << QString::fromStdString(t.FieldByName("CODICE")->AsString()) + u'=' +
                  (amount->IsNull() ? QStringLiteral("-") : QString::number(amount->AsFloat()));
    }
    return rows;
  }
  AppContext Context;
  FakeAppServices Services;
};

TEST_F(UtilizziTest, TextToRowsFooterAndBack) {
  // Rows are separated by CR LF, and code and amount by a tab, with a decimal comma. B has no
  // amount and C's "abc" does not read as one: both become null, not zero, and the sum skips them.
  UtilizziPolizzaLogic logic(Services, QStringLiteral("A\t1500,5\r\nB\r\nC\tabc"));
  EXPECT_EQ(Rows(logic), (QStringList{QStringLiteral("A=1500.5"), QStringLiteral("B=-"), QStringLiteral("C=-")}));
  EXPECT_EQ(logic.FooterText(), QStringLiteral("1.500,50"));
  logic.Ok();
  EXPECT_TRUE(logic.lResult);
  // The text written back is not the one read: every row now has its tab, and the unreadable "abc"
  // is gone.
  EXPECT_EQ(logic.cUtilizzo, QStringLiteral("A\t1500,5\r\nB\t\r\nC\t"));
  EXPECT_DOUBLE_EQ(logic.nImporto, 1500.5);
}

TEST_F(UtilizziTest, EmptyTextHasNoRowsAndNoFooter) {
  UtilizziPolizzaLogic logic(Services, QString());
  EXPECT_TRUE(Rows(logic).isEmpty());
  // Without rows the footer is empty rather than "0,00", while Ok() still gives an amount of 0.
  EXPECT_EQ(logic.FooterText(), QString());
  logic.Ok();
  EXPECT_EQ(logic.cUtilizzo, QString());
  EXPECT_EQ(logic.nImporto, 0);
}

TEST_F(UtilizziTest, OrderCommandsKeepTheTableOrder) {
  UtilizziPolizzaLogic logic(Services, QStringLiteral("A\t1\r\nB\t2\r\nC\t3"));
  corvane::TCorvaneTable& t = logic.Table();
  t.First();
  t.Next();  // B
  // B is current and changes places with the row above it, so A, B, C becomes B, A, C.
  logic.SpostaSu();
  EXPECT_EQ(Rows(logic), (QStringList{QStringLiteral("B=2"), QStringLiteral("A=1"), QStringLiteral("C=3")}));
  // Rows() has left the cursor on the last row, so B has to be made current again before the
  // insertion.
  t.First();  // B
  logic.Inserisci();
  t.Edit();
  t.FieldByName("CODICE")->SetAsString("N");
  t.Post();
  EXPECT_EQ(Rows(logic).first(), QStringLiteral("N=-")) << "inserted before the current row";
  t.Last();
  logic.Duplica();
  EXPECT_EQ(Rows(logic).last(), QStringLiteral("C=3"));
  EXPECT_EQ(Rows(logic).size(), 5);
  // The rows are now N, B=2, A=1, C=3, C=3 and the last is current. "No" keeps all five and
  // returns false; "Yes" deletes the last C.
  Services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(logic.Elimina());
  Services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(logic.Elimina());
  EXPECT_EQ(Rows(logic).size(), 4);
  EXPECT_EQ(Services.Dialogs().front().Text, QStringLiteral("Eliminare il record selezionato?"));
  logic.Ok();
  // What remains is N without an amount, 2, 1 and 3, which sum to 6.
  EXPECT_DOUBLE_EQ(logic.nImporto, 6);
}

TEST_F(UtilizziTest, DuplicaCopiesTheCurrentRowAsTheLast) {
  UtilizziPolizzaLogic logic(Services, QStringLiteral("A\t1500,5\r\nB"));
  logic.Table().First();
  logic.Duplica();
  // The copy takes the amount as well as the code and goes to the end, after B, not next to its
  // source.
  EXPECT_EQ(Rows(logic), (QStringList{QStringLiteral("A=1500.5"), QStringLiteral("B=-"), QStringLiteral("A=1500.5")}));
}

TEST_F(UtilizziTest, DuplicaUnderAGridOrdersTheCopyNotTheOriginal) {
  UtilizziPolizzaLogic logic(Services, QStringLiteral("A\t1500,5\r\nB\r\nC\t3"));
  DatasetTableModel grid(&logic.Table());
  QTableView view;
  view.setModel(&grid);
  // From here the table's current record and the view's selection follow each other, so a
  // selection change during Duplica could move the cursor away from the new row. The checks in the
  // loop would notice the original being renumbered instead of the copy.
  BindCurrentRow(grid, *view.selectionModel());
  view.show();
  for (int row : {0, 1}) {
    // The step starts from the first row each time: 0 duplicates A and 1 duplicates B, so A, B, C
    // grows to A, B, C, A, B.
    logic.Table().First();
    logic.Table().MoveBy(row);
    logic.Duplica();
    // The copy is current, and it is the one whose order became its id.
    corvane::TCorvaneTable& t = logic.Table();
    EXPECT_EQ(t.FieldByName("ORDINE")->AsInteger(), t.FieldByName("IDUNICO")->AsInteger()) << row;
    EXPECT_EQ(grid.CurrentRow(), grid.rowCount() - 1) << row;
  }
  EXPECT_EQ(Rows(logic), (QStringList{QStringLiteral("A=1500.5"), QStringLiteral("B=-"), QStringLiteral("C=3"),
                                      QStringLiteral("A=1500.5"), QStringLiteral("B=-")}));
  EXPECT_EQ(grid.rowCount(), 5);
  EXPECT_EQ(grid.data(grid.index(4, grid.ColumnOf(QStringLiteral("CODICE")))).toString(), QStringLiteral("B"));
}

TEST_F(UtilizziTest, FormShowsRowsAndSumAndAnnullaWritesNothing) {
  UtilizziPolizzaLogic logic(Services, QStringLiteral("A\t1500,5\r\nB"));
  {
    TUtilizziPolizzaForm form(Context, Services, logic);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dettagli utilizzi polizza per altre asseverazioni"));
    EXPECT_EQ(form.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(form.Footer()->text(), QStringLiteral("1.500,50"));
    QStringList captions;
    for (const QAction* action : form.PopupMenuUTILIZZI()->actions()) captions << action->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Appendi"), QStringLiteral("Inserisci"), QStringLiteral("Duplica"),
                                     QStringLiteral("Sposta su"), QStringLiteral("Sposta giù"),
                                     QStringLiteral("Elimina ")}));
    form.PopupMenuUTILIZZI()->actions().at(2)->trigger();  // Duplica
    EXPECT_EQ(form.Grid()->model()->rowCount(), 3);
    QAbstractItemModel* model = form.Grid()->model();
    // Hidden columns still count in the model: ORDINE is 0, IDUNICO 1, CODICE 2, and code + 1 is
    // IMPORTO.
    const int code = 2;  // ORDINE, IDUNICO, CODICE
    EXPECT_EQ(model->index(2, code).data().toString(), QStringLiteral("A")) << "the copy comes last";
    EXPECT_EQ(model->index(0, code + 1).data().toString(), QStringLiteral("1.500,50"));
    if (qEnvironmentVariableIsSet("ARV_GRAB_DIR")) {
      form.show();
      form.grab().save(qEnvironmentVariable("ARV_GRAB_DIR") + QStringLiteral("/policy-uses.png"));
    }
    form.findChild<QPushButton*>(QStringLiteral("cxButtonANNULLA"))->click();
  }
  // The row duplicated above stays in the logic's table, but without Ok() neither lResult nor the
  // text changes, so the caller sees nothing of it.
  EXPECT_FALSE(logic.lResult);
  EXPECT_EQ(logic.cUtilizzo, QStringLiteral("A\t1500,5\r\nB"));
}

}  // namespace
}  // namespace arv
