// PdfFormFile: a PDF form loaded with libqpdf for filling. Text fields are
// set by their fully qualified title or added as new widgets (/FT /Tx with
// /T, /Rect, /Q and a /DA in Helvetica), drawn pages are placed over the
// form's pages, the document information is set, and the file is written.
// Page boxes are never changed. Positions are in millimetres from the top
// left corner of the page.
//
// Threads: any one thread per object; drawn overlays need a QGuiApplication.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

namespace arv {

struct PdfInfo;

// Field alignment, as the form field's /Q.
enum class FieldAlignment { Left = 0, Centre = 1, Right = 2 };

class PdfFormFile {
 public:
  PdfFormFile();
  ~PdfFormFile();
  PdfFormFile(const PdfFormFile&) = delete;
  PdfFormFile& operator=(const PdfFormFile&) = delete;

  // Loads Path (no password); false when it is missing, unreadable, not a
  // PDF, encrypted or without pages. The object is then empty.
  bool Load(const QString& Path);
  bool Loaded() const;
  int PageCount() const;
  // The page's size in millimetres as seen. REQUIRES: 0 <= Page < PageCount.
  QSizeF PageSizeMm(int Page) const;

  // Sets the value of every text field titled Title; false when none is.
  bool SetFieldText(const QString& Title, const QString& Value);
  // The value of the first field titled Title; empty when none is.
  QString FieldText(const QString& Title) const;

  // Adds a text field Name on Page with Box (millimetres, top left) and
  // Alignment, its font Helvetica at FontSize points (0: automatic), its
  // value Value. REQUIRES: 0 <= Page < PageCount.
  void AddTextField(int Page, const QString& Name, const QRectF& Box, FieldAlignment Alignment,
                    const QString& Value, int FontSize = 0);

  // Places the first page of the PDF Overlay (as drawn by DrawnPdfPage at the
  // page's size) over Page; false when Overlay is no PDF.
  bool PlaceOverlay(int Page, const QByteArray& Overlay);

  // Generates the appearance of every text field and leaves the document
  // asking viewers to regenerate them (NeedAppearances true).
  void GenerateAppearances();
  void SetInfo(const PdfInfo& Info);

  // Writes the document to Path (which may be the file loaded), replacing
  // it only once complete; false, with nothing written, when it cannot be.
  bool Save(const QString& Path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace arv
