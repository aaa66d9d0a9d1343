// A write fault for the tests: while a FileSizeLimit lives, files of this
// process cannot grow past its size (writes beyond it fail with EFBIG
// instead of raising SIGXFSZ). Works for root too, unlike permissions.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace arv::testing_forms {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit saved_{};
  void (*signal_)(int) = nullptr;
};

}  // namespace arv::testing_forms
