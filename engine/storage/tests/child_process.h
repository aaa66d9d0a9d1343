// A forked child process that talks to the test through a pair of pipes,
// one byte per message, so that both sides proceed in a known order.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace corvane {

class TPipeChannel {
 public:
  TPipeChannel(int read_fd, int write_fd) : FRead(read_fd), FWrite(write_fd) {}
  void Send(char message) const {
    while (write(FWrite, &message, 1) != 1) {
    }
  }
  // The next message, or 0 when the other side has gone.
  char Receive() const {
    char message = 0;
    return read(FRead, &message, 1) == 1 ? message : 0;
  }

 private:
  int FRead, FWrite;
};

class TChildProcess {
 public:
  // Body runs in the child; its result is the child's exit status.
  explicit TChildProcess(const std::function<int(const TPipeChannel&)>& body) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) ADD_FAILURE() << "pipe failed";
    FPid = fork();
    if (FPid == 0) {
      close(down[1]);
      close(up[0]);
      int status = 99;
      try {
        status = body(TPipeChannel(down[0], up[1]));
      } catch (...) {
      }
      _exit(status);
    }
    close(down[0]);
    close(up[1]);
    FRead = up[0];
    FWrite = down[1];
    if (FPid < 0) ADD_FAILURE() << "fork failed";
  }
  ~TChildProcess() {
    if (FPid > 0) Wait();
    close(FRead);
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  void Send(char message) const { TPipeChannel(FRead, FWrite).Send(message); }
  char Receive() const { return TPipeChannel(FRead, FWrite).Receive(); }

  // Closes the channel to the child and answers its exit status.
  int Wait() {
    if (FWrite >= 0) close(FWrite);
    FWrite = -1;
    int status = 0;
    if (FPid <= 0 || waitpid(FPid, &status, 0) != FPid) return -1;
    FPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t FPid = -1;
  int FRead = -1, FWrite = -1;
};

}  // namespace corvane
