// The remote side of TCorvaneSession: starting and stopping a remote engine
// session and the engine's remote callbacks turned into component events.
#include <string>

#include "engine/dataset/corvane_session.h"
#include "engine/remote/remote_protocol_client.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// client_data is the this pointer that StartRemoteSession passes with each registration, so the
// cast back names exactly the type that went in.
TCorvaneSession* Of(void* client_data) { return static_cast<TCorvaneSession*>(client_data); }

bool SendProgressCallback(void* client_data, int32_t bytes, uint16_t percent) {
  TCorvaneSession* s = Of(client_data);
  if (s->OnRemoteSendProgress) s->OnRemoteSendProgress(s, bytes, percent);
  return true;
}

bool ReceiveProgressCallback(void* client_data, int32_t bytes, uint16_t percent) {
  TCorvaneSession* s = Of(client_data);
  if (s->OnRemoteReceiveProgress) s->OnRemoteReceiveProgress(s, bytes, percent);
  return true;
}

// Like the two progress callbacks above, it answers true whether or not a handler is assigned, so
// a missing handler looks no different to the engine.
bool TraceCallback(void* client_data, const TDataTraceRecord& record) {
  TCorvaneSession* s = Of(client_data);
  if (s->OnRemoteTrace) s->OnRemoteTrace(s, TTraceRecord(record));
  return true;
}

// stay_connected goes to the handler by reference; without a handler it returns to the engine with
// the value it came in with.
bool TimeoutCallback(void* client_data, bool& stay_connected) {
  TCorvaneSession* s = Of(client_data);
  if (s->OnRemoteTimeout) s->OnRemoteTimeout(s, stay_connected);
  return true;
}

bool ReconnectCallback(void* client_data, bool& go_on, bool& stop_asking) {
  TCorvaneSession* s = Of(client_data);
  if (s->OnRemoteReconnect) s->OnRemoteReconnect(s, go_on, stop_asking);
  return true;
}

// The handler works on UTF-8 copies, which are converted back into the engine's strings even when
// the answer is false.
bool LoginCallback(void* client_data, std::string& user_name, std::string& password) {
  std::string user = Win1252ToUtf8(user_name);
  std::string secret = Win1252ToUtf8(password);
  const bool answer = Of(client_data)->GetRemoteLogin(user, secret);
  user_name = Utf8ToWin1252(user);
  password = Utf8ToWin1252(secret);
  // The wipe follows the last read of secret. Writing through a volatile pointer keeps the
  // compiler from dropping stores to a string that is about to be destroyed.
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  return answer;
}

// Nothing is returned here; a handler stops the procedure by setting abort.
void ProcedureProgressCallback(void* client_data, const std::string& status, uint16_t percent, bool& abort) {
  TCorvaneSession* s = Of(client_data);
  if (s->OnRemoteProcedureProgress) s->OnRemoteProcedureProgress(s, Win1252ToUtf8(status), percent, abort);
}

}  // namespace

// REQUIRES: FHandle set. The connection settings go in before Connect, and the callbacks are in
// place before Login runs.
void TCorvaneSession::StartRemoteSession() {
  InstallRemoteProtocolClient();
  TDataSession& h = *FHandle;
  h.SetIsEncrypted(FRemoteEncryption);
  h.SetEncryptPassword(Utf8ToWin1252(FRemoteEncryptionPassword));
  h.SetCompression(FRemoteCompression);
  h.SetHost(Utf8ToWin1252(FRemoteHost));
  h.SetAddress(Utf8ToWin1252(FRemoteAddress));
  h.SetPort(FRemotePort);
  h.SetService(Utf8ToWin1252(FRemoteService));
  h.SetTracing(FRemoteTrace);
  h.SetUserName(Utf8ToWin1252(FRemoteUser));
  h.SetPassword(Utf8ToWin1252(FRemotePassword));
  h.SetTimeOut(FRemoteTimeout);
  h.SetPing(FRemotePing);
  h.SetPingInterval(FRemotePingInterval);
  h.SetIsRemote(true);
  h.Connect();
  h.SetSendCallback(this, &SendProgressCallback);
  h.SetReceiveCallback(this, &ReceiveProgressCallback);
  h.SetTraceCallback(this, &TraceCallback);
  h.SetTimeoutCallback(this, &TimeoutCallback);
  h.SetReconnectCallback(this, &ReconnectCallback);
  h.SetLoginCallback(this, &LoginCallback);
  h.SetProcedureProgressCallback(this, &ProcedureProgressCallback);
  // Removes the login callback when the function is left, also when Login or SetSessionParams
  // throws. The other callbacks stay registered until StopRemoteSession.
  struct TLoginHookGuard {
    TDataSession& session;
    ~TLoginHookGuard() { session.SetLoginCallback(nullptr, nullptr); }
  } login_hook{h};
  h.Login();
  h.SetSessionParams();
}

// Logout comes first, while the callbacks can still reach the session; clearing them afterwards
// leaves the engine no pointer to this object. As the method is noexcept, an exception escaping
// from a call here would end the program.
void TCorvaneSession::StopRemoteSession() noexcept {
  TDataSession& h = *FHandle;
  h.Logout();
  h.SetSendCallback(nullptr, nullptr);
  h.SetReceiveCallback(nullptr, nullptr);
  h.SetTraceCallback(nullptr, nullptr);
  h.SetTimeoutCallback(nullptr, nullptr);
  h.SetReconnectCallback(nullptr, nullptr);
  h.SetLoginCallback(nullptr, nullptr);
  h.SetProcedureProgressCallback(nullptr, nullptr);
}

std::string TCorvaneSession::CurrentRemoteUser() const {
  return FHandle ? Win1252ToUtf8(FHandle->UserName()) : std::string();
}

int32_t TCorvaneSession::CurrentRemoteID() const { return FHandle ? FHandle->RemoteID() : 0; }

}  // namespace corvane
