/*
 * Looks a row up by its index key among keys held in memory and gives back the number stored with
 * it. Find builds the key in the probe buffer and Add stores whatever the probe then holds, so an
 * Add belongs right after the Find that missed, with no other Find between them. Keys live either
 * in a hash or in an ordered set, chosen once at construction.
 */
#include "engine/sql/result_key_map.h"

#include <algorithm>
#include <cstring>

#include "engine/cursor/data_cursor.h"

namespace corvane {

TResultKeyMap::TResultKeyMap(TDataCursor& Result, size_t MaxKeyBytes)
    : FResult(Result),
      FKeySize(Result.KeySize()),
      FCompareLength(Result.KeyCompareLength(Result.KeyFieldCount())),
      FMaxEntries(MaxKeyBytes / std::max<size_t>(1, Result.KeySize())),
      FProbe(kKeyBufferSize, 0),
      FOrder(TLess{this}),
      FHashed(Result.KeysCompareAsBytes()) {}

std::string_view TResultKeyMap::ProbeBytes() const {
  return std::string_view(reinterpret_cast<const char*>(FProbe.data()), FCompareLength);
}

const uint8_t* TResultKeyMap::KeyAt(uint32_t Entry) const {
  return Entry == kProbe ? FProbe.data() : FKeys.data() + size_t(Entry) * FKeySize;
}

bool TResultKeyMap::TLess::operator()(uint32_t A, uint32_t B) const {
  return Map->FResult.CompareKeys(Map->KeyAt(A), Map->KeyAt(B), Map->FCompareLength) < 0;
}

int64_t TResultKeyMap::Find(const uint8_t* Row) {
  FResult.GetKeyValues(Row, FProbe.data());
  if (FHashed) {
    const auto it = FHash.find(ProbeBytes());
    return it == FHash.end() ? -1 : FValues[it->second];
  }
  // kProbe makes TLess read the probe buffer, so the set is searched for a key it does not hold.
  const auto it = FOrder.find(kProbe);
  return it == FOrder.end() ? -1 : FValues[*it];
}

bool TResultKeyMap::Add(int64_t Value) {
  if (!FComplete || FValues.size() >= FMaxEntries) {
    FComplete = false;
    return false;
  }
  const uint32_t entry = uint32_t(FValues.size());
  FValues.push_back(Value);
  if (FHashed) {
    // Blocks of keys that never move, so that the views stay valid.
    constexpr uint32_t kBlockEntries = 1024;
    if (entry % kBlockEntries == 0)
      FHashedKeys.push_back(std::make_unique<uint8_t[]>(size_t(kBlockEntries) * FCompareLength));
    // Entry 1030 is the seventh key of the second block, at 6 * FCompareLength.
    uint8_t* at = FHashedKeys.back().get() + size_t(entry % kBlockEntries) * FCompareLength;
    std::memcpy(at, FProbe.data(), FCompareLength);
    FHash.emplace(std::string_view(reinterpret_cast<const char*>(at), FCompareLength), entry);
    return true;
  }
  // The key bytes go in before the entry number, since the insert compares them through KeyAt.
  FKeys.insert(FKeys.end(), FProbe.begin(), FProbe.begin() + FKeySize);
  FOrder.insert(entry);
  return true;
}

}  // namespace corvane
