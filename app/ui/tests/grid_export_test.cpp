/*
 * Exports a small two-column grid to a workbook through ExportGridToXls and reads the written file
 * back. A fake service answers the file chooser with a queued path, and an opener that only
 * records paths stands in for the shell. One test follows the whole path from chooser to opened
 * file; the other queues no path and expects no file and no opening.
 */
#include "app/ui/grid_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include "app/testing/fake_app_services.h"
#include "xlsx_contents.h"

namespace arv {
namespace {

class GridExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Model.setHorizontalHeaderLabels({QStringLiteral("Descrizione"), QStringLiteral("Importo")});
    // The amounts are Italian-formatted text: "1.234,50" has to reach cell B2 as 1234.5.
    const char* Rows[][2] = {{"Infissi", "1.234,50"}, {"Caldaia", "800,00"}, {"Cappotto", "12.000,00"}};
    for (const auto& Row : Rows)
      Model.appendRow({new QStandardItem(QString::fromUtf8(Row[0])), new QStandardItem(QString::fromUtf8(Row[1]))});
    Grid.setModel(&Model);
    Grid.setToolTip(QStringLiteral("Spese"));
  }
  ShellOpener Recorder() {
    return [this](const QString& Path) {
      Opened << Path;
      return kShellOpenSucceeded;
    };
  }
  QTemporaryDir dir_;
  QStandardItemModel Model;
  QTableView Grid;
  FakeAppServices services_;
  QStringList Opened;
};

TEST_F(GridExportTest, WritesHeaderAndRowsAndOpensTheFile) {
  const QString Path = dir_.filePath("Spese.XLSX");
  services_.QueueFile(Path);
  EXPECT_EQ(ExportGridToXls(services_, Grid, dir_.path(), Recorder()), Path);
  ASSERT_EQ(services_.Calls()[0].Name, "ChooseSaveFile");
  // The proposed name joins the directory and the grid's tooltip, without an extension.
  EXPECT_EQ(services_.Calls()[0].Request.FileName, dir_.path() + "/Spese");
  EXPECT_EQ(services_.Calls()[0].Request.Filter, "File Microsoft Excel (*.XLSX)");
  EXPECT_EQ(Opened, QStringList{Path});
  const Workbook Read(Path);
  // One header row plus three data rows, so the last record lands in row 4.
  EXPECT_EQ(Read.Rows, 4);
  EXPECT_EQ(Read.Text("A1"), "Descrizione");
  EXPECT_EQ(Read.Text("B1"), "Importo");
  EXPECT_EQ(Read.Text("A4"), "Cappotto");
  EXPECT_EQ(Read.Cells["B2"].Value, "1234.5");
  EXPECT_EQ(Read.Cells["B4"].Value, "12000");
  EXPECT_TRUE(Grid.updatesEnabled());
  EXPECT_EQ(services_.BusyDepth(), 0);
}

TEST_F(GridExportTest, CancelledChooserWritesAndOpensNothing) {
  // With nothing queued, the fake chooser answers as if cancelled.
  EXPECT_EQ(ExportGridToXls(services_, Grid, dir_.path(), Recorder()), QString());
  EXPECT_TRUE(Opened.isEmpty());
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
  EXPECT_TRUE(Grid.updatesEnabled());
}

}  // namespace
}  // namespace arv
