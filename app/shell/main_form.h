// TMainForm: the main frame, a QMainWindow whose QMdiArea holds the dossier
// windows, over MainFrameLogic. It gives the frame objects their widgets
// (the progress bar in status panel 2, the "Windows aperte" list, the cover
// panel), the File and "Fi&nestra" menus and toolbar, the four status
// panels, the splash screen and TimerOpen, and forwards every event to the
// logic, showing what a command raises as an error box.
//
// Threads: the user-interface thread.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "app/shell/frame_services.h"
#include "app/shell/main_frame_logic.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QSplashScreen;
class QTimer;

namespace arv {

class FrameMenus;
class FrameToolsLogic;
class IDocumentServices;
class IFrameTools;
class StandInDossierWindow;
struct FrameChildState;

class TMainForm : public QMainWindow, public IMainFrameView, public IDossierWindowFactory {
  Q_OBJECT

 public:
  // REQUIRES: every argument outlives the form.
  TMainForm(AppContext& Context, IAppServices& Services, IFrameServices& FrameServices);
  ~TMainForm() override;

  // Creation and first showing with the program's arguments; false when the
  // program ends here (the settings are missing).
  bool Start(const QStringList& Arguments, bool ShowSplash);

  MainFrameLogic& Logic() { return *logic_; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  QLabel* StatusPanel(int Panel) const;
  QProgressBar* cxProgressBar1() const { return progressBar_; }
  QWidget* cxGroupBoxNASCONDI() const { return cover_; }
  QMenu* btnWindows() const { return windowsMenu_; }
  QMenu* FileMenu() const { return fileMenu_; }
  // The command menus and toolbar items (named QActions).
  FrameMenus* Menus() const { return menus_; }
  // The frame's children as the commands see them.
  FrameChildState ChildState();
  bool Terminated() const { return terminated_; }

  // ---- IMainFrameView
  void SetCaption(const QString& Caption) override { setWindowTitle(Caption); }
  void SetStatusText(int Panel, const QString& Text) override;
  void HideSplash() override;
  void Maximize() override;
  void ApplySkin() override;
  void StartTimerOpen() override;
  IDossierWindow* ActiveWindow() override;
  void ActivateWindow(IDossierWindow* Window) override;
  void UpdateItems() override;
  void CloseFrame() override { close(); }
  void Terminate() override { terminated_ = true; }

  // ---- IDossierWindowFactory
  // Through the maker when one is set, else the stand-in.
  IDossierWindow* CreateDossierWindow() override;
  void SetDossierWindowMaker(DossierWindowMaker Maker) { windowMaker_ = std::move(Maker); }
  // The base-text and check-list chooser behind "Crea nuovo testo base ..."
  // and "Crea nuova check list ..." (off without one).
  void SetTemplateChooser(TemplateChooser Chooser);

  // Runs a command, showing what it raises.
  void Guarded(const std::function<void()>& Command);
  void TileWindows(bool Vertical);

 protected:
  void closeEvent(QCloseEvent* Event) override;
  // Status tips are the application's hints (ShowHint).
  bool event(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  class SplashGuardServices;
  class ProgressBarObject;
  class WindowListObject;
  class CoverPanelObject;

  void BuildMenus();
  void BuildFileSubmenus();
  // The chooser in Mode from the frame's menu; a new file opens in its editor.
  void RunTemplateChooser(TemplateChooserMode Mode);
  // The create items of the folder submenus are on with a chooser.
  void EnableCreateItems();
  void RebuildFileSubmenusLater();
  void ConnectTools();
  void BuildStatusBar();
  void RebuildMruMenu();
  void PlaceCover();

  AppContext& context_;
  IFrameServices& frameServices_;
  std::unique_ptr<SplashGuardServices> services_;
  std::unique_ptr<IFrameTools> tools_;
  std::unique_ptr<FrameToolsLogic> toolsLogic_;
  std::unique_ptr<IDocumentServices> documents_;
  std::unique_ptr<MainFrameLogic> logic_;
  std::unique_ptr<ProgressBarObject> progressObject_;
  std::unique_ptr<WindowListObject> windowListObject_;
  std::unique_ptr<CoverPanelObject> coverObject_;
  QMdiArea* mdiArea_ = nullptr;
  QLabel* panels_[4] = {};
  QProgressBar* progressBar_ = nullptr;
  QWidget* cover_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* mruMenu_ = nullptr;
  QMenu* windowsMenu_ = nullptr;
  FrameMenus* menus_ = nullptr;
  QMetaObject::Connection focusConnection_;
  QAction *salva_ = nullptr, *salvaConNome_ = nullptr, *chiudi_ = nullptr;
  QList<QAction*> windowActions_;
  QTimer* timerOpen_ = nullptr;
  QPointer<QSplashScreen> splash_;
  bool terminated_ = false;
  bool destroyed_ = false;
  DossierWindowMaker windowMaker_;
  TemplateChooser templateChooser_;
};

}  // namespace arv
