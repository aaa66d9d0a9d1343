// Delete, interior merges and borrowing, root collapse, and key changes.
#include <vector>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/btree_walk.h"

namespace corvane {

// Takes a key out of the tree and repairs the tree upwards from the leaf. RemoveKey descends from
// the root, noting for each level the chosen entry and the parent page, then lowers the key counts
// along that path and hands the leaf to DeleteFromPage. That method calls itself on the parent
// when a leaf empties, while interior pages that run short are merged or refilled by
// RebalanceInterior. The path arrays are read at FCurIndexLevel, which therefore has to match the
// page being worked on.
void TBTreeIndex::RemoveKey(const uint8_t* KeyBuffer) {
  // One descent finds the key and remembers its path; nothing changes until
  // the leaf is found to hold the key. A page that shows the table changed
  // restarts the descent, as the exact search does.
  TBTreeRestarts restarts(FPages);
  TPageHold page(FPages);
  for (;;) {
    ClearPath();
    const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
    if (root <= 0) FPages.RaiseCorrupt();
    bool changed = !page.Get(FState.IndexPos, root);
    if (!changed) CheckRoot(FPages, *page);
    while (!changed && IsInteriorPage(page->PageType())) {
      const uint16_t k = FindLastLessOrEqual(*page, KeyBuffer, FState.KeySize);
      FIndexKeyCounters[size_t(FCurIndexLevel)] = k;
      const int32_t parent = page.Number(), child = page->GetRecordNumber(k);
      if (FCurIndexLevel + 1 > kMaxIndexLevels || child <= 0) FPages.RaiseCorrupt();
      changed = !page.Get(FState.IndexPos, child);
      ++FCurIndexLevel;
      FParentPages[size_t(FCurIndexLevel)] = parent;
    }
    if (!changed) break;
    restarts.Restart();
  }
  const uint16_t k = LastLessOrEqual(FKeys, *page, KeyBuffer, FState.KeySize);
  // The search gives the last key not greater than the wanted one, so a missing key shows as 0 or
  // as an unequal key. This is tested before the first count is lowered.
  if (!IsLeafPage(page->PageType()) || k == 0 || Compare(page->GetKey(k), KeyBuffer) != 0) FPages.RaiseCorrupt();
  FIndexKeyCounters[size_t(FCurIndexLevel)] = k;
  // The interior page of level L is the parent of level L + 1.
  TPageHold parent(FPages);
  // With the leaf at level 3, this lowers one count in each of the pages at levels 1 and 2.
  for (int level = 1; level < FCurIndexLevel; ++level) {
    parent.MustGet(FState.IndexPos, FParentPages[size_t(level) + 1]);
    parent->DecLowerKeyCount(FIndexKeyCounters[size_t(level)]);
  }
  parent.Release();
  DeleteFromPage(page);
}

void TBTreeIndex::ModifyKey(const uint8_t* OldKeyBuffer, const uint8_t* NewKeyBuffer, int32_t RecordNumber) {
  // RemoveKey raises before any change when the old key is missing.
  RemoveKey(OldKeyBuffer);
  AddKey(NewKeyBuffer, RecordNumber);
}

void TBTreeIndex::DeleteFromPage(TPageHold& Page) {
  const size_t level = size_t(FCurIndexLevel);
  uint16_t& at = FIndexKeyCounters[level];
  if (at < 1 || at > Page->NumberOfKeys()) FPages.RaiseCorrupt();
  Page->AdjustPageKeyCompression(at, false, false);
  Page->DeleteKey(at);
  // The parent entry repeats this page's first key, so losing entry 1 changes the parent too. An
  // emptied leaf is skipped because its parent entry is removed further down.
  if (Page->NumberOfKeys() > 0 && at == 1 && FParentPages[level] != 0) {
    const std::vector<uint8_t> first(Page->GetKey(1), Page->GetKey(1) + FState.KeySize);
    UpdateParentKey(first.data());
  }

  if (IsInteriorPage(Page->PageType())) {
    if (FParentPages[level] != 0) {
      if (Page->NumberOfKeys() < Page->MaximumKeys() / 2) RebalanceInterior(Page);
    } else if (Page->NumberOfKeys() == 1) {
      CollapseRoot(Page);
    } else if (Page->NumberOfKeys() == 0) {
      FreePage(Page);
      FPages.SetRootPageNumber(FState.IndexPos, 0);
    }
    return;
  }
  // Leaves are not merged with their neighbours; one with a single key left stays as it is.
  if (Page->NumberOfKeys() > 0) return;
  if (FParentPages[level] == 0) {
    FreePage(Page);
    FPages.SetRootPageNumber(FState.IndexPos, 0);
    return;
  }
  // An empty leaf leaves the chain and its parent.
  const int32_t left = Page->LeftNumber(), right = Page->RightNumber();
  TPageHold sibling(FPages);
  if (right != 0) {
    sibling.MustGet(FState.IndexPos, right);
    sibling->SetLeftNumber(left);
  }
  if (left != 0) {
    sibling.MustGet(FState.IndexPos, left);
    sibling->SetRightNumber(right);
  }
  sibling.Release();
  const int32_t parent_number = FParentPages[level];
  FreePage(Page);
  TPageHold parent(FPages);
  parent.MustGet(FState.IndexPos, parent_number);
  // One level up, the path entry is the one that led to this leaf, so the call removes exactly
  // that entry and may carry on upwards.
  --FCurIndexLevel;
  DeleteFromPage(parent);
  ++FCurIndexLevel;
}

void TBTreeIndex::RebalanceInterior(TPageHold& P) {
  TPageHold parent(FPages);
  parent.MustGet(FState.IndexPos, FParentPages[size_t(FCurIndexLevel)]);
  --FCurIndexLevel;
  struct TLevelRestore {
    int& Level;
    // Puts the level back on each return and also when an exception leaves the method.
    ~TLevelRestore() { ++Level; }
  } restore{FCurIndexLevel};

  const uint16_t j = FIndexKeyCounters[size_t(FCurIndexLevel)];
  const uint16_t parent_keys = parent->NumberOfKeys();
  if (j < 1 || j > parent_keys || parent->GetRecordNumber(j) != P.Number()) FPages.RaiseCorrupt();
  if (parent_keys == 1) return;  // no sibling under this parent
  const uint32_t maximum = P->MaximumKeys();
  TPageHold sibling(FPages);

  // The parent has at least two entries here, so this amounts to j > 1: only a first child turns
  // to its right sibling.
  if (j == parent_keys || j != 1) {
    // Left sibling L, the child of entry j - 1.
    const int32_t left = P->LeftNumber();
    if (left == 0 || parent->GetRecordNumber(uint16_t(j - 1)) != left) FPages.RaiseCorrupt();
    sibling.MustGet(FState.IndexPos, left);
    std::vector<TEntry> all = Entries(*sibling);
    for (TEntry& e : Entries(*P)) all.push_back(std::move(e));
    if (uint32_t(P->NumberOfKeys()) + sibling->NumberOfKeys() < maximum) {
      SetEntries(*sibling, all, 0, all.size());
      const int32_t right = P->RightNumber();
      sibling->SetRightNumber(right);
      // Entry j - 1 takes over P's keys before entry j is deleted. Counts of 300 and 40 become
      // 340, so the parent's total, and the counts above it, stay right.
      parent->SetLowerKeyCount(uint16_t(j - 1), int32_t(sibling->TotalLowerKeyCount()));
      sibling.Release();
      if (right != 0) {
        sibling.MustGet(FState.IndexPos, right);
        sibling->SetLeftNumber(left);
        sibling.Release();
      }
      P->SetLeftNumber(0);
      FreePage(P);
      DeleteFromPage(parent);
    } else {
      // With a maximum of 100, 49 + 50 entries merge above, while 49 + 60 are shared here as 55
      // and 54, leaving both pages at least half full.
      const size_t left_count = (all.size() + 1) / 2;
      SetEntries(*sibling, all, 0, left_count);
      SetEntries(*P, all, left_count, all.size());
      // Only P's first key has changed. As j is above 1, the parent's own first key stays the same
      // and nothing higher up needs a new key.
      parent->UpdateKey(P->GetKey(1), j);
      parent->SetLowerKeyCount(j, int32_t(P->TotalLowerKeyCount()));
      parent->SetLowerKeyCount(uint16_t(j - 1), int32_t(sibling->TotalLowerKeyCount()));
    }
    return;
  }

  // Right sibling R, the child of entry 2.
  const int32_t right = P->RightNumber();
  if (right == 0 || parent->GetRecordNumber(uint16_t(j + 1)) != right) FPages.RaiseCorrupt();
  sibling.MustGet(FState.IndexPos, right);
  std::vector<TEntry> all = Entries(*P);
  for (TEntry& e : Entries(*sibling)) all.push_back(std::move(e));
  if (uint32_t(P->NumberOfKeys()) + sibling->NumberOfKeys() < maximum) {
    // The entries move into the right sibling so that P is the page to go, and the path entry
    // already points at P for the DeleteFromPage call below.
    SetEntries(*sibling, all, 0, all.size());
    const int32_t left = P->LeftNumber();
    sibling->SetLeftNumber(left);
    parent->UpdateKey(sibling->GetKey(1), uint16_t(j + 1));
    parent->SetLowerKeyCount(uint16_t(j + 1), int32_t(sibling->TotalLowerKeyCount()));
    sibling.Release();
    // P is its parent's first child, so a left neighbour belongs to another parent, but the
    // sibling chain runs across parents and must be joined up.
    if (left != 0) {
      sibling.MustGet(FState.IndexPos, left);
      sibling->SetRightNumber(right);
      sibling.Release();
    }
    P->SetLeftNumber(0);
    FreePage(P);
    DeleteFromPage(parent);
  } else {
    const size_t left_count = all.size() / 2;
    SetEntries(*P, all, 0, left_count);
    SetEntries(*sibling, all, left_count, all.size());
    parent->SetLowerKeyCount(j, int32_t(P->TotalLowerKeyCount()));
    parent->UpdateKey(sibling->GetKey(1), uint16_t(j + 1));
    parent->SetLowerKeyCount(uint16_t(j + 1), int32_t(sibling->TotalLowerKeyCount()));
  }
}

void TBTreeIndex::CollapseRoot(TPageHold& Root) {
  TPageHold child(FPages);
  child.MustGet(FState.IndexPos, Root->GetRecordNumber(1));
  child->SetPageType(IsInteriorPage(child->PageType()) ? ptRootInterior : ptRootLeaf);
  child->SetLeftNumber(0);
  child->SetRightNumber(0);
  // The index points at the child before the old root is freed, and the tree is one level lower
  // from here on.
  FPages.SetRootPageNumber(FState.IndexPos, child.Number());
  Root->SetLeftNumber(0);
  FreePage(Root);
}

}  // namespace corvane
