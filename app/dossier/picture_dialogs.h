// IPictureDialogs: opens the modal dialogs of the picture imports, so that
// tests drive their logic without a modal loop. QtPictureDialogs shows the
// real forms.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/store/app_services.h"

class QWidget;

namespace corvane {
class TField;
}

namespace arv {

class ExtractImagesFromPdfLogic;
class ImportCadLogic;

class IPictureDialogs {
 public:
  virtual ~IPictureDialogs() = default;
  // Each shows its dialog over Logic and returns when it is closed.
  virtual void ShowExtractImages(ExtractImagesFromPdfLogic& Logic) = 0;
  virtual void ShowImportCad(ImportCadLogic& Logic) = 0;
};

class QtPictureDialogs : public IPictureDialogs {
 public:
  explicit QtPictureDialogs(QWidget* Parent = nullptr) : parent_(Parent) {}
  void ShowExtractImages(ExtractImagesFromPdfLogic& Logic) override;
  void ShowImportCad(ImportCadLogic& Logic) override;

 private:
  QWidget* parent_;
};

// The dossier window's ExtractPdfImage and ImportCadDrawing: the real
// dialogs over Parent. Field is a graphic field or none; any other field
// stores nothing and answers false.
bool ExtractPdfImageInWindow(IAppServices& Services, QWidget* Parent, corvane::TField* Field, const QString& FileName);
bool ImportCadDrawingInWindow(IAppServices& Services, QWidget* Parent, corvane::TField* Field, const QString& FileName);

}  // namespace arv
