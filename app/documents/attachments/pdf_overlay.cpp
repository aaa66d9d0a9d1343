/*
 * Draws a page in memory, loads it as a PDF and lays it over a page of another one. The callers'
 * order is DrawnPdfPage with the size from VisualPageSize, LoadOverlayPdf, PlaceOverlayPage, then
 * WriteCompressedPdf. Failures come back as empty bytes or false, except for the errors qpdf
 * raises while loading or placing.
 */
#include "app/documents/attachments/pdf_overlay.h"

#include <QBuffer>
#include <QSaveFile>
#include <qpdf/Buffer.hh>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace arv {

QByteArray DrawnPdfPage(double Width, double Height, const std::function<void(QPainter&)>& Draw) {
  QByteArray Bytes;
  QBuffer Device(&Bytes);
  Device.open(QIODevice::WriteOnly);
  {
    QPdfWriter Writer(&Device);
    // At 72 dots per inch one painter unit is one point.
    Writer.setResolution(72);
    // ExactMatch keeps a size close to a standard one from being snapped to it.
    Writer.setPageSize(QPageSize(QSizeF(Width, Height), QPageSize::Point, QString(), QPageSize::ExactMatch));
    Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter Painter;
    if (!Painter.begin(&Writer)) return {};
    Draw(Painter);
    // Ending the painter completes the PDF, so Bytes is usable only after this succeeds.
    if (!Painter.end()) return {};
  }
  return Bytes;
}

QSizeF VisualPageSize(QPDFPageObjectHelper& Page) {
  const QPDFObjectHandle::Rectangle Box = Page.getTrimBox().getArrayAsRectangle();
  const double Width = Box.urx - Box.llx, Height = Box.ury - Box.lly;
  QPDFObjectHandle Rotate = Page.getAttribute("/Rotate", false);
  // Brings any turn into 0 to 359: -90 becomes 270 and 450 becomes 90. A missing or non-integer
  // value counts as no turn.
  const long long Turn = Rotate.isInteger() ? ((Rotate.getIntValue() % 360) + 360) % 360 : 0;
  return (Turn == 90 || Turn == 270) ? QSizeF(Height, Width) : QSizeF(Width, Height);
}

void PlaceOverlayPage(QPDF& Target, QPDFPageObjectHelper& Page, QPDF& Overlay) {
  QPDFPageObjectHelper From = QPDFPageDocumentHelper(Overlay).getAllPages().at(0);
  QPDFObjectHandle Form = Target.copyForeignObject(From.getFormXObjectForPage());
  QPDFObjectHandle PageObject = Page.getObjectHandle();
  QPDFObjectHandle Resources = PageObject.getKey("/Resources");
  if (!Resources.isDictionary()) {
    Resources = QPDFObjectHandle::newDictionary();
    PageObject.replaceKey("/Resources", Resources);
  }
  QPDFObjectHandle XObjects = Resources.getKey("/XObject");
  if (!XObjects.isDictionary()) {
    XObjects = QPDFObjectHandle::newDictionary();
    Resources.replaceKey("/XObject", XObjects);
  }
  int Suffix = 0;
  // A name not yet among the page's resources, so no existing object is replaced.
  const std::string Name = Resources.getUniqueResourceName("/Fx", Suffix);
  XObjects.replaceKey(Name, Form);
  // The last argument makes qpdf undo the page's own rotation for the overlay.
  const std::string Content = Page.placeFormXObject(Form, Name, Page.getTrimBox().getArrayAsRectangle(), true);
  // The page's content is enclosed between this q and the Q below; otherwise a scale or clip it
  // leaves set would also apply to the overlay.
  Page.addPageContents(Target.newStream("q\n"), true);
  Page.addPageContents(Target.newStream("\nQ\nq\n" + Content + "\nQ\n"), false);
}

bool LoadOverlayPdf(QPDF& Pdf, const QByteArray& Bytes) {
  if (Bytes.isEmpty()) return false;
  Pdf.setSuppressWarnings(true);
  // qpdf reads from this memory without copying it, so Bytes must stay alive and unchanged as long
  // as Pdf is in use.
  Pdf.processMemoryFile("overlay", Bytes.constData(), static_cast<size_t>(Bytes.size()));
  return true;
}

bool WriteCompressedPdf(QPDF& Pdf, const QString& Target) {
  // Written in memory first: the file write is then checked to its end and
  // replaces Target only once complete.
  std::shared_ptr<Buffer> Bytes;
  try {
    QPDFWriter Writer(Pdf);
    Writer.setOutputMemory();
    Writer.setStreamDataMode(qpdf_s_compress);
    Writer.write();
    Bytes = Writer.getBufferSharedPointer();
  } catch (const std::exception&) {
    return false;
  }
  QSaveFile File(Target);
  // Unbuffered, so that a short write shows in the count written.
  if (!Bytes || !File.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const auto Size = static_cast<qint64>(Bytes->getSize());
  if (File.write(reinterpret_cast<const char*>(Bytes->getBuffer()), Size) != Size) {
    File.cancelWriting();
    return false;
  }
  return File.commit();
}

}  // namespace arv
