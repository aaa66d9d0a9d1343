// The frame's tool items: the check-list buttons, the maker's pages, help.
#include "app/shell/frame_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/shell/model_editor_forms.h"
#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

// Runs FrameToolsLogic against recorders in place of real editors, dialogs and programs.
// RecordingTools notes each tool with its file, FakeAppServices keeps the dialogs and web calls
// and hands out queued answers, and a lambda notes the paths to be opened. A test sets up files or
// answers, calls a click handler and compares what was recorded. The recorders keep their content
// within a test, so the loops clear them before each case.
class RecordingTools : public IFrameTools {
 public:
  bool Available(FrameTool) const override { return true; }
  void Open(FrameTool Tool, const QString& File) override {
    // The path is filled in last, so a percent sign in it is not taken for a placeholder.
    Opened << QStringLiteral("%1 %2").arg(static_cast<int>(Tool)).arg(File);
  }
  QStringList Opened;
};

class FrameTools : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Both paths lie in the temporary folder and neither is created here, which the help test
    // relies on for its missing page.
    context.SystemPath = dir.filePath(QStringLiteral("Sistema"));
    context.BinPath = dir.filePath(QStringLiteral("bin"));
  }
  static QString Question(const QString& Caption) {
    return QStringLiteral("Attenzione! La check list selezionata (") + Caption +
           QStringLiteral(") è predefinita di sistema e non è modificabile dall'utente. "
                          "Visualizzare la check list in sola lettura?");
  }
  QTemporaryDir dir;
  AppContext context;
  FakeAppServices services;
  RecordingTools tools;
  // The logic is built from the context, services and tools, so these are declared before it. The
  // list of opened paths may follow, because the lambda captures just this and touches the list
  // when it is called, after construction.
  FrameToolsLogic logic{context, services, tools, [this](const QString& Path) {
                          opened << Path;
                          return 33;
                        }};
  QStringList opened;
};

TEST_F(FrameTools, SystemCheckListsAskBeforeOpeningReadOnly) {
  // The same system check list is tried with No, with Yes and as a developer: No opens nothing,
  // Yes opens the read-only editor, and a developer gets the full editor unasked. The
  // "bonusfacciate.dat" case shows that lower-case names are recognised too, and MIO, not a system
  // list, opens for editing without a question.
  const struct {
    const char* file;
    const char* caption;
    bool developer;
    ModalResult answer;  // None: no question expected
    FrameTool opened;
    bool opens;
  } cases[] = {
      {"/CHECKLIST/ECOBONUS.DAT", "ECOBONUS", false, ModalResult::No, FrameTool::CheckListEditorRO, false},
      {"/CHECKLIST/ECOBONUS.DAT", "ECOBONUS", false, ModalResult::Yes, FrameTool::CheckListEditorRO, true},
      {"/CHECKLIST/bonusfacciate.dat", "bonusfacciate", false, ModalResult::Yes, FrameTool::CheckListEditorRO, true},
      {"/CHECKLIST/ECOBONUS.DAT", "ECOBONUS", true, ModalResult::None, FrameTool::CheckListEditor, true},
      {"/CHECKLIST/MIO.DAT", "MIO", false, ModalResult::None, FrameTool::CheckListEditor, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    services.ClearCalls();
    tools.Opened.clear();
    const QString file = context.SystemPath + QLatin1String(c.file);
    // An answer is queued just where a question is expected. The check for zero pending answers at
    // the end of the loop then shows that the question really used it up.
    if (c.answer != ModalResult::None) services.QueueAnswer(c.answer);
    logic.btnModificaCHLClick(file, QString::fromLatin1(c.caption), c.developer);
    const auto dialogs = services.Dialogs();
    if (c.answer == ModalResult::None) {
      EXPECT_TRUE(dialogs.empty());
    } else {
      ASSERT_EQ(dialogs.size(), 1u);
      EXPECT_EQ(dialogs.front().Text, Question(QString::fromLatin1(c.caption)));
    }
    // A refused question must leave the list empty, so a tool opened in spite of No fails here.
    EXPECT_EQ(tools.Opened, c.opens ? QStringList{QStringLiteral("%1 %2").arg(static_cast<int>(c.opened)).arg(file)}
                                    : QStringList{});
    EXPECT_EQ(services.PendingAnswers(), 0);
  }
}

TEST_F(FrameTools, CilasModelItemsOpenTheirModels) {
  logic.btnModificaCILASClick(false);
  logic.btnModificaCILASClick(true);
  const int editor = static_cast<int>(FrameTool::CILASModelEditor);
  // Both items use the same editor and differ by file: false leads to MODELLO.DAT, true to
  // SOGGETTI.DAT. The list also fixes the order of the two calls.
  EXPECT_EQ(tools.Opened, (QStringList{QStringLiteral("%1 %2/CILAS/MODELLO.DAT").arg(editor).arg(context.SystemPath),
                                       QStringLiteral("%1 %2/CILAS/SOGGETTI.DAT").arg(editor).arg(context.SystemPath)}));
  EXPECT_TRUE(services.Dialogs().empty());
  // The frame's own tools: every editor but the base texts'.
  ModelEditorTools own(services);
  EXPECT_TRUE(own.Available(FrameTool::CheckListEditor));
  EXPECT_TRUE(own.Available(FrameTool::CheckListEditorRO));
  EXPECT_TRUE(own.Available(FrameTool::CILASModelEditor));
  EXPECT_FALSE(own.Available(FrameTool::BaseTextEditor));
}

TEST_F(FrameTools, WebItemsOpenTheHostsPages) {
  const struct {
    WebPage page;
    const char* path;
  } cases[] = {{WebPage::Manuale, "/images/prodotti/manualistica/manuale_arvenia_superbonus.pdf"},
               {WebPage::UltimeNovita, "/arvenia_superbonus/factsheet/tuttelenovita/"},
               {WebPage::Normativa, "/arvenia_superbonus/scheda/normativa/"}};
  {
    // The inner scope destroys the settings object, and its destructor writes the host to the file
    // before the pages are asked for.
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/WebHost"), QStringLiteral("pagine.test"));
  }
  for (const auto& c : cases) {
    services.ClearCalls();
    logic.OpenWebPage(c.page);
    // A fatal check, because the next line takes the front of the list.
    ASSERT_EQ(services.CallNames(), QStringList{QStringLiteral("OpenUrl")});
    EXPECT_EQ(services.Calls().front().Text, QStringLiteral("https://pagine.test") + QLatin1String(c.path));
  }
  // Removing the key lets the check below see the default host, and keeps the test host from
  // reaching later tests that read the same file.
  QSettings(AppContext::SystemIniPath(), QSettings::IniFormat).remove(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/WebHost"));
  EXPECT_EQ(WebPageUrl(WebPage::Normativa),
            QStringLiteral("https://") + QLatin1String(kDefaultWebHost) + QStringLiteral("/arvenia_superbonus/scheda/normativa/"));
}

TEST_F(FrameTools, HelpOpensTheShippedPageOrShowsItMissing) {
  // The help folder does not exist yet, so the opener must not be called and an error box must
  // appear instead.
  logic.btnHelpClick();
  EXPECT_TRUE(opened.isEmpty());
  const auto missing = services.Dialogs();
  ASSERT_EQ(missing.size(), 1u);
  // The shell helper's missing-file text, as the error box shows it.
  EXPECT_TRUE(missing.front().Text.startsWith(
      ShellOpenErrorText(kShellFileNotFound, context.BinPath + QStringLiteral("/help/index.html"))))
      << missing.front().Text.toStdString();

  ASSERT_TRUE(QDir().mkpath(context.BinPath + QStringLiteral("/help")));
  // An empty file is enough, as the test turns on the page's presence and not its content.
  QFile page(context.BinPath + QStringLiteral("/help/index.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.close();
  services.ClearCalls();
  logic.btnHelpClick();
  // One entry in the list also proves that the first click, with the page missing, left nothing
  // behind.
  EXPECT_EQ(opened, QStringList{page.fileName()});
  EXPECT_TRUE(services.Dialogs().empty());
}

TEST(FrameToolsMenu, CILASEditingOnlyInDeveloperMode) {
  EXPECT_TRUE(FrameToolsLogic::CILASMenuVisible(true));
  EXPECT_FALSE(FrameToolsLogic::CILASMenuVisible(false));
}

}  // namespace
}  // namespace arv
