/*
 * Drives a GridFooter through a live dataset, table model and view. Posting or deleting a record
 * changes the total without any call from the test, and so does resizing a column for the section
 * width. After hiding a column the test calls Refresh before it looks at the sections.
 */
#include "app/ui/grid_footer.h"

#include <gtest/gtest.h>

#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ui/dataset_table_model.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

// A footer under a grid of three amounts: its texts come from the owner's
// function, follow the rows' changes, and its sections the grid's columns.
TEST(GridFooterTest, TheFooterFollowsTheGridsRowsAndColumns) {
  corvane::TMemoryDataSet ds;
  ds.AddColumn("NOME", corvane::ftString, 20);
  ds.AddColumn("IMPORTO", corvane::ftFloat);
  ds.Open();
  for (double amount : {10.5, 20.0, 4.5}) {
    ds.Append();
    ds.FieldByName("NOME")->SetAsString("riga");
    ds.FieldByName("IMPORTO")->SetAsFloat(amount);
    ds.Post();
  }
  DatasetTableModel model(&ds);
  QWidget page;
  auto* box = new QVBoxLayout(&page);
  auto* view = new QTableView(&page);
  view->setObjectName(QStringLiteral("grid"));
  view->setModel(&model);
  // The view has to be in the layout before the footer is built, because the footer takes the
  // place right after it, index 1.
  box->addWidget(view);
  int asked = 0;
  auto* footer = new GridFooter(*view, [&](int Column) {
    ++asked;
    // Only the amount column has a total; the other one gets an empty text.
    if (Column != 1) return QString();
    double sum = 0;
    for (int r = 0; r < model.rowCount(); ++r) sum += model.EditText(r, 1).toDouble();
    return QString::number(sum);
  });
  page.show();
  EXPECT_EQ(footer->objectName(), QStringLiteral("gridFooter"));
  EXPECT_EQ(box->indexOf(footer), 1);
  EXPECT_EQ(footer->count(), 2);
  EXPECT_EQ(footer->TextAt(0), QString());
  // 10.5 + 20 + 4.5 = 35.
  EXPECT_EQ(footer->TextAt(1), QStringLiteral("35"));
  EXPECT_GT(asked, 0);

  ds.First();
  ds.Edit();
  ds.FieldByName("IMPORTO")->SetAsFloat(0.5);
  ds.Post();
  // The first amount drops from 10.5 to 0.5, so 35 becomes 25.
  EXPECT_EQ(footer->TextAt(1), QStringLiteral("25"));
  ds.Last();
  ds.Delete();
  // Deleting the last record takes 4.5 away from 25.
  EXPECT_EQ(footer->TextAt(1), QStringLiteral("20.5"));

  view->horizontalHeader()->resizeSection(0, 140);
  EXPECT_EQ(footer->sectionSize(0), 140);
  view->setColumnHidden(0, true);
  footer->Refresh();
  EXPECT_TRUE(footer->isSectionHidden(0));
  EXPECT_FALSE(footer->isSectionHidden(1));
}

}  // namespace
}  // namespace arv
