/*
 * Turns a laid-out document into a PDF file in stages: the chosen pages are painted into memory,
 * the information entries are put into those bytes, and the result goes to the target through a
 * QSaveFile. An empty byte array from either memory stage ends the export before the target is
 * opened. The Write overload that takes a document lays it out and passes every page index to the
 * other one.
 */
#include "app/documents/render/pdf_exporter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSettings>
#include <algorithm>

#include "app/documents/render/pdf_information.h"
#include "app/store/app_context.h"

namespace arv {

namespace {

const QString kProgramKey = QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/");

// Twips become points on division by 20, so paper of 11906 by 16838 gives 595.3 by 841.9.
// QPageSize gets the shorter side as its width, and Landscape turns the sheet. A side of zero or
// less counts as one twip. Margins are zero because the layout already measures from the paper's
// corner.
QPageLayout PaperLayout(const PageSetup& Page) {
  const double w = std::max(1, Page.PaperWidth) / 20.0, h = std::max(1, Page.PaperHeight) / 20.0;
  const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Point);
  return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Point);
}

// The pages painted into a PDF in memory; empty on failure.
QByteArray PaintPdf(const DocumentLayout& Layout, const std::vector<int>& Pages, const PdfInfo& Info) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  QPdfWriter writer(&buffer);
  writer.setResolution(1440);
  writer.setTitle(Info.Title);
  writer.setCreator(Info.Creator);
  QPainter painter;
  bool first = true;
  for (int index : Pages) {
    if (index < 0 || index >= static_cast<int>(Layout.Pages.size())) return {};
    const LaidPage& page = Layout.Pages[index];
    // QPdfWriter applies a page layout to the page started next, so it is set before begin() for
    // the first page and before newPage() for the others.
    if (!writer.setPageLayout(PaperLayout(page.Page))) return {};
    if (first) {
      if (!painter.begin(&writer)) return {};
      first = false;
    } else if (!writer.newPage()) {
      return {};
    }
    PaintPage(painter, page);
  }
  // With no pages the painter was never begun and there is no PDF to return. Otherwise end()
  // completes the file and must run before bytes is used.
  if (first || !painter.end()) return {};
  buffer.close();
  return bytes;
}

PdfExporter::WriteFault& Fault() {
  static PdfExporter::WriteFault fault;
  return fault;
}

}  // namespace

void PdfExporter::SetWriteFault(WriteFault Value) { Fault() = std::move(Value); }

PdfInfo PdfInfo::FromSettings(const QString& Title) {
  const QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
  const QString fallback = QString::fromUtf8(kPdfDefaultAuthor);
  PdfInfo info;
  info.Title = Title;
  // The fallback serves only a missing key: a key present with an empty value gives an empty
  // field, which WithPdfInformation skips.
  info.Author = ini.value(kProgramKey + QStringLiteral("PdfAuthor"), fallback).toString();
  info.Producer = ini.value(kProgramKey + QStringLiteral("PdfProducer"), fallback).toString();
  info.Creator = fallback;
  return info;
}

QString PdfExporter::Write(const RtfDocument& Document, const QString& Path, const PdfInfo& Info) {
  const DocumentLayout layout = LayoutDocument(Document);
  std::vector<int> pages(layout.Pages.size());
  for (size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<int>(i);
  return Write(layout, pages, Path, Info);
}

QString PdfExporter::Write(const DocumentLayout& Layout, const std::vector<int>& Pages, const QString& Path,
                           const PdfInfo& Info) {
  const QString error = QString::fromUtf8(kPdfWriteError);
  const QFileInfo target(Path);
  if (Path.isEmpty() || target.isDir() || !AppContext::IsWritableFile(Path)) return error;
  QByteArray bytes = PaintPdf(Layout, Pages, Info);
  if (bytes.isEmpty()) return error;
  bytes = WithPdfInformation(bytes, Info);
  if (bytes.isEmpty()) return error;
  QSaveFile file(Path);
  if (!file.open(QIODevice::WriteOnly)) return error;
  const qint64 half = bytes.size() / 2;
  // The operands run in this order: first half, flush, fault, second half. For 1001 bytes the
  // halves are 500 and 501.
  if (file.write(bytes.constData(), half) != half || !file.flush() || (Fault() && Fault()(Path)) ||
      file.write(bytes.constData() + half, bytes.size() - half) != bytes.size() - half) {
    file.cancelWriting();
    return error;
  }
  return file.commit() ? QString() : error;
}

int PdfExporter::PageCount(const RtfDocument& Document) {
  return static_cast<int>(LayoutDocument(Document).Pages.size());
}

}  // namespace arv
