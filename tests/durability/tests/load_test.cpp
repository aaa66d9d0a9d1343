// Eight processes write one folder at once: each appends its own records
// and raises a counter in records of the others under pessimistic record
// locks. At the end every record is there once, every raise is counted,
// every index verifies, and no process met an error other than the lock
// errors it retried.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/tests/test_folder.h"
#include "tests/durability/engine_party.h"
#include "tests/durability/report_channel.h"
#include "tests/durability/sample_table.h"
#include "tests/durability/table_check.h"

namespace corvane {
namespace {

constexpr int kProcesses = 8;
constexpr int kAppendsEach = 5000;
constexpr int32_t kKeyBlock = 1000000;
// Reports of a writer: one per retried code (Key the code, Value the
// count), the raises it made, the raises that found no record yet, and a
// failure.
constexpr char kGo = 'G', kRetried = 'L', kRaised = 'S', kMissed = 'N', kFailed = 'E';

// The lock errors a writer retries. 8708 is the pessimistic edit finding
// the record changed between the read and the lock: read again and retry.
bool Retried(uint16_t Code) {
  switch (Code) {
    case CORVANE_RECLOCKFAILED:
    case CORVANE_LOCKED:
    case CORVANE_READLOCK:
    case CORVANE_WRITELOCK:
    case CORVANE_LOCKREADLOCK:
    case CORVANE_LOCKWRITELOCK:
    case CORVANE_KEYORRECDELETED:
      return true;
    default:
      return false;
  }
}

class TLoadWriter {
 public:
  TLoadWriter(const std::string& Folder, int Process)
      : FParty(Folder, 2, 1),
        FOpened(TSampleTable::Open(FParty.Directory())),
        FCursor(*FOpened),
        FProcess(Process),
        FRandom(uint32_t(Process) + 101u) {}

  void Run(const TReportChannel& Channel) {
    for (int i = 0; i < kAppendsEach; ++i) {
      std::vector<uint8_t> record = TSampleTable::Make(FCursor, FProcess * kKeyBlock + i, 0);
      WithRetries([&] { FCursor.AppendRecord(record.data()); });
      if (i % 2 == 1) RaiseOther(i);
    }
    for (const auto& [code, count] : FRetries) Channel.Send(kRetried, code, count);
    Channel.Send(kRaised, FProcess, FRaised);
    Channel.Send(kMissed, FProcess, FMissed);
  }

 private:
  template <typename F>
  void WithRetries(const F& Body) {
    for (;;) {
      try {
        Body();
        return;
      } catch (const ECorvaneEngineError& e) {
        if (FCursor.RecordIsLocked()) FCursor.CancelRecord();
        if (!Retried(e.ErrorCode)) throw;
        ++FRetries[e.ErrorCode];
        usleep(useconds_t(50 + FRandom() % 400));
      }
    }
  }

  // Adds one to the Value of a record another process appended, locked
  // from the read to the write.
  void RaiseOther(int Progress) {
    const int other = (FProcess + 1 + int(FRandom() % (kProcesses - 1))) % kProcesses;
    const int32_t key = other * kKeyBlock + int32_t(FRandom() % uint32_t(Progress + 1));
    bool found = true;
    WithRetries([&] {
      std::vector<uint8_t> record;
      found = TSampleTable::Find(FCursor, key, record);
      if (!found) return;
      FCursor.GetCurrentRecord(record.data(), true);
      TSampleTable::SetValue(FCursor, record, TSampleTable::Value(FCursor, record.data()) + 1);
      FCursor.ModifyRecord(record.data());
    });
    ++(found ? FRaised : FMissed);
  }

  TEngineParty FParty;
  std::unique_ptr<TDataCursor> FOpened;
  TDataCursor& FCursor;
  int FProcess;
  std::mt19937 FRandom;
  std::map<uint16_t, int32_t> FRetries;
  int32_t FRaised = 0, FMissed = 0;
};

[[noreturn]] void RunLoadWriter(const std::string& Folder, int Process, const TReportChannel& Go,
                                const TReportChannel& Channel) {
  int status = 0;
  try {
    TLoadWriter writer(Folder, Process);
    TReport go;
    if (!Go.Receive(go) || go.Kind != kGo) _exit(5);
    writer.Run(Channel);
  } catch (const ECorvaneEngineError& e) {
    std::fprintf(stderr, "writer %d: %s\n", Process, e.what());
    Channel.Send(kFailed, e.ErrorCode, Process);
    status = 3;
  } catch (...) {
    Channel.Send(kFailed, 0, Process);
    status = 4;
  }
  _exit(status);
}

class Load : public testing::Test {
 protected:
  Load() {
    TEngineParty party(Folder.Path(), 2, 1);
    TSampleTable::Create(party.Directory(), false);
  }
  TTestFolder Folder;
};

TEST_F(Load, EightProcessesAppendAndRaiseUnderRecordLocks) {
  TReportChannel go;
  std::vector<std::unique_ptr<TReportChannel>> channels;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    channels.push_back(std::make_unique<TReportChannel>());
    const pid_t pid = fork();
    if (pid == 0) {
      go.BecomeReader();
      channels.back()->BecomeWriter();
      RunLoadWriter(Folder.Path(), p, go, *channels.back());
    }
    ASSERT_GT(pid, 0) << "fork failed";
    channels.back()->BecomeReader();
    pids.push_back(pid);
  }
  for (int p = 0; p < kProcesses; ++p) go.Send(kGo);

  std::map<uint16_t, int64_t> retries;
  int64_t raised = 0, missed = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (const TReport& r : channels[size_t(p)]->ReceiveAll()) {
      EXPECT_NE(r.Kind, kFailed) << "writer " << p << " failed with " << r.Key;
      if (r.Kind == kRetried) retries[uint16_t(r.Key)] += r.Value;
      if (r.Kind == kRaised) raised += r.Value;
      if (r.Kind == kMissed) missed += r.Value;
    }
    int status = 0;
    ASSERT_EQ(waitpid(pids[size_t(p)], &status, 0), pids[size_t(p)]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << p << " status " << status;
  }

  TEngineParty party(Folder.Path(), 2, 1);
  const TTableState state = TTableCheck::Check(party.Directory());
  for (const std::string& problem : state.Problems) ADD_FAILURE() << problem;
  EXPECT_EQ(state.HeaderRecordCount, kProcesses * kAppendsEach);
  ASSERT_EQ(state.Records.size(), size_t(kProcesses * kAppendsEach));
  int64_t counted = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kAppendsEach; ++i) {
      auto at = state.Records.find(p * kKeyBlock + i);
      ASSERT_NE(at, state.Records.end()) << "record " << p << "/" << i << " lost";
      counted += at->second;
    }
  // Every raise that returned is in a record once.
  EXPECT_EQ(counted, raised);
  std::string summary = "raises " + std::to_string(raised) + ", raises that found no record yet " +
                        std::to_string(missed) + "; retried:";
  for (const auto& [code, count] : retries) summary += " " + std::to_string(code) + " x" + std::to_string(count);
  std::printf("%s\n", summary.c_str());
}

}  // namespace
}  // namespace corvane
