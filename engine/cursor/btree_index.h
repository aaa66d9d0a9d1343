// TBTreeIndex: insert, delete and the invariant checks of the B-tree of
// one index of a table.
//
// Every interior entry holds the first key of its child page, the child's
// page number and (unless the index keeps no key statistics) the number of
// leaf keys in the child's subtree, so a key's 1-based position and a
// range's size come from one descent. Leaves never merge; an emptied leaf
// is freed. Interior pages that fall below half their capacity merge with
// or borrow from a sibling, and the root collapses when one entry remains.
// Freed pages go to the index file's free chain.
//
// The tree is bound to the active index of a cursor: its slot, key layout
// and key order (TKeyImageComparer over whole key images). The path state
// (FCurIndexLevel, FParentPages, FIndexKeyCounters) lives only during one
// insert or delete; no cursor position is moved here.
//
// Threads: one thread at a time, holding the table's write lock for the
// changes and at least its read lock for the checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cursor/btree_pages.h"
#include "engine/storage/key_encoding.h"

namespace corvane {

// Deepest tree that is not corrupt.
constexpr int kMaxIndexLevels = 64;

// The active index a tree operation works on.
struct TBTreeIndexState {
  uint8_t IndexPos = 0;
  uint16_t KeySize = 0;
  bool KeyUnique = false;
  bool NoKeyStatistics = false;
  // Empty for the primary index.
  std::string IndexName;
};

class TBTreeIndex {
 public:
  // REQUIRES: State.KeySize > 0; Keys orders images of that index.
  TBTreeIndex(TBTreePages& Pages, const TKeyImageComparer& Keys, const TBTreeIndexState& State);

  // Inserts the key image with its record number. The caller has done the
  // unique check. 9479 when a root overflows below level 1.
  void AddKey(const uint8_t* KeyBuffer, int32_t RecordNumber);
  // The descent of AddKey without a change: remembers where the key image
  // goes and answers whether the index holds it already, so that a unique
  // check and the insert after it cost one descent.
  bool FindInsertPath(const uint8_t* KeyBuffer);
  // Inserts the key image where FindInsertPath found its place.
  // REQUIRES: FindInsertPath on the same key image, and no change to this
  //           index since.
  void AddKeyAtPath(const uint8_t* KeyBuffer, int32_t RecordNumber);
  // 8965 when the key image is not in the index.
  void RemoveKey(const uint8_t* KeyBuffer);
  // 8965 when the old key image is not in the index.
  void ModifyKey(const uint8_t* OldKeyBuffer, const uint8_t* NewKeyBuffer, int32_t RecordNumber);
  // The full key image is in the index.
  bool FindKeyExact(const uint8_t* KeyBuffer);
  bool KeyExists(const uint8_t* KeyBuffer) { return FindKeyExact(KeyBuffer); }
  // 9729 naming the index, or "Primary" for an unnamed one.
  [[noreturn]] void RaiseKeyViolation() const;

  // A key image of the index with its record number, for a bulk load.
  struct TSortedKey {
    const uint8_t* Key;
    int32_t Number;
  };
  // Adds Keys to an index that holds some already one by one, in order;
  // builds the tree of an empty index bottom-up from them: leaves first,
  // then each interior level from the first keys of the level below. Every
  // page of a level is filled to its capacity (on a compressed leaf, to the
  // page room) except the last two, which share what is left so that
  // neither is below half; links, types, separators and lower-key counts
  // are those that AddKey keeps.
  // REQUIRES: Keys in ascending order of the index (equal keys by
  //           ascending record number); the key images stay valid for the
  //           call.
  void LoadSorted(const std::vector<TSortedKey>& Keys);
  // Repair check of many records at once, what VerifyKeyPath answers for
  // each of Keys: its key is the last leaf entry of that key and carries
  // its record number, the leaves are in order, and every separator is its
  // child's first key. False at the first mismatch or on a page that
  // cannot be read.
  // REQUIRES: Keys as LoadSorted takes them.
  bool VerifySortedKeys(const std::vector<TSortedKey>& Keys);

  // Repair checks. The leaf entry of the key carries RecordNumber and every
  // separator on its path equals its child's first key.
  bool VerifyKeyPath(const uint8_t* KeyBuffer, int32_t RecordNumber);
  // The subtree of PageNumber is sound: FirstKey (nullptr: not checked) is
  // its first key, its record numbers lie in 1..RecordsUsed, every
  // separator is its child's first key and, with statistics, the counts
  // add up to ExpectedCount.
  bool VerifyIndexPage(int32_t PageNumber, const uint8_t* FirstKey, int64_t ExpectedCount,
                       int32_t RecordsUsed);

  const TBTreeIndexState& State() const { return FState; }

 private:
  // One entry as moved between pages.
  struct TEntry {
    std::vector<uint8_t> Key;
    int32_t Number;
    int32_t Count;
  };

  int Compare(const uint8_t* A, const uint8_t* B) const { return FKeys.CompareKeys(A, B, FState.KeySize); }
  // Last entry whose key is <= Key, 1 when every key is greater.
  uint16_t FindLastLessOrEqual(const TPage& Page, const uint8_t* Key, uint32_t Length) const;
  // Entries whose key is <= Key (0 to NumberOfKeys).
  uint16_t CountLessOrEqual(const TPage& Page, const uint8_t* Key) const;
  // As CountLessOrEqual, first trying the last entry of a page on the
  // right edge of its level.
  uint16_t InsertSearch(const TPage& Page, const uint8_t* Key) const;
  void ClearPath();
  void EnterChild(TPageHold& Page, int32_t Child);

  // A page from the free chain or the end of the file, initialised.
  void NewPage(TPageHold& Page);
  void FreePage(TPageHold& Page);

  void InsertIntoPage(TPageHold& Page, const uint8_t* Key, int32_t Number, int32_t Count);
  void SplitPage(TPageHold& P, TPageHold& Q);
  void DeleteFromPage(TPageHold& Page);
  void RebalanceInterior(TPageHold& Page);
  void CollapseRoot(TPageHold& Root);
  // Writes Key into the parents while the changed entry is their first.
  void UpdateParentKey(const uint8_t* Key);

  static TEntry TakeEntry(const TPage& Page, uint16_t KeyCounter);
  static void AppendEntry(TPage& Page, const TEntry& Entry);
  static void PrependEntry(TPage& Page, const TEntry& Entry);
  static std::vector<TEntry> Entries(const TPage& Page);
  static void SetEntries(TPage& Page, const std::vector<TEntry>& Entries, size_t First, size_t Last);

  // One entry of a level being loaded: its key image (a leaf key), record
  // or child page number, and the leaf keys below it.
  struct TLoadEntry {
    const uint8_t* Key;
    int32_t Number;
    int64_t Count;
  };
  // Fills the pages of one level from Entries; answers the entries of the
  // level above (one per page). A level of one page becomes the root.
  std::vector<TLoadEntry> LoadLevel(const std::vector<TLoadEntry>& Entries, bool Leaf);

  TBTreePages& FPages;
  const TKeyImageComparer& FKeys;
  TBTreeIndexState FState;

  int FCurIndexLevel = 1;
  // The leaf FindInsertPath stopped on; 0 for an empty index.
  int32_t FPathLeaf = 0;
  std::array<int32_t, kMaxIndexLevels + 2> FParentPages{};
  std::array<uint16_t, kMaxIndexLevels + 2> FIndexKeyCounters{};
};

}  // namespace corvane
