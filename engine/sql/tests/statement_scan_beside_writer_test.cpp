// A SELECT scans a table while another process appends to it: the
// statement holds the table read lock across rows and lets go every
// MaxReadLockCount rows, so the writer is never refused (its retries
// outlast one lock period), and the result holds every record committed
// before the statement began, once each, beside a prefix of the writer's.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/tests/lock_period_party.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/tests/child_process.h"
#include "engine/storage/tests/table_fields.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

constexpr uint16_t kRowsPerLock = 20;
constexpr int32_t kBefore = 3000;
constexpr int32_t kAppends = 400;
constexpr int32_t kFirstAppends = 20;
constexpr int32_t kWriterBase = 100000;

struct TParty : TLockPeriodParty {
  explicit TParty(const std::string& folder) : TLockPeriodParty(folder, kRowsPerLock) {}
};

// Every Amount of the statement's result, in the result's order.
std::vector<int32_t> Amounts(TDataDirectory& directory, const std::string& sql) {
  TQueryStatement statement(directory);
  statement.PrepareStatement(sql);
  TDataCursor* result = nullptr;
  std::string plan;
  statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  std::vector<int32_t> amounts;
  if (result == nullptr) return amounts;
  std::vector<uint8_t> record(result->RecordSize());
  result->SetToBegin();
  while (result->GetNextRecord(record.data()) == 0) {
    int32_t amount = 0;
    bool blank = true;
    result->GetField(1, record.data(), &amount, blank);
    amounts.push_back(blank ? -1 : amount);
  }
  return amounts;
}

struct TScanCase {
  const char* Name;
  const char* Sql;
};

const TScanCase kScans[] = {
    {"PlainScan", "SELECT Amount FROM Orders"},
    {"FilteredScan", "SELECT Amount FROM Orders WHERE Amount > 0"},
};

class StatementScanBesideWriter : public testing::TestWithParam<TScanCase> {};

TEST_P(StatementScanBesideWriter, SeesEveryEarlierRecordOnceAndTheWriterIsNeverRefused) {
  TTestFolder folder;
  TParty party(folder.Path());
  TDataTableCreateParams p;
  p.FieldDefinitions = Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Amount", dtInteger)});
  party.Directory->CloseDataTable(party.Directory->CreateDataTable("Orders", p, false), false, false, false, false);
  {
    auto cursor = party.Open();
    for (int32_t i = 1; i <= kBefore; ++i) party.Append(*cursor, i);
  }
  const std::string path = folder.Path();
  TChildProcess writer([&](const TPipeChannel& pipe) {
    return AppendingWriter(pipe, path, kRowsPerLock, kBefore, kAppends, kFirstAppends, kWriterBase);
  });
  ASSERT_EQ(writer.Receive(), 'r');
  writer.Send('g');
  // The writer is under way: the statement runs beside its appends.
  ASSERT_EQ(writer.Receive(), 'f');
  const std::vector<int32_t> amounts = Amounts(*party.Directory, GetParam().Sql);
  EXPECT_EQ(writer.Receive(), 'd');
  EXPECT_EQ(writer.Wait(), 0) << "the writer was refused or lost records";

  std::map<int32_t, int> seen;
  for (int32_t a : amounts) ++seen[a];
  for (int32_t i = 1; i <= kBefore; ++i) ASSERT_EQ(seen[i], 1) << "record " << i << " committed before the scan";
  // The writer's records that the scan met: each once, and no later one
  // without the ones before it.
  int32_t later = 0;
  for (const auto& [amount, count] : seen) {
    if (amount <= kBefore) continue;
    ASSERT_EQ(count, 1) << amount;
    ASSERT_EQ(amount, kWriterBase + ++later) << "a writer's record the scan skipped";
  }
  EXPECT_GE(later, kFirstAppends);
  EXPECT_EQ(amounts.size(), size_t(kBefore + later));
}

INSTANTIATE_TEST_SUITE_P(Scans, StatementScanBesideWriter, testing::ValuesIn(kScans),
                         [](const testing::TestParamInfo<TScanCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvane
