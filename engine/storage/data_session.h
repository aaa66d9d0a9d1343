// TDataSession: one engine session, created and owned by TDataEngine.
//
// A session holds the lock and progress settings its cursors obey, its
// private directory for work tables, the table passwords it knows, and the
// database directories it opened (counted by use). The session layer's
// components write the settings; the storage, cursor and SQL parts read
// them.
//
// Remote sessions: every operation that a remote session forwards to a
// database server goes through the request services below, which forward to
// the session's remote client (remote_client.h), made by the installed
// factory. Without a factory, or on a local session, they raise 11280.
//
// Threads: a session is used by one thread at a time; only the remote
// request lock is a section of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/critical_section.h"
#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_password.h"
#include "engine/storage/handle_objects.h"
#include "engine/storage/md5_digest.h"
#include "engine/storage/remote_client.h"

namespace corvane {

class TDataEngine;
struct TFieldDefinition;

enum TLockProtocol : uint8_t {
  lpPessimistic = 0,  // a record is locked from the read for editing to post or cancel
  lpOptimistic = 1,   // locked only while written, after its hash is checked
};

// Rights of a database directory, as bit numbers.
enum TDataRight : uint8_t {
  drRead = 0, drInsert, drUpdate, drDelete, drCreate, drAlter, drDrop, drRename,
  drMaintain, drBackup, drRestore
};

// Asked when no known password opens a table; true: a password may have
// been added, search again.
using pPasswordCallback = bool (*)(void* ClientData);
using pGetPathCallback = void (*)(void* ClientData, const std::string& DataDirectoryName,
                                  std::string& Path);
using pGetRightsCallback = void (*)(void* ClientData, const std::string& DataDirectoryName,
                                    uint32_t& Rights);
// Raises when the right is missing.
using pCheckRightsCallback = void (*)(void* ClientData, TDataDirectoryBase& DataDirectory,
                                      uint8_t RightToCheck);
// Progress of a server procedure; setting Abort asks the server to stop it.
using pProcedureProgressCallback = void (*)(void* ClientData, const std::string& Status,
                                            uint16_t PercentDone, bool& Abort);

// The object the dataset layer attaches to a session to route its engine
// hooks (the session component that wraps it); the session owns it.
class TCallbackSessionObject {
 public:
  virtual ~TCallbackSessionObject() = default;
};

inline constexpr uint32_t kMaxSessionDataDirectories = 512;
// Where a BLOB parameter's reference sits in its DataSize + 1 bytes.
inline constexpr size_t kBlobParamReference = 5;

class TDataSession {
 public:
  // Settings at their defaults, private directory the temporary folder.
  explicit TDataSession(TDataEngine& engine);
  // Frees the directories, then the passwords.
  ~TDataSession();
  TDataSession(const TDataSession&) = delete;
  TDataSession& operator=(const TDataSession&) = delete;

  TDataEngine& DataEngine() const { return FDataEngine; }

  // The name the session component gives it (8-bit text).
  const std::string& Name() const { return FName; }
  void SetName(const std::string& value) { FName = value; }

  // --- Settings ---
  // Each writer stores a changed value; a remote session that is logged in
  // then sends its six settings to the server (SetSessionParams).
  TLockProtocol LockProtocol() const { return FLockProtocol; }
  void SetLockProtocol(TLockProtocol value) { ChangeSetting(FLockProtocol, value); }
  // Record, table and semaphore locks make at most LockRetries + 1 tries,
  // LockWait milliseconds apart.
  uint8_t LockRetries() const { return FLockRetries; }
  void SetLockRetries(uint8_t value) { ChangeSetting(FLockRetries, value); }
  uint32_t LockWait() const { return FLockWait; }
  void SetLockWait(uint32_t value) { ChangeSetting(FLockWait, value); }
  // Number of progress reports of a long operation.
  uint16_t Progress() const { return FProgress; }
  void SetProgress(uint16_t value) { ChangeSetting(FProgress, value); }
  // The progress step in percent: 100 / Progress, or 100 when it is 0.
  uint16_t ProgressPercent() const { return FProgress == 0 ? 100 : uint16_t(100 / FProgress); }
  bool StrictChangeDetection() const { return FStrictChangeDetection; }
  void SetStrictChangeDetection(bool value) { ChangeSetting(FStrictChangeDetection, value); }
  bool ForceBufferFlush() const { return FForceBufferFlush; }
  void SetForceBufferFlush(bool value) { ChangeSetting(FForceBufferFlush, value); }
  // Trimmed, ending in one "/"; the current directory when set empty.
  // The first call for a folder removes the temporary tables that killed
  // processes left there (TTempTableSweep).
  std::string PrivateDirectory() const;
  void SetPrivateDirectory(const std::string& value);
  int32_t SessionLastAutoInc() const { return FSessionLastAutoInc; }
  void SetSessionLastAutoInc(int32_t value) { FSessionLastAutoInc = value; }
  // True on a server engine for a session that does not run inside an
  // engine hook: directories then report database names, not paths.
  bool IsServer() const;

  // Marking copies the password hook aside; unmarking puts the copy back, so
  // that a hook running inside the engine may install its own meanwhile.
  bool InsideEngine() const { return FInsideEngine; }
  void SetInsideEngine(bool value);

  // --- Remote ---
  // IsRemote, IsEncrypted and EncryptPassword keep their value while
  // connected (a write is ignored).
  bool IsRemote() const { return FIsRemote; }
  void SetIsRemote(bool value);
  bool IsEncrypted() const { return FRemoteSettings.IsEncrypted; }
  void SetIsEncrypted(bool value);
  const std::string& EncryptPassword() const { return FRemoteSettings.EncryptPassword; }
  void SetEncryptPassword(const std::string& value);
  uint8_t Compression() const { return FRemoteSettings.Compression; }
  // Levels above 9 count as 9.
  void SetCompression(uint8_t value) { FRemoteSettings.Compression = value > 9 ? 9 : value; }
  // Seconds to wait for data; the milliseconds form allows finer waits.
  uint16_t TimeOut() const { return uint16_t(FRemoteSettings.TimeOutMilliseconds / 1000); }
  void SetTimeOut(uint16_t seconds) { FRemoteSettings.TimeOutMilliseconds = seconds * 1000u; }
  uint32_t TimeOutMilliseconds() const { return FRemoteSettings.TimeOutMilliseconds; }
  void SetTimeOutMilliseconds(uint32_t value) { FRemoteSettings.TimeOutMilliseconds = value; }
  const std::string& Host() const { return FRemoteSettings.Host; }
  void SetHost(const std::string& value) { FRemoteSettings.Host = value; }
  const std::string& Address() const { return FRemoteSettings.Address; }
  void SetAddress(const std::string& value) { FRemoteSettings.Address = value; }
  int32_t Port() const { return FRemoteSettings.Port; }
  void SetPort(int32_t value) { FRemoteSettings.Port = value; }
  const std::string& Service() const { return FRemoteSettings.Service; }
  void SetService(const std::string& value) { FRemoteSettings.Service = value; }
  void SetTimeoutCallback(void* client_data, pTimeoutCallback callback);
  void SetSendCallback(void* client_data, pSendReceiveCallback callback);
  void SetReceiveCallback(void* client_data, pSendReceiveCallback callback);
  void SetReconnectCallback(void* client_data, pReconnectCallback callback);
  void SetLoginCallback(void* client_data, pLoginCallback callback);
  void SetTraceCallback(void* client_data, pTraceCallback callback);
  const std::string& UserName() const { return FRemoteSettings.UserName; }
  void SetUserName(const std::string& value) { FRemoteSettings.UserName = value; }
  const std::string& Password() const { return FRemoteSettings.Password; }
  // The old password is wiped.
  void SetPassword(const std::string& value);
  bool Tracing() const { return FRemoteSettings.Tracing; }
  void SetTracing(bool value) { FRemoteSettings.Tracing = value; }
  // Keep-alive: while logged in with Ping set, a ping every PingInterval
  // seconds (the milliseconds form allows finer intervals).
  bool Ping() const { return FRemoteSettings.Ping; }
  void SetPing(bool value);
  uint16_t PingInterval() const { return uint16_t(FRemoteSettings.PingIntervalMilliseconds / 1000); }
  void SetPingInterval(uint16_t seconds) { SetPingIntervalMilliseconds(seconds * 1000u); }
  void SetPingIntervalMilliseconds(uint32_t value);
  bool Pinging() const { return FRemoteClient && FRemoteClient->Pinging(); }
  const TRemoteSettings& RemoteSettings() const { return FRemoteSettings; }
  // For the remote client: the login edits the credentials.
  TRemoteSettings& MutableRemoteSettings() { return FRemoteSettings; }
  // How remote sessions reach their server; engine/remote installs its
  // protocol client. nullptr uninstalls.
  static void SetDefaultRemoteClientFactory(TRemoteClientFactory factory);

  bool Connected() const;
  // Fixed point with four decimals (40900 is 4.09); 0 for a local session.
  int64_t RemoteEngineVersion() const;
  uint32_t RemoteEngineBuildNumber() const;
  // The server's host name, else its address; empty for a local session.
  std::string GetRemoteLocation() const;
  bool LoggedIn() const { return FRemoteClient && FRemoteClient->LoggedIn(); }
  int32_t RemoteID() const { return FRemoteClient ? FRemoteClient->RemoteID() : 0; }
  std::string RemoteUniqueID() const { return FRemoteClient ? FRemoteClient->RemoteUniqueID() : ""; }
  // The session's client, made by the factory at first use.
  // Raises 11280 (Message: request_name) on a local session or without a
  // factory.
  TRemoteClient& RemoteClient(const std::string& request_name = "");

  // Request services; each raises 11280 like RemoteClient.
  void Connect() { RemoteClient().Connect(); }
  void Reconnect() { RemoteClient().Reconnect(); }
  void Disconnect();
  void Login() { RemoteClient().Login(); }
  // Nothing on a local session; never raises.
  void Logout() noexcept;
  void SetSessionParams() { RemoteClient().SetSessionParams(); }
  void CheckForConnection(bool interactive) { RemoteClient().CheckForConnection(interactive); }
  void HandleReconnect() { RemoteClient().HandleReconnect(); }
  void SetRequestCode(uint16_t code) { RemoteClient().SetRequestCode(code); }
  uint16_t GetRequestCode() { return RemoteClient().GetRequestCode(); }
  void BeginPack() { RemoteClient().BeginPack(); }
  void Pack(const void* buffer, int32_t buffer_size) { RemoteClient().Pack(buffer, buffer_size); }
  void PackString(const std::string& text) { RemoteClient().PackString(text); }
  // A statement's parameters, each part a value: the 16-bit count, every
  // 768-byte definition, then per parameter its null flag and data
  // (DataSize + 1 bytes from its offset in record_buffer) and, for a BLOB,
  // its content: the next of blob_contents (empty when none is left). A
  // BLOB's value is its null flag, 4-byte length and a 4-byte reference,
  // which travels as 0.
  // REQUIRES: record_buffer holds every parameter's bytes.
  void PackParameters(uint16_t param_count, const TFieldDefinition* param_definitions,
                      const uint8_t* record_buffer, const std::vector<std::string>& blob_contents = {});
  void EndPack() { RemoteClient().EndPack(); }
  void Send() { RemoteClient().Send(); }
  void Receive(uint16_t& callback_type) { RemoteClient().Receive(callback_type); }
  void SendReceive(uint16_t& callback_type) { RemoteClient().SendReceive(callback_type); }
  void SendReceive();
  uint16_t GetResultCode() { return RemoteClient().GetResultCode(); }
  int32_t Unpack(void* buffer, int32_t width) { return RemoteClient().Unpack(buffer, width); }
  int32_t UnpackString(std::string& text) { return RemoteClient().UnpackString(text); }
  int32_t SkipUnpack() { return RemoteClient().SkipUnpack(); }
  int32_t RemainingReplySize() { return RemoteClient().RemainingReplySize(); }
  void CheckForException() { RemoteClient().CheckForException(); }
  const uint8_t* GetReceiveBuffer() { return RemoteClient().GetReceiveBuffer(); }
  int32_t ReceiveBufferSize() { return RemoteClient().ReceiveBufferSize(); }
  int32_t SendBufferSize() { return RemoteClient().SendBufferSize(); }
  const TRequestHeader& LastRequestHeader() { return RemoteClient().LastRequestHeader(); }

  // One whole request cycle: the lock, the connection check, the code, one
  // packed value each (a 32-bit length and its bytes on the wire), the
  // exchange and the server's error; returns the reply's values. Callback
  // frames the session does not serve itself are skipped.
  std::vector<std::string> RemoteRequest(uint16_t request_code,
                                         const std::vector<std::string>& values = {});
  // The same cycle with the values packed by pack; a callback frame of a
  // type the session does not serve itself goes to on_callback (the read
  // position after its type) when one is given.
  using TRemoteCallbackHandler = std::function<void(uint16_t callback_type, TRemoteClient& client)>;
  std::vector<std::string> RemoteRequest(uint16_t request_code,
                                         const std::function<void(TRemoteClient&)>& pack,
                                         const TRemoteCallbackHandler& on_callback = {});

  // --- Passwords ---
  // Nothing when value is empty or already held; a removed password equal
  // to value is taken back, else a new one is made.
  void AddPassword(const std::string& value);
  // The first equal password moves to the removed ones (tables may still
  // use its key schedule); nothing when none is equal.
  void DeletePassword(const std::string& value);
  // Every password moves to the removed ones, the last first.
  void DeleteAllPasswords();
  bool CheckForPassword(const std::string& value) const;
  // The first equal password, or nullptr.
  TDataPassword* GetDataPassword(const std::string& value) const;
  // The first password whose digest equals digest, or nullptr.
  TDataPassword* FindPasswordForDigest(const TMD5Digest& digest) const;
  size_t PasswordCount() const { return FPasswords.size(); }
  TDataPassword* Password(size_t index) const;
  // The password hook's answer; false when none is installed.
  bool AskForPassword();
  void SetPasswordCallback(void* client_data, pPasswordCallback callback);
  // The hook installed now.
  void* PasswordCallbackClientData() const { return FPasswordHook.ClientData; }
  pPasswordCallback PasswordCallback() const { return FPasswordHook.Callback; }
  // Save copies the password hook aside; Restore makes the copy the hook
  // again and clears it. SetInsideEngine calls them.
  void SavePasswordCallbackData();
  void RestorePasswordCallbackData();

  // --- Database directories ---
  // The session's directory for the path (and, with compare_names, the
  // name), its use count raised; else a new one from the factory with use
  // count 1. The path is trimmed and given one trailing "/" ("\" counts as
  // a delimiter); a name other than "Memory" without a path takes the
  // current directory.
  // REQUIRES: a factory is installed (std::logic_error otherwise).
  TDataDirectoryBase* OpenDataDirectory(const std::string& data_directory_name,
                                        const std::string& data_directory_path,
                                        bool keep_shared_tables_open, bool no_remote_call,
                                        bool compare_names);
  // One use less; at no use, and unless it is resetting, the directory is
  // removed and freed. Nothing for a directory that is not the session's or
  // not in use.
  void CloseDataDirectory(TDataDirectoryBase* existing_data_directory, bool no_remote_call);
  // The private directory opened as OpenDataDirectory opens it, for a
  // statement's result. A local session keeps it (its lock file open) after
  // its last use is closed while it is idle, so that the next statement does
  // not open the folder again; a close that leaves it busy, a new private
  // directory or the session's end frees it as before.
  TDataDirectoryBase* OpenPrivateDataDirectory();
  // The directories in use (one kept idle for the private folder does not count).
  uint32_t DataDirectoryCount() const;
  bool HasOpenDirectories() const { return DataDirectoryCount() > 0; }
  // Resets every open directory (with its cursors and tables when asked).
  void ResetDataDirectories(bool reset_cursors);
  // The session's directory at handle, or nullptr.
  TDataDirectoryBase* DataDirectory(int32_t handle) const;
  // How new directories are made; the directory layer installs its class.
  void SetDataDirectoryFactory(TDataDirectoryFactory factory) { FDataDirectoryFactory = factory; }
  static void SetDefaultDataDirectoryFactory(TDataDirectoryFactory factory);

  // Call the hooks when installed; otherwise Path and Rights stay unchanged.
  void DoGetPath(const std::string& data_directory_name, std::string& path);
  void DoGetRights(const std::string& data_directory_name, uint32_t& rights);
  void DoCheckRights(TDataDirectoryBase& data_directory, uint8_t right_to_check);
  void SetGetPathCallback(void* client_data, pGetPathCallback callback);
  void SetGetRightsCallback(void* client_data, pGetRightsCallback callback);
  void SetCheckRightsCallback(void* client_data, pCheckRightsCallback callback);
  void SetProcedureProgressCallback(void* client_data, pProcedureProgressCallback callback);
  void DoProcedureProgress(const std::string& status, uint16_t percent_done, bool& abort);

  // Gives the password hook (or the one put aside inside the engine), the
  // procedure-progress hook and every open directory's hooks new client
  // data; the path and rights hooks keep theirs.
  void CheckCallbacks(void* new_client_data);

  // The out values are cleared, then the engine's server-procedure hook
  // runs with this session (marked inside the engine meanwhile).
  void ServerProcedure(const std::string& procedure_name, uint16_t in_param_count,
                       const void* in_param_definitions, const void* in_record_buffer,
                       uint16_t& out_param_count, void*& out_param_definitions,
                       void*& out_record_buffer, uint16_t& out_blob_count,
                       void*& out_blob_buffers);

  // --- Callback object ---
  TCallbackSessionObject* CallbackSessionObject() const { return FCallbackSessionObject.get(); }
  // Frees the object held before.
  void SetCallbackSessionObject(std::unique_ptr<TCallbackSessionObject> value);
  // Forgets object without freeing it when it is the one held (the object
  // itself lets go of the session).
  void ReleaseCallbackSessionObject(const TCallbackSessionObject* object);

  // --- Remote request lock ---
  // Serialises every remote exchange of the session, callbacks included.
  void StartRemoteRequest() { FRequestSection.Enter(); }
  // Cuts the client's buffers back, then leaves. Never raises.
  // REQUIRES: paired with StartRemoteRequest on this thread.
  void EndRemoteRequest() noexcept;

 private:
  struct TPasswordHook {
    void* ClientData = nullptr;
    pPasswordCallback Callback = nullptr;
  };

  TDataPassword* FindPassword(const std::vector<std::unique_ptr<TDataPassword>>& list,
                              const std::string& value) const;
  // A new directory from the factory, listed, used once.
  TDataDirectoryBase* AddDataDirectory(const std::string& name, const std::string& path,
                                       bool keep_tables_open);
  // A remote session's directories are found by name; the server's answer
  // to the open request names a new one's identifier and read-only mark.
  TDataDirectoryBase* OpenRemoteDataDirectory(const std::string& name, bool keep_shared_tables_open,
                                              bool no_remote_call);
  // Every failure of the close request is ignored.
  void CloseRemoteDataDirectory(uint32_t remote_id) noexcept;
  template <class T>
  void ChangeSetting(T& field, T value) {
    if (field == value) return;
    field = value;
    SendSessionParamsWhenLoggedIn();
  }
  void SendSessionParamsWhenLoggedIn();

  TDataEngine& FDataEngine;
  std::string FName;
  TLockProtocol FLockProtocol = lpPessimistic;
  uint8_t FLockRetries = 15;
  uint32_t FLockWait = 100;
  uint16_t FProgress = 20;
  bool FStrictChangeDetection = false;
  bool FForceBufferFlush = false;
  std::string FPrivateDirectory;
  int32_t FSessionLastAutoInc = 0;
  bool FInsideEngine = false;

  TPasswordHook FPasswordHook;
  TPasswordHook FSavedPasswordHook;
  std::vector<std::unique_ptr<TDataPassword>> FPasswords;
  std::vector<std::unique_ptr<TDataPassword>> FRemovedPasswords;  // a stack

  THandleObjects FDataDirectories{kMaxSessionDataDirectories, false};
  // The private directory kept for the next statement; one use of its count.
  TDataDirectoryBase* FKeptPrivateDirectory = nullptr;
  void ReleaseKeptPrivateDirectory();
  TDataDirectoryFactory FDataDirectoryFactory;

  void* FGetPathClientData = nullptr;
  pGetPathCallback FGetPathCallback = nullptr;
  void* FGetRightsClientData = nullptr;
  pGetRightsCallback FGetRightsCallback = nullptr;
  void* FCheckRightsClientData = nullptr;
  pCheckRightsCallback FCheckRightsCallback = nullptr;
  void* FProcedureProgressClientData = nullptr;
  pProcedureProgressCallback FProcedureProgressCallback = nullptr;

  std::unique_ptr<TCallbackSessionObject> FCallbackSessionObject;

  bool FIsRemote = false;
  TRemoteSettings FRemoteSettings;
  TCriticalSection FRequestSection;
  std::unique_ptr<TRemoteClient> FRemoteClient;  // made at first use
};

// Enters the session's request lock; leaves it on every path.
class TRemoteRequestGuard {
 public:
  explicit TRemoteRequestGuard(TDataSession& session) : FSession(session) {
    FSession.StartRemoteRequest();
  }
  ~TRemoteRequestGuard() { FSession.EndRemoteRequest(); }
  TRemoteRequestGuard(const TRemoteRequestGuard&) = delete;
  TRemoteRequestGuard& operator=(const TRemoteRequestGuard&) = delete;

 private:
  TDataSession& FSession;
};

}  // namespace corvane
