/*
 * Keeps a directory's lock file on disk: creates it through a temporary file and a rename, reads
 * its header and names with bounds checks, and rewrites it in an order that survives a torn write.
 * LockFileImage builds the bytes that the creating and writing methods take, and ReadNameBlock
 * gives back the entries part. Reads and writes on an open file each take the file section for
 * their whole length, so the header and entries seen by one call belong together.
 */
#include "engine/storage/lock_file.h"

#include <algorithm>

#include "engine/storage/base_file.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/os_system.h"

namespace corvane {

TLockFile::TLockFile(TDataEngine& engine, const std::string& file_name, bool in_memory)
    : FEngine(engine), FFile(engine) {
  FFile.SetFileName(file_name);
  FFile.SetInMemory(in_memory);
  FFile.SetHidden(true);
}

TLockFile::~TLockFile() { Close(); }

void TLockFile::RaiseCorrupt() const {
  RaiseError(CORVANE_HEADERCORRUPT, {.TableName = FileName()});
}

bool TLockFile::Exists() { return FFile.Exists(); }

std::string TLockFile::TemporaryName() const {
  // Process and thread id keep concurrent creators apart: process 812, thread 7 writes the lock
  // file's name plus ".812.7.new".
  return FileName() + "." + std::to_string(CurrentProcessID()) + "." +
         std::to_string(CurrentThreadID()) + ".new";
}

bool TLockFile::CreateIfAbsent(const std::vector<uint8_t>& image) {
  TEngineFile temporary(FEngine);
  temporary.SetFileName(TemporaryName());
  temporary.SetInMemory(InMemory());
  temporary.SetHidden(true);
  temporary.CreateFile();
  try {
    temporary.Write(image.data(), int32_t(image.size()));
    // Flushed before the rename, so the final name never appears over bytes that failed to reach
    // the file.
    if (!temporary.Flush()) RaiseError(CORVANE_WRITEERR, {.TableName = temporary.FileName()});
    temporary.CloseFile();
    // Never replaces a file that is there: the opener that renames first
    // made the lock file.
    temporary.RenameFile(FileName());
    return true;
  } catch (const ECorvaneEngineError&) {
    temporary.CloseFile();
    FEngine.FileRegistry().DeleteFile(temporary.FileName(), InMemory());
    // Whatever step failed, a lock file that now exists means another opener won the race, which
    // is an ordinary false. Without one, the original error goes on to the caller.
    if (Exists()) return false;
    throw;
  }
}

bool TLockFile::RebuildIfUnused(const std::vector<uint8_t>& image) {
  TEngineFile file(FEngine);
  file.SetFileName(FileName());
  file.SetInMemory(InMemory());
  file.SetHidden(true);
  // The exclusive open is the test for use: if it fails, the handler below answers false.
  file.SetExclusive(true);
  try {
    file.OpenFile();
    if (file.ReadOnly() || file.MarkedReadOnly()) return false;
    TEngineFileLock lock(file);
    if (file.Seek(0, kSeekFromStart) != 0) return false;
    file.Write(image.data(), int32_t(image.size()));
    file.Write(nullptr, 0);
    if (!file.Flush()) return false;
  } catch (const ECorvaneEngineError&) {
    return false;
  }
  return true;
}

void TLockFile::Open() {
  FFile.SetReadOnly(false);
  FFile.OpenFile();
}

void TLockFile::Close() { FFile.CloseFile(); }

int64_t TLockFile::GetSize() { return FFile.GetSize(); }

void TLockFile::ReadAt(int64_t offset, void* buffer, int32_t count) { FFile.ReadAt(offset, buffer, count); }

uint32_t TLockFile::ReadUpdateCount() {
  TEngineFileLock lock(FFile);
  // A header cut short is a file shorter than the header.
  uint8_t header[kLockFileHeaderSize];
  const int32_t got = FFile.ReadAt(0, header, int32_t(kLockFileHeaderSize), true);
  // A negative count is a failed read; a short one means the file itself is damaged.
  if (got < 0) RaiseError(CORVANE_READERR, {.TableName = FileName()});
  if (got < int32_t(kLockFileHeaderSize)) RaiseCorrupt();
  return GetLE32(header);
}

std::vector<uint8_t> TLockFile::ReadNameBlock() {
  TEngineFileLock lock(FFile);
  const int64_t size = GetSize();
  if (size < kLockFileHeaderSize) RaiseCorrupt();
  uint8_t bytes[4];
  ReadAt(4, bytes, 4);
  const uint32_t block_size = GetLE32(bytes);
  // The size word counts itself but not the update count. In a 20-byte file 12 bytes follow the
  // header, so 16 is the largest size accepted. Testing for less than 4 also keeps the unsigned
  // subtraction below from wrapping into a huge allocation.
  if (block_size < 4 || block_size > kMaxLockFileNameBlock ||
      int64_t(block_size) - 4 > size - kLockFileHeaderSize)
    RaiseCorrupt();
  std::vector<uint8_t> block(block_size - 4);
  if (!block.empty()) ReadAt(kLockFileHeaderSize, block.data(), int32_t(block.size()));
  return block;
}

void TLockFile::WriteImage(const std::vector<uint8_t>& image) {
  TEngineFileLock lock(FFile);
  // The entries go first and the header last, each flushed: a write torn
  // anywhere leaves the old header over entries it still describes.
  auto write_at = [&](int64_t offset, const uint8_t* bytes, size_t count) {
    if (FFile.Seek(offset, kSeekFromStart) != offset) RaiseError(CORVANE_WRITEERR, {.TableName = FileName()});
    FFile.Write(bytes, int32_t(count));
    if (!FFile.Flush()) RaiseError(CORVANE_WRITEERR, {.TableName = FileName()});
  };
  // Entries are overwritten in place, so the old header stays true only if the new entries begin
  // with the old ones.
  if (image.size() > size_t(kLockFileHeaderSize))
    write_at(kLockFileHeaderSize, image.data() + kLockFileHeaderSize, image.size() - kLockFileHeaderSize);
  // The image must hold at least the 8 header bytes, since they are read without a check.
  write_at(0, image.data(), size_t(kLockFileHeaderSize));
}

bool TLockFile::LockRegion(const TLockRegion& region) {
  return FFile.LockRegion(region.Start, region.Length, true);
}

bool TLockFile::UnlockRegion(const TLockRegion& region) {
  return FFile.LockRegion(region.Start, region.Length, false);
}

std::vector<uint8_t> LockFileImage(uint32_t update_count, const std::vector<uint8_t>& entries) {
  std::vector<uint8_t> image(size_t(kLockFileHeaderSize) + entries.size());
  PutLE32(image.data(), update_count);
  // One table named AB encodes to 3 bytes, giving a size word of 7 and an image of 11 bytes.
  PutLE32(image.data() + 4, uint32_t(4 + entries.size()));
  std::copy(entries.begin(), entries.end(), image.begin() + kLockFileHeaderSize);
  return image;
}

}  // namespace corvane
