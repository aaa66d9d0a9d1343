// TIndexBuildKeys: the key images of a run of records for an index build,
// collected in physical order, then put in the index's order so that the
// tree can be loaded bottom-up (or fed in order) instead of key by key.
//
// The images live in one buffer of the collector; the sorted view points
// into it and stays valid until the next Clear. Equal keys keep ascending
// record numbers, the order in which AddKey would have placed them.
//
// Threads: the building cursor's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/cursor/btree_index.h"
#include "engine/storage/key_encoding.h"

namespace corvane {

class TIndexBuildKeys {
 public:
  // At most MemoryBytes of images (and at least one) per run; Expected
  // sizes the first allocation.
  TIndexBuildKeys(uint16_t KeySize, size_t MemoryBytes, size_t Expected);

  void Clear();
  bool Full() const { return FNumbers.size() >= FCapacity; }
  size_t Count() const { return FNumbers.size(); }
  // A zeroed image for the next record; it counts once Add is called.
  uint8_t* Next();
  // REQUIRES: Next gave the image of record Number; numbers ascend.
  void Add(int32_t Number);

  // The collected keys in Keys' order over the whole key size.
  void Sort(const TKeyImageComparer& Keys);
  // For a unique index, after Sort: takes out every key that equals the
  // one before it, and the first of a run as well when InIndex says the
  // index holds it already; answers their record numbers, ascending.
  std::vector<int32_t> TakeDuplicates(const TKeyImageComparer& Keys,
                                      const std::function<bool(const uint8_t*)>& InIndex);
  const std::vector<TBTreeIndex::TSortedKey>& Sorted() const { return FSorted; }

 private:
  void SortBytewise();

  uint16_t FKeySize;
  size_t FCapacity;
  std::vector<uint8_t> FImages;
  std::vector<int32_t> FNumbers;
  std::vector<TBTreeIndex::TSortedKey> FSorted;
};

}  // namespace corvane
