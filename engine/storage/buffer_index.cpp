/*
 * Finds buffers by probing from a number's hashed home slot to the first empty one. Insert keeps
 * at least half the slots empty, which ends every probe, and Erase closes the gap it makes so that
 * runs stay unbroken. The index never deletes buffers.
 */
#include "engine/storage/buffer_index.h"

#include "engine/storage/buffer.h"

namespace corvane {

namespace {
// Must be a power of two, as slot positions wrap with a mask.
constexpr size_t kFirstSlots = 64;
}  // namespace

TBuffer* TBufferIndex::Find(int32_t number) const {
  if (FSize == 0) return nullptr;
  const size_t mask = FSlots.size() - 1;
  for (size_t at = Home(number);; at = (at + 1) & mask) {
    TBuffer* b = FSlots[at];
    if (b == nullptr) return nullptr;
    if (b->Number() == number) return b;
  }
}

void TBufferIndex::Grow() {
  std::vector<TBuffer*> old;
  old.swap(FSlots);
  const size_t slots = old.empty() ? kFirstSlots : old.size() * 2;
  FSlots.assign(slots, nullptr);
  FShift = 32;
  // 64 slots give a shift of 26, leaving the top 6 hash bits. Home() depends on it, so it is set
  // before entries are placed again.
  for (size_t n = slots; n > 1; n >>= 1) --FShift;
  const size_t mask = slots - 1;
  for (TBuffer* b : old) {
    if (b == nullptr) continue;
    size_t at = Home(b->Number());
    while (FSlots[at] != nullptr) at = (at + 1) & mask;
    FSlots[at] = b;
  }
}

void TBufferIndex::Insert(TBuffer* buffer) {
  // With 64 slots the 33rd entry doubles the table, as 66 exceeds 64; an empty table grows here
  // too.
  if (size_t(FSize + 1) * 2 > FSlots.size()) Grow();
  const size_t mask = FSlots.size() - 1;
  size_t at = Home(buffer->Number());
  while (FSlots[at] != nullptr) at = (at + 1) & mask;
  FSlots[at] = buffer;
  ++FSize;
}

TBuffer* TBufferIndex::Erase(int32_t number) {
  if (FSize == 0) return nullptr;
  const size_t mask = FSlots.size() - 1;
  size_t at = Home(number);
  while (FSlots[at] != nullptr && FSlots[at]->Number() != number) at = (at + 1) & mask;
  TBuffer* const erased = FSlots[at];
  if (erased == nullptr) return nullptr;
  // Backward shift: every later entry of the probe run that may move into
  // the hole does, so that no search stops early at it.
  size_t hole = at;
  for (size_t next = (hole + 1) & mask; FSlots[next] != nullptr; next = (next + 1) & mask) {
    // With 64 slots, hole 62 and next 1, an entry with home 63 stays, while one with home 60
    // moves.
    const size_t home = Home(FSlots[next]->Number());
    // The entry stays when its home lies cyclically in (hole, next].
    const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (stays) continue;
    FSlots[hole] = FSlots[next];
    hole = next;
  }
  FSlots[hole] = nullptr;
  --FSize;
  return erased;
}

void TBufferIndex::Clear() {
  std::vector<TBuffer*>().swap(FSlots);
  FSize = 0;
  FShift = 32;
}

}  // namespace corvane
