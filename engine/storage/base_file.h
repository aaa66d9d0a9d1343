// TBaseFile: the one shared object per file name and process through which
// the engine reads and writes a file.
//
// It keeps a use count, engine handles (numbered from 1, never reused by one
// object) that each carry their own position, a logical size and an
// in-process list of byte-range locks. The base class is also the
// bookkeeping of the in-memory kind (TMemoryFile moves the bytes); the OS
// kind (TPhysicalFile) overrides every operation. The file registry creates,
// opens and frees these objects; engine code reaches them through the
// engine file.
//
// Threads: FileSection() serialises handles, size and contents and may be
// held by a caller across several calls (it is re-entrant); the lock section
// serialises the lock list. No operation holds one of them while taking the
// other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/critical_section.h"

namespace corvane {

// Seek origins.
inline constexpr int32_t kSeekFromStart = 0;
inline constexpr int32_t kSeekFromCurrent = 1;
inline constexpr int32_t kSeekFromEnd = 2;

class TBaseFile {
 public:
  explicit TBaseFile(const std::string& file_name);
  virtual ~TBaseFile();
  TBaseFile(const TBaseFile&) = delete;
  TBaseFile& operator=(const TBaseFile&) = delete;

  // The logical size.
  virtual int64_t CurrentSize();
  // A new handle at position 0 on an emptied file; the handle, or a
  // negated engine code.
  virtual int32_t CreateNew();
  // A new handle at position 0; the handle, or a negated engine code.
  virtual int32_t Open();
  // Frees the handle; an unknown handle is ignored.
  virtual void Close(int32_t file_handle);
  // 0 or a negated engine code; on success the object carries the new name.
  virtual int32_t Rename(const std::string& new_name);
  // 0 or a negated engine code.
  virtual int32_t Delete();
  // Bytes moved (0 for an unknown handle or at the end); -1 after an OS failure.
  virtual int32_t Read(int32_t file_handle, void* buffer, int32_t num_bytes);
  // Bytes written. num_bytes 0 makes the file end at the handle's position
  // and answers 0. Fewer than num_bytes (0 or -1) is a failure.
  virtual int32_t Write(int32_t file_handle, const void* buffer, int32_t num_bytes);
  virtual bool Flush(int32_t file_handle);
  // Read and Write at a position. The base kind seeks the handle there
  // first; the OS kind transfers by position and leaves the handle where it
  // is. num_bytes 0 moves nothing (it does not cut the file).
  virtual int32_t ReadAt(int32_t file_handle, void* buffer, int32_t num_bytes, int64_t position);
  virtual int32_t WriteAt(int32_t file_handle, const void* buffer, int32_t num_bytes, int64_t position);
  // from 0: position; 1: current + position; 2: size - position (the OS
  // kind: size + position; only Seek(0, 2) is used with both). Answers the
  // new position; 0 for an unknown handle.
  virtual int64_t Seek(int32_t file_handle, int64_t position, int32_t from);
  // Non-waiting lock of lock_length bytes at offset; false when any of them
  // is locked already, by any handle or session of this process.
  virtual bool Lock(int64_t offset, int64_t lock_length);
  // Lock, where the range may already hold locks of this object for which
  // held(start, length) answers true: they become part of the new one.
  // False when any other lock lies in it or one crosses its ends.
  virtual bool LockCovering(int64_t offset, int64_t lock_length,
                            const std::function<bool(int64_t, int64_t)>& held);
  // Removes the lock that starts at offset (its length is not compared).
  virtual bool Unlock(int64_t offset, int64_t lock_length);
  // Removes, in one step, every lock inside the range; of a lock that
  // crosses its ends the part outside stays. False when none was inside.
  virtual bool UnlockWithin(int64_t offset, int64_t lock_length);

  const std::string& FileName() const { return FFileName; }
  int16_t UseCount() const;
  // The position of a handle; -1 for an unknown handle.
  int64_t HandlePosition(int32_t file_handle);
  size_t LockCount();

  // Open flags: the registry sets them before CreateNew and Open.
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value) { FExclusive = value; }
  // Open without write access.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  // The file carries the read-only attribute.
  bool MarkedReadOnly() const { return FMarkedReadOnly; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool value) { FTemporary = value; }
  bool Hidden() const { return FHidden; }
  void SetHidden(bool value) { FHidden = value; }

  TCriticalSection& FileSection() { return FFileSection; }

 protected:
  struct THandleRecord {
    int32_t Handle;
    int64_t Position;
  };
  struct TLockRecord {
    int64_t Start;
    int64_t End;  // Start + Length - 1
    int64_t Length;
  };

  // REQUIRES: the caller holds the file section. nullptr when unknown.
  THandleRecord* FindHandle(int32_t file_handle);
  // REQUIRES: the caller holds the file section.
  int32_t AddHandle();

  mutable TCriticalSection FFileSection;
  TCriticalSection FLockSection;
  bool FExclusive = false;
  bool FReadOnly = false;
  bool FMarkedReadOnly = false;
  bool FTemporary = false;
  bool FHidden = false;
  std::string FFileName;
  int64_t FFileSize = 0;
  std::vector<TLockRecord> FLocksList;  // sorted by Start, never overlapping
  int16_t FUseCount = 0;
  std::vector<THandleRecord> FHandlesList;  // sorted by Handle
  int32_t FLastHandle = 0;
};

}  // namespace corvane
