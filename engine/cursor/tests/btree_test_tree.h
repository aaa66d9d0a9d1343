// A B-tree over a real index file for the tree tests: an index at
// position 1 with integer keys (flag byte, 4-byte big-endian value, zero
// padding, and the 4-byte record tail when not unique), byte order, page
// read counts, and a checker of the whole structure.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/cursor/btree_index.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/test_folder.h"
#include "engine/storage/tests/test_table_files.h"

namespace corvane {

// Byte order over whole images.
class TByteKeys : public TKeyImageComparer {
 public:
  explicit TByteKeys(uint32_t key_size) : FKeySize(key_size) {}
  int CompareKeys(const uint8_t* a, const uint8_t* b, uint32_t length) const override {
    const int c = std::memcmp(a, b, std::min(length, FKeySize));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  uint32_t FullKeySize() const override { return FKeySize; }

 private:
  uint32_t FKeySize;
};

// Index file pages that count the fetches and can be told to refuse one.
class TCountingPages : public TIndexFilePages {
 public:
  using TIndexFilePages::TIndexFilePages;
  bool GetPage(int32_t index_pos, int32_t page_num, TPage*& page) override {
    ++FReads;
    return TIndexFilePages::GetPage(index_pos, page_num, page);
  }
  int64_t FReads = 0;
};

struct TTreeForm {
  uint16_t KeySize;
  uint8_t Compression;
  bool Unique;
  bool NoKeyStatistics;
  int32_t PageSize;
};

class TTestTree {
 public:
  explicit TTestTree(const TTreeForm& form) : FForm(form), FKeys(form.KeySize) {
    FEngine.Initialize("corvane.lck");
    FTable.FIndexPageSize = form.PageSize;
    FTable.AddField(1, "N", dtInteger);
    FFile.SetFileName(FFolder / "t.idx");
    FFile.CreateFile();
    TIndexDefinition d;
    d.IndexName = "ByN";
    d.KeySize = form.KeySize;
    d.KeyUnique = form.Unique;
    d.KeyCompressionType = form.Compression;
    d.NoKeyStatistics = form.NoKeyStatistics;
    d.KeyFieldCount = 1;
    d.KeyFields[0] = 1;
    FFile.SetIndexDefinition(0, AutoPrimaryIndexDefinition());
    FFile.SetIndexCount(1);
    FFile.SetIndexDefinition(1, d);
    FFile.WriteHeader(true);
    FFile.WriteIndexDefinitions(true);
    FState = {1, form.KeySize, form.Unique, form.NoKeyStatistics, "ByN"};
  }

  // The key image of value (and record, the tail of a non-unique index).
  std::vector<uint8_t> Key(int32_t value, int32_t record = 0) const {
    std::vector<uint8_t> key(FForm.KeySize, 0);
    key[0] = 1;
    const uint32_t v = uint32_t(value) ^ 0x80000000u;
    for (int i = 0; i < 4; ++i) key[size_t(1 + i)] = uint8_t(v >> (24 - 8 * i));
    if (!FForm.Unique) {
      const uint32_t r = uint32_t(record) ^ 0x80000000u;
      for (int i = 0; i < 4; ++i) key[FForm.KeySize - 4u + size_t(i)] = uint8_t(r >> (24 - 8 * i));
    }
    return key;
  }
  TBTreeIndex Tree() { return TBTreeIndex(FPages, FKeys, FState); }
  int32_t Root() const { return FFile.GetRootPageNumber(1); }
  // A copy of the page, so that later fetches cannot move it.
  std::unique_ptr<TPage> Page(int32_t number) {
    TPage* page = nullptr;
    auto copy = FFile.CreatePage(1);
    if (!FFile.GetPage(nullptr, 1, number, page)) {
      ADD_FAILURE() << "page " << number;
      return copy;
    }
    copy->Copy(*page);
    FFile.PutBuffer(page);
    return copy;
  }
  int32_t FreePages() {
    int32_t count = 0;
    for (int32_t p = FFile.Header().NextFreePage; p != 0; p = Page(p)->RightNumber()) ++count;
    return count;
  }
  int Height() {
    int h = 1;
    for (int32_t p = Root(); p != 0 && IsInteriorPage(Page(p)->PageType()); p = Page(p)->GetRecordNumber(1)) ++h;
    return h;
  }

  // Entries per page, level by level from the root: "2 | 3 4 | ...".
  std::string Shape() {
    std::string shape;
    std::vector<int32_t> level;
    if (Root() != 0) level.push_back(Root());
    while (!level.empty()) {
      std::vector<int32_t> next;
      for (int32_t number : level) {
        const std::unique_ptr<TPage> p = Page(number);
        shape += std::to_string(p->NumberOfKeys()) + " ";
        if (IsInteriorPage(p->PageType()))
          for (uint32_t k = 1; k <= p->NumberOfKeys(); ++k) next.push_back(p->GetRecordNumber(uint16_t(k)));
      }
      level = std::move(next);
      if (!level.empty()) shape += "| ";
    }
    if (!shape.empty()) shape.pop_back();
    return shape;
  }

  // Every level chained both ways in order, every separator its child's
  // first key, every count its subtree's keys, keys ascending across the
  // leaves, and every page either in the tree or on the free chain. The
  // leaf keys (with their record numbers) go to Leaves.
  void Check(std::vector<std::pair<std::vector<uint8_t>, int32_t>>& leaves) {
    leaves.clear();
    int32_t pages = 0;
    std::vector<int32_t> level;
    if (Root() != 0) level.push_back(Root());
    bool root_level = true;
    while (!level.empty()) {
      std::vector<int32_t> next;
      std::vector<int64_t> expected;
      for (size_t i = 0; i < level.size(); ++i) {
        const std::unique_ptr<TPage> page = Page(level[i]);
        const TPage& p = *page;
        ++pages;
        ASSERT_GT(p.NumberOfKeys(), 0) << "page " << level[i];
        ASSERT_EQ(p.LeftNumber(), i == 0 ? 0 : level[i - 1]) << "page " << level[i];
        ASSERT_EQ(p.RightNumber(), i + 1 == level.size() ? 0 : level[i + 1]) << "page " << level[i];
        const bool root_type = p.PageType() == ptRootInterior || p.PageType() == ptRootLeaf;
        ASSERT_EQ(root_type, root_level) << "page " << level[i];
        ASSERT_FALSE(p.PageDataOverflowed());
        if (IsLeafPage(p.PageType())) {
          for (uint32_t k = 1; k <= p.NumberOfKeys(); ++k)
            leaves.emplace_back(std::vector<uint8_t>(p.GetKey(uint16_t(k)), p.GetKey(uint16_t(k)) + FForm.KeySize),
                                p.GetRecordNumber(uint16_t(k)));
          continue;
        }
        for (uint32_t k = 1; k <= p.NumberOfKeys(); ++k) {
          const int32_t child = p.GetRecordNumber(uint16_t(k));
          const std::unique_ptr<TPage> c = Page(child);
          ASSERT_GT(c->NumberOfKeys(), 0);
          ASSERT_EQ(std::memcmp(c->GetKey(1), p.GetKey(uint16_t(k)), FForm.KeySize), 0)
              << "separator " << k << " of page " << level[i];
          next.push_back(child);
          expected.push_back(FForm.NoKeyStatistics ? -1 : p.GetLowerKeyCount(uint16_t(k)));
        }
      }
      for (size_t i = 0; i < next.size(); ++i) {
        if (expected[i] >= 0) {
          ASSERT_EQ(SubtreeCount(next[i]), expected[i]) << "count of page " << next[i];
        }
      }
      level = std::move(next);
      root_level = false;
    }
    for (size_t i = 1; i < leaves.size(); ++i)
      ASSERT_LT(std::memcmp(leaves[i - 1].first.data(), leaves[i].first.data(), FForm.KeySize), 0);
    ASSERT_EQ(pages + FreePages(), FFile.BlocksInUse());
  }
  int64_t SubtreeCount(int32_t number) {
    const std::unique_ptr<TPage> p = Page(number);
    return IsLeafPage(p->PageType()) ? p->NumberOfKeys() : p->TotalLowerKeyCount();
  }

  TTreeForm FForm;
  TTestFolder FFolder;
  TDataEngine FEngine;
  TTestTableFiles FTable{FEngine};
  TIndexFile FFile{FEngine, FTable};
  TCountingPages FPages{FFile};
  TByteKeys FKeys;
  TBTreeIndexState FState;
};

}  // namespace corvane
