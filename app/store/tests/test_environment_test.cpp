// The application test main runs every test in a fresh temporary home.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString Root() { return qEnvironmentVariable("ARV_TEST_ROOT"); }

// Both paths are cleaned first, so ".." and doubled slashes don't disturb the text comparison. The
// slash added to the folder keeps siblings out: for "/tmp/a", "/tmp/a/b" is inside and "/tmp/ab"
// is not.
bool Inside(const QString& Path, const QString& Folder) {
  const QString p = QDir::cleanPath(Path), f = QDir::cleanPath(Folder);
  return p == f || p.startsWith(f + u'/');
}

TEST(TestEnvironment, FoldersLieInAFreshTemporaryRoot) {
  // The test must stop here on an empty root. Inside would then look for a leading "/" alone and
  // accept any absolute path.
  ASSERT_FALSE(Root().isEmpty());
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ARV_CONFIG_DIR"}) {
    const QString value = qEnvironmentVariable(name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(Inside(value, Root())) << value.toStdString();
    EXPECT_TRUE(QDir(value).exists());
  }
  EXPECT_TRUE(QDir(qEnvironmentVariable("ARV_CONFIG_DIR")).isEmpty());
}

TEST(TestEnvironment, QtLocationsAndSettingsStayInside) {
  for (auto location : {QStandardPaths::HomeLocation, QStandardPaths::GenericConfigLocation,
                        QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation}) {
    const QString path = QStandardPaths::writableLocation(location);
    EXPECT_TRUE(Inside(path, Root())) << path.toStdString();
  }
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelcor"),
                     QStringLiteral("probe"));
  settings.setValue(QStringLiteral("Key"), 1);
  // setValue may only hold the value in memory. sync writes it out now, so the probe file is
  // really created at the path checked next.
  settings.sync();
  EXPECT_TRUE(Inside(settings.fileName(), Root())) << settings.fileName().toStdString();
}

TEST(TestEnvironment, RunsOnTheOffscreenPlatform) {
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

}  // namespace
