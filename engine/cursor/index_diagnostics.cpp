// Diagnostics of one index of a cursor's table: the page dump and the
// used and free space of its pages, under the table read lock.
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/btree_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_table.h"
#include "engine/storage/index_page.h"
#include "engine/storage/page.h"

namespace corvane {

namespace {

constexpr const char* kLineBreak = "\r\n";

// Visits the pages of a tree, each page before its children (Pre) or after
// them (!Pre); a page that cannot be read ends its own part only. A page
// met more often than the file has pages ends the walk.
template <typename F>
void WalkIndexPages(TDataTable& Table, TDataCursor* Cursor, uint8_t Pos, bool Pre, F&& Visit) {
  const int32_t root = Table.GetRootPageNumber(Pos);
  if (root <= 0) return;
  TIndexFilePages pages(Table.IndexFile(), Cursor);
  std::vector<std::pair<int32_t, bool>> stack{{root, false}};
  // A sound tree pops a leaf once and an interior page at most twice, so double the pages used is
  // enough: 10 pages allow 22 pops. Page links that form a loop run out of budget instead of
  // walking forever.
  int64_t budget = int64_t(Table.PhysicalPagesUsed()) * 2 + 2;
  while (!stack.empty() && budget-- > 0) {
    auto [number, expanded] = stack.back();
    stack.pop_back();
    TPageHold page(pages);
    try {
      // The continue drops only this entry; its siblings are still on the stack and get their
      // turn.
      if (number <= 0 || !page.Get(Pos, number)) continue;
    } catch (const ECorvaneEngineError&) {
      continue;
    }
    const bool interior = IsInteriorPage(page->PageType());
    if (expanded || !interior) {
      // A leaf is visited on its first pop in either order. An interior page gets here only on its
      // second pop, after its children.
      if (!Pre || !interior) Visit(*page);
      continue;
    }
    if (Pre) Visit(*page);
    // The page goes back beneath its children, marked as expanded, so it comes up again once their
    // subtrees are done.
    if (!Pre) stack.push_back({number, true});
    // Pushed from last to first because the stack reverses them: entries 3, 2, 1 pop as 1, 2, 3.
    for (uint16_t k = page->NumberOfKeys(); k >= 1; --k) stack.push_back({page->GetRecordNumber(k), false});
  }
}

// The table read lock and the index selected for a scope; the cursor's
// index is selected again at the end.
class TIndexReadScope {
 public:
  // The cursor's index is remembered before SelectIndex changes it. FUnlock is declared before
  // FRestore and so destroyed after it, which puts the index back while the read lock is still
  // held. A cursor with no index chosen yet ends on index 0.
  TIndexReadScope(TDataCursor& Cursor, TDataTable& Table, uint8_t Pos)
      : FUnlock([&Table] { Table.ReadUnlockTable(); }), FSaved(Cursor.IndexPos()) {
    Table.ReadLockTable();
    Cursor.SelectIndex(Pos);
    FRestore = std::make_unique<TReleaseGuard>([&Cursor, saved = FSaved] {
      Cursor.SelectIndex(saved == kNoIndexChosenPos ? 0 : saved);
    });
  }
  // Keeps the order of destruction: first the index, then the lock.
  void Release() {
    FRestore->Release();
    FUnlock.Release();
  }

 private:
  TReleaseGuard FUnlock;
  uint8_t FSaved;
  std::unique_ptr<TReleaseGuard> FRestore;
};

const char* PageHeading(uint8_t PageType) {
  switch (PageType) {
    case ptRootInterior:
      return "Root Page # ";
    case ptInterior:
      return "Internal Page # ";
    case ptLeaf:
      return "External Page # ";
    default:
      return "Root/External Page # ";
  }
}

}  // namespace

// Walks parents before children, so the text starts at the root. The scope must come first, since
// KeySize below is that of the selected index. An empty index gives an empty text.
std::string TDataCursor::DumpIndex(uint8_t IndexPosToDump) {
  TDataTable& table = Table();
  TIndexReadScope scope(*this, table, IndexPosToDump);
  const std::string rule(30, '=');
  std::string text;
  WalkIndexPages(table, this, IndexPosToDump, true, [&](const TPage& page) {
    // Text gathered before an error on a page is still appended below, and the walk goes on with
    // the next page.
    std::string part;
    try {
      part += std::string(kLineBreak) + kLineBreak + PageHeading(page.PageType()) + std::to_string(page.Number());
      part += kLineBreak + rule + kLineBreak + "Key Count: " + std::to_string(page.NumberOfKeys());
      part += std::string(kLineBreak) + "Total Page Size: " + std::to_string(page.CompressedSize());
      part += kLineBreak + rule + kLineBreak;
      for (uint16_t k = 1; k <= page.NumberOfKeys(); ++k) {
        const uint8_t* key = page.GetKey(k);
        // The key is shown as text up to its first zero byte: 41 42 00 43 prints AB, and a key
        // that starts with zero prints nothing.
        size_t length = 0;
        while (length < KeySize() && key[length] != 0) ++length;
        part.append(reinterpret_cast<const char*>(key), length);
        // On an interior page this number is the child page, on a leaf the record.
        part += std::string(kLineBreak) + kLineBreak + "Row/Page Pointer: " + std::to_string(page.GetRecordNumber(k));
        part += std::string(kLineBreak) + kLineBreak;
      }
    } catch (const ECorvaneEngineError&) {
    }
    text += part;
  });
  scope.Release();
  return text;
}

void TDataCursor::GetIndexFreeSpaceStats(uint8_t IndexPosToCheck, int32_t& InternalCount, int32_t& InternalSpace,
                                         int32_t& ExternalCount, int32_t& ExternalSpace) {
  // Cleared first, so an index without a root page reports zeros.
  InternalCount = InternalSpace = ExternalCount = ExternalSpace = 0;
  TDataTable& table = Table();
  TIndexReadScope scope(*this, table, IndexPosToCheck);
  const int32_t buffer = table.IndexPageBufferSize();
  const int32_t key_size = KeySize();
  const bool compressed = KeyCompressionType() != kcNone;
  // Entries a leaf holds uncompressed, at four bytes beyond the key: a 4000-byte buffer and
  // 16-byte keys give 200.
  const int32_t capacity = buffer / (key_size + 4);
  WalkIndexPages(table, this, IndexPosToCheck, false, [&](const TPage& page) {
    const int32_t entries = page.NumberOfKeys();
    if (IsInteriorPage(page.PageType())) {
      ++InternalCount;
      // An interior entry takes eight bytes beyond the key, so 100 entries with 16-byte keys use
      // 2400 of 4000 bytes and leave 1600.
      InternalSpace += buffer - entries * (key_size + 8);
    } else {
      ++ExternalCount;
      // More entries than the capacity fit only through compression, and the plain formula would
      // turn negative: 250 entries at 20 bytes need 5000 of 4000. Up to the capacity the
      // uncompressed size counts, even in a compressed index.
      ExternalSpace += compressed && entries > capacity ? buffer - page.CompressedSize()
                                                        : buffer - entries * (key_size + 4);
    }
  });
  scope.Release();
}

void TDataCursor::GetIndexSpaceStats(uint8_t IndexPosToCheck, int32_t& InternalCount, int32_t& InternalSpace,
                                     int32_t& ExternalCount, int32_t& ExternalSpace, int32_t& KeyCount) {
  InternalCount = InternalSpace = ExternalCount = ExternalSpace = KeyCount = 0;
  TDataTable& table = Table();
  TIndexReadScope scope(*this, table, IndexPosToCheck);
  const int32_t key_size = KeySize();
  const bool compressed = KeyCompressionType() != kcNone;
  WalkIndexPages(table, this, IndexPosToCheck, false, [&](const TPage& page) {
    const int32_t entries = page.NumberOfKeys();
    if (IsInteriorPage(page.PageType())) {
      ++InternalCount;
      InternalSpace += entries * (key_size + 8);
    } else {
      ++ExternalCount;
      // Unlike the free space figures, this takes the compressed size for every leaf of a
      // compressed index, however few its entries.
      ExternalSpace += compressed ? page.CompressedSize() : entries * (key_size + 4);
      // Only leaf entries count as keys, since interior entries lead to pages and would count keys
      // twice.
      KeyCount += entries;
    }
  });
  scope.Release();
}

}  // namespace corvane
