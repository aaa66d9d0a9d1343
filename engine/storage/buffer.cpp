/*
 * Holds the bytes of one cached block together with its state flags and a stamp naming its present
 * contents. Whatever replaces or alters the bytes goes through Changed(), which takes a new stamp
 * and forgets any copy source; Write only reads them and so keeps the stamp.
 */
#include "engine/storage/buffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/storage/buffered_file.h"

namespace corvane {

namespace {

// Starting at 1 keeps 0 out of the first runs; relaxed order is enough because only uniqueness
// matters.
std::atomic<uint64_t> NextStamp{1};

// Each thread takes its stamps from a run of its own, so that a change costs
// no atomic operation; runs never overlap, so stamps stay unique.
uint64_t NewStamp() {
  constexpr uint64_t kRun = 4096;
  thread_local uint64_t next = 0, end = 0;
  // Both start at 0, so a thread's first call fetches a run: the first gets 1 to 4096, the next
  // 4097 to 8192.
  if (next == end) {
    next = NextStamp.fetch_add(kRun, std::memory_order_relaxed);
    end = next + kRun;
  }
  return next++;
}

}  // namespace

TBuffer::TBuffer(TBufferedFile& owner) : FBufferedFile(owner) {
  // SetSize returns early for size 0, so the first stamp is taken here.
  Changed();
  SetSize(owner.BufferDataSize());
}

void TBuffer::Changed() {
  FStamp = NewStamp();
  FCopiedFrom = nullptr;
  FFreshZeros = false;
}

void TBuffer::SetSize(int32_t value) {
  if (value == FSize) return;
  Changed();
  if (value <= 0) {
    FBuffer.reset();
    FBufferSize = 0;
  } else if (value > FBufferSize) {
    auto grown = std::make_unique<uint8_t[]>(size_t(value));  // zero-filled
    // Set after Changed(), which clears it, and only when no older bytes are carried into the new
    // area.
    FFreshZeros = FBufferSize == 0;
    if (FBufferSize > 0) std::memcpy(grown.get(), FBuffer.get(), size_t(FBufferSize));
    FBuffer = std::move(grown);
    FBufferSize = value;
  }
  FSize = std::max(value, 0);
}

void TBuffer::Copy(const TBuffer& to_copy) {
  FIsDirty = to_copy.FIsDirty;
  FNumber = to_copy.FNumber;
  int32_t count = std::min(FSize, to_copy.FSize);
  if (count > 0) std::memcpy(FBuffer.get(), to_copy.FBuffer.get(), size_t(count));
  // Must precede the two assignments below, since it clears FCopiedFrom.
  Changed();
  FCopiedFrom = &to_copy;
  FCopiedStamp = to_copy.FStamp;
}

void TBuffer::CopyBuffer(const void* source) {
  if (FSize > 0) std::memcpy(FBuffer.get(), source, size_t(FSize));
  FIsDirty = true;
  Changed();
}

void TBuffer::CopyToBuffer(void* target) const {
  if (FSize > 0) std::memcpy(target, FBuffer.get(), size_t(FSize));
}

void TBuffer::Initialize(int32_t /*definition_pos*/) {
  // Clears the whole allocated area, which can be larger than FSize after a smaller size was set.
  if (FBufferSize > 0 && !FFreshZeros) std::memset(FBuffer.get(), 0, size_t(FBufferSize));
  FFreshZeros = false;
  FIsDirty = false;
  FWriteFlag = false;
  FReadFlag = false;
  Changed();
}

void TBuffer::Read(const uint8_t* read_buffer) {
  // The read flag turns away one read only; a later one fills the buffer if it is neither held nor
  // dirty.
  if (FUseCount > 0 || FIsDirty || FReadFlag) {
    FReadFlag = false;
    return;
  }
  int32_t count = std::min(FSize, FBufferedFile.BufferDataSize());
  if (count > 0) std::memcpy(FBuffer.get(), read_buffer, size_t(count));
  FIsDirty = false;
  Changed();
}

void TBuffer::Write(uint8_t* write_buffer) {
  int32_t count = std::min(FSize, FBufferedFile.BufferDataSize());
  if (count > 0) std::memcpy(write_buffer, FBuffer.get(), size_t(count));
  FWriteFlag = false;
  FIsDirty = false;
}

// Not symmetric: a 4-byte buffer equals an 8-byte one that starts with the same bytes, but the
// reverse test is false.
bool TBuffer::IsEqualTo(const TBuffer& other) const {
  if (other.FSize < FSize) return false;
  return FSize == 0 || std::memcmp(FBuffer.get(), other.FBuffer.get(), size_t(FSize)) == 0;
}

bool TBuffer::IsEqualToBuffer(const void* bytes) const {
  return FSize == 0 || std::memcmp(FBuffer.get(), bytes, size_t(FSize)) == 0;
}

}  // namespace corvane
