/*
 * Exercises ListProcesses on a made-up folder laid out like Linux /proc, with numbered folders
 * that hold a comm file and an exe link, and then checks that the program's real process list
 * contains the test program itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include "app/ui/qt_app_services.h"

namespace arv {
namespace {

void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with the file
  // missing.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

TEST(ProcessList, ReadsNumericFoldersAndPrefersTheExecutableName) {
  QTemporaryDir proc;
  QDir root(proc.path());
  root.mkpath(QStringLiteral("12"));
  root.mkpath(QStringLiteral("34"));
  root.mkpath(QStringLiteral("self"));
  root.mkpath(QStringLiteral("56"));  // vanished: no comm
  WriteFile(root.filePath(QStringLiteral("12/comm")), "bash\n");
  WriteFile(root.filePath(QStringLiteral("34/comm")), "truncated-name\n");
  // self has a comm file like a real process, so its non-numeric name is the one thing that keeps
  // it out.
  WriteFile(root.filePath(QStringLiteral("self/comm")), "x\n");
  WriteFile(root.filePath(QStringLiteral("target-program")), "");
  // Process 34 has two names: the file its exe link points to is reported, not the one in comm.
  QFile::link(root.filePath(QStringLiteral("target-program")), root.filePath(QStringLiteral("34/exe")));

  QList<ProcessInfo> list = ListProcesses(proc.path());
  // The order in which folders are read is not relied on.
  std::sort(list.begin(), list.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.Pid < b.Pid; });
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].Pid, 12);
  EXPECT_EQ(list[0].Name, QStringLiteral("bash"));
  EXPECT_TRUE(list[0].Executable.isEmpty());
  EXPECT_EQ(list[1].Pid, 34);
  EXPECT_EQ(list[1].Name, QStringLiteral("target-program"));
}

TEST(ProcessList, TheRealListHoldsThisProcess) {
  QtAppServices services;
  const QList<ProcessInfo> list = services.Processes();
  const auto self = std::find_if(list.begin(), list.end(),
                                 [](const ProcessInfo& p) { return p.Pid == static_cast<qint64>(::getpid()); });
  ASSERT_NE(self, list.end());
  // This is the name of the test executable, so renaming that target means changing it here too.
  EXPECT_EQ(self->Name, QStringLiteral("arv_ui_tests"));
}

}  // namespace
}  // namespace arv
