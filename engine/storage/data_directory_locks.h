// TDataDirectoryLocks: the lock file of one local database directory and
// the directory-wide locks on it.
//
// The lock file lists the table names of the directory in the order they
// were first opened shared; a table's position is its table id in every
// process. Entries are only appended. This object keeps the lock file open
// from Open until it is destroyed, knows the entries as TDataTableLocks
// (entry i is table id i + 1) and re-reads the names only when the file's
// update count has moved. Reading the names takes one slot of the lock
// file's guard range, appending takes all of it, so an appender never
// writes under a reader.
//
// Every lock is non-waiting and retried a bounded number of times with a
// sleep between tries (the engine's Read/Write/TransLock settings). When the
// lock file can only be read, or cannot be opened at all, the directory is
// read-only: every lock and unlock succeeds at once without touching the
// file, and names are neither read nor written.
//
// Threads: used by the thread of the owning directory's session. Two
// sessions, in one process or in two, hold separate objects and exclude
// each other only through the byte ranges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/data_table_locks.h"
#include "engine/storage/lock_file.h"

namespace corvane {

class TDataDirectoryBase;
class TDataEngine;
struct TDataEngineLockLayout;

class TDataDirectoryLocks {
 public:
  // The lock file is the directory path + the engine's LockFileName, in the
  // engine's in-memory files for the "Memory" directory.
  explicit TDataDirectoryLocks(TDataDirectoryBase& owner);
  ~TDataDirectoryLocks();
  TDataDirectoryLocks(const TDataDirectoryLocks&) = delete;
  TDataDirectoryLocks& operator=(const TDataDirectoryLocks&) = delete;

  TDataDirectoryBase& DataDirectory() const { return FDataDirectory; }
  TLockFile& LockFile() { return FLockFile; }
  const std::vector<std::unique_ptr<TDataTableLocks>>& DataTableLocksList() const {
    return FDataTableLocksList;
  }
  bool ReadOnly() const { return FReadOnly; }
  // The directory path without its trailing delimiter ("Memory" for the
  // in-memory directory): the database name of every lock error.
  std::string ProperDataDirectoryName() const;
  // The update count last read or written here.
  uint32_t UpdateCount() const { return FUpdateCount; }

  // Creates the lock file when there is none (one entry per table the
  // directory holds, at most kMaxLockTables), opens it and reads its names.
  // A file that cannot be created or opened within the tries makes the
  // directory read-only; only a damaged lock file raises (8961).
  // REQUIRES: called once, right after construction.
  void Open();
  // Tries of Open: by default 10 retries 100 ms apart on disk and 32768
  // retries 5 ms apart in memory.
  void SetOpenRetries(uint32_t retries, uint32_t wait_ms);

  // Raises 9480 when the list holds kMaxLockTables entries.
  void CheckTableLimit() const;
  // The index of the first entry whose name equals table_name ignoring
  // case, or -1.
  int32_t FindDataTable(const std::string& table_name) const;
  // The entry of a table, appended to the lock file when it is new (the
  // name cut to 255 bytes). Raises 9480 with the file unchanged when the
  // file is full, 10223/10224 when the guard cannot be taken or released.
  TDataTableLocks* AddDataTable(const std::string& table_name);

  // The directory transaction range over every table's transaction byte;
  // sets or clears lsTransLocked in every entry. Raise 10229 / 10230.
  void TransLockDataDirectory();
  void TransUnlockDataDirectory();
  // The directory commit range over every table's read/write range; sets
  // or clears lsWriteLocked in every entry. Raise 10229 / 10230.
  void TransWriteLockDataDirectory();
  void TransWriteUnlockDataDirectory();

 private:
  friend class TDataTableLocks;

  const TDataEngineLockLayout& Layout() const;
  [[noreturn]] void RaiseDirectoryError(uint16_t code) const;

  // Lock primitives; all succeed at once while read-only.
  bool LockSlot(uint16_t& slot, uint32_t retries, uint32_t wait_ms, int64_t range_start);
  bool UnlockSlot(uint16_t slot, int64_t range_start);
  bool LockRange(uint32_t retries, uint32_t wait_ms, const TLockRegion& region);
  bool UnlockRange(const TLockRegion& region);

  void ReadLockLockFile();
  void ReadUnlockLockFile();
  void WriteLockLockFile();
  void WriteUnlockLockFile();

  // Appends the entries the file has beyond the list; nothing when the
  // update count is the one last seen. True when names were read.
  bool LoadLockFile();
  // Raises the update count and writes the whole file.
  void SaveLockFile();
  void BuildTableLocks();
  // A damaged lock file rewritten with the names of the folder's tables
  // when nobody has it open; the entries are then this object's.
  bool RebuildLockFile();
  void ClearTableLocks();
  std::vector<uint8_t> EncodedEntries() const;

  TDataDirectoryBase& FDataDirectory;
  TDataEngine& FDataEngine;
  TLockFile FLockFile;
  uint32_t FUpdateCount = 0;
  bool FUpdateCountKnown = false;
  uint16_t FLockSlot = 0;
  std::vector<std::unique_ptr<TDataTableLocks>> FDataTableLocksList;
  bool FReadOnly = false;
  uint32_t FOpenRetries;
  uint32_t FOpenWait;
};

}  // namespace corvane
