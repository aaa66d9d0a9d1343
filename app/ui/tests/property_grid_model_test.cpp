// The property grid's rows without widgets.
#include "app/ui/property_grid_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSize>

namespace arv {
namespace {

constexpr auto Kind = GridRowEditor::OfKind;

class PropertyGridModelTest : public testing::Test {
 protected:
  // Builds one tree for all tests: A holds A1, B and A2, and B holds B1.
  void SetUp() override {
    ASSERT_TRUE(grid.AddCategoryRow("A", "Categoria A"));
    ASSERT_TRUE(grid.AddEditorRow("A1", "Prima", QStringLiteral("uno"), Kind(GridEditorKind::Memo), "A"));
    ASSERT_TRUE(grid.AddCategoryRow("B", "Sotto", "A"));
    ASSERT_TRUE(grid.AddEditorRow("B1", "Seconda", QVariant(), Kind(GridEditorKind::Float), "B"));
    ASSERT_TRUE(grid.AddEditorRow("A2", "Terza", QVariant(), Kind(GridEditorKind::Default), "A"));
  }
  PropertyGridModel grid;
};

TEST_F(PropertyGridModelTest, RowsFormATreeFoundByName) {
  // Names come depth first, so B1 stands before A2 although A2 is a direct child of A.
  EXPECT_EQ(grid.RowNames(), (QStringList{"A", "A1", "B", "B1", "A2"}));
  EXPECT_EQ(grid.ChildNames("A"), (QStringList{"A1", "B", "A2"}));
  EXPECT_EQ(grid.ParentName("B1"), QStringLiteral("B"));
  // The index counts among siblings: A2 is third under A, hence 2, although it is fifth in the
  // whole tree.
  EXPECT_EQ(grid.RowIndex("A2"), 2);
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.rowCount(grid.IndexOf("A")), 3);
  // An index in the value column leads to the same row as one in the caption column.
  EXPECT_EQ(grid.NameOf(grid.index(1, 1, grid.IndexOf("A"))), QStringLiteral("B"));
  EXPECT_EQ(grid.parent(grid.IndexOf("B1")), grid.IndexOf("B"));
  // Names are unique and parents must exist.
  EXPECT_FALSE(grid.AddCategoryRow("A1", "x"));
  EXPECT_FALSE(grid.AddEditorRow("Z", "x", {}, {}, "Manca"));
  EXPECT_FALSE(grid.HasRow("Z"));
}

TEST_F(PropertyGridModelTest, RowsMoveAmongTheirSiblingsAndGoWithTheirChildren) {
  grid.MoveRow("A2", 0);
  EXPECT_EQ(grid.ChildNames("A"), (QStringList{"A2", "A1", "B"}));
  // The target is the position after the move. A2 goes from 0 to 1 and A1 takes its place; read as
  // "insert before the row now at 1", the call would change nothing.
  grid.MoveRow("A2", 1);
  EXPECT_EQ(grid.ChildNames("A"), (QStringList{"A1", "A2", "B"}));
  // A position past the end puts the row last.
  grid.MoveRow("A1", 99);
  EXPECT_EQ(grid.ChildNames("A"), (QStringList{"A2", "B", "A1"}));
  grid.RemoveRow("B");
  EXPECT_EQ(grid.RowNames(), (QStringList{"A", "A2", "A1"}));
  EXPECT_FALSE(grid.HasRow("B1"));
  // A removed name may be used again.
  EXPECT_TRUE(grid.AddEditorRow("B1", "Di nuovo", {}, {}));
}

TEST_F(PropertyGridModelTest, EditsPostAtOnceWithTheEditorsRules) {
  QStringList posted;
  // Collects the names of posted rows, so the test can tell which changes count as edits.
  grid.OnValuePosted = [&](const QString& Name) { posted << Name; };
  GridRowEditor text = Kind(GridEditorKind::Text);
  text.MaxLength = 8;
  text.UpperCase = true;
  ASSERT_TRUE(grid.AddEditorRow("C", "Codice", {}, text, "A"));
  EXPECT_TRUE(grid.setData(grid.IndexOf("C", 1), QStringLiteral("abcdefghij"), Qt::EditRole));
  // Ten letters are cut to eight and put in upper case by the model itself, with no editor widget
  // involved.
  EXPECT_EQ(grid.Value("C").toString(), QStringLiteral("ABCDEFGH"));
  EXPECT_TRUE(grid.setData(grid.IndexOf("B1", 1), 1234.5, Qt::EditRole));
  EXPECT_EQ(grid.DisplayText("B1"), QStringLiteral("1.234,50"));
  EXPECT_EQ(grid.index(0, 1, grid.IndexOf("B")).data().toString(), QStringLiteral("1.234,50"));
  // The two texts differ: the displayed one has a thousands separator and two decimals, the value
  // text has neither.
  EXPECT_EQ(grid.ValueText("B1"), QStringLiteral("1234,5"));
  EXPECT_EQ(posted, (QStringList{"C", "B1"}));
  // A category has no value; SetValue does not post.
  EXPECT_FALSE(grid.setData(grid.IndexOf("A", 1), QStringLiteral("x"), Qt::EditRole));
  grid.SetValue("A1", QStringLiteral("due"));
  EXPECT_EQ(posted.size(), 2);
  // A row whose value was never set gives an empty text.
  EXPECT_TRUE(grid.ValueText("A2").isEmpty());
}

TEST_F(PropertyGridModelTest, ReadOnlyStopsEveryEdit) {
  GridRowEditor locked = Kind(GridEditorKind::Float);
  // Read-only exists at two levels: here for one row, and further down for the whole grid, which
  // also stops rows that are editable themselves.
  locked.ReadOnly = true;
  ASSERT_TRUE(grid.AddEditorRow("F", "Formula", 3.0, locked, "A"));
  EXPECT_FALSE(grid.flags(grid.IndexOf("F", 1)) & Qt::ItemIsEditable);
  // setData refuses by itself, so the row is protected even from code that does not look at the
  // flags.
  EXPECT_FALSE(grid.setData(grid.IndexOf("F", 1), 4.0, Qt::EditRole));
  EXPECT_TRUE(grid.flags(grid.IndexOf("A1", 1)) & Qt::ItemIsEditable);
  grid.SetReadOnly(true);
  EXPECT_FALSE(grid.flags(grid.IndexOf("A1", 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(grid.setData(grid.IndexOf("A1", 1), QStringLiteral("x"), Qt::EditRole));
  EXPECT_EQ(grid.Value("A1").toString(), QStringLiteral("uno"));
}

TEST_F(PropertyGridModelTest, DatesAndHeights) {
  // No parent is given, so the row stands at the top level beside A.
  ASSERT_TRUE(grid.AddEditorRow("D", "Data", QDate(2021, 3, 4), Kind(GridEditorKind::Date)));
  EXPECT_EQ(grid.DisplayText("D"), QStringLiteral("04/03/2021"));
  EXPECT_EQ(grid.ValueText("D"), QStringLiteral("04/03/2021"));
  QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
  grid.SetRowHeight("D", 40);
  EXPECT_EQ(grid.IndexOf("D").data(Qt::SizeHintRole).toSize().height(), 40);
  EXPECT_EQ(changed.count(), 1);
  grid.SetRowHeight("D", 40);
  // Setting the height it already has sends no second signal, so views are not made to lay out
  // again for nothing.
  EXPECT_EQ(changed.count(), 1);
}

}  // namespace
}  // namespace arv
