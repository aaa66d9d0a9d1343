// FakeAppServices: the IAppServices of tests. Every call is recorded in
// order; message boxes, choosers and desktop calls answer from scripts the
// test queues beforehand, and the clock and the process list are set by the
// test. A message box with no scripted answer answers its default button, a
// chooser with no scripted answer answers "cancelled".
//
// Threads: one test thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "app/store/app_services.h"

namespace arv {

struct FakeCall {
  QString Name;             // the IAppServices method
  QString Text;             // message text, caption, path or URL
  MsgDlgType Type = MsgDlgType::Information;
  MsgDlgButtons Buttons;
  MsgDlgBtn DefaultButton = MsgDlgBtn::Ok;
  FileDialogRequest Request;
};

class FakeAppServices : public IAppServices {
 public:
  FakeAppServices();

  // Scripts, consumed in order.
  void QueueAnswer(ModalResult Answer) { answers_.enqueue(Answer); }
  void QueueFile(const QString& Path) { files_.enqueue(QStringList{Path}); }
  void QueueFiles(const QStringList& Paths) { files_.enqueue(Paths); }
  void QueueFolder(const QString& Path) { folders_.enqueue(Path); }
  void SetOpenSucceeds(bool Succeeds) { openSucceeds_ = Succeeds; }
  void SetNow(const QDateTime& Now) { now_ = Now; }
  void Advance(qint64 Milliseconds) { now_ = now_.addMSecs(Milliseconds); }
  void SetProcesses(const QList<ProcessInfo>& Processes) { processes_ = Processes; }
  // The facts GetSystemFacts answers; until set, this machine's.
  void SetSystemFacts(const SystemFacts& Facts) { facts_ = Facts; }

  // What was called.
  const std::vector<FakeCall>& Calls() const { return calls_; }
  QStringList CallNames() const;
  // The message boxes only, in order.
  std::vector<FakeCall> Dialogs() const;
  // Their texts, in order.
  QStringList DialogTexts() const;
  int BusyDepth() const { return busyDepth_; }
  int PendingAnswers() const { return answers_.size(); }
  void ClearCalls() { calls_.clear(); }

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
  SystemFacts GetSystemFacts() override { return facts_ ? *facts_ : IAppServices::GetSystemFacts(); }
  // Recorded (Text: the address), then sent for real.
  HttpResponse Http(const HttpRequest& Request) override;
  // Recorded (Text: the program, then each argument on its own line); nothing
  // starts. Answers SetStartSucceeds' value.
  bool StartProgram(const QString& Program, const QStringList& Arguments) override;
  void SetStartSucceeds(bool Succeeds) { startSucceeds_ = Succeeds; }
  // Recorded; answers the text SetClipboardText set (empty at first).
  QString ClipboardText() override;
  void SetClipboardText(const QString& Text) { clipboard_ = Text; }
  // Recorded (Text: caption, prompt and the prefilled value, one a line).
  // Answers the queued inputs in order: a text the validator refuses is
  // recorded as "InputRefused" and the next one is tried, as a user typing
  // again; a queued cancel, or none left, cancels.
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                  const std::function<bool(const QString&)>& Valid) override;
  void QueueInput(const QString& Text) { inputs_.enqueue(Text); }
  void QueueInputCancel() { inputs_.enqueue(std::nullopt); }
  // The scanner SetScanner gave (null at first).
  IScanner* Scanner() override { return scanner_; }
  void SetScanner(IScanner* Scanner) { scanner_ = Scanner; }

 private:
  FakeCall& Record(const QString& Name, const QString& Text = {});
  QStringList NextFiles();

  std::vector<FakeCall> calls_;
  QQueue<ModalResult> answers_;
  QQueue<QStringList> files_;
  QQueue<QString> folders_;
  bool openSucceeds_ = true;
  QDateTime now_;
  QList<ProcessInfo> processes_;
  int busyDepth_ = 0;
  std::optional<SystemFacts> facts_;
  bool startSucceeds_ = true;
  QString clipboard_;
  QQueue<std::optional<QString>> inputs_;
  IScanner* scanner_ = nullptr;
};

}  // namespace arv
