/*
 * Keeps file contents in the inherited memory buffer until a write, rename or last close needs an
 * OS file. FDisk decides the side: while it is null, reads and writes go to TMemoryFile. Callers'
 * handles keep their own positions in both states but share the single FDiskHandle on disk, so
 * data transfers pass explicit offsets. FFileSize is the logical length on either side, and the
 * operations hold FFileSection because a spill changes this state together.
 */
#include "engine/storage/spilling_file.h"

#include <algorithm>
#include <limits>

#include "engine/storage/error_catalogue.h"
#include "engine/storage/physical_file.h"

namespace corvane {

TSpillingFile::TSpillingFile(const std::string& file_name, int64_t memory_limit)
    : TMemoryFile(file_name), FMemoryLimit(memory_limit) {}

// Defined here, where TPhysicalFile is complete, because unique_ptr needs the full type to delete
// it.
TSpillingFile::~TSpillingFile() = default;

bool TSpillingFile::OnDisk() const {
  TSectionGuard guard(FFileSection);
  return FDisk != nullptr;
}

int32_t TSpillingFile::Spill() {
  auto disk = std::make_unique<TPhysicalFile>(FFileName);
  disk->SetExclusive(true);
  disk->SetTemporary(FTemporary);
  disk->SetHidden(FHidden);
  const int32_t handle = disk->CreateNew();
  // A zero handle also counts as failure and is reported as CORVANE_WRITEERR.
  if (handle <= 0) return handle < 0 ? handle : -int32_t(CORVANE_WRITEERR);
  uint8_t piece[kMemoryFileChunkSize];
  for (int64_t offset = 0; offset < FFileSize; offset += kMemoryFileChunkSize) {
    const int32_t length = int32_t(std::min(kMemoryFileChunkSize, FFileSize - offset));
    CopyOut(offset, piece, length);
    if (disk->WriteAt(handle, piece, length, offset) != length) {
      disk->Close(handle);
      disk->Delete();
      return -int32_t(CORVANE_WRITEERR);
    }
  }
  // FDisk is set only after the whole copy succeeded, so a failed copy leaves the memory contents
  // in use. The buffer is freed last; FFileSize is kept, since disk reads rely on it.
  FDisk = std::move(disk);
  FDiskHandle = handle;
  ResizeFileBuffer(0);
  return 0;
}

int32_t TSpillingFile::DropDiskFile() {
  if (!FDisk) return 0;
  FDisk->Close(FDiskHandle);
  const int32_t result = FDisk->Delete();
  FDisk.reset();
  FDiskHandle = 0;
  return result;
}

int32_t TSpillingFile::CreateNew() {
  TSectionGuard guard(FFileSection);
  // A leftover OS file must go first, or later reads and writes would still be sent to it.
  const int32_t dropped = DropDiskFile();
  if (dropped < 0) return dropped;
  return TMemoryFile::CreateNew();
}

void TSpillingFile::Close(int32_t file_handle) {
  TSectionGuard guard(FFileSection);
  TMemoryFile::Close(file_handle);
  // A file that outlives its handles without being temporary is kept on disk.
  if (FUseCount == 0 && !FTemporary && !FDisk) Spill();
  if (FUseCount == 0 && FDisk && !FTemporary) {
    FDisk->Close(FDiskHandle);
    FDisk.reset();
    FDiskHandle = 0;
  }
}

int32_t TSpillingFile::Rename(const std::string& new_name) {
  TSectionGuard guard(FFileSection);
  if (!FDisk) {
    const int32_t spilled = Spill();
    if (spilled < 0) return spilled;
  }
  // The OS file renames closed, as a registered disk file does.
  FDisk->Close(FDiskHandle);
  const int32_t result = FDisk->Rename(new_name);
  // Reopened even when the rename failed, because handles still in use need a live FDiskHandle.
  if (FUseCount > 0) FDiskHandle = FDisk->Open();
  if (result == 0) FFileName = new_name;
  return result;
}

int32_t TSpillingFile::Delete() {
  TSectionGuard guard(FFileSection);
  ResizeFileBuffer(0);
  FFileSize = 0;
  return DropDiskFile();
}

int32_t TSpillingFile::Read(int32_t file_handle, void* buffer, int32_t num_bytes) {
  TSectionGuard guard(FFileSection);
  if (!FDisk) return TMemoryFile::Read(file_handle, buffer, num_bytes);
  THandleRecord* record = FindHandle(file_handle);
  if (record == nullptr || num_bytes <= 0) return 0;
  if (record->Position < 0 || record->Position >= FFileSize) return 0;
  // With size 100 and position 90, a request for 50 bytes reads 10.
  const int32_t count = int32_t(std::min<int64_t>(num_bytes, FFileSize - record->Position));
  const int32_t read = FDisk->ReadAt(FDiskHandle, buffer, count, record->Position);
  if (read > 0) record->Position += read;
  return read;
}

int32_t TSpillingFile::Write(int32_t file_handle, const void* buffer, int32_t num_bytes) {
  TSectionGuard guard(FFileSection);
  THandleRecord* record = FindHandle(file_handle);
  if (record == nullptr || num_bytes < 0 || record->Position < 0) return 0;
  // Tested by subtraction so that the sum below cannot overflow.
  if (record->Position > std::numeric_limits<int64_t>::max() - num_bytes) return 0;
  const int64_t end = record->Position + num_bytes;
  // Ending exactly at the limit stays in memory: with limit 1000 and position 900, 100 bytes fit
  // and 101 spill. A failed spill writes nothing.
  if (!FDisk && end > FMemoryLimit && Spill() < 0) return 0;
  if (!FDisk) return TMemoryFile::Write(file_handle, buffer, num_bytes);
  if (num_bytes == 0) {
    // The file ends at the handle's position.
    if (FDisk->Seek(FDiskHandle, record->Position, kSeekFromStart) != record->Position) return 0;
    if (FDisk->Write(FDiskHandle, buffer, 0) < 0) return -1;
    FFileSize = record->Position;
    return 0;
  }
  const int32_t written = FDisk->WriteAt(FDiskHandle, buffer, num_bytes, record->Position);
  if (written > 0) {
    record->Position += written;
    FFileSize = std::max(FFileSize, record->Position);
  }
  return written;
}

bool TSpillingFile::Flush(int32_t file_handle) {
  TSectionGuard guard(FFileSection);
  return FDisk ? FDisk->Flush(FDiskHandle) : TMemoryFile::Flush(file_handle);
}

}  // namespace corvane
