/*
 * Keeps open jobs in a map by id, each with its own layout, page list, target and information, and
 * hands a finished job to PdfExporter. Because the layout is taken at the start, later edits to
 * the control do not reach the job, whereas the page count is laid out afresh on each call.
 */
#include "app/documents/render/ter_pdf_converter.h"

#include <algorithm>

#include "app/store/app_context.h"

namespace arv {

int TerPdfConverter::TerPdcStart(const QString& OutFile, const QString& Author, const QString& Producer,
                                 const QString& Title, const QString& Subject, const QString& Keywords,
                                 const QDateTime& CreationDate, const QDateTime& ModDate, unsigned Flags) {
  if (OutFile.isEmpty() || !AppContext::IsWritableFile(OutFile)) return 0;
  Job job;
  job.OutFile = OutFile;
  job.Info = PdfInfo::FromSettings(Title);
  // An empty author or producer leaves the value from the settings.
  if (!Author.isEmpty()) job.Info.Author = Author;
  if (!Producer.isEmpty()) job.Info.Producer = Producer;
  job.Info.Subject = Subject;
  job.Info.Keywords = Keywords;
  job.Layout = LayoutDocument(control_.Document());
  const int id = nextId_++;
  jobs_.emplace(id, std::move(job));
  return id;
}

bool TerPdfConverter::TerPdcPrintPage(int PdfId, int PageNo) {
  const auto it = jobs_.find(PdfId);
  if (it == jobs_.end()) return false;
  Job& job = it->second;
  const int count = static_cast<int>(job.Layout.Pages.size());
  if (PageNo == -1) {
    // Pages are appended without a check for repeats: page 2 and then -1 on a three-page layout
    // give the indices 1, 0, 1, 2.
    for (int i = 0; i < count; ++i) job.Pages.push_back(i);
    return true;
  }
  if (PageNo < 1 || PageNo > count) return false;
  job.Pages.push_back(PageNo - 1);
  return true;
}

bool TerPdfConverter::TerPdcEnd(int PdfId) {
  const auto it = jobs_.find(PdfId);
  if (it == jobs_.end()) return false;
  const Job job = std::move(it->second);
  // The job leaves the map before the write, so its id is spent even when the write fails.
  jobs_.erase(it);
  lastError_ = job.Pages.empty() ? QString::fromUtf8(kPdfWriteError)
                                 : PdfExporter::Write(job.Layout, job.Pages, job.OutFile, job.Info);
  return lastError_.isEmpty();
}

bool TerPdfConverter::TerGetPageCount(int& TotalPages, int& CurPage) const {
  const RtfDocument& doc = control_.Document();
  const DocumentLayout layout = LayoutDocument(doc);
  TotalPages = static_cast<int>(layout.Pages.size());
  const int para = doc.Locate(control_.TerGetCaretPos()).Para;
  // A caret paragraph without an entry in ParagraphPage is reported on page 1.
  CurPage = para >= 0 && para < static_cast<int>(layout.ParagraphPage.size()) ? layout.ParagraphPage[para] + 1 : 1;
  return true;
}

}  // namespace arv
