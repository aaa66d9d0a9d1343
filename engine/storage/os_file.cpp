#include "engine/storage/os_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <iterator>
#include <map>
#include <unordered_map>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/os_file_internal.h"

namespace corvane {
namespace os_file_internal {

thread_local int gLastOSError = 0;

void NoteFailure(int error) {
  gLastOSError = error;
  OSError(error);
}

bool TakeShareLock(int fd, bool exclusive) {
  int result;
  do result = flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result != 0) NoteFailure(errno);
  return result == 0;
}

}  // namespace os_file_internal

using os_file_internal::NoteFailure;

namespace {

// Byte ranges locked by the handles of this process, per physical file,
// keyed by their first byte. The ranges of one file never overlap, so the
// only range that can overlap a new one is the last that starts at or
// before the new range's end.
struct TLockedRegion {
  int Handle;
  int64_t Length;
};
using TFileKey = std::pair<dev_t, ino_t>;
using TFileRegions = std::map<int64_t, TLockedRegion>;

// What a lock call needs to know of a handle, noted when it is opened, so
// that no lock asks the system for the file's identity or access mode.
struct THandleInfo {
  TFileKey Key;
  short LockType;  // a write lock needs write access
};

struct TLockTable {
  std::mutex Mutex;
  std::map<TFileKey, TFileRegions> Files;
  std::unordered_map<int, THandleInfo> Handles;
};

TLockTable& Locks() {
  static TLockTable table;
  return table;
}

short LockTypeForAccess(int flags) { return (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK; }

// REQUIRES: table.Mutex held.
void NoteHandle(TLockTable& table, int fd, const struct stat& st, int flags) {
  table.Handles[fd] = {{st.st_dev, st.st_ino}, LockTypeForAccess(flags)};
}

// The handle's entry; a handle not opened here is asked each time (and
// not noted: nothing would tell when its number is reused).
// REQUIRES: table.Mutex held.
bool InfoOf(TLockTable& table, int fd, THandleInfo& info) {
  auto known = table.Handles.find(fd);
  if (known != table.Handles.end()) {
    info = known->second;
    return true;
  }
  struct stat st;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fstat(fd, &st) != 0) {
    NoteFailure(errno);
    return false;
  }
  info = {{st.st_dev, st.st_ino}, LockTypeForAccess(flags)};
  return true;
}

bool ValidRange(int64_t length, int64_t offset) {
  return length > 0 && offset >= 0 &&
         offset <= std::numeric_limits<int64_t>::max() - (length - 1);
}

bool SetRegionLock(int fd, short type, int64_t length, int64_t offset) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  int result;
  do result = fcntl(fd, F_OFD_SETLK, &lock);
  while (result != 0 && errno == EINTR);
  if (result != 0) NoteFailure(errno);
  return result == 0;
}

int OpenRegular(const std::string& path, int flags) {
  int fd;
  do fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    NoteFailure(errno);
    return -1;
  }
  struct stat st;
  int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EACCES : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (error != 0) {
    close(fd);
    NoteFailure(error);
    return -1;
  }
  TLockTable& table = Locks();
  std::lock_guard<std::mutex> guard(table.Mutex);
  NoteHandle(table, fd, st, flags);
  return fd;
}

// Closes a handle that failed after OpenRegular.
void CloseRegular(int fd) {
  TLockTable& table = Locks();
  std::lock_guard<std::mutex> guard(table.Mutex);
  table.Handles.erase(fd);
  close(fd);
}

TOSFaultHook gFaultHook = nullptr;

// The injected failure for an operation, or 0.
int InjectedFault(TOSFileOperation operation, TOSHandle handle, int32_t& count) {
  return gFaultHook ? gFaultHook(operation, handle, count) : 0;
}

int InjectedFault(TOSFileOperation operation, TOSHandle handle) {
  int32_t count = 0;
  return InjectedFault(operation, handle, count);
}

}  // namespace

void SetOSFaultHook(TOSFaultHook hook) { gFaultHook = hook; }

TOSHandle OpenOSFile(const std::string& name, bool read_only, bool exclusive, bool hidden,
                     bool temporary) {
  int fd = OpenRegular(ResolveOSFileName(name), read_only ? O_RDONLY : O_RDWR);
  if (fd < 0) return kInvalidOSHandle;
  if (!os_file_internal::TakeShareLock(fd, exclusive)) {
    CloseRegular(fd);
    return kInvalidOSHandle;
  }
  return fd;
}

TOSHandle CreateOSFile(const std::string& name, bool temporary, bool hidden) {
  // No O_TRUNC: the exclusive lock comes first so that a file open
  // elsewhere is left as it is.
  int fd = OpenRegular(ResolveOSFileName(name), O_RDWR | O_CREAT);
  if (fd < 0) return kInvalidOSHandle;
  if (!os_file_internal::TakeShareLock(fd, true)) {
    CloseRegular(fd);
    return kInvalidOSHandle;
  }
  if (ftruncate(fd, 0) != 0) {
    NoteFailure(errno);
    CloseRegular(fd);
    return kInvalidOSHandle;
  }
  return fd;
}

bool CloseOSFile(TOSHandle handle) {
  TLockTable& table = Locks();
  std::lock_guard<std::mutex> guard(table.Mutex);
  THandleInfo info;
  if (!InfoOf(table, handle, info)) return false;
  auto file = table.Files.find(info.Key);
  if (file != table.Files.end()) {
    std::erase_if(file->second, [handle](const auto& r) { return r.second.Handle == handle; });
    if (file->second.empty()) table.Files.erase(file);
  }
  table.Handles.erase(handle);
  // Closed under the table's mutex, so the number cannot be reused by a
  // new handle before its regions are gone.
  if (close(handle) != 0 && errno != EINTR) {
    NoteFailure(errno);
    return false;
  }
  return true;
}

int64_t SeekOSFile(TOSHandle handle, int32_t origin, int64_t offset) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) {
    NoteFailure(EINVAL);
    return -1;
  }
  off_t position = lseek(handle, offset, kWhence[origin]);
  if (position < 0) NoteFailure(errno);
  return position;
}

namespace {

// The transfers by position and at the handle's position share their loops.
template <class TTransfer>
int32_t ReadLoop(void* buffer, int32_t count, TTransfer transfer) {
  if (count < 0 || (count > 0 && buffer == nullptr)) {
    NoteFailure(EINVAL);
    return -1;
  }
  auto* bytes = static_cast<char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    ssize_t n = transfer(bytes + done, size_t(count - done), done);
    if (n < 0) {
      if (errno == EINTR) continue;
      NoteFailure(errno);
      return -1;
    }
    if (n == 0) break;
    done += int32_t(n);
  }
  return done;
}

template <class TTransfer>
int32_t WriteLoop(TOSHandle handle, const void* buffer, int32_t count, TTransfer transfer) {
  if (count < 0 || (count > 0 && buffer == nullptr)) {
    NoteFailure(EINVAL);
    return -1;
  }
  auto* bytes = static_cast<const char*>(buffer);
  int32_t allowed = count;
  int fault = InjectedFault(foWrite, handle, allowed);
  if (fault != 0) count = std::clamp(allowed, 0, count);
  int32_t done = 0;
  while (done < count) {
    ssize_t n = transfer(bytes + done, size_t(count - done), done);
    if (n < 0) {
      if (errno == EINTR) continue;
      NoteFailure(errno);
      return -1;
    }
    done += int32_t(n);
  }
  if (fault != 0) {
    NoteFailure(fault);
    return -1;
  }
  return done;
}

}  // namespace

int32_t ReadOSFile(TOSHandle handle, void* buffer, int32_t count) {
  return ReadLoop(buffer, count, [&](char* at, size_t n, int32_t) { return read(handle, at, n); });
}

int32_t ReadOSFileAt(TOSHandle handle, void* buffer, int32_t count, int64_t offset) {
  return ReadLoop(buffer, count,
                  [&](char* at, size_t n, int32_t done) { return pread(handle, at, n, off_t(offset + done)); });
}

int32_t WriteOSFile(TOSHandle handle, const void* buffer, int32_t count) {
  return WriteLoop(handle, buffer, count, [&](const char* at, size_t n, int32_t) { return write(handle, at, n); });
}

int32_t WriteOSFileAt(TOSHandle handle, const void* buffer, int32_t count, int64_t offset) {
  return WriteLoop(handle, buffer, count, [&](const char* at, size_t n, int32_t done) {
    return pwrite(handle, at, n, off_t(offset + done));
  });
}

bool TruncateOSFile(TOSHandle handle) {
  if (int fault = InjectedFault(foTruncate, handle)) {
    NoteFailure(fault);
    return false;
  }
  off_t position = lseek(handle, 0, SEEK_CUR);
  if (position < 0 || ftruncate(handle, position) != 0) {
    NoteFailure(errno);
    return false;
  }
  return true;
}

bool FlushOSFile(TOSHandle handle) {
  if (int fault = InjectedFault(foFlush, handle)) {
    NoteFailure(fault);
    return false;
  }
  if (fsync(handle) != 0) {
    NoteFailure(errno);
    return false;
  }
  return true;
}

bool LockOSRegionCovering(TOSHandle handle, int64_t length, int64_t offset,
                          const std::function<bool(int64_t, int64_t)>& held) {
  if (!ValidRange(length, offset)) {
    NoteFailure(EINVAL);
    return false;
  }
  if (int fault = InjectedFault(foLock, handle)) {
    NoteFailure(fault);
    return false;
  }
  const int64_t end = offset + (length - 1);
  TLockTable& table = Locks();
  std::lock_guard<std::mutex> guard(table.Mutex);
  THandleInfo info;
  if (!InfoOf(table, handle, info)) return false;
  const TFileKey key = info.Key;
  TFileRegions& regions = table.Files[key];
  auto first = regions.lower_bound(offset);
  if (first != regions.begin() && std::prev(first)->first + (std::prev(first)->second.Length - 1) >= offset) {
    NoteFailure(EAGAIN);
    return false;
  }
  auto last = first;
  for (; last != regions.end() && last->first <= end; ++last) {
    const TLockedRegion& region = last->second;
    if (!held || region.Handle != handle || last->first + (region.Length - 1) > end ||
        !held(last->first, region.Length)) {
      NoteFailure(EAGAIN);
      return false;
    }
  }
  // The system merges this description's own locks into the new range.
  if (!SetRegionLock(handle, info.LockType, length, offset)) {
    if (regions.empty()) table.Files.erase(key);
    return false;
  }
  regions.emplace_hint(regions.erase(first, last), offset, TLockedRegion{handle, length});
  return true;
}

bool LockOSRegion(TOSHandle handle, int64_t length, int64_t offset) {
  return LockOSRegionCovering(handle, length, offset, nullptr);
}

bool UnlockOSRegion(TOSHandle handle, int64_t length, int64_t offset) {
  TLockTable& table = Locks();
  std::lock_guard<std::mutex> guard(table.Mutex);
  THandleInfo info;
  if (!InfoOf(table, handle, info)) return false;
  auto file = table.Files.find(info.Key);
  if (file == table.Files.end()) {
    NoteFailure(ENOLCK);
    return false;
  }
  TFileRegions& regions = file->second;
  auto region = regions.find(offset);
  if (region == regions.end() || region->second.Handle != handle || region->second.Length != length) {
    NoteFailure(ENOLCK);
    return false;
  }
  if (!SetRegionLock(handle, F_UNLCK, length, offset)) return false;
  regions.erase(region);
  if (regions.empty()) table.Files.erase(file);
  return true;
}

bool UnlockOSRegionsWithin(TOSHandle handle, int64_t length, int64_t offset) {
  if (!ValidRange(length, offset)) {
    NoteFailure(EINVAL);
    return false;
  }
  const int64_t end = offset + (length - 1);
  TLockTable& table = Locks();
  std::lock_guard<std::mutex> guard(table.Mutex);
  THandleInfo info;
  if (!InfoOf(table, handle, info)) return false;
  auto file = table.Files.find(info.Key);
  // This handle's ranges that overlap the range (ranges never overlap, so
  // only the one before the first inside can reach into it).
  std::vector<std::pair<int64_t, int64_t>> mine;  // start, length
  if (file != table.Files.end()) {
    TFileRegions& regions = file->second;
    auto it = regions.upper_bound(offset);
    if (it != regions.begin()) --it;
    for (; it != regions.end() && it->first <= end; ++it)
      if (it->second.Handle == handle && it->first + (it->second.Length - 1) >= offset)
        mine.emplace_back(it->first, it->second.Length);
  }
  if (mine.empty()) {
    NoteFailure(ENOLCK);
    return false;
  }
  // Bytes of other handles in the range stay theirs: an open file
  // description's unlock touches only its own locks.
  if (!SetRegionLock(handle, F_UNLCK, length, offset)) return false;
  TFileRegions& regions = file->second;
  for (const auto& [start, size] : mine) {
    regions.erase(start);
    const int64_t last = start + (size - 1);
    // What lies outside the range stays locked.
    if (start < offset) regions.emplace(start, TLockedRegion{handle, offset - start});
    if (last > end) regions.emplace(end + 1, TLockedRegion{handle, last - end});
  }
  if (regions.empty()) table.Files.erase(file);
  return true;
}

int32_t LastOSError() { return os_file_internal::gLastOSError; }

uint16_t OSErrorToEngineCode(int32_t error) { return MapOSErrorToCode(error); }

}  // namespace corvane
