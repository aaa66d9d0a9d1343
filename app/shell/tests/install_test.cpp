// The install step over an empty configuration, a second run after the
// user changed a setting and deleted a table, settings that already exist,
// and the program itself started with and without --install.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <memory>

#include "app/shell/install.h"
#include "app/store/app_context.h"
#include "engine/dataset/corvane_table.h"
#include "engine_fixture.h"

namespace arv {
namespace {

// Runs the install from the seed folder into folders named by the environment, and compares the
// settings file, the copied files and the report with the seed. A second run, settings that
// already exist and refused starting states show what the install must leave alone. SetUp removes
// the folders before each test, since the tests of a process share them. Tables are opened through
// the Corvane engine where their content matters, and the last test runs the program itself as a
// separate process.
class InstallTest : public corvane::EngineTest {
 protected:
  // Each test starts from an empty configuration and data folder (the test
  // main's, below ARV_TEST_ROOT, shared by the tests of one process).
  void SetUp() override {
    EngineTest::SetUp();
    const QString root = qEnvironmentVariable("ARV_TEST_ROOT");
    // This must come before the loop: with an empty root the prefix checked there would be a bare
    // slash, which any absolute path has, and the folders would then be deleted.
    ASSERT_FALSE(root.isEmpty());
    for (const QString& folder : {AppContext::ConfigFolder(), qEnvironmentVariable("XDG_DATA_HOME"),
                                  qEnvironmentVariable("XDG_CACHE_HOME"),
                                  root + QStringLiteral("/own-system")}) {
      // The slash after the root keeps out a neighbour such as "root2", whose name merely begins
      // alike. A failed check ends SetUp before the recursive removal.
      ASSERT_TRUE(folder.startsWith(root + QLatin1Char('/'))) << folder.toStdString();
      QDir(folder).removeRecursively();
    }
  }
  static QString Seed() { return QStringLiteral(ARV_SEED_DIR); }
  static QString Bin() { return QStringLiteral("/opt/arvsuperbonus/bin"); }
  static QString Key(const char* Name) { return QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/") + Name; }
  // Each call opens the settings afresh, and a missing key comes back as an empty string, which
  // some tests use to show that nothing was written.
  static QString Ini(const QString& Key) {
    return QSettings(AppContext::SystemIniPath(), QSettings::IniFormat).value(Key).toString();
  }
  static QString SystemPath() { return Ini(Key("SystemPath")); }

  // The caller owns the opened table. The name goes without an extension, and the folder serves as
  // the database name.
  std::unique_ptr<corvane::TCorvaneTable> Open(const QString& Folder, const char* Name) {
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    table->SetDatabaseName(Folder.toStdString());
    table->SetTableName(Name);
    table->Open();
    return table;
  }
  // The seed's files below Folder, relative, lock files left out.
  static QStringList Files(const QString& Folder, const QString& Relative = QString()) {
    QStringList out;
    // The entries are sorted by name, so two folders with the same files give equal lists.
    // Subfolders show up through their files, as in "CHECKLIST/ECOBONUS.dat"; an empty one leaves
    // no trace.
    for (const QFileInfo& e : QDir(Folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
      const QString name = Relative.isEmpty() ? e.fileName() : Relative + QLatin1Char('/') + e.fileName();
      if (e.isDir())
        out << Files(e.filePath(), name);
      else if (e.fileName() != QLatin1String("corvane.lck"))
        out << name;
    }
    return out;
  }
};

TEST_F(InstallTest, AnEmptyConfigurationGetsSettingsAndTheWholeSeed) {
  ASSERT_FALSE(QFileInfo::exists(AppContext::SystemIniPath()));
  const InstallReport report = RunInstall(Seed(), Bin());
  EXPECT_EQ(report.Error, QString());
  EXPECT_TRUE(report.SettingsWritten);

  const QString data = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/arvsuperbonus");
  EXPECT_EQ(SystemPath(), data + QStringLiteral("/system"));
  EXPECT_EQ(Ini(Key("TestiPath")), data + QStringLiteral("/testi"));
  // TempPath is a folder of the user's that only the user may enter.
  const QString temp = Ini(Key("TempPath"));
  EXPECT_TRUE(temp.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/arvsuperbonus/")))
      << temp.toStdString();
  struct stat st = {};
  ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &st), 0);
  // The mask keeps the set-user, set-group and sticky bits too, so the mode must be 0700 exactly.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(Ini(Key("BinPath")), Bin());
  AppContext context;
  // Loading through AppContext shows that the keys the install wrote are enough for the program's
  // own start.
  context.Load();
  EXPECT_FALSE(context.KeysMissing());
  EXPECT_EQ(Ini(Key("DataPath")), context.DocumentsPath + QStringLiteral("/arvSuperbonus"));
  EXPECT_FALSE(Ini(QStringLiteral("SOFTWARE/Zelcor/CommonPath")).isEmpty());
  for (const QString& folder : {context.TestiPath, context.TempPath, context.DataPath, context.CommonPath})
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();

  const QStringList seeded = Files(Seed());
  // Two known names guard the comparisons below, which two empty lists would also satisfy.
  EXPECT_TRUE(seeded.contains(QStringLiteral("COMUNI.dat")));
  EXPECT_TRUE(seeded.contains(QStringLiteral("CHECKLIST/ECOBONUS.dat")));
  // The whole seed goes to the system folder, subfolders included. The lists are joined so that a
  // failure prints them as one text, and the report must name the files in the same order.
  EXPECT_EQ(Files(SystemPath()).join(','), seeded.join(','));
  EXPECT_EQ(report.Copied.join(','), seeded.join(','));
  EXPECT_EQ(Open(SystemPath(), "IMPOSTAZIONI")->RecordCount(), 1);
}

TEST_F(InstallTest, ASecondRunKeepsTheUsersTablesAndBringsBackWhatIsMissing) {
  ASSERT_EQ(RunInstall(Seed(), Bin()).Error, QString());
  {
    // The inner scope lets go of the table before the second install works on the same folder.
    auto settings = Open(SystemPath(), "IMPOSTAZIONI");
    settings->First();
    settings->Edit();
    settings->FieldByName("USESKIN")->SetAsBoolean(false);
    settings->Post();
  }
  // Both files of the table are removed, and the second report must name these two and no others.
  for (const char* file : {"COMUNI.dat", "COMUNI.idx"}) ASSERT_TRUE(QFile::remove(SystemPath() + "/" + file));
  // An unchanged time of last modification shows that the second run did not write the settings
  // file again, not even with the same values.
  const QDateTime written = QFileInfo(AppContext::SystemIniPath()).lastModified();

  const InstallReport again = RunInstall(Seed(), Bin());
  EXPECT_EQ(again.Error, QString());
  EXPECT_FALSE(again.SettingsWritten);
  EXPECT_EQ(again.Copied.join(','), QStringLiteral("COMUNI.dat,COMUNI.idx"));
  EXPECT_EQ(QFileInfo(AppContext::SystemIniPath()).lastModified(), written);

  auto settings = Open(SystemPath(), "IMPOSTAZIONI");
  EXPECT_FALSE(settings->FieldByName("USESKIN")->AsBoolean());
  // The settings upgrade acts on the minor versions 0 to 2 only: nothing to do.
  EXPECT_EQ(settings->UserMinorVersion(), 3);
  auto comuni = Open(SystemPath(), "COMUNI");
  // Looking up a key uses the index, so this shows that the restored .idx fits the restored .dat.
  EXPECT_TRUE(comuni->FindKey({corvane::TVariant(std::string("MILANO"))}));
}

TEST_F(InstallTest, TheBaseTextsReachTheTemplateFolderWithoutReplacingTheOffices) {
  ASSERT_EQ(RunInstall(Seed(), Bin()).Error, QString());
  const QString testi = Ini(Key("TestiPath"));
  const QStringList seeded = Files(Seed() + QStringLiteral("/TESTI"));
  // Fatal, since this file is deleted and expected back further down. Its name also carries an
  // apostrophe and blanks through the copy.
  ASSERT_TRUE(seeded.contains(QStringLiteral("Delega per l'accesso agli atti urbanistici.rtf")));
  EXPECT_EQ(Files(testi).join(','), seeded.join(','));

  // An edited base text stays; a deleted one comes back.
  const QString edited = testi + QStringLiteral("/Richiesta certificato di destinazione urbanistica.rtf");
  {
    QFile file(edited);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\\rtf1 nostro testo\\par}");
  }
  ASSERT_TRUE(QFile::remove(testi + QStringLiteral("/Delega per l'accesso agli atti urbanistici.rtf")));
  ASSERT_EQ(RunInstall(Seed(), Bin()).Error, QString());
  // The list of names proves the return of the deleted text; that the edited one was left alone
  // shows in its content below.
  EXPECT_EQ(Files(testi).join(','), seeded.join(','));
  QFile file(edited);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("{\\rtf1 nostro testo\\par}"));
}

TEST_F(InstallTest, ExistingSettingsAreReadAndNotRewritten) {
  // This folder differs from the one a fresh install would choose, so copies found there prove
  // that the SystemPath already in the file was followed.
  const QString own = qEnvironmentVariable("ARV_TEST_ROOT") + QStringLiteral("/own-system");
  QDir().mkpath(AppContext::ConfigFolder());
  {
    // The object's end writes the file, so the settings exist before the install looks for them.
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(Key("SystemPath"), own);
  }
  // A table there in another letter case counts as present.
  QDir().mkpath(own);
  QFile lower(own + QStringLiteral("/impostazioni.DAT"));
  ASSERT_TRUE(lower.open(QIODevice::WriteOnly));
  lower.write("mine");
  lower.close();

  const InstallReport report = RunInstall(Seed(), Bin());
  EXPECT_EQ(report.Error, QString());
  EXPECT_FALSE(report.SettingsWritten);
  EXPECT_EQ(SystemPath(), own);
  // The key was not in the file and must stay out: existing settings are not completed with the
  // missing ones.
  EXPECT_EQ(Ini(Key("BinPath")), QString());
  EXPECT_FALSE(report.Copied.contains(QStringLiteral("IMPOSTAZIONI.dat")));
  // Just the .DAT was there, yet the .idx is not copied either. A table counts as present as a
  // whole, so the seed's index never lands beside the user's own data.
  EXPECT_FALSE(report.Copied.contains(QStringLiteral("IMPOSTAZIONI.idx")));
  EXPECT_TRUE(report.Copied.contains(QStringLiteral("COMUNI.dat")));
  QFile kept(own + QStringLiteral("/impostazioni.DAT"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("mine"));
}

// A starting state the install must refuse. The name becomes part of the test's name, where
// GoogleTest takes letters, digits and underscores.
struct RefusedCase {
  const char* Name;
  bool SeedMissing;
  bool IniWithoutSystemPath;
};

class InstallRefusedTest : public InstallTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(InstallRefusedTest, ReportsAnErrorAndCopiesNothing) {
  if (GetParam().IniWithoutSystemPath) {
    QDir().mkpath(AppContext::ConfigFolder());
    // The settings file now exists but does not say where the system folder is, so there is no
    // place to copy to.
    QSettings(AppContext::SystemIniPath(), QSettings::IniFormat).setValue(Key("TempPath"), QDir::tempPath());
  }
  const QString seed = GetParam().SeedMissing ? Seed() + QStringLiteral("-missing") : Seed();
  const InstallReport report = RunInstall(seed, Bin());
  EXPECT_FALSE(report.Error.isEmpty());
  EXPECT_TRUE(report.Copied.isEmpty());
  EXPECT_FALSE(report.SettingsWritten);
  // With the seed missing the install must not leave a settings file behind, as the next run would
  // take it for an existing configuration. In the other case the test itself has made the file.
  if (GetParam().SeedMissing) {
    EXPECT_FALSE(QFileInfo::exists(AppContext::SystemIniPath()));
  }
}

const RefusedCase kRefused[] = {{"NoSeed", true, false}, {"SettingsWithoutSystemPath", false, true}};

INSTANTIATE_TEST_SUITE_P(Cases, InstallRefusedTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.Name); });

TEST_F(InstallTest, ASecondInstallLeavesEveryTableByteIdentical) {
  ASSERT_EQ(RunInstall(Seed(), Bin()).Error, QString());
  // Gives one entry per file, its relative name and its bytes in hex, so that a changed byte, a
  // new file and a lost file all make the lists differ.
  const auto contents = [](const QString& Folder) {
    QStringList out;
    for (const QString& file : Files(Folder)) {
      QFile f(Folder + u'/' + file);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
      out << file + u' ' + QString::fromLatin1(f.readAll().toHex());
    }
    return out;
  };
  const QStringList before = contents(SystemPath());
  // Two empty lists would be equal, so the first one must hold something.
  ASSERT_FALSE(before.isEmpty());
  const InstallReport again = RunInstall(Seed(), Bin());
  EXPECT_EQ(again.Error, QString());
  EXPECT_TRUE(again.Copied.isEmpty());
  EXPECT_EQ(contents(SystemPath()), before);
}

// The program as a user starts it: without settings it shows the missing
// keys and ends (the box is closed by SIGTERM, as a user would close it),
// then it installs, and a second install copies nothing.
TEST_F(InstallTest, TheProgramInstallsAndEndsWithoutSettings) {
  // Runs the program to its end, at most 60 seconds, and returns its exit code. Output is replaced
  // on each call and holds both standard output and standard error.
  const auto run = [](const QStringList& Arguments, QString& Output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(ARV_PROGRAM), Arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    Output = QString::fromUtf8(process.readAll());
    return process.exitCode();
  };
  {
    // This start cannot use the helper above, because the program waits at its message box until
    // the signal comes.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for this process alone; the two installs further down run in the test's own environment.
    environment.insert(QStringLiteral("ARV_NO_SPLASH"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ARV_PROGRAM), QStringList());
    ASSERT_TRUE(process.waitForStarted(20000));
    // The text may arrive in pieces, so they are gathered until the message is complete or nothing
    // new has come for 30 seconds.
    QByteArray output;
    while (!output.contains("Chiavi di registro mancanti!") && process.waitForReadyRead(30000)) output += process.readAll();
    EXPECT_TRUE(output.contains("Chiavi di registro mancanti!")) << output.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(30000));
    // A process killed by the signal would count as crashed. A normal exit with code 1 shows that
    // the program catches SIGTERM and ends by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    // Showing the missing keys must not create the settings, or the install that follows would
    // take them for existing ones.
    EXPECT_FALSE(QFileInfo::exists(AppContext::SystemIniPath()));
  }
  QString output;
  EXPECT_EQ(run({QStringLiteral("--install")}, output), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("Installed COMUNI.dat"))) << output.toStdString();
  EXPECT_TRUE(QFileInfo::exists(SystemPath() + QStringLiteral("/COMUNI.dat")));
  EXPECT_EQ(run({QStringLiteral("--install")}, output), 0);
  // The files are all in place after the first install, so the second one succeeds without
  // reporting a copy.
  EXPECT_FALSE(output.contains(QStringLiteral("Installed"))) << output.toStdString();
}

}  // namespace
}  // namespace arv
