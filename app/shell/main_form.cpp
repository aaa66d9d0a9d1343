/*
 * Joins the main window's widgets to logic objects that know no widgets. Menu and toolbar actions
 * run through Guarded into MainFrameLogic, FrameToolsLogic or SendDossierCommand, and the logic
 * reaches back through the interfaces this form implements and through the small adapters it
 * registers in the context. Nearly everything is given the services wrapped by
 * SplashGuardServices. The constructor builds the parts in order of dependence, Start runs the
 * create and show steps, and closeEvent or the destructor runs the destroy step once. UpdateItems
 * recomputes which commands are enabled whenever the focus or the active document window changes.
 */
#include "app/shell/main_form.h"

#include "app/shell/about_form.h"
#include "app/shell/assistenza_form.h"
#include "app/shell/auto_update_form.h"
#include "app/shell/consenso_ticket_form.h"
#include "app/shell/faq_form.h"
#include "app/shell/online_commands.h"
#include "app/shell/db_browser_form.h"
#include "app/shell/frame_commands.h"
#include "app/shell/frame_menus.h"
#include "app/shell/frame_tools.h"
#include "app/shell/info_sistema_form.h"
#include "app/shell/model_editor_forms.h"
#include "app/store/program_info.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSplashScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/shell/frame_commands.h"
#include "app/shell/frame_menus.h"
#include "app/shell/stand_in_dossier_window.h"
#include "app/shell/tool_windows.h"
#include "app/store/frame_objects.h"
#include "app/ui/skin.h"
#include "app/ui/professionals_register.h"
#include "app/ui/other_interventions.h"
#include "app/ui/suppliers_table.h"
#include "app/ui/document_services_maker.h"

namespace arv {

// The program's services with the splash screen hidden before any dialog.
class TMainForm::SplashGuardServices : public IAppServices {
 public:
  // Made in the form's own initializer list, while the form is still under construction, so it may
  // only keep the references here and must not call into the form.
  SplashGuardServices(IAppServices& Inner, TMainForm& Form) : inner_(Inner), form_(Form) {}
  ModalResult MessageDialog(const QString& Text, MsgDlgType Type, MsgDlgButtons Buttons,
                            MsgDlgBtn DefaultButton) override {
    // Closed first, so that the splash picture can't lie over a dialog that waits for an answer.
    // The file, folder and input dialogs below do the same; calls that ask the user nothing are
    // passed straight on.
    form_.HideSplash();
    return inner_.MessageDialog(Text, Type, Buttons, DefaultButton);
  }
  void Beep() override { inner_.Beep(); }
  QString ChooseOpenFile(const FileDialogRequest& Request) override {
    form_.HideSplash();
    return inner_.ChooseOpenFile(Request);
  }
  QStringList ChooseOpenFiles(const FileDialogRequest& Request) override {
    form_.HideSplash();
    return inner_.ChooseOpenFiles(Request);
  }
  QString ChooseSaveFile(const FileDialogRequest& Request) override {
    form_.HideSplash();
    return inner_.ChooseSaveFile(Request);
  }
  QString ChooseFolder(const QString& Caption, const QString& Folder) override {
    form_.HideSplash();
    return inner_.ChooseFolder(Caption, Folder);
  }
  bool OpenFile(const QString& Path) override { return inner_.OpenFile(Path); }
  bool OpenUrl(const QString& Url) override { return inner_.OpenUrl(Url); }
  QDateTime Now() override { return inner_.Now(); }
  QList<ProcessInfo> Processes() override { return inner_.Processes(); }
  void BeginBusyCursor() override { inner_.BeginBusyCursor(); }
  void EndBusyCursor() override { inner_.EndBusyCursor(); }
  SystemFacts GetSystemFacts() override { return inner_.GetSystemFacts(); }
  HttpResponse Http(const HttpRequest& Request) override { return inner_.Http(Request); }
  bool StartProgram(const QString& Program, const QStringList& Arguments) override {
    return inner_.StartProgram(Program, Arguments);
  }
  QString ClipboardText() override { return inner_.ClipboardText(); }
  IScanner* Scanner() override { return inner_.Scanner(); }
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                  const std::function<bool(const QString&)>& Valid) override {
    form_.HideSplash();
    return inner_.InputQuery(Caption, Prompt, Value, Valid);
  }

 private:
  IAppServices& inner_;
  TMainForm& form_;
};

class TMainForm::ProgressBarObject : public IProgressBar {
 public:
  explicit ProgressBarObject(QProgressBar* Bar) : bar_(Bar) {}
  void SetPosition(int Position) override { bar_->setValue(Position); }
  void SetMaximum(int Maximum) override { bar_->setMaximum(Maximum); }
  void SetVisible(bool Visible) override { bar_->setVisible(Visible); }

 private:
  QProgressBar* bar_;
};

// "Windows aperte": the entries, and one checkable item per entry.
class TMainForm::WindowListObject : public RecordingWindowList {
 public:
  WindowListObject(TMainForm& Form) : form_(Form) {}
  void AddWindow(const QString& Caption, QObject* Window) override {
    // The base class changes Entries first, because Rebuild makes the menu from that list.
    // Removing and renaming keep the same order.
    RecordingWindowList::AddWindow(Caption, Window);
    Rebuild();
  }
  void RemoveWindow(QObject* Window) override {
    RecordingWindowList::RemoveWindow(Window);
    Rebuild();
  }
  void RenameWindow(QObject* Window, const QString& Caption) override {
    RecordingWindowList::RenameWindow(Window, Caption);
    Rebuild();
  }
  // btnWindowsGetData: the entry of the active window is checked.
  void CheckActive(QObject* Active) {
    // Entries and actions_ are paired by position, which holds because Rebuild fills actions_ in
    // the order of Entries. The second bound covers a moment when the two lengths differ.
    for (int i = 0; i < Entries.size() && i < actions_.size(); ++i) actions_[i]->setChecked(Entries[i].Window == Active);
  }

 private:
  void Rebuild() {
    QMenu* menu = form_.windowsMenu_;
    // Deletion is deferred because the action being removed may be the one whose triggered signal
    // is still running.
    for (QAction* action : actions_) menu->removeAction(action), action->deleteLater();
    actions_.clear();
    for (const Entry& entry : Entries) {
      QAction* action = menu->addAction(entry.Caption);
      action->setCheckable(true);
      // The guarded pointer becomes null when the window is destroyed, and the cast below then
      // gives null, so a late click does nothing.
      QPointer<QObject> window = entry.Window;
      QObject::connect(action, &QAction::triggered, &form_, [this, window] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window.data())) form_.mdiArea_->setActiveSubWindow(sub);
      });
      actions_ << action;
    }
    menu->setEnabled(!Entries.isEmpty());
  }

  TMainForm& form_;
  QList<QAction*> actions_;
};

class TMainForm::CoverPanelObject : public ICoverPanel {
 public:
  explicit CoverPanelObject(TMainForm& Form) : form_(Form) {}
  void SetVisible(bool Visible) override {
    // Placed before it is shown, so it doesn't appear first at an old position.
    form_.PlaceCover();
    form_.cover_->setVisible(Visible);
    if (Visible) {
      form_.cover_->raise();
      // Paints at once instead of at the next turn of the event loop, which may not come until the
      // work being covered is over.
      form_.cover_->repaint();
    }
  }

 private:
  TMainForm& form_;
};

// Members are initialized in the order of their declaration in the class, whatever the order
// written here, so services_ has to stay declared before tools_, which dereferences it.
TMainForm::TMainForm(AppContext& Context, IAppServices& Services, IFrameServices& FrameServices)
    : context_(Context),
      frameServices_(FrameServices),
      services_(std::make_unique<SplashGuardServices>(Services, *this)),
      tools_(std::make_unique<ModelEditorTools>(*services_)) {
  setObjectName(QStringLiteral("MainForm"));
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdiArea_);
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { UpdateItems(); });

  // A child of the area itself and not of its viewport, where the document windows live, so it can
  // be raised above all of them.
  cover_ = new QLabel(QStringLiteral("Apertura del documento in corso..."), mdiArea_);
  cover_->setObjectName(QStringLiteral("cxGroupBoxNASCONDI"));
  static_cast<QLabel*>(cover_)->setAlignment(Qt::AlignCenter);
  cover_->setAutoFillBackground(true);
  cover_->hide();

  // The order of the next steps matters: the status bar creates the progress bar that
  // ProgressBarObject wraps, the logic must exist before the menus whose handlers call it, and
  // BuildMenus creates the submenu that WindowListObject fills.
  BuildStatusBar();
  logic_ = std::make_unique<MainFrameLogic>(Context, *services_, *this, *this, FrameServices);
  BuildMenus();

  progressObject_ = std::make_unique<ProgressBarObject>(progressBar_);
  windowListObject_ = std::make_unique<WindowListObject>(*this);
  coverObject_ = std::make_unique<CoverPanelObject>(*this);
  // The context receives plain pointers to objects this form owns; the destructor takes them back
  // before those objects go.
  context_.SetProgressBar(progressObject_.get());
  context_.SetWindowList(windowListObject_.get());
  context_.SetCoverPanel(coverObject_.get());

  timerOpen_ = new QTimer(this);
  timerOpen_->setSingleShot(true);
  // The short single shot returns control to the event loop first, so pending events are handled
  // before TimerOpenTimer runs.
  timerOpen_->setInterval(100);
  connect(timerOpen_, &QTimer::timeout, this, [this] { Guarded([this] { logic_->TimerOpenTimer(); }); });
  resize(1024, 720);
  // A dossier window is active for the services while no dialog is over
  // the frame (the register of professionals, for one).
  frameServices_.SetActiveDossierWindow(
      [this] { return QApplication::activeModalWidget() != nullptr ? nullptr : ActiveWindow(); });
}

TMainForm::~TMainForm() {
  // The installed function captures this form, so it is replaced by an empty one before anything
  // is torn down.
  frameServices_.SetActiveDossierWindow({});
  // No enabling while the frame goes.
  disconnect(focusConnection_);
  // Deleting the windows below changes the active one, which would otherwise call UpdateItems on a
  // form that is half gone. Clearing menus_ makes UpdateItems return at once if it is still
  // reached by another way.
  disconnect(mdiArea_, nullptr, this, nullptr);
  menus_ = nullptr;
  // The windows were given references to the logic, the services and the context, so they are
  // deleted here while those are alive. Left to the base class, they would go after this form's
  // members. The list is a copy and isn't disturbed by the deletions.
  for (QMdiSubWindow* sub : mdiArea_->subWindowList()) delete sub;
  // Skipped when closeEvent has already run it, so the destroy step happens once whether the
  // window was closed or just deleted.
  if (!destroyed_) logic_->FormDestroy();
  context_.SetProgressBar(nullptr);
  context_.SetWindowList(nullptr);
  context_.SetCoverPanel(nullptr);
}

// Returns true only if FormShow succeeded and the program was not terminated on the way. The
// splash is optional, and the rest runs the same without it.
bool TMainForm::Start(const QStringList& Arguments, bool ShowSplash) {
  if (ShowSplash) {
    QPixmap picture(420, 180);
    picture.fill(QColor(0x1F, 0x4E, 0x8C));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QString::fromLatin1(kProgramTitle));
    font.setPointSize(10);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QString::fromLatin1(kVersionText));
    painter.end();
    splash_ = new QSplashScreen(picture);
    // Closing also deletes the picture, whether the timer, a dialog or a failed start closes it.
    splash_->setAttribute(Qt::WA_DeleteOnClose);
    splash_->show();
    // The splash is the timer's context object, so if it was closed and deleted earlier, the timer
    // does nothing.
    QTimer::singleShot(2000, splash_, &QWidget::close);
  }
  // Stays false if a step below throws, since Guarded reports the exception and returns normally.
  bool started = false;
  setWindowIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  Guarded([&] {
    logic_->FormCreate();
    // Without the program's folder the start ends before the window is ever shown.
    if (context_.BinPath.isEmpty()) {
      Terminate();
      return;
    }
    show();
    started = logic_->FormShow(Arguments);
    BuildFileSubmenus();
  });
  // A failed start doesn't leave the picture up for the rest of its two seconds.
  if (!started) HideSplash();
  RebuildMruMenu();
  UpdateItems();
  return started && !terminated_;
}

// Null outside 0 to 3, which SetStatusText takes as nothing to do.
QLabel* TMainForm::StatusPanel(int Panel) const { return Panel >= 0 && Panel < 4 ? panels_[Panel] : nullptr; }

void TMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  panels_[0] = new QLabel(bar);
  // The stretch factor gives this panel the width left over by the three fixed ones, which are 65,
  // 155 and 40 pixels wide.
  bar->addWidget(panels_[0], 1);
  panels_[1] = new QLabel(bar);
  panels_[1]->setFixedWidth(65);
  panels_[1]->setAlignment(Qt::AlignCenter);
  bar->addPermanentWidget(panels_[1]);
  panels_[2] = new QLabel(bar);
  panels_[2]->setFixedWidth(155);
  // The third panel carries no text of its own; the layout makes its label hold the progress bar.
  auto* layout = new QVBoxLayout(panels_[2]);
  layout->setContentsMargins(2, 2, 2, 2);
  progressBar_ = new QProgressBar(panels_[2]);
  progressBar_->setObjectName(QStringLiteral("cxProgressBar1"));
  progressBar_->setTextVisible(false);
  progressBar_->setMaximumHeight(14);
  progressBar_->hide();
  layout->addWidget(progressBar_);
  bar->addPermanentWidget(panels_[2]);
  panels_[3] = new QLabel(QStringLiteral("INS"), bar);
  panels_[3]->setFixedWidth(40);
  panels_[3]->setAlignment(Qt::AlignCenter);
  bar->addPermanentWidget(panels_[3]);
}

void TMainForm::BuildMenus() {
  fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
  QToolBar* tools = addToolBar(QStringLiteral("Toolbar"));
  tools->setObjectName(QStringLiteral("Toolbar"));
  tools->setMovable(false);
  // Wraps each command in Guarded, so that an exception is reported and doesn't travel into Qt's
  // event handling. Run is copied into the connection and outlives this function.
  const auto command = [this](QMenu* Menu, const QString& Caption, std::function<void()> Run) {
    QAction* action = Menu->addAction(Caption);
    connect(action, &QAction::triggered, this, [this, Run] { Guarded(Run); });
    return action;
  };
  QAction* nuovo = command(fileMenu_, QStringLiteral("Nuovo documento"), [this] { logic_->btnNuovoClick(); });
  nuovo->setShortcut(QKeySequence::New);
  QAction* apri =
      command(fileMenu_, QStringLiteral("&Apri documento ..."), [this] { logic_->btnApriClick(OpenSender::btnApri); });
  apri->setShortcut(QKeySequence::Open);
  chiudi_ = command(fileMenu_, QStringLiteral("&Chiudi documento"), [this] { logic_->btnChiudiClick(); });
  fileMenu_->addSeparator();
  salva_ = command(fileMenu_, QStringLiteral("&Salva"), [this] { logic_->btnSalvaClick(SaveSender::btnSalva); });
  salva_->setShortcut(QKeySequence::Save);
  salvaConNome_ = command(fileMenu_, QStringLiteral("Salva con &nome ..."),
                          [this] { logic_->btnSalvaClick(SaveSender::btnSalvaConNome); });
  fileMenu_->addSeparator();
  QAction* esci = command(fileMenu_, QStringLiteral("&Esci"), [this] { logic_->btnEsciClick(); });
  fileMenu_->addSeparator();
  mruMenu_ = fileMenu_->addMenu(QStringLiteral("Documenti recenti"));
  // The recent documents are listed again each time the menu opens, so the entries match the
  // logic's list at that moment.
  connect(fileMenu_, &QMenu::aboutToShow, this, [this] { RebuildMruMenu(); });
  tools->addAction(nuovo);
  tools->addAction(apri);
  tools->addAction(salva_);
  QAction* beforeEsci = tools->addSeparator();
  tools->addAction(esci);

  QMenu* finestra = menuBar()->addMenu(QStringLiteral("Fi&nestra"));
  command(finestra, QStringLiteral("Finestre affiancate orizzontalmente"), [this] { TileWindows(false); });
  command(finestra, QStringLiteral("Finestre affiancate verticalmente"), [this] { TileWindows(true); });
  command(finestra, QStringLiteral("Finestre in cascata"), [this] { mdiArea_->cascadeSubWindows(); });
  windowsMenu_ = finestra->addMenu(QStringLiteral("Windows aperte"));
  windowsMenu_->setEnabled(false);
  connect(windowsMenu_, &QMenu::aboutToShow, this, [this] {
    IDossierWindow* active = ActiveWindow();
    windowListObject_->CheckActive(active ? active->Object() : nullptr);
  });

  menus_ = new FrameMenus(menuBar(), finestra->menuAction(), tools, beforeEsci, this);
  menus_->Trigger = [this](const QString& Item, const QString& Description) {
    // The state is taken when the item is triggered, so the command goes to the document window
    // that is current then.
    Guarded([&] { SendDossierCommand(ChildState(), Item, Description); });
  };
  connect(menus_->Item(QStringLiteral("siOPERAZIONI"))->menu(), &QMenu::aboutToShow, this,
          [this] { menus_->siOPERAZIONIPopup(ChildState()); });
  // Looks up items in menus_ and connects to them, so FrameMenus has to be complete by now.
  ConnectTools();
  focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateItems(); });
}

// Runs from Start after FormShow and again through RebuildFileSubmenusLater when template files
// change. Both the listing and the enabling must be repeated, as newly made actions don't carry
// over the earlier states.
void TMainForm::BuildFileSubmenus() {
  menus_->AggiungiMenu(FileSubmenu::ModificaTestiBase, context_.TestiPath, QStringLiteral("RTF"));
  menus_->AggiungiMenu(FileSubmenu::ComponiTestiBase, context_.TestiPath, QStringLiteral("RTF"),
                       QStringLiteral("PDF"));
  menus_->AggiungiMenu(FileSubmenu::ModificaCheckList, context_.SystemPath + QStringLiteral("/CHECKLIST"),
                       QStringLiteral("DAT"));
  // The base-text editor and the choosers come with their own windows.
  for (QAction* action : menus_->FileMenu(FileSubmenu::ModificaTestiBase)->actions())
    action->setEnabled(tools_->Available(FrameTool::BaseTextEditor));
  for (QAction* action : menus_->FileMenu(FileSubmenu::ModificaCheckList)->actions())
    if (!action->objectName().isEmpty()) action->setEnabled(false);
  // Comes last because the loop above has just switched off every named item of the check-list
  // menu, the create items included; this turns those back on if a chooser is set.
  EnableCreateItems();
}

void TMainForm::EnableCreateItems() {
  // Both names are looked up in both submenus, and a pair that doesn't exist gives null and is
  // passed over.
  for (const char* name : {"btnCreaNuovoTestoBase", "btnCreaNuovaCHL"})
    for (FileSubmenu submenu : {FileSubmenu::ModificaTestiBase, FileSubmenu::ModificaCheckList})
      if (QAction* create = menus_->FileMenu(submenu)->findChild<QAction*>(QLatin1String(name)))
        create->setEnabled(bool(templateChooser_));
}

// After the command that asked for it: the command may be one of the
// submenus' own items.
void TMainForm::RebuildFileSubmenusLater() {
  // The zero timer fires once control is back in the event loop, when the triggering action is no
  // longer in use. With the form as context it is dropped if the form goes first.
  QTimer::singleShot(0, this, [this] { BuildFileSubmenus(); });
}

void TMainForm::SetTemplateChooser(TemplateChooser Chooser) {
  templateChooser_ = std::move(Chooser);
  EnableCreateItems();
}

// Does nothing without a chooser. Otherwise the file it returns is opened for editing straight
// away: a check list through the tools logic, a base text only if its editor is available.
void TMainForm::RunTemplateChooser(TemplateChooserMode Mode) {
  if (!templateChooser_) return;
  const QString path =
      templateChooser_(context_, *services_, Mode, nullptr, [this](TemplateFolder) { RebuildFileSubmenusLater(); }, this);
  // An empty path, or one where no file exists, leaves nothing to open.
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  if (Mode == TemplateChooserMode::NewCheckList)
    toolsLogic_->btnModificaCHLClick(path, QFileInfo(path).completeBaseName(), IsDeveloperMode());
  else if (tools_->Available(FrameTool::BaseTextEditor))
    tools_->Open(FrameTool::BaseTextEditor, path);
}

void TMainForm::ConnectTools() {
  toolsLogic_ = std::make_unique<FrameToolsLogic>(context_, *services_, *tools_);
  // The branches are tried in order. Composing hands the file's description to the current
  // document window with an empty item name. In the check-list menu an empty Name marks a file
  // entry, while the two create items are recognized by their names.
  menus_->FileTrigger = [this](FileSubmenu Submenu, const FileButton& Button) {
    Guarded([&] {
      if (Submenu == FileSubmenu::ComponiTestiBase)
        SendDossierCommand(ChildState(), QString(), Button.Description);
      else if (Submenu == FileSubmenu::ModificaCheckList && Button.Name.isEmpty())
        toolsLogic_->btnModificaCHLClick(Button.Description, Button.Caption, IsDeveloperMode());
      else if (Button.Name == QLatin1String("btnCreaNuovaCHL"))
        RunTemplateChooser(TemplateChooserMode::NewCheckList);
      else if (Button.Name == QLatin1String("btnCreaNuovoTestoBase"))
        RunTemplateChooser(TemplateChooserMode::NewBaseText);
    });
  };
  const auto on = [this](const char* Item, std::function<void()> Run) {
    connect(menus_->Item(QLatin1String(Item)), &QAction::triggered, this, [this, Run] { Guarded(Run); });
  };
  on("btnHelp", [this] { toolsLogic_->btnHelpClick(); });
  on("btnModificaCILAS_Modello", [this] { toolsLogic_->btnModificaCILASClick(false); });
  on("btnModificaCILAS_Soggetti", [this] { toolsLogic_->btnModificaCILASClick(true); });
  on("btnManuale", [this] { toolsLogic_->OpenWebPage(WebPage::Manuale); });
  on("btnUltimeNovita", [this] { toolsLogic_->OpenWebPage(WebPage::UltimeNovita); });
  on("btnNormativa", [this] { toolsLogic_->OpenWebPage(WebPage::Normativa); });
  // The document subsystem's services when the program installed them.
  documents_ = std::make_unique<FrameDocumentServices>(
      *services_, this, DocumentServicesMakerSet() ? MakeDocumentServices(context_, *services_, this) : nullptr);
  on("btnImpostazioni", [this] {
    // When the settings window reports a folder, both the open and the save dialog start from it
    // at once, without a restart.
    ShowSettings(context_, *services_, *documents_, ActiveWindow(), this, [this](const QString& Path) {
      logic_->OpenDialogMAIN.InitialDir = logic_->SaveDialogMAIN.InitialDir = Path;
    });
    // Read again after the window has closed, so that a change made there takes effect.
    LoadCurrencyText(context_.SystemPath);
  });
  on("btnComuni", [this] { ShowComuniTable(context_, *services_, this); });
  on("btnCalcolaCompensiExt", [this] { ShowFeeCalculator(context_, *services_, *documents_, ActiveWindow(), this); });
  on("btnDatabaseBrowser",
     [this] { ShowTableBrowser(context_, *services_, BrowserInitialFolder(ActiveWindow()), nullptr, this); });
  on("btnInfoSistema", [this] { ShowSystemInfo(context_, *services_, this); });
  on("btnAbout", [this] { ShowAbout(*services_, this); });
  // Shared by the update item and the support ticket command. The number of open document windows
  // is counted when the search is started, not when the menus are built.
  const auto updateSearch = [this] {
    ManualUpdateSearch(context_, *services_, int(mdiArea_->subWindowList().size()),
                       [this] { return ShowUpdateWizard(context_, *services_, false, this); });
  };
  on("btnRicercaAggiornamentiInternet", updateSearch);
  on("btnAssistenza", [this, updateSearch] {
    SupportTicketCommand(*services_, updateSearch, [this] { ShowSupportTicketWizard(context_, *services_, this); });
  });
  on("btnAssistenzaRemota",
     [this] { StartRemoteSupport(*services_, [this](bool Remote) { return ShowTicketConsent(*services_, Remote, this); }); });
  on("btnConsultaFAQ", [this] { ShowFaq(context_, *services_, this); });
  // Hidden rather than greyed when there is no remote support command to run.
  menus_->Item(QStringLiteral("btnAssistenzaRemota"))->setVisible(!RemoteSupportCommand().isEmpty());
  menus_->Item(QStringLiteral("btnConsultaFAQ"))->setText(QStringLiteral("Consulta le F.A.Q. (") + WebHost() + u')');
  // Items whose windows come with later work stay off until then.
  for (const char* item : {"btnTabellaProfessionisti", "btnTabellaFornitori"})
    menus_->Item(QLatin1String(item))->setEnabled(false);
  // The register of professionals comes with the opener the program sets.
  on("btnTabellaProfessionisti", [this] { OpenProfessionalsRegister(context_, *services_, nullptr, this); });
  // Overrides the disabling just above. Availability is asked here, while the constructor builds
  // the menus, and ConnectTools doesn't ask again, so the opener has to be set before the form is
  // created. The two tables below follow the same rule.
  menus_->Item(QStringLiteral("btnTabellaProfessionisti"))->setEnabled(ProfessionalsRegisterAvailable());
  // The suppliers table comes with the opener the program sets.
  on("btnTabellaFornitori", [this] { OpenSuppliersTable(context_, *services_, false, this); });
  menus_->Item(QStringLiteral("btnTabellaFornitori"))->setEnabled(SuppliersTableAvailable());
  // The catalogue of other bonuses comes with the opener the program sets.
  on("btnAltriInterventi", [this] { OpenOtherInterventionsTable(context_, *services_, this); });
  menus_->Item(QStringLiteral("btnAltriInterventi"))->setEnabled(OtherInterventionsTableAvailable());
  // Worked out again at each opening, since developer mode may change while the program runs; the
  // call after it sets the state until the first opening.
  connect(menus_->Item(QStringLiteral("siSTRUMENTI"))->menu(), &QMenu::aboutToShow, this, [this] {
    menus_->Item(QStringLiteral("siMODIFICACILAS"))->setVisible(FrameToolsLogic::CILASMenuVisible(IsDeveloperMode()));
  });
  menus_->Item(QStringLiteral("siMODIFICACILAS"))->setVisible(FrameToolsLogic::CILASMenuVisible(IsDeveloperMode()));
}

// The third member is null when there is no current window and also when the current one is not a
// document window, so users of the state must be ready for a window without a document interface.
FrameChildState TMainForm::ChildState() {
  QMdiSubWindow* current = mdiArea_->currentSubWindow();
  return {static_cast<int>(mdiArea_->subWindowList().size()), current, dynamic_cast<IDossierWindow*>(current)};
}

void TMainForm::RebuildMruMenu() {
  mruMenu_->clear();
  const QStringList& entries = logic_->btnMRUItem.Entries();
  for (int i = 0; i < entries.size(); ++i) {
    // A copy of its own, because the handler below runs later, when the logic's list may have
    // changed.
    const QString path = entries.at(i);
    // The first entry reads "&1" and its path, which makes the digit its access key. The path is
    // inserted last, so a "%1" inside a folder name isn't taken for a placeholder.
    QAction* action = mruMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
    connect(action, &QAction::triggered, this,
            [this, path] { Guarded([this, path] { logic_->btnApriClick(OpenSender::btnMRUItem, path); }); });
  }
  mruMenu_->setEnabled(!entries.isEmpty());
}

void TMainForm::SetStatusText(int Panel, const QString& Text) {
  if (QLabel* label = StatusPanel(Panel)) label->setText(Text);
}

void TMainForm::Maximize() {
  // Without a window manager the state alone changes nothing: the frame
  // takes the screen's free area itself.
  if (QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::HideSplash() {
  if (splash_) splash_->close();
}

// The namespace is needed: the bare name would find this member and not the free function.
void TMainForm::ApplySkin() { arv::ApplySkin(context_); }

void TMainForm::StartTimerOpen() { timerOpen_->start(); }

IDossierWindow* TMainForm::ActiveWindow() {
  // The current window even while the frame itself is not active.
  return dynamic_cast<IDossierWindow*>(mdiArea_->currentSubWindow());
}

void TMainForm::ActivateWindow(IDossierWindow* Window) {
  // A cast across from the interface to the widget class; null, or a window that is no MDI
  // subwindow, is ignored.
  if (auto* sub = dynamic_cast<QMdiSubWindow*>(Window)) mdiArea_->setActiveSubWindow(sub);
}

// Starts from the present state of each item, lets UpdateItemStates change the map, then writes it
// back to the menus and to the three file actions held here. An item the rules leave alone
// therefore keeps its state, and one with no action enters as enabled.
void TMainForm::UpdateItems() {
  if (menus_ == nullptr) return;
  QHash<QString, bool> enabled;
  for (const char* item : kUpdatedItems) {
    const QAction* action = menus_->Item(QLatin1String(item));
    enabled[QLatin1String(item)] = action ? action->isEnabled() : true;
  }
  enabled[QStringLiteral("btnSalva")] = salva_->isEnabled();
  enabled[QStringLiteral("btnSalvaConNome")] = salvaConNome_->isEnabled();
  enabled[QStringLiteral("btnChiudi")] = chiudi_->isEnabled();
  // Cut needs the focus in the text editor of one of the window's controls.
  QWidget* focus = QApplication::focusWidget();
  // An edit field counts only inside the document area; one in a toolbar or another window doesn't
  // allow cutting.
  const bool inEditor = focus && mdiArea_->isAncestorOf(focus) &&
                        (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                         qobject_cast<QPlainTextEdit*>(focus));
  UpdateItemStates(ChildState(), inEditor, enabled);
  menus_->ApplyEnabled(enabled);
  salva_->setEnabled(enabled.value(QStringLiteral("btnSalva")));
  salvaConNome_->setEnabled(enabled.value(QStringLiteral("btnSalvaConNome")));
  chiudi_->setEnabled(enabled.value(QStringLiteral("btnChiudi")));
  RebuildMruMenu();
}

IDossierWindow* TMainForm::CreateDossierWindow() {
  if (windowMaker_) {
    IDossierWindow* window = windowMaker_(context_, *services_, *logic_, *mdiArea_);
    // The window gets a way to have the template menus listed again, deferred because it may ask
    // from within one of their commands.
    if (window) window->SetTemplateMenusRebuild([this](TemplateFolder) { RebuildFileSubmenusLater(); });
    return window;
  }
  auto* window = new StandInDossierWindow(context_, *services_, *logic_, mdiArea_);
  mdiArea_->addSubWindow(window);
  window->show();
  return window;
}

// Catches what derives from std::exception and passes it to the logic's report; other thrown types
// go through. Callers see a normal return either way, so a result set inside Command needs a
// starting value that stands for failure.
void TMainForm::Guarded(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& error) {
    logic_->ReportError(error);
  }
}

void TMainForm::TileWindows(bool Vertical) {
  QList<QMdiSubWindow*> windows;
  // Creation order keeps each window's tile the same from one call to the next, whichever is
  // active. Minimized windows take no tile.
  for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
    if (!sub->isMinimized()) windows << sub;
  // The loop below indexes this by window, so TileRects has to return at least as many rectangles
  // as the count it is given.
  const std::vector<QRect> rects = TileRects(mdiArea_->viewport()->rect(), static_cast<int>(windows.size()), Vertical);
  for (int i = 0; i < windows.size(); ++i) {
    // A maximized window leaves that state first, so that the geometry set next applies to its
    // normal size.
    windows[i]->showNormal();
    windows[i]->setGeometry(rects[static_cast<size_t>(i)]);
  }
}

void TMainForm::PlaceCover() {
  const QSize size(360, 80);
  const QRect area = mdiArea_->rect();
  // Centres the cover in the area: at 1000 by 600 the centre is (499, 299), and taking off (180,
  // 40) puts the top left corner at (319, 259).
  cover_->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void TMainForm::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  // Keeps a cover that is already showing in the middle while the frame changes size.
  PlaceCover();
}

bool TMainForm::event(QEvent* Event) {
  // Handled here so that QMainWindow doesn't put the hint into the status bar by itself; the logic
  // decides what to do with it, an empty hint included.
  if (Event->type() == QEvent::StatusTip) {
    logic_->ShowHint(static_cast<QStatusTipEvent*>(Event)->tip());
    return true;
  }
  return QMainWindow::event(Event);
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  // If the query throws, this stays false and the window remains open after the error has been
  // reported.
  bool closes = false;
  Guarded([&] { closes = logic_->FormCloseQuery(); });
  if (!closes) {
    Event->ignore();
    return;
  }
  if (!destroyed_) {
    // Set before the call, so that even if FormDestroy throws, neither a second close nor the
    // destructor runs it again.
    destroyed_ = true;
    Guarded([this] { logic_->FormDestroy(); });
  }
  Event->accept();
}

}  // namespace arv
