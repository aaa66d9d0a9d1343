/*
 * Holds the pages and pictures of a PDF with a position in each group, and stores the chosen one
 * as JPEG. Load must come first: it decodes the embedded pictures at once but leaves the pages as
 * empty entries, which EnsurePage renders and encodes when first needed. Moves go through
 * SetSpinValue, and the active tab is derived from the spin value, so the two cannot disagree.
 */
#include "app/dossier/extract_images_logic.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/dossier/picture_dialogs.h"
#include "app/dossier/picture_store.h"
#include "app/ui/picture_fields.h"

namespace arv {

ExtractImagesFromPdfLogic::ExtractImagesFromPdfLogic(IAppServices& Services, corvane::TBlobField* Field,
                                                     QString FileName)
    : services_(Services), FieldIMMAGINE_(Field), cFileName_(std::move(FileName)) {}

bool ExtractImagesFromPdfLogic::Load() {
  BusyCursor Busy(services_);
  // The tabs are dropped before the file is read, since their Source pointers refer to data inside
  // source_.
  images_.clear();
  pages_.clear();
  if (!source_.LoadFile(cFileName_)) return false;
  for (const PdfPicture& Picture : source_.Pictures()) {
    ImageTab Tab{QImage(), &Picture};
    // A picture Qt cannot decode gets no tab, so index and number may differ: if number 2 of 1, 2
    // and 3 fails, tab 1 is captioned "Immagine 3".
    if (Tab.Picture.loadFromData(Picture.Jpeg, "JPEG")) images_.push_back(std::move(Tab));
  }
  pages_.resize(static_cast<size_t>(source_.PageCount()));
  spinPages_ = spinImages_ = 1;
  shown_ = PdfTabGroup::Pages;
  return !images_.empty() || !pages_.empty();
}

int ExtractImagesFromPdfLogic::TabCount(PdfTabGroup Group) const {
  return static_cast<int>(Group == PdfTabGroup::Pages ? pages_.size() : images_.size());
}

QString ExtractImagesFromPdfLogic::GroupCaption(PdfTabGroup Group) const {
  const QString Name = Group == PdfTabGroup::Pages ? QStringLiteral("Pagine") : QStringLiteral("Immagini");
  return Name + QStringLiteral(" (") + QString::number(TabCount(Group)) + QLatin1Char(')');
}

bool ExtractImagesFromPdfLogic::GroupVisible(PdfTabGroup Group) const {
  return Group == PdfTabGroup::Pages || !images_.empty();
}

QString ExtractImagesFromPdfLogic::TabCaption(PdfTabGroup Group, int Index) const {
  if (Group == PdfTabGroup::Pages) return QStringLiteral("Pagina ") + QString::number(Index + 1);
  // A picture keeps its number among every image object of the file.
  return QStringLiteral("Immagine ") + QString::number(images_[static_cast<size_t>(Index)].Source->Number);
}

bool ExtractImagesFromPdfLogic::EnsurePage(int Index) {
  if (Index < 0 || Index >= TabCount(PdfTabGroup::Pages)) return false;
  PageTab& Page = pages_[static_cast<size_t>(Index)];
  if (!Page.Rendered) {
    BusyCursor Busy(services_);
    // Marked before the attempt, so a page that fails is not tried again. If encoding throws, the
    // picture is dropped too and the page counts as failed.
    Page.Rendered = true;
    Page.Picture = source_.RenderPage(Index);
    if (!Page.Picture.isNull()) {
      try {
        Page.Jpeg = EncodeJpeg(Page.Picture);
      } catch (const std::exception&) {
        Page.Picture = QImage();
      }
    }
  }
  return !Page.Picture.isNull();
}

QImage ExtractImagesFromPdfLogic::TabPicture(PdfTabGroup Group, int Index) {
  if (Group == PdfTabGroup::Images)
    return Index >= 0 && Index < TabCount(Group) ? images_[static_cast<size_t>(Index)].Picture : QImage();
  return EnsurePage(Index) ? pages_[static_cast<size_t>(Index)].Picture : QImage();
}

void ExtractImagesFromPdfLogic::SetSpinValue(PdfTabGroup Group, int Value) {
  int& Spin = Group == PdfTabGroup::Pages ? spinPages_ : spinImages_;
  // With three tabs, Next at 3 asks for 4 and stays at 3. An empty group keeps the value 1, so its
  // active tab is 0, which Select rejects against a count of 0.
  Spin = std::clamp(Value, 1, std::max(1, TabCount(Group)));
}

void ExtractImagesFromPdfLogic::First(PdfTabGroup Group) { SetSpinValue(Group, 1); }
void ExtractImagesFromPdfLogic::Previous(PdfTabGroup Group) { SetSpinValue(Group, Spin(Group) - 1); }
void ExtractImagesFromPdfLogic::Next(PdfTabGroup Group) { SetSpinValue(Group, Spin(Group) + 1); }
void ExtractImagesFromPdfLogic::Last(PdfTabGroup Group) { SetSpinValue(Group, TabCount(Group)); }

bool ExtractImagesFromPdfLogic::Select() {
  const int Index = ActiveTab(shown_);
  if (Index < 0 || Index >= TabCount(shown_)) return false;
  QByteArray Jpeg;
  if (shown_ == PdfTabGroup::Images) {
    // A JPEG keeps the bytes it was stored with.
    Jpeg = images_[static_cast<size_t>(Index)].Source->Jpeg;
  } else if (EnsurePage(Index)) {
    Jpeg = pages_[static_cast<size_t>(Index)].Jpeg;
  }
  // Jpeg is still empty when the page could not be rendered, and then the store is not attempted.
  if (Jpeg.isEmpty() || !StoreTakenPicture(services_, FieldIMMAGINE_, Jpeg, cFileName_)) return false;
  lResult_ = true;
  return true;
}

bool ExtractPdfImage(IAppServices& Services, IPictureDialogs& Dialogs, corvane::TBlobField* Field,
                     const QString& FileName) {
  ExtractImagesFromPdfLogic Logic(Services, Field, FileName);
  if (!Logic.Load()) {
    Services.MessageDialog(QString::fromUtf8(kNoPdfPicture), MsgDlgType::Warning, MsgDlgButton::Ok, MsgDlgBtn::Ok);
    return false;
  }
  const int Pages = Logic.TabCount(PdfTabGroup::Pages);
  const int Images = Logic.TabCount(PdfTabGroup::Images);
  // One page with one picture stores the picture's own bytes; one page without pictures stores the
  // rendered page. One page with two pictures, or two pages, opens the dialog. If the direct store
  // fails, no dialog follows and the answer is false.
  if (Pages == 1 && Images <= 1) {
    Logic.ShowGroup(Images == 1 ? PdfTabGroup::Images : PdfTabGroup::Pages);
    Logic.Select();
  } else {
    Dialogs.ShowExtractImages(Logic);
  }
  return Logic.lResult();
}

}  // namespace arv
