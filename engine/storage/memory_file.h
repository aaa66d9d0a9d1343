// TMemoryFile: a file whose contents live in memory, in chunks of 65,536
// bytes, so that growth never moves existing bytes. In-memory
// databases and in-memory temporary tables are made of these. A file that
// is not temporary keeps its contents after its last handle is closed,
// until the registry deletes it or the engine resets.
//
// Threads: as TBaseFile; the contents are guarded by the file section and
// locks are the in-process lock list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/base_file.h"

namespace corvane {

inline constexpr int64_t kMemoryFileChunkSize = 65536;

class TMemoryFile : public TBaseFile {
 public:
  explicit TMemoryFile(const std::string& file_name) : TBaseFile(file_name) {}

  // Frees every chunk, then a new handle on the empty file.
  int32_t CreateNew() override;
  int32_t Read(int32_t file_handle, void* buffer, int32_t num_bytes) override;
  // A write that would need more memory than there is answers 0 and leaves
  // the file unchanged. Bytes between the old end and the write (after a
  // seek past the end or an earlier truncation) read as 0.
  int32_t Write(int32_t file_handle, const void* buffer, int32_t num_bytes) override;

  // new_size <= 0 frees every chunk; otherwise the capacity grows (never
  // shrinks) to new_size rounded up to whole chunks. Raises std::bad_alloc.
  void ResizeFileBuffer(int64_t new_size);
  int64_t FileBufferSize() const;
  size_t ChunkCount() const;

 protected:
  // REQUIRES: the caller holds the file section; the range lies inside the capacity.
  void CopyOut(int64_t offset, uint8_t* buffer, int64_t count) const;

 private:
  void CopyIn(int64_t offset, const uint8_t* buffer, int64_t count);
  void Zero(int64_t offset, int64_t count);
  // Calls piece(bytes, length) for each run of the range within one chunk.
  template <class TPiece>
  void ForEachPiece(int64_t offset, int64_t count, TPiece piece) const;

  std::vector<std::unique_ptr<uint8_t[]>> FFileBuffers;
  int64_t FFileBufferSize = 0;
};

}  // namespace corvane
