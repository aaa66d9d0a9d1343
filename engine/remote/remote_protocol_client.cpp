// Connection half of TRemoteProtocolClient: socket, cipher and reconnecting.
#include "engine/remote/remote_protocol_client.h"

#include <cstdlib>

#include "engine/remote/keep_alive.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/os_system.h"
#include "engine/storage/silent_abort.h"

namespace corvane {
namespace {

std::unique_ptr<TRemoteClient> MakeProtocolClient(TDataSession& session) {
  return std::make_unique<TRemoteProtocolClient>(session);
}

}  // namespace

void InstallRemoteProtocolClient() { TDataSession::SetDefaultRemoteClientFactory(&MakeProtocolClient); }

TRemoteProtocolClient::TRemoteProtocolClient(TDataSession& Session)
    : FSession(Session), FDataEngine(Session.DataEngine()) {}

// Pinging stops before the socket and the cipher data are released.
TRemoteProtocolClient::~TRemoteProtocolClient() {
  StopPinging();
  Disconnect();
  FreeCipher();
}

const TRemoteSettings& TRemoteProtocolClient::Settings() const { return FSession.RemoteSettings(); }

void TRemoteProtocolClient::SetRemoteEngineVersion(int64_t Version, uint32_t BuildNumber) {
  FRemoteEngineVersion = Version;
  FRemoteEngineBuildNumber = BuildNumber;
}

void TRemoteProtocolClient::OpenSocket() {
  // Opened as a local first, so a failed Open leaves FSocket as it was.
  auto socket = std::make_unique<TDataSocket>();
  const TRemoteSettings& s = Settings();
  socket->Open(s.Host, s.Address, s.Port, s.Service);
  FSocket = std::move(socket);
}

// Clearing pointer and size makes a second call harmless. The data is released with std::free, so
// CryptoInit has to supply memory that fits it.
void TRemoteProtocolClient::FreeCipher() noexcept {
  std::free(FEncryptData);
  FEncryptData = nullptr;
  FEncryptDataSize = 0;
}

// The 16 bytes of the password's MD5 digest are the key. Old cipher data is freed first, since
// CryptoInit's results overwrite the pointer and size.
void TRemoteProtocolClient::KeyCipher() {
  FreeCipher();
  FEncryptDigest = MD5DigestOfString(Settings().EncryptPassword);
  uint8_t key[MD5_DIGEST_BYTES];
  MD5DigestToBytes(FEncryptDigest, key);
  FDataEngine.CryptoInit(key, int32_t(sizeof key), FEncryptData, FEncryptDataSize);
}

void TRemoteProtocolClient::Connect() {
  if (Connected()) return;
  // A new connection forgets the earlier remote ids and the user's wish not to be asked again.
  FReconnectStopAsking = false;
  FRemoteID = 0;
  FRemoteUniqueID.clear();
  try {
    const uint32_t start = GetTicks();
    OpenSocket();
    Trace(teConnect, TicksBetween(start, GetTicks()));
    KeyCipher();
  } catch (...) {
    // Whatever failed, the caller gets this one code. If keying the cipher failed, the socket is
    // already open and FailConnection closes it.
    FailConnection(CORVANE_REMOTECONNECT);
  }
  TRemoteRequestGuard guard(FSession);
  // Outside the try block, so its errors reach the caller with their own codes.
  SendConnectParams();
}

void TRemoteProtocolClient::Reconnect() {
  if (Connected()) return;
  try {
    const uint32_t start = GetTicks();
    // The cipher is not keyed again: Disconnect leaves its data in place, so what Connect set up
    // still serves.
    OpenSocket();
    Trace(teReconnect, TicksBetween(start, GetTicks()));
  } catch (...) {
    FailConnection(CORVANE_REMOTECONNECT);
  }
  SendReconnectParams();
}

void TRemoteProtocolClient::Disconnect() noexcept {
  if (Connected()) {
    FSocket->Close();
    try {
      Trace(teDisconnect, 0);
    } catch (...) {
      // A trace is never worth a failed disconnect.
    }
  }
  // Also runs when not connected, dropping a leftover socket object without a trace.
  FSocket.reset();
}

void TRemoteProtocolClient::FailConnection(uint16_t Code, const std::string& UserName) {
  // Comes before the raise, so the handler finds no half-open connection and a later attempt
  // starts with a new socket.
  Disconnect();
  RaiseError(Code, {.RemoteName = FSession.GetRemoteLocation(), .UserName = UserName});
}

void TRemoteProtocolClient::CheckForConnection(bool Interactive) {
  if (Connected()) return;
  if (Interactive) {
    HandleReconnect();
  } else {
    Reconnect();
  }
}

// Asks the hook, if there is one, before reconnecting. An answer of no with stop_asking set aborts
// now and makes later calls abort without asking, until Connect clears the flag.
void TRemoteProtocolClient::HandleReconnect() {
  if (FReconnectStopAsking) throw EAbort();
  const TRemoteHook<pReconnectCallback>& hook = Settings().Reconnect;
  if (hook.Callback) {
    bool go_on = true;
    bool stop_asking = FReconnectStopAsking;
    hook.Callback(hook.ClientData, go_on, stop_asking);
    // Stored before the abort below, or the answer would be lost with the exception.
    FReconnectStopAsking = stop_asking;
    if (!go_on) throw EAbort();
    // Agreeing to go on cancels stop_asking, even if the hook set both.
    FReconnectStopAsking = false;
  }
  Reconnect();
}

void TRemoteProtocolClient::RaiseCommLost() {
  RaiseError(CORVANE_REMOTECOMMLOST, {.RemoteName = FSession.GetRemoteLocation()});
}

void TRemoteProtocolClient::EndRequest() noexcept {
  // A large request may have grown the buffers; each goes back to one 64 KiB step, so their
  // contents must no longer be needed here.
  FSendBuffer.Shrink();
  FReceiveBuffer.Shrink();
}

}  // namespace corvane
