#include "engine/storage/memory_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace corvane {

namespace {

// The largest capacity a memory file may reach: the largest file the engine
// allows in its large-file mode.
constexpr int64_t kMaxMemoryFileSize = 128000000000;

}  // namespace

void TMemoryFile::ResizeFileBuffer(int64_t new_size) {
  TSectionGuard guard(FFileSection);
  if (new_size <= 0) {
    FFileBuffers.clear();
    FFileBufferSize = 0;
    return;
  }
  if (new_size > kMaxMemoryFileSize) throw std::bad_alloc();
  int64_t rounded = (new_size + kMemoryFileChunkSize - 1) / kMemoryFileChunkSize * kMemoryFileChunkSize;
  if (FFileBufferSize >= rounded) return;
  size_t chunks = size_t(rounded / kMemoryFileChunkSize);
  FFileBuffers.reserve(chunks);
  // Not zero-filled: a write zeroes the bytes it skips, and reads stop at
  // the file size, so no byte of a new chunk is read before it is written.
  while (FFileBuffers.size() < chunks) {
    FFileBuffers.push_back(std::make_unique_for_overwrite<uint8_t[]>(size_t(kMemoryFileChunkSize)));
    FFileBufferSize += kMemoryFileChunkSize;
  }
}

int64_t TMemoryFile::FileBufferSize() const {
  TSectionGuard guard(FFileSection);
  return FFileBufferSize;
}

size_t TMemoryFile::ChunkCount() const {
  TSectionGuard guard(FFileSection);
  return FFileBuffers.size();
}

int32_t TMemoryFile::CreateNew() {
  TSectionGuard guard(FFileSection);
  ResizeFileBuffer(0);
  return TBaseFile::CreateNew();
}

template <class TPiece>
void TMemoryFile::ForEachPiece(int64_t offset, int64_t count, TPiece piece) const {
  while (count > 0) {
    size_t chunk = size_t(offset / kMemoryFileChunkSize);
    int64_t in_chunk = offset % kMemoryFileChunkSize;
    int64_t length = std::min(count, kMemoryFileChunkSize - in_chunk);
    piece(FFileBuffers[chunk].get() + in_chunk, size_t(length));
    offset += length;
    count -= length;
  }
}

void TMemoryFile::CopyOut(int64_t offset, uint8_t* buffer, int64_t count) const {
  ForEachPiece(offset, count, [&buffer](uint8_t* chunk, size_t length) {
    std::memcpy(buffer, chunk, length);
    buffer += length;
  });
}

void TMemoryFile::CopyIn(int64_t offset, const uint8_t* buffer, int64_t count) {
  ForEachPiece(offset, count, [&buffer](uint8_t* chunk, size_t length) {
    std::memcpy(chunk, buffer, length);
    buffer += length;
  });
}

void TMemoryFile::Zero(int64_t offset, int64_t count) {
  ForEachPiece(offset, count, [](uint8_t* chunk, size_t length) { std::memset(chunk, 0, length); });
}

int32_t TMemoryFile::Read(int32_t file_handle, void* buffer, int32_t num_bytes) {
  TSectionGuard guard(FFileSection);
  int32_t count = TBaseFile::Read(file_handle, buffer, num_bytes);
  if (count > 0) {
    int64_t end = FindHandle(file_handle)->Position;
    CopyOut(end - count, static_cast<uint8_t*>(buffer), count);
  }
  return count;
}

int32_t TMemoryFile::Write(int32_t file_handle, const void* buffer, int32_t num_bytes) {
  TSectionGuard guard(FFileSection);
  THandleRecord* record = FindHandle(file_handle);
  if (record == nullptr || num_bytes < 0 || record->Position < 0) return 0;
  int64_t start = record->Position;
  if (start > kMaxMemoryFileSize - num_bytes) return 0;
  int64_t end = start + num_bytes;
  try {
    ResizeFileBuffer(end);
  } catch (const std::exception&) {  // out of memory
    return 0;
  }
  // Bytes the file gains without being written read as 0, whatever an
  // earlier truncation left in the chunks.
  int64_t old_size = FFileSize;
  if (start > old_size) Zero(old_size, start - old_size);
  if (num_bytes > 0) CopyIn(start, static_cast<const uint8_t*>(buffer), num_bytes);
  return TBaseFile::Write(file_handle, buffer, num_bytes);
}

}  // namespace corvane
