/*
 * Fills a PDF in memory through one qpdf document held in State, which exists only after a
 * successful Load. Field edits, new widgets, overlays and document information all change that
 * document, and Save writes the result. AcroForm prepares the form dictionary and the Helvetica
 * resource that new fields and generated appearances refer to. Appearances therefore have to be
 * generated after the last field is added and before Save.
 */
#include "app/documents/pdfforms/pdf_form_file.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <vector>

#include "app/documents/attachments/pdf_overlay.h"
#include "app/documents/render/pdf_information.h"

namespace arv {

namespace {

constexpr const char* kDefaultAppearance = "/Helv 0 Tf 0 g";

// A value that is missing or of another type is replaced by an empty dictionary. The handle
// returned shares its object with Owner, so what a caller adds through it lands in the document.
QPDFObjectHandle DictionaryKey(QPDFObjectHandle Owner, const char* Key) {
  QPDFObjectHandle value = Owner.getKey(Key);
  if (!value.isDictionary()) {
    value = QPDFObjectHandle::newDictionary();
    Owner.replaceKey(Key, value);
  }
  return value;
}

QPDFObjectHandle ArrayKey(QPDFObjectHandle Owner, const char* Key) {
  QPDFObjectHandle value = Owner.getKey(Key);
  if (!value.isArray()) {
    value = QPDFObjectHandle::newArray();
    Owner.replaceKey(Key, value);
  }
  return value;
}

}  // namespace

// The page helpers refer to objects of Pdf, so they are valid only as long as this State lives.
struct PdfFormFile::State {
  QPDF Pdf;
  std::vector<QPDFPageObjectHelper> Pages;
  // Overlays must outlive the write: their pages are copied lazily.
  std::vector<std::unique_ptr<QPDF>> Overlays;
  std::vector<QByteArray> OverlayBytes;

  // The document's /AcroForm, made with Helvetica in its resources when
  // missing.
  QPDFObjectHandle AcroForm() {
    QPDFObjectHandle root = Pdf.getRoot();
    QPDFObjectHandle form = root.getKey("/AcroForm");
    if (!form.isDictionary()) {
      // Made indirect, the form is one object that the catalog refers to. Repeated calls find it
      // again and add only what is missing.
      form = Pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      root.replaceKey("/AcroForm", form);
    }
    ArrayKey(form, "/Fields");
    QPDFObjectHandle fonts = DictionaryKey(DictionaryKey(form, "/DR"), "/Font");
    // The name must match the /Helv in the default appearances, or a viewer could not find the
    // font. An existing /Helv is kept.
    if (!fonts.hasKey("/Helv"))
      fonts.replaceKey("/Helv", Pdf.makeIndirectObject(QPDFObjectHandle::parse(
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                    "/Encoding /WinAnsiEncoding >>")));
    if (!form.hasKey("/DA")) form.replaceKey("/DA", QPDFObjectHandle::newString(kDefaultAppearance));
    return form;
  }
};

PdfFormFile::PdfFormFile() = default;
PdfFormFile::~PdfFormFile() = default;

bool PdfFormFile::Load(const QString& Path) {
  state_ = std::make_unique<State>();
  try {
    state_->Pdf.setSuppressWarnings(true);
    const std::string name = Path.toStdString();
    state_->Pdf.processFile(name.c_str());
    // A file encrypted with an empty user password opens without an error, so encryption has to be
    // tested explicitly. The throw leads to the same cleanup as a damaged file.
    if (state_->Pdf.isEncrypted()) throw std::runtime_error("encrypted");
    QPDFPageDocumentHelper pages(state_->Pdf);
    state_->Pages = pages.getAllPages();
    if (state_->Pages.empty()) throw std::runtime_error("no pages");
    // Every object is resolved now so that a damaged file fails here.
    for (QPDFObjectHandle& object : state_->Pdf.getAllObjects())
      if (object.isStream()) object.getRawStreamData();
  } catch (const std::exception&) {
    // Dropping the state also discards a document loaded earlier: a failed Load does not bring it
    // back.
    state_.reset();
    return false;
  }
  return true;
}

bool PdfFormFile::Loaded() const { return state_ != nullptr; }

int PdfFormFile::PageCount() const { return state_ ? static_cast<int>(state_->Pages.size()) : 0; }

QSizeF PdfFormFile::PageSizeMm(int Page) const {
  return VisualPageSize(state_->Pages.at(static_cast<size_t>(Page))) / kPointsPerMm;
}

bool PdfFormFile::SetFieldText(const QString& Title, const QString& Value) {
  if (!state_) return false;
  QPDFAcroFormDocumentHelper form(state_->Pdf);
  // The qualified name joins the names of parent and child fields with dots, so a nested field is
  // not found by its last part alone.
  const std::set<QPDFObjGen> fields = form.getFieldsWithQualifiedName(Title.toStdString());
  for (const QPDFObjGen& field : fields)
    QPDFFormFieldObjectHelper(state_->Pdf.getObject(field)).setV(Value.toStdString(), true);
  return !fields.empty();
}

QString PdfFormFile::FieldText(const QString& Title) const {
  if (!state_) return {};
  QPDFAcroFormDocumentHelper form(state_->Pdf);
  // The loop returns in its first round. The set is ordered by object number, so of several fields
  // with one title the lowest-numbered answers.
  for (const QPDFObjGen& field : form.getFieldsWithQualifiedName(Title.toStdString()))
    return QString::fromStdString(QPDFFormFieldObjectHelper(state_->Pdf.getObject(field)).getValueAsString());
  return {};
}

void PdfFormFile::AddTextField(int Page, const QString& Name, const QRectF& Box, FieldAlignment Alignment,
                               const QString& Value, int FontSize) {
  QPDFPageObjectHelper& page = state_->Pages.at(static_cast<size_t>(Page));
  const QPDFObjectHandle::Rectangle frame = page.getTrimBox().getArrayAsRectangle();
  // PDF coordinates grow upwards from the bottom left, so the top is subtracted from the trim
  // box's upper edge. With that edge at 842 points, a Box.top() of 10 mm (about 28.3 points) gives
  // about 813.7.
  const double left = frame.llx + Box.left() * kPointsPerMm, top = frame.ury - Box.top() * kPointsPerMm;
  QPDFObjectHandle field = QPDFObjectHandle::newDictionary();
  field.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  field.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
  field.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
  field.replaceKey("/T", QPDFObjectHandle::newUnicodeString(Name.toStdString()));
  field.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                left, top - Box.height() * kPointsPerMm, left + Box.width() * kPointsPerMm, top)));
  field.replaceKey("/Q", QPDFObjectHandle::newInteger(static_cast<int>(Alignment)));
  field.replaceKey("/DA", QPDFObjectHandle::newString("/Helv " + std::to_string(FontSize) + " Tf 0 g"));
  // In the PDF annotation flags the value 4 is Print: without it the field would show on screen
  // but be left out on paper.
  field.replaceKey("/F", QPDFObjectHandle::newInteger(4));
  field.replaceKey("/V", QPDFObjectHandle::newUnicodeString(Value.toStdString()));
  field.replaceKey("/P", page.getObjectHandle());
  // Field and widget are one dictionary. It must become indirect before the two appends, so that
  // the page's /Annots and the form's /Fields refer to the same object instead of holding separate
  // copies.
  field = state_->Pdf.makeIndirectObject(field);
  ArrayKey(page.getObjectHandle(), "/Annots").appendItem(field);
  state_->AcroForm().getKey("/Fields").appendItem(field);
}

bool PdfFormFile::PlaceOverlay(int Page, const QByteArray& Overlay) {
  // The heap object keeps its address when the pointer moves into Overlays, so handles into it
  // remain valid.
  auto overlay = std::make_unique<QPDF>();
  try {
    if (!LoadOverlayPdf(*overlay, Overlay)) return false;
    PlaceOverlayPage(state_->Pdf, state_->Pages.at(static_cast<size_t>(Page)), *overlay);
  } catch (const std::exception&) {
    return false;
  }
  state_->Overlays.push_back(std::move(overlay));
  // Copying a QByteArray shares its buffer, so the bytes stay alive even after the caller drops
  // its own array.
  state_->OverlayBytes.push_back(Overlay);
  return true;
}

void PdfFormFile::GenerateAppearances() {
  if (!state_) return;
  // The form has to exist before the helper sets a flag in it.
  state_->AcroForm();
  QPDFAcroFormDocumentHelper form(state_->Pdf);
  // generateAppearancesIfNeeded does nothing unless the flag is set, and clears it when done. It
  // is therefore set once to make the call work and again so that viewers still rebuild the
  // fields.
  form.setNeedAppearances(true);
  form.generateAppearancesIfNeeded();
  form.setNeedAppearances(true);
}

void PdfFormFile::SetInfo(const PdfInfo& Info) {
  if (!state_) return;
  QPDFObjectHandle trailer = state_->Pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (!info.isDictionary()) {
    info = state_->Pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  const auto set = [&](const char* Key, const QString& Value) {
    // An empty value removes the key, so an entry of the loaded form does not live on in the
    // output.
    if (Value.isEmpty())
      info.removeKey(Key);
    else
      info.replaceKey(Key, QPDFObjectHandle::newUnicodeString(Value.toStdString()));
  };
  set("/Title", Info.Title);
  set("/Author", Info.Author);
  set("/Producer", Info.Producer);
  set("/Creator", Info.Creator);
}

bool PdfFormFile::Save(const QString& Path) { return state_ && WriteCompressedPdf(state_->Pdf, Path); }

}  // namespace arv
