// The open dialog of an import from another program's document, as the
// bill and certificate imports show it, and the unpacking of the document.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/store/app_services.h"

namespace corvane {
class TDataSet;
}

namespace arv {

class AppContext;

// Request with its folder: the data folder of ProductKey when that folder
// exists, but the folder of the file named by the field LastField of Dati
// (when Dati has it and the file exists), with that file chosen. Answers
// the chosen file; empty when the dialog was cancelled or the file is not
// there.
QString ChooseImportDocument(AppContext& Context, IAppServices& Services, FileDialogRequest Request,
                             const QString& ProductKey, corvane::TDataSet& Dati, const std::string& LastField);

// Unpacks the archive FileName into a new working folder under TempPath
// and sets Folder to it, also when the unpack raises midway (so that the
// caller deletes what was extracted). Errors pass on.
void UnpackImportDocument(AppContext& Context, IAppServices& Services, const QString& FileName, QString& Folder);

}  // namespace arv
