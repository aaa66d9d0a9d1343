/*
 * Turns picture files into a PDF with one page each. For every file it works out the place on the
 * page in millimetres, encodes the picture as JPEG, wraps those bytes in an image object and adds
 * a page whose content draws it. The document is built in memory, written under a temporary name
 * and then renamed, so a picture that fails leaves the disk untouched.
 */
#include "app/dossier/scan_pdf.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <exception>

#include "app/ui/pdf_files.h"
#include "app/ui/picture_measure.h"

namespace arv {

namespace {

// A point is 1/72 inch and an inch 25.4 mm, so the A4 page measures about 595.28 x 841.89 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

std::string Std(const QString& Text) { return Text.toLocal8Bit().toStdString(); }

// Fixed notation with a decimal point in every locale; PDF content does not allow exponents such
// as 1e-05.
std::string Number(double Value) { return QString::number(Value, 'f', 4).toStdString(); }

}  // namespace

// The size is fitted first, because the margins depend on the final size. A picture of 100 x 150
// mm keeps its size and gets left (210 - 100) / 2 = 55 and top 73.5, rounded to 74.
ScanPlacement PlaceScanPicture(double WidthMm, double HeightMm) {
  FitSizeToLimits(WidthMm, HeightMm, kScanPageWidthMm, kScanPageHeightMm);
  return {std::round((kScanPageWidthMm - WidthMm) / 2), std::round((kScanPageHeightMm - HeightMm) / 2), WidthMm,
          HeightMm};
}

void WriteScanPdf(const QStringList& PageFiles, int Quality, const QString& Target) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  for (const QString& file : PageFiles) {
    QImage picture;
    if (!picture.load(file)) throw EPdfError("Immagine non leggibile: " + Std(file));
    const ScanPlacement place = PlaceScanPicture(BitmapWidthMm(picture), BitmapHeightMm(picture));
    // Looks at the pixels, so a grey page stored with 24 bits still counts as grey. The choice
    // sets both the JPEG's channels and /ColorSpace below, which must agree for the picture to
    // display properly.
    const bool gray = picture.isGrayscale();
    picture = picture.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    QByteArray jpeg;
    {
      QBuffer buffer(&jpeg);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "jpeg");
      writer.setQuality(qBound(1, Quality, 100));
      if (!writer.write(picture)) throw EPdfError("Immagine non convertibile: " + Std(file));
    }
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
    // /DCTDecode declares the bytes to be JPEG, so they go in as encoded, with no decode
    // parameters.
    image.replaceStreamData(jpeg.toStdString(), QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(picture.width()));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(picture.height()));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(gray ? "/DeviceGray" : "/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));

    // PDF space starts bottom left, in points.
    const double width = place.Width * kPointsPerMm, height = place.Height * kPointsPerMm;
    const double left = place.Left * kPointsPerMm;
    // Top is measured downwards from the upper edge, PDF upwards from the lower one. For the 100 x
    // 150 mm picture at top 74 this is 297 - 74 - 150 = 73 mm, about 206.93 points.
    const double bottom = (kScanPageHeightMm - place.Top - place.Height) * kPointsPerMm;
    // An image is drawn in a unit square; the matrix stretches it to width x height and moves it
    // to left, bottom. q and Q confine the change to this drawing.
    const std::string content = "q " + Number(width) + " 0 0 " + Number(height) + " " + Number(left) + " " +
                                Number(bottom) + " cm /Im0 Do Q\n";
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /Resources << /XObject << >> >> >>");
    page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                     0, 0, kScanPageWidthMm * kPointsPerMm, kScanPageHeightMm * kPointsPerMm)));
    // Each page has its own resources, so the name /Im0 can be used on all of them.
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    // false appends after the last page, which keeps the order of PageFiles.
    pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  }
  const QString temporary = Target + QStringLiteral(".part");
  try {
    // The writer keeps the name's pointer until it has written.
    const std::string name = Std(temporary);
    QPDFWriter writer(pdf, name.c_str());
    writer.setStaticID(false);
    writer.write();
  } catch (const std::exception& error) {
    // The writer is already destroyed here, so it no longer holds the partial file. An existing
    // Target has not been touched at this point.
    QFile::remove(temporary);
    throw EPdfError("Impossibile scrivere " + Std(Target) + ": " + error.what());
  }
  // QFile::rename does not overwrite, so the old file has to go first.
  QFile::remove(Target);
  if (!QFile::rename(temporary, Target)) {
    QFile::remove(temporary);
    throw EPdfError("Impossibile scrivere " + Std(Target));
  }
}

}  // namespace arv
