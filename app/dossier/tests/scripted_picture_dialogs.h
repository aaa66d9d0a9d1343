// The IPictureDialogs of tests: records which dialog opened and runs the
// test's script on its logic in place of the user.
#pragma once

#include <functional>

#include "app/dossier/extract_images_logic.h"
#include "app/dossier/import_cad_logic.h"
#include "app/dossier/picture_dialogs.h"

namespace arv::testing {

class ScriptedPictureDialogs : public IPictureDialogs {
 public:
  std::function<void(ExtractImagesFromPdfLogic&)> OnExtractImages;
  std::function<void(ImportCadLogic&)> OnImportCad;
  int Shown = 0;

  void ShowExtractImages(ExtractImagesFromPdfLogic& Logic) override {
    ++Shown;
    if (OnExtractImages) OnExtractImages(Logic);
  }
  void ShowImportCad(ImportCadLogic& Logic) override {
    ++Shown;
    if (OnImportCad) OnImportCad(Logic);
  }
};

}  // namespace arv::testing
