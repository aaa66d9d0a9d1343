/*
 * Serves the application's requests for dialogs, choosers, clipboard, process list and scanner
 * with Qt calls. A message box makes a round trip: BuildMessageBox stamps its buttons with their
 * enum value, MessageDialog runs the box modally, and ResultOf reads the stamp off the clicked
 * button. The choosers return an empty string or list when the user cancels. The windows opened
 * here take the current parent_, while the scanner is created on the first request and then kept.
 */
#include "app/ui/qt_app_services.h"

#include "app/ui/sane_scanner.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace arv {

namespace {

// BuildMessageBox walks this array, so a button missing from it would be dropped without notice
// even when the caller asks for it.
constexpr MsgDlgBtn kButtonOrder[] = {MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::Ok, MsgDlgBtn::Cancel};

QMessageBox::ButtonRole RoleOf(MsgDlgBtn Button) {
  switch (Button) {
    case MsgDlgBtn::Yes: return QMessageBox::YesRole;
    case MsgDlgBtn::No: return QMessageBox::NoRole;
    case MsgDlgBtn::Ok: return QMessageBox::AcceptRole;
    case MsgDlgBtn::Cancel: return QMessageBox::RejectRole;
  }
  return QMessageBox::InvalidRole;
}

QMessageBox::Icon IconOf(MsgDlgType Type) {
  switch (Type) {
    case MsgDlgType::Warning: return QMessageBox::Warning;
    case MsgDlgType::Error: return QMessageBox::Critical;
    case MsgDlgType::Information: return QMessageBox::Information;
    case MsgDlgType::Confirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// Dynamic property that carries a MsgDlgBtn, as an int, from BuildMessageBox to ResultOf. Buttons
// added by caption and role have no standard button value to be recognised by.
const char kButtonProperty[] = "arvModalButton";

QFileDialog::Options DialogOptions() { return QFileDialog::DontUseNativeDialog; }

}  // namespace

QString DialogCaption(MsgDlgType Type) {
  switch (Type) {
    case MsgDlgType::Warning: return QStringLiteral("Attenzione");
    case MsgDlgType::Error: return QStringLiteral("Errore");
    case MsgDlgType::Information: return QStringLiteral("Informazione");
    case MsgDlgType::Confirmation: return QStringLiteral("Conferma");
  }
  return {};
}

QString ButtonCaption(MsgDlgBtn Button) {
  switch (Button) {
    case MsgDlgBtn::Yes: return QStringLiteral("&Si");
    case MsgDlgBtn::No: return QStringLiteral("&No");
    case MsgDlgBtn::Ok: return QStringLiteral("OK");
    case MsgDlgBtn::Cancel: return QStringLiteral("Annulla");
  }
  return {};
}

std::unique_ptr<QMessageBox> QtAppServices::BuildMessageBox(const QString& Text, MsgDlgType Type,
                                                            MsgDlgButtons Buttons, MsgDlgBtn DefaultButton) const {
  auto box = std::make_unique<QMessageBox>(parent_);
  box->setIcon(IconOf(Type));
  box->setWindowTitle(DialogCaption(Type));
  // Without this Qt guesses the format, and a message that happens to contain markup would be
  // rendered as rich text.
  box->setTextFormat(Qt::PlainText);
  QString text = Text;
  // The replacement works in place, hence the copy of the const Text. "a\r\nb" becomes "a\nb"; a
  // lone "\r" stays.
  box->setText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  QPushButton* escape = nullptr;
  QPushButton* no = nullptr;
  QPushButton* ok = nullptr;
  for (MsgDlgBtn b : kButtonOrder) {
    if (!Buttons.testFlag(ButtonFlag(b))) continue;
    QPushButton* button = box->addButton(ButtonCaption(b), RoleOf(b));
    button->setProperty(kButtonProperty, static_cast<int>(b));
    if (b == DefaultButton) box->setDefaultButton(button);
    if (b == MsgDlgBtn::Cancel) escape = button;
    if (b == MsgDlgBtn::No) no = button;
    if (b == MsgDlgBtn::Ok) ok = button;
  }
  // With Yes and No, Esc means No. With Yes alone nothing is found here, and QMessageBox falls
  // back to its own rule, which takes the only button.
  if (!escape) escape = no ? no : ok;
  if (escape) box->setEscapeButton(escape);
  return box;
}

ModalResult QtAppServices::ResultOf(const QMessageBox& Box) {
  const QAbstractButton* clicked = Box.clickedButton();
  if (!clicked) return ModalResult::None;
  const QVariant b = clicked->property(kButtonProperty);
  // A button without the stamp gives an invalid variant. Converted regardless, it would read as 0
  // and pass for whichever MsgDlgBtn has that value.
  if (!b.isValid()) return ModalResult::None;
  return ResultOfButton(static_cast<MsgDlgBtn>(b.toInt()));
}

ModalResult QtAppServices::MessageDialog(const QString& Text, MsgDlgType Type, MsgDlgButtons Buttons,
                                         MsgDlgBtn DefaultButton) {
  std::unique_ptr<QMessageBox> box = BuildMessageBox(Text, Type, Buttons, DefaultButton);
  // The box must outlive exec, because the answer is read from it afterwards.
  box->exec();
  return ResultOf(*box);
}

void QtAppServices::Beep() { QApplication::beep(); }

QString QtAppServices::ChooseOpenFile(const FileDialogRequest& Request) {
  // Folder "/a" and FileName "b.pdf" start the chooser on "/a/b.pdf"; an absolute FileName wins
  // over Folder.
  return QFileDialog::getOpenFileName(parent_, Request.Caption, QDir(Request.Folder).filePath(Request.FileName),
                                      Request.Filter, nullptr, DialogOptions());
}

QStringList QtAppServices::ChooseOpenFiles(const FileDialogRequest& Request) {
  return QFileDialog::getOpenFileNames(parent_, Request.Caption, Request.Folder, Request.Filter, nullptr,
                                       DialogOptions());
}

QString QtAppServices::ChooseSaveFile(const FileDialogRequest& Request) {
  QFileDialog dialog(parent_, Request.Caption, Request.Folder, Request.Filter);
  dialog.setOptions(DialogOptions());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added only when the typed name has no extension: with suffix "pdf", "report" comes back as
  // "report.pdf". The static save chooser offers no such setting, hence the dialog object.
  dialog.setDefaultSuffix(Request.DefaultSuffix);
  if (!Request.FileName.isEmpty()) dialog.selectFile(Request.FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString QtAppServices::ChooseFolder(const QString& Caption, const QString& Folder) {
  return QFileDialog::getExistingDirectory(parent_, Caption, Folder, DialogOptions() | QFileDialog::ShowDirsOnly);
}

bool QtAppServices::OpenFile(const QString& Path) {
  if (!QFileInfo::exists(Path)) return false;
  // True means that the desktop took the request, not that a program managed to show the file.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}

bool QtAppServices::OpenUrl(const QString& Url) {
  // Accepts what people type: a bare host name without a scheme is completed to a web address.
  const QUrl url = QUrl::fromUserInput(Url);
  return url.isValid() && QDesktopServices::openUrl(url);
}

QDateTime QtAppServices::Now() { return QDateTime::currentDateTime(); }

QList<ProcessInfo> QtAppServices::Processes() { return ListProcesses(QStringLiteral("/proc")); }

// Override cursors form a stack, so each call needs its own EndBusyCursor; one too few leaves the
// wait cursor on.
void QtAppServices::BeginBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtAppServices::EndBusyCursor() { QApplication::restoreOverrideCursor(); }

SystemFacts QtAppServices::GetSystemFacts() {
  SystemFacts facts = ReadLinuxSystemFacts();
  // Without a screen the two fields keep what ReadLinuxSystemFacts gave them. The size is in
  // device-independent pixels, so a scaled display reports less than its physical resolution.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    facts.ScreenWidth = screen->size().width();
    facts.ScreenHeight = screen->size().height();
  }
  return facts;
}

QList<ProcessInfo> ListProcesses(const QString& ProcFolder) {
  QList<ProcessInfo> out;
  const QDir proc(ProcFolder);
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    // Drops the other folders of /proc: "self" fails the conversion, "1234" passes.
    if (!numeric || pid <= 0) continue;
    QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
    if (!comm.open(QIODevice::ReadOnly)) continue;  // the process ended meanwhile
    ProcessInfo info;
    info.Pid = pid;
    // The kernel ends comm with a newline, which trimmed removes.
    info.Name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    info.Executable = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
    // The kernel cuts comm to 15 characters, so the executable's file name is preferred. The link
    // target is empty when it cannot be read, as for another user's process, and then the comm
    // name stays.
    if (!info.Executable.isEmpty()) info.Name = QFileInfo(info.Executable).fileName();
    out.append(info);
  }
  return out;
}

QString QtAppServices::ClipboardText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr ? clipboard->text() : QString();
}

bool QtAppServices::InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                               const std::function<bool(const QString&)>& Valid) {
  QInputDialog dialog(parent_);
  dialog.setWindowTitle(Caption);
  dialog.setLabelText(Prompt);
  dialog.setTextValue(Value);
  if (Valid) {
    const auto check = [&dialog, &Valid](const QString& Text) {
      // The button is looked up on each call, and nothing happens if it is not found; the Valid
      // test after exec therefore has the last word.
      if (auto* box = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setEnabled(Valid(Text));
    };
    QObject::connect(&dialog, &QInputDialog::textValueChanged, &dialog, check);
    check(Value);
  }
  // A rejected text gives the same false as a cancelled dialog, and in both cases Value keeps what
  // the caller passed in.
  if (dialog.exec() != QDialog::Accepted || (Valid && !Valid(dialog.textValue()))) return false;
  Value = dialog.textValue();
  return true;
}

IScanner* QtAppServices::Scanner() {
  // This object keeps ownership, so callers must not delete the result. A later SetParent does not
  // reach a scanner that already exists.
  if (!scanner_) scanner_ = std::make_unique<SaneScanner>(parent_);
  return scanner_.get();
}

}  // namespace arv
