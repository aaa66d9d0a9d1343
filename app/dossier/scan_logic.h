// ScanLogic: scanning pages into a PDF attachment of the page on show.
// The scanner button asks the services' IScanner for its sources (none:
// a message; several: the chooser), then a one-second timer walks the
// states "start" (enable the source, which shows its dialog), "scan"
// (until the source is no longer enabled) and "done" (build the PDF),
// ending "idle"; "error" when the source could not be enabled or failed.
// Pages wait in a private folder under TempPath, removed on every path.
//
// Threads: the user-interface thread.
#pragma once

#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/store/app_services.h"
#include "app/ui/scanner.h"

namespace arv {

inline constexpr const char* kNoScanner = "Impossibile continuare. Nessuno scanner installato";

// What the scan needs of the window.
class IScanPage {
 public:
  virtual ~IScanPage() = default;
  // The device chooser ("Scansione documenti"): the chosen index or -1.
  virtual int ChooseScannerSource(const QStringList& Sources) = 0;
  // The owner of the page on show: false when it has none.
  virtual bool ScanOwner(int& OwnerId, QString& Tag) = 0;
  // The page's picture quality (its track bar, 1 to 100).
  virtual int ScanQuality() = 0;
  // Reloads the page's list.
  virtual void ReloadScanList() = 0;
};

// The name of the next scan of the owner: tag + five-digit id + "-PAG" +
// the first free three-digit counter from 1 + ".PDF", in WorkFolder.
QString NextScanFileName(const QString& WorkFolder, int OwnerId, const QString& Tag);

class ScanLogic : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: the arguments outlive the logic.
  ScanLogic(IAppServices& Services, IScanPage& Page, QString WorkFolder, QString TempPath);
  ~ScanLogic() override;

  // The scanner buttons.
  void ButtonClick();
  // One tick of the timer (the timer calls it; tests call it directly).
  void Tick();
  // Drops an acquisition under way: source disabled, pages removed, "idle".
  void Cancel();

  const QString& State() const { return state_; }
  int Source() const { return source_; }
  bool TimerActive() const { return timer_.isActive(); }
  // The private folder of the pages under way ("" when none) and the
  // pages in it.
  QString PageFolder() const { return pages_ ? pages_->path() : QString(); }
  int PageCount() const { return pageFiles_.size(); }
  // The PDF the last acquisition wrote ("" when none).
  const QString& LastFile() const { return lastFile_; }

 private:
  void Start();
  void BuildPdf();
  void StorePage(const QImage& Page);
  void Fail(const QString& Message);
  void Release();

  IAppServices& services_;
  IScanPage& page_;
  QString folder_, tempPath_;
  QString state_;
  int source_ = -1;
  QTimer timer_;
  QPointer<IScanner> scanner_;
  QList<QMetaObject::Connection> connections_;
  std::unique_ptr<QTemporaryDir> pages_;
  QStringList pageFiles_;
  QString lastFile_;
};

}  // namespace arv
