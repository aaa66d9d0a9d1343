// Feeds arbitrary bytes to a remote session as the server's reply to one
// request (and to its resend), then unpacks whatever the reply holds. Any
// engine error is a valid answer; a crash, an overread, a hang or an
// allocation beyond the frame cap is not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/remote/remote_protocol_client.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/silent_abort.h"

using namespace corvane;

namespace {

// Answers the handshake and the first request of every connection (the
// input answers one of them), then closes the connection, one connection at
// a time.
class TInputServer {
 public:
  TInputServer() {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 4) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      __builtin_trap();
    FPort = ntohs(a.sin_port);
    std::thread([this] { Loop(); }).detach();
  }
  int Port() const { return FPort; }
  void SetInput(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(FMutex);
    FInput.assign(data, data + size);
  }

 private:
  static bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t got = ::recv(fd, p, n, 0);
      if (got <= 0) return false;
      p += got;
      n -= size_t(got);
    }
    return true;
  }
  static bool ReadFrame(int fd) {
    std::vector<uint8_t> frame(20);
    if (!ReadAll(fd, frame.data(), 20)) return false;
    const uint32_t total = frame[16] | frame[17] << 8 | frame[18] << 16 | uint32_t(frame[19]) << 24;
    frame.resize(total < 20 ? 20 : total);
    return ReadAll(fd, frame.data() + 20, frame.size() - 20);
  }
  static bool Send(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  // A 4.44 server's connect reply: id, version, build, edition, unique id.
  static std::vector<uint8_t> ConnectReply() {
    std::vector<uint8_t> area;
    auto value = [&area](const std::vector<uint8_t>& bytes) {
      const auto n = uint32_t(bytes.size());
      for (int i = 0; i < 4; ++i) area.push_back(uint8_t(n >> (8 * i)));
      area.insert(area.end(), bytes.begin(), bytes.end());
    };
    value({1, 0, 0, 0});
    value({0x70, 0xAD, 0, 0, 0, 0, 0, 0});  // 44400
    value({3, 0, 0, 0});
    value({'f', 'u', 'z', 'z'});
    value({'f', '-', '1'});
    const size_t total = (27 + area.size() + 7) / 8 * 8;
    std::vector<uint8_t> frame(total, 0);
    MD5DigestToBytes(MD5DigestOfString(kDefaultEngineSignature), frame.data());
    for (int i = 0; i < 4; ++i) frame[16 + i] = uint8_t(total >> (8 * i));
    for (int i = 0; i < 4; ++i) frame[23 + i] = uint8_t(area.size() >> (8 * i));
    std::copy(area.begin(), area.end(), frame.begin() + 27);
    return frame;
  }
  void Loop() {
    for (;;) {
      const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::vector<uint8_t> input;
      {
        std::lock_guard<std::mutex> lock(FMutex);
        input = FInput;
      }
      // Bit 3 of the last byte: the input answers the connect handshake;
      // otherwise a sound handshake reply goes first.
      const bool input_is_handshake = !input.empty() && (input.back() & 8);
      if (ReadFrame(fd) && (input_is_handshake || (Send(fd, ConnectReply()) && ReadFrame(fd))))
        Send(fd, input);
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }
  int FListen = -1;
  int FPort = 0;
  std::mutex FMutex;
  std::vector<uint8_t> FInput;
};

struct TWorld {
  TDataEngine Engine;
  TInputServer Server;
  TDataSession* Session = nullptr;
  TWorld() {
    InstallRemoteProtocolClient();
    Engine.Initialize("corvane-fuzz.lck");
    Session = Engine.StartDataSession();
    Session->SetIsRemote(true);
    Session->SetPort(Server.Port());
    Session->SetTimeOutMilliseconds(2000);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TWorld world;
  TDataSession& s = *world.Session;
  world.Server.SetInput(data, size);
  s.Disconnect();
  // The last byte picks the server version, the cipher, the unpacking and
  // whether the input is the handshake's reply.
  const uint8_t mode = size > 0 ? data[size - 1] : 0;
  s.SetIsEncrypted(mode & 1);
  try {
    s.Connect();
    s.RemoteClient().SetRemoteEngineVersion(mode & 2 ? 44400 : 40800, 0);
    TRemoteRequestGuard guard(s);
    s.SetRequestCode(REQUEST_GETCURRECORD);
    s.BeginPack();
    s.PackString("fuzz");
    s.EndPack();
    uint16_t callback_type = 0;
    s.SendReceive(callback_type);
    s.CheckForException();
    std::string value;
    uint8_t fixed[4];
    while (s.RemainingReplySize() > 0) {
      s.UnpackString(value);
      if (s.RemainingReplySize() > 0 && (mode & 4)) s.Unpack(fixed, 4);
    }
  } catch (const ECorvaneEngineError&) {
  } catch (const EAbort&) {
  }
  return 0;
}
