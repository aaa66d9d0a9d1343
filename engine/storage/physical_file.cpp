/*
 * Runs each operation on one OS handle under FFileSection, which must allow re-entry because
 * callers already hold it across a Seek and the transfer after it. Use counting belongs to
 * TBaseFile; this code opens the handle on the first use and closes it when the count is back at
 * 0. Opening, creating, renaming and deleting report failure as a negated engine code, transfers
 * and seeks as -1, and flushes and locks as false.
 */
#include "engine/storage/physical_file.h"

#include <limits>

#include "engine/storage/error_catalogue.h"

namespace corvane {

// Call it directly after the failing OS call, since another OS call may replace the thread's last
// error.
int32_t TPhysicalFile::LastOSFailure() { return -int32_t(OSErrorToEngineCode(LastOSError())); }

TPhysicalFile::~TPhysicalFile() {
  if (FPhysicalHandle != kInvalidOSHandle) CloseOSFile(FPhysicalHandle);
}

bool TPhysicalFile::IsOSOpen() const {
  TSectionGuard guard(FFileSection);
  return FPhysicalHandle != kInvalidOSHandle;
}

// A closed file answers 0 here, while Seek answers -1 for it.
int64_t TPhysicalFile::CurrentSize() {
  TSectionGuard guard(FFileSection);
  if (FPhysicalHandle == kInvalidOSHandle) return 0;
  return SeekOSFile(FPhysicalHandle, kSeekFromEnd, 0);
}

int32_t TPhysicalFile::CreateNew() {
  TSectionGuard guard(FFileSection);
  // Emptying the file under handles that are in use is refused before the OS is asked.
  if (FUseCount > 0) return -int32_t(CORVANE_OSEACCES);
  if (FPhysicalHandle != kInvalidOSHandle) {
    CloseOSFile(FPhysicalHandle);
    FPhysicalHandle = kInvalidOSHandle;
  }
  TOSHandle handle = CreateOSFile(FFileName, FTemporary, FHidden);
  if (handle == kInvalidOSHandle) return LastOSFailure();
  // The new handle stays in a local until the base class agrees, so a failure here leaves the
  // object closed, although the OS file has already been created or emptied.
  int32_t result = TBaseFile::CreateNew();
  if (result <= 0) {
    CloseOSFile(handle);
    return result;
  }
  FPhysicalHandle = handle;
  FHandleReadOnly = false;
  FReadOnly = false;
  FMarkedReadOnly = false;
  return result;
}

int32_t TPhysicalFile::Open() {
  TSectionGuard guard(FFileSection);
  if (FUseCount == 0 || FPhysicalHandle == kInvalidOSHandle) {
    // Only the attribute flag is worked out afresh; FReadOnly is never lowered here, so a
    // read-only request made before the open stays in force.
    FMarkedReadOnly = false;
    int32_t state = FileReadOnlyState(FFileName);
    if (state < 0) return LastOSFailure();
    if (state == 1) {
      FReadOnly = true;
      FMarkedReadOnly = true;
    }
    TOSHandle handle = OpenOSFile(FFileName, FReadOnly, FExclusive, FHidden, FTemporary);
    // The second attempt covers a file that may be read but not written. FMarkedReadOnly stays
    // false then, which tells this case from the attribute. If both attempts fail, the error
    // reported is that of the second.
    if (handle == kInvalidOSHandle && !FReadOnly) {
      handle = OpenOSFile(FFileName, true, FExclusive, FHidden, FTemporary);
      if (handle != kInvalidOSHandle) FReadOnly = true;
    }
    if (handle == kInvalidOSHandle) return LastOSFailure();
    int32_t result = TBaseFile::Open();
    if (result <= 0) {
      CloseOSFile(handle);
      return result;
    }
    FPhysicalHandle = handle;
    // Remembered apart from FReadOnly so that later opens sharing this handle can raise FReadOnly
    // again.
    FHandleReadOnly = FReadOnly;
    return result;
  }
  if (FHandleReadOnly) FReadOnly = true;
  return TBaseFile::Open();
}

void TPhysicalFile::Close(int32_t file_handle) {
  TSectionGuard guard(FFileSection);
  // The base class goes first because the test below needs the count as it is after this close.
  TBaseFile::Close(file_handle);
  if (FUseCount == 0 && FPhysicalHandle != kInvalidOSHandle) {
    CloseOSFile(FPhysicalHandle);
    FPhysicalHandle = kInvalidOSHandle;
  }
}

int32_t TPhysicalFile::Rename(const std::string& new_name) {
  TSectionGuard guard(FFileSection);
  if (!RenameOSFile(FFileName, new_name)) return LastOSFailure();
  // The name changes only after the OS has renamed the file, so a failure keeps the old one.
  // Success is 0 here, but positive in Open and CreateNew.
  FFileName = new_name;
  return 0;
}

int32_t TPhysicalFile::Delete() {
  TSectionGuard guard(FFileSection);
  return DeleteOSFile(FFileName) ? 0 : LastOSFailure();
}

int32_t TPhysicalFile::Read(int32_t /*file_handle*/, void* buffer, int32_t num_bytes) {
  TSectionGuard guard(FFileSection);
  if (FPhysicalHandle == kInvalidOSHandle) return -1;
  if (num_bytes <= 0) return 0;
  return ReadOSFile(FPhysicalHandle, buffer, num_bytes);
}

int32_t TPhysicalFile::Write(int32_t /*file_handle*/, const void* buffer, int32_t num_bytes) {
  TSectionGuard guard(FFileSection);
  if (FPhysicalHandle == kInvalidOSHandle || num_bytes < 0) return -1;
  // A write of no bytes truncates the file; WriteAt with no bytes changes nothing.
  if (num_bytes == 0) return TruncateOSFile(FPhysicalHandle) ? 0 : -1;
  return WriteOSFile(FPhysicalHandle, buffer, num_bytes);
}

int32_t TPhysicalFile::ReadAt(int32_t /*file_handle*/, void* buffer, int32_t num_bytes, int64_t position) {
  TSectionGuard guard(FFileSection);
  if (FPhysicalHandle == kInvalidOSHandle || position < 0) return -1;
  if (num_bytes <= 0) return 0;
  return ReadOSFileAt(FPhysicalHandle, buffer, num_bytes, position);
}

int32_t TPhysicalFile::WriteAt(int32_t /*file_handle*/, const void* buffer, int32_t num_bytes,
                               int64_t position) {
  TSectionGuard guard(FFileSection);
  if (FPhysicalHandle == kInvalidOSHandle || num_bytes < 0 || position < 0) return -1;
  if (num_bytes == 0) return 0;
  return WriteOSFileAt(FPhysicalHandle, buffer, num_bytes, position);
}

bool TPhysicalFile::Flush(int32_t /*file_handle*/) {
  TSectionGuard guard(FFileSection);
  return FPhysicalHandle != kInvalidOSHandle && FlushOSFile(FPhysicalHandle);
}

int64_t TPhysicalFile::Seek(int32_t /*file_handle*/, int64_t position, int32_t from) {
  TSectionGuard guard(FFileSection);
  if (FPhysicalHandle == kInvalidOSHandle) return -1;
  return SeekOSFile(FPhysicalHandle, from, position);
}

// The OS routines take the length before the offset, the reverse of this method. Both are int64_t,
// so the compiler would not notice a swap.
bool TPhysicalFile::Lock(int64_t offset, int64_t lock_length) {
  TSectionGuard guard(FFileSection);
  return FPhysicalHandle != kInvalidOSHandle && LockOSRegion(FPhysicalHandle, lock_length, offset);
}

bool TPhysicalFile::LockCovering(int64_t offset, int64_t lock_length,
                                 const std::function<bool(int64_t, int64_t)>& held) {
  TSectionGuard guard(FFileSection);
  return FPhysicalHandle != kInvalidOSHandle && LockOSRegionCovering(FPhysicalHandle, lock_length, offset, held);
}

bool TPhysicalFile::UnlockWithin(int64_t offset, int64_t lock_length) {
  TSectionGuard guard(FFileSection);
  return FPhysicalHandle != kInvalidOSHandle &&
         UnlockOSRegionsWithin(FPhysicalHandle, lock_length, offset);
}

bool TPhysicalFile::Unlock(int64_t offset, int64_t lock_length) {
  TSectionGuard guard(FFileSection);
  return FPhysicalHandle != kInvalidOSHandle &&
         UnlockOSRegion(FPhysicalHandle, lock_length, offset);
}

}  // namespace corvane
