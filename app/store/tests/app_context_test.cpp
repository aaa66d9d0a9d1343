/*
 * Checks how AppContext loads its paths from the machine's ini file, stores the data path and the
 * recent files, picks the configuration folder, reads the skin setting from a dataset and hands
 * out frame objects. The fixture's tests work on real files below ARV_TEST_ROOT, the configuration
 * folder and the home folder, so they depend on the runner to provide clean ones. Their usual
 * course is to prepare an ini file, call Load and compare the public fields, sometimes with a
 * second context to prove what reached the disk.
 */
#include "app/store/app_context.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

// Each test runs in its own process with a fresh, empty ARV_CONFIG_DIR.
class AppContextTest : public testing::Test {
 protected:
  // The runner must set ARV_TEST_ROOT; if it is unset this is empty and the expected paths would
  // start at the file system's root.
  static QString Root() { return qEnvironmentVariable("ARV_TEST_ROOT"); }
  // ASSERT_TRUE needs a function returning void and leaves only this helper, so after a failure
  // here the calling test still runs on.
  static void WriteSystemIni(const QByteArray& Text) {
    QFile f(AppContext::SystemIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text);
  }
  // The five program paths and the maker's CommonPath, as an installer writes them.
  static QByteArray FullSystemIni() {
    // In an ini file QSettings writes the group separator as a backslash inside the key, so these
    // entries read back as slash-separated keys below SOFTWARE.
    return "[SOFTWARE]\n"
           "Zelcor\\arvSuperbonus\\BinPath=" + Root().toUtf8() + "/bin\n"
           "Zelcor\\arvSuperbonus\\TempPath=" + Root().toUtf8() + "/tmp/arv\n"
           "Zelcor\\arvSuperbonus\\TestiPath=" + Root().toUtf8() + "/testi\n"
           "Zelcor\\arvSuperbonus\\DataPath=" + Root().toUtf8() + "/dati\n"
           "Zelcor\\arvSuperbonus\\SystemPath=" + Root().toUtf8() + "/system\n"
           "Zelcor\\CommonPath=" + Root().toUtf8() + "/common\n";
  }
};

TEST_F(AppContextTest, SystemIniGivesTheFivePathsAndCommonPath) {
  WriteSystemIni(FullSystemIni());
  AppContext context;
  context.Load();
  EXPECT_FALSE(context.KeysMissing());
  EXPECT_EQ(context.BinPath, Root() + "/bin");
  EXPECT_EQ(context.TempPath, Root() + "/tmp/arv");
  EXPECT_EQ(context.TestiPath, Root() + "/testi");
  EXPECT_EQ(context.DataPath, Root() + "/dati");
  EXPECT_EQ(context.SystemPath, Root() + "/system");
  EXPECT_EQ(context.CommonPath, Root() + "/common");
  EXPECT_TRUE(context.HasAdminRights);
  // The missing temporary folder is created, its parents too; the others are not.
  EXPECT_TRUE(QDir(Root() + "/tmp/arv").exists());
  EXPECT_FALSE(QDir(Root() + "/dati").exists());
}

TEST_F(AppContextTest, KeysWrittenThroughQSettingsReadBack) {
  {
    // The inner block matters: QSettings writes its changes out when it is destroyed, which has to
    // happen before Load reads the file.
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue("SOFTWARE/Zelcor/arvSuperbonus/SystemPath", "/srv/arv/system");
    ini.setValue("SOFTWARE/Zelcor/CommonPath", "/srv/zelcor");
  }
  AppContext context;
  context.Load();
  // One of the program's keys is enough for them not to count as missing, even though BinPath
  // stays empty.
  EXPECT_FALSE(context.KeysMissing());
  EXPECT_EQ(context.SystemPath, QStringLiteral("/srv/arv/system"));
  EXPECT_EQ(context.CommonPath, QStringLiteral("/srv/zelcor"));
  EXPECT_TRUE(context.BinPath.isEmpty());
}

TEST_F(AppContextTest, ShadingSheetAddressIsReadButIsNoProgramKey) {
  {
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue("SOFTWARE/Zelcor/arvSuperbonus/SchedaTecnicaSchermature", "https://example.invalid/scheda.pdf");
  }
  AppContext context;
  context.Load();
  EXPECT_EQ(context.ShadingSheetUrl, QStringLiteral("https://example.invalid/scheda.pdf"));
  // The address lies in the program's own group, yet on its own it does not make the program's
  // keys count as present.
  EXPECT_TRUE(context.KeysMissing());
  QFile::remove(AppContext::SystemIniPath());
  // Loading the same object again after the file is gone must clear the earlier address, not keep
  // it.
  context.Load();
  EXPECT_TRUE(context.ShadingSheetUrl.isEmpty());
}

TEST_F(AppContextTest, WithoutSystemIniThePathsStayEmptyAndTheKeysAreMissing) {
  AppContext context;
  context.Load();
  EXPECT_TRUE(context.KeysMissing());
  for (const QString* p : {&context.BinPath, &context.TempPath, &context.TestiPath, &context.DataPath,
                           &context.SystemPath, &context.CommonPath})
    EXPECT_TRUE(p->isEmpty());
  // The folder could take the file: an installer run here may write it.
  EXPECT_TRUE(context.HasAdminRights);
  // Storing is refused when there is no ini file, and the next check makes sure the attempt did
  // not create one.
  EXPECT_FALSE(context.StoreDataPath(QStringLiteral("/x")));
  EXPECT_FALSE(QFile::exists(AppContext::SystemIniPath()));
}

TEST_F(AppContextTest, OnlyTheMakerKeyStillMeansTheProgramKeysAreMissing) {
  WriteSystemIni("[SOFTWARE]\nZelcor\\CommonPath=/srv/zelcor\n");
  AppContext context;
  context.Load();
  // CommonPath sits one group above the program's keys, so it is loaded without counting as one of
  // them.
  EXPECT_TRUE(context.KeysMissing());
  EXPECT_EQ(context.CommonPath, QStringLiteral("/srv/zelcor"));
}

TEST_F(AppContextTest, AnUnreadableSystemIniCountsAsMissingKeys) {
  // The length is passed explicitly because the data starts with a zero byte, where a plain C
  // string would end.
  WriteSystemIni(QByteArray("\x00\xff[SOFTWARE\n\x01=\x02\n", 14));
  AppContext context;
  context.Load();
  EXPECT_TRUE(context.KeysMissing());
  EXPECT_TRUE(context.SystemPath.isEmpty());
}

TEST_F(AppContextTest, ReadOnlySystemIniGivesNoAdminRightsAndIsNotWritten) {
  WriteSystemIni(FullSystemIni());
  // Permission bits do not bind root, so the refusal expected below presumes an ordinary user.
  ASSERT_TRUE(QFile::setPermissions(AppContext::SystemIniPath(), QFile::ReadOwner | QFile::ReadGroup));
  AppContext context;
  context.Load();
  EXPECT_FALSE(context.HasAdminRights);
  EXPECT_EQ(context.DataPath, Root() + "/dati");  // still read
  EXPECT_FALSE(context.StoreDataPath(QStringLiteral("/altro")));
  // A refused store must leave the field in memory unchanged as well as the file, which is
  // compared byte for byte below.
  EXPECT_EQ(context.DataPath, Root() + "/dati");
  QFile f(AppContext::SystemIniPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), FullSystemIni());
}

TEST_F(AppContextTest, StoreDataPathRewritesTheMachineSetting) {
  WriteSystemIni(FullSystemIni());
  AppContext context;
  context.Load();
  ASSERT_TRUE(context.StoreDataPath(Root() + "/nuovi"));
  EXPECT_EQ(context.DataPath, Root() + "/nuovi");
  // A fresh context can know the new path only from the file; its BinPath shows that rewriting one
  // key keeps the others.
  AppContext again;
  again.Load();
  EXPECT_EQ(again.DataPath, Root() + "/nuovi");
  EXPECT_EQ(again.BinPath, Root() + "/bin");
}

TEST_F(AppContextTest, DocumentsPathIsTheDocumentsFolderElseHome) {
  AppContext context;
  context.Load();
  // Holds only while the home folder has no Documents folder. The test creates one there next, so
  // HOME must point to a scratch folder.
  EXPECT_EQ(context.DocumentsPath, QDir::homePath());
  ASSERT_TRUE(QDir().mkpath(QDir::homePath() + "/Documents"));
  context.Load();
  EXPECT_EQ(context.DocumentsPath, QDir::homePath() + "/Documents");
}

TEST_F(AppContextTest, MruKeepsOrderAndJoinsWithCrLf) {
  AppContext context;
  EXPECT_TRUE(context.ReadMru().isEmpty());
  const QStringList paths{"/dati/Rossi.arv", "/dati/Bianchi e figli.arv", "/dati/Verdi.arv"};
  ASSERT_TRUE(context.WriteMru(paths));
  EXPECT_EQ(context.ReadMru(), paths);
  // Reads the stored value directly to fix its format: one string, CR LF between the paths and
  // none after the last, with spaces left as they are.
  const QSettings ini(AppContext::UserIniPath(), QSettings::IniFormat);
  EXPECT_EQ(ini.value("SOFTWARE/Zelcor/arvSuperbonus/MRU/MAIN").toString(),
            QStringLiteral("/dati/Rossi.arv\r\n/dati/Bianchi e figli.arv\r\n/dati/Verdi.arv"));
}

struct ConfigFolderCase {
  const char* ArvConfigDir;   // nullptr: unset
  const char* XdgConfigHome;  // nullptr: unset
  const char* Expected;       // "~" stands for HOME
};

// GoogleTest finds this by argument type and uses it to show the case in its messages, where it
// would otherwise print raw bytes.
void PrintTo(const ConfigFolderCase& c, std::ostream* os) { *os << (c.Expected ? c.Expected : ""); }

class ConfigFolder : public testing::TestWithParam<ConfigFolderCase> {};

TEST_P(ConfigFolder, PrefersArvConfigDirThenXdgConfigHome) {
  const ConfigFolderCase& c = GetParam();
  // Both variables are kept and put back at the end. The check between is an EXPECT, which does
  // not leave the test, so the restoring lines run even when it fails.
  const QByteArray arv = qgetenv("ARV_CONFIG_DIR"), xdg = qgetenv("XDG_CONFIG_HOME");
  c.ArvConfigDir ? qputenv("ARV_CONFIG_DIR", c.ArvConfigDir) : qunsetenv("ARV_CONFIG_DIR");
  c.XdgConfigHome ? qputenv("XDG_CONFIG_HOME", c.XdgConfigHome) : qunsetenv("XDG_CONFIG_HOME");
  QString expected = QString::fromUtf8(c.Expected);
  expected.replace(u'~', QDir::homePath());
  EXPECT_EQ(AppContext::ConfigFolder(), expected);
  qputenv("ARV_CONFIG_DIR", arv);
  qputenv("XDG_CONFIG_HOME", xdg);
}

// ARV_CONFIG_DIR is used as it is apart from a trailing slash, while the other two sources get
// arvsuperbonus appended. The second case shows that an empty variable counts as unset.
INSTANTIATE_TEST_SUITE_P(Environment, ConfigFolder,
                         testing::Values(ConfigFolderCase{"/etc/arv/", "/x", "/etc/arv"},
                                         ConfigFolderCase{"", "/x", "/x/arvsuperbonus"},
                                         ConfigFolderCase{nullptr, "/x/", "/x/arvsuperbonus"},
                                         ConfigFolderCase{nullptr, nullptr, "~/.config/arvsuperbonus"}));

struct UseSkinCase {
  const char* Name;
  bool HasField;
  int Value;  // -1: Null; -2: no record
  bool Expected;
};

void PrintTo(const UseSkinCase& c, std::ostream* os) { *os << c.Name; }

class UseSkins : public testing::TestWithParam<UseSkinCase> {};

TEST_P(UseSkins, ComeFromTheSettingsRecord) {
  const UseSkinCase& c = GetParam();
  corvane::TMemoryDataSet impostazioni;
  impostazioni.AddColumn("IDUNICO", corvane::ftAutoInc);
  if (c.HasField) impostazioni.AddColumn("USESKIN", corvane::ftBoolean);
  impostazioni.Open();
  if (c.Value != -2) {
    impostazioni.Append();
    // For -1 the row is posted without touching the field, which leaves it Null. NoField never
    // writes its value 1; there it only ensures that a record exists.
    if (c.HasField && c.Value >= 0) impostazioni.FieldByName("USESKIN")->SetAsBoolean(c.Value == 1);
    impostazioni.Post();
  }
  AppContext context;
  // Starts from the opposite of the expected result, so a LoadUseSkins that changes nothing fails
  // in each case.
  context.UseSkins = !c.Expected;
  context.LoadUseSkins(impostazioni);
  EXPECT_EQ(context.UseSkins, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Records, UseSkins,
                         testing::Values(UseSkinCase{"True", true, 1, true}, UseSkinCase{"False", true, 0, false},
                                         UseSkinCase{"Null", true, -1, false},
                                         UseSkinCase{"NoRecord", true, -2, false},
                                         UseSkinCase{"NoField", false, 1, false}));

TEST(FrameObjects, StandInsKeepStateUntilTheFrameGivesItsOwn) {
  AppContext context;
  context.ProgressBar()->SetMaximum(10);
  context.ProgressBar()->SetPosition(3);
  context.ProgressBar()->SetVisible(true);
  // The cast relies on the context's own bar being a RecordingProgressBar; its log then proves
  // both the calls and their order.
  auto* own = static_cast<RecordingProgressBar*>(context.ProgressBar());
  EXPECT_EQ(own->Log, (QStringList{"Maximum 10", "Position 3", "Visible 1"}));

  RecordingProgressBar frameBar;
  context.SetProgressBar(&frameBar);
  context.ProgressBar()->SetPosition(7);
  EXPECT_EQ(frameBar.Position, 7);
  EXPECT_EQ(own->Position, 3);
  // Null brings back the same own object, not a new one. Its position is still 3, because the 7
  // went to the frame's bar.
  context.SetProgressBar(nullptr);
  EXPECT_EQ(context.ProgressBar(), own);
  EXPECT_EQ(context.nMdiChilds, 0);
}

TEST(FrameObjects, WindowListAddsRenamesAndRemovesByWindow) {
  AppContext context;
  IWindowList& list = *context.WindowList();
  QObject a, b;
  // Held by pointer so that it can be destroyed while the list still has its entry.
  auto c = std::make_unique<QObject>();
  list.AddWindow("Dossier 1", &a);
  list.AddWindow("Dossier 2", &b);
  list.AddWindow("Dossier 3", c.get());
  list.RenameWindow(&b, "Rossi.arv");
  list.RemoveWindow(&a);
  auto& entries = static_cast<RecordingWindowList&>(list);
  EXPECT_EQ(entries.Captions(), (QStringList{"Rossi.arv", "Dossier 3"}));
  c.reset();
  // With a removed, index 1 is the entry of c. The entry outlives its window, and its pointer has
  // turned null instead of dangling.
  EXPECT_TRUE(entries.Entries[1].Window.isNull());
}

TEST(FrameObjects, CoverPanelCountsItsShowings) {
  RecordingCoverPanel panel;
  panel.SetVisible(true);
  panel.SetVisible(true);
  panel.SetVisible(false);
  panel.SetVisible(true);
  EXPECT_TRUE(panel.Visible);
  // Only a change from hidden to visible counts: the first call gives 1, the repeated one adds
  // nothing, and showing again after hiding gives 2.
  EXPECT_EQ(panel.Shown, 2);
}

}  // namespace
}  // namespace arv
