// IScanner: the scanning service of the application services. It lists
// the sources by product name, enables one (which shows its own
// non-modal dialog), delivers each acquired page as a QImage whose dots
// per metre carry the scan resolution, and says when the source is no
// longer enabled (the user closed its dialog). SaneScanner is the real
// one; FakeScanner scripts sources and pages for tests.
//
// Threads: the user-interface thread; signals arrive there too.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace arv {

class IScanner : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~IScanner() override = default;

  // The product names of the sources (vendor and model).
  virtual QStringList Sources() = 0;
  // Opens source Index and shows its dialog, without waiting; false (and
  // nothing enabled) when the source cannot be opened.
  // REQUIRES: 0 <= Index < Sources().size().
  virtual bool Enable(int Index) = 0;
  // True while the enabled source's dialog is open.
  virtual bool IsEnabled() const = 0;
  // Closes the source and its dialog; Closed follows when it was enabled.
  virtual void Disable() = 0;

 signals:
  void PageAcquired(const QImage& Page);
  void Failed(const QString& Message);
  void Closed();
};

// Sources and pages given by the test: Enable delivers nothing by itself;
// Feed emits the queued pages; Close stands for the user's "Fine".
class FakeScanner : public IScanner {
  Q_OBJECT

 public:
  using IScanner::IScanner;
  QStringList Sources() override { return SourceNames; }
  bool Enable(int Index) override {
    EnabledIndex = Index;
    enabled_ = CanEnable;
    return enabled_;
  }
  bool IsEnabled() const override { return enabled_; }
  void Disable() override {
    if (!enabled_) return;
    enabled_ = false;
    emit Closed();
  }
  // Emits Pages one by one, as a source would.
  void Feed(const QList<QImage>& Pages) {
    for (const QImage& page : Pages) emit PageAcquired(page);
  }
  void Fail(const QString& Message) { emit Failed(Message); }

  QStringList SourceNames;
  bool CanEnable = true;
  int EnabledIndex = -1;

 private:
  bool enabled_ = false;
};

}  // namespace arv
