// Insert, page splits and root growth; the page helpers of the tree.
#include <algorithm>
#include <cstring>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/btree_walk.h"
#include "engine/storage/error_catalogue.h"

namespace corvane {

// Adds keys to the tree in two phases: a descent that only records its path, then the changes
// along that path. FindInsertPath leaves the parent page and the chosen entry of each level in
// FParentPages and FIndexKeyCounters; AddKeyAtPath raises the counts along them and hands the leaf
// to InsertIntoPage. An overflowing page is split and its new right half inserted into the parent
// by the same method, until a page has room or a new root is made. FindKeyExact stands apart: it
// uses none of the path state and starts again from the root when a page has changed.
TBTreeIndex::TBTreeIndex(TBTreePages& Pages, const TKeyImageComparer& Keys, const TBTreeIndexState& State)
    : FPages(Pages), FKeys(Keys), FState(State) {}

// For choosing a child: a key below the first separator still belongs to the first child, so 0
// becomes 1.
uint16_t TBTreeIndex::FindLastLessOrEqual(const TPage& Page, const uint8_t* Key, uint32_t Length) const {
  const uint16_t found = LastLessOrEqual(FKeys, Page, Key, Length);
  if (Page.NumberOfKeys() == 0) FPages.RaiseCorrupt();
  return found == 0 ? 1 : found;
}

// Here 0 keeps its meaning: the key goes before the first entry.
uint16_t TBTreeIndex::CountLessOrEqual(const TPage& Page, const uint8_t* Key) const {
  return LastLessOrEqual(FKeys, Page, Key, FState.KeySize);
}

// Levels count from 1 at the root. A parent number of 0 marks a level without a parent, which
// UpdateParentKey and InsertIntoPage test for.
void TBTreeIndex::ClearPath() {
  FCurIndexLevel = 1;
  FParentPages.fill(0);
  FIndexKeyCounters.fill(0);
}

void TBTreeIndex::EnterChild(TPageHold& Page, int32_t Child) {
  // Taken before MustGet, which makes the same hold refer to the child.
  const int32_t parent = Page.Number();
  // Keeps the level within the path arrays and ends a descent through looping child links.
  if (FCurIndexLevel + 1 > kMaxIndexLevels) FPages.RaiseCorrupt();
  Page.MustGet(FState.IndexPos, Child);
  ++FCurIndexLevel;
  FParentPages[size_t(FCurIndexLevel)] = parent;
}

// --- Entries moved between pages ---

TBTreeIndex::TEntry TBTreeIndex::TakeEntry(const TPage& Page, uint16_t KeyCounter) {
  // The key bytes are copied, so the entry outlives the page hold and later changes to the page.
  const uint8_t* key = Page.GetKey(KeyCounter);
  return {std::vector<uint8_t>(key, key + Page.KeySize()), Page.GetRecordNumber(KeyCounter),
          Page.GetLowerKeyCount(KeyCounter)};
}

void TBTreeIndex::AppendEntry(TPage& Page, const TEntry& Entry) {
  // InsertKey takes the number of entries before the new one and changes it to the new entry's
  // 1-based position, which the two setters then use.
  uint16_t at = Page.NumberOfKeys();
  Page.InsertKey(Entry.Key.data(), at);
  Page.SetRecordNumber(at, Entry.Number);
  Page.SetLowerKeyCount(at, Entry.Count);
}

void TBTreeIndex::PrependEntry(TPage& Page, const TEntry& Entry) {
  uint16_t at = 0;
  Page.InsertKey(Entry.Key.data(), at);
  Page.SetRecordNumber(at, Entry.Number);
  Page.SetLowerKeyCount(at, Entry.Count);
}

std::vector<TBTreeIndex::TEntry> TBTreeIndex::Entries(const TPage& Page) {
  std::vector<TEntry> entries;
  entries.reserve(Page.NumberOfKeys());
  // The counter is wider than the key count, so it cannot wrap at 65535 entries.
  for (uint32_t k = 1; k <= Page.NumberOfKeys(); ++k) entries.push_back(TakeEntry(Page, uint16_t(k)));
  return entries;
}

// Replaces the page's entries with the half-open span First to Last, counted from 0.
void TBTreeIndex::SetEntries(TPage& Page, const std::vector<TEntry>& Entries, size_t First, size_t Last) {
  Page.SetNumberOfKeys(0);
  for (size_t i = First; i < Last; ++i) AppendEntry(Page, Entries[i]);
  Page.RecalcPageCompressedSize();
  Page.SetDirty(true);
}

// --- Free chain ---

void TBTreeIndex::NewPage(TPageHold& Page) {
  const int32_t number = FPages.GetNextFreePageNumber();
  // One past the last used page means the chain is empty: with 40 pages used, 41 is a page at the
  // end of the file, while 17 is the chain's head.
  const bool from_chain = number != FPages.PhysicalPagesUsed() + 1;
  Page.MustGet(FState.IndexPos, number);
  // A free page keeps the number of the next one as its right link; it must be read before
  // Initialize prepares the page for use.
  if (from_chain) FPages.SetNextFreePageNumber(Page->RightNumber());
  Page->Initialize(FState.IndexPos);
  Page->SetDirty(true);
}

void TBTreeIndex::FreePage(TPageHold& Page) {
  int32_t head = FPages.GetNextFreePageNumber();
  // One past the end is no freed page, so the chain ends with 0 instead.
  if (head == FPages.PhysicalPagesUsed() + 1) head = 0;
  Page->SetNumberOfKeys(0);
  Page->SetPageType(ptRootInterior);
  Page->SetLeftNumber(0);
  Page->SetRightNumber(head);
  Page->RecalcPageCompressedSize();
  Page->SetDirty(true);
  FPages.SetNextFreePageNumber(Page.Number());
  Page.Release();
}

// --- Insert ---

void TBTreeIndex::AddKey(const uint8_t* KeyBuffer, int32_t RecordNumber) {
  // The answer is ignored: an equal key does not stop the insert.
  FindInsertPath(KeyBuffer);
  AddKeyAtPath(KeyBuffer, RecordNumber);
}

uint16_t TBTreeIndex::InsertSearch(const TPage& Page, const uint8_t* Key) const {
  // Keys added in ascending order go after the last entry of every page of
  // the right edge: one comparison answers what the search would.
  const uint16_t last = Page.NumberOfKeys();
  // An equal key also goes after the last entry, just as the search would place it. With last
  // entry 30 and Key 35 on a page of three, the answer is 3.
  if (last > 0 && Page.RightNumber() == 0 && Compare(Page.GetKey(last), Key) <= 0) return last;
  return LastLessOrEqual(FKeys, Page, Key, FState.KeySize);
}

bool TBTreeIndex::FindInsertPath(const uint8_t* KeyBuffer) {
  ClearPath();
  FPathLeaf = 0;
  const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
  if (root == 0) return false;
  TPageHold page(FPages);
  page.MustGet(FState.IndexPos, root);
  while (IsInteriorPage(page->PageType())) {
    if (page->NumberOfKeys() == 0) FPages.RaiseCorrupt();
    // A key below every separator goes into the first child; the separators are lowered later by
    // UpdateParentKey.
    const uint16_t k = std::max<uint16_t>(InsertSearch(*page, KeyBuffer), 1);
    FIndexKeyCounters[size_t(FCurIndexLevel)] = k;
    EnterChild(page, page->GetRecordNumber(k));
  }
  if (!IsLeafPage(page->PageType())) FPages.RaiseCorrupt();
  // Unlike on the interior pages, 0 is kept here, so that the key can become the leaf's first
  // entry.
  const uint16_t k = InsertSearch(*page, KeyBuffer);
  FIndexKeyCounters[size_t(FCurIndexLevel)] = k;
  FPathLeaf = page.Number();
  return k != 0 && Compare(page->GetKey(k), KeyBuffer) == 0;
}

void TBTreeIndex::AddKeyAtPath(const uint8_t* KeyBuffer, int32_t RecordNumber) {
  TPageHold page(FPages);
  // The first key of an index makes a single page that is both root and leaf.
  if (FPathLeaf == 0) {
    NewPage(page);
    page->SetPageType(ptRootLeaf);
    uint16_t at = 0;
    page->InsertKey(KeyBuffer, at);
    page->SetRecordNumber(at, RecordNumber);
    page->AdjustPageKeyCompression(at, true, false);
    FPages.SetRootPageNumber(FState.IndexPos, page.Number());
    return;
  }
  // The interior page of level L is the parent of level L + 1.
  for (int level = 1; level < FCurIndexLevel; ++level) {
    page.MustGet(FState.IndexPos, FParentPages[size_t(level) + 1]);
    // The subtree gains one leaf key. Should the child split afterwards, InsertIntoPage overwrites
    // this count with what the left half holds.
    page->IncLowerKeyCount(FIndexKeyCounters[size_t(level)]);
  }
  page.MustGet(FState.IndexPos, FPathLeaf);
  InsertIntoPage(page, KeyBuffer, RecordNumber, 0);
}

// A parent's own first key changes only if its entry 1 changes, so the climb stops after the first
// entry that is not 1. A new lowest key 5 under entry 1 with separator 10 makes that separator 5
// and goes on up; under entry 3 it changes one page.
void TBTreeIndex::UpdateParentKey(const uint8_t* Key) {
  TPageHold parent(FPages);
  for (int level = FCurIndexLevel; level > 1 && FParentPages[size_t(level)] != 0; --level) {
    parent.MustGet(FState.IndexPos, FParentPages[size_t(level)]);
    uint16_t k = FIndexKeyCounters[size_t(level - 1)];
    if (k == 0) k = 1;
    parent->UpdateKey(Key, k);
    if (k != 1) break;
  }
}

void TBTreeIndex::InsertIntoPage(TPageHold& Page, const uint8_t* Key, int32_t Number, int32_t Count) {
  // A reference into the path: InsertKey turns it from the number of entries before the key into
  // the key's position.
  uint16_t& at = FIndexKeyCounters[size_t(FCurIndexLevel)];
  if (at > Page->NumberOfKeys()) FPages.RaiseCorrupt();
  Page->InsertKey(Key, at);
  Page->SetRecordNumber(at, Number);
  Page->SetLowerKeyCount(at, Count);
  Page->AdjustPageKeyCompression(at, true, false);
  if (at == 1 && FParentPages[size_t(FCurIndexLevel)] != 0) UpdateParentKey(Key);
  if (!Page->PageDataOverflowed()) return;

  // Must be read before SplitPage, which gives both halves a non-root type.
  const bool was_root = Page->PageType() == ptRootInterior || Page->PageType() == ptRootLeaf;
  TPageHold right(FPages);
  NewPage(right);
  SplitPage(Page, right);
  // The left key stays empty because the parent already has that separator; only a new root needs
  // it, and takes it from the page.
  const TEntry left_entry{{}, Page.Number(), int32_t(Page->TotalLowerKeyCount())};
  const TEntry right_entry = {TakeEntry(*right, 1).Key, right.Number(), int32_t(right->TotalLowerKeyCount())};

  if (was_root) {
    if (FCurIndexLevel != 1) RaiseError(CORVANE_TABLEFULL, FPages.ErrorContext());
    TPageHold root(FPages);
    NewPage(root);
    root->SetPageType(ptRootInterior);
    AppendEntry(*root, {TakeEntry(*Page, 1).Key, left_entry.Number, left_entry.Count});
    AppendEntry(*root, right_entry);
    root->RecalcPageCompressedSize();
    FPages.SetRootPageNumber(FState.IndexPos, root.Number());
    return;
  }
  const int32_t parent_number = FParentPages[size_t(FCurIndexLevel)];
  // What the parent needs is already copied, so both halves are released before the recursion
  // climbs.
  Page.Release();
  right.Release();
  TPageHold parent(FPages);
  parent.MustGet(FState.IndexPos, parent_number);
  // Makes the path counter name the parent's entry for the left half, so the right half lands
  // directly after it. A leaf of 101 keys split under entry 2 leaves count 51 there and puts count
  // 50 at entry 3.
  --FCurIndexLevel;
  parent->SetLowerKeyCount(FIndexKeyCounters[size_t(FCurIndexLevel)], left_entry.Count);
  InsertIntoPage(parent, right_entry.Key.data(), right_entry.Number, right_entry.Count);
  ++FCurIndexLevel;
}

void TBTreeIndex::SplitPage(TPageHold& P, TPageHold& Q) {
  const bool interior = IsInteriorPage(P->PageType());
  const uint8_t type = interior ? ptInterior : ptLeaf;
  P->SetPageType(type);
  Q->SetPageType(type);
  const uint16_t count = P->NumberOfKeys();
  // The left page keeps the odd entry: of 7, 4 stay and 3 move.
  const uint16_t keep = uint16_t(count - count / 2);
  // Moved entry by entry straight from page to page, without a copy of each.
  for (uint32_t k = keep + 1u; k <= count; ++k) {
    uint16_t at = Q->NumberOfKeys();
    Q->InsertKey(P->GetKey(uint16_t(k)), at);
    Q->SetRecordNumber(at, P->GetRecordNumber(uint16_t(k)));
    Q->SetLowerKeyCount(at, P->GetLowerKeyCount(uint16_t(k)));
  }
  P->SetNumberOfKeys(keep);

  // The old right neighbour is read before P's link is replaced, and must point back to Q for the
  // chain to hold in both directions.
  if (const int32_t sibling = P->RightNumber(); sibling != 0) {
    TPageHold s(FPages);
    s.MustGet(FState.IndexPos, sibling);
    s->SetLeftNumber(Q.Number());
    Q->SetRightNumber(sibling);
  }
  P->SetRightNumber(Q.Number());
  Q->SetLeftNumber(P.Number());
  P->SetDirty(true);
  Q->SetDirty(true);
  P->RecalcPageCompressedSize();
  Q->RecalcPageCompressedSize();

  // Halves equal in number can differ in size on compressed leaves. Entries cross the boundary one
  // at a time, P's last to Q's front or Q's first to P's end, which keeps the key order; the
  // giving page keeps at least one.
  if (!interior && P->KeyCompressionType() != kcNone) {
    if (P->PageDataOverflowed()) {
      while (P->PageDataOverflowed() && P->NumberOfKeys() > 1) {
        uint16_t last = P->NumberOfKeys();
        PrependEntry(*Q, TakeEntry(*P, last));
        P->DeleteKey(last);
        P->RecalcPageCompressedSize();
        Q->RecalcPageCompressedSize();
      }
      if (Q->PageDataOverflowed()) FPages.RaiseCorrupt();
    } else {
      while (Q->PageDataOverflowed() && Q->NumberOfKeys() > 1) {
        uint16_t first = 1;
        AppendEntry(*P, TakeEntry(*Q, first));
        Q->DeleteKey(first);
        P->RecalcPageCompressedSize();
        Q->RecalcPageCompressedSize();
      }
      if (P->PageDataOverflowed()) FPages.RaiseCorrupt();
    }
  }
  if (P->PageDataOverflowed() || Q->PageDataOverflowed()) FPages.RaiseCorrupt();
}

// --- Exact search ---

bool TBTreeIndex::FindKeyExact(const uint8_t* KeyBuffer) {
  TBTreeRestarts restarts(FPages);
  for (;;) {
    TPageHold page(FPages);
    const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
    if (root == 0) return false;
    bool changed = !page.Get(FState.IndexPos, root);
    if (!changed) CheckRoot(FPages, *page);
    int levels = 0;
    while (!changed && IsInteriorPage(page->PageType())) {
      if (++levels > kMaxIndexLevels) FPages.RaiseCorrupt();
      const uint16_t k = FindLastLessOrEqual(*page, KeyBuffer, FState.KeySize);
      changed = !page.Get(FState.IndexPos, page->GetRecordNumber(k));
    }
    if (changed) {
      // Pages read before and after a change may not fit together, so the whole descent is
      // repeated.
      restarts.Restart();
      continue;
    }
    if (page->NumberOfKeys() == 0) FPages.RaiseCorrupt();
    const uint16_t k = LastLessOrEqual(FKeys, *page, KeyBuffer, FState.KeySize);
    return k != 0 && Compare(page->GetKey(k), KeyBuffer) == 0;
  }
}

void TBTreeIndex::RaiseKeyViolation() const {
  TErrorContext context = FPages.ErrorContext();
  context.IndexName = FState.IndexName.empty() ? std::string("Primary") : FState.IndexName;
  RaiseError(CORVANE_KEYVIOL, context);
}

}  // namespace corvane
