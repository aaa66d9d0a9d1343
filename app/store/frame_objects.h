// The objects of the main frame that other parts of the program use
// directly: the program-wide progress bar, the list of open dossier windows
// and the cover panel shown while a dossier window is built. Each is an
// interface; the Recording* classes are plain stand-ins that keep the state
// they are given (and a log of the calls), used until the main frame gives
// them widgets, and by tests.
//
// Threads: the user-interface thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace arv {

class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual void SetPosition(int Position) = 0;
  virtual void SetMaximum(int Maximum) = 0;
  virtual void SetVisible(bool Visible) = 0;
};

// "Windows aperte": (caption, dossier window) pairs in the order added.
class IWindowList {
 public:
  virtual ~IWindowList() = default;
  virtual void AddWindow(const QString& Caption, QObject* Window) = 0;
  virtual void RemoveWindow(QObject* Window) = 0;
  virtual void RenameWindow(QObject* Window, const QString& Caption) = 0;
};

class ICoverPanel {
 public:
  virtual ~ICoverPanel() = default;
  virtual void SetVisible(bool Visible) = 0;
};

class RecordingProgressBar : public IProgressBar {
 public:
  void SetPosition(int Value) override;
  void SetMaximum(int Value) override;
  void SetVisible(bool Value) override;
  int Position = 0;
  int Maximum = 100;
  bool Visible = false;
  QStringList Log;  // "Position 3", "Maximum 10", "Visible 1"
};

class RecordingWindowList : public IWindowList {
 public:
  struct Entry {
    QString Caption;
    QPointer<QObject> Window;
  };
  void AddWindow(const QString& Caption, QObject* Window) override;
  void RemoveWindow(QObject* Window) override;
  void RenameWindow(QObject* Window, const QString& Caption) override;
  QStringList Captions() const;
  QList<Entry> Entries;
};

class RecordingCoverPanel : public ICoverPanel {
 public:
  void SetVisible(bool Value) override;
  bool Visible = false;
  int Shown = 0;  // how many times it was made visible
};

}  // namespace arv
