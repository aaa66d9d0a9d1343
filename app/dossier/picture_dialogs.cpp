#include "app/dossier/picture_dialogs.h"

#include "app/dossier/extract_images_from_pdf_form.h"
#include "app/dossier/import_cad_form.h"

namespace arv {

void QtPictureDialogs::ShowExtractImages(ExtractImagesFromPdfLogic& Logic) {
  TExtractImagesFromPDFForm Form(Logic, parent_);
  Form.exec();
}

void QtPictureDialogs::ShowImportCad(ImportCadLogic& Logic) {
  TImportCADForm Form(Logic, parent_);
  Form.exec();
}

}  // namespace arv
