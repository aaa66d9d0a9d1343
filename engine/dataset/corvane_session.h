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
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dataset/component.h"
#include "engine/dataset/field_types.h"
#include "engine/dataset/remote_admin_types.h"
#include "engine/storage/data_session.h"

namespace corvane {

class TCorvaneDatabase;
class TCorvaneParam;
class TCorvaneParams;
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
// The engine's trace record, passed on unchanged (its texts are 8-bit).
using TTraceRecord = TDataTraceRecord;
using TTraceEvent = std::function<void(TCorvaneSession* Sender, const TTraceRecord& TraceRecord)>;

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
  // session". A stRemote session connects, logs in and sends its settings
  // when it opens, and logs out when it closes.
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
  void SetRemoteTrace(bool value);
  const std::string& RemoteUser() const { return FRemoteUser; }
  void SetRemoteUser(const std::string& value);
  const std::string& RemotePassword() const { return FRemotePassword; }
  void SetRemotePassword(const std::string& value);
  // Seconds; values below 60 become 60. May change at any time.
  uint16_t RemoteTimeout() const { return FRemoteTimeout; }
  void SetRemoteTimeout(uint16_t value);
  bool RemotePing() const { return FRemotePing; }
  void SetRemotePing(bool value);
  // Seconds; values below 30 become 30. May change at any time.
  uint16_t RemotePingInterval() const { return FRemotePingInterval; }
  void SetRemotePingInterval(uint16_t value);
  // The engine session's user name and server handle while active, else
  // empty and 0.
  std::string CurrentRemoteUser() const;
  int32_t CurrentRemoteID() const;
  // The engine session's user name and address while active and marked
  // InsideEngine (a component's own session is), else empty.
  std::string CurrentServerUser() const;
  std::string CurrentServerUserAddress() const;

  // --- Remote procedures (corvane_session_procedure.cpp) ---
  // The parameters of the next CallRemoteProcedure, owned by the session;
  // they hold the procedure's results after the call.
  TCorvaneParams& RemoteParams() const { return *FRemoteParams; }
  // Raises "Parameter '<name>' not found".
  TCorvaneParam* RemoteParamByName(const std::string& Name) const;
  // Sends RemoteParams with the call and rebuilds them from the reply.
  // REQUIRES: an active session (CheckActive raises otherwise). A local
  // session sends nothing and leaves RemoteParams empty.
  void CallRemoteProcedure(const std::string& ProcedureName);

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
  TTraceEvent OnRemoteTrace;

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

  // --- Remote administration (corvane_session_administration.cpp) ---
  // Each requires an active session (CheckActive), clears a list it fills,
  // converts texts, rights sets and day numbers, and sends nothing for a
  // local session.
  void GetRemoteUserNames(std::vector<std::string>& List);
  void GetRemoteUser(const std::string& UserName, std::string& UserPassword, std::string& UserDescription,
                     bool& IsAdministrator, uint16_t& MaxConnections);
  void AddRemoteUser(const std::string& UserName, const std::string& UserPassword,
                     const std::string& UserDescription, bool IsAdministrator, uint16_t MaxConnections);
  void ModifyRemoteUser(const std::string& UserName, const std::string& UserPassword,
                        const std::string& UserDescription, bool IsAdministrator, uint16_t MaxConnections);
  void ModifyRemoteUserPassword(const std::string& UserName, const std::string& UserPassword);
  void DeleteRemoteUser(const std::string& UserName);
  void GetRemoteDatabaseNames(std::vector<std::string>& List);
  void GetRemoteDatabase(const std::string& DatabaseName, std::string& DatabaseDescription,
                         std::string& ServerPath);
  void AddRemoteDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                         const std::string& ServerPath);
  void ModifyRemoteDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                            const std::string& ServerPath);
  void DeleteRemoteDatabase(const std::string& DatabaseName);
  void GetRemoteDatabaseUserNames(const std::string& DatabaseName, std::vector<std::string>& List);
  void GetRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                             TDatabaseRights& UserRights);
  void AddRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                             const TDatabaseRights& RightsToAssign);
  void ModifyRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                const TDatabaseRights& RightsToAssign);
  void DeleteRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser);
  void GetRemoteProcedureNames(std::vector<std::string>& List);
  void GetRemoteProcedure(const std::string& ProcedureName, std::string& ProcedureDescription);
  void AddRemoteProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription);
  void ModifyRemoteProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription);
  void DeleteRemoteProcedure(const std::string& ProcedureName);
  void GetRemoteProcedureUserNames(const std::string& ProcedureName, std::vector<std::string>& List);
  void GetRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                              TProcedureRights& UserRights);
  void AddRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                              const TProcedureRights& RightsToAssign);
  void ModifyRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                 const TProcedureRights& RightsToAssign);
  void DeleteRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser);
  void GetRemoteEventNames(std::vector<std::string>& List);
  void GetRemoteEvent(const std::string& EventName, TEventSchedule& Event);
  void AddRemoteEvent(const std::string& EventName, const TEventSchedule& Event);
  void ModifyRemoteEvent(const std::string& EventName, const TEventSchedule& Event);
  void DeleteRemoteEvent(const std::string& EventName);
  void GetRemoteConfig(TRemoteConfig& Config);
  void ModifyRemoteConfig(const TRemoteConfig& Config);
  int32_t GetRemoteLogCount();
  TDataLogRecord GetRemoteLogRecord(int32_t Number);
  void StartRemoteServer();
  void StopRemoteServer();
  std::string GetRemoteServerName();
  std::string GetRemoteServerDescription();
  std::string GetRemoteMainAddress();
  std::string GetRemoteAdminAddress();
  int32_t GetRemoteMainPort();
  int32_t GetRemoteAdminPort();
  int32_t GetRemoteMainThreadCacheSize();
  int32_t GetRemoteAdminThreadCacheSize();
  double GetRemoteDateTime();
  double GetRemoteUTCDateTime();
  int64_t GetRemoteUpTime();
  double GetRemoteMemoryUsage();
  int32_t GetRemoteSessionCount();
  int32_t GetRemoteConnectedSessionCount();
  // The texts are copied only when the session was found.
  bool GetRemoteSessionInfo(int32_t SessionNum, TRemoteSessionInfo& Info);
  bool DisconnectRemoteSession(int32_t SessionID);
  bool RemoveRemoteSession(int32_t SessionID);
  void RemoveAllRemoteMemoryTables();
  std::string GetRemoteEngineVersion();
  // Only on a server engine and a session wrapping an engine session
  // (AcquireHandle): the engine session's procedure progress.
  void SendProcedureProgress(const std::string& Status, uint16_t PercentDone, bool& Abort);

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
  // The remote branch of StartSession: settings, connect, callbacks,
  // login, session settings (corvane_session_remote.cpp).
  void StartRemoteSession();
  // Logs out and uninstalls the remote callbacks.
  void StopRemoteSession() noexcept;
  // The administration object of the active session (CheckActive).
  TRemoteAdministration Administration();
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
  std::unique_ptr<TCorvaneParams> FRemoteParams;
};

}  // namespace corvane
