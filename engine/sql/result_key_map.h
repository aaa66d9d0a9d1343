// TResultKeyMap: the keys of a result table's active index held in memory
// while a DISTINCT or grouped row loop fills the table, so that the loop
// looks a row up without a search of the index and a read of the stored
// record. Keys are ordered and compared exactly as the index compares them
// (TCursorKeys::CompareKeys over all its key fields), so a row matches an
// entry exactly when the index look-up would find its stored row.
//
// Where the index compares its keys byte by byte the entries are hashed
// on those bytes instead of ordered.
//
// Each entry carries a value of the caller's (a row number). The map holds
// at most a given number of bytes of keys; once full it takes no more
// entries and reports itself incomplete, and the caller looks up the rows
// it does not find in the table itself.
//
// Callers: TQueryExecution's DISTINCT and grouped loops. REQUIRES: the
// result cursor keeps the same active index while the map is used.
// Threads: one thread at a time, the statement's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

class TDataCursor;

class TResultKeyMap {
 public:
  TResultKeyMap(TDataCursor& Result, size_t MaxKeyBytes);
  TResultKeyMap(const TResultKeyMap&) = delete;
  TResultKeyMap& operator=(const TResultKeyMap&) = delete;

  // The value of the entry whose key equals Row's key, or -1. Row's key is
  // kept for a following Add.
  int64_t Find(const uint8_t* Row);
  // Adds the key of the row last given to Find with Value; false (nothing
  // added, the map incomplete from now on) when the map is full.
  bool Add(int64_t Value);
  // Every key added since the start is held.
  bool Complete() const { return FComplete; }
  size_t Count() const { return FValues.size(); }

 private:
  struct TLess {
    const TResultKeyMap* Map;
    bool operator()(uint32_t A, uint32_t B) const;
  };
  const uint8_t* KeyAt(uint32_t Entry) const;
  std::string_view ProbeBytes() const;

  // The entry number that stands for the probe key.
  static constexpr uint32_t kProbe = UINT32_MAX;

  TDataCursor& FResult;
  uint32_t FKeySize;
  uint32_t FCompareLength;
  size_t FMaxEntries;
  std::vector<uint8_t> FKeys;   // entry n at n * FKeySize
  std::vector<int64_t> FValues;  // by entry
  std::vector<uint8_t> FProbe;
  std::set<uint32_t, TLess> FOrder;
  // Byte-compared keys: the compared bytes of each entry (views into
  // FHashedKeys) to its entry number.
  bool FHashed;
  std::vector<std::unique_ptr<uint8_t[]>> FHashedKeys;
  std::unordered_map<std::string_view, uint32_t> FHash;
  bool FComplete = true;
};

}  // namespace corvane
