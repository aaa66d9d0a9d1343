// TDataTableLocks: the lock-file locks of one table of a database
// directory, and the table's entry (its name) in the lock file.
//
// The entry's 1-based position in the lock file is the table id, which
// places the table's transaction byte and read/write range in the lock
// file (lock_map.h). The lock states record what this directory object
// holds, not what others hold; other sessions and processes are kept out
// only by the byte-range locks. A lock call answers true when it newly took
// a lock that no lock already held here covered; the shared table then
// looks for changes made by others.
//
// Threads: created and owned by a TDataDirectoryLocks and used by the
// thread of its session, like the directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class TDataDirectoryLocks;

enum TLockState : uint8_t { lsReadLocked = 0, lsWriteLocked = 1, lsTransLocked = 2 };

// A set of TLockState in one byte.
class TLockStates {
 public:
  bool Contains(TLockState state) const { return (FBits & Bit(state)) != 0; }
  bool Empty() const { return FBits == 0; }
  void Include(TLockState state) { FBits = uint8_t(FBits | Bit(state)); }
  void Exclude(TLockState state) { FBits = uint8_t(FBits & ~Bit(state)); }
  uint8_t Bits() const { return FBits; }

 private:
  static uint8_t Bit(TLockState state) { return uint8_t(1u << state); }
  uint8_t FBits = 0;
};

class TDataTableLocks {
 public:
  // REQUIRES: 1 <= table_id <= kMaxLockTables.
  TDataTableLocks(TDataDirectoryLocks& owner, int32_t table_id, const std::string& table_name = "");
  TDataTableLocks(const TDataTableLocks&) = delete;
  TDataTableLocks& operator=(const TDataTableLocks&) = delete;

  TDataDirectoryLocks& DataDirectoryLocks() const { return FDataDirectoryLocks; }
  int32_t TableID() const { return FTableID; }
  const std::string& TableName() const { return FTableName; }
  TLockStates LockStates() const { return FLockStates; }
  std::string ProperDataDirectoryName() const;

  // Takes one entry (a length byte, then the name) from [buffer, end) and
  // advances buffer past it; false, with nothing taken, when the entry
  // runs past end.
  bool Read(const uint8_t*& buffer, const uint8_t* end);
  // Appends the entry: min(255, length), then that many bytes of the name.
  void Write(std::vector<uint8_t>& buffer) const;

  // One slot of the read/write range; false, taking nothing, while a read,
  // write or transaction lock of the table is held here. Raises 10225.
  bool ReadLock();
  // Nothing without the read lock. Raises 10226.
  void ReadUnlock();
  // The whole read/write range, with trans_lock first the transaction byte
  // unless it is held already. False when the write range is held already,
  // or when only the range was newly taken. Raises 10227; a transaction
  // byte taken by this call is released again when the range is refused.
  bool WriteLock(bool trans_lock);
  // Nothing without the write lock; with trans_unlock also releases the
  // transaction byte. Raises 10228.
  void WriteUnlock(bool trans_unlock);
  // The transaction byte; false while it is held here. Raises 10229.
  bool TransLock();
  // Nothing without it. Raises 10230.
  void TransUnlock();
  // The entry's transaction flag alone, no byte touched: the directory's
  // unrestricted transaction holds every table's transaction byte.
  void MarkTransLocked(bool Locked) {
    if (Locked) FLockStates.Include(lsTransLocked);
    else FLockStates.Exclude(lsTransLocked);
  }

 private:
  friend class TDataDirectoryLocks;

  [[noreturn]] void RaiseTableError(uint16_t code) const;

  TDataDirectoryLocks& FDataDirectoryLocks;
  int32_t FTableID;
  std::string FTableName;
  TLockStates FLockStates;
  uint16_t FReadLockSlot = 0;
};

}  // namespace corvane
