/*
 * Resizes an open value and swaps its content between plain and compressed form through the
 * engine's hooks. Each conversion replaces the whole buffer and leaves the dirty flag alone, and
 * nothing records which form is held, so the caller must pair the calls.
 */
#include "engine/storage/blob_buffer.h"

#include <cstdlib>
#include <memory>

#include "engine/storage/data_engine.h"

namespace corvane {

namespace {

// Takes a buffer the compression routines allocated with std::malloc.
std::vector<uint8_t> TakeMalloced(void* bytes, int32_t count) {
  // Ownership is taken before the copy, so the memory is freed even if the vector cannot be
  // allocated.
  std::unique_ptr<void, decltype(&std::free)> owned(bytes, &std::free);
  const auto* first = static_cast<const uint8_t*>(bytes);
  return count > 0 && first != nullptr ? std::vector<uint8_t>(first, first + count) : std::vector<uint8_t>{};
}

}  // namespace

TBlobBuffer::TBlobBuffer(TDataEngine& engine, TDataCursor* owner) : FDataEngine(engine), FDataCursor(owner) {}

void TBlobBuffer::SetSize(int32_t value) {
  const size_t size = value > 0 ? size_t(value) : 0;
  // An unchanged size does not mark the value dirty; a negative one counts as 0.
  if (size == FBuffer.size()) return;
  FIsDirty = true;
  FBuffer.resize(size, 0);
}

bool TBlobBuffer::Compressed() const {
  return FFieldDefinition != nullptr && FFieldDefinition->Compression != 0 && !FBuffer.empty();
}

void TBlobBuffer::CompressData() {
  if (!Compressed()) return;
  void* out = nullptr;
  int32_t out_bytes = 0;
  FDataEngine.Hooks().Compress(FBuffer.data(), Size(), FFieldDefinition->Compression, out, out_bytes);
  FBuffer = TakeMalloced(out, out_bytes);
}

void TBlobBuffer::DecompressData() {
  if (!Compressed()) return;
  void* out = nullptr;
  int32_t out_bytes = 0;
  FDataEngine.Hooks().Decompress(FBuffer.data(), Size(), out, out_bytes, kMaxBlobSize);
  FBuffer = TakeMalloced(out, out_bytes);
}

}  // namespace corvane
