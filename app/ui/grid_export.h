// Exporting a data grid to a spreadsheet file the user names, then opening
// it. Spreadsheets are XLSX.
//
// Threads: the user-interface thread.
#pragma once

#include <QAbstractItemView>
#include <QString>

#include "app/store/app_services.h"
#include "app/ui/shell_open.h"

namespace arv {

// The save chooser of ExportGridToXls: initial name TempPath + "/" + the
// grid's hint (its tool tip).
FileDialogRequest GridExportRequest(const QAbstractItemView& Grid, const QString& TempPath);

// Asks for a file name and writes the grid's model to it as XLSX (a header
// row of the column titles, then one row per model row with the texts the
// grid shows; numbers in the Italian form become numbers), then opens the
// file with ShellOpenFile when it exists. A cancelled chooser writes and
// opens nothing. Answers the written path, or "".
QString ExportGridToXls(IAppServices& Services, QAbstractItemView& Grid, const QString& TempPath,
                        const ShellOpener& Opener = {});

}  // namespace arv
