// TCursorTablePages: the B-tree walks' access to the index pages of a
// cursor's shared table. Page fetches go through the table's cache with
// the cursor, so that a cache miss takes the cursor's read lock and a
// change found there makes the walk start again.
//
// Threads: the cursor's thread, under the lock its operation holds.
#pragma once

#include "engine/cursor/btree_pages.h"
#include "engine/storage/data_table.h"

namespace corvane {

class TCursorTablePages : public TBTreePages {
 public:
  TCursorTablePages(TDataTable& Table, TDataCursor* Cursor) : FTable(Table), FCursor(Cursor) {}
  bool GetPage(int32_t index_pos, int32_t page_num, TPage*& page) override {
    return FTable.GetPage(FCursor, index_pos, page_num, page);
  }
  void PutPage(TPage* page) override { FTable.PutPage(page); }
  int32_t GetRootPageNumber(uint8_t index_pos) const override { return FTable.GetRootPageNumber(index_pos); }
  void SetRootPageNumber(uint8_t index_pos, int32_t value) override { FTable.SetRootPageNumber(index_pos, value); }
  int32_t GetNextFreePageNumber() const override { return FTable.GetNextFreePageNumber(); }
  void SetNextFreePageNumber(int32_t value) override { FTable.SetNextFreePageNumber(value); }
  int32_t PhysicalPagesUsed() const override { return FTable.PhysicalPagesUsed(); }
  int32_t UpdateStamp() const override { return FTable.LastDataUpdateStamp(); }
  TErrorContext ErrorContext() const override { return FTable.ErrorContext(); }
  std::unique_ptr<TPage> CreatePage(int32_t index_pos) override { return FTable.CreatePage(index_pos); }

 private:
  TDataTable& FTable;
  TDataCursor* FCursor;
};

}  // namespace corvane
