// TDataDirectory: one database directory opened by one session, the folder
// of tables on disk or the in-memory directory "Memory".
//
// It owns the directory's shared tables (one per table name, sorted by name
// ignoring case, looked up by binary search) and its lock file, and lists
// the cursors and SQL statements opened on it. Every open of a table by a
// cursor or statement of the session goes through OpenDataTable and
// CloseDataTable, so that they share one table object with one use count.
// It runs transactions over all its tables (unrestricted, under the
// directory transaction range of the lock file) or over a list of tables
// (restricted, under each table's transaction byte), and backs tables up
// into one file and restores them from it (data_directory_backup.cpp).
//
// Table names carry no path and no extension in the list; a name that is
// empty, absolute or holds a ".." component is refused with 11013 before a
// file is touched.
//
// Threads: one thread at a time (the session's); there is no lock inside
// this class. Other sessions and processes are kept consistent through the
// lock file (data_directory_locks.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/storage/data_directory_base.h"
#include "engine/storage/directory_table.h"

namespace corvane {

class TDataDirectoryLocks;
class TDataEngine;

using pSteppedProgressCallback = void (*)(void* ClientData, const std::string& Step,
                                          uint16_t PercentDone);
using pLogCallback = void (*)(void* ClientData, const std::string& LogMessage);

// What the directory asks of the cursors and statements it lists; their
// classes (in the layers above) implement it. The directory frees the
// objects it still lists when it is destroyed.
class TDataDirectoryMember {
 public:
  virtual ~TDataDirectoryMember() = default;
  // The directory's Reset reaches every member through this.
  virtual void Reset() = 0;
  // The stepped-progress hook's client data becomes new_client_data.
  virtual void CheckCallbacks(void* new_client_data) = 0;
  // The server's id of a remote cursor; 0 locally.
  virtual uint32_t RemoteID() const { return 0; }
};

// An object the dataset layer attaches to route callbacks; the directory
// owns it and frees it in Reset.
class TCallbackDatabaseObject {
 public:
  virtual ~TCallbackDatabaseObject() = default;
};

// Kinds of the transaction trigger.
inline constexpr uint8_t kTransactionStart = 0;
inline constexpr uint8_t kTransactionCommit = 1;
inline constexpr uint8_t kTransactionRollback = 2;

class TDataDirectory : public TDataDirectoryBase {
 public:
  // Opens the lock file (a local session) and copies its read-only state.
  // Raises what opening the lock file raises (8961 for a damaged one).
  TDataDirectory(TDataSession& owner, const std::string& name, const std::string& directory);
  // Reset(false), then frees statements, cursors, the transaction list and
  // the tables (last first each), the lock file last.
  ~TDataDirectory() override;

  // --- Properties ---
  TDataEngine& DataEngine() const;
  // The directory path without its trailing delimiter ("Memory" for the
  // in-memory directory): the database name of every error message.
  std::string ProperDataDirectoryName() const;
  bool IsRemote() const;
  bool IsEncrypted() const;
  bool Connected() const;
  uint32_t RemoteID() const override { return FRemoteID; }
  void SetRemoteIdentity(uint32_t RemoteID, bool ReadOnly) override {
    FRemoteID = RemoteID;
    FReadOnly = ReadOnly;
  }
  bool InMemory() const;
  bool ReadOnly() const { return FReadOnly; }
  bool HasOpenTables() const { return !FDataTableList.empty(); }
  // Null when remote.
  TDataDirectoryLocks* Locks() const { return FLocks.get(); }
  bool InTransaction() const { return FInTransaction; }
  bool RestrictedTransaction() const { return FRestrictedTransaction; }
  bool SuppressTriggers() const { return FSuppressTriggers; }
  void SetSuppressTriggers(bool value) { FSuppressTriggers = value; }
  uint32_t ServerRights() const { return FServerRights; }
  void SetServerRights(uint32_t value) { FServerRights = value; }
  // The session's progress step in percent.
  uint16_t ProgressPercent() const;
  int64_t RemoteEngineVersion() const;
  uint32_t RemoteEngineBuildNumber() const;
  TCallbackDatabaseObject* CallbackDatabaseObject() const { return FCallbackDatabaseObject.get(); }
  void SetCallbackDatabaseObject(std::unique_ptr<TCallbackDatabaseObject> value) {
    FCallbackDatabaseObject = std::move(value);
  }

  // The listed tables in name order, and those of the restricted transaction.
  size_t DataTableCount() const { return FDataTableList.size(); }
  TDirectoryTable* DataTable(size_t index) const { return FDataTableList[index].get(); }
  const std::vector<TDirectoryTable*>& TransactionDataTableList() const {
    return FTransactionDataTableList;
  }

  // How new table objects are made: by default the engine's shared table
  // (data_table.h) on the directory's lock file; nullptr restores that.
  void SetDataTableFactory(TDataTableFactory factory);
  static void SetDefaultDataTableFactory(TDataTableFactory factory);

  // --- Life ---
  // Frees the callback object, rolls back an open transaction, resets the
  // statements and, with ResetCursors, the cursors and the tables.
  void Reset(bool ResetCursors) override;
  bool Idle() const override;

  // --- Members ---
  // Removals of unlisted objects, and all removals while the directory
  // frees its lists, do nothing.
  void AddDataCursor(TDataDirectoryMember* Cursor);
  void RemoveDataCursor(TDataDirectoryMember* Cursor);
  void AddQueryStatement(TDataDirectoryMember* Statement);
  void RemoveQueryStatement(TDataDirectoryMember* Statement);
  size_t DataCursorCount() const { return FDataCursorList.size(); }
  size_t QueryStatementCount() const { return FQueryStatementList.size(); }
  // The first cursor with that remote id, or nullptr.
  TDataDirectoryMember* FindCursorByRemoteID(uint32_t ID) const;
  // Passes new client data to the progress hook (when installed), every
  // cursor and every statement.
  void CheckCallbacks(void* NewClientData) override;

  // --- Tables (data_directory_tables.cpp) ---
  // Names of every table file in the directory (disk or memory), without
  // path or extension, in the listing's order.
  void ListTableNames(std::vector<std::string>& TableNameList, bool PartialDirectory = false);
  // A new table, exclusive, open with one use. Raises 11013 in a read-only
  // directory, or over a listed table that has users or is in a
  // transaction; a failed create leaves no table object.
  TDirectoryTable* CreateDataTable(const std::string& NewTableName,
                                   const TDataTableCreateParams& Params, bool IsTemporary);
  // The listed table, opened once more, or a new one. Raises 11013 for an
  // exclusive open of a table in use or a plain open of a table open
  // exclusively (except an idle table kept by a transaction).
  TDirectoryTable* OpenDataTable(const std::string& ExistingTableName,
                                 const std::string& ExistingErrorTableName, bool IsExclusive,
                                 bool IsTemporary, bool IsResultSet, bool IsSourceTable,
                                 bool IsSystemOpen, bool DoHeaderChecks);
  // Raises 11010 for a table the directory does not list.
  void CloseDataTable(TDirectoryTable* ExistingDataTable, bool FreeIfTemporary, bool IsResultSet,
                      bool IsSourceTable, bool IsSystemOpen);
  // Raise 11013 in a read-only directory or for a listed table with users.
  void RenameDataTable(const std::string& ExistingTableName, TDataDirectory& NewDataDirectory,
                       const std::string& NewTableName, bool BackupExtensions);
  void DeleteDataTable(const std::string& ExistingTableName);
  // The list first; then (unless OpenOnly) the table's data file (or its
  // temporary counterpart), on disk or in memory; a file that leads out of
  // the folder raises 11013.
  bool DataTableExists(const std::string& SearchTableName, bool OpenOnly, bool IsTemporary);
  // A table name with extension that no table has: the first 5 digits of
  // the thread id, then the lowest free counter from 0.
  std::string GetTempDataTableName();
  std::string GetTempDataTableName(uint32_t thread_id);
  // Raises 11013 naming TableName when the directory is read-only.
  void CheckNotReadOnly(const std::string& TableName) const;
  // The listed table of that name (file-name part, no extension), or nullptr.
  TDirectoryTable* FindDataTable(const std::string& TableName) const;

  // --- Transactions (data_directory_transactions.cpp) ---
  // Commits an open transaction with a forced flush, releasing its locks.
  void CheckTransaction();
  // Nothing in a read-only directory or while a transaction is open. A
  // non-empty list starts a restricted transaction over those tables (in
  // lock-id order), else an unrestricted one over every table. A failure
  // leaves no transaction and nothing locked.
  void StartTransaction(bool NoRemoteCall, const std::vector<std::string>& TablesList = {});
  // Writes every table's cached changes; with ReleaseLocks the
  // transaction ends and tables without users are closed.
  void CommitTransaction(bool ForceFlush, bool ReleaseLocks, bool NoRemoteCall);
  void RollbackTransaction(bool NoRemoteCall);

  // --- Backup and restore (data_directory_backup.cpp) ---
  // Locally these never raise: a failure is logged and answered false. A
  // remote directory raises the server's error.
  bool Backup(const std::string& BackupName, const std::string& BackupDescription,
              uint8_t Compression, const std::vector<std::string>& BackupTables,
              bool SendProgress, bool SendLog);
  // BackupTables is cleared first; description and date change only on
  // success.
  bool BackupInfo(const std::string& BackupName, std::string& BackupDescription,
                  double& BackupDateTime, std::vector<std::string>& BackupTables);
  // Restores the named tables (with or without extension). The new files
  // are written beside the old ones and swapped in only when the whole
  // backup has been read; a bare file name is required of every section.
  bool Restore(const std::string& BackupName, const std::vector<std::string>& BackupTables,
               bool SendProgress, bool SendLog);

  // --- Hooks ---
  void SetSteppedProgressCallback(void* ClientData, pSteppedProgressCallback Callback);
  void SetLogCallback(void* ClientData, pLogCallback Callback);
  // The internal hooks: a copy's progress for a table file, and a log line.
  void DoCopyProgress(const std::string& FileName, uint16_t PercentDone);
  void DoLog(const std::string& LogMessage);

  // --- Remote (data_directory_remote.cpp) ---
  // One request of a remote directory: its remote id, then values; the
  // server's progress (type 4: step and percentage) and log (type 5)
  // callbacks reach the hooks meanwhile. Returns the reply's values.
  std::vector<std::string> RemoteDirectoryRequest(uint16_t Code, const std::vector<std::string>& Values = {});

 private:
  // Binary search; index is the entry's position, or the insertion point.
  bool FindTablePosition(const std::string& table_name, size_t& index) const;
  size_t PositionOf(const TDirectoryTable* table) const;
  std::unique_ptr<TDirectoryTable> NewDataTable(const std::string& table_name,
                                                const std::string& error_table_name);
  // Raises 11013 for a refused name (IsAcceptableTableName), a directory
  // part or a table file (a symbolic link) that leads out of the folder;
  // else the name the list files it under.
  // check_files false leaves out the look for table files that are links
  // out of the folder (CheckTableFiles), for a table whose files are open.
  std::string CheckedListName(const std::string& name, bool is_temporary, bool check_files = true) const;
  void CheckTableFiles(const std::string& name, const std::string& list_name, bool is_temporary) const;
  // Whether the temporary table name is in use here or has a file.
  bool TempTableNameTaken(const std::string& name);
  // The table a rename or delete works on: the listed one (refused with
  // 11013 while it has users; its kept files are closed first) or a loose
  // object made for the name.
  TDirectoryTable* TableForFileChange(const std::string& name,
                                      std::unique_ptr<TDirectoryTable>& loose);
  void InsertDataTable(std::unique_ptr<TDirectoryTable> table);
  void FreeDataTable(TDirectoryTable* table);
  void CallTransactionTrigger(uint8_t kind, const std::vector<std::string>* tables);
  // Closes, after a transaction ends, every table that has no users.
  void CloseIdleTables();

  uint32_t FRemoteID = 0;
  bool FReadOnly = false;
  std::unique_ptr<TDataDirectoryLocks> FLocks;
  bool FFreeing = false;
  std::vector<std::unique_ptr<TDirectoryTable>> FDataTableList;
  // Per thread id: every temporary table name numbered below was taken at
  // the last search. Forgotten when a table leaves the directory, so that a
  // statement with many result tables finds names in linear time and a
  // name that became free is found again.
  std::unordered_map<uint32_t, uint64_t> FTempNameFloors;
  // The list name of the temporary table GetTempDataTableName last found
  // free in the folder: DataTableExists answers false for it without
  // searching the folder again, until a table enters or leaves the list.
  std::string FFreeTempName;
  std::vector<TDirectoryTable*> FTransactionDataTableList;
  std::vector<TDataDirectoryMember*> FDataCursorList;
  std::vector<TDataDirectoryMember*> FQueryStatementList;
  bool FInTransaction = false;
  bool FRestrictedTransaction = false;
  bool FSuppressTriggers = false;
  uint32_t FServerRights = 0;
  void* FSteppedProgressClientData = nullptr;
  pSteppedProgressCallback FSteppedProgressCallback = nullptr;
  void* FLogClientData = nullptr;
  pLogCallback FLogCallback = nullptr;
  std::unique_ptr<TCallbackDatabaseObject> FCallbackDatabaseObject;
  TDataTableFactory FDataTableFactory;
};

}  // namespace corvane
