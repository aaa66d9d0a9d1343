// The main frame's logic over an installed configuration: a fake view, a
// factory of dossier windows without widgets (the real table lifecycle of
// DossierWindowCore), scripted services and frame services, and dossier
// files made the way the program makes them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <vector>

#include "app/shell/headless_dossier_window.h"
#include "app/shell/install.h"
#include "app/shell/main_frame_logic.h"
#include "app/store/dossier_creation.h"
#include "app/store/dossier_packer.h"
#include "app/store/file_utils.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/recording_pratica_window.h"
#include "engine/dataset/corvane_table.h"
#include "engine_fixture.h"

namespace arv {

class FakeFrameView : public IMainFrameView {
 public:
  void SetCaption(const QString& Value) override { Caption = Value; }
  void SetStatusText(int Panel, const QString& Text) override { Panels[Panel] = Text; }
  void HideSplash() override { ++SplashHidden; }
  void Maximize() override { Maximized = true; }
  void ApplySkin() override {}
  void StartTimerOpen() override { TimerStarted = true; }
  IDossierWindow* ActiveWindow() override { return Active; }
  void ActivateWindow(IDossierWindow* Window) override { Active = Window; }
  void UpdateItems() override { ++ItemsUpdated; }
  void CloseFrame() override { ++FrameCloses; }
  void Terminate() override { Terminated = true; }

  QString Caption;
  QString Panels[4];
  int SplashHidden = 0, ItemsUpdated = 0, FrameCloses = 0;
  bool Maximized = false, TimerStarted = false, Terminated = false;
  IDossierWindow* Active = nullptr;
};

class ScriptedFrameServices : public IFrameServices {
 public:
  void DetectCompanion(AppContext& Context) override { Context.TrayHelperUsesAppMessages = Companion; }
  QString RunUpdateWizard() override {
    ++WizardRuns;
    return Setup;
  }
  bool SetupSignatureValid(const QString&) override { return SignatureValid; }
  void BuildFileSubmenu(FileSubmenu, const QString& Folder, const QStringList& Masks) override {
    Submenus << Folder + u' ' + Masks.join(u',');
  }
  void FreeFileSubmenus() override { ++SubmenusFreed; }

  bool Companion = false, SignatureValid = false;
  QString Setup;
  int WizardRuns = 0, SubmenusFreed = 0;
  QStringList Submenus;
};

class FrameTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = qEnvironmentVariable("ARV_TEST_ROOT");
    ASSERT_FALSE(root.isEmpty());
    for (const QString& folder :
         {AppContext::ConfigFolder(), qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CACHE_HOME"),
          root + QStringLiteral("/files")}) {
      ASSERT_TRUE(folder.startsWith(root + QLatin1Char('/'))) << folder.toStdString();
      QDir(folder).removeRecursively();
    }
    QDir().mkpath(Bin());
    QDir().mkpath(Files());
    services.SetNow(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
  }
  void TearDown() override {
    factory.reset();
    logic.reset();
    EngineTest::TearDown();
  }

  QString Bin() const { return root + QStringLiteral("/bin"); }
  QString Files() const { return root + QStringLiteral("/files"); }
  static QString Seed() { return QStringLiteral(ARV_SEED_DIR); }
  void Install() { ASSERT_EQ(RunInstall(Seed(), Bin()).Error, QString()); }
  // Installs, then gives context the installed settings (for a real frame).
  void InstallAndLoad() {
    Install();
    context = std::make_unique<AppContext>();
    context->Load();
  }

  // A new logic over the installed configuration, created and shown.
  void Start(const QStringList& Arguments = {}) {
    factory.reset();
    logic.reset();
    context = std::make_unique<AppContext>();
    NewFactory();
    logic = std::make_unique<MainFrameLogic>(*context, services, view, *factory, frame);
    factory->Events = logic.get();
    logic->FormCreate();
    ASSERT_TRUE(logic->FormShow(Arguments));
  }
  // Ends the run as the frame's close does.
  bool Exit() {
    if (!logic->FormCloseQuery()) return false;
    logic->FormDestroy();
    return true;
  }

  // A dossier file made as New and Save make one, with Units rows in UNITA.
  // Its folder is its own, outside TempPath: the tables opened here stay
  // known to the default session, which must never see a working folder.
  QString MakeDossier(const QString& Name, int Units = 0) {
    const QString folder = Files() + QStringLiteral("/made-%1").arg(++made_);
    QDir().mkpath(folder);
    CreateDossierDatabase(folder.toStdString(), context->SystemPath.toStdString(), context->TempPath.toStdString());
    if (Units > 0) {
      corvane::TCorvaneTable unita(nullptr);
      unita.SetDatabaseName(folder.toStdString());
      unita.SetTableName("UNITA");
      unita.Open();
      for (int i = 0; i < Units; ++i) {
        unita.Append();
        unita.FieldByName("ORDINE")->SetAsInteger(i + 1);
        unita.FieldByName("DESCRIZIONE")->SetAsString("Unità " + std::to_string(i + 1));
        unita.Post();
      }
      unita.Close();
    }
    const QString path = Files() + u'/' + Name;
    SaveDossierFile(*context, services, folder, path);
    QDir(folder).removeRecursively();
    return path;
  }
  // The working folders now in TempPath.
  QStringList WorkingFolders() const { return QDir(context->TempPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
  static QByteArray Bytes(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Name of the installed SystemPath, opened in the default session.
  static std::unique_ptr<corvane::TCorvaneTable> SystemTable(const char* Name) {
    const QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    table->SetDatabaseName(ini.value(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/SystemPath")).toString().toStdString());
    table->SetTableName(Name);
    table->Open();
    table->First();
    return table;
  }
  // The window list's captions (the context's own list).
  QStringList WindowCaptions() const { return static_cast<RecordingWindowList*>(context->WindowList())->Captions(); }
  HeadlessDossierWindow* Window(int Index) { return &factory->Window(static_cast<size_t>(Index)); }
  // A factory whose windows record what they are asked to display.
  void NewFactory() {
    factory = std::make_unique<HeadlessWindowFactory>(*context, services, view,
                                                      [] { return std::make_unique<RecordingPraticaWindow>(); });
  }
  // The messages shown, in order.
  QStringList Messages() const {
    QStringList out;
    for (const FakeCall& call : services.Dialogs()) out << call.Text;
    return out;
  }

  QString root;
  FakeAppServices services;
  FakeFrameView view;
  ScriptedFrameServices frame;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<HeadlessWindowFactory> factory;
  std::unique_ptr<MainFrameLogic> logic;

 private:
  int made_ = 0;
};

}  // namespace arv
