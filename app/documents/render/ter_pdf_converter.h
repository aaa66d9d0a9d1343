// TerPdfConverter: the PDF converter of a TerControl, under the control's
// operation names. TerPdcStart opens a converter on an output file and
// answers its id (0 when the file cannot be written there) and lays the
// document out as it is then; TerPdcPrintPage adds a page of that layout
// (1-based, -1 for every page); TerPdcEnd writes the file
// (see PdfExporter: all or nothing) and answers whether it did.
// TerGetPageCount answers the page count and the caret's page (1-based)
// of the same layout.
//
// Threads: the user-interface thread, like the control it reads.
#pragma once

#include <QDateTime>
#include <QString>
#include <map>

#include "app/documents/render/pdf_exporter.h"
#include "app/documents/ter_control.h"

namespace arv {

class TerPdfConverter {
 public:
  // REQUIRES: Control outlives this converter.
  explicit TerPdfConverter(const TerControl& Control) : control_(Control) {}

  // Dates are accepted and not used: the file carries the time it is made.
  // Flags are accepted and have no effect.
  int TerPdcStart(const QString& OutFile, const QString& Author, const QString& Producer, const QString& Title,
                  const QString& Subject, const QString& Keywords, const QDateTime& CreationDate,
                  const QDateTime& ModDate, unsigned Flags);
  // False for an unknown id or a page that does not exist.
  bool TerPdcPrintPage(int PdfId, int PageNo);
  bool TerPdcEnd(int PdfId);
  // The text of the last failure of TerPdcEnd (kPdfWriteError), or empty.
  const QString& LastError() const { return lastError_; }

  bool TerGetPageCount(int& TotalPages, int& CurPage) const;

 private:
  struct Job {
    QString OutFile;
    PdfInfo Info;
    DocumentLayout Layout;
    std::vector<int> Pages;
  };

  const TerControl& control_;
  std::map<int, Job> jobs_;
  int nextId_ = 1;
  QString lastError_;
};

}  // namespace arv
