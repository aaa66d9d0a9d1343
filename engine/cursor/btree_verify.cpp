// The checks of the tree that table repair runs.
#include <vector>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/btree_walk.h"

namespace corvane {

// Checks an index tree for repair, answering false for the damage it tests for. VerifyKeyPath
// follows one key from the root to its record number, while VerifyIndexPage visits a whole
// subtree. Both require a child's first key to equal the separator in its parent, and both bound
// depth and child page numbers so that damaged links end the check.
bool TBTreeIndex::VerifyKeyPath(const uint8_t* KeyBuffer, int32_t RecordNumber) {
  const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
  if (root == 0) return false;
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, root)) return false;
  for (int level = 1; IsInteriorPage(page->PageType()); ++level) {
    if (level > kMaxIndexLevels || page->NumberOfKeys() == 0) return false;
    const uint16_t k = FindLastLessOrEqual(*page, KeyBuffer, FState.KeySize);
    // Copied because fetching the child gives the parent page back.
    const std::vector<uint8_t> separator(page->GetKey(k), page->GetKey(k) + FState.KeySize);
    const int32_t child = page->GetRecordNumber(k);
    if (child <= 0 || child > FPages.PhysicalPagesUsed() || !page.Get(FState.IndexPos, child)) return false;
    if (page->NumberOfKeys() == 0 || Compare(page->GetKey(1), separator.data()) != 0) return false;
  }
  const uint16_t k = LastLessOrEqual(FKeys, *page, KeyBuffer, FState.KeySize);
  // With equal keys in the leaf, the last of them must carry RecordNumber.
  return k != 0 && Compare(page->GetKey(k), KeyBuffer) == 0 && page->GetRecordNumber(k) == RecordNumber;
}

bool TBTreeIndex::VerifyIndexPage(int32_t PageNumber, const uint8_t* FirstKey, int64_t ExpectedCount,
                                  int32_t RecordsUsed) {
  // Depth-first with an explicit stack, so that a looping file cannot
  // recurse without bound.
  struct TTask {
    int32_t Page;
    std::vector<uint8_t> FirstKey;
    bool HasFirstKey;
    int64_t Expected;
    int Level;
  };
  std::vector<TTask> tasks;
  tasks.push_back({PageNumber,
                   FirstKey != nullptr ? std::vector<uint8_t>(FirstKey, FirstKey + FState.KeySize)
                                       : std::vector<uint8_t>{},
                   FirstKey != nullptr, ExpectedCount, 1});
  int64_t visited = 0;
  TPageHold page(FPages);
  while (!tasks.empty()) {
    TTask task = std::move(tasks.back());
    tasks.pop_back();
    // A tree cannot have more pages than the file, so a loop or a page reached repeatedly ends
    // here.
    if (task.Level > kMaxIndexLevels || ++visited > int64_t(FPages.PhysicalPagesUsed())) return false;
    if (task.Page <= 0 || task.Page > FPages.PhysicalPagesUsed()) return false;
    if (!page.Get(FState.IndexPos, task.Page) || page->NumberOfKeys() == 0) return false;
    if (task.HasFirstKey && Compare(page->GetKey(1), task.FirstKey.data()) != 0) return false;
    const uint16_t count = page->NumberOfKeys();
    if (IsLeafPage(page->PageType())) {
      // The counter is wider than count: a 16-bit k could never exceed 65535 and the loop would
      // not end.
      for (uint32_t k = 1; k <= count; ++k) {
        const int32_t record = page->GetRecordNumber(uint16_t(k));
        if (record <= 0 || record > RecordsUsed) return false;
      }
    } else if (IsInteriorPage(page->PageType())) {
      for (uint32_t k = 1; k <= count; ++k) {
        const uint8_t* key = page->GetKey(uint16_t(k));
        // Each child takes along what its parent claims about it, since the parent is no longer
        // held when the child is checked.
        tasks.push_back({page->GetRecordNumber(uint16_t(k)), std::vector<uint8_t>(key, key + FState.KeySize),
                         true, page->GetLowerKeyCount(uint16_t(k)), task.Level + 1});
      }
    } else {
      return false;
    }
    // If the parent's entry recorded 12 keys, this page must total 12; the starting page is held
    // to ExpectedCount.
    if (!FState.NoKeyStatistics && page->TotalLowerKeyCount() != task.Expected) return false;
  }
  return true;
}

}  // namespace corvane
