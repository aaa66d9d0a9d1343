// TExtractImagesFromPDFForm: the dialog "Estrazione immagini da file PDF",
// a thin view over ExtractImagesFromPdfLogic: the groups "Pagine" and
// "Immagini" as two tabs, each with its tabs of pictures, a spin edit and
// the first / previous / next / last buttons; "Seleziona" and "Annulla".
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QImage>

#include "app/dossier/extract_images_logic.h"

class QPushButton;
class QSpinBox;
class QTabWidget;

namespace arv {

class TExtractImagesFromPDFForm : public QDialog {
  Q_OBJECT

 public:
  TExtractImagesFromPDFForm(ExtractImagesFromPdfLogic& Logic, QWidget* Parent = nullptr);

  QTabWidget* GroupTabs() const { return dxLayoutControlEXTRACTGroupPAGECONTROL_; }
  QTabWidget* PageControl(PdfTabGroup Group) const { return Parts(Group).PageControl; }
  QSpinBox* SpinEdit(PdfTabGroup Group) const { return Parts(Group).Spin; }
  // Button: 0 first, 1 previous, 2 next, 3 last.
  QPushButton* NavigationButton(PdfTabGroup Group, int Button) const { return Parts(Group).Buttons[Button]; }
  QPushButton* SelectButton() const { return cxButtonOK_; }
  QPushButton* CancelButton() const { return cxButtonANNULLA_; }

 private:
  struct GroupParts {
    QTabWidget* PageControl = nullptr;
    QSpinBox* Spin = nullptr;
    QPushButton* Buttons[4] = {};
  };
  const GroupParts& Parts(PdfTabGroup Group) const { return Group == PdfTabGroup::Pages ? pages_ : images_; }
  QWidget* MakeGroup(PdfTabGroup Group, GroupParts& Parts);
  // Shows the logic's spin value and active tab in the widgets of Group.
  void Refresh(PdfTabGroup Group);
  void Select();

  ExtractImagesFromPdfLogic& logic_;
  QTabWidget* dxLayoutControlEXTRACTGroupPAGECONTROL_ = nullptr;
  GroupParts pages_;
  GroupParts images_;
  QPushButton* cxButtonOK_ = nullptr;
  QPushButton* cxButtonANNULLA_ = nullptr;
};

// A picture drawn to fit its widget, keeping its proportions.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* Parent = nullptr) : QWidget(Parent) {}
  void SetPicture(const QImage& Picture);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QImage picture_;
};

}  // namespace arv
