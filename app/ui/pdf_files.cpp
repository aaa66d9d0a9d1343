/*
 * Writes pictures through QPdfWriter and merges documents with the qpdf library. Both public
 * functions follow the same path: TempNameBeside picks a hidden name, a TempFileGuard holds it
 * while the file is written, and MoveInPlace renames the file and releases the guard. An exception
 * before that point lets the guard delete the partial file. Removing the sources comes last,
 * because until the rename they are the only whole copy.
 */
#include "app/ui/pdf_files.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <vector>

#include "app/store/file_utils.h"

namespace arv {

namespace {

// Removes the temporary file unless Release was called.
class TempFileGuard {
 public:
  explicit TempFileGuard(QString Path) : path_(std::move(Path)) {}
  ~TempFileGuard() {
    if (!path_.isEmpty()) QFile::remove(path_);
  }
  // Not copyable: a copy would still delete the path after the other guard had released it.
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  const QString& Path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  QString path_;
};

// For "/d/a.PDF" this gives "/d/.~a.PDF.part". Staying in the target's folder keeps the later
// rename within one file system.
QString TempNameBeside(const QString& Target) {
  const QFileInfo Info(Target);
  return Info.absolutePath() + QStringLiteral("/.~") + Info.fileName() + QStringLiteral(".part");
}

// Gives Temp the name Target, replacing a file of that name.
void MoveInPlace(TempFileGuard& Temp, const QString& Target) {
  std::error_code Error;
  std::filesystem::rename(Temp.Path().toStdString(), Target.toStdString(), Error);
  // Thrown before Release, so the guard still deletes the temporary file.
  if (Error) throw EPdfError("Impossibile scrivere " + Target.toStdString() + ": " + Error.message());
  Temp.Release();
}

std::string ToStd(const QString& Text) { return Text.toStdString(); }

}  // namespace

QString ConvertToPdf(const QString& FileName) {
  QImage Picture;
  if (!Picture.load(FileName)) throw EPdfError("Immagine non leggibile: " + ToStd(FileName));
  const QFileInfo Info(FileName);
  // completeBaseName drops only the last extension: "scan.01.png" becomes "scan.01.PDF".
  const QString Target = Info.absolutePath() + QLatin1Char('/') + Info.completeBaseName() + QStringLiteral(".PDF");
  TempFileGuard Temp(TempNameBeside(Target));
  {
    // Writer and painter live only in this block, so the file is closed before MoveInPlace renames
    // it.
    QPdfWriter Writer(Temp.Path());
    Writer.setResolution(72);  // one pixel is one point
    // Without ExactMatch Qt may substitute a standard paper size that is close, such as A4 for 596
    // x 843 points, and the page would no longer match the pixels.
    Writer.setPageSize(QPageSize(QSizeF(Picture.width(), Picture.height()), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch));
    Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter Painter;
    if (!Painter.begin(&Writer)) throw EPdfError("Impossibile scrivere " + ToStd(Target));
    Painter.drawImage(QRectF(0, 0, Picture.width(), Picture.height()), Picture);
    if (!Painter.end()) throw EPdfError("Impossibile scrivere " + ToStd(Target));
  }
  MoveInPlace(Temp, Target);
  QFile::remove(FileName);
  return Target;
}

QString MergePdfFiles(IAppServices& Services, const QStringList& Files, QString Folder, QString BaseName,
                      const QString& TempPath) {
  if (Files.isEmpty()) return QString();
  if (BaseName.isEmpty()) BaseName = QStringLiteral("TEMP");
  if (Folder.isEmpty()) Folder = TempPath;

  // Every source is read before anything is written or deleted; the
  // objects stay alive until the output is written, since pages are copied
  // from them lazily.
  std::vector<std::unique_ptr<QPDF>> Sources;
  QPDF Output;
  Output.emptyPDF();
  QPDFPageDocumentHelper OutputPages(Output);
  try {
    for (const QString& File : Files) {
      auto Source = std::make_unique<QPDF>();
      // qpdf repairs some damaged files and reports that as warnings; these are silenced, and only
      // an exception stops the merge.
      Source->setSuppressWarnings(true);
      const std::string SourceName = ToStd(File);
      Source->processFile(SourceName.c_str());
      // The false argument appends each page at the end: files of 2 and 3 pages fill pages 1-2 and
      // 3-5.
      for (QPDFPageObjectHelper& Page : QPDFPageDocumentHelper(*Source).getAllPages())
        OutputPages.addPage(Page, false);
      Sources.push_back(std::move(Source));
    }
    // The PDF format requires the trailer's Info entry to be an indirect reference, hence
    // makeIndirectObject.
    QPDFObjectHandle Info = Output.makeIndirectObject(QPDFObjectHandle::newDictionary());
    Info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(kPdfAuthor));
    Info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(ToStd(BaseName)));
    Info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(kPdfCreator));
    Info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(kPdfProducer));
    Output.getTrailer().replaceKey("/Info", Info);
  } catch (const std::exception& Error) {
    throw EPdfError(std::string("PDF non leggibile: ") + Error.what());
  }

  TempFileGuard Temp(TempNameBeside(Folder + QLatin1Char('/') + BaseName + QStringLiteral(".PDF")));
  try {
    // The writer keeps the name's pointer until it writes.
    const std::string TempName = ToStd(Temp.Path());
    QPDFWriter Writer(Output, TempName.c_str());
    Writer.write();
  } catch (const std::exception& Error) {
    throw EPdfError(std::string("Impossibile scrivere il PDF: ") + Error.what());
  }
  // Called only once the merge is written whole. The name it answers is the one the file gets.
  const QString Target = RegisterDocumentFile(Services, Folder + QLatin1Char('/') + BaseName, QStringLiteral("PDF"),
                                              /*Overwrite=*/true, /*Ask=*/false);
  MoveInPlace(Temp, Target);

  // The target may itself be a source: merging A.PDF and B.PDF into A.PDF must delete only B.PDF,
  // as A.PDF now holds the result.
  const QString TargetAbsolute = QFileInfo(Target).absoluteFilePath();
  for (const QString& File : Files)
    if (QFileInfo(File).absoluteFilePath() != TargetAbsolute) QFile::remove(File);
  return Target;
}

}  // namespace arv
