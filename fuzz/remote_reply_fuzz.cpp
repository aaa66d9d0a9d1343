// Feeds arbitrary bytes to a remote session as the server's reply to one
// request (and to its resend), then unpacks whatever the reply holds. Any
// engine error is a valid answer; a crash, an overread, a hang or an
// allocation beyond the frame cap is not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Answers every request frame on every connection with the current input,
// then closes the connection, one connection at a time.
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
  void Loop() {
    for (;;) {
      const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::vector<uint8_t> frame(20);
      if (ReadAll(fd, frame.data(), 20)) {
        const uint32_t total = frame[16] | frame[17] << 8 | frame[18] << 16 | uint32_t(frame[19]) << 24;
        frame.resize(total < 20 ? 20 : total);
        if (ReadAll(fd, frame.data() + 20, frame.size() - 20)) {
          std::vector<uint8_t> input;
          {
            std::lock_guard<std::mutex> lock(FMutex);
            input = FInput;
          }
          for (size_t done = 0; done < input.size();) {
            const ssize_t n = ::send(fd, input.data() + done, input.size() - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += size_t(n);
          }
        }
      }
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
  // The last byte picks the server version, the cipher and the unpacking.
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
