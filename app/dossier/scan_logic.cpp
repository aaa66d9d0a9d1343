/*
 * Runs one acquisition as a small state machine driven by a timer. ButtonClick picks a source and
 * starts it; Tick enables the scanner, waits until it is disabled again and then builds the PDF,
 * while the scanner's signals deliver pages in between. Pages are kept as bitmaps in a temporary
 * folder until the PDF is written. Success, failure, cancelling and destruction all end in
 * Release, which detaches the scanner and removes that folder.
 */
#include "app/dossier/scan_logic.h"

#include <QDir>
#include <QFile>
#include <exception>

#include "app/dossier/attachment_name.h"
#include "app/dossier/scan_pdf.h"
#include "app/store/message_boxes.h"

namespace arv {

// Tries counters from 1 until a name is free, so gaps are filled: with tag "X", owner 42 and pages
// 001 and 003 present, the result is "X00042-PAG002.PDF". The widths are minimums; longer numbers
// are not cut. The name is not reserved, so the file should be written soon after.
QString NextScanFileName(const QString& WorkFolder, int OwnerId, const QString& Tag) {
  const QString owner = Tag + QStringLiteral("%1").arg(OwnerId, 5, 10, QChar(u'0')) + QStringLiteral("-PAG");
  for (int n = 1;; ++n) {
    const QString name = owner + QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')) + QStringLiteral(".PDF");
    if (!QFile::exists(WorkFolder + u'/' + name)) return name;
  }
}

ScanLogic::ScanLogic(IAppServices& Services, IScanPage& Page, QString WorkFolder, QString TempPath)
    : services_(Services), page_(Page), folder_(std::move(WorkFolder)), tempPath_(std::move(TempPath)) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &ScanLogic::Tick);
}

ScanLogic::~ScanLogic() { Release(); }

void ScanLogic::ButtonClick() {
  if (TimerActive()) return;  // an acquisition is under way
  IScanner* scanner = services_.Scanner();
  const QStringList sources = scanner != nullptr ? scanner->Sources() : QStringList();
  int source = -1;
  if (sources.isEmpty()) {
    ShowInfo(services_, QString::fromUtf8(kNoScanner));
    return;
  }
  // A single source needs no chooser. The chooser's -1 ends the click without a message.
  source = sources.size() == 1 ? 0 : page_.ChooseScannerSource(sources);
  if (source < 0 || source >= sources.size()) return;
  source_ = source;
  scanner_ = scanner;
  state_ = QStringLiteral("start");
  timer_.start();
}

void ScanLogic::Tick() {
  // Stopped during the work so that a slow step, or one that runs its own event loop, is not
  // entered again by the next tick. It restarts below only if the state still calls for it.
  timer_.stop();
  if (state_ == QLatin1String("start")) {
    Start();
  } else if (state_ == QLatin1String("scan")) {
    // A scanner object that has been destroyed counts as finished, so the pages already stored
    // still become a PDF.
    if (scanner_.isNull() || !scanner_->IsEnabled()) state_ = QStringLiteral("done");
  } else if (state_ == QLatin1String("done")) {
    // Set before building, so the check below leaves the timer stopped whatever the outcome.
    state_ = QStringLiteral("idle");
    BusyCursor busy(services_);
    BuildPdf();
  }
  // "error" and "idle" stop the timer.
  if (state_ == QLatin1String("start") || state_ == QLatin1String("scan") || state_ == QLatin1String("done"))
    timer_.start();
}

void ScanLogic::Start() {
  if (source_ < 0 || scanner_.isNull()) {
    state_ = QStringLiteral("error");
    return;
  }
  pages_ = std::make_unique<QTemporaryDir>(QDir(tempPath_).filePath(QStringLiteral("scansione-XXXXXX")));
  if (!pages_->isValid()) {
    Fail(QStringLiteral("Impossibile creare la cartella temporanea delle pagine"));
    return;
  }
  pageFiles_.clear();
  // The connections are kept for Release to cut. The scanner belongs to the services and is used
  // again, so a connection left behind would deliver later pages twice.
  connections_ << connect(scanner_, &IScanner::PageAcquired, this, &ScanLogic::StorePage);
  connections_ << connect(scanner_, &IScanner::Failed, this, &ScanLogic::Fail);
  if (!scanner_->Enable(source_)) {
    Fail(QStringLiteral("Impossibile aprire lo scanner selezionato"));
    return;
  }
  state_ = QStringLiteral("scan");
}

// Accepts pages only in state "scan". Files are numbered from the pages already stored,
// PAG00001.bmp first, and a page joins the list only once it is saved.
void ScanLogic::StorePage(const QImage& Page) {
  if (!pages_ || state_ != QLatin1String("scan")) return;
  const QString file = pages_->filePath(QStringLiteral("PAG%1.bmp").arg(pageFiles_.size() + 1, 5, 10, QChar(u'0')));
  // 24 bits per pixel, the resolution kept.
  if (!Page.convertToFormat(QImage::Format_RGB888).save(file, "BMP")) {
    Fail(QStringLiteral("Impossibile salvare la pagina acquisita"));
    return;
  }
  pageFiles_ << file;
}

void ScanLogic::BuildPdf() {
  lastFile_.clear();
  int owner = 0;
  QString tag;
  // The owner is asked for now, not at the click, so the PDF goes to the page on show when
  // scanning ends. Without pages or an owner nothing is written.
  if (!pageFiles_.isEmpty() && page_.ScanOwner(owner, tag)) {
    const QString target = folder_ + u'/' + NextScanFileName(folder_, owner, tag);
    try {
      WriteScanPdf(pageFiles_, page_.ScanQuality(), target);
      lastFile_ = target;
    } catch (const std::exception& error) {
      ShowError(services_, QString::fromLocal8Bit(error.what()));
    }
  }
  // Only after the PDF is written, because this deletes the bitmaps it is made from.
  Release();
  if (!lastFile_.isEmpty()) page_.ReloadScanList();
}

// Cleans up and settles the state before showing the message, so events handled while it is on
// display find no acquisition under way.
void ScanLogic::Fail(const QString& Message) {
  Release();
  state_ = QStringLiteral("error");
  timer_.stop();
  ShowError(services_, Message);
}

// The state is empty until the first click. An earlier "error" also returns to "idle" here.
void ScanLogic::Cancel() {
  if (state_.isEmpty() || state_ == QLatin1String("idle")) return;
  Release();
  timer_.stop();
  state_ = QStringLiteral("idle");
}

void ScanLogic::Release() {
  // Signals are cut before the scanner is disabled, so nothing it emits while closing reaches this
  // object. Calling Release again is harmless, as each step allows for nothing being left.
  for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
  connections_.clear();
  if (!scanner_.isNull() && scanner_->IsEnabled()) scanner_->Disable();
  pageFiles_.clear();
  pages_.reset();  // removes the folder and its pages
}

}  // namespace arv
