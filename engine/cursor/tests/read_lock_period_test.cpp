// A read-lock period on a cursor's table: the read lock is kept across the
// rows of a scan and let go every MaxReadLockCount rows, so that a writer
// in another process gets in between, and the scan still sees every record
// that was there when it began.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/tests/lock_period_party.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/read_lock_period.h"
#include "engine/storage/tests/child_process.h"
#include "engine/storage/tests/table_fields.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

constexpr uint16_t kRowsPerLock = 20;

// One session and directory on the folder, and a cursor on Orders.
struct TParty : TLockPeriodParty {
  explicit TParty(const std::string& folder) : TLockPeriodParty(folder, kRowsPerLock) {}
};

class ReadLockPeriodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TDataTableCreateParams p;
    p.FieldDefinitions = Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Amount", dtInteger)});
    TDirectoryTable* table = Party.Directory->CreateDataTable("Orders", p, false);
    Party.Directory->CloseDataTable(table, false, false, false, false);
    C = Party.Open();
  }
  bool ReadLocked() { return C->DataTable()->DataTableLocks()->LockStates().Contains(lsReadLocked); }

  TTestFolder Folder;
  TParty Party{Folder.Path()};
  std::unique_ptr<TDataCursor> C;
};

TEST_F(ReadLockPeriodTest, TheLockTakenByAReadStaysUntilThePeriodsRowsAreDone) {
  for (int32_t i = 1; i <= 5; ++i) Party.Append(*C, i);
  std::vector<uint8_t> r(C->RecordSize());
  C->SetToBegin();
  ASSERT_EQ(C->GetNextRecord(r.data()), 0);
  EXPECT_FALSE(ReadLocked());  // without a period every read lets it go
  {
    auto period = C->BeginReadLockPeriod(3);
    ASSERT_NE(period, nullptr);
    C->FreeBuffers(false, false, false);  // the next read goes to the file
    ASSERT_EQ(C->GetNextRecord(r.data()), 0);
    EXPECT_TRUE(ReadLocked());
    period->RowDone();
    period->RowDone();
    EXPECT_TRUE(ReadLocked());
    period->RowDone();
    EXPECT_FALSE(ReadLocked());
    C->FreeBuffers(false, false, false);
    ASSERT_EQ(C->GetNextRecord(r.data()), 0);
    EXPECT_TRUE(ReadLocked());
    // A write inside the period: the own read slot does not stand in the way.
    auto writer = Party.Open();
    Party.Append(*writer, 6);
    EXPECT_FALSE(ReadLocked());
    C->FreeBuffers(false, false, false);
    ASSERT_EQ(C->GetNextRecord(r.data()), 0);
    EXPECT_TRUE(ReadLocked());
  }
  EXPECT_FALSE(ReadLocked());
  EXPECT_EQ(C->RecordCount(), 6);
}

TEST_F(ReadLockPeriodTest, AnExclusiveCursorHasNoPeriod) {
  C->CloseCursor(true);
  auto x = std::make_unique<TDataCursor>(*Party.Directory);
  x->SetTableName("Orders");
  x->SetExclusive(true);
  x->OpenCursor();
  EXPECT_EQ(x->BeginReadLockPeriod(), nullptr);
}

// A writer appends in another process while this one scans in a period:
// the writer is never refused (its retries outlast one lock period), and
// the scan reads every record committed before it began, once each and in
// order, followed by a prefix of the writer's later records.
TEST_F(ReadLockPeriodTest, AWriterAppendsWhileAScanHoldsItsLockPeriodically) {
  constexpr int32_t kBefore = 3000;
  constexpr int32_t kAppends = 400;
  constexpr int32_t kFirstAppends = 20;
  for (int32_t i = 1; i <= kBefore; ++i) Party.Append(*C, i);
  const std::string folder = Folder.Path();
  TChildProcess writer([&](const TPipeChannel& pipe) {
    return AppendingWriter(pipe, folder, kRowsPerLock, kBefore, kAppends, kFirstAppends, 100000);
  });
  ASSERT_EQ(writer.Receive(), 'r');
  writer.Send('g');
  ASSERT_EQ(writer.Receive(), 'f');
  std::vector<int32_t> seen;
  {
    auto period = C->BeginReadLockPeriod();
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->RowsPerLock(), kRowsPerLock);
    std::vector<uint8_t> r(C->RecordSize());
    C->SetToBegin();
    while (C->GetNextRecord(r.data()) == 0) {
      int32_t amount = 0;
      bool blank = true;
      C->GetField(2, r.data(), &amount, blank);
      seen.push_back(amount);
      period->RowDone();
    }
  }
  EXPECT_EQ(writer.Receive(), 'd');
  EXPECT_EQ(writer.Wait(), 0);
  ASSERT_GE(seen.size(), size_t(kBefore + kFirstAppends));
  ASSERT_LE(seen.size(), size_t(kBefore + kAppends));
  for (size_t i = 0; i < seen.size(); ++i) {
    const int32_t expected = i < size_t(kBefore) ? int32_t(i) + 1 : 100000 + int32_t(i) - kBefore + 1;
    ASSERT_EQ(seen[i], expected) << "row " << i;
  }
}

}  // namespace
}  // namespace corvane
