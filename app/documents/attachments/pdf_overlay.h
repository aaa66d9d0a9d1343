// Drawing over the pages of a PDF loaded with libqpdf: a page drawn with
// QPainter on a QPdfWriter, loaded as a PDF of its own and placed over a
// target page as a form XObject, upright in the page's visual frame; and
// the compressed write that leaves the target as it was when it fails.
//
// Threads: any (no shared state); QFont needs a QGuiApplication.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;
class QPDF;
class QPDFPageObjectHelper;

namespace arv {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// One page of Width x Height points drawn by Draw (top-left origin, one
// unit a point), as PDF bytes; empty when the writer fails.
QByteArray DrawnPdfPage(double Width, double Height, const std::function<void(QPainter&)>& Draw);

// The page's size as seen, its /Rotate applied.
QSizeF VisualPageSize(QPDFPageObjectHelper& Page);

// Loads Bytes into Pdf; false when it is empty. Raises qpdf's errors.
bool LoadOverlayPdf(QPDF& Pdf, const QByteArray& Bytes);

// Draws the first page of Overlay over Page, upright in its visual frame
// (the page's trim box), the page's own content kept apart in q/Q.
// REQUIRES: Overlay outlives the write of Target (its page is copied
// lazily).
void PlaceOverlayPage(QPDF& Target, QPDFPageObjectHelper& Page, QPDF& Overlay);

// Writes Pdf compressed to Target, replacing it only once complete; false,
// with Target as it was, when it fails.
bool WriteCompressedPdf(QPDF& Pdf, const QString& Target);

}  // namespace arv
