// A scripted database-server stand-in for the remote client's tests.
//
// TTestPeer listens on an ephemeral 127.0.0.1 port and runs the test's
// script once per accepted connection, each on its own thread. It frames
// bytes itself (little-endian helpers, the engine's MD5 and Blowfish
// routines, zlib) and never uses the client's packing or framing, so that a
// test's expected frames come from the layout alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testpeer {

using TBytes = std::vector<uint8_t>;

TBytes Bytes(const std::string& text);
TBytes LE16(uint16_t value);
TBytes LE32(uint32_t value);
TBytes LE64(uint64_t value);
// The 8 bytes of a double as it travels.
TBytes Double(double value);
// A value as it travels: 4-byte length, then the bytes.
TBytes Value(const TBytes& bytes);
TBytes Value(const std::string& text);
TBytes Concat(const std::vector<TBytes>& parts);
// The 16 MD5 bytes of a text.
TBytes Digest(const std::string& text);
uint32_t ReadLE32(const TBytes& bytes, size_t offset);
uint16_t ReadLE16(const TBytes& bytes, size_t offset);

// Blowfish-CBC from offset 20 over whole 8-byte blocks, keyed with the MD5
// digest of Password, chain starting at zero.
void Encipher(TBytes& frame, const std::string& Password);
void Decipher(TBytes& frame, const std::string& Password);
// A block enciphered on its own (the login block), chain from zero.
TBytes DecipherBlock(TBytes block, const std::string& Password);
TBytes Deflate(const TBytes& bytes, int level);
TBytes Inflate(const TBytes& bytes);

struct TReply {
  uint16_t Result = 0;
  std::vector<TBytes> Values;
  uint8_t CompressionByte = 0;  // a level used other than 0 deflates the area
  std::string Signature;        // text whose digest opens the frame
  std::string CipherPassword;   // non-empty: the frame is enciphered
  uint8_t PaddingByte = 0;
};
// A reply frame laid out from the header table.
TBytes ReplyFrame(const TReply& reply);
// A plain reply carrying each of values as a length-prefixed value.
TBytes ValuesReply(const std::vector<TBytes>& values);
// An error reply of a 4.09 or later server: the eight context texts (the
// user name first, the others empty), line and column 0.
TBytes ErrorReply(uint16_t Code, const std::string& UserName = "");

// How a peer answers the handshake frame that opens every connection.
struct THandshake {
  bool Answer = true;  // false: the script reads the handshake itself
  int32_t RemoteID = 7;
  int64_t Version = 44400;
  uint32_t Build = 3;
  std::string Edition = "Peer";
  std::string UniqueID = "peer-session-7";
};
// The reply to a connect frame: remote id, version, the build from 4.23 on,
// the edition, the unique id from 4.38 on.
TBytes ConnectReply(const THandshake& handshake);
inline constexpr uint16_t kConnectCode = 0;
inline constexpr uint16_t kReconnectCode = 10;
// The request code of a plain (or deciphered) frame.
inline uint16_t FrameCode(const TBytes& frame) { return uint16_t(frame.at(21) | frame.at(22) << 8); }

// The values of a (deciphered) request frame's area; inflated first when the
// compression byte says so.
std::vector<TBytes> RequestValues(const TBytes& frame);

class TPeerConnection {
 public:
  TPeerConnection(int handle, const std::atomic<bool>& stopping, std::mutex& mutex,
                  std::condition_variable& wake, std::vector<TBytes>& received);
  // One whole frame as it travels; empty when the client closed. Recorded
  // among the peer's received frames unless Record is false.
  TBytes ReadFrame(bool Record = true);
  void Write(const TBytes& bytes);
  void Close();
  // Sleeps, or less when the peer stops.
  void Pause(int milliseconds);
  int Handle() const { return FHandle; }

 private:
  bool ReadExact(uint8_t* p, size_t n);
  int FHandle;
  const std::atomic<bool>& FStopping;
  std::mutex& FMutex;
  std::condition_variable& FWake;
  std::vector<TBytes>& FReceived;
};

class TTestPeer {
 public:
  // Script(connection, index of the connection from 0).
  using TScript = std::function<void(TPeerConnection&, int)>;
  // The handshake of each connection is answered before the script runs,
  // unless handshake.Answer is false.
  explicit TTestPeer(TScript script, THandshake handshake = {});
  ~TTestPeer();
  TTestPeer(const TTestPeer&) = delete;
  TTestPeer& operator=(const TTestPeer&) = delete;

  int Port() const { return FPort; }
  // Every frame the peer read, in order.
  std::vector<TBytes> Received();
  // The handshake frames the peer answered itself, in order.
  std::vector<TBytes> Handshakes();
  int Connections();

 private:
  void AcceptLoop();
  TScript FScript;
  THandshake FHandshake;
  std::vector<TBytes> FHandshakes;
  int FListen = -1;
  int FWakePipe[2] = {-1, -1};
  int FPort = 0;
  std::atomic<bool> FStopping{false};
  std::mutex FMutex;
  std::condition_variable FWake;
  std::vector<TBytes> FReceived;
  std::vector<int> FHandles;
  std::vector<std::thread> FThreads;
  std::thread FAcceptThread;
};

}  // namespace corvane::testpeer
