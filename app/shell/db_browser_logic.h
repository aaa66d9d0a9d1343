// The table browser without widgets: its open dialog (starting in the given
// folder, else DataPath; "*.DAT" in any letter case), opening the chosen
// file as a table of its folder through OpenDossierTable in the given
// session (none: the default one), and the caption with the file's name and
// record count. The table is opened on a fresh component and takes the
// place of the one shown only once it is open, so a file that fails (a
// damaged table raises the engine's error, shown with its code and text)
// leaves the caption, the table shown and the file as they were.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TCorvaneSession;
class TCorvaneTable;
}  // namespace corvane

namespace arv {

inline constexpr const char* kBrowserCaption = "Database Browser";
// Qt's form of the dialog's filter "DAT|*.DAT", matching any letter case.
inline constexpr const char* kBrowserFilter = "DAT (*.[Dd][Aa][Tt])";

class DBBrowserLogic {
 public:
  // REQUIRES: Context, Services and Session (when given) outlive the logic.
  DBBrowserLogic(const AppContext& Context, IAppServices& Services, const QString& InitialDir,
                 corvane::TCorvaneSession* Session);
  ~DBBrowserLogic();

  // The showing: the dialog starts in DataPath when no folder was given.
  void FormShow();
  // "Apri": the open dialog, then OpenTable on the chosen file. False when
  // nothing was chosen or the table did not open.
  bool btnApriClick();
  // Opens Path; an error is shown and false answered.
  bool OpenTable(const QString& Path);

  const QString& Caption() const { return caption_; }
  // The table shown; nullptr before the first open.
  corvane::TCorvaneTable* Table() const { return table_.get(); }
  // Called after the table shown changed (the grid takes the new one).
  std::function<void()> OnTableChanged;

  // The open dialog's folder.
  QString InitialDir;
  corvane::TCorvaneSession* Session;
  bool lResult = false;

 private:
  const AppContext& context_;
  IAppServices& services_;
  std::unique_ptr<corvane::TCorvaneTable> table_;
  QString caption_ = QString::fromLatin1(kBrowserCaption);
};

class IDossierWindow;

// The folder the frame's browser starts in: the working folder of Active,
// or none without a dossier window.
QString BrowserInitialFolder(IDossierWindow* Active);

// "Database Browser [" + FileName + " - " + Count (Italian thousands) + " records]".
QString BrowserCaption(const QString& FileName, long long Count);

}  // namespace arv
