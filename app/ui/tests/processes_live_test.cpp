// The process functions over the program's real process list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/store/processes.h"
#include "app/ui/qt_app_services.h"

namespace arv {
namespace {

TEST(LiveProcesses, AChildIsFoundByItsExecutableNameAndEndedByIt) {
  QTemporaryDir folder;
  // The process id keeps the name apart from other running programs, and its mixed case lets the
  // lookups below show that case does not matter.
  const QString name = QStringLiteral("Arv-Attesa-%1").arg(::getpid());
  const QString program = folder.filePath(name);
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
  QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);

  QtAppServices services;
  EXPECT_FALSE(IsProcessRunning(services, name));
  QProcess child;
  child.start(program, {QStringLiteral("30")});
  ASSERT_TRUE(child.waitForStarted());
  EXPECT_TRUE(IsProcessRunning(services, name.toUpper()));
  // The temporary folder may be reached through a symbolic link, so the path is resolved before it
  // is compared.
  EXPECT_EQ(FindProcessExePath(services, name.toLower()), QFileInfo(program).canonicalFilePath());
  EXPECT_TRUE(TerminateProcessByName(services, name));
  ASSERT_TRUE(child.waitForFinished(10000));
  // CrashExit means that a signal ended the child; sleep finishing by itself after 30 seconds
  // would be a normal exit.
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  EXPECT_FALSE(IsProcessRunning(services, name));
}

}  // namespace
}  // namespace arv
