/*
 * Checks what the program reports about itself and its machine: version, administrator rights,
 * product data paths, developer mode and the currency text. The tests work on real process state,
 * namely the ini file at AppContext::SystemIniPath(), the ARV_DEVELOPER variable and the static
 * currency text. The fixture clears the first two after each test, while the currency test puts
 * back the text it found. Settings reach the code under test through the ini file on disk or
 * through an in-memory dataset.
 */
#include "app/store/program_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryFile>

#include "app/store/italian_format.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

class ProgramInfoTest : public testing::Test {
 protected:
  // Write permission comes back before the removal because the administrator test leaves the file
  // read-only. Without this clean-up the next test would start with old keys or with developer
  // mode on.
  void TearDown() override {
    QFile::setPermissions(AppContext::SystemIniPath(), QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(AppContext::SystemIniPath());
    qunsetenv("ARV_DEVELOPER");
  }
  // The local QSettings writes its changes when it is destroyed, so the value is on disk by the
  // time the caller reads the file.
  static void SetSystemValue(const QString& Key, const QString& Value) {
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(Key, Value);
  }
};

TEST_F(ProgramInfoTest, TheBuildStringIsTheVersionTheBuildSet) {
  EXPECT_EQ(GetBuildString(), QStringLiteral(ARV_EXPECTED_VERSION));
  EXPECT_EQ(GetBuildString().split(u'.').size(), 4);
}

TEST_F(ProgramInfoTest, OnlyTheProgramsOwnFileHasVersionNumbers) {
  // Four different negative start values let one weighted sum, -1000 - 200 - 30 - 4 = -1234, show
  // that neither failing call wrote to an output.
  int major = -1, minor = -2, release = -3, build = -4;
  QTemporaryFile other;
  ASSERT_TRUE(other.open());
  GetFileVersionNumbers(other.fileName(), major, minor, release, build);
  GetFileVersionNumbers(QStringLiteral("/nessun/file"), major, minor, release, build);
  EXPECT_EQ(major * 1000 + minor * 100 + release * 10 + build, -1000 - 200 - 30 - 4);
  GetFileVersionNumbers(QCoreApplication::applicationFilePath(), major, minor, release, build);
  EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build),
            QStringLiteral(ARV_EXPECTED_VERSION));
}

TEST_F(ProgramInfoTest, AdministratorMeansTheMachineSettingsAreWritable) {
  EXPECT_TRUE(IsAdministrator());  // missing, in a writable folder
  SetSystemValue(QStringLiteral("SOFTWARE/Zelcor/CommonPath"), QStringLiteral("/srv"));
  EXPECT_TRUE(IsAdministrator());
  ASSERT_TRUE(QFile::setPermissions(AppContext::SystemIniPath(), QFile::ReadOwner | QFile::ReadGroup));
  EXPECT_FALSE(IsAdministrator());
}

TEST_F(ProgramInfoTest, AProductsDataPathComesFromItsKeyElseTheDocuments) {
  AppContext context;
  context.DocumentsPath = QStringLiteral("/home/utente/Documenti");
  EXPECT_EQ(GetProductDataPath(context, QStringLiteral("Pelagon")), context.DocumentsPath);  // no system.ini
  SetSystemValue(QStringLiteral("SOFTWARE/Zelcor/Pelagon/DataPath"), QStringLiteral("/srv/pelagon/dati"));
  SetSystemValue(QStringLiteral("SOFTWARE/Zelcor/Calamo/BinPath"), QStringLiteral("/opt/calamo"));
  EXPECT_EQ(GetProductDataPath(context, QStringLiteral("Pelagon")), QStringLiteral("/srv/pelagon/dati"));
  EXPECT_EQ(GetProductDataPath(context, QStringLiteral("Quotalis")), context.DocumentsPath);
  // An empty product name falls back to the documents folder, although the file now has keys for
  // other products.
  EXPECT_EQ(GetProductDataPath(context, QString()), context.DocumentsPath);
  // The key exists without the value: its empty DataPath.
  EXPECT_EQ(GetProductDataPath(context, QStringLiteral("Calamo")), QString());
}

TEST_F(ProgramInfoTest, DeveloperModeByEnvironmentOrCommandLine) {
  const QStringList plain{QStringLiteral("arvsuperbonus")};
  EXPECT_FALSE(IsDeveloperMode(plain));
  EXPECT_TRUE(IsDeveloperMode({QStringLiteral("arvsuperbonus"), QStringLiteral("--developer")}));
  // The argument has to match as a whole; a value appended to it does not switch the mode on.
  EXPECT_FALSE(IsDeveloperMode({QStringLiteral("arvsuperbonus"), QStringLiteral("--developer=0")}));
  // The variable counts by its value and not by being set: "0" leaves the mode off, "1" turns it
  // on.
  qputenv("ARV_DEVELOPER", "0");
  EXPECT_FALSE(IsDeveloperMode(plain));
  EXPECT_FALSE(IsDeveloperMode());  // the test program's own command line
  qputenv("ARV_DEVELOPER", "1");
  EXPECT_TRUE(IsDeveloperMode(plain));
  EXPECT_TRUE(IsDeveloperMode());
}

TEST_F(ProgramInfoTest, CurrencyTextFollowsTheExtendedEuroSetting) {
  // The currency text outlives this test, so the earlier one is kept and set again at the end.
  const QString before = ItalianFormat::CurrencyText();
  corvane::TMemoryDataSet settings;
  settings.AddColumn("STAMPAEUROESTESO", corvane::ftBoolean);
  settings.Open();
  settings.AppendRecord({corvane::TVariant(true)});
  // Closed on purpose: LoadCurrencyText must open the dataset itself and leave it closed again.
  settings.Close();

  LoadCurrencyText(settings);
  EXPECT_EQ(ItalianFormat::CurrencyText(), QStringLiteral("Euro"));
  EXPECT_FALSE(settings.Active());

  // This time the dataset is already open, and the load must leave it open for its caller.
  settings.Open();
  settings.Edit();
  settings.FieldByName("STAMPAEUROESTESO")->SetAsBoolean(false);
  settings.Post();
  LoadCurrencyText(settings);
  EXPECT_EQ(ItalianFormat::CurrencyText(), QStringLiteral("€"));
  EXPECT_TRUE(settings.Active());
  ItalianFormat::SetCurrencyText(before);
}

TEST_F(ProgramInfoTest, ASettingsTableWithoutTheFieldRaisesAndIsClosedAgain) {
  corvane::TMemoryDataSet settings;
  settings.AddColumn("ALTRO", corvane::ftBoolean);
  // The missing field raises only after the dataset was opened, so the closing has to happen on
  // the error path too.
  EXPECT_THROW(LoadCurrencyText(settings), corvane::EDatabaseError);
  EXPECT_FALSE(settings.Active());
}

}  // namespace
}  // namespace arv
