// TBTreePages: what the B-tree walks of a cursor need of the shared table
// that owns the index file: held pages, root numbers, the free-page chain,
// the update stamp that tells a changed table, and the error context.
//
// TIndexFilePages answers them straight from an index file (tests, tools,
// and any owner without a shared table); the shared table answers them
// through its own page calls. TPageHold gives a held page back on every
// path.
//
// Threads: used by the thread that runs the cursor operation, under the
// table lock that operation holds.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/storage/engine_error.h"
#include "engine/storage/index_file.h"
#include "engine/storage/page.h"

namespace corvane {

class TBTreePages {
 public:
  virtual ~TBTreePages() = default;
  // The page page_num of the index at index_pos, held. False when the
  // table was found changed while the cache filled: give back what is
  // held and start the walk again.
  virtual bool GetPage(int32_t index_pos, int32_t page_num, TPage*& page) = 0;
  virtual void PutPage(TPage* page) = 0;
  virtual int32_t GetRootPageNumber(uint8_t index_pos) const = 0;
  virtual void SetRootPageNumber(uint8_t index_pos, int32_t value) = 0;
  // The head of the free chain, or the page after the last when it is empty.
  virtual int32_t GetNextFreePageNumber() const = 0;
  virtual void SetNextFreePageNumber(int32_t value) = 0;
  // Pages the index file holds (free ones included).
  virtual int32_t PhysicalPagesUsed() const = 0;
  // Moves whenever any file of the table is written.
  virtual int32_t UpdateStamp() const = 0;
  virtual TErrorContext ErrorContext() const = 0;
  // A private page initialised for index_pos, in no cache list.
  virtual std::unique_ptr<TPage> CreatePage(int32_t index_pos) = 0;
  [[noreturn]] void RaiseCorrupt() const { RaiseError(CORVANE_INDEXCORRUPT, ErrorContext()); }
};

class TIndexFilePages : public TBTreePages {
 public:
  explicit TIndexFilePages(TIndexFile& file, TDataCursor* cursor = nullptr) : FFile(file), FCursor(cursor) {}
  bool GetPage(int32_t index_pos, int32_t page_num, TPage*& page) override {
    return FFile.GetPage(FCursor, index_pos, page_num, page);
  }
  void PutPage(TPage* page) override { FFile.PutBuffer(page); }
  int32_t GetRootPageNumber(uint8_t index_pos) const override { return FFile.GetRootPageNumber(index_pos); }
  void SetRootPageNumber(uint8_t index_pos, int32_t value) override { FFile.SetRootPageNumber(index_pos, value); }
  int32_t GetNextFreePageNumber() const override { return FFile.GetNextFreePageNumber(); }
  void SetNextFreePageNumber(int32_t value) override { FFile.SetNextFreePageNumber(value); }
  int32_t PhysicalPagesUsed() const override { return FFile.BlocksInUse(); }
  int32_t UpdateStamp() const override { return FFile.CurrentUpdateStamp(); }
  TErrorContext ErrorContext() const override { return FFile.ErrorContext(); }
  std::unique_ptr<TPage> CreatePage(int32_t index_pos) override { return FFile.CreatePage(index_pos); }

 private:
  TIndexFile& FFile;
  TDataCursor* FCursor;
};

// A held page, given back when the hold ends or takes another page.
class TPageHold {
 public:
  explicit TPageHold(TBTreePages& pages) : FPages(pages) {}
  ~TPageHold() { Release(); }
  TPageHold(const TPageHold&) = delete;
  TPageHold& operator=(const TPageHold&) = delete;

  // False (nothing held) when the table changed.
  bool Get(int32_t index_pos, int32_t page_num) {
    Release();
    return FPages.GetPage(index_pos, page_num, FPage);
  }
  // As Get, where a changed table cannot be: raises 8965 instead.
  void MustGet(int32_t index_pos, int32_t page_num) {
    if (page_num <= 0 || !Get(index_pos, page_num)) FPages.RaiseCorrupt();
  }
  void Release() {
    if (FPage != nullptr) FPages.PutPage(FPage);
    FPage = nullptr;
  }
  void Swap(TPageHold& other) { std::swap(FPage, other.FPage); }
  TPage* operator->() const { return FPage; }
  TPage& operator*() const { return *FPage; }
  TPage* Get() const { return FPage; }
  int32_t Number() const { return FPage->Number(); }

 private:
  TBTreePages& FPages;
  TPage* FPage = nullptr;
};

}  // namespace corvane
