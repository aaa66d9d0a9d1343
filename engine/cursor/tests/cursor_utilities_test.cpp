/*
 * Tests cursor operations on a small Orders table with the amounts 10 to 40: moving one cursor to
 * another's record, discarding a rejected record, and recounting under a callback filter. The
 * fixture builds the table once through a cursor of its own, and OpenOrders then adds more cursors
 * on the same table. The tests compare what a cursor shows through its index, range and filters
 * with the records known to be there. Orders has to run before OpenOrders, which expects the table
 * to exist.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cursor_table_support.h"

namespace corvane {
namespace {

constexpr uint16_t kAmount = 3;

class CursorUtilities : public CursorTableTest {
 protected:
  // The key size is computed from the field definitions instead of being written down. The field
  // list is static, so the lambda can use it without a capture; field numbers start at 1, so
  // Amount, number 3, is fields[2].
  static TIndexDefinition ByAmount() {
    TIndexDefinition d;
    d.IndexName = "ByAmount";
    d.KeyFieldCount = 1;
    d.KeyFields[0] = kAmount;
    static const std::vector<TFieldDefinition> fields = OrderFields();
    d.KeySize = uint16_t(ComputeIndexKeySize(d, [](uint16_t n) { return &fields[n - 1u]; }));
    return d;
  }
  // Orders 10, 20, 30, 40 with the index ByAmount, on a cursor of its own.
  std::unique_ptr<TDataCursor> Orders(bool exclusive = false) {
    TDataTableCreateParams p;
    p.FieldDefinitions = OrderFields();
    // The order fixes the index positions the tests rely on: the automatic primary index is 0 and
    // ByAmount is 1.
    p.IndexDefinitions = {AutoPrimaryIndexDefinition(), ByAmount()};
    MakeTable("Orders", p);
    auto cursor = OpenOrders(exclusive);
    for (int32_t amount : {10, 20, 30, 40}) Append(*cursor, amount);
    return cursor;
  }
  std::unique_ptr<TDataCursor> OpenOrders(bool exclusive = false) {
    auto cursor = NewCursor("Orders");
    // Exclusive access has to be chosen before the open, which is when it is granted or refused.
    cursor->SetExclusive(exclusive);
    cursor->OpenCursor();
    return cursor;
  }
  // A blank amount comes back as -1, so test data should keep to amounts that are not negative.
  static int32_t AmountOf(TDataCursor& cursor, const uint8_t* record) {
    int32_t v = 0;
    bool blank = false;
    cursor.GetField(kAmount, record, &v, blank);
    return blank ? -1 : v;
  }
  static int32_t CurrentAmount(TDataCursor& cursor) { return AmountOf(cursor, cursor.GetCurrentRecordBuffer()); }
  // The amounts in the cursor's order.
  static std::vector<int32_t> Amounts(TDataCursor& cursor) {
    std::vector<int32_t> amounts;
    std::vector<uint8_t> r(cursor.RecordSize());
    // Starts before the first record, so the first GetNextRecord returns it; any non-zero result
    // ends the loop. The cursor's former position is lost.
    cursor.SetToBegin();
    while (cursor.GetNextRecord(r.data()) == 0) amounts.push_back(AmountOf(cursor, r.data()));
    return amounts;
  }
  static int32_t Filter(TDataCursor& cursor, const char* text) {
    const int32_t h = cursor.AddFilter(nullptr, text, nullptr, false, nullptr, false, true, false, false);
    // A filter that is added but not activated has no effect on the cursor. The handle is returned
    // so that it can be switched off later.
    cursor.ActivateFilter(h);
    return h;
  }
};

// One setup of the target cursor and the outcome expected. Code 0 means the target lands on the
// source's record; any other value is the error it must raise.
struct TSetToCase {
  const char* Index;       // nullptr: physical order
  const char* FilterText;  // nullptr: none
  bool Range;              // ByAmount from 10 to 20
  int32_t SourceRecord;    // the source's position in RecordID order
  uint16_t Code;
};

TEST_F(CursorUtilities, SetToDataCursorFollowsThePeerThroughItsOwnIndexRangeAndFilters) {
  const TSetToCase cases[] = {
      {"", nullptr, false, 3, 0},
      {"ByAmount", nullptr, false, 3, 0},
      {nullptr, nullptr, false, 3, 0},
      {"", "Amount < 25", false, 2, 0},
      {"ByAmount", nullptr, true, 2, 0},
      // The peer's record is one this cursor does not see.
      {"", "Amount < 25", false, 3, CORVANE_RECNOTFOUND},
      {"ByAmount", "Amount < 25", false, 3, CORVANE_RECNOTFOUND},
      {nullptr, "Amount < 25", false, 3, CORVANE_RECNOTFOUND},
      {"ByAmount", nullptr, true, 3, CORVANE_RECNOTFOUND},
  };
  auto source = Orders();
  int32_t n = 0;
  for (const TSetToCase& c : cases) {
    SCOPED_TRACE(++n);
    // A new target for each case, so that no index, filter or range carries over from the one
    // before.
    auto target = OpenOrders();
    if (c.Index)
      target->SetIndexName(c.Index);
    else
      target->SetIndexPos(kPhysicalOrderPos);
    if (c.FilterText) Filter(*target, c.FilterText);
    if (c.Range) {
      std::vector<uint8_t> low(target->RecordSize()), high(target->RecordSize());
      target->InitRecord(low.data());
      target->InitRecord(high.data());
      const int32_t from = 10, to = 20;
      target->PutField(kAmount, low.data(), &from);
      target->PutField(kAmount, high.data(), &to);
      // The range includes both ends: record 2, with amount 20, is found through it, while record
      // 3, with amount 30, is not.
      target->SetRange(false, low.data(), 0, high.data(), 0);
    }
    // Parks the target off the wanted record, so that a match can only come from SetToDataCursor.
    target->SetToBegin();
    const uint8_t index = target->IndexPos();
    ASSERT_TRUE(source->SetToRecordNumber(c.SourceRecord));
    const int32_t wanted = CurrentAmount(*source);
    try {
      target->SetToDataCursor(*source);
      // Reached only if nothing was raised, so a case that expects an error fails here. A case
      // that expects success but raises fails in the handler.
      EXPECT_EQ(c.Code, 0);
      EXPECT_EQ(CurrentAmount(*target), wanted);
      EXPECT_FALSE(target->IsBOF() || target->IsEOF());
      EXPECT_EQ(target->CurRecordNumber(), source->CurRecordNumber());
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, c.Code);
      EXPECT_NE(std::string(e.what()).find("Record not found in the table 'Orders'"), std::string::npos) << e.what();
    }
    // Checked after success and failure alike: the move may not change the target's index, filters
    // or range.
    EXPECT_EQ(target->IndexPos(), index);
    EXPECT_EQ(target->FilterActive(), c.FilterText != nullptr);
    EXPECT_EQ(target->RangeInEffect(), c.Range);
  }
}

TEST_F(CursorUtilities, SetToDataCursorNeedsAPeerOnTheSameTableWithARecord) {
  auto source = Orders();
  auto target = OpenOrders();
  // Past the last record the source has no current record to follow.
  source->SetToEnd();
  EXPECT_EQ(RaisedCode([&] { target->SetToDataCursor(*source); }), CORVANE_RECNOTFOUND);

  MakeTable("Other");
  auto other = NewCursor("Other");
  other->OpenCursor();
  // Orders also has a record with amount 30, so a search by value alone would find one. The
  // refusal shows that the table itself has to match.
  Append(*other, 30);
  other->SetToRecordNumber(1);
  EXPECT_EQ(RaisedCode([&] { target->SetToDataCursor(*other); }), CORVANE_RECNOTFOUND);
  other->CloseCursor(false);
  EXPECT_EQ(RaisedCode([&] { target->SetToDataCursor(*other); }), CORVANE_RECNOTFOUND);
}

TEST_F(CursorUtilities, DiscardRejectedRecordLeavesNoKeyAndFreesTheSlot) {
  auto cursor = Orders(true);
  cursor->SetIndexName("ByAmount");
  TDataTable& table = *cursor->DataTable();
  TRecord* record = nullptr;
  ASSERT_TRUE(table.GetRecord(cursor.get(), 2, false, rdNone, record));
  {
    // Hands the record back when the block ends, also on an exception, and so before the cursor is
    // refreshed below.
    TReleaseGuard put([&] { table.PutRecord(record); });
    // No index rejected it: every index gives up its key.
    cursor->DiscardRejectedRecord(*record, kPhysicalOrderPos);
    EXPECT_EQ(record->Status(), rsFree);
  }
  cursor->RefreshRangeAndFilters();
  EXPECT_EQ(cursor->IndexPos(), 1);
  EXPECT_EQ(cursor->TotalRecordCount(), 3);
  // Both indexes held four keys, one for each record, and each must have lost exactly one.
  for (uint8_t pos = 0; pos <= 1; ++pos) {
    int32_t ic, is, ec, es, keys;
    cursor->GetIndexSpaceStats(pos, ic, is, ec, es, keys);
    EXPECT_EQ(keys, 3) << int(pos);
  }
  EXPECT_EQ(Amounts(*cursor), (std::vector<int32_t>{10, 30, 40}));
  cursor->SetIndexPos(0);
  EXPECT_EQ(Amounts(*cursor), (std::vector<int32_t>{10, 30, 40}));
  // The slot heads the free chain.
  Append(*cursor, 50);
  // The new record takes slot 2, left by amount 20, instead of a fifth slot. It still sorts last
  // in the primary index.
  EXPECT_EQ(cursor->CurRecordNumber(), 2u);
  EXPECT_EQ(Amounts(*cursor), (std::vector<int32_t>{10, 30, 40, 50}));
}

struct TThreshold {
  uint16_t Offset;
  int32_t Below;
};

bool AmountBelow(void* ClientData, TFilterHost*, uint32_t, const uint8_t* RecordBuffer, uint32_t) {
  const auto& t = *static_cast<TThreshold*>(ClientData);
  // The field's first byte is 0 when it is blank, and the value follows it. A blank amount never
  // passes the filter.
  if (RecordBuffer[t.Offset] == 0) return false;
  int32_t amount = 0;
  // Copied with memcpy because the value may start at an address not aligned for an int32_t.
  std::memcpy(&amount, RecordBuffer + t.Offset + 1, sizeof amount);
  return amount < t.Below;
}

TEST_F(CursorUtilities, AnActiveCallbackFilterIsRefreshedByEveryReadLock) {
  auto cursor = Orders();
  EXPECT_FALSE(cursor->HasActiveCallbackFilter());
  // Every amount passes this text filter, so it leaves the counts alone and shows that only a
  // callback filter is reported.
  Filter(*cursor, "Amount > 0");
  EXPECT_FALSE(cursor->HasActiveCallbackFilter());
  TThreshold threshold{cursor->GetFieldDefinition(kAmount)->Offset, 25};
  // The filter works with the address of threshold, so threshold must outlive its use. The new
  // limit set below reaches the callback through it.
  const int32_t h = cursor->AddFilter(&threshold, nullptr, nullptr, false, AmountBelow, false, false, false, false);
  EXPECT_FALSE(cursor->HasActiveCallbackFilter());
  cursor->ActivateFilter(h);
  EXPECT_TRUE(cursor->HasActiveCallbackFilter());
  EXPECT_EQ(cursor->RecordCount(), 2);

  // The table did not change, but the callback answers differently now.
  threshold.Below = 35;
  // The old count stands, since nothing has made the cursor ask the callback again.
  EXPECT_EQ(cursor->RecordCount(), 2);
  cursor->ReadLockTable();
  cursor->ReadUnlockTable();
  // The read lock ran the filter again: 10, 20 and 30 are below 35.
  EXPECT_EQ(cursor->RecordCount(), 3);

  cursor->DeactivateFilter(h);
  EXPECT_FALSE(cursor->HasActiveCallbackFilter());
  EXPECT_EQ(cursor->RecordCount(), 4);
}

}  // namespace
}  // namespace corvane
