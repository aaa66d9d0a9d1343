// FileHolder: a child process that holds a file the way another program
// would (a flock, an OFD or a POSIX write lock on the whole file) until it
// is released or destroyed. The child keeps only its pipes of the parent's
// descriptors, so that the parent's own locks die with the parent's
// descriptors.
//
// Threads: the test thread.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstring>

namespace arv {

class FileHolder {
 public:
  enum Kind { Flock, OfdWriteLock, PosixWriteLock };

  FileHolder(const QString& Path, Kind How) {
    const QByteArray path = QFile::encodeName(Path);
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      for (int fd = 3; fd < 4096; ++fd)
        if (fd != ready[1] && fd != release[0]) ::close(fd);
      const int fd = ::open(path.constData(), O_RDWR);
      struct flock lock;
      std::memset(&lock, 0, sizeof lock);
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const bool held = fd >= 0 && (How == Flock            ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                                    : How == OfdWriteLock ? ::fcntl(fd, F_OFD_SETLK, &lock) == 0
                                                          : ::fcntl(fd, F_SETLK, &lock) == 0);
      char c = held ? '1' : '0';
      if (::write(ready[1], &c, 1) != 1) ::_exit(3);
      while (::read(release[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = '0';
    held_ = ::read(ready[0], &c, 1) == 1 && c == '1';
    ::close(ready[0]);
  }
  ~FileHolder() { Release(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  bool Held() const { return held_; }
  void Release() {
    if (pid_ <= 0) return;
    ::close(release_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace arv
