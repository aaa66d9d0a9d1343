/*
 * Picks the document to import, starting the dialog where one was last found, and unpacks it into
 * a working folder.
 */
#include "app/imports/import_document_dialog.h"

#include <QFileInfo>

#include "app/store/dossier_packer.h"
#include "app/store/file_utils.h"
#include "app/store/program_info.h"
#include "engine/dataset/dataset.h"

namespace arv {

// The last document's folder is set second and so wins over the product folder. Request is a copy,
// so the caller's own is untouched.
QString ChooseImportDocument(AppContext& Context, IAppServices& Services, FileDialogRequest Request,
                             const QString& ProductKey, corvane::TDataSet& Dati, const std::string& LastField) {
  const QString product = GetProductDataPath(Context, ProductKey);
  if (!product.isEmpty() && DirectoryExistsQuiet(product)) Request.Folder = product;
  if (const corvane::TField* last = Dati.FindField(LastField)) {
    const QString path = QString::fromStdString(last->AsString());
    if (!path.isEmpty() && FileExistsQuiet(path)) {
      Request.Folder = QFileInfo(path).absolutePath();
      Request.FileName = path;
    }
  }
  const QString chosen = Services.ChooseOpenFile(Request);
  if (chosen.isEmpty() || !FileExistsQuiet(chosen)) return {};
  return chosen;
}

// Apri returns no folder when it throws, so the handler asks the route for it before passing the
// error on.
void UnpackImportDocument(AppContext& Context, IAppServices& Services, const QString& FileName, QString& Folder) {
  TRoutFile route(Context, Services);
  try {
    Folder = route.Apri(FileName, false);
  } catch (...) {
    Folder = route.WorkingFolder();
    throw;
  }
}

}  // namespace arv
