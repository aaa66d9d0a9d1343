// A writer stopped dead before each file write of one operation in turn:
// the crash points of a single append, modify and delete, and of the commit
// of a transaction of 8 and of 3,004 records. The file layer's fault hook
// ends the process just before write n, so writes 1 to n-1 are on disk and
// nothing after them. After each stop the table opens without repair,
// checks consistent, and holds the records either all as before the
// operation or all as after it; a replay of the commit journal stopped in
// its turn is replayed whole by the next open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/commit_journal.h"
#include "engine/storage/os_file.h"
#include "engine/storage/tests/test_folder.h"
#include "tests/durability/engine_party.h"
#include "tests/durability/report_channel.h"
#include "tests/durability/sample_table.h"
#include "tests/durability/table_check.h"

namespace corvane {
namespace {

constexpr int32_t kBaseRecords = 60;
constexpr char kWrites = 'W', kBeforeCommit = 'P', kFinished = 'F', kFailed = 'E';

// The process ends just before write number gStopAt of the hook's life.
int32_t gStopAt = 0;
int32_t gWrites = 0;
int StopBeforeWrite(TOSFileOperation Operation, TOSHandle, int32_t&) {
  if (Operation == foWrite && ++gWrites == gStopAt) _exit(0);
  return 0;
}

struct TOperation {
  const char* Name;
  bool InTransaction;
  // Keys appended (value = key % 1000 + 1), modified (value + 500) and deleted.
  std::vector<int32_t> Appends, Modifies, Deletes;
  // Journal bytes held before they go on to the side file (0: the default),
  // so that a commit's journal takes several writes.
  size_t JournalStaging = 0;
};

void PrintTo(const TOperation& Op, std::ostream* Out) { *Out << Op.Name; }

std::vector<int32_t> KeysFrom(int32_t First, int32_t Count) {
  std::vector<int32_t> keys;
  for (int32_t key = First; key < First + Count; ++key) keys.push_back(key);
  return keys;
}

// Base records have keys 1..kBaseRecords and value key * 7 % 100.
std::map<int32_t, int32_t> BaseRecords() {
  std::map<int32_t, int32_t> records;
  for (int32_t key = 1; key <= kBaseRecords; ++key) records[key] = key * 7 % 100;
  return records;
}

std::map<int32_t, int32_t> After(const TOperation& Op) {
  std::map<int32_t, int32_t> records = BaseRecords();
  for (int32_t key : Op.Appends) records[key] = key % 1000 + 1;
  for (int32_t key : Op.Modifies) records[key] += 500;
  for (int32_t key : Op.Deletes) records.erase(key);
  return records;
}

void RunOperation(TDataDirectory& Directory, TDataCursor& Cursor, const TOperation& Op,
                  const TReportChannel& Channel) {
  if (Op.InTransaction) Directory.StartTransaction(false, {TSampleTable::kTableName});
  for (int32_t key : Op.Appends) {
    std::vector<uint8_t> record = TSampleTable::Make(Cursor, key, key % 1000 + 1);
    Cursor.AppendRecord(record.data());
  }
  std::vector<uint8_t> record;
  for (int32_t key : Op.Modifies) {
    if (!TSampleTable::Find(Cursor, key, record)) _exit(6);
    Cursor.GetCurrentRecord(record.data(), true);
    TSampleTable::SetValue(Cursor, record, TSampleTable::Value(Cursor, record.data()) + 500);
    Cursor.ModifyRecord(record.data());
  }
  for (int32_t key : Op.Deletes) {
    if (!TSampleTable::Find(Cursor, key, record)) _exit(6);
    Cursor.DeleteRecord(record.data());
  }
  if (!Op.InTransaction) return;
  // Only full runs report: a stopped one must leave no report at all.
  if (gStopAt == 0) Channel.Send(kBeforeCommit, gWrites);
  Directory.CommitTransaction(false, true, false);
}

// In a child: the operation on the table in Folder, stopped before write
// StopAt (0: never); reports the writes it made when it finishes.
void RunChild(const std::string& Folder, const TOperation& Op, int32_t StopAt, const TReportChannel& Channel) {
  try {
    if (Op.JournalStaging > 0) TCommitJournal::SetNewStagingLimit(Op.JournalStaging);
    TEngineParty party(Folder, 2, 1);
    auto opened = TSampleTable::Open(party.Directory());
    TDataCursor& cursor = *opened;
    std::vector<uint8_t> record;
    TSampleTable::Find(cursor, 1, record);  // caches warm, as in a running program
    gStopAt = StopAt;
    gWrites = 0;
    SetOSFaultHook(&StopBeforeWrite);
    RunOperation(party.Directory(), cursor, Op, Channel);
    SetOSFaultHook(nullptr);
    Channel.Send(kWrites, gWrites);
    Channel.Send(kFinished);
  } catch (const ECorvaneEngineError& e) {
    Channel.Send(kFailed, e.ErrorCode);
  }
  _exit(0);
}

// In a child: opens the table in Folder (replaying what a stopped writer
// left), stopped before write StopAt of the open (0: never); reports the
// writes and kFinished when it was not stopped.
void OpenInChild(const std::string& Folder, int32_t StopAt, const TReportChannel& Channel) {
  try {
    TEngineParty party(Folder, 2, 1);
    gStopAt = StopAt;
    gWrites = 0;
    SetOSFaultHook(&StopBeforeWrite);
    auto opened = TSampleTable::Open(party.Directory());
    SetOSFaultHook(nullptr);
    Channel.Send(kWrites, gWrites);
    Channel.Send(kFinished);
  } catch (const ECorvaneEngineError& e) {
    Channel.Send(kFailed, e.ErrorCode);
  }
  _exit(0);
}

template <typename TChild>
std::vector<TReport> ReportsOf(TChild Child) {
  TReportChannel channel;
  const pid_t pid = fork();
  if (pid == 0) {
    channel.BecomeWriter();
    Child(channel);
  }
  channel.BecomeReader();
  std::vector<TReport> reports = channel.ReceiveAll();
  int status = 0;
  waitpid(pid, &status, 0);
  return reports;
}

// The bytes of the commit journals in Folder.
uintmax_t JournalBytes(const std::string& Folder) {
  uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    if (entry.path().extension() == ".jnl") bytes += entry.file_size();
  return bytes;
}

std::vector<TReport> InChild(const std::string& Folder, const TOperation& Op, int32_t StopAt) {
  return ReportsOf([&](const TReportChannel& channel) { RunChild(Folder, Op, StopAt, channel); });
}

std::string Kinds(const std::vector<std::string>& Problems) {
  std::map<std::string, int> kinds;
  for (const std::string& p : Problems) ++kinds[TTableCheck::ProblemKind(p)];
  std::string text;
  for (const auto& [kind, n] : kinds) text += (text.empty() ? "" : "; ") + kind + (n > 1 ? " (x" + std::to_string(n) + ")" : "");
  return text;
}

class CrashPoints : public testing::TestWithParam<TOperation> {
 protected:
  void SetUp() override {
    TEngineParty party(Base.Path(), 2, 1);
    // BLOBs in the small operations; the large commit's 3,004 records are
    // about the number of writes, where BLOBs would only cost time.
    TSampleTable::Create(party.Directory(), GetParam().Appends.size() < 100);
    auto opened = TSampleTable::Open(party.Directory());
    TDataCursor& cursor = *opened;
    for (const auto& [key, value] : BaseRecords()) {
      std::vector<uint8_t> record = TSampleTable::Make(cursor, key, value);
      cursor.AppendRecord(record.data());
    }
    // Freed slots, so that appends take the free chain.
    std::vector<uint8_t> record;
    for (int32_t key : {10, 20, 30}) {
      ASSERT_TRUE(TSampleTable::Find(cursor, key, record));
      cursor.DeleteRecord(record.data());
    }
    cursor.CloseCursor(false);
  }
  // A fresh copy of the base table.
  void CopyBase(const TTestFolder& Target) {
    for (const auto& entry : std::filesystem::directory_iterator(Base.Path()))
      std::filesystem::copy_file(entry.path(), Target / entry.path().filename().string());
  }
  TTestFolder Base;
};

// Before or after, as a whole: how many of the touched keys changed.
struct TOutcome {
  int AsBefore = 0, AsAfter = 0;
};

TOutcome Compare(const std::map<int32_t, int32_t>& Before, const std::map<int32_t, int32_t>& After,
                 const std::map<int32_t, int32_t>& Found, const std::string& Where) {
  TOutcome outcome;
  std::map<int32_t, int32_t> all = Before;
  all.insert(After.begin(), After.end());
  auto value_in = [](const std::map<int32_t, int32_t>& m, int32_t key) {
    auto at = m.find(key);
    return at == m.end() ? std::nullopt : std::optional<int32_t>(at->second);
  };
  for (const auto& [key, unused] : all) {
    const std::optional<int32_t> was = value_in(Before, key), will = value_in(After, key), found = value_in(Found, key);
    EXPECT_TRUE(found == was || found == will) << Where << ": key " << key;
    if (was != will) ++(found == was ? outcome.AsBefore : outcome.AsAfter);
  }
  for (const auto& [key, value] : Found) EXPECT_TRUE(all.count(key)) << Where << ": key " << key << " was never written";
  EXPECT_TRUE(outcome.AsBefore == 0 || outcome.AsAfter == 0)
      << Where << ": " << outcome.AsAfter << " records as after, " << outcome.AsBefore << " as before";
  return outcome;
}

TEST_P(CrashPoints, EachStopLeavesTheTableWholeBeforeOrAfter) {
  const TOperation& op = GetParam();
  std::map<int32_t, int32_t> before = BaseRecords();
  for (int32_t key : {10, 20, 30}) before.erase(key);
  std::map<int32_t, int32_t> after = After(op);
  for (int32_t key : {10, 20, 30}) after.erase(key);

  int32_t writes = 0;
  {
    TTestFolder whole;
    CopyBase(whole);
    const auto reports = InChild(whole.Path(), op, 0);
    for (const TReport& r : reports) {
      ASSERT_NE(r.Kind, kFailed) << "the operation failed with " << r.Key;
      // A transaction keeps its changes in the caches until the commit.
      if (r.Kind == kBeforeCommit) {
        EXPECT_EQ(r.Key, 0) << "file writes before the commit";
      }
      if (r.Kind == kWrites) writes = r.Key;
    }
    TEngineParty party(whole.Path(), 2, 1);
    const TTableState state = TTableCheck::Check(party.Directory());
    EXPECT_TRUE(state.Consistent()) << Kinds(state.Problems);
    EXPECT_EQ(state.Records, after);
  }
  ASSERT_GT(writes, 0);
  std::printf("%s: %d file writes\n", op.Name, writes);
  // The stop from which the table is as after: the journal's mark went out
  // with the write before it (the second write, unless the journal went
  // out in pieces).
  int32_t first_after = 0;
  for (int32_t stop = 1; stop <= writes; ++stop) {
    TTestFolder folder;
    CopyBase(folder);
    const auto reports = InChild(folder.Path(), op, stop);
    ASSERT_TRUE(reports.empty()) << "stopped before write " << stop << ", yet reported " << reports.front().Kind;
    const std::string where = "stop before write " + std::to_string(stop);
    // The first write is the journal's: a stop there leaves nothing to do.
    EXPECT_EQ(JournalBytes(folder.Path()) > 0, stop > 1) << where;
    TEngineParty party(folder.Path(), 2, 1);
    const TTableState state = TTableCheck::Check(party.Directory());
    EXPECT_TRUE(state.Consistent()) << where << ": " << Kinds(state.Problems);
    const TOutcome outcome = Compare(before, after, state.Records, where);
    EXPECT_EQ(JournalBytes(folder.Path()), 0u) << where << ": the journal is still pending";
    if (outcome.AsAfter > 0 && first_after == 0) first_after = stop;
    if (stop == 1) {
      EXPECT_EQ(outcome.AsAfter, 0);
    } else if (first_after > 0) {
      EXPECT_EQ(outcome.AsBefore, 0) << where << ": the journal was complete";
    }
    std::printf("  stop before write %2d: records changed %d of %d\n", stop, outcome.AsAfter,
                outcome.AsBefore + outcome.AsAfter);
  }
  if (op.JournalStaging > 0) {
    EXPECT_GT(first_after, 2) << "the journal went out in one write";
  } else {
    EXPECT_EQ(first_after, 2);
  }
}

// A replay killed before each of its writes in turn leaves a journal that
// the next open replays whole.
using ReplayStops = CrashPoints;

TEST_P(ReplayStops, AReplayStoppedAtEachWriteIsReplayedAgain) {
  const TOperation& op = GetParam();
  std::map<int32_t, int32_t> after = After(op);
  for (int32_t key : {10, 20, 30}) after.erase(key);
  // Stopped before the second write: the journal is complete, the table
  // files untouched.
  TTestFolder left;
  CopyBase(left);
  ASSERT_TRUE(InChild(left.Path(), op, 2).empty());
  int32_t replay_writes = 0;
  {
    TTestFolder whole;
    for (const auto& entry : std::filesystem::directory_iterator(left.Path()))
      std::filesystem::copy_file(entry.path(), whole / entry.path().filename().string());
    for (const TReport& r : ReportsOf([&](const TReportChannel& c) { OpenInChild(whole.Path(), 0, c); }))
      if (r.Kind == kWrites) replay_writes = r.Key;
  }
  ASSERT_GT(replay_writes, 0);
  for (int32_t stop = 1; stop <= replay_writes; ++stop) {
    TTestFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(left.Path()))
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
    ASSERT_TRUE(ReportsOf([&](const TReportChannel& c) { OpenInChild(folder.Path(), stop, c); }).empty());
    TEngineParty party(folder.Path(), 2, 1);
    const TTableState state = TTableCheck::Check(party.Directory());
    const std::string where = "replay stopped before write " + std::to_string(stop);
    EXPECT_TRUE(state.Consistent()) << where << ": " << Kinds(state.Problems);
    EXPECT_EQ(state.Records, after) << where;
  }
}

const TOperation kOperations[] = {
    {"Append", false, {1001}, {}, {}},
    {"Modify", false, {}, {33}, {}},
    {"Delete", false, {}, {}, {44}},
    {"Commit", true, {1001, 1002, 1003, 1004}, {5, 55}, {15, 45}},
    // 3,004 records: more than the default caches hold.
    {"LargeCommit", true, KeysFrom(1001, 3000), {5, 55}, {15, 45}},
    // The journal goes on to the side file in pieces as it is collected.
    {"StreamedCommit", true, KeysFrom(1001, 300), {5, 55}, {15, 45}, 4096},
};

using DamagedJournals = CrashPoints;

// The journal a stopped commit left, cut at entry boundaries and at random
// lengths or with one byte flipped: the table opens consistent, as before
// the commit, and only the whole journal gives the table as after it.
TEST_P(DamagedJournals, AreDroppedAndNeverDamageTheTable) {
  const TOperation& op = GetParam();
  std::map<int32_t, int32_t> before = BaseRecords(), after = After(op);
  for (int32_t key : {10, 20, 30}) before.erase(key), after.erase(key);
  TTestFolder left;
  CopyBase(left);
  ASSERT_TRUE(InChild(left.Path(), op, 2).empty());
  std::string journal_name;
  for (const auto& entry : std::filesystem::directory_iterator(left.Path()))
    if (entry.path().extension() == ".jnl") journal_name = entry.path().filename().string();
  ASSERT_FALSE(journal_name.empty());
  std::string journal;
  {
    std::ifstream in(left / journal_name, std::ios::binary);
    journal.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<TJournalEntry> entries;
  ASSERT_EQ(TCommitJournal::Parse(reinterpret_cast<const uint8_t*>(journal.data()), journal.size(),
                                  int64_t(1) << 40, entries),
            jsComplete);
  struct TDamage {
    size_t Length;
    int64_t Flip;  // -1: none
  };
  std::vector<TDamage> damages = {{0, -1}, {journal.size(), -1}};
  std::mt19937 random(3004u);
  for (const TJournalEntry& e : entries)
    for (size_t at : {e.ImageOffset - TCommitJournal::kEntryHeadSize, e.ImageOffset, e.ImageOffset + size_t(e.Size)})
      for (size_t length : {at - 1, at, at + 1}) damages.push_back({length, -1});
  for (int i = 0; i < 24; ++i) {
    damages.push_back({size_t(random() % journal.size()), -1});
    damages.push_back({journal.size(), int64_t(random() % journal.size())});
  }
  for (const TDamage& d : damages) {
    TTestFolder folder;
    CopyBase(folder);
    std::string bytes = journal.substr(0, d.Length);
    if (d.Flip >= 0) bytes[size_t(d.Flip)] = char(bytes[size_t(d.Flip)] ^ 0x04);
    {
      std::ofstream out(folder / journal_name, std::ios::binary);
      out << bytes;
    }
    const std::string where = "journal cut at " + std::to_string(d.Length) + " of " + std::to_string(journal.size()) +
                              (d.Flip >= 0 ? ", byte " + std::to_string(d.Flip) + " flipped" : "");
    TEngineParty party(folder.Path(), 2, 1);
    const TTableState state = TTableCheck::Check(party.Directory());
    EXPECT_TRUE(state.Consistent()) << where << ": " << Kinds(state.Problems);
    const bool whole = d.Length == journal.size() && d.Flip < 0;
    EXPECT_EQ(state.Records, whole ? after : before) << where;
  }
}

std::string OperationName(const testing::TestParamInfo<TOperation>& Info) { return Info.param.Name; }

INSTANTIATE_TEST_SUITE_P(Operations, CrashPoints, testing::ValuesIn(kOperations), OperationName);
// The small operations: the replay's writes are those of the large one.
INSTANTIATE_TEST_SUITE_P(Operations, ReplayStops, testing::ValuesIn(kOperations, kOperations + 4), OperationName);
INSTANTIATE_TEST_SUITE_P(Operations, DamagedJournals, testing::Values(kOperations[3]), OperationName);

}  // namespace
}  // namespace corvane
