// QtAppServices: the IAppServices of the program, on Qt widgets and the
// desktop: QMessageBox with the program's Italian captions and buttons,
// non-native QFileDialog choosers, QDesktopServices, the override cursor,
// and /proc for the process list.
//
// Threads: the user-interface thread (the one that owns the QApplication).
#pragma once

#include <QMessageBox>
#include <memory>

#include "app/store/app_services.h"
#include "app/ui/scanner.h"

class QWidget;

namespace arv {

// Dialog and button captions of the message boxes.
QString DialogCaption(MsgDlgType Type);
QString ButtonCaption(MsgDlgBtn Button);

class QtAppServices : public IAppServices {
 public:
  // Parent: the window over which boxes and choosers open (may be null).
  explicit QtAppServices(QWidget* Parent = nullptr) : parent_(Parent) {}

  void SetParent(QWidget* Parent) { parent_ = Parent; }

  // The box MessageDialog shows, built but not shown. Esc answers Cancel, else
  // No, else OK, whichever the box has first.
  std::unique_ptr<QMessageBox> BuildMessageBox(const QString& Text, MsgDlgType Type, MsgDlgButtons Buttons,
                                               MsgDlgBtn DefaultButton) const;
  // The answer of a box built by BuildMessageBox after it closed.
  static ModalResult ResultOf(const QMessageBox& Box);

  ModalResult MessageDialog(const QString& Text, MsgDlgType Type, MsgDlgButtons Buttons,
                            MsgDlgBtn DefaultButton) override;
  void Beep() override;
  QString ChooseOpenFile(const FileDialogRequest& Request) override;
  QStringList ChooseOpenFiles(const FileDialogRequest& Request) override;
  QString ChooseSaveFile(const FileDialogRequest& Request) override;
  QString ChooseFolder(const QString& Caption, const QString& Folder) override;
  bool OpenFile(const QString& Path) override;
  bool OpenUrl(const QString& Url) override;
  QDateTime Now() override;
  QList<ProcessInfo> Processes() override;
  void BeginBusyCursor() override;
  void EndBusyCursor() override;
  // ReadLinuxSystemFacts with the primary screen's size.
  SystemFacts GetSystemFacts() override;
  // The application clipboard's plain text.
  QString ClipboardText() override;
  // QInputDialog whose OK is enabled only while Valid accepts the text.
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                  const std::function<bool(const QString&)>& Valid) override;
  // A SaneScanner, made on first use.
  IScanner* Scanner() override;

 private:
  QWidget* parent_;
  std::unique_ptr<IScanner> scanner_;
};

// The processes listed in a /proc-shaped folder (one numeric folder per
// process with "comm" and an "exe" link). Unreadable entries keep what could
// be read; vanished ones are skipped.
QList<ProcessInfo> ListProcesses(const QString& ProcFolder);

}  // namespace arv
