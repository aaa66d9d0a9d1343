/*
 * Exercises process lookup and termination against a fake process table. One fixture uses fixed
 * rows and a callback that only records pids, so no signal is sent. The other starts real children
 * from a private copy of sleep, lists their pids in the fake table and lets the default signalling
 * act on them, then checks the child itself.
 */
#include "app/store/processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

class ProcessesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Rows hold pid, reported name and executable path. They cover two matches differing in case,
    // a missing path, a name unlike its file name, and pids below 1.
    services.SetProcesses({
        ProcessInfo{101, QStringLiteral("SetPoint.exe"), QStringLiteral("/opt/x/SetPoint.exe")},
        ProcessInfo{102, QStringLiteral("bash"), QString()},
        ProcessInfo{103, QStringLiteral("setpoint.exe"), QStringLiteral("/opt/y/setpoint.exe")},
        ProcessInfo{104, QStringLiteral("nome-breve"), QStringLiteral("/usr/bin/nome-lungo-vero")},
        ProcessInfo{0, QStringLiteral("kworker"), QString()},
        ProcessInfo{-1, QStringLiteral("kworker"), QString()},
    });
  }

  FakeAppServices services;
};

TEST_F(ProcessesTest, RunningIsAskedByTheExecutablesNameInAnyCase) {
  EXPECT_TRUE(IsProcessRunning(services, QStringLiteral("SETPOINT.EXE")));
  EXPECT_TRUE(IsProcessRunning(services, QStringLiteral("setpoint.EXE")));
  EXPECT_TRUE(IsProcessRunning(services, QStringLiteral("bash")));
  // With a path present, its file name decides and the reported name is ignored; bash above has no
  // path, so its reported name is used.
  EXPECT_TRUE(IsProcessRunning(services, QStringLiteral("nome-lungo-vero")));
  EXPECT_FALSE(IsProcessRunning(services, QStringLiteral("nome-breve")));
  EXPECT_FALSE(IsProcessRunning(services, QStringLiteral("SetPoint")));
  EXPECT_FALSE(IsProcessRunning(services, QStringLiteral("/opt/x/SetPoint.exe")));
  EXPECT_FALSE(IsProcessRunning(services, QString()));
}

TEST_F(ProcessesTest, TheExecutablePathIsTheLastReadableMatch) {
  // Both 101 and 103 match, and the later row gives the result.
  EXPECT_EQ(FindProcessExePath(services, QStringLiteral("SETPOINT.EXE")), QStringLiteral("/opt/y/setpoint.exe"));
  EXPECT_EQ(FindProcessExePath(services, QStringLiteral("bash")), QString());  // no readable executable
  EXPECT_EQ(FindProcessExePath(services, QStringLiteral("altro")), QString());
}

TEST_F(ProcessesTest, TerminationReachesEveryMatchByNameOrPathAndAnswersTheLastAttempt) {
  std::vector<qint64> signalled;
  // The inner lambda copies Last because it outlives this call. Only 103 returns it, so 101
  // succeeding and 103 failing must give false.
  auto answers = [&](bool Last) {
    return [&signalled, Last](qint64 Pid) {
      signalled.push_back(Pid);
      return Pid == 103 ? Last : true;
    };
  };
  EXPECT_FALSE(TerminateProcessByName(services, QStringLiteral("SETPOINT.exe"), answers(false)));
  EXPECT_EQ(signalled, (std::vector<qint64>{101, 103}));
  signalled.clear();
  EXPECT_TRUE(TerminateProcessByName(services, QStringLiteral("/OPT/Y/SETPOINT.EXE"), answers(true)));
  EXPECT_EQ(signalled, (std::vector<qint64>{103}));
  signalled.clear();
  // To kill(), pid 0 means the caller's process group and -1 every process it may signal. Both
  // rows are skipped, and with no attempt the result is false.
  EXPECT_FALSE(TerminateProcessByName(services, QStringLiteral("kworker"), answers(true)));
  EXPECT_FALSE(TerminateProcessByName(services, QStringLiteral("nessuno"), answers(true)));
  EXPECT_TRUE(signalled.empty());  // never a pid below 1
}

TEST(SetPoint, IsNeverInTheWay) { EXPECT_TRUE(CheckSetPointConflict()); }

// A copy of sleep under a name of this test's own, so that a search by
// name finds only the children started here.
class OwnChildren : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // QTemporaryDir grants access to its owner alone; the child running as another user must be
    // able to enter the folder.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                             QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    name = QStringLiteral("arv-dormiente-%1").arg(::getpid());
    program = folder.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  }

  QTemporaryDir folder;
  QString name, program;
  FakeAppServices services;
};

TEST_F(OwnChildren, AChildOfThisUserIsEnded) {
  QProcess child;
  child.start(program, {QStringLiteral("30")});
  ASSERT_TRUE(child.waitForStarted());
  services.SetProcesses({ProcessInfo{child.processId(), name, program}});
  EXPECT_TRUE(TerminateProcessByName(services, name.toUpper()));
  // Sleep would last 30 seconds, so ending within 10 shows that the signal arrived. Qt reports
  // death by signal as CrashExit.
  ASSERT_TRUE(child.waitForFinished(10000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

TEST_F(OwnChildren, AnotherUsersProcessIsNeverSignalled) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
  // Encoded before the fork, so the child allocates nothing.
  const QByteArray path = QFile::encodeName(program);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first, since giving up root removes the right to change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::execl(path.constData(), "dormiente", "30", static_cast<char*>(nullptr));
    ::_exit(4);
  }
  // Wait until the child runs as the other user.
  for (int i = 0; i < 500; ++i) {
    const QString entry = QStringLiteral("/proc/%1").arg(pid);
    // Both checks matter: between setuid and execl the owner is already 65534, but the link still
    // names the test binary.
    if (QFileInfo(entry).ownerId() == 65534 &&
        QFileInfo(entry + QStringLiteral("/exe")).symLinkTarget() == QFileInfo(program).canonicalFilePath())
      break;
    ::usleep(10000);
  }
  services.SetProcesses({ProcessInfo{pid, name, program}});
  // The kernel lets root signal this child, so the refusal must come from the called code.
  EXPECT_FALSE(TerminateProcessByName(services, name));
  EXPECT_FALSE(SignalOwnProcess(pid));
  int status = 0;
  // With WNOHANG, 0 means the child is still running; an ended child would return its pid.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the other user's process ended";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace arv
