// SaneScanner: the IScanner of the program, over SANE. SANE devices have
// no dialog of their own, so Enable shows ours, non-modal: "Acquisisci
// pagina" scans one page, or every page of a feeder until no document
// remains, "Fine" (or closing it) disables the source. Pages are read on a
// worker thread, so the user interface never waits on the device.
//
// Threads: the user-interface thread; only the worker touches the open
// device while a scan runs, and Disable waits for it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

#include "app/ui/scanner.h"

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace arv {

// One SANE frame's bytes as a picture: gray (1, 8 or 16 bits) or RGB (8
// or 16 bits) in one pass; Dpi sets the dots per metre. A null image for
// other frames or too few bytes.
// Format: 0 gray, 1 RGB (SANE_FRAME_GRAY, SANE_FRAME_RGB).
QImage SaneFrameToImage(int Format, int Depth, int PixelsPerLine, int BytesPerLine, int Lines,
                        const QByteArray& Bytes, double Dpi);

class SaneScanner : public IScanner {
  Q_OBJECT

 public:
  // DialogParent: the window the dialog belongs to (may be null).
  explicit SaneScanner(QWidget* DialogParent = nullptr);
  ~SaneScanner() override;

  QStringList Sources() override;
  bool Enable(int Index) override;
  bool IsEnabled() const override { return handle_ != nullptr; }
  void Disable() override;

  // "Acquisisci pagina": starts a scan on the worker unless one runs.
  void Acquire();
  bool IsScanning() const { return scanning_; }
  // The dialog while a source is enabled, else null.
  QDialog* Dialog() const { return dialog_; }

 private:
  void Scan();  // on the worker
  void ScanFinished(const QString& Error);
  void StopWorker();
  void ShowCount();

  QWidget* parent_;
  bool initialised_ = false;
  QList<QByteArray> devices_;
  QStringList names_;
  void* handle_ = nullptr;  // SANE_Handle
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  bool scanning_ = false;
  int pages_ = 0;
  int session_ = 0;  // drops what a worker of a closed source still sends
  QPointer<QDialog> dialog_;
  QLabel* count_ = nullptr;
  QPushButton* acquire_ = nullptr;
};

}  // namespace arv
