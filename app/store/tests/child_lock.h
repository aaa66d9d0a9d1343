// Whether another process could take a file exclusively: a forked child
// tries flock and a write lock over every byte, without waiting.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace arv {

inline bool ChildLocksExclusively(const std::string& Path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(Path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    ::_exit(free ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace arv
