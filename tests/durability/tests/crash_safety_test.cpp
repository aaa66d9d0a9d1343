// A writer is killed with SIGKILL at random moments, over and over: inside
// commits, inside single writes and between them. After every kill the
// table must open without repair and check consistent (every index agrees
// with the slot scan), every transaction whose commit returned must be
// there whole, no part of one whose commit did not return may show unless
// all of it does, and every write outside a transaction that returned must
// be there.
//
// The number of kills is CORVANE_CRASH_KILLS when set (the full run is
// 1,000, about 12 s), else 1,000 in the plain build and 200 under the
// sanitizers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/tests/test_folder.h"
#include "tests/durability/engine_party.h"
#include "tests/durability/report_channel.h"
#include "tests/durability/sample_table.h"
#include "tests/durability/table_check.h"

namespace corvane {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultKills = 200;
#else
constexpr int kDefaultKills = 1000;
#endif

int Kills() {
  const char* text = std::getenv("CORVANE_CRASH_KILLS");
  const int kills = text != nullptr ? std::atoi(text) : 0;
  return kills > 0 ? kills : kDefaultKills;
}
// Reports of the writer.
constexpr char kReady = 'R', kAppend = 'A', kModify = 'M', kDelete = 'D', kDone = 'd', kStarted = 'T',
               kCommitting = 'C', kCommitted = 'c', kRolledBack = 'x', kFailed = 'E';

// Key -> Value; a missing key is a record that is not there.
using TModel = std::map<int32_t, int32_t>;

// The writer: appends, modifies and deletes, alone and in transactions,
// announcing each write before it and each return after it, until killed.
[[noreturn]] void RunWriter(const std::string& Folder, int Round, const TReportChannel& Channel) {
  int code = 0;
  try {
    TEngineParty party(Folder, 2, 1);
    auto opened = TSampleTable::Open(party.Directory());
    TDataCursor& cursor = *opened;
    std::vector<int32_t> keys;
    std::vector<uint8_t> record(cursor.RecordSize());
    cursor.SetIndexPos(TSampleTable::kByKeyPos);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) keys.push_back(TSampleTable::Key(cursor, record.data()));
    std::mt19937 random(uint32_t(Round) * 7919u + 17u);
    int32_t next_key = Round * 100000;
    Channel.Send(kReady);

    // One write, announced; the key list follows it.
    auto write = [&] {
      const int32_t value = int32_t(random() % 1000);
      const unsigned pick = random() % 100;
      // About 100 records: appends and deletes balance there.
      const unsigned appends = keys.size() < 100 ? 45 : 25;
      const char kind = keys.size() < 20 || pick < appends ? kAppend : (pick < 70 ? kModify : kDelete);
      if (kind == kAppend) {
        const int32_t key = ++next_key;
        Channel.Send(kind, key, value);
        std::vector<uint8_t> fresh = TSampleTable::Make(cursor, key, value);
        cursor.AppendRecord(fresh.data());
        keys.push_back(key);
        return;
      }
      const size_t at = random() % keys.size();
      const int32_t key = keys[at];
      Channel.Send(kind, key, value);
      if (!TSampleTable::Find(cursor, key, record)) {
        Channel.Send(kFailed, key, -1);
        _exit(4);
      }
      if (kind == kModify) {
        cursor.GetCurrentRecord(record.data(), true);
        TSampleTable::SetValue(cursor, record, value);
        cursor.ModifyRecord(record.data());
      } else {
        cursor.DeleteRecord(record.data());
        keys[at] = keys.back();
        keys.pop_back();
      }
    };

    TDataDirectory& directory = party.Directory();
    for (;;) {
      if (random() % 100 >= 30) {
        write();
        Channel.Send(kDone);
        continue;
      }
      const std::vector<int32_t> saved = keys;
      const bool restricted = random() % 2 == 0;
      directory.StartTransaction(false, restricted ? std::vector<std::string>{TSampleTable::kTableName}
                                                   : std::vector<std::string>{});
      Channel.Send(kStarted);
      const int writes = 1 + int(random() % 6);
      for (int i = 0; i < writes; ++i) write();
      if (random() % 6 == 0) {
        directory.RollbackTransaction(false);
        keys = saved;
        Channel.Send(kRolledBack);
      } else {
        Channel.Send(kCommitting);
        directory.CommitTransaction(false, true, false);
        Channel.Send(kCommitted);
      }
    }
  } catch (const ECorvaneEngineError& e) {
    code = e.ErrorCode;
    std::fprintf(stderr, "writer of round %d: %s\n", Round, e.what());
  } catch (...) {
    code = 1;
  }
  Channel.Send(kFailed, code, 0);
  _exit(3);
}

// What the test knows of the table from the writer's reports.
struct TKnown {
  TModel Durable;
  // Keys whose write had not returned at the kill, with the value they
  // have if it happened (nullopt: deleted).
  std::map<int32_t, std::optional<int32_t>> Uncertain;
  // Where the kill fell.
  std::string Moment = "idle";
  std::optional<int32_t> FailedCode;
};

void Apply(TModel& Model, const TReport& Report) {
  if (Report.Kind == kDelete)
    Model.erase(Report.Key);
  else
    Model[Report.Key] = Report.Value;
}

TKnown ReadReports(const TModel& Before, const std::vector<TReport>& Reports) {
  TKnown known{Before, {}, "before ready", {}};
  std::optional<TReport> pending;
  bool in_transaction = false, committing = false;
  TModel transaction;
  std::set<int32_t> touched;
  for (const TReport& r : Reports) {
    switch (r.Kind) {
      case kReady:
        known.Moment = "idle";
        break;
      case kAppend:
      case kModify:
      case kDelete:
        if (in_transaction) {
          Apply(transaction, r);
          touched.insert(r.Key);
          known.Moment = "in transaction";
        } else {
          pending = r;
          known.Moment = "in a single write";
        }
        break;
      case kDone:
        if (pending) Apply(known.Durable, *pending);
        pending.reset();
        known.Moment = "idle";
        break;
      case kStarted:
        in_transaction = true;
        transaction = known.Durable;
        touched.clear();
        known.Moment = "in transaction";
        break;
      case kCommitting:
        committing = true;
        known.Moment = "in commit";
        break;
      case kCommitted:
        known.Durable = transaction;
        in_transaction = committing = false;
        known.Moment = "idle";
        break;
      case kRolledBack:
        in_transaction = false;
        known.Moment = "idle";
        break;
      case kFailed:
        known.FailedCode = r.Key;
        break;
    }
  }
  if (pending) {
    known.Uncertain[pending->Key] =
        pending->Kind == kDelete ? std::nullopt : std::optional<int32_t>(pending->Value);
  }
  if (in_transaction && committing) {
    for (int32_t key : touched) {
      auto at = transaction.find(key);
      known.Uncertain[key] = at == transaction.end() ? std::nullopt : std::optional<int32_t>(at->second);
    }
  }
  return known;
}

std::string Describe(std::optional<int32_t> Value) { return Value ? std::to_string(*Value) : "absent"; }

std::optional<int32_t> ValueIn(const TModel& Model, int32_t Key) {
  auto at = Model.find(Key);
  return at == Model.end() ? std::nullopt : std::optional<int32_t>(at->second);
}

struct TCommitOutcome {
  int All = 0, None = 0, Part = 0;
};

class CrashSafety : public testing::Test {
 protected:
  CrashSafety() {
    TEngineParty party(Folder.Path(), 2, 1);
    TSampleTable::Create(party.Directory());
  }

  // One writer, killed DelayMicros after it reported ready.
  std::vector<TReport> KillOneWriter(int Round, useconds_t DelayMicros) {
    TReportChannel channel;
    const pid_t pid = fork();
    if (pid == 0) {
      channel.BecomeWriter();
      RunWriter(Folder.Path(), Round, channel);
    }
    channel.BecomeReader();
    if (pid < 0) {
      ADD_FAILURE() << "fork failed";
      return {};
    }
    std::vector<TReport> reports;
    TReport first;
    if (channel.Receive(first)) reports.push_back(first);
    if (first.Kind == kReady) usleep(DelayMicros);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    for (const TReport& r : channel.ReceiveAll()) reports.push_back(r);
    return reports;
  }

  TTestFolder Folder;
};

TEST_F(CrashSafety, EveryKillLeavesTheTableWholeWithoutRepair) {
  TModel model;
  std::mt19937 random(20261221u);
  std::map<std::string, int> moments;
  TCommitOutcome commits;
  int64_t writes_reported = 0;
  const int kills = Kills();
  for (int round = 1; round <= kills; ++round) {
    const auto reports = KillOneWriter(round, useconds_t(random() % 6000));
    writes_reported += int64_t(reports.size());
    const TKnown known = ReadReports(model, reports);
    ASSERT_FALSE(known.FailedCode) << "round " << round << ": the writer failed with " << *known.FailedCode;
    ++moments[known.Moment];

    TEngineParty party(Folder.Path(), 2, 1);
    const TTableState state = TTableCheck::Check(party.Directory());
    if (!state.Consistent()) {
      std::string joined;
      for (const std::string& p : state.Problems) joined += (joined.empty() ? "" : "; ") + p;
      FAIL() << "round " << round << ", killed " << known.Moment << ": the table needs repair: " << joined;
    }

    // Every key the writer did not leave in doubt is exactly as reported.
    std::set<int32_t> keys;
    for (const auto& [k, v] : known.Durable) keys.insert(k);
    for (const auto& [k, v] : state.Records) keys.insert(k);
    int after = 0, before = 0;
    for (int32_t key : keys) {
      const std::optional<int32_t> expected = ValueIn(known.Durable, key);
      const std::optional<int32_t> found = ValueIn(state.Records, key);
      auto doubt = known.Uncertain.find(key);
      if (doubt == known.Uncertain.end()) {
        ASSERT_EQ(Describe(found), Describe(expected))
            << "round " << round << ", killed " << known.Moment << ": key " << key;
        continue;
      }
      const std::optional<int32_t>& before_value = expected;
      ASSERT_TRUE(found == doubt->second || found == before_value)
          << "round " << round << ", killed " << known.Moment << ": key " << key << " is " << Describe(found)
          << ", neither " << Describe(before_value) << " nor " << Describe(doubt->second);
      if (found == doubt->second && found != before_value) ++after;
      if (found == before_value && found != doubt->second) ++before;
    }
    if (known.Moment == "in commit" && !known.Uncertain.empty()) {
      if (before == 0 && after > 0) ++commits.All;
      else if (after == 0) ++commits.None;
      else ++commits.Part;
    }
    model = state.Records;
  }
  std::string summary = "kills by moment:";
  for (const auto& [moment, count] : moments) summary += " " + moment + " " + std::to_string(count) + ",";
  summary += " reports " + std::to_string(writes_reported) + "; kills in commit left the transaction whole " +
             std::to_string(commits.All) + ", absent " + std::to_string(commits.None) + ", in part " +
             std::to_string(commits.Part) + "; final records " + std::to_string(model.size());
  std::printf("%s\n", summary.c_str());
  // Whatever its moment, a killed commit shows whole or not at all.
  EXPECT_EQ(commits.Part, 0);
}

}  // namespace
}  // namespace corvane
