// Commits against SQLite: 10,000 appends, then modifies of every record,
// then deletes of every record, once inside one transaction and once as
// single changes (each its own write and flush); and the transaction and
// 1,000 single appends with the flush to disk forced.
//
// The engine side is a table of Key (integer, unique index ByKey), Value
// (integer, index ByValue) and Name (string of 40, index ByName) with the
// automatic primary index: three index trees and the data file written by
// every change. One shared (not exclusive) cursor; index page size 4096,
// the engine's default cache settings; a fresh table per run. Modifies
// walk the ByKey index from the begin; each delete takes the first record
// of it. A transaction is
// committed with ForceFlush false, or true for the flushed workloads,
// which also set the session's forced buffer flushes.
//
// SQLite settings: one table t(k INTEGER PRIMARY KEY, v INTEGER NOT NULL,
// name TEXT NOT NULL) with indexes t_v ON t(v) and t_name ON t(name), a
// fresh table per run, prepared statements. Two peers: "wal" is
// journal_mode=WAL with synchronous=NORMAL (for the flushed workloads
// synchronous=FULL), "rollback" is journal_mode=DELETE with synchronous=FULL
// (the transactions and the flushed workloads only). Transactions are one
// BEGIN/COMMIT; single changes are autocommit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/tests/cursor_table_support.h"

namespace {

using namespace corvane;

constexpr int32_t kRecords = 10'000;
constexpr int32_t kFlushedSingles = 1'000;
constexpr uint16_t kKey = 1, kValue = 2, kName = 3, kNameLength = 40;

enum TStep { stAppend, stModify, stDelete };

std::string NameOf(int32_t i) {
  std::string s(kNameLength, 'a');
  uint32_t x = uint32_t(i) * 2654435761u + 1u;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = char('a' + x % 26);
  }
  return s;
}

std::vector<TFieldDefinition> Fields() {
  return Layout({Field(kKey, "Key", dtInteger), Field(kValue, "Value", dtInteger),
                 Field(kName, "Name", dtString, kNameLength)});
}

TIndexDefinition Index(const char* name, uint16_t field, bool unique) {
  TIndexDefinition d;
  d.IndexName = name;
  d.KeyUnique = unique;
  d.KeyFieldCount = 1;
  d.KeyFields[0] = field;
  static const std::vector<TFieldDefinition> fields = Fields();
  d.KeySize = uint16_t(ComputeIndexKeySize(d, [](uint16_t n) { return &fields[n - 1u]; }));
  return d;
}

struct TEngineSide {
  bench::TempFolder Folder;
  TLockEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;
  int Generation = 0;

  TEngineSide() {
    Session = Engine.Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
  }
  void Create() {
    if (Cursor) Cursor->CloseCursor(true);
    const std::string name = "Commits" + std::to_string(++Generation);
    TDataTableCreateParams params;
    params.FieldDefinitions = Fields();
    params.IndexDefinitions = {AutoPrimaryIndexDefinition(), Index("ByKey", kKey, true),
                               Index("ByValue", kValue, false), Index("ByName", kName, false)};
    Directory->CloseDataTable(Directory->CreateDataTable(name, params, false), false, false, false, false);
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName(name);
    Cursor->OpenCursor();
    Cursor->SetIndexPos(1);
  }
  void Append(int32_t count) {
    std::vector<uint8_t> record(Cursor->RecordSize());
    for (int32_t i = 1; i <= count; ++i) {
      Cursor->InitRecord(record.data());
      Cursor->PutField(kKey, record.data(), &i);
      const int32_t value = i % 997;
      Cursor->PutField(kValue, record.data(), &value);
      Cursor->PutField(kName, record.data(), NameOf(i).c_str());
      Cursor->AppendRecord(record.data(), false);
    }
  }
  void Modify() {
    std::vector<uint8_t> record(Cursor->RecordSize());
    Cursor->SetToBegin();
    while (Cursor->GetNextRecord(record.data()) == 0) {
      Cursor->GetCurrentRecord(record.data(), true);
      int32_t value = 0;
      bool blank = false;
      Cursor->GetField(kValue, record.data(), &value, blank);
      value += 1000;
      Cursor->PutField(kValue, record.data(), &value);
      Cursor->ModifyRecord(record.data());
    }
  }
  void Delete() {
    std::vector<uint8_t> record(Cursor->RecordSize());
    for (;;) {
      Cursor->SetToBegin();
      if (Cursor->GetNextRecord(record.data()) != 0) break;
      Cursor->DeleteRecord(record.data());
    }
  }
  void Run(TStep step, int32_t count) {
    if (step == stAppend) Append(count);
    if (step == stModify) Modify();
    if (step == stDelete) Delete();
  }
};

struct TSqliteSide : bench::TSqliteFile {
  TSqliteSide(const char* journal_mode, const char* synchronous) {
    bench::SqliteExec(Db, (std::string("PRAGMA journal_mode=") + journal_mode).c_str());
    bench::SqliteExec(Db, (std::string("PRAGMA synchronous=") + synchronous).c_str());
  }
  void Create() {
    bench::SqliteExec(Db, "DROP TABLE IF EXISTS t");
    bench::SqliteExec(Db, "CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER NOT NULL, name TEXT NOT NULL)");
    bench::SqliteExec(Db, "CREATE INDEX t_v ON t(v)");
    bench::SqliteExec(Db, "CREATE INDEX t_name ON t(name)");
  }
  void Run(TStep step, int32_t count) {
    const char* sql = step == stAppend   ? "INSERT INTO t VALUES(?, ?, ?)"
                      : step == stModify ? "UPDATE t SET v = v + 1000 WHERE k = ?"
                                         : "DELETE FROM t WHERE k = ?";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(Db, sql, -1, &statement, nullptr);
    for (int32_t i = 1; i <= count; ++i) {
      sqlite3_bind_int(statement, 1, i);
      if (step == stAppend) {
        const std::string name = NameOf(i);
        sqlite3_bind_int(statement, 2, i % 997);
        sqlite3_bind_text(statement, 3, name.c_str(), kNameLength, SQLITE_TRANSIENT);
      }
      if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
};

// One workload: the steps before the timed one (untimed), then the timed
// step, in a transaction or as single changes.
struct TWorkload {
  TStep Step;
  bool InTransaction;
  bool Flushed;
  int32_t Count;
};

void RunEngine(benchmark::State& state, const TWorkload& w) {
  static TEngineSide side;
  side.Session->SetForceBufferFlush(w.Flushed);
  for (auto _ : state) {
    state.PauseTiming();
    side.Create();
    for (int s = stAppend; s < w.Step; ++s) side.Run(TStep(s), w.Count);
    state.ResumeTiming();
    if (w.InTransaction) side.Directory->StartTransaction(false);
    side.Run(w.Step, w.Count);
    if (w.InTransaction) side.Directory->CommitTransaction(w.Flushed, true, false);
  }
  side.Session->SetForceBufferFlush(false);
  state.SetItemsProcessed(int64_t(state.iterations()) * w.Count);
}

void RunSqlite(benchmark::State& state, const TWorkload& w, const char* journal_mode, const char* synchronous) {
  TSqliteSide side(journal_mode, synchronous);
  for (auto _ : state) {
    state.PauseTiming();
    side.Create();
    bench::SqliteExec(side.Db, "BEGIN");
    for (int s = stAppend; s < w.Step; ++s) side.Run(TStep(s), w.Count);
    bench::SqliteExec(side.Db, "COMMIT");
    state.ResumeTiming();
    if (w.InTransaction) bench::SqliteExec(side.Db, "BEGIN");
    side.Run(w.Step, w.Count);
    if (w.InTransaction) bench::SqliteExec(side.Db, "COMMIT");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w.Count);
}

// rollback: also the rollback-journal peer (its autocommits sync three
// times each, so it runs only where that takes seconds, not minutes).
void Register(const std::string& name, const TWorkload& w, int iterations, bool rollback) {
  benchmark::RegisterBenchmark((name + "/corvane").c_str(), [w](benchmark::State& s) { RunEngine(s, w); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
  const char* wal_sync = w.Flushed ? "FULL" : "NORMAL";
  benchmark::RegisterBenchmark((name + "/wal").c_str(),
                               [w, wal_sync](benchmark::State& s) { RunSqlite(s, w, "WAL", wal_sync); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
  if (!rollback) return;
  benchmark::RegisterBenchmark((name + "/rollback").c_str(),
                               [w](benchmark::State& s) { RunSqlite(s, w, "DELETE", "FULL"); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
}

const int kRegistered = [] {
  Register("CommitAppend10k", {stAppend, true, false, kRecords}, 3, true);
  Register("CommitModify10k", {stModify, true, false, kRecords}, 3, true);
  Register("CommitDelete10k", {stDelete, true, false, kRecords}, 3, true);
  Register("SingleAppend10k", {stAppend, false, false, kRecords}, 1, false);
  Register("SingleModify10k", {stModify, false, false, kRecords}, 1, false);
  Register("SingleDelete10k", {stDelete, false, false, kRecords}, 1, false);
  Register("CommitAppend10kFlushed", {stAppend, true, true, kRecords}, 3, true);
  Register("SingleAppend1kFlushed", {stAppend, false, true, kFlushedSingles}, 1, true);
  return 0;
}();

}  // namespace
