// IAppServices: the one seam through which the application reaches the user
// and the machine: message boxes and the beep, file and folder choosers,
// opening a file or a web address, the clock, the process list and the busy
// cursor. Logic classes take an IAppServices& and never show a dialog or
// read the clock themselves, so that tests drive them through
// FakeAppServices (app/testing) with scripted answers; the program uses
// QtAppServices (app/ui).
//
// Threads: called from the user-interface thread only.
#pragma once

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/store/http_client.h"
#include "app/store/system_facts.h"

namespace arv {

class IScanner;  // app/ui/scanner.h

// The kind of a message box; it gives the caption and the icon.
enum class MsgDlgType { Warning, Error, Information, Confirmation };

// Buttons in the order of the class library's enumeration (Yes, No, OK,
// Cancel = 0 to 3): callers pass a default button by that number.
enum class MsgDlgBtn { Yes = 0, No = 1, Ok = 2, Cancel = 3 };

enum class MsgDlgButton : unsigned { Yes = 1u << 0, No = 1u << 1, Ok = 1u << 2, Cancel = 1u << 3 };
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgButton)

inline MsgDlgButton ButtonFlag(MsgDlgBtn b) { return static_cast<MsgDlgButton>(1u << static_cast<unsigned>(b)); }

// What a modal box answers. None: closed without a choice where no Cancel
// button exists.
enum class ModalResult { None, Ok, Cancel, Yes, No };

// The answer of choosing Button.
inline ModalResult ResultOfButton(MsgDlgBtn Button) {
  switch (Button) {
    case MsgDlgBtn::Yes: return ModalResult::Yes;
    case MsgDlgBtn::No: return ModalResult::No;
    case MsgDlgBtn::Ok: return ModalResult::Ok;
    case MsgDlgBtn::Cancel: return ModalResult::Cancel;
  }
  return ModalResult::None;
}

// One request for a file chooser. Filter is in Qt's form
// ("Testi (*.rtf *.pdf);;Tutti i file (*)").
struct FileDialogRequest {
  QString Caption;
  QString Folder;
  QString FileName;
  QString Filter;
  QString DefaultSuffix;
};

struct ProcessInfo {
  qint64 Pid = 0;
  QString Name;         // the executable's name, without its folder
  QString Executable;   // full path when readable, else empty
};

struct FileVersion {
  int Major = 0, Minor = 0, Release = 0, Build = 0;
};

class IAppServices {
 public:
  virtual ~IAppServices() = default;

  // A modal message box; Text is shown as given. REQUIRES: DefaultButton is
  // one of Buttons.
  virtual ModalResult MessageDialog(const QString& Text, MsgDlgType Type, MsgDlgButtons Buttons,
                                    MsgDlgBtn DefaultButton) = 0;
  // The system's default beep.
  virtual void Beep() = 0;

  // Choosers answer the chosen path(s), or empty when the user cancelled.
  virtual QString ChooseOpenFile(const FileDialogRequest& Request) = 0;
  virtual QStringList ChooseOpenFiles(const FileDialogRequest& Request) = 0;
  virtual QString ChooseSaveFile(const FileDialogRequest& Request) = 0;
  virtual QString ChooseFolder(const QString& Caption, const QString& Folder) = 0;

  // Hand a file or a web address to the desktop; false when that failed.
  virtual bool OpenFile(const QString& Path) = 0;
  virtual bool OpenUrl(const QString& Url) = 0;

  // The local time now.
  virtual QDateTime Now() = 0;

  // The processes running on the machine.
  virtual QList<ProcessInfo> Processes() = 0;

  // Busy cursor: calls nest; the cursor is normal again when every Begin has
  // its End. Use BusyCursor below rather than calling these directly.
  virtual void BeginBusyCursor() = 0;
  virtual void EndBusyCursor() = 0;

  // The version of the executable Path: "a.b.c.d" in the text file
  // Path + ".version" beside it. False (Version unchanged) when unreadable.
  virtual bool GetFileVersionNumbers(const QString& Path, FileVersion& Version);

  // The machine's facts for the system information (ReadLinuxSystemFacts;
  // the program's services add the primary screen's size).
  virtual SystemFacts GetSystemFacts();

  // One HTTP request (PerformHttp with the settings of system.ini).
  virtual HttpResponse Http(const HttpRequest& Request);
  // Starts Program with Arguments, detached and without a shell; false when
  // it could not start.
  virtual bool StartProgram(const QString& Program, const QStringList& Arguments);
  // The clipboard's plain text; empty when it holds none (the default, for
  // services without a clipboard).
  virtual QString ClipboardText();
  // An input box with Caption, Prompt and Value prefilled. Its OK accepts
  // only a text Valid accepts (any text when Valid is empty). True with
  // Value set on OK, false (Value unchanged) on cancel; the default, for
  // services without a user, cancels.
  virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                          const std::function<bool(const QString&)>& Valid);
  // The scanning service; null when the services have none (the default).
  virtual IScanner* Scanner();
};

// Shows the busy cursor for the lifetime of the guard.
class BusyCursor {
 public:
  explicit BusyCursor(IAppServices& Services) : services_(Services) { services_.BeginBusyCursor(); }
  ~BusyCursor() { services_.EndBusyCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  IAppServices& services_;
};

}  // namespace arv

Q_DECLARE_OPERATORS_FOR_FLAGS(arv::MsgDlgButtons)
