/*
 * Builds and takes apart wire frames byte by byte and runs the listening socket that serves them
 * to a client. Reply values gain length prefixes, optional deflation, padding to a multiple of 8
 * and optional Blowfish; requests take the reverse path, and a caller must decipher a frame before
 * asking for its values. One accept thread starts a thread per accepted connection, and these
 * share the recorded frames under one mutex. Descriptors stay open until the destructor has joined
 * those threads.
 */
#include "test_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "engine/storage/blowfish.h"
#include "engine/storage/md5_digest.h"

namespace corvane::testpeer {

TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

TBytes LE16(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }

TBytes LE32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

TBytes LE64(uint64_t value) { return Concat({LE32(uint32_t(value)), LE32(uint32_t(value >> 32))}); }

TBytes Double(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return LE64(bits);
}

TBytes Value(const TBytes& bytes) { return Concat({LE32(uint32_t(bytes.size())), bytes}); }
TBytes Value(const std::string& text) { return Value(Bytes(text)); }

TBytes Concat(const std::vector<TBytes>& parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TBytes Digest(const std::string& text) {
  TBytes out(16);
  MD5DigestToBytes(MD5DigestOfString(text), out.data());
  return out;
}

uint32_t ReadLE32(const TBytes& b, size_t o) {
  return uint32_t(b.at(o)) | uint32_t(b.at(o + 1)) << 8 | uint32_t(b.at(o + 2)) << 16 |
         uint32_t(b.at(o + 3)) << 24;
}

uint16_t ReadLE16(const TBytes& b, size_t o) { return uint16_t(b.at(o) | b.at(o + 1) << 8); }

namespace {

// Blocks must run in ascending order because the context carries the CBC chain from one to the
// next. Frames start at 20, which leaves the digest and the total size readable; DecipherBlock
// passes 0 for a bare block.
void Transform(TBytes& frame, const std::string& password, bool encipher, size_t from = 20) {
  TBytes key = Digest(password);
  void* context = nullptr;
  int32_t size = 0;
  BlowfishCryptoInit(key.data(), int32_t(key.size()), context, size);
  // Bytes short of a whole block stay as they are. A 32-byte frame has 12 bytes from offset 20 on,
  // so 20 to 27 are transformed and the last four are left.
  for (size_t at = from; at + 8 <= frame.size(); at += 8) {
    if (encipher) {
      BlowfishEncryptBlock(context, frame.data() + at);
    } else {
      BlowfishDecryptBlock(context, frame.data() + at);
    }
  }
  std::free(context);
}

}  // namespace

void Encipher(TBytes& frame, const std::string& password) { Transform(frame, password, true); }
void Decipher(TBytes& frame, const std::string& password) { Transform(frame, password, false); }

TBytes DecipherBlock(TBytes block, const std::string& password) {
  Transform(block, password, false, 0);
  return block;
}

TBytes Deflate(const TBytes& bytes, int level) {
  uLongf size = compressBound(uLong(bytes.size()));
  TBytes out(size);
  if (compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), level) != Z_OK)
    throw std::runtime_error("deflate");
  out.resize(size);
  return out;
}

TBytes Inflate(const TBytes& bytes) {
  z_stream s{};
  inflateInit(&s);
  TBytes out;
  uint8_t piece[65536];
  s.next_in = const_cast<Bytef*>(bytes.data());
  s.avail_in = uInt(bytes.size());
  int rc = Z_OK;
  // Output is drained in 64 KiB pieces while zlib returns Z_OK. Input that is empty or ends early
  // yields Z_BUF_ERROR once no progress is possible, which leaves the loop and raises the error
  // below.
  while (rc == Z_OK) {
    s.next_out = piece;
    s.avail_out = sizeof piece;
    rc = inflate(&s, Z_NO_FLUSH);
    out.insert(out.end(), piece, piece + (sizeof piece - s.avail_out));
  }
  inflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate");
  return out;
}

TBytes ValuesReply(const std::vector<TBytes>& values) {
  std::vector<TBytes> framed;
  for (const TBytes& v : values) framed.push_back(Value(v));
  return ReplyFrame({.Values = framed});
}

TBytes ReplyFrame(const TReply& reply) {
  TBytes area = Concat(reply.Values);
  // The last decimal digit is the level: 6 and 16 both deflate at level 6, while 0 and 10 leave
  // the area as it is. RequestValues reads the byte by the same rule.
  const int used = reply.CompressionByte < 10 ? reply.CompressionByte : reply.CompressionByte % 10;
  if (used != 0) area = Deflate(area, used);
  // The 27 header bytes plus the area are rounded up to a multiple of 8: areas of 0 and 5 bytes
  // both give 32, one of 6 bytes gives 40. The size field keeps the unpadded length, so a reader
  // can leave out the padding.
  const size_t total = (27 + area.size() + 7) / 8 * 8;
  TBytes frame = Concat({Digest(reply.Signature.empty() ? "Corvane Table Engine Signature" : reply.Signature),
                         LE32(uint32_t(total)), {reply.CompressionByte}, LE16(reply.Result),
                         LE32(uint32_t(area.size())), area});
  frame.resize(total, reply.PaddingByte);
  if (!reply.CipherPassword.empty()) Encipher(frame, reply.CipherPassword);
  return frame;
}

TBytes ConnectReply(const THandshake& h) {
  TReply reply;
  reply.Values = {Value(LE32(uint32_t(h.RemoteID))), Value(LE64(uint64_t(h.Version)))};
  if (h.Version >= 42300) reply.Values.push_back(Value(LE32(h.Build)));
  reply.Values.push_back(Value(h.Edition));
  if (h.Version >= 43800) reply.Values.push_back(Value(h.UniqueID));
  return ReplyFrame(reply);
}

TBytes ErrorReply(uint16_t code, const std::string& user) {
  TReply reply{.Result = code};
  reply.Values.push_back(Value(user));
  for (int i = 0; i < 7; ++i) reply.Values.push_back(Value(""));
  reply.Values.push_back(Value(LE32(0)));
  reply.Values.push_back(Value(LE32(0)));
  return ReplyFrame(reply);
}

std::vector<TBytes> RequestValues(const TBytes& frame) {
  const uint32_t size = ReadLE32(frame, 23);
  TBytes area(frame.begin() + 27, frame.begin() + 27 + size);
  const uint8_t c = frame.at(20);
  if ((c < 10 ? c : c % 10) != 0) area = Inflate(area);
  std::vector<TBytes> values;
  for (size_t at = 0; at + 4 <= area.size();) {
    const uint32_t n = ReadLE32(area, at);
    values.emplace_back(area.begin() + at + 4, area.begin() + at + 4 + n);
    at += 4 + n;
  }
  return values;
}

TPeerConnection::TPeerConnection(int handle, const std::atomic<bool>& stopping, std::mutex& mutex,
                                 std::condition_variable& wake, std::vector<TBytes>& received)
    : FHandle(handle), FStopping(stopping), FMutex(mutex), FWake(wake), FReceived(received) {}

bool TPeerConnection::ReadExact(uint8_t* p, size_t n) {
  while (n > 0) {
    // A stream socket may hand over part of a frame, so reading goes on until n bytes have come; a
    // close or an error before that gives false.
    const ssize_t got = ::recv(FHandle, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

TBytes TPeerConnection::ReadFrame(bool Record) {
  TBytes frame(20);
  if (!ReadExact(frame.data(), 20)) return {};
  const uint32_t total = ReadLE32(frame, 16);
  // Below 27 there is no complete header, and below 20 the subtraction that follows would wrap
  // round; the upper bound of 64 MiB limits the allocation.
  if (total < 27 || total > (64u << 20)) return {};
  frame.resize(total);
  if (!ReadExact(frame.data() + 20, total - 20)) return {};
  if (!Record) return frame;
  std::lock_guard<std::mutex> lock(FMutex);
  FReceived.push_back(frame);
  return frame;
}

void TPeerConnection::Write(const TBytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed client into an error return instead of a SIGPIPE that
    // would end the test process.
    const ssize_t n = ::send(FHandle, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Only shuts the socket down: the descriptor stays in the peer's FHandles, and closing it here
// would let its number be reused before the destructor closes it.
void TPeerConnection::Close() { ::shutdown(FHandle, SHUT_RDWR); }

void TPeerConnection::Pause(int milliseconds) {
  std::unique_lock<std::mutex> lock(FMutex);
  FWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return FStopping.load(); });
}

TTestPeer::TTestPeer(TScript script, THandshake handshake)
    : FScript(std::move(script)), FHandshake(std::move(handshake)) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(FListen, 8) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe(FWakePipe) != 0)
    throw std::runtime_error("test peer cannot listen");
  FPort = ntohs(address.sin_port);
  FAcceptThread = std::thread([this] { AcceptLoop(); });
}

TTestPeer::~TTestPeer() {
  {
    // Holding the lock leaves no gap: AcceptLoop has either registered its handle, which is shut
    // down here, or it sees FStopping and closes the handle itself.
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = true;
    for (int h : FHandles) ::shutdown(h, SHUT_RDWR);
  }
  FWake.notify_all();
  [[maybe_unused]] ssize_t w = ::write(FWakePipe[1], "x", 1);
  // The accept thread is joined first, because only it adds to FThreads; after that the list can
  // be walked without the lock, which connection threads may still need.
  FAcceptThread.join();
  for (std::thread& t : FThreads) t.join();
  for (int h : FHandles) ::close(h);
  ::close(FListen);
  ::close(FWakePipe[0]);
  ::close(FWakePipe[1]);
}

void TTestPeer::AcceptLoop() {
  int index = 0;
  for (;;) {
    pollfd p[2] = {{FListen, POLLIN, 0}, {FWakePipe[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents != 0) return;
    const int handle = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (handle < 0) continue;
    std::lock_guard<std::mutex> lock(FMutex);
    if (FStopping) {
      ::close(handle);
      return;
    }
    FHandles.push_back(handle);
    // index++ runs here in the accept thread, so the numbers follow the order of acceptance. The
    // new thread may wait for FMutex until this pass of the loop releases it.
    FThreads.emplace_back([this, handle, i = index++] {
      TPeerConnection connection(handle, FStopping, FMutex, FWake, FReceived);
      if (FHandshake.Answer) {
        const TBytes frame = connection.ReadFrame(false);
        if (frame.empty()) {
          connection.Close();
          return;
        }
        {
          std::lock_guard<std::mutex> handshakes(FMutex);
          FHandshakes.push_back(frame);
        }
        connection.Write(FrameCode(frame) == kConnectCode ? ConnectReply(FHandshake) : ReplyFrame({}));
      }
      FScript(connection, i);
      connection.Close();  // a client still waiting sees the end at once
    });
  }
}

std::vector<TBytes> TTestPeer::Received() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FReceived;
}

std::vector<TBytes> TTestPeer::Handshakes() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FHandshakes;
}

// Handles remain listed after their connection ends, so finished connections count too.
int TTestPeer::Connections() {
  std::lock_guard<std::mutex> lock(FMutex);
  return int(FHandles.size());
}

}  // namespace corvane::testpeer
