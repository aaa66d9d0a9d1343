/*
 * Stands in for the application's services in tests. The methods here log their call through
 * Record and then answer from a queue or a preset value, so a test queues its answers first, runs
 * the code, and afterwards reads the log. An empty queue never blocks: it gives the default button
 * or a cancel.
 */
#include "app/testing/fake_app_services.h"

namespace arv {

// A fixed start time keeps results repeatable; the clock moves only through SetNow and Advance.
FakeAppServices::FakeAppServices() : now_(QDate(2021, 3, 4), QTime(10, 0)) {}

QStringList FakeAppServices::CallNames() const {
  QStringList names;
  for (const FakeCall& c : calls_) names << c.Name;
  return names;
}

// Returns copies, so the result stays usable after ClearCalls.
std::vector<FakeCall> FakeAppServices::Dialogs() const {
  std::vector<FakeCall> out;
  for (const FakeCall& c : calls_)
    if (c.Name == u"MessageDialog") out.push_back(c);
  return out;
}

QStringList FakeAppServices::DialogTexts() const {
  QStringList out;
  for (const FakeCall& c : Dialogs()) out << c.Text;
  return out;
}

// The reference points into calls_, and the next Record may move its elements. Fill in the extra
// fields before recording anything else.
FakeCall& FakeAppServices::Record(const QString& Name, const QString& Text) {
  calls_.push_back(FakeCall{Name, Text, {}, {}, MsgDlgBtn::Ok, {}});
  return calls_.back();
}

ModalResult FakeAppServices::MessageDialog(const QString& Text, MsgDlgType Type, MsgDlgButtons Buttons,
                                           MsgDlgBtn DefaultButton) {
  FakeCall& c = Record(QStringLiteral("MessageDialog"), Text);
  c.Type = Type;
  c.Buttons = Buttons;
  c.DefaultButton = DefaultButton;
  return answers_.isEmpty() ? ResultOfButton(DefaultButton) : answers_.dequeue();
}

void FakeAppServices::Beep() { Record(QStringLiteral("Beep")); }

// The three file choosers share this queue, so answers must be queued in the order the choosers
// open. A queued empty list acts as a cancel.
QStringList FakeAppServices::NextFiles() { return files_.isEmpty() ? QStringList{} : files_.dequeue(); }

QString FakeAppServices::ChooseOpenFile(const FileDialogRequest& Request) {
  Record(QStringLiteral("ChooseOpenFile"), Request.Caption).Request = Request;
  const QStringList files = NextFiles();
  // Takes the first path of the queued list; the others are dropped with it, not kept for the next
  // chooser.
  return files.isEmpty() ? QString() : files.front();
}

QStringList FakeAppServices::ChooseOpenFiles(const FileDialogRequest& Request) {
  Record(QStringLiteral("ChooseOpenFiles"), Request.Caption).Request = Request;
  return NextFiles();
}

QString FakeAppServices::ChooseSaveFile(const FileDialogRequest& Request) {
  Record(QStringLiteral("ChooseSaveFile"), Request.Caption).Request = Request;
  const QStringList files = NextFiles();
  return files.isEmpty() ? QString() : files.front();
}

QString FakeAppServices::ChooseFolder(const QString& Caption, const QString& Folder) {
  FakeCall& c = Record(QStringLiteral("ChooseFolder"), Caption);
  c.Request.Caption = Caption;
  c.Request.Folder = Folder;
  return folders_.isEmpty() ? QString() : folders_.dequeue();
}

bool FakeAppServices::OpenFile(const QString& Path) {
  Record(QStringLiteral("OpenFile"), Path);
  // OpenFile and OpenUrl share one preset outcome.
  return openSucceeds_;
}

bool FakeAppServices::OpenUrl(const QString& Url) {
  Record(QStringLiteral("OpenUrl"), Url);
  return openSucceeds_;
}

QDateTime FakeAppServices::Now() {
  Record(QStringLiteral("Now"));
  return now_;
}

QList<ProcessInfo> FakeAppServices::Processes() {
  Record(QStringLiteral("Processes"));
  return processes_;
}

void FakeAppServices::BeginBusyCursor() {
  Record(QStringLiteral("BeginBusyCursor"));
  ++busyDepth_;
}

void FakeAppServices::EndBusyCursor() {
  Record(QStringLiteral("EndBusyCursor"));
  // There is no lower limit: an end without a begin shows as a negative BusyDepth.
  --busyDepth_;
}

HttpResponse FakeAppServices::Http(const HttpRequest& Request) {
  Record(QStringLiteral("Http"), Request.Url);
  return IAppServices::Http(Request);
}

bool FakeAppServices::StartProgram(const QString& Program, const QStringList& Arguments) {
  Record(QStringLiteral("StartProgram"), (QStringList{Program} + Arguments).join(u'\n'));
  return startSucceeds_;
}

QString FakeAppServices::ClipboardText() {
  Record(QStringLiteral("ClipboardText"));
  return clipboard_;
}

bool FakeAppServices::InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                                 const std::function<bool(const QString&)>& Valid) {
  Record(QStringLiteral("InputQuery"), QStringList{Caption, Prompt, Value}.join(u'\n'));
  // With "x" and "12" queued and a validator that wants digits, the log gets InputQuery and then
  // InputRefused for "x", and the call returns true with "12". On a cancel Value keeps its
  // prefilled text.
  while (!inputs_.isEmpty()) {
    const std::optional<QString> answer = inputs_.dequeue();
    if (!answer) return false;
    if (Valid && !Valid(*answer)) {
      Record(QStringLiteral("InputRefused"), *answer);
      continue;
    }
    Value = *answer;
    return true;
  }
  return false;
}

}  // namespace arv
