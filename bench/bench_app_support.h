// What the application's benchmark programs share: services without a
// user (a message box is written to the standard error and answers No; the
// real clock), and running a peer program.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/store/app_services.h"

extern char** environ;

namespace arv::bench {

class BenchServices : public IAppServices {
 public:
  ModalResult MessageDialog(const QString& Text, MsgDlgType, MsgDlgButtons, MsgDlgBtn) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(Text));
    return ModalResult::No;
  }
  void Beep() override {}
  QString ChooseOpenFile(const FileDialogRequest&) override { return {}; }
  QStringList ChooseOpenFiles(const FileDialogRequest&) override { return {}; }
  QString ChooseSaveFile(const FileDialogRequest&) override { return {}; }
  QString ChooseFolder(const QString&, const QString&) override { return {}; }
  bool OpenFile(const QString&) override { return false; }
  bool OpenUrl(const QString&) override { return false; }
  QDateTime Now() override { return QDateTime::currentDateTime(); }
  QList<ProcessInfo> Processes() override { return {}; }
  void BeginBusyCursor() override {}
  void EndBusyCursor() override {}
};

// Points the program's configuration, data, cache and home folders at
// folders of their own under Root, as the tests do.
inline void UsePrivateFolders(const std::string& Root) {
  for (const char* variable : {"ARV_CONFIG_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"}) {
    const std::string folder = Root + "/" + variable;
    std::filesystem::create_directories(folder);
    ::setenv(variable, folder.c_str(), 1);
  }
}

// Runs the program Args[0] (found in PATH) with Args and waits for it; the
// benchmark program aborts when it cannot start or fails.
inline void RunProgram(std::vector<std::string> Args) {
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s (Debian packages zip and unzip)\n", argv[0]);
    std::abort();
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::abort();
  }
}

}  // namespace arv::bench
