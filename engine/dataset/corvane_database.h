// TCorvaneDatabase: the connection to one database of a session: a folder
// of tables (Directory), the engine's in-memory database "Memory", or a
// server database (RemoteDatabase). Connecting opens, or shares, an engine
// directory through the session; through it run transactions, backup and
// restore. Datasets bound by DatabaseName register with it, and
// disconnecting closes them.
//
// The session makes temporary databases on demand (OpenDatabase), one per
// name or folder, and counts their users; a temporary database may carry a
// folder path as its DatabaseName. Names and folders are kept with "/" as
// the delimiter ("\" becomes "/"); a name holding "/", "\" or ":" is a path.
//
// Threads: a database and its datasets belong to the session's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/custom_connection.h"

namespace corvane {

class TCorvaneParams;
class TCorvaneQuery;
class TCorvaneSession;
class TDataDirectory;

inline constexpr const char* SDatabaseClosed = "Cannot perform this operation on a closed database";
inline constexpr const char* SDatabaseOpen = "Cannot perform this operation on an open database";
inline constexpr const char* SDatabaseNameMissing = "Database name is missing";
inline constexpr const char* SInvalidDatabaseName = "Database name '%s' is not valid";
inline constexpr const char* SDuplicateDatabaseName = "Database name '%s' already exists";
inline constexpr const char* SInTransaction = "Database '%s' already has an active transaction";
inline constexpr const char* SNotInTransaction = "Database '%s' has no active transaction";

class TCorvaneDatabase : public TCustomConnection {
 public:
  using TDatabaseNotifyEvent = std::function<void(TCorvaneDatabase* Sender)>;
  using TSteppedProgressEvent =
      std::function<void(TCorvaneDatabase* Sender, const std::string& Step, uint16_t PercentDone)>;
  using TLogEvent = std::function<void(TCorvaneDatabase* Sender, const std::string& LogMessage)>;

  // The session is AOwner when that is a session, else the default one.
  explicit TCorvaneDatabase(TComponent* AOwner);
  ~TCorvaneDatabase() override;

  std::string EngineVersion() const;
  const std::string& DatabaseName() const { return FDatabaseName; }
  // REQUIRES: disconnected. A path is refused unless Temporary.
  void SetDatabaseName(const std::string& Value);
  const std::string& Directory() const { return FDirectory; }
  // Stored without trailing delimiters.
  void SetDirectory(const std::string& Value);
  const std::string& RemoteDatabase() const { return FRemoteDatabase; }
  void SetRemoteDatabase(const std::string& Value);
  bool KeepConnection() const { return FKeepConnection; }
  // False with no user left disconnects.
  void SetKeepConnection(bool Value);
  bool KeepTablesOpen() const { return FKeepTablesOpen; }
  void SetKeepTablesOpen(bool Value);
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(const std::string& Value);

  // The engine directory; nullptr while disconnected.
  TDataDirectory* Handle() const { return FHandle; }
  bool InTransaction() const;
  TCorvaneSession* Session() const { return FSession; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool Value) { FTemporary = Value; }
  // Users counted by the session's OpenDatabase and CloseDatabase.
  int32_t RefCount() const { return FRefCount; }

  // Connects, then runs SQL through Query, or a query of its own freed at
  // the end, its parameters taking the values of Params by name (when
  // given); the rows affected.
  int32_t Execute(const std::string& SQL, const TCorvaneParams* Params = nullptr, TCorvaneQuery* Query = nullptr);
  void StartTransaction(const std::vector<std::string>& Tables = {});
  void Commit(bool ForceFlush = true);
  void Rollback();
  // The progress and log handlers are installed for the call only; the
  // engine is asked for progress or log lines only when one is assigned.
  bool Backup(const std::string& BackupName, const std::string& BackupDescription, uint8_t Compression,
              const std::vector<std::string>& BackupTables);
  bool BackupInfo(const std::string& BackupName, std::string& BackupDescription, double& BackupDateTime,
                  std::vector<std::string>& BackupTables);
  bool Restore(const std::string& BackupName, const std::vector<std::string>& BackupTables);

  // Closes every registered dataset, the last first.
  void CloseDataSets();
  // Raises "Database name '<name>' already exists" when another database
  // of the session bears Name; an unused temporary one is freed instead.
  void ValidateName(const std::string& Name);
  // Wraps an engine directory made elsewhere; it is never released here.
  void AcquireHandle(TDataDirectory* Directory);
  void CheckActive() const;
  void CheckInactive() const;
  void CheckDatabaseName() const;
  // The session named SessionName (REQUIRED: it must exist, and is made
  // active).
  void CheckSessionName(bool Required);

  TDatabaseNotifyEvent OnStartTransaction, OnCommit, OnRollback;
  TSteppedProgressEvent OnBackupProgress, OnRestoreProgress;
  TLogEvent OnBackupLog, OnRestoreLog;

 protected:
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() const override { return FHandle != nullptr; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TCorvaneSession;
  void BindSession(TCorvaneSession* Session);
  void EndTransaction(bool Commit, bool ForceFlush);
  template <class TCall>
  bool WithProgressAndLog(const TSteppedProgressEvent& Progress, const TLogEvent& Log, TCall Call);

  bool FKeepConnection = true;
  bool FKeepTablesOpen = false;
  bool FTemporary = false;
  int32_t FRefCount = 0;
  bool FAcquiredHandle = false;
  // While disconnecting, a dataset that lets go does not free the database.
  bool FDisconnecting = false;
  TDataDirectory* FHandle = nullptr;
  TCorvaneSession* FSession = nullptr;
  std::string FSessionName, FDatabaseName, FDirectory, FRemoteDatabase;
  // The handlers of the running backup or restore.
  const TSteppedProgressEvent* FProgress = nullptr;
  const TLogEvent* FLog = nullptr;
};

// "\" as "/".
std::string ForwardSlashes(std::string Name);

}  // namespace corvane
