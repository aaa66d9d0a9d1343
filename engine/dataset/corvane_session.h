// TCorvaneSession: the component through which the application and the
// dataset components use one engine session (TDataSession). It carries the
// session's settings, starts the engine session when it becomes active and
// stops it when it becomes inactive, registers with the engine instance's
// session list (found there by SessionName), manages table passwords and
// turns the engine's password request into the OnPassword event.
//
// Texts are UTF-8; the engine session gets them as Windows-1252. The remote
// passwords are kept in memory only and wiped when replaced or freed; no
// message, trace or file of this layer holds them.
//
// Threads: a session component is used by one thread; its list of database
// components is guarded by its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dataset/component.h"
#include "engine/storage/data_session.h"

namespace corvane {

class TCorvaneDatabase;
class TCorvaneSession;

enum TSessionType : uint8_t { stLocal, stRemote };

using TSessionNotifyEvent = std::function<void(TCorvaneSession* Sender)>;
using TPasswordEvent = std::function<void(TCorvaneSession* Sender, bool& Continue)>;
using TLoginEvent = std::function<void(TCorvaneSession* Sender, std::string& UserName,
                                       std::string& Password, bool& Continue)>;
using TTimeoutEvent = std::function<void(TCorvaneSession* Sender, bool& StayConnected)>;
using TSendReceiveProgressEvent =
    std::function<void(TCorvaneSession* Sender, int32_t NumBytes, uint16_t PercentDone)>;
using TReconnectEvent =
    std::function<void(TCorvaneSession* Sender, bool& Continue, bool& StopAsking)>;
using TProcedureProgressEvent = std::function<void(
    TCorvaneSession* Sender, const std::string& Status, uint16_t PercentDone, bool& Abort)>;

// The application's password and remote login dialogs, when it installs
// them; without one the answer is false.
struct TSessionDialogs {
  std::function<bool(TCorvaneSession& Session)> Password;
  std::function<bool(TCorvaneSession& Session, std::string& UserName, std::string& Password)>
      RemoteLogin;
};
TSessionDialogs& SessionDialogs();

inline constexpr const char* kDefaultRemoteEncryptionPassword = "vuzizavezud";

class TCorvaneSession : public TComponent, public TCallbackSessionObject {
 public:
  // Raises "This auto-session already exists" when another session owned
  // by AOwner has AutoSessionName set. Registers with the engine instance.
  explicit TCorvaneSession(TComponent* AOwner);
  // Inactive, its auto-session number returned, unregistered; then the
  // owned components are freed.
  ~TCorvaneSession() override;

  std::string EngineVersion() const;

  bool Active() const { return FHandle != nullptr; }
  // A different value starts or stops the engine session.
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  // The engine session; reading it activates the session.
  TDataSession* Handle();
  bool AcquiredHandle() const { return FAcquiredHandle; }
  // Wraps an engine session created elsewhere (for an engine hook); the
  // component never closes it.
  void AcquireHandle(TDataSession* session);

  // The first session registered with the engine instance.
  bool IsDefault() const { return FDefault; }

  // --- Names ---
  const std::string& SessionName() const { return FSessionName; }
  // Refused for an auto-session ("Cannot perform this operation on the
  // active auto-session") and while active; a name another session bears
  // (without regard to case) raises "Session name '<name>' already exists".
  void SetSessionName(const std::string& value);
  bool AutoSessionName() const { return FAutoSessionName; }
  // True takes the lowest free session number and names the session
  // "<Name>_<number + 1>"; refused while active and when the owner holds
  // another session.
  void SetAutoSessionName(bool value);
  int32_t SessionNumber() const { return FSessionNumber; }
  void SetName(const std::string& value) override;

  // --- Settings: stored, and passed at once to an active engine session ---
  bool ForceBufferFlush() const { return FForceBufferFlush; }
  void SetForceBufferFlush(bool value);
  bool KeepConnections() const { return FKeepConnections; }
  void SetKeepConnections(bool value) { FKeepConnections = value; }
  uint8_t LockRetryCount() const { return FLockRetryCount; }
  void SetLockRetryCount(uint8_t value);
  uint16_t LockWaitTime() const { return FLockWaitTime; }
  void SetLockWaitTime(uint16_t value);
  TLockProtocol LockProtocol() const { return FLockProtocol; }
  void SetLockProtocol(TLockProtocol value);
  const std::string& PrivateDir() const { return FPrivateDir; }
  void SetPrivateDir(const std::string& value);
  // Values above 100 are ignored.
  uint16_t ProgressSteps() const { return FProgressSteps; }
  void SetProgressSteps(uint16_t value);
  bool StrictChangeDetection() const { return FStrictChangeDetection; }
  void SetStrictChangeDetection(bool value);

  // --- Remote settings ---
  // Unless noted these change only while inactive: another value on an
  // active session raises "Cannot perform this operation on an active
  // session". No session can be remote yet: a stRemote session fails to
  // open with the remote seam's 11280.
  TSessionType SessionType() const { return FSessionType; }
  void SetSessionType(TSessionType value);
  bool RemoteEncryption() const { return FRemoteEncryption; }
  void SetRemoteEncryption(bool value);
  const std::string& RemoteEncryptionPassword() const { return FRemoteEncryptionPassword; }
  void SetRemoteEncryptionPassword(const std::string& value);
  // 0 to 9 (above 9 stores 9); may change at any time.
  uint8_t RemoteCompression() const { return FRemoteCompression; }
  void SetRemoteCompression(uint8_t value);
  const std::string& RemoteHost() const { return FRemoteHost; }
  void SetRemoteHost(const std::string& value);
  const std::string& RemoteAddress() const { return FRemoteAddress; }
  void SetRemoteAddress(const std::string& value);
  int32_t RemotePort() const { return FRemotePort; }
  void SetRemotePort(int32_t value);
  const std::string& RemoteService() const { return FRemoteService; }
  void SetRemoteService(const std::string& value);
  // May change at any time.
  bool RemoteTrace() const { return FRemoteTrace; }
  void SetRemoteTrace(bool value) { FRemoteTrace = value; }
  const std::string& RemoteUser() const { return FRemoteUser; }
  void SetRemoteUser(const std::string& value);
  const std::string& RemotePassword() const { return FRemotePassword; }
  void SetRemotePassword(const std::string& value);
  // Seconds; values below 60 become 60. May change at any time.
  uint16_t RemoteTimeout() const { return FRemoteTimeout; }
  void SetRemoteTimeout(uint16_t value);
  bool RemotePing() const { return FRemotePing; }
  void SetRemotePing(bool value) { FRemotePing = value; }
  // Seconds; values below 30 become 30. May change at any time.
  uint16_t RemotePingInterval() const { return FRemotePingInterval; }
  void SetRemotePingInterval(uint16_t value);
  // Empty, or 0, while the session is not remote and logged in.
  std::string CurrentRemoteUser() const { return ""; }
  int32_t CurrentRemoteID() const { return 0; }

  // --- Events ---
  TSessionNotifyEvent OnStartup;
  TSessionNotifyEvent OnShutdown;
  TPasswordEvent OnPassword;
  TLoginEvent OnRemoteLogin;
  TTimeoutEvent OnRemoteTimeout;
  TSendReceiveProgressEvent OnRemoteSendProgress;
  TSendReceiveProgressEvent OnRemoteReceiveProgress;
  TReconnectEvent OnRemoteReconnect;
  TProcedureProgressEvent OnRemoteProcedureProgress;

  // --- Passwords (REQUIRES an active session: CheckActive) ---
  void AddPassword(const std::string& password);
  void RemovePassword(const std::string& password);
  void RemoveAllPasswords();
  // OnPassword's answer (Continue starts false); without it false on a
  // server engine, else the installed password dialog's answer, else false.
  bool GetPassword();
  // OnRemoteLogin's answer (Continue starts true), else the installed login
  // dialog's, else false; the texts may be edited.
  bool GetRemoteLogin(std::string& user_name, std::string& password);

  // --- Databases (corvane_session_databases.cpp) ---
  // Activates the session; the database component of that name (or, for a
  // path, of that folder), else a new temporary one owned by the session
  // (a path becomes its Directory), connected, one more user counted.
  TCorvaneDatabase* OpenDatabase(const std::string& DatabaseName);
  // One user less; the last one disconnects a database that does not keep
  // its connection, and frees it when temporary.
  void CloseDatabase(TCorvaneDatabase* Database);
  // The first database component whose DatabaseName equals Name without
  // regard to case (an unnamed one only when temporary), or nullptr.
  TCorvaneDatabase* FindDatabase(const std::string& Name);
  // Frees every temporary database without users.
  void DropConnections();
  // The DatabaseNames of the non-temporary databases, sorted.
  std::vector<std::string> GetDatabaseNames();
  // The tables of the database (opened for the time).
  std::vector<std::string> GetTableNames(const std::string& DatabaseName);

  // --- Database components (under the databases lock) ---
  void AddDatabase(TCorvaneDatabase* database);
  void RemoveDatabase(TCorvaneDatabase* database);
  // REQUIRES: index < DatabaseCount().
  TCorvaneDatabase* Databases(size_t index);
  size_t DatabaseCount();

  // Raise "Cannot perform this operation on an inactive session" / "... on
  // an active session".
  void CheckActive() const;
  void CheckInactive() const;

 private:
  friend class TCorvaneEngineComponents;

  static TComponent* CheckAutoSession(TComponent* owner);
  // The engine hook asking for a table password.
  static bool PasswordCallback(void* client_data);
  void StartSession();
  void StopSession();
  // Disconnects every database and frees the temporary ones.
  void CloseDatabases();
  void UpdateAutoSessionName();
  void ReleaseSessionNumber();
  // Stores a setting that only an inactive session may change.
  template <class T>
  void ChangeInactive(T& field, const T& value);

  TDataSession* FHandle = nullptr;
  std::vector<TCorvaneDatabase*> FDatabases;
  std::mutex FDatabaseSection;
  std::string FSessionName;
  int32_t FSessionNumber = -1;
  std::string FPrivateDir;
  uint16_t FProgressSteps = 20;
  uint8_t FLockRetryCount = 15;
  uint16_t FLockWaitTime = 100;
  TLockProtocol FLockProtocol = lpPessimistic;
  TSessionType FSessionType = stLocal;
  std::string FRemoteEncryptionPassword = kDefaultRemoteEncryptionPassword;
  uint8_t FRemoteCompression = 0;
  std::string FRemoteHost;
  std::string FRemoteAddress = "127.0.0.1";
  int32_t FRemotePort = 12005;
  std::string FRemoteService;
  std::string FRemoteUser;
  std::string FRemotePassword;
  uint16_t FRemoteTimeout = 300;
  uint16_t FRemotePingInterval = 60;
  bool FKeepConnections = true;
  bool FAutoSessionName = false;
  bool FUpdatingAutoSessionName = false;
  bool FAcquiredHandle = false;
  bool FForceBufferFlush = false;
  bool FStrictChangeDetection = false;
  bool FRemoteEncryption = false;
  bool FRemoteTrace = false;
  bool FRemotePing = false;
  bool FDefault = false;
};

}  // namespace corvane
