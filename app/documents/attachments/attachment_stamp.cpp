/*
 * Draws a stamp or chapter text over pages of an existing PDF and writes the result to a new file.
 * Both writers follow the same path: qpdf opens the source, QPainter draws a separate one-page PDF
 * of the same size, that page is laid over the target page, and the compressed write comes last.
 * Problems met before the write, including qpdf's exceptions, return false before anything is sent
 * to the target.
 */
#include "app/documents/attachments/attachment_stamp.h"

#include "app/documents/attachments/pdf_overlay.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <functional>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace arv {

// Counts from index 11, the place after a ten-character date and a dot: "2024.11.05.[AS]-x.pdf"
// gives "[AS]-" and so the top left. A shorter name yields an empty prefix and falls through to
// the bottom right.
StampCorner StampCornerOf(const QString& FileName) {
  const QString Prefix = FileName.mid(11, 5);
  if (Prefix.compare(QLatin1String("[AD]-"), Qt::CaseInsensitive) == 0) return StampCorner::TopRight;
  if (Prefix.compare(QLatin1String("[AS]-"), Qt::CaseInsensitive) == 0) return StampCorner::TopLeft;
  if (Prefix.compare(QLatin1String("[BS]-"), Qt::CaseInsensitive) == 0) return StampCorner::BottomLeft;
  return StampCorner::BottomRight;
}

bool StampAttachmentFile(const QString& Source, const QString& Target, const QString& ParagraphId,
                         const StampOptions& Options) {
  // Only the part after the last slash is examined, so folder names do not shift the prefix
  // position.
  const StampCorner Corner = StampCornerOf(Source.section(QLatin1Char('/'), -1));
  QPDF Pdf;
  // The overlays must outlive the write: their pages are copied lazily.
  std::vector<std::unique_ptr<QPDF>> Overlays;
  // The drawn bytes are kept until after the write too. A growing vector moves the QByteArray
  // objects but not the data they point to.
  std::vector<QByteArray> OverlayBytes;
  try {
    Pdf.setSuppressWarnings(true);
    const std::string Name = Source.toStdString();
    Pdf.processFile(Name.c_str());
    // A file that needs a password already fails in processFile; this line also turns away
    // encrypted files that open with an empty one.
    if (Pdf.isEncrypted()) return false;
    QPDFPageDocumentHelper Pages(Pdf);
    Pages.pushInheritedAttributesToPage();
    std::vector<QPDFPageObjectHelper> All = Pages.getAllPages();
    if (All.empty()) return false;
    // Every object is resolved now so that a damaged file fails here.
    for (QPDFObjectHandle& Object : Pdf.getAllObjects()) {
      // Raw data is read without decoding, so every stream must be readable in the file but its
      // filters are not run.
      if (Object.isStream()) Object.getRawStreamData();
    }
    const size_t Count = Options.EveryPage ? All.size() : 1;
    // Without Stamp the loop does not run at all, and the document goes straight to the write.
    for (size_t n = 0; Options.Stamp && n < Count; ++n) {
      const QSizeF Size = VisualPageSize(All[n]);
      const double W = Size.width(), H = Size.height();
      const QString Text = QStringLiteral("ALLEGATO\r\n") + ParagraphId +
                           (Options.EveryPage ? QStringLiteral(" - Pag. ") + QString::number(n + 1) : QString());
      // Box and text tops from the page's bottom left, as the corner table.
      double BoxLeft = W - 100, BoxTop = 60;
      switch (Corner) {
        case StampCorner::TopRight: BoxLeft = W - 100, BoxTop = H - 10; break;
        case StampCorner::TopLeft: BoxLeft = 10, BoxTop = H - 10; break;
        case StampCorner::BottomLeft: BoxLeft = 10, BoxTop = 60; break;
        case StampCorner::BottomRight: break;
      }
      OverlayBytes.push_back(DrawnPdfPage(W, H, [&](QPainter& Painter) {
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setPen(QPen(Qt::black, 1));
        Painter.setBrush(Qt::white);
        // The painter counts downwards from the top, so the height is turned round: on a page 842
        // high, BoxTop 60 gives y = 782, and a box 50 high ends at 832, 10 points above the edge.
        Painter.drawRoundedRect(QRectF(BoxLeft, H - BoxTop, 90, 50), 5, 5);
        QFont Font(QStringLiteral("DejaVu Sans"));
        Font.setPointSizeF(10);
        Painter.setFont(Font);
        QString Lines = Text;
        Lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        Painter.drawText(QRectF(BoxLeft + 5, H - BoxTop + 5, 80, 45), Qt::AlignHCenter | Qt::AlignTop, Lines);
      }));
      Overlays.push_back(std::make_unique<QPDF>());
      if (!LoadOverlayPdf(*Overlays.back(), OverlayBytes.back())) return false;
      PlaceOverlayPage(Pdf, All[n], *Overlays.back());
    }
  } catch (const std::exception&) {
    return false;
  }
  return WriteCompressedPdf(Pdf, Target);
}

bool WriteChapterPage(const QString& Frontispiece, const QString& Target, const QString& FontName,
                      const QString& Title, const QString& Contents) {
  QPDF Pdf;
  QPDF Overlay;
  QByteArray OverlayBytes;
  try {
    Pdf.setSuppressWarnings(true);
    const std::string Name = Frontispiece.toStdString();
    Pdf.processFile(Name.c_str());
    QPDFPageDocumentHelper Pages(Pdf);
    // Boxes and rotation can be inherited from a parent node. They are moved onto the page first,
    // because removing a key from the page would otherwise leave the inherited value in force.
    Pages.pushInheritedAttributesToPage();
    std::vector<QPDFPageObjectHelper> All = Pages.getAllPages();
    if (All.empty()) return false;
    const QSizeF A4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    QPDFObjectHandle First = All[0].getObjectHandle();
    First.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, A4.width(), A4.height())));
    // With these keys gone the page is upright and its visible area is the new A4 box, so the
    // millimetre positions used below hold. The old page content is not rescaled.
    for (const char* Box : {"/CropBox", "/TrimBox", "/BleedBox", "/ArtBox", "/Rotate"}) First.removeKey(Box);
    OverlayBytes = DrawnPdfPage(A4.width(), A4.height(), [&](QPainter& Painter) {
      QFont Font(FontName);
      Font.setPointSizeF(25);
      Painter.setFont(Font);
      Painter.setPen(Qt::black);
      Painter.drawText(QRectF(15 * kPointsPerMm, 130 * kPointsPerMm, 180 * kPointsPerMm, 30 * kPointsPerMm),
                       Title, QTextOption(Qt::AlignHCenter | Qt::AlignTop));
      Font.setPointSizeF(12);
      Painter.setFont(Font);
      QTextOption Justified(Qt::AlignJustify | Qt::AlignTop);
      Justified.setWrapMode(QTextOption::WordWrap);
      QString Lines = Contents;
      // Each CR LF becomes a forced line break within one paragraph, so the contents keep their
      // lines while longer ones wrap between words.
      Lines.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
      Painter.drawText(QRectF(15 * kPointsPerMm, 150 * kPointsPerMm, 180 * kPointsPerMm, 192 * kPointsPerMm), Lines,
                       Justified);
    });
    if (!LoadOverlayPdf(Overlay, OverlayBytes)) return false;
    PlaceOverlayPage(Pdf, All[0], Overlay);
  } catch (const std::exception&) {
    return false;
  }
  return WriteCompressedPdf(Pdf, Target);
}

}  // namespace arv
