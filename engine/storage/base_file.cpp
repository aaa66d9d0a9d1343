/*
 * Tracks the handles, positions, logical size and byte-range locks of one shared file without
 * moving any data: Read and Write here work out the byte count and advance the handle, and leave
 * the buffer alone. A handle comes from CreateNew or Open, is looked up on each later call and
 * ends with Close. Handles, positions and size share the file section, which ReadAt and WriteAt
 * hold across their seek and transfer. Locks live in a separate list under their own section and
 * belong to the object, not to a handle, so Close leaves them in place.
 */
#include "engine/storage/base_file.h"

#include <algorithm>
#include <limits>

#include "engine/storage/error_catalogue.h"

namespace corvane {

namespace {

constexpr size_t kInitialHandleCapacity = 64;
constexpr size_t kInitialLockCapacity = 8192;
constexpr size_t kLockCapacityStep = 1024;

}  // namespace

TBaseFile::TBaseFile(const std::string& file_name) : FFileName(file_name) {
  FHandlesList.reserve(kInitialHandleCapacity);
}

TBaseFile::~TBaseFile() = default;

int64_t TBaseFile::CurrentSize() {
  TSectionGuard guard(FFileSection);
  return FFileSize;
}

TBaseFile::THandleRecord* TBaseFile::FindHandle(int32_t file_handle) {
  // Binary search works because AddHandle appends rising numbers and Close erases without
  // reordering. The pointer it answers is into the vector, so it is good only until the next
  // handle is added or closed.
  auto it = std::lower_bound(FHandlesList.begin(), FHandlesList.end(), file_handle,
                             [](const THandleRecord& r, int32_t h) { return r.Handle < h; });
  return it != FHandlesList.end() && it->Handle == file_handle ? &*it : nullptr;
}

int32_t TBaseFile::AddHandle() {
  // Both counters are tested before they are raised, so neither can overflow and a refused call
  // changes nothing.
  if (FUseCount == std::numeric_limits<int16_t>::max() ||
      FLastHandle == std::numeric_limits<int32_t>::max())
    return -int32_t(CORVANE_OSEMFILE);
  FHandlesList.push_back({++FLastHandle, 0});
  ++FUseCount;
  return FLastHandle;
}

int32_t TBaseFile::CreateNew() {
  TSectionGuard guard(FFileSection);
  int32_t handle = AddHandle();
  // A refused handle leaves the size as it was. Other open handles keep their positions, which may
  // now lie past the end.
  if (handle > 0) FFileSize = 0;
  return handle;
}

int32_t TBaseFile::Open() {
  TSectionGuard guard(FFileSection);
  return AddHandle();
}

void TBaseFile::Close(int32_t file_handle) {
  TSectionGuard guard(FFileSection);
  if (FUseCount <= 0) return;
  THandleRecord* record = FindHandle(file_handle);
  if (record == nullptr) return;
  FHandlesList.erase(FHandlesList.begin() + (record - FHandlesList.data()));
  --FUseCount;
}

int32_t TBaseFile::Rename(const std::string& new_name) {
  FFileName = new_name;
  return 0;
}

int32_t TBaseFile::Delete() { return 0; }

int32_t TBaseFile::Read(int32_t file_handle, void* /*buffer*/, int32_t num_bytes) {
  TSectionGuard guard(FFileSection);
  THandleRecord* record = FindHandle(file_handle);
  if (record == nullptr || num_bytes <= 0) return 0;
  // Seek accepts positions outside the file, so they are caught here. With size 100, position 90
  // and 20 bytes asked, the count is 10 and the handle ends at 100.
  if (record->Position < 0 || record->Position >= FFileSize) return 0;
  int32_t count = int32_t(std::min<int64_t>(num_bytes, FFileSize - record->Position));
  record->Position += count;
  return count;
}

int32_t TBaseFile::Write(int32_t file_handle, const void* /*buffer*/, int32_t num_bytes) {
  TSectionGuard guard(FFileSection);
  THandleRecord* record = FindHandle(file_handle);
  if (record == nullptr || num_bytes < 0 || record->Position < 0) return 0;
  if (num_bytes == 0) {
    // The size is set outright, so this can lengthen the file as well as cut it.
    FFileSize = record->Position;
    return 0;
  }
  // The limit is compared by subtraction because the sum itself could overflow.
  if (record->Position > std::numeric_limits<int64_t>::max() - num_bytes) return 0;
  record->Position += num_bytes;
  // A write inside the file must not shorten it: with size 100, 10 bytes at position 40 move the
  // handle to 50 and the size stays 100.
  FFileSize = std::max(FFileSize, record->Position);
  return num_bytes;
}

bool TBaseFile::Flush(int32_t /*file_handle*/) { return true; }

int32_t TBaseFile::ReadAt(int32_t file_handle, void* buffer, int32_t num_bytes, int64_t position) {
  TSectionGuard guard(FFileSection);
  if (num_bytes <= 0) return 0;
  // Seek answers 0 for an unknown handle, so that case gives -1 here unless position is 0, when
  // Read answers 0 instead.
  if (Seek(file_handle, position, kSeekFromStart) != position) return -1;
  return Read(file_handle, buffer, num_bytes);
}

int32_t TBaseFile::WriteAt(int32_t file_handle, const void* buffer, int32_t num_bytes, int64_t position) {
  TSectionGuard guard(FFileSection);
  // Zero has to return before Write is reached, since Write would take it as a request to set the
  // file's end.
  if (num_bytes <= 0) return num_bytes == 0 ? 0 : -1;
  if (Seek(file_handle, position, kSeekFromStart) != position) return -1;
  return Write(file_handle, buffer, num_bytes);
}

int64_t TBaseFile::Seek(int32_t file_handle, int64_t position, int32_t from) {
  TSectionGuard guard(FFileSection);
  THandleRecord* record = FindHandle(file_handle);
  if (record == nullptr) return 0;
  // Wrapping arithmetic: a position out of range is refused by Read and Write.
  switch (from) {
    case kSeekFromStart: record->Position = position; break;
    case kSeekFromCurrent: record->Position = int64_t(uint64_t(record->Position) + uint64_t(position)); break;
    case kSeekFromEnd: record->Position = int64_t(uint64_t(FFileSize) - uint64_t(position)); break;
    default: break;
  }
  return record->Position;
}

bool TBaseFile::Lock(int64_t offset, int64_t lock_length) { return LockCovering(offset, lock_length, nullptr); }

bool TBaseFile::LockCovering(int64_t offset, int64_t lock_length,
                             const std::function<bool(int64_t, int64_t)>& held) {
  // Ends are inclusive, so offset 10 with length 5 ends at 14. The test keeps that end within
  // int64_t.
  if (offset < 0 || lock_length <= 0 || offset > std::numeric_limits<int64_t>::max() - (lock_length - 1))
    return false;
  const int64_t end = offset + (lock_length - 1);
  TSectionGuard guard(FLockSection);
  auto first = std::lower_bound(FLocksList.begin(), FLocksList.end(), offset,
                                [](const TLockRecord& r, int64_t start) { return r.Start < start; });
  // The list is sorted and free of overlaps, so of the earlier locks just the nearest one can
  // reach offset. A lock on 0 to 9 blocks a request at 9 but not one at 10.
  if (first != FLocksList.begin() && std::prev(first)->End >= offset) return false;
  auto last = first;
  // Nothing is erased until every lock in the range has been accepted, so a refusal leaves the
  // list unchanged. The callback runs with the lock section held.
  for (; last != FLocksList.end() && last->Start <= end; ++last)
    if (!held || last->End > end || !held(last->Start, last->Length)) return false;
  first = FLocksList.erase(first, last);
  if (FLocksList.size() == FLocksList.capacity()) {
    // Reserving moves the records and invalidates first, so its index is carried over. A full list
    // of 8192 grows to 9216.
    const size_t index = size_t(first - FLocksList.begin());
    FLocksList.reserve(FLocksList.empty() ? kInitialLockCapacity : FLocksList.capacity() + kLockCapacityStep);
    first = FLocksList.begin() + ptrdiff_t(index);
  }
  FLocksList.insert(first, {offset, end, lock_length});
  return true;
}

bool TBaseFile::Unlock(int64_t offset, int64_t /*lock_length*/) {
  TSectionGuard guard(FLockSection);
  auto it = std::lower_bound(FLocksList.begin(), FLocksList.end(), offset,
                             [](const TLockRecord& r, int64_t start) { return r.Start < start; });
  if (it == FLocksList.end() || it->Start != offset) return false;
  FLocksList.erase(it);
  return true;
}

bool TBaseFile::UnlockWithin(int64_t offset, int64_t lock_length) {
  if (offset < 0 || lock_length <= 0 || offset > std::numeric_limits<int64_t>::max() - (lock_length - 1))
    return false;
  const int64_t end = offset + (lock_length - 1);
  TSectionGuard guard(FLockSection);
  auto first = std::lower_bound(FLocksList.begin(), FLocksList.end(), offset,
                                [](const TLockRecord& r, int64_t start) { return r.Start < start; });
  // An earlier lock that reaches into the range is affected too, so the span starts with it.
  if (first != FLocksList.begin() && std::prev(first)->End >= offset) --first;
  auto last = first;
  while (last != FLocksList.end() && last->Start <= end) ++last;
  if (first == last) return false;
  // What lies outside the range stays locked.
  std::vector<TLockRecord> kept;
  // Both remainders are copied before the erase and may come from the same lock: releasing 40 to
  // 59 out of 0 to 99 keeps 0 to 39 and 60 to 99, each of length 40.
  if (first->Start < offset) kept.push_back({first->Start, offset - 1, offset - first->Start});
  if (std::prev(last)->End > end) kept.push_back({end + 1, std::prev(last)->End, std::prev(last)->End - end});
  first = FLocksList.erase(first, last);
  FLocksList.insert(first, kept.begin(), kept.end());
  return true;
}

int16_t TBaseFile::UseCount() const {
  TSectionGuard guard(FFileSection);
  return FUseCount;
}

int64_t TBaseFile::HandlePosition(int32_t file_handle) {
  TSectionGuard guard(FFileSection);
  THandleRecord* record = FindHandle(file_handle);
  return record == nullptr ? -1 : record->Position;
}

size_t TBaseFile::LockCount() {
  TSectionGuard guard(FLockSection);
  return FLocksList.size();
}

}  // namespace corvane
