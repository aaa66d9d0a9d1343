// WriteScanPdf: the scanned pages of one acquisition as one PDF, one A4
// page (210 x 297 mm) per picture. Each picture keeps its size from its
// resolution, shrunk to fit the page with its proportions, and sits in the
// middle (left and top rounded to whole millimetres). The picture is
// stored as a JPEG at the given quality, exactly as encoded, so the page's
// compression setting decides the file's size.
//
// Threads: any; each call works on its own files.
#pragma once

#include <QString>
#include <QStringList>

namespace arv {

inline constexpr double kScanPageWidthMm = 210;
inline constexpr double kScanPageHeightMm = 297;

// Where a picture of WidthMm x HeightMm lands on the page, in millimetres.
struct ScanPlacement {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};
ScanPlacement PlaceScanPicture(double WidthMm, double HeightMm);

// Writes the pictures PageFiles (in order) to Target, replacing it, under
// a temporary name first. Quality: 1 to 100. Raises EPdfError (pdf_files.h)
// when a picture cannot be read or the PDF not written; then no Target is
// left behind by this call.
// REQUIRES: !PageFiles.isEmpty().
void WriteScanPdf(const QStringList& PageFiles, int Quality, const QString& Target);

}  // namespace arv
