// The main of every application test binary. Before the QApplication starts
// it points HOME, the XDG folders and ARV_CONFIG_DIR at a fresh temporary
// folder and selects the offscreen platform, so that no test reads or writes
// the user's real settings or needs a display. The folder is removed when
// the tests end. ARV_TEST_ROOT names it for the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string MakeTempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/arv-test-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return pattern;
}

void SetFolderVariable(const char* Name, const std::string& Path) {
  std::filesystem::create_directories(Path);
  ::chmod(Path.c_str(), 0700);
  ::setenv(Name, Path.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = MakeTempRoot();
  ::setenv("ARV_TEST_ROOT", root.c_str(), 1);
  SetFolderVariable("HOME", root + "/home");
  SetFolderVariable("XDG_CONFIG_HOME", root + "/home/.config");
  SetFolderVariable("XDG_DATA_HOME", root + "/home/.local/share");
  SetFolderVariable("XDG_CACHE_HOME", root + "/home/.cache");
  SetFolderVariable("XDG_STATE_HOME", root + "/home/.local/state");
  SetFolderVariable("XDG_RUNTIME_DIR", root + "/runtime");
  SetFolderVariable("ARV_CONFIG_DIR", root + "/config");
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  testing::InitGoogleTest(&argc, argv);
  int status;
  {
    QApplication app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
