// TEngineFile: the handle through which engine code uses one file.
//
// It names the file, remembers whether it lives in memory, opens, creates,
// deletes, renames and copies it through the engine's file registry, and
// reads and writes at its own engine handle's position. Every failure is
// raised through RaiseError with ErrorFileName() as the table name (the
// registry and the file objects only answer negated codes). The buffered
// table files derive from it; the lock and backup files use it directly.
//
// Threads: one TEngineFile belongs to one owner at a time. Concurrent users
// of one file hold separate TEngineFile objects on the same shared file
// object; each seek and the transfer that follows run inside one hold of
// the file section (TEngineFileLock), because the OS kind shares one
// position between all handles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/storage/file_copy.h"

namespace corvane {

class TBaseFile;
class TDataEngine;

// The longest text an engine file stores: one length byte, then the bytes.
inline constexpr size_t kMaxShortStringLength = 255;

class TEngineFile {
 public:
  // An empty, closed handle on no name.
  explicit TEngineFile(TDataEngine& owner);
  // Closes the file when it is open.
  virtual ~TEngineFile();
  TEngineFile(const TEngineFile&) = delete;
  TEngineFile& operator=(const TEngineFile&) = delete;

  // The name used in error messages: the full file name here.
  virtual std::string ErrorFileName() const;

  // Raises 11010 when the file does not exist, else opens it with the
  // requested flags; ReadOnly() and MarkedReadOnly() then tell the actual
  // mode. Nothing when open already. A failure leaves IsOpen() false and
  // Handle() holding the negated code.
  virtual void OpenFile();
  // Closes the handle; the file object is the registry's again.
  virtual void CloseFile();
  // Creates (or empties) the file, exclusively; it is then open.
  virtual void CreateFile();
  // REQUIRES: the file is closed (an open file is in use for the registry).
  virtual void DeleteFile();
  // On success FileName() is new_name.
  virtual void RenameFile(const std::string& new_name);

  // A copy of the whole file as new_name in the same medium; compression
  // 0 copies the bytes, 1 to 9 writes the compressed copy format.
  // REQUIRES: open.
  virtual void CopyToFile(const std::string& new_name, uint8_t compression,
                          const TCopyProgress& progress = {});
  // Replaces the contents with the file from_name of the same medium
  // (a compressed copy is inflated). REQUIRES: open.
  virtual void CopyFromFile(const std::string& from_name, const TCopyProgress& progress = {});
  // This whole file written at the target's position. REQUIRES: both open.
  virtual void CopyTo(TEngineFile& target, uint8_t compression,
                      const TCopyProgress& progress = {});
  // One image of total_bytes bytes from the source's position into this
  // file. REQUIRES: both open.
  virtual void CopyFrom(TEngineFile& source, int64_t total_bytes,
                        const TCopyProgress& progress = {});
  // Moves the source past one image as CopyFrom would read it.
  virtual void SkipFrom(TEngineFile& source, int64_t total_bytes);

  // Reads at this handle's position. A count other than num_bytes raises
  // 9217 unless ignore_less_bytes, which answers it (-1 after an OS
  // failure). Raises 9217 while closed.
  virtual int32_t Read(void* buffer, int32_t num_bytes, bool ignore_less_bytes = false);
  // One length byte (its absence raises 9217 in any case), then that many
  // bytes; answers the count of text bytes read.
  virtual int32_t ReadString(std::string& buffer, bool ignore_less_bytes = false);
  // Raises 9218 while closed or when fewer bytes are written. num_bytes 0
  // makes the file end at the position.
  virtual void Write(const void* buffer, int32_t num_bytes);
  // Read and Write at a position (the handle's own position is not used).
  // Raise as Read and Write do; a negative position raises too.
  virtual int32_t ReadAt(int64_t position, void* buffer, int32_t num_bytes,
                         bool ignore_less_bytes = false);
  virtual void WriteAt(int64_t position, const void* buffer, int32_t num_bytes);
  // Forces the file object's buffers to disk; false when that failed.
  virtual bool Flush();

  // One length byte, min(255, size), then that many bytes of the text, in
  // one transfer.
  void WriteString(const std::string& buffer);
  // from: kSeekFromStart, kSeekFromCurrent or kSeekFromEnd (with 0 only).
  // The new position; 0 while closed, -1 when the OS refuses.
  int64_t Seek(int64_t position, int32_t from);
  int64_t GetPos();
  // The size; the position is where it was before. 0 while closed.
  int64_t GetSize();
  bool Exists();
  // Enter and leave the file object's file section; nothing while closed.
  void LockFile();
  void UnlockFile();
  // The file object's byte-range lock or unlock; false while closed.
  bool LockRegion(int64_t offset, int64_t lock_length, bool lock_it);
  // A lock over a range that may hold locks of this file object for which
  // held(start, length) answers true; they merge into it (TBaseFile).
  bool LockRegionCovering(int64_t offset, int64_t lock_length,
                          const std::function<bool(int64_t, int64_t)>& held);
  // Every lock of the file object inside the range, in one step (the part
  // of a lock outside it stays); false when there was none.
  bool UnlockRegionsWithin(int64_t offset, int64_t lock_length);

  TDataEngine& DataEngine() const { return FDataEngine; }
  TBaseFile* BaseFile() const { return FBaseFile; }
  int32_t Handle() const { return FHandle; }
  bool IsOpen() const { return FIsOpen; }

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool value) { FInMemory = value; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value) { FExclusive = value; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool value) { FTemporary = value; }
  bool Hidden() const { return FHidden; }
  void SetHidden(bool value) { FHidden = value; }
  // Requested before opening; the actual mode after.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool MarkedReadOnly() const { return FMarkedReadOnly; }

 protected:
  // Raises code with ErrorFileName() as the table name.
  [[noreturn]] void RaiseFileError(uint16_t code) const;
  // Raises the positive code of a negative result; nothing otherwise.
  void CheckResult(int32_t result, const std::string& table_name) const;

  TDataEngine& FDataEngine;
  bool FInMemory = false;
  TBaseFile* FBaseFile = nullptr;
  std::string FFileName;
  int32_t FHandle = 0;
  bool FExclusive = false;
  bool FTemporary = false;
  bool FHidden = false;
  bool FReadOnly = false;
  bool FMarkedReadOnly = false;
  bool FIsOpen = false;
};

// Holds the file section of an engine file's file object for one scope;
// nothing when the file is closed. It keeps the object it entered, so a
// close inside the scope cannot unbalance the section.
class TEngineFileLock {
 public:
  explicit TEngineFileLock(TEngineFile& file);
  ~TEngineFileLock();
  TEngineFileLock(const TEngineFileLock&) = delete;
  TEngineFileLock& operator=(const TEngineFileLock&) = delete;

 private:
  TBaseFile* FBaseFile;
};

}  // namespace corvane
