/*
 * Saves what a grid displays as an .xlsx workbook and opens it. Control runs from the file dialog
 * through a cell-by-cell copy of headers and display texts to the shell, and an empty result means
 * that no path was chosen or no file was found after saving.
 */
#include "app/ui/grid_export.h"

#include <QFileInfo>

#include "app/store/file_utils.h"
#include "app/ui/spreadsheet.h"

namespace arv {

FileDialogRequest GridExportRequest(const QAbstractItemView& Grid, const QString& TempPath) {
  FileDialogRequest Request;
  Request.Filter = QStringLiteral("File Microsoft Excel (*.XLSX)");
  Request.DefaultSuffix = QStringLiteral("XLSX");
  // The grid's tooltip serves as the proposed file name.
  Request.FileName = TempPath + QLatin1Char('/') + Grid.toolTip();
  return Request;
}

QString ExportGridToXls(IAppServices& Services, QAbstractItemView& Grid, const QString& TempPath,
                        const ShellOpener& Opener) {
  // Updates of the grid wait until the export is over.
  struct UpdatesOff {
    QAbstractItemView& View;
    // Keeps the former state, so a grid whose updates were already off stays that way.
    bool Was;
    explicit UpdatesOff(QAbstractItemView& V) : View(V), Was(V.updatesEnabled()) { View.setUpdatesEnabled(false); }
    ~UpdatesOff() { View.setUpdatesEnabled(Was); }
  } Guard(Grid);

  const QString Path = Services.ChooseSaveFile(GridExportRequest(Grid, TempPath));
  if (Path.isEmpty()) return QString();
  {
    // The inner block ends Busy before the file is opened.
    BusyCursor Busy(Services);
    const QAbstractItemModel* Model = Grid.model();
    TSpreadsheet Book;
    TSheet& Sheet = Book.Sheet(0);
    if (Model != nullptr) {
      for (int c = 0; c < Model->columnCount(); ++c) {
        TSheetCell& Title = Sheet.Cell(0, c);
        Title.Text = Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        Title.FontStyle = kFontBold;
      }
      for (int r = 0; r < Model->rowCount(); ++r)
        for (int c = 0; c < Model->columnCount(); ++c) {
          // Row 0 holds the titles, so model row 0 goes to sheet row 1.
          TSheetCell& Cell = Sheet.Cell(r + 1, c);
          Cell.Text = Model->data(Model->index(r, c), Qt::DisplayRole).toString();
          Cell.Number = ItalianNumber(Cell.Text);
        }
    }
    Book.SaveXlsx(Path);
  }
  if (!FileExistsQuiet(Path)) return QString();
  ShellOpenFile(Services, Path, Opener);
  return Path;
}

}  // namespace arv
