// The remote side of TDataSession: its settings and the request services it
// forwards to its remote client.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/remote_values.h"

namespace corvane {
namespace {

// Shared by all sessions. RemoteClient reads it only when a remote session has no client yet, so a
// new factory leaves existing clients alone, and while it is null such a request ends in
// CORVANE_REMOTECONNECT.
TRemoteClientFactory gDefaultRemoteClientFactory = nullptr;

}  // namespace

void TDataSession::SetDefaultRemoteClientFactory(TRemoteClientFactory factory) {
  gDefaultRemoteClientFactory = factory;
}

// Ignored while connected or when nothing changes. Switching to local drops the client; switching
// to remote creates none, because RemoteClient makes it on first need.
void TDataSession::SetIsRemote(bool value) {
  if (Connected() || value == FIsRemote) return;
  ReleaseKeptPrivateDirectory();
  FIsRemote = value;
  if (!value) FRemoteClient.reset();
}

// Takes effect only while disconnected; during a connection the call is silently ignored and the
// old setting stays.
void TDataSession::SetIsEncrypted(bool value) {
  if (!Connected()) FRemoteSettings.IsEncrypted = value;
}

void TDataSession::SetEncryptPassword(const std::string& value) {
  if (!Connected()) FRemoteSettings.EncryptPassword = value;
}

void TDataSession::SetTimeoutCallback(void* client_data, pTimeoutCallback callback) {
  FRemoteSettings.Timeout = {client_data, callback};
}

void TDataSession::SetSendCallback(void* client_data, pSendReceiveCallback callback) {
  FRemoteSettings.SendProgress = {client_data, callback};
}

void TDataSession::SetReceiveCallback(void* client_data, pSendReceiveCallback callback) {
  FRemoteSettings.ReceiveProgress = {client_data, callback};
}

void TDataSession::SetReconnectCallback(void* client_data, pReconnectCallback callback) {
  FRemoteSettings.Reconnect = {client_data, callback};
}

void TDataSession::SetLoginCallback(void* client_data, pLoginCallback callback) {
  FRemoteSettings.Login = {client_data, callback};
}

void TDataSession::SetTraceCallback(void* client_data, pTraceCallback callback) {
  FRemoteSettings.Trace = {client_data, callback};
}

void TDataSession::SetPassword(const std::string& value) {
  std::string& field = FRemoteSettings.Password;
  volatile char* p = field.data();
  // The old characters are overwritten before the assignment, which may free or reuse their
  // storage. The volatile pointer keeps the compiler from dropping writes that nothing reads
  // afterwards.
  for (size_t i = 0; i < field.size(); ++i) p[i] = 0;
  field = value;
}

void TDataSession::SetPing(bool value) {
  if (value == FRemoteSettings.Ping) return;
  FRemoteSettings.Ping = value;
  // Called after the field is written, so a client that reads the settings here finds the new
  // value.
  if (FRemoteClient) FRemoteClient->PingSettingsChanged();
}

void TDataSession::SetPingIntervalMilliseconds(uint32_t value) {
  if (value == FRemoteSettings.PingIntervalMilliseconds) return;
  FRemoteSettings.PingIntervalMilliseconds = value;
  if (FRemoteClient) FRemoteClient->PingSettingsChanged();
}

void TDataSession::SendSessionParamsWhenLoggedIn() {
  if (FIsRemote && LoggedIn()) FRemoteClient->SetSessionParams();
}

void TDataSession::Logout() noexcept {
  if (FRemoteClient) FRemoteClient->Logout();
}

bool TDataSession::Connected() const { return FRemoteClient && FRemoteClient->Connected(); }

int64_t TDataSession::RemoteEngineVersion() const {
  return FRemoteClient ? FRemoteClient->RemoteEngineVersion() : 0;
}

uint32_t TDataSession::RemoteEngineBuildNumber() const {
  return FRemoteClient ? FRemoteClient->RemoteEngineBuildNumber() : 0;
}

// Host wins, and Address is used only when Host is empty. A local session gives an empty string.
std::string TDataSession::GetRemoteLocation() const {
  if (!FIsRemote) return "";
  return FRemoteSettings.Host.empty() ? FRemoteSettings.Address : FRemoteSettings.Host;
}

TRemoteClient& TDataSession::RemoteClient(const std::string& request_name) {
  // The client is created on first need and then kept. A factory may hand back null, hence the
  // second test below, which covers a local session and a missing factory as well.
  if (!FRemoteClient && FIsRemote && gDefaultRemoteClientFactory)
    FRemoteClient = gDefaultRemoteClientFactory(*this);
  if (!FRemoteClient)
    RaiseError(CORVANE_REMOTECONNECT, {.RemoteName = GetRemoteLocation(), .Message = request_name});
  return *FRemoteClient;
}

void TDataSession::Disconnect() {
  // The client object itself stays, so a later request reuses it instead of calling the factory
  // again.
  if (FRemoteClient) FRemoteClient->Disconnect();
}

void TDataSession::SendReceive() {
  uint16_t callback_type = 0;
  SendReceive(callback_type);
}

// Packs the count, then all definitions, then all values, with each blob's content right behind
// its value. For an integer followed by a blob that gives: 2, definition 0, definition 1, value 0,
// value 1, blob content. It neither begins nor sends a request, so it belongs between BeginPack
// and EndPack.
void TDataSession::PackParameters(uint16_t param_count, const TFieldDefinition* param_definitions,
                                  const uint8_t* record_buffer,
                                  const std::vector<std::string>& blob_contents) {
  TRemoteClient& client = RemoteClient();
  uint8_t count[2];
  PutLE16(count, param_count);
  client.Pack(count, 2);
  uint8_t image[kFieldDefinitionSize];
  for (uint16_t i = 0; i < param_count; ++i) {
    WriteFieldDefinition(param_definitions[i], image, TFieldImageKind::fiRemote);
    client.Pack(image, int32_t(sizeof image));
  }
  size_t blob = 0;
  std::vector<uint8_t> value;
  for (uint16_t i = 0; i < param_count; ++i) {
    const TFieldDefinition& p = param_definitions[i];
    // Takes the flag byte as well as the data: with Offset 10 and DataSize 4 it copies the five
    // bytes 10 to 14.
    value.assign(record_buffer + p.Offset, record_buffer + p.Offset + p.DataSize + 1);
    if (p.DataType == dtBlob) {
      // The reference after flag and length means nothing to the server.
      for (size_t at = kBlobParamReference; at < value.size() && at < kBlobParamReference + 4; ++at) value[at] = 0;
    }
    client.Pack(value.data(), int32_t(value.size()));
    // blob_contents is indexed by blob parameter, not by parameter: if parameters 1 and 3 are
    // blobs, they take entries 0 and 1. A missing entry is sent as an empty string, so the
    // sequence stays complete.
    if (p.DataType == dtBlob)
      client.PackString(blob < blob_contents.size() ? blob_contents[blob++] : std::string());
  }
}

void TDataSession::CloseRemoteDataDirectory(uint32_t remote_id) noexcept {
  try {
    RemoteRequest(REQUEST_CLOSEDATADIR, {Int32Value(remote_id)});
  } catch (...) {
    // The directory goes whatever the server answers.
  }
}

void TDataSession::EndRemoteRequest() noexcept {
  // The client finishes the request while the section is still held; leaving first would let
  // another thread start its request in between.
  if (FRemoteClient) FRemoteClient->EndRequest();
  FRequestSection.Leave();
}

std::vector<std::string> TDataSession::RemoteRequest(uint16_t request_code,
                                                     const std::vector<std::string>& values) {
  // Capturing by reference works because pack runs before the call returns.
  return RemoteRequest(request_code, [&values](TRemoteClient& client) {
    for (const std::string& value : values) client.PackString(value);
  });
}

// Runs one whole exchange: pack, send, serve callbacks, then read the reply as a list of strings.
// An error reported by the server is raised by CheckForException before anything is unpacked.
std::vector<std::string> TDataSession::RemoteRequest(uint16_t request_code,
                                                     const std::function<void(TRemoteClient&)>& pack,
                                                     const TRemoteCallbackHandler& on_callback) {
  TRemoteRequestGuard guard(*this);
  TRemoteClient& client = RemoteClient(TranslateRequestConstant(request_code));
  client.CheckForConnection(true);
  client.SetRequestCode(request_code);
  client.BeginPack();
  pack(client);
  client.EndPack();
  uint16_t callback_type = 0;
  client.SendReceive(callback_type);
  // A callback that fails has given its answer (the peer goes on); its
  // error is raised once the request's own reply has been read, so that
  // no reply is left behind for the next request.
  std::exception_ptr failed;
  while (client.GetResultCode() == CORVANE_REMOTECALLBACK) {
    // After one failure the handler is not called again, but the loop keeps receiving until the
    // final result arrives.
    if (on_callback && !failed) {
      try {
        on_callback(callback_type, client);
      } catch (...) {
        failed = std::current_exception();
      }
    }
    client.Receive(callback_type);
  }
  if (failed) std::rethrow_exception(failed);
  client.CheckForException();
  std::vector<std::string> reply;
  while (client.RemainingReplySize() > 0) {
    std::string value;
    client.UnpackString(value);
    reply.push_back(std::move(value));
  }
  return reply;
}

}  // namespace corvane
