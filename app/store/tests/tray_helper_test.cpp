/*
 * Checks how the tray helper is recognised and reached. Detection looks for its process, reads a
 * version file beside the executable and derives from it which message protocol applies and
 * whether dossiers can be imported. Older protocols need message identifiers registered by name,
 * which a separate test covers. The window search then matches files in a folder, named after a
 * program and its pid, against the running processes.
 */
#include "app/store/tray_helper.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

struct DetectCase {
  const char* Version;  // nullptr: no .version file; "": no process
  bool AppMessages, ImportsDossiers;
};

class DetectTrayHelperTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectTrayHelperTest, FlagsFollowTheVersion) {
  const DetectCase& c = GetParam();
  QTemporaryDir dir;
  const QString exe = dir.filePath("ZeraZozuViravuvar.exe");
  FakeAppServices services;
  // The null test has to come first, as it guards the dereference. A null version still means a
  // running helper, just one without a version file.
  const bool running = c.Version == nullptr || *c.Version != '\0';
  if (running) {
    // The unrelated process comes first, so detection can't simply take the first entry. The
    // executable itself is never created; its path alone matters.
    services.SetProcesses({{11, "bash", "/bin/bash"}, {42, "ZeraZozuViravuvar.exe", exe}});
    if (c.Version != nullptr) {
      // The block ends before detection starts, so the file is closed and its text can be read.
      QFile f(exe + ".version");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.Version);
    }
  }
  const TrayHelperState s = DetectTrayHelper(services);
  EXPECT_EQ(s.TrayHelperRunning, running);
  EXPECT_EQ(s.TrayHelperUsesAppMessages, c.AppMessages);
  EXPECT_EQ(s.TrayHelperImportsDossiers, c.ImportsDossiers);
  EXPECT_EQ(s.ExePath, running ? exe : QString());
  // The identifiers are filled only for the registered protocol. With application messages they
  // stay at -1.
  if (c.AppMessages) {
    EXPECT_EQ(s.MsgSubjects, -1);
    EXPECT_EQ(s.MsgSingle, -1);
    EXPECT_EQ(s.MsgOrg, -1);
  } else {
    EXPECT_GE(s.MsgSubjects, 0xC000);
    // RegisteredWindowMessage only looks a name up and gives -1 for an unknown one. Equal values
    // therefore show that detection registered the names itself.
    EXPECT_EQ(s.MsgSubjects, RegisteredWindowMessage(TrayMsgSubjectsName));
    EXPECT_EQ(s.MsgSingle, RegisteredWindowMessage(TrayMsgSingleName));
    EXPECT_EQ(s.MsgOrg, RegisteredWindowMessage(TrayMsgOrgName));
    EXPECT_NE(s.MsgSubjects, s.MsgSingle);
    EXPECT_NE(s.MsgSingle, s.MsgOrg);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, DetectTrayHelperTest,
                         testing::Values(DetectCase{"", true, false}, DetectCase{nullptr, true, false},
                                         DetectCase{"garbage", true, false}, DetectCase{"1.0.7.9", false, false},
                                         DetectCase{"1.0.8.0", false, false}, DetectCase{"1.0.8.1", true, false},
                                         DetectCase{"1.0.8.5", true, false}, DetectCase{"1.0.9.2", true, false},
                                         DetectCase{"1.0.9.3", true, true}, DetectCase{"1.0.9.4\n", true, true},
                                         DetectCase{"1.0.11.0", true, true}, DetectCase{"1.1.0.0", false, false},
                                         DetectCase{"0.9.9.9", false, false}, DetectCase{"2.0.0.0", false, false}));

TEST(RegisterWindowMessageTest, SameNameSameIdentifier) {
  const int64_t a = RegisterWindowMessage("ARV_TEST_MESSAGE_A");
  EXPECT_GE(a, 0xC000);
  // Names differing only in case share one identifier, as with window messages on Windows.
  EXPECT_EQ(RegisterWindowMessage("arv_test_message_a"), a);
  EXPECT_NE(RegisterWindowMessage("ARV_TEST_MESSAGE_B"), a);
  EXPECT_EQ(RegisteredWindowMessage("ARV_TEST_NEVER_REGISTERED"), -1);
}

class FindTrayHelperWindowTest : public testing::Test {
 protected:
  // A socket-named file of pid Pid in the temporary folder.
  void AddWindow(const QString& Name, qint64 Pid) {
    // The file stays empty, so the search has only its name to go by, for example "other-9".
    QFile f(dir_.filePath(Name + "-" + QString::number(Pid)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QTemporaryDir dir_;
  FakeAppServices services_;
  TrayHelperState state_;
};

TEST_F(FindTrayHelperWindowTest, MatchesTheModuleIgnoringCase) {
  const QString exe = "/opt/kevo/ZeraZozuViravuvar.exe";
  AddWindow("ZeraZozuViravuvar.exe", 7);  // its process is gone: passed over
  AddWindow("ZeraZozuViravuvar.exe", 8);  // another copy of that name
  AddWindow("ZeraZozuViravuvar.exe", 9);
  AddWindow("other", 9);
  services_.SetProcesses({{8, "ZeraZozuViravuvar.exe", "/elsewhere/ZeraZozuViravuvar.exe"},
                          {9, "ZeraZozuViravuvar.exe", exe}});
  // The wanted path is in capitals and must still match pid 9. Pid 8 has the same file name in
  // another folder, so the full path decides. "other-9" belongs to the right process but has the
  // wrong name.
  TFindWindowRec search{"/OPT/KEVO/ZERAZOZUVIRAVUVAR.EXE", {}};
  ASSERT_TRUE(FindTrayHelperWindow(services_, state_, dir_.path(), search));
  EXPECT_EQ(search.FoundHWnd, dir_.filePath("ZeraZozuViravuvar.exe-9"));

  // An empty module path matches nothing, even though suitable windows are there.
  TFindWindowRec none{"", {}};
  EXPECT_FALSE(FindTrayHelperWindow(services_, state_, dir_.path(), none));
  EXPECT_TRUE(none.FoundHWnd.isEmpty());

  state_.TrayHelperUsesAppMessages = false;
  // The earlier searches left their calls in the record. Without clearing it, the check below
  // could not show that this search never asks for the processes.
  services_.ClearCalls();
  TFindWindowRec registered{exe, {}};
  EXPECT_FALSE(FindTrayHelperWindow(services_, state_, dir_.path(), registered));
  EXPECT_TRUE(registered.FoundHWnd.isEmpty());
  EXPECT_FALSE(services_.CallNames().contains("Processes")) << "the registered protocol stops at once";
}

}  // namespace
}  // namespace arv
