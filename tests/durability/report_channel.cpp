/*
 * Passes fixed 9-byte reports through a pipe, with the integers in host byte order, as both ends
 * run on one machine. After a fork each side drops the end it does not use: ReceiveAll sees the
 * end of the stream only once every copy of the write end is closed, so a reader that kept its own
 * would wait forever.
 */
#include "tests/durability/report_channel.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace corvane {

namespace {

constexpr size_t kReportSize = 9;

void CloseOnce(int& Fd) {
  if (Fd >= 0) close(Fd);
  // The -1 keeps the destructor from closing a descriptor number that may have been reused since.
  Fd = -1;
}

}  // namespace

TReportChannel::TReportChannel() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  FRead = fds[0];
  FWrite = fds[1];
}

TReportChannel::~TReportChannel() {
  CloseOnce(FRead);
  CloseOnce(FWrite);
}

void TReportChannel::BecomeWriter() { CloseOnce(FRead); }

void TReportChannel::BecomeReader() { CloseOnce(FWrite); }

void TReportChannel::Send(char Kind, int32_t Key, int32_t Value) const {
  uint8_t bytes[kReportSize];
  bytes[0] = uint8_t(Kind);
  std::memcpy(bytes + 1, &Key, 4);
  std::memcpy(bytes + 5, &Value, 4);
  while (write(FWrite, bytes, kReportSize) < 0 && errno == EINTR) {
  }
}

bool TReportChannel::Receive(TReport& Report) const {
  uint8_t bytes[kReportSize];
  size_t got = 0;
  // One read may return only part of a report; a report cut short by the end of the stream is
  // dropped.
  while (got < kReportSize) {
    const ssize_t n = read(FRead, bytes + got, kReportSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  Report.Kind = char(bytes[0]);
  std::memcpy(&Report.Key, bytes + 1, 4);
  std::memcpy(&Report.Value, bytes + 5, 4);
  return true;
}

std::vector<TReport> TReportChannel::ReceiveAll() const {
  std::vector<TReport> reports;
  for (TReport r; Receive(r);) reports.push_back(r);
  return reports;
}

}  // namespace corvane
