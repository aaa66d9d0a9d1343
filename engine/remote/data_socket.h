// TDataSocket: the blocking TCP client socket of a remote session.
//
// Open connects to the host (looked up when set) or the address, on the
// port a service name gives or the port number. Every failure of a socket
// call notes errno as the engine's pending socket error and throws
// ESocketError ("Socket Error"). A socket that the peer closed reports
// itself not connected. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace corvane {

class ESocketError : public std::runtime_error {
 public:
  explicit ESocketError(int error_number)
      : std::runtime_error("Socket Error"), ErrorNumber(error_number) {}
  int ErrorNumber;
};

class TDataSocket {
 public:
  TDataSocket() = default;
  ~TDataSocket() { Close(); }
  TDataSocket(const TDataSocket&) = delete;
  TDataSocket& operator=(const TDataSocket&) = delete;

  void Open(const std::string& Host, const std::string& Address, int32_t Port,
            const std::string& Service);
  void Close() noexcept;
  bool Connected() const { return FHandle >= 0; }

  // Writes Count bytes; returns how many the socket took (all of them
  // unless it closed meanwhile).
  int32_t SendBuf(const void* Buffer, int32_t Count);
  // Reads up to Count bytes that are there or arrive; 0 when the peer
  // closed (the socket is then closed too).
  int32_t ReceiveBuf(void* Buffer, int32_t Count);
  // True when data (or the peer's close) is there within Timeout ms.
  bool WaitForData(uint32_t Timeout);
  // Reads up to Count bytes that are there or arrive within Timeout ms:
  // their number, 0 when the peer closed, -1 when nothing came in time.
  int32_t ReceiveWithin(void* Buffer, int32_t Count, uint32_t Timeout);

 private:
  [[noreturn]] void Fail(int error_number);
  int FHandle = -1;
};

}  // namespace corvane
