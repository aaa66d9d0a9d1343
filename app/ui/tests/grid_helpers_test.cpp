/*
 * Checks the helpers that grids over a dataset share: deleting the selected rows after a question,
 * reducing the selection to the focused row, telling whether a grid has the focus, and fitting
 * column widths. The deletion tests run on a fixture where dataset, model and selection are bound
 * together, and a fake service returns queued answers and records the dialogs. The focus and width
 * tests build their own widgets, since they need real views.
 */
#include "app/ui/grid_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/testing/fake_app_services.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

using corvane::TVariant;

class GridHelpersTest : public testing::Test {
 protected:
  void SetUp() override {
    DS.AddColumn("ID", corvane::ftInteger);
    DS.AddColumn("NOME", corvane::ftString, 20);
    DS.Open();
    // IDs 1 to 4 sit in rows 0 to 3, so row r holds ID r + 1 until something is deleted.
    for (int i = 1; i <= 4; ++i) DS.AppendRecord({TVariant(int32_t(i)), TVariant("Nome " + std::to_string(i))});
    DS.First();
    Model = std::make_unique<DatasetTableModel>(&DS);
    Selection = std::make_unique<QItemSelectionModel>(Model.get());
    BindCurrentRow(*Model, *Selection);
  }

  // Selects whole rows, then moves the focus with NoUpdate so that the move leaves the selection
  // as it is. Focused may therefore be a row outside Rows.
  void Select(std::initializer_list<int> Rows, int Focused) {
    Selection->clearSelection();
    for (int r : Rows)
      Selection->select(Model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Selection->setCurrentIndex(Model->index(Focused, 0), QItemSelectionModel::NoUpdate);
  }

  std::vector<int> IdColumn() {
    std::vector<int> out;
    for (int r = 0; r < Model->rowCount(); ++r) out.push_back(Model->data(Model->index(r, 0)).toInt());
    return out;
  }

  // The declaration order matters: members are destroyed in reverse, so the selection goes before
  // the model it points to, and the model before its dataset.
  corvane::TMemoryDataSet DS;
  std::unique_ptr<DatasetTableModel> Model;
  std::unique_ptr<QItemSelectionModel> Selection;
  FakeAppServices Fake;
};

TEST_F(GridHelpersTest, TwoSelectedRowsAskTextManyAndNoDeletesNothing) {
  Select({1, 3}, 3);
  Fake.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(DeleteSelectedRecords(Fake, *Model, *Selection, "Eliminare la riga?", "Eliminare le righe?"));
  const auto dialogs = Fake.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Text, QStringLiteral("Eliminare le righe?"));
  // No is the default button, so pressing Enter without reading deletes nothing.
  EXPECT_EQ(dialogs[0].DefaultButton, MsgDlgBtn::No);
  EXPECT_EQ(dialogs[0].Buttons, MsgDlgButton::Yes | MsgDlgButton::No);
  EXPECT_EQ(IdColumn(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(SelectedRows(*Selection), (QList<int>{1, 3}));
}

TEST_F(GridHelpersTest, YesDeletesTheSelectedRowsAndSelectsTheFocusedOneAlone) {
  Select({0, 2}, 2);
  Fake.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(DeleteSelectedRecords(Fake, *Model, *Selection, "Eliminare la riga?", "Eliminare le righe?"));
  // Rows 0 and 2 held IDs 1 and 3, which leaves 2 and 4.
  EXPECT_EQ(IdColumn(), (std::vector<int>{2, 4}));
  EXPECT_EQ(DS.Rows.size(), 2u);
  const QList<int> selected = SelectedRows(*Selection);
  ASSERT_EQ(selected.size(), 1);
  // The selection shrinks to one row, and selection, focus and the model's current row all agree
  // on it.
  EXPECT_EQ(selected[0], Model->CurrentRow());
  EXPECT_EQ(Selection->currentIndex().row(), Model->CurrentRow());
}

TEST_F(GridHelpersTest, OneSelectedRowAsksTextOne) {
  Select({1}, 1);
  Fake.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(DeleteSelectedRecords(Fake, *Model, *Selection, "Eliminare la riga", "Eliminare le righe"));
  ASSERT_EQ(Fake.Dialogs().size(), 1u);
  // A text without closing punctuation gets a period, while the one ending in a question mark is
  // shown unchanged.
  EXPECT_EQ(Fake.Dialogs()[0].Text, QStringLiteral("Eliminare la riga."));
  EXPECT_EQ(IdColumn(), (std::vector<int>{1, 3, 4}));
}

TEST_F(GridHelpersTest, AnEmptyTextDeletesWithoutAsking) {
  Select({0, 1}, 0);
  // Two rows are selected, so the text for many applies; it is empty, and that skips the question
  // although the text for one is not.
  EXPECT_TRUE(DeleteSelectedRecords(Fake, *Model, *Selection, "Eliminare la riga?", ""));
  EXPECT_TRUE(Fake.Dialogs().empty());
  EXPECT_EQ(IdColumn(), (std::vector<int>{3, 4}));
}

TEST_F(GridHelpersTest, AnEmptyTableIsFalseWithoutAsking) {
  while (!DS.IsEmpty()) DS.Delete();
  // The texts are not empty here, yet no dialog opens: with no rows there is nothing to ask about.
  EXPECT_FALSE(DeleteSelectedRecords(Fake, *Model, *Selection, "Eliminare?", "Eliminare?"));
  EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(GridHelpersTest, SelectFocusedRowOnlyKeepsJustTheFocusedRow) {
  Select({0, 1, 3}, 1);
  SelectFocusedRowOnly(*Selection);
  EXPECT_EQ(SelectedRows(*Selection), QList<int>{1});
  EXPECT_TRUE(Selection->isRowSelected(1, QModelIndex()));
}

TEST(IsGridFocused, AnswersForTheGridAndItsEditors) {
  corvane::TMemoryDataSet ds;
  ds.AddColumn("NOME", corvane::ftString, 20);
  ds.Open();
  ds.AppendRecord({TVariant("Rossi")});
  DatasetTableModel model(&ds);
  QStandardItemModel plainModel(2, 2);

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* grid = new QTableView;
  auto* other = new QTableView;
  auto* plain = new QTableView;
  auto* line = new QLineEdit;
  grid->setModel(&model);
  other->setModel(&model);
  plain->setModel(&plainModel);
  for (QWidget* w : {static_cast<QWidget*>(grid), static_cast<QWidget*>(other), static_cast<QWidget*>(plain),
                     static_cast<QWidget*>(line)})
    layout->addWidget(w);
  window.show();
  window.activateWindow();
  // Activation and focus changes arrive as events, so they must be processed before focusWidget()
  // is read.
  QApplication::processEvents();

  grid->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), grid);
  EXPECT_TRUE(IsGridFocused());
  EXPECT_TRUE(IsGridFocused(grid));
  // Both views show the same model, so the answer depends on the widget and not on the data.
  EXPECT_FALSE(IsGridFocused(other));

  // The cell editor takes the focus away from the view itself, but it still counts as being in
  // that grid.
  grid->edit(model.index(0, 0));
  QApplication::processEvents();
  ASSERT_NE(QApplication::focusWidget(), grid);
  EXPECT_TRUE(IsGridFocused(grid));

  line->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(IsGridFocused());
  plain->setFocus();
  QApplication::processEvents();
  // This view has the focus too, but its model is a QStandardItemModel and not a
  // DatasetTableModel, so it is not counted.
  EXPECT_FALSE(IsGridFocused());
}

TEST(FitGridColumns, ColumnsFitTheirTextsUpToTheLimit) {
  QStandardItemModel model(1, 2);
  model.setItem(0, 0, new QStandardItem(QStringLiteral("Breve")));
  model.setItem(0, 1, new QStandardItem(QString(300, QLatin1Char('x'))));
  QTableView grid;
  grid.setModel(&model);
  FitGridColumns(&grid, 250);
  const int shortWidth = grid.columnWidth(0);
  // Strictly greater: the column leaves some room around the text.
  EXPECT_GT(shortWidth, grid.fontMetrics().horizontalAdvance(QStringLiteral("Breve")));
  EXPECT_LT(shortWidth, 250);
  // 300 letters need far more than 250 pixels, so the width stops exactly at the limit.
  EXPECT_EQ(grid.columnWidth(1), 250);
}

}  // namespace
}  // namespace arv
