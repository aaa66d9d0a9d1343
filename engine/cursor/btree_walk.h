// Pieces shared by the B-tree walks: in-page binary searches over key
// images, the root check, and the bound on restarts of a walk.
//
// Threads: as the walk that uses them.
#pragma once

#include <cstdint>

#include "engine/cursor/btree_pages.h"
#include "engine/storage/key_encoding.h"

namespace corvane {

// The last entry whose key is <= Key over Length bytes; 0 when every key
// is greater or the page is empty.
inline uint16_t LastLessOrEqual(const TKeyImageComparer& keys, const TPage& page, const uint8_t* key,
                                uint32_t length) {
  int32_t lo = 1, hi = page.NumberOfKeys(), found = 0;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (keys.CompareKeys(page.GetKey(uint16_t(mid)), key, length) <= 0) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return uint16_t(found);
}

// The first entry whose key is >= Key over Length bytes; NumberOfKeys + 1
// when every key is smaller.
inline uint16_t FirstGreaterOrEqual(const TKeyImageComparer& keys, const TPage& page, const uint8_t* key,
                                    uint32_t length) {
  int32_t lo = 1, hi = page.NumberOfKeys(), found = page.NumberOfKeys() + 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (keys.CompareKeys(page.GetKey(uint16_t(mid)), key, length) >= 0) {
      found = mid;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return uint16_t(found);
}

// A root must be a root page (type 0 or 3) holding entries.
inline void CheckRoot(const TBTreePages& pages, const TPage& root) {
  if ((root.PageType() != ptRootInterior && root.PageType() != ptRootLeaf) || root.NumberOfKeys() == 0)
    pages.RaiseCorrupt();
}

// Counts the restarts of one walk. A walk restarts when the table changed
// under it or when it met a sibling without entries; when the update stamp
// has not moved since the previous restart, the third restart raises 8965,
// so that a damaged file cannot keep a reader spinning.
class TBTreeRestarts {
 public:
  static constexpr int kMaxUnchangedRestarts = 3;
  explicit TBTreeRestarts(const TBTreePages& pages) : FPages(pages), FStamp(pages.UpdateStamp()) {}
  void Restart() {
    const int32_t stamp = FPages.UpdateStamp();
    if (stamp != FStamp) {
      FStamp = stamp;
      FUnchanged = 0;
    }
    if (++FUnchanged >= kMaxUnchangedRestarts) FPages.RaiseCorrupt();
  }

 private:
  const TBTreePages& FPages;
  int32_t FStamp;
  int FUnchanged = 0;
};

}  // namespace corvane
