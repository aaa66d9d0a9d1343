// MainFrameLogic: the state and rules of the main frame without its
// widgets: start-up (settings, MRU, system tables, settings upgrade, the
// automatic update check), the command line, New / Open / Save / Save as /
// Close / Exit, the MRU list, the window list and the shutdown order. The
// frame's widgets (TMainForm) implement IMainFrameView and forward their
// events here; tests drive this class with FakeAppServices and fake views
// and windows.
//
// Commands raise what fails inside them (engine, archive and file errors)
// after putting things back; the frame shows the error with ReportError.
//
// Threads: the user-interface thread.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QDate>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/dossier_window.h"
#include "app/shell/frame_services.h"
#include "app/shell/mru_list.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

inline constexpr const char* kProgramTitle = "Arvenia Superbonus";
inline constexpr const char* kVersionText = "v. 1.02g";
inline constexpr const char* kNewDossierName = "Nuovo documento";
inline constexpr const char* kDossierFilter = "Pratica RuzedUzeve (*.KQ7)";

// What the frame's widgets do for the logic.
class IMainFrameView {
 public:
  virtual ~IMainFrameView() = default;
  virtual void SetCaption(const QString& Caption) = 0;
  // Panel 0 hint, 1 version, 3 keyboard state.
  virtual void SetStatusText(int Panel, const QString& Text) = 0;
  virtual void HideSplash() = 0;
  virtual void Maximize() = 0;
  // Applies Context.UseSkins.
  virtual void ApplySkin() = 0;
  // Starts the one-shot timer that delivers the command line.
  virtual void StartTimerOpen() = 0;
  // The active dossier window; nullptr when none.
  virtual IDossierWindow* ActiveWindow() = 0;
  virtual void ActivateWindow(IDossierWindow* Window) = 0;
  // Refreshes the enabled state of the commands.
  virtual void UpdateItems() = 0;
  // Closes the frame as its close button does (through FormCloseQuery).
  virtual void CloseFrame() = 0;
  // Ends the program at once, before any dossier window exists.
  virtual void Terminate() = 0;
};

// Who asked Open and Save.
enum class OpenSender { btnApri, btnNuovo, btnMRUItem, TimerOpen };
enum class SaveSender { btnSalva, btnSalvaConNome };

// The state of a file dialog of the frame.
struct FileDialogState {
  QString InitialDir;
  QString FileName;
};

class MainFrameLogic : public FrameWindowEvents {
 public:
  // REQUIRES: every argument outlives the logic.
  MainFrameLogic(AppContext& Context, IAppServices& Services, IMainFrameView& View,
                 IDossierWindowFactory& Factory, IFrameServices& FrameServices);
  ~MainFrameLogic() override;
  MainFrameLogic(const MainFrameLogic&) = delete;
  MainFrameLogic& operator=(const MainFrameLogic&) = delete;

  // ---- start-up
  // Reads the settings and the MRU list (writing MAIN empty when missing),
  // creates TempPath (mode 0700) when missing, reads USESKIN. "Chiavi di
  // registro mancanti!" when system.ini lacks the program's keys.
  void FormCreate();
  // The first showing, with the program's arguments (without the program
  // name). False when the program ends here (no BinPath: the frame was
  // told to Terminate).
  bool FormShow(const QStringList& Arguments);
  // The command line, once, after the first showing.
  void TimerOpenTimer();

  // ---- commands
  void btnNuovoClick();
  // MruEntry: the entry chosen when Sender is btnMRUItem.
  void btnApriClick(OpenSender Sender, const QString& MruEntry = QString());
  // Saves Target (nullptr: the active window).
  void btnSalvaClick(SaveSender Sender, IDossierWindow* Target = nullptr);
  void btnChiudiClick();
  void btnEsciClick();
  void ShowHint(const QString& Hint);
  // The window list: the entry of the active window, and activating one.
  int btnWindowsGetData() const;
  void btnWindowsClick(int Index);

  // ---- shutdown
  // Asks every dossier window to close, last first; true when none is left.
  bool FormCloseQuery();
  // Writes the MRU list, deletes the subjects clipboard, frees the submenus.
  void FormDestroy();

  // Shows Error as the application's error box: an engine error with its
  // code and text, any other with its message.
  void ReportError(const std::exception& Error) override;
  static QString ErrorText(const std::exception& Error);

  // ---- FrameWindowEvents
  void WindowCreated(IDossierWindow* Window) override;
  void WindowDestroyed(IDossierWindow* Window) override;
  void SaveWindow(IDossierWindow* Window) override;
  void SaveWindowAs(IDossierWindow* Window) override;

  // ---- state
  // The dossier windows in creation order (child index).
  const std::vector<IDossierWindow*>& Windows() const { return windows_; }
  // DataPath + "/Nuovo documento.KQ7", or with n windows open
  // DataPath + "/Nuovo documento (n).KQ7".
  QString NewDossierPath() const;
  // The caption of a dossier: its file name without folder and without its
  // last four characters.
  static QString CaptionOf(const QString& Path);

  MruList btnMRUItem;
  QString cFileNameParametro;
  QString cFileFromNCD;
  FileDialogState OpenDialogMAIN, SaveDialogMAIN;
  // The dialog of the survey PDFs, reused by the import commands.
  FileDialogState OpenDialogVISURAPDF;
  QString HelpFile;
  QStringList Arguments;
  bool TimerOpenEnabled = false;

 private:
  void LoadMru();
  void OpenSystemTables();
  void RunUpdateCheck();

  AppContext& context_;
  IAppServices& services_;
  IMainFrameView& view_;
  IDossierWindowFactory& factory_;
  IFrameServices& frameServices_;
  std::vector<IDossierWindow*> windows_;
  std::unique_ptr<corvane::TCorvaneTable> comuni_, comuniForLookup_, soggettiCopia_;
};

// The rectangles of Count windows tiled in Area: side by side in columns
// (Vertical) or stacked in rows, each the same size, the last one taking
// what the division leaves.
std::vector<QRect> TileRects(const QRect& Area, int Count, bool Vertical);

// The automatic update check on the table AUTOUPDATE of SystemPath: an
// empty LASTUPDATE becomes Today with FREQUENZA 30 and nothing runs; with
// FREQUENZA >= 1 and at least FREQUENZA days since LASTUPDATE, BeforeRun
// runs, then Wizard, then LASTUPDATE becomes Today whatever the wizard did.
// Answers the wizard's setup file (empty when it did not run or found none).
QString AutomaticUpdateCheck(const QString& SystemPath, const QDate& Today, IFrameServices& Wizard,
                             const std::function<void()>& BeforeRun);

}  // namespace arv
