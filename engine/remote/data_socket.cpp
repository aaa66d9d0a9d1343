/*
 * Connects, sends and receives over one TCP handle, with a negative FHandle meaning closed. Open
 * tries the resolved addresses in turn and keeps the first that connects; the transfer calls then
 * work on that handle. Sends, reads and waits interrupted by a signal are repeated, while their
 * other errors go through Fail, which closes the handle before it throws, so whoever catches the
 * exception finds the socket not connected.
 */
#include "engine/remote/data_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

struct TAddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

// Takes the error by value, because closing the handle may change errno.
void TDataSocket::Fail(int error_number) {
  SetPendingSocketError(error_number);
  Close();
  throw ESocketError(error_number);
}

void TDataSocket::Open(const std::string& Host, const std::string& Address, int32_t Port,
                       const std::string& Service) {
  Close();
  const std::string node = Host.empty() ? Address : Host;
  const std::string service = Service.empty() ? std::to_string(Port) : Service;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Without a host the address must be a numeric literal, so no name lookup takes place.
  hints.ai_flags = Host.empty() ? AI_NUMERICHOST : 0;
  if (Service.empty()) hints.ai_flags |= AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(node.c_str(), service.c_str(), &hints, &found);
  // Only EAI_SYSTEM leaves its reason in errno; the other lookup codes are no errno values and
  // become EHOSTUNREACH.
  if (lookup != 0) Fail(lookup == EAI_SYSTEM ? errno : EHOSTUNREACH);
  std::unique_ptr<addrinfo, TAddrInfoFree> list(found);
  int last_error = ECONNREFUSED;
  for (addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    const int handle = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (handle < 0) {
      last_error = errno;
      continue;
    }
    int rc;
    do rc = connect(handle, a->ai_addr, a->ai_addrlen);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      const int one = 1;
      // Small requests go out without waiting for earlier data to be acknowledged. A refusal is
      // ignored, as the connection works without it.
      setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      FHandle = handle;
      return;
    }
    // Saved before the close, which may overwrite errno.
    last_error = errno;
    ::close(handle);
  }
  Fail(last_error);
}

void TDataSocket::Close() noexcept {
  if (FHandle < 0) return;
  ::close(FHandle);
  FHandle = -1;
}

int32_t TDataSocket::SendBuf(const void* Buffer, int32_t Count) {
  int32_t sent = 0;
  while (FHandle >= 0 && sent < Count) {
    // send may take only part of the data, so each round continues after the bytes sent.
    // MSG_NOSIGNAL turns a lost peer into an error instead of a SIGPIPE.
    const ssize_t n = ::send(FHandle, static_cast<const char*>(Buffer) + sent, size_t(Count - sent),
                             MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    sent += int32_t(n);
  }
  return sent;
}

int32_t TDataSocket::ReceiveBuf(void* Buffer, int32_t Count) {
  // A zero Count must not reach recv, whose 0 would look like the peer's close.
  if (FHandle < 0 || Count <= 0) return 0;
  for (;;) {
    const ssize_t n = ::recv(FHandle, Buffer, size_t(Count), 0);
    if (n > 0) return int32_t(n);
    if (n == 0) {
      Close();
      return 0;
    }
    if (errno != EINTR) Fail(errno);
  }
}

int32_t TDataSocket::ReceiveWithin(void* Buffer, int32_t Count, uint32_t Timeout) {
  if (FHandle < 0 || Count <= 0) return 0;
  // Data already there costs one call; the wait comes only when it is not.
  for (;;) {
    const ssize_t n = ::recv(FHandle, Buffer, size_t(Count), MSG_DONTWAIT);
    if (n > 0) return int32_t(n);
    if (n == 0) {
      Close();
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) Fail(errno);
    if (!WaitForData(Timeout)) return -1;
    // The wait also ends on a hangup or socket error, which this read turns into 0 or an
    // exception.
    return ReceiveBuf(Buffer, Count);
  }
}

bool TDataSocket::WaitForData(uint32_t Timeout) {
  if (FHandle < 0) return false;
  pollfd p{FHandle, POLLIN, 0};
  for (;;) {
    // poll takes a negative time as no limit, so 4294967295 must not become -1.
    const int rc = ::poll(&p, 1, Timeout > INT32_MAX ? INT32_MAX : int(Timeout));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) Fail(errno);
  }
}

}  // namespace corvane
