// TLockFile: the lock file of one database directory as a file: creating
// it only where none exists, opening it shared, reading and writing its
// bytes, and the byte-range locks on it.
//
// Contents, little-endian: the update count (unsigned 32-bit) at 0, the
// size of the name block (unsigned 32-bit, this word included) at 4, then
// the entries: one length byte and that many bytes of table name each.
// ReadNameBlock checks every number against the file before it is used, so
// a damaged file raises 8961 instead of reading past the end or allocating
// without bound.
//
// A new lock file is written completely under a name of this process and
// thread, then renamed to the lock file's name with a rename that never
// replaces an existing file: two openers racing to create it never empty
// each other's file, and nobody ever sees a half-written one.
//
// Threads: a TLockFile belongs to one directory object. Several lock files
// of one process may share the registry's file object; each read or write
// runs inside one hold of that object's file section (TEngineFileLock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/engine_file.h"
#include "engine/storage/lock_map.h"

namespace corvane {

class TDataEngine;

inline constexpr int64_t kLockFileHeaderSize = 8;
// The largest name block a valid lock file holds: the size word and
// kMaxLockTables entries of at most 255 bytes.
inline constexpr uint32_t kMaxLockFileNameBlock = 4 + kMaxLockTables * 256;

class TLockFile {
 public:
  TLockFile(TDataEngine& engine, const std::string& file_name, bool in_memory);
  // Closes the file when it is open.
  ~TLockFile();
  TLockFile(const TLockFile&) = delete;
  TLockFile& operator=(const TLockFile&) = delete;

  const std::string& FileName() const { return FFile.FileName(); }
  bool InMemory() const { return FFile.InMemory(); }

  bool Exists();
  // Puts a file holding exactly image under the lock file's name when no
  // file of that name exists. True when this call made it; false when one
  // was there already (nothing of it is changed). Raises the file's engine
  // error otherwise; no temporary file is left behind then.
  // REQUIRES: closed.
  bool CreateIfAbsent(const std::vector<uint8_t>& image);
  // A lock file that failed its checks is rewritten as image when nobody
  // has it open (an exclusive open succeeds, so no process holds any of
  // its bytes and its ids mean nothing any more). False when it is in use
  // or cannot be rewritten; nothing is changed then. REQUIRES: closed.
  bool RebuildIfUnused(const std::vector<uint8_t>& image);
  // Opens the file shared, read-write when the file and the system allow
  // it, else read-only. Raises the file's engine error on failure.
  void Open();
  void Close();
  bool IsOpen() const { return FFile.IsOpen(); }
  // Open for reading only (marked read-only, or no write access).
  bool ReadOnly() const { return FFile.ReadOnly() || FFile.MarkedReadOnly(); }

  // REQUIRES for the rest: open.
  int64_t GetSize();
  // The update count at offset 0; raises 8961 when the file is shorter
  // than its header.
  uint32_t ReadUpdateCount();
  // The name block after the size word (size - 4 bytes); raises 8961 when
  // the size is below 4, above kMaxLockFileNameBlock or past the end of
  // the file.
  std::vector<uint8_t> ReadNameBlock();
  // Writes the image at offset 0: the entries, then the header, each
  // flushed, so a failure leaves a file that its header still describes.
  // Raises 9218.
  void WriteImage(const std::vector<uint8_t>& image);
  // Non-waiting lock and unlock of a region.
  bool LockRegion(const TLockRegion& region);
  bool UnlockRegion(const TLockRegion& region);
  // The engine file; a TEngineFileLock on it orders the reads and writes
  // of several handles of this process.
  TEngineFile& EngineFile() { return FFile; }

  // The private name a new lock file is written under before its rename.
  std::string TemporaryName() const;

 private:
  [[noreturn]] void RaiseCorrupt() const;
  // REQUIRES: the file section is held.
  void ReadAt(int64_t offset, void* buffer, int32_t count);

  TDataEngine& FEngine;
  TEngineFile FFile;
};

// The image of a lock file: update count, the name block's size word, and
// the entries already encoded (one length byte and the name each).
std::vector<uint8_t> LockFileImage(uint32_t update_count, const std::vector<uint8_t>& entries);

}  // namespace corvane
