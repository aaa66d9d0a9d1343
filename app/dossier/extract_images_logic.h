// ExtractImagesFromPdfLogic: the state and rules of the dialog "Estrazione
// immagini da file PDF" (TExtractImagesFromPDFForm): the tabs of the two
// groups "Pagine" and "Immagini", their spin edits and first / previous /
// next / last buttons, and "Seleziona", which stores the active tab's
// picture as JPEG in the graphic field or, with no field, beside the PDF.
// ExtractPdfImage runs it: it stores at once, without the dialog, when the
// PDF holds one page and one picture, or one page and no picture.
//
// Threads: the user-interface thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

#include "app/dossier/pdf_pictures.h"
#include "app/store/app_services.h"

namespace corvane {
class TBlobField;
}

namespace arv {

class IPictureDialogs;

inline constexpr const char* kNoPdfPicture = "Nessun immagine trovata nel file PDF selezionato";

enum class PdfTabGroup { Pages, Images };

class ExtractImagesFromPdfLogic {
 public:
  // Field: the graphic field to fill, or none (the picture is then saved
  // as a file beside FileName).
  ExtractImagesFromPdfLogic(IAppServices& Services, corvane::TBlobField* Field, QString FileName);

  // Reads the PDF and makes the tabs (busy cursor meanwhile); false when
  // there is nothing to show.
  bool Load();

  const QString& cFileName() const { return cFileName_; }
  bool lSalvaSuFile() const { return FieldIMMAGINE_ == nullptr; }
  bool lResult() const { return lResult_; }

  int TabCount(PdfTabGroup Group) const;
  QString GroupCaption(PdfTabGroup Group) const;  // "Pagine (3)", "Immagini (2)"
  bool GroupVisible(PdfTabGroup Group) const;     // "Immagini" hides without pictures
  // "Pagina 1", "Immagine 2". REQUIRES: 0 <= Index < TabCount(Group).
  QString TabCaption(PdfTabGroup Group, int Index) const;
  // The picture of a tab (pages are rendered when first asked for).
  QImage TabPicture(PdfTabGroup Group, int Index);

  // The group on show, and the active tab of each group (0-based).
  PdfTabGroup ShownGroup() const { return shown_; }
  void ShowGroup(PdfTabGroup Group) { shown_ = Group; }
  int ActiveTab(PdfTabGroup Group) const { return Spin(Group) - 1; }
  void SetActiveTab(PdfTabGroup Group, int Index) { SetSpinValue(Group, Index + 1); }

  // The spin edit of a group: 1 to the tab count; a value outside is
  // brought within.
  int SpinValue(PdfTabGroup Group) const { return Spin(Group); }
  int SpinMaximum(PdfTabGroup Group) const { return TabCount(Group); }
  void SetSpinValue(PdfTabGroup Group, int Value);
  void First(PdfTabGroup Group);
  void Previous(PdfTabGroup Group);
  void Next(PdfTabGroup Group);
  void Last(PdfTabGroup Group);

  // "Seleziona": stores the active tab of the group on show; false (nothing
  // stored) when that group has no tab or the picture cannot be written,
  // which is told to the user.
  bool Select();

 private:
  struct PageTab {
    bool Rendered = false;
    QImage Picture;
    QByteArray Jpeg;
  };
  struct ImageTab {
    QImage Picture;
    const PdfPicture* Source;  // in source_
  };
  int Spin(PdfTabGroup Group) const { return Group == PdfTabGroup::Pages ? spinPages_ : spinImages_; }
  bool EnsurePage(int Index);

  IAppServices& services_;
  corvane::TBlobField* FieldIMMAGINE_;
  QString cFileName_;
  bool lResult_ = false;
  PdfPictureSource source_;
  std::vector<ImageTab> images_;
  std::vector<PageTab> pages_;
  PdfTabGroup shown_ = PdfTabGroup::Pages;
  int spinPages_ = 1;
  int spinImages_ = 1;
};

// Lets the user pick a picture of the PDF FileName and stores it in Field
// or, with no field, as FileName without extension + ".JPG". True when a
// picture was stored.
bool ExtractPdfImage(IAppServices& Services, IPictureDialogs& Dialogs, corvane::TBlobField* Field,
                     const QString& FileName);

}  // namespace arv
