// PdfExporter: an RtfDocument as a PDF file, laid out by LayoutDocument and
// painted on a QPdfWriter at 1,440 dpi (device units are twips), with the
// fonts embedded.
//
// The file is written whole or not at all: the pages are made in memory,
// the document information goes in with libqpdf, and the bytes are written
// to a temporary name in the target folder that is renamed to the target
// only when complete. Any failure leaves no file and no temporary file, and
// is returned to the caller.
//
// Needs a QGuiApplication; the user-interface thread.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "app/documents/render/page_layout.h"
#include "app/documents/render/pdf_information.h"
#include "app/documents/rtf_document.h"

namespace arv {

inline constexpr const char* kPdfWriteError = "Errore nella generazione del file PDF";
class PdfExporter {
 public:
  // Writes every page of Document to Path. Empty on success, else the error
  // text (kPdfWriteError).
  static QString Write(const RtfDocument& Document, const QString& Path, const PdfInfo& Info);
  // Writes the pages of Layout whose indices are in Pages, in that order.
  static QString Write(const DocumentLayout& Layout, const std::vector<int>& Pages, const QString& Path,
                       const PdfInfo& Info);
  // The number of pages Write gives.
  static int PageCount(const RtfDocument& Document);

  // Tests stop a write half-way with it: called with the target path once
  // the first half of the bytes is in the temporary file; true fails the
  // write there. Empty: none.
  using WriteFault = std::function<bool(const QString& Path)>;
  static void SetWriteFault(WriteFault Fault);
};

}  // namespace arv
