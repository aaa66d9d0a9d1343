// Session half of TRemoteProtocolClient: the connect and reconnect
// handshakes, login and logout, the session's settings, the keep-alive and
// the trace records.
#include <algorithm>
#include <string>

#include "engine/remote/keep_alive.h"
#include "engine/remote/remote_protocol_client.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/date_time.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/os_system.h"
#include "engine/storage/remote_values.h"
#include "engine/storage/silent_abort.h"

namespace corvane {
namespace {

// Servers from these versions send a build number, a unique identifier.
constexpr int64_t kBuildNumberVersion = 42300;
constexpr int64_t kUniqueIDVersion = 43800;
constexpr int kLoginAttempts = 3;
constexpr size_t kMaxLoginText = 255;
constexpr size_t kMaxTraceText = 255;

std::string Cut(const std::string& text) { return text.substr(0, kMaxTraceText); }

// Overwrites a text that held a secret.
void Wipe(std::string& text) {
  // Without volatile the compiler could drop these writes, since the text is cleared right after
  // them.
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace

// --- Handshakes ---

std::string TRemoteProtocolClient::ClientText() {
  return GetComputerNameText().substr(0, 15) + std::to_string(CurrentProcessID());
}

void TRemoteProtocolClient::ExchangeHandshake() {
  // The flag must go back on every path, a raise included: while it is set, EndPack and
  // BeginUnpack skip the cipher, and later frames would travel plain.
  struct TPlain {
    bool& flag;
    explicit TPlain(bool& f) : flag(f) { flag = true; }
    ~TPlain() { flag = false; }
  } plain(FInitializingConnection);
  EndPack();
  Send();
  // A refusal is raised from the result code alone; the error texts of the reply are not unpacked.
  uint16_t callback_type = 0;
  Receive(callback_type);
  if (GetResultCode() != 0) FailConnection(GetResultCode());
}

void TRemoteProtocolClient::SendConnectParams() {
  try {
    SetRequestCode(REQUEST_CONNECTPARAMS);
    BeginPack();
    PackString(Int64Value(kClientEngineVersion));
    PackString(ByteValue(Settings().IsEncrypted ? 1 : 0));
    PackString(ClientText());
    PackString(Int32Value(CurrentThreadID()));
    ExchangeHandshake();
    // The reply is read by position, and the version decides what follows it. Version 42500 brings
    // a build number but no unique identifier, 43800 brings both.
    uint8_t value[8];
    Unpack(value, 4);
    const auto remote_id = int32_t(GetLE32(value));
    Unpack(value, 8);
    const int64_t version = GetLEInt64(value);
    uint32_t build = 0;
    if (version >= kBuildNumberVersion) {
      Unpack(value, 4);
      build = GetLE32(value);
    }
    std::string edition;
    UnpackString(edition);
    std::string unique_id;
    if (version >= kUniqueIDVersion) UnpackString(unique_id);
    // The members are set only after the whole reply has been unpacked, so a short or damaged
    // reply leaves the earlier values in place.
    FRemoteID = remote_id;
    FRemoteEngineVersion = version;
    FRemoteEngineBuildNumber = build;
    FRemoteUniqueID = unique_id;
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TRemoteProtocolClient::SendReconnectParams() {
  // Must come before SetRequestCode and BeginPack, which would overwrite the interrupted request.
  // It is restored when this method ends, so the caller can send it again with SendFrame.
  TKeptFrame kept(*this);
  try {
    SetRequestCode(REQUEST_RECONNECT);
    BeginPack();
    PackString(Int64Value(kClientEngineVersion));
    PackString(Int32Value(uint32_t(FRemoteID)));
    PackString(ByteValue(Settings().IsEncrypted ? 1 : 0));
    PackString(ClientText());
    PackString(Int32Value(CurrentThreadID()));
    // The identifier received at connect is sent back only to a server new enough to have sent
    // one.
    if (FRemoteEngineVersion >= kUniqueIDVersion) PackString(FRemoteUniqueID);
    ExchangeHandshake();
  } catch (...) {
    Disconnect();
    throw;
  }
}

// --- Login ---

bool TRemoteProtocolClient::AskForLogin() {
  TRemoteSettings& s = FSession.MutableRemoteSettings();
  // After a rejected attempt Login has cleared both texts, so this test fails and the hook is
  // asked.
  if (!s.UserName.empty() && !s.Password.empty()) return true;
  if (!s.Login.Callback) return false;
  return s.Login.Callback(s.Login.ClientData, s.UserName, s.Password);
}

void TRemoteProtocolClient::Login() {
  TRemoteSettings& s = FSession.MutableRemoteSettings();
  const bool have_credentials = !s.UserName.empty() && !s.Password.empty();
  for (int attempt = 1;; ++attempt) {
    // Stored credentials are used for the first attempt without asking. When no credentials can be
    // had, the login ends as a silent abort, not as an error.
    if ((attempt > 1 || !have_credentials) && !AskForLogin()) {
      Disconnect();
      throw EAbort();
    }
    const std::string user = s.UserName;
    // The lengths travel in one byte each: a longer text is refused here,
    // never cut, and nothing goes out.
    if (s.UserName.size() > kMaxLoginText || s.Password.size() > kMaxLoginText)
      FailConnection(CORVANE_REMOTEINVLOGIN, user);
    // Each text is preceded by its length byte, and the block is rounded up to a multiple of 8
    // with zeros. A 5-character name and an 8-character password use 15 bytes and make a block of
    // 16.
    const size_t used = s.UserName.size() + s.Password.size() + 2;
    std::string block((used + 7) / 8 * 8, '\0');
    size_t at = 0;
    block[at++] = char(s.UserName.size());
    block.replace(at, s.UserName.size(), s.UserName);
    at += s.UserName.size();
    block[at++] = char(s.Password.size());
    block.replace(at, s.Password.size(), s.Password);
    // The block is enciphered whatever IsEncrypted says, so in a session with plain frames the
    // cipher may get its key only here.
    if (FEncryptData == nullptr) KeyCipher();
    FDataEngine.Encrypt(FEncryptData, block.data(), int64_t(block.size()));
    uint16_t code = 0;
    try {
      FSession.RemoteRequest(REQUEST_LOGIN, {Int32Value(uint32_t(block.size())), block});
    } catch (const ECorvaneEngineError& e) {
      // Only the code is kept, so the loop below can choose between another attempt and giving up.
      code = e.ErrorCode;
    }
    Wipe(block);
    if (code == 0) {
      FLoggedIn = true;
      StartPinging();
      return;
    }
    // Only a rejected login is tried again: the first and second rejection ask for new
    // credentials, the third fails the connection. Any other error fails it at once.
    if (code != CORVANE_REMOTEINVLOGIN || attempt == kLoginAttempts) FailConnection(code, user);
    s.UserName.clear();
    Wipe(s.Password);
  }
}

void TRemoteProtocolClient::Logout() noexcept {
  if (!FLoggedIn) return;
  // Pinging stops before the request lock is taken, because SendPing takes the same lock: a stop
  // that waits for a running ping must not hold what that ping needs.
  StopPinging();
  try {
    TRemoteRequestGuard guard(FSession);
    CheckForConnection(true);
    SetRequestCode(REQUEST_LOGOUT);
    BeginPack();
    EndPack();
    // Cleared before the send, so StartPinging does nothing should the reconnect below reach it.
    FLoggedIn = false;
    // No reply comes; a failed send gets one reconnect and one resend.
    if (!SendFrame()) {
      HandleReconnect();
      SendFrame();
    }
  } catch (...) {
    // A logout never fails its caller.
  }
  // Repeated for the case that a step above raised before the flag was cleared.
  FLoggedIn = false;
  Disconnect();
}

void TRemoteProtocolClient::SetSessionParams() {
  const TDataSession& s = FSession;
  // The server reads these values by position. The lock wait is capped because it travels in 16
  // bits: 70000 goes out as 65535, where a plain cast would send 4464.
  FSession.RemoteRequest(REQUEST_SESSIONPARAMS,
                         {ByteValue(s.ForceBufferFlush()), ByteValue(s.StrictChangeDetection()),
                          ByteValue(s.LockRetries()),
                          Int16Value(uint16_t(std::min<uint32_t>(s.LockWait(), UINT16_MAX))),
                          ByteValue(s.LockProtocol()), Int16Value(s.Progress())});
}

// --- Keep-alive ---

void TRemoteProtocolClient::PingSettingsChanged() {
  if (Settings().Ping) {
    StartPinging();
  } else {
    StopPinging();
  }
}

void TRemoteProtocolClient::StartPinging() {
  // Before login this does nothing; Login calls it again once the server has accepted the
  // credentials.
  if (!FLoggedIn || !Settings().Ping) return;
  // The object is made once and reused by later starts and stops. Its callback holds this client's
  // pointer, so it must not run after the client is gone.
  if (!FKeepAlive) FKeepAlive = std::make_unique<TKeepAlive>([this] { SendPing(); });
  FKeepAlive->Start(Settings().PingIntervalMilliseconds);
}

void TRemoteProtocolClient::StopPinging() noexcept {
  if (FKeepAlive) FKeepAlive->Stop();
}

bool TRemoteProtocolClient::Pinging() const { return FKeepAlive && FKeepAlive->Pinging(); }

std::thread::id TRemoteProtocolClient::PingThreadID() const {
  return FKeepAlive ? FKeepAlive->ThreadID() : std::thread::id();
}

void TRemoteProtocolClient::SendPing() noexcept {
  try {
    TRemoteRequestGuard guard(FSession);
    // Declared after the guard, so it is destroyed first and the flag is reset while the lock is
    // still held. A request that follows on another thread then finds its progress hooks working
    // again.
    struct TSilence {
      bool& flag;
      explicit TSilence(bool& f) : flag(f) { flag = true; }
      ~TSilence() { flag = false; }
    } silence(FSendingPing);
    Reconnect();
    SetRequestCode(REQUEST_PING);
    BeginPack();
    EndPack();
    // The server sends no reply; a second failure waits for the next request.
    if (!SendFrame()) {
      Disconnect();
      Reconnect();
      // Sends the same ping frame again; the reconnect handshake put it back after using the send
      // buffer.
      SendFrame();
    }
  } catch (...) {
    // A ping that fails is dropped.
  }
}

TRemoteHook<pSendReceiveCallback> TRemoteProtocolClient::ProgressHook(
    const TRemoteHook<pSendReceiveCallback>& Hook) const {
  // An empty hook keeps the application's progress callback from being called on the keep-alive
  // thread.
  return FSendingPing ? TRemoteHook<pSendReceiveCallback>{} : Hook;
}

// --- Trace ---

void TRemoteProtocolClient::DoTrace(TDataTraceRecord& Record) {
  const TRemoteSettings& s = Settings();
  // The connection fields are filled in here for every event type, and only when a hook will
  // receive them.
  if (!s.Tracing || !s.Trace.Callback) return;
  Record.DateTime = Now();
  Record.RemoteEncryption = s.IsEncrypted;
  Record.RemoteCompression = s.Compression;
  Record.RemoteHost = Cut(s.Host);
  Record.RemoteAddress = Cut(s.Address);
  Record.RemotePort = s.Port;
  Record.RemoteService = Cut(s.Service);
  Record.RemoteUser = Cut(s.UserName);
  try {
    s.Trace.Callback(s.Trace.ClientData, Record);
  } catch (...) {
    // The trace hook's failures stay there.
  }
}

void TRemoteProtocolClient::Trace(TTraceEventType Type, uint32_t Elapsed) {
  if (!Settings().Tracing) return;
  TDataTraceRecord record;
  record.EventType = Type;
  record.ElapsedTime = Elapsed;
  // A request shows the size of the frame as sent. A reply shows the size BeginUnpack left in the
  // header, inflated and without padding. Other events carry only the elapsed time and the
  // connection fields.
  if (Type == teRequest) {
    record.RemoteRequestID = FRequestHeader.Code;
    record.RemoteRequestName = Cut(TranslateRequestConstant(FRequestHeader.Code));
    record.RemoteRequestSize = FRequestHeader.TotalSize;
  } else if (Type == teReply) {
    record.RemoteReplyResultID = FReplyHeader.Code;
    record.RemoteReplyResultName = Cut(TranslateErrorConstant(FReplyHeader.Code));
    record.RemoteReplySize = FReplyHeader.TotalSize;
  }
  DoTrace(record);
}

}  // namespace corvane
