/*
 * Shows the two import dialogs modally and wraps the import calls for a caller that holds a plain
 * field. The wrapper checks the field's kind first, then passes its own short-lived dialogs object
 * into the import logic, which calls back to show the form.
 */
#include "app/dossier/picture_dialogs.h"

#include "app/dossier/extract_images_from_pdf_form.h"
#include "app/dossier/import_cad_form.h"
#include "engine/dataset/field.h"

namespace arv {

void QtPictureDialogs::ShowExtractImages(ExtractImagesFromPdfLogic& Logic) {
  TExtractImagesFromPDFForm Form(Logic, parent_);
  Form.exec();
}

void QtPictureDialogs::ShowImportCad(ImportCadLogic& Logic) {
  TImportCADForm Form(Logic, parent_);
  Form.exec();
}

namespace {

// The graphic field, or none when Field is none; false when Field is of
// another kind.
bool AsGraphicField(corvane::TField* Field, corvane::TBlobField*& Graphic) {
  Graphic = dynamic_cast<corvane::TBlobField*>(Field);
  // The cast gives null both for no field and for a field of another kind, so Field itself is
  // tested to tell "none" (accepted) from "wrong kind" (refused).
  return Field == nullptr || Graphic != nullptr;
}

}  // namespace

bool ExtractPdfImageInWindow(IAppServices& Services, QWidget* Parent, corvane::TField* Field, const QString& FileName) {
  corvane::TBlobField* Graphic = nullptr;
  if (!AsGraphicField(Field, Graphic)) return false;
  QtPictureDialogs Dialogs(Parent);
  return ExtractPdfImage(Services, Dialogs, Graphic, FileName);
}

bool ImportCadDrawingInWindow(IAppServices& Services, QWidget* Parent, corvane::TField* Field, const QString& FileName) {
  corvane::TBlobField* Graphic = nullptr;
  if (!AsGraphicField(Field, Graphic)) return false;
  QtPictureDialogs Dialogs(Parent);
  return ImportCadDrawing(Services, Dialogs, Graphic, FileName);
}

}  // namespace arv
