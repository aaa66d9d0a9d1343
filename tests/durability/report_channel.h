// TReportChannel: fixed-size reports from a forked child to the test,
// through a pipe. Each report is one write of less than PIPE_BUF bytes, so
// a child killed at any moment leaves only whole reports behind.
//
// Threads: the child writes, the test reads; each side one thread.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

struct TReport {
  char Kind = 0;
  int32_t Key = 0;
  int32_t Value = 0;
};

class TReportChannel {
 public:
  // A new pipe; 9-byte reports.
  TReportChannel();
  ~TReportChannel();
  TReportChannel(const TReportChannel&) = delete;
  TReportChannel& operator=(const TReportChannel&) = delete;

  // Child side, after the fork: closes the read end once.
  void BecomeWriter();
  // Test side, after the fork: closes the write end once.
  void BecomeReader();
  void Send(char Kind, int32_t Key = 0, int32_t Value = 0) const;
  // The next report; false at end of file (every writer gone).
  bool Receive(TReport& Report) const;
  // Every report up to end of file.
  std::vector<TReport> ReceiveAll() const;

 private:
  int FRead = -1;
  int FWrite = -1;
};

}  // namespace corvane
