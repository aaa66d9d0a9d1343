// FileDescriptor: owns one POSIX file descriptor and closes it when it goes,
// so that every path of a file operation releases what it opened.
//
// Threads: an object belongs to one thread at a time.
#pragma once

#include <unistd.h>

#include <utility>

namespace arv {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes Fd; a negative one holds nothing.
  explicit FileDescriptor(int Fd) : fd_(Fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(FileDescriptor&& Other) noexcept : fd_(std::exchange(Other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& Other) noexcept {
    if (this != &Other) {
      Close();
      fd_ = std::exchange(Other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Closes the descriptor now; the result of close(2), 0 when none was held.
  int Close() { return fd_ < 0 ? 0 : ::close(std::exchange(fd_, -1)); }

 private:
  int fd_ = -1;
};

}  // namespace arv
