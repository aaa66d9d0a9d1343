// Steps in physical record order: each step hands back the record it
// stands on, over free slots, in both directions, and sees a change that
// another cursor made ahead of it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/cursor/tests/cursor_table_support.h"

namespace corvane {
namespace {

class PhysicalSteps : public CursorTableTest {
 protected:
  PhysicalSteps() {
    MakeTable("Orders");
    Writer = NewCursor("Orders");
    Writer->OpenCursor();
    for (int32_t i = 1; i <= kRecords; ++i) Append(*Writer, i * 10);
    // Every seventh record freed.
    Writer->SetIndexPos(kPhysicalOrderPos);
    std::vector<uint8_t> r(Writer->RecordSize());
    Writer->SetToBegin();
    while (Writer->GetNextRecord(r.data()) == 0)
      if (Amount(*Writer, r) % 70 == 0) Writer->DeleteRecord(r.data());
    Reader = NewCursor("Orders");
    Reader->OpenCursor();
    Reader->SetIndexPos(kPhysicalOrderPos);
  }
  static int32_t Amount(TDataCursor& cursor, std::vector<uint8_t>& record) {
    int32_t v = 0;
    bool blank = true;
    cursor.GetField(3, record.data(), &v, blank);
    return blank ? -1 : v;
  }
  // Every amount the reader's steps give, and checks that the current
  // record after each step is the one handed back.
  std::vector<int32_t> Walk(bool Forward) {
    std::vector<uint8_t> r(Reader->RecordSize()), current(Reader->RecordSize());
    std::vector<int32_t> seen;
    Forward ? Reader->SetToBegin() : Reader->SetToEnd();
    while ((Forward ? Reader->GetNextRecord(r.data()) : Reader->GetPriorRecord(r.data())) == 0) {
      seen.push_back(Amount(*Reader, r));
      EXPECT_EQ(Reader->GetCurrentRecord(current.data(), false), 0);
      EXPECT_EQ(std::memcmp(current.data(), r.data(), r.size()), 0) << seen.back();
    }
    return seen;
  }

  static constexpr int32_t kRecords = 600;
  std::unique_ptr<TDataCursor> Writer, Reader;
};

TEST_F(PhysicalSteps, EachStepHandsBackTheRecordItStandsOn) {
  std::vector<int32_t> expected;
  for (int32_t i = 1; i <= kRecords; ++i)
    if ((i * 10) % 70 != 0) expected.push_back(i * 10);
  EXPECT_EQ(Walk(true), expected);
  std::vector<int32_t> backward(expected.rbegin(), expected.rend());
  EXPECT_EQ(Walk(false), backward);
}

TEST_F(PhysicalSteps, AStepSeesAChangeMadeAheadOfIt) {
  std::vector<uint8_t> r(Reader->RecordSize());
  Reader->SetToBegin();
  ASSERT_EQ(Reader->GetNextRecord(r.data()), 0);
  ASSERT_EQ(Amount(*Reader, r), 10);
  // The writer changes the record two steps ahead, after the reader's
  // read-ahead may have cached it.
  std::vector<uint8_t> w(Writer->RecordSize());
  Writer->SetToBegin();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Writer->GetNextRecord(w.data()), 0);
  ASSERT_EQ(Amount(*Writer, w), 30);
  ASSERT_EQ(Writer->GetCurrentRecord(w.data(), true), 0);
  const int32_t changed = 31;
  Writer->PutField(3, w.data(), &changed);
  Writer->ModifyRecord(w.data());
  ASSERT_EQ(Reader->GetNextRecord(r.data()), 0);
  EXPECT_EQ(Amount(*Reader, r), 20);
  ASSERT_EQ(Reader->GetNextRecord(r.data()), 0);
  EXPECT_EQ(Amount(*Reader, r), 31);
}

}  // namespace
}  // namespace corvane
