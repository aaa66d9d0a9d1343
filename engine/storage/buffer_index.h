// TBufferIndex: the cached buffers of one buffered file by block number.
//
// An open-addressing hash table (linear probing, at most half full) of
// buffer pointers keyed by TBuffer::Number(), so that finding, adding and
// dropping a buffer cost the same however many buffers a transaction holds
// (a sorted list moved every entry between a victim and a new block).
// A buffer's number must not change while it is in the index.
//
// Threads: belongs to one TBufferedFile and is used under its table's
// serialisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {

class TBuffer;

class TBufferIndex {
 public:
  TBuffer* Find(int32_t number) const;
  // REQUIRES: no buffer of that number is in the index.
  void Insert(TBuffer* buffer);
  // Drops the buffer of that number and answers it; nullptr when there is
  // none.
  TBuffer* Erase(int32_t number);
  void Clear();
  int32_t Size() const { return FSize; }
  // Every buffer, in no particular order.
  template <typename F>
  void ForEach(F f) const {
    for (TBuffer* b : FSlots)
      if (b != nullptr) f(b);
  }

 private:
  size_t Home(int32_t number) const {
    return size_t((uint32_t(number) * 0x9E3779B1u) >> FShift) & (FSlots.size() - 1);
  }
  void Grow();

  std::vector<TBuffer*> FSlots;
  int32_t FSize = 0;
  // 32 - log2(slot count): the hash's top bits pick the slot.
  int FShift = 32;
};

}  // namespace corvane
