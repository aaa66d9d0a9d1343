// Round trips of the remote protocol client against a raw TCP exchange of
// the same bytes: a loopback server answers every 32-byte request frame with
// a prepared reply frame (64 bytes, or 1 MiB of content; plain or deflated).
// "corvane" runs the whole request cycle of a remote session (lock, pack,
// frame, send, receive, inflate, unpack, buffers cut back); "rawtcp" writes
// the 32 request bytes and reads the reply bytes, nothing else.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_main.h"
#include "engine/remote/remote_protocol_client.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/le_bytes.h"

namespace {

using TBytes = std::vector<uint8_t>;
// Fixed for every case, so both sides of a pair make the same number of exchanges.
constexpr int kRoundTrips = 10000;

// Appends one value: its 32-bit length, then its bytes.
void AppendValue(TBytes& area, const void* bytes, size_t size) {
  // The old end is kept as an offset because resize may move the storage. An empty value still
  // gets its four length bytes.
  const size_t at = area.size();
  area.resize(at + 4 + size);
  corvane::PutLE32(area.data() + at, uint32_t(size));
  if (size > 0) std::memcpy(area.data() + at + 4, bytes, size);
}

TBytes FrameOf(const corvane::TDataEngine& engine, TBytes area, bool deflate);

// A reply frame carrying one value of Content; deflated at level 6 when asked.
TBytes ReplyFrame(const corvane::TDataEngine& engine, const std::string& content, bool deflate) {
  TBytes area;
  AppendValue(area, content.data(), content.size());
  return FrameOf(engine, std::move(area), deflate);
}

// The reply to the connect handshake of a 4.44 server.
TBytes ConnectReplyFrame(const corvane::TDataEngine& engine) {
  // The five values take 28 bytes plus five 4-byte lengths, 48 in all. With the 27-byte header
  // that is 75, which FrameOf pads to 80.
  uint8_t id[4], version[8], build[4];
  corvane::PutLE32(id, 1);
  corvane::PutLEInt64(version, 44400);
  corvane::PutLE32(build, 3);
  TBytes area;
  AppendValue(area, id, 4);
  AppendValue(area, version, 8);
  AppendValue(area, build, 4);
  AppendValue(area, "bench", 5);
  AppendValue(area, "bench-1", 7);
  return FrameOf(engine, std::move(area), false);
}

// Layout: signature digest in bytes 0-15, total length at 16, deflate mark at 20, payload length
// at 23, payload from 27, then zero padding. Serve and the raw client rely on the total at offset
// 16.
TBytes FrameOf(const corvane::TDataEngine& engine, TBytes area, bool deflate) {
  if (deflate) {
    // compressBound gives the worst case for the buffer; compress2 then overwrites size with the
    // bytes really used, and the resize cuts the rest off.
    uLongf size = compressBound(uLong(area.size()));
    TBytes packed(size);
    compress2(packed.data(), &size, area.data(), uLong(area.size()), 6);
    packed.resize(size);
    area.swap(packed);
  }
  // Rounds header and payload up to a multiple of 8: 33 bytes of content make 27 + 37 = 64
  // exactly, while 1 MiB makes 1,048,607, padded to 1,048,608.
  const size_t total = (27 + area.size() + 7) / 8 * 8;
  TBytes frame(total, 0);
  corvane::MD5DigestToBytes(engine.SignatureDigest(), frame.data());
  corvane::PutLE32(frame.data() + 16, uint32_t(total));
  frame[20] = deflate ? 66 : 0;
  // The length after deflating and without the padding, so a reader can tell where the payload
  // ends.
  corvane::PutLE32(frame.data() + 23, uint32_t(area.size()));
  std::memcpy(frame.data() + 27, area.data(), area.size());
  return frame;
}

// recv may hand over fewer bytes than asked, hence the loop. False means an error or a closed
// peer, possibly after part of the data has been stored.
bool ReadAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the process.
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put <= 0) return false;
    p += put;
    n -= size_t(put);
  }
  return true;
}

// Answers every frame read on any connection with the current reply.
class TReplyServer {
 public:
  // The port is left at 0, so the system picks a free one and getsockname reads it back. The
  // accept thread starts last, once the socket listens and FPort is set.
  TReplyServer() {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 4) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      std::abort();
    FPort = ntohs(a.sin_port);
    FAccept = std::thread([this] {
      for (;;) {
        const int fd = ::accept(FListen, nullptr, nullptr);
        if (fd < 0) return;
        const int one = 1;
        // Without this, Nagle's algorithm could hold back small segments and distort the
        // round-trip times.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(FMutex);
        FConnections.push_back(fd);
        FThreads.emplace_back([this, fd] { Serve(fd); });
      }
    });
  }
  ~TReplyServer() {
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    // Once this thread has ended, neither list can grow, so the steps below walk them without the
    // lock.
    FAccept.join();
    // Shutdown wakes threads blocked in recv or send so that they can be joined. The descriptors
    // are closed only afterwards, so no number is reused while a thread still holds it.
    for (int fd : FConnections) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& t : FThreads) t.join();
    for (int fd : FConnections) ::close(fd);
  }
  int Port() const { return FPort; }
  // The connect handshake opens every connection.
  void SetConnectReply(TBytes reply) {
    std::lock_guard<std::mutex> lock(FMutex);
    FConnectReply = std::make_shared<const TBytes>(std::move(reply));
  }
  void SetReply(TBytes reply) {
    std::lock_guard<std::mutex> lock(FMutex);
    FReply = std::make_shared<const TBytes>(std::move(reply));
  }

 private:
  // Runs on one thread per connection until the peer closes or a transfer fails. Of a request it
  // uses only the length. A reply must be set before the frame that asks for it arrives.
  void Serve(int fd) {
    TBytes frame(20);
    for (bool first = true;; first = false) {
      if (!ReadAll(fd, frame.data(), 20)) return;
      const uint32_t total = corvane::GetLE32(frame.data() + 16);
      // The total counts the 20 bytes already read, so a 32-byte request leaves 12 to fetch.
      frame.resize(total);
      if (!ReadAll(fd, frame.data() + 20, total - 20)) return;
      std::shared_ptr<const TBytes> reply;
      {
        std::lock_guard<std::mutex> lock(FMutex);
        // Copying the pointer under the lock keeps the bytes alive if a setter replaces them, and
        // lets a 1 MiB send run without holding the mutex.
        reply = first ? FConnectReply : FReply;
      }
      if (!WriteAll(fd, reply->data(), reply->size())) return;
    }
  }

  int FListen = -1;
  int FPort = 0;
  std::mutex FMutex;
  std::shared_ptr<const TBytes> FReply;
  std::shared_ptr<const TBytes> FConnectReply;
  std::vector<int> FConnections;
  std::vector<std::thread> FThreads;
  std::thread FAccept;
};

// Engine is declared first because the connect reply needs the digest of the initialized engine.
struct TWorld {
  corvane::TDataEngine Engine;
  TReplyServer Server;
  TWorld() {
    Engine.Initialize("corvane-bench.lck");
    Server.SetConnectReply(ConnectReplyFrame(Engine));
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

// The seed is fixed, so equal sizes give equal text and both sides of a pair exchange the same
// reply.
std::string Content(size_t size) {
  std::string text(size, ' ');
  uint32_t x = 2463534242u;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    // Repeats a 32-character phrase, but where x is divisible by 7 it picks a scattered character,
    // so the text does not deflate to almost nothing.
    text[i] = "Superbonus 110% pratica cliente "[(i + (x % 7 == 0 ? x : 0)) % 32];
  }
  return text;
}

// Content sizes that make a 64-byte frame and a 1 MiB value.
constexpr size_t kSmall = 64 - 27 - 4;
constexpr size_t kLarge = 1u << 20;

// Setup and connecting stay outside the timed loop. The reply is installed first, and only the
// last value received is compared with the content, after timing ends.
void RoundTrip_Corvane(benchmark::State& state, size_t size, bool deflate) {
  TWorld& w = World();
  const std::string content = Content(size);
  w.Server.SetReply(ReplyFrame(w.Engine, content, deflate));
  corvane::InstallRemoteProtocolClient();
  corvane::TDataSession* session = w.Engine.StartDataSession();
  session->SetIsRemote(true);
  session->SetPort(w.Server.Port());
  session->SetCompression(deflate ? 6 : 0);
  session->Connect();
  session->RemoteClient().SetRemoteEngineVersion(44400, 0);
  const uint8_t one = 1;
  std::string value;
  for (auto _ : state) {
    // Made inside the loop, so taking and releasing it counts in every round trip; it lasts until
    // the value is unpacked.
    corvane::TRemoteRequestGuard guard(*session);
    session->SetRequestCode(corvane::REQUEST_GETCURRECORD);
    session->BeginPack();
    session->Pack(&one, 1);  // 27 + 5 bytes: a 32-byte frame
    session->EndPack();
    session->SendReceive();
    session->CheckForException();
    session->UnpackString(value);
    benchmark::DoNotOptimize(value.data());
  }
  if (value != content) state.SkipWithError("reply differs");
  w.Engine.CloseDataSession(session);
}

void RoundTrip_Raw(benchmark::State& state, size_t size, bool deflate) {
  TWorld& w = World();
  // Kept here because its size tells the client how many bytes to read; the timed loop never
  // parses a frame.
  const TBytes reply = ReplyFrame(w.Engine, Content(size), deflate);
  w.Server.SetReply(reply);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(w.Server.Port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  TBytes request(32, 0);
  corvane::MD5DigestToBytes(w.Engine.SignatureDigest(), request.data());
  corvane::PutLE32(request.data() + 16, 32);
  // The server answers the first frame as a connect handshake.
  TBytes hello(ConnectReplyFrame(w.Engine).size());
  if (!WriteAll(fd, request.data(), request.size()) || !ReadAll(fd, hello.data(), hello.size())) std::abort();
  TBytes in(reply.size());
  for (auto _ : state) {
    if (!WriteAll(fd, request.data(), request.size()) || !ReadAll(fd, in.data(), in.size())) {
      state.SkipWithError("raw exchange failed");
      break;
    }
    benchmark::DoNotOptimize(in.data());
  }
  ::close(fd);
}

}  // namespace

// Registers both sides of a case under one prefix, such as remote_reply64_plain/corvane and
// remote_reply64_plain/rawtcp.
#define ROUND_TRIP(name, size, deflate)                                                               \
  BENCHMARK_CAPTURE(RoundTrip_Corvane, name, size, deflate)                                           \
      ->Name("remote_" #name "/corvane")->Iterations(kRoundTrips)->Unit(benchmark::kMillisecond);     \
  BENCHMARK_CAPTURE(RoundTrip_Raw, name, size, deflate)                                               \
      ->Name("remote_" #name "/rawtcp")->Iterations(kRoundTrips)->Unit(benchmark::kMillisecond)

ROUND_TRIP(reply64_plain, kSmall, false);
// In deflated cases the name gives the size before deflating; the frame sent has whatever length
// compression leaves.
ROUND_TRIP(reply64_deflated, kSmall, true);
ROUND_TRIP(reply1MiB_plain, kLarge, false);
ROUND_TRIP(reply1MiB_deflated, kLarge, true);
