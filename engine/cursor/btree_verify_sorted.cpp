// The repair check of sorted record keys against the leaves of an index,
// in one walk of the tree instead of one descent per record.
#include <vector>

#include "engine/cursor/btree_index.h"

namespace corvane {

bool TBTreeIndex::VerifySortedKeys(const std::vector<TSortedKey>& Keys) {
  if (Keys.empty()) return true;
  // Two records of one key: a descent finds the same entry for both.
  for (size_t i = 1; i < Keys.size(); ++i)
    if (Compare(Keys[i - 1].Key, Keys[i].Key) == 0) return false;
  const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
  if (root <= 0) return false;

  struct TVisit {
    int32_t Page;
    std::vector<uint8_t> FirstKey;  // empty for the root
    int Depth;
  };
  std::vector<TVisit> stack{{root, {}, 1}};
  const int64_t limit = int64_t(FPages.PhysicalPagesUsed()) + 1;
  int64_t visited = 0;
  std::vector<uint8_t> previous;
  size_t next = 0;        // the record key being looked for
  int32_t last_equal = 0;  // number of the last entry equal to it so far
  bool matched = false;
  TPageHold page(FPages);
  while (!stack.empty()) {
    TVisit visit = std::move(stack.back());
    stack.pop_back();
    if (visit.Page <= 0 || visit.Page > FPages.PhysicalPagesUsed()) return false;
    if (visit.Depth > kMaxIndexLevels || ++visited > limit) return false;
    if (!page.Get(FState.IndexPos, visit.Page)) return false;
    const uint8_t type = page->PageType();
    const uint16_t count = page->NumberOfKeys();
    if (count == 0 || (!IsInteriorPage(type) && !IsLeafPage(type))) return false;
    if (!visit.FirstKey.empty() && Compare(page->GetKey(1), visit.FirstKey.data()) != 0) return false;
    if (IsInteriorPage(type)) {
      for (uint16_t k = count; k >= 1; --k) {
        const uint8_t* key = page->GetKey(k);
        stack.push_back({page->GetRecordNumber(k), std::vector<uint8_t>(key, key + FState.KeySize), visit.Depth + 1});
      }
      continue;
    }
    for (uint16_t k = 1; k <= count; ++k) {
      const uint8_t* key = page->GetKey(k);
      if (!previous.empty() && Compare(previous.data(), key) > 0) return false;
      previous.assign(key, key + FState.KeySize);
      while (next < Keys.size()) {
        const int r = Compare(key, Keys[next].Key);
        if (r < 0) break;
        if (r == 0) {
          last_equal = page->GetRecordNumber(k);
          matched = true;
          break;
        }
        // Past the key looked for: it was found, as the last of its run.
        if (!matched || last_equal != Keys[next].Number) return false;
        ++next;
        matched = false;
      }
    }
  }
  if (next >= Keys.size()) return true;
  return matched && last_equal == Keys[next].Number && next + 1 == Keys.size();
}

}  // namespace corvane
