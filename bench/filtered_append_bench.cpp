// Bulk appends under an active filter: 5,000 and 20,000 records of an
// integer Amount and a 24-character Name appended the way stream loads and
// copies append (RefreshFilter false), on a cursor that has "Amount < 100"
// active, against the same appends on a cursor without a filter ("nofilter")
// and against SQLite. With the filter left alone during the appends and
// refreshed once at the end the cost grows linearly with the count: the
// 20k/5k time ratio stays near 4 and the ratio to "nofilter" near 1.
//
// The engine side is a table of ID (auto-increment, the primary index),
// Amount integer (secondary index ByAmount) and Name string of 24, on one
// exclusive cursor with the engine's default cache settings, a fresh table
// per run; the appends run in one directory transaction committed without
// a forced flush (the time is the engine's, not the disk's), followed by
// one ForceRefresh (the filter's bitmap rebuilt from its index range).
//
// SQLite settings: t(id INTEGER PRIMARY KEY, amount INTEGER NOT NULL, name
// TEXT NOT NULL) with CREATE INDEX t_amount ON t(amount), a fresh table
// per run; PRAGMA synchronous = OFF (no disk syncs, as on the engine side),
// else the library defaults: page_size 4096, cache_size -2000 (2 MiB),
// journal_mode DELETE, no memory mapping. One prepared
// "INSERT INTO t(amount, name) VALUES(?, ?)" in one BEGIN/COMMIT.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/tests/cursor_table_support.h"

namespace {

using namespace corvane;

constexpr uint16_t kAmount = 2, kName = 3, kNameLength = 24;
constexpr int32_t kMaxRecords = 20'000;

struct TRow {
  int32_t Amount;
  std::string Name;
};

// Amounts uniform in 0..999 (about 10 % below 100), names of 24 letters.
const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = [] {
    std::vector<TRow> out(kMaxRecords);
    std::mt19937 random(20'000);
    for (TRow& r : out) {
      r.Amount = int32_t(random() % 1000);
      r.Name.resize(kNameLength);
      for (char& c : r.Name) c = char('a' + random() % 26);
    }
    return out;
  }();
  return rows;
}

int32_t Passing(int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) n += Rows()[size_t(i)].Amount < 100;
  return n;
}

std::vector<TFieldDefinition> Fields() {
  return Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(kAmount, "Amount", dtInteger),
                 Field(kName, "Name", dtString, kNameLength)});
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
  // A fresh empty table, open exclusively, with the filter active or not.
  void Create(bool filtered) {
    if (Cursor) Cursor->CloseCursor(true);
    const std::vector<TFieldDefinition> fields = Fields();
    TIndexDefinition byAmount;
    byAmount.IndexName = "ByAmount";
    byAmount.KeyFieldCount = 1;
    byAmount.KeyFields[0] = kAmount;
    byAmount.KeySize = uint16_t(ComputeIndexKeySize(byAmount, [&](uint16_t n) { return &fields[n - 1u]; }));
    TDataTableCreateParams params;
    params.FieldDefinitions = fields;
    params.IndexDefinitions = {AutoPrimaryIndexDefinition(), byAmount};
    const std::string name = "Items" + std::to_string(++Generation);
    Directory->CloseDataTable(Directory->CreateDataTable(name, params, false), false, false, false, false);
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName(name);
    Cursor->SetExclusive(true);
    Cursor->OpenCursor();
    if (filtered) {
      const int32_t h = Cursor->AddFilter(nullptr, "Amount < 100", nullptr, false, nullptr, false, true, false, false);
      Cursor->ActivateFilter(h);
    }
  }
  void AppendAll(int32_t count) {
    std::vector<uint8_t> record(Cursor->RecordSize());
    Directory->StartTransaction(false);
    for (int32_t i = 0; i < count; ++i) {
      const TRow& r = Rows()[size_t(i)];
      Cursor->InitRecord(record.data());
      Cursor->PutField(kAmount, record.data(), &r.Amount);
      Cursor->PutField(kName, record.data(), r.Name.c_str());
      Cursor->AppendRecord(record.data(), false);
    }
    Directory->CommitTransaction(false, true, false);
    Cursor->ForceRefresh();
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

void Append_Corvane(benchmark::State& state, int32_t count, bool filtered) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) {
    state.PauseTiming();
    side.Create(filtered);
    state.ResumeTiming();
    side.AppendAll(count);
  }
  const int32_t expected = filtered ? Passing(count) : count;
  if (side.Cursor->RecordCount() != expected) std::abort();
  state.counters["records"] = double(count);
}

void Append_Sqlite(benchmark::State& state, int32_t count) {
  bench::TSqliteFile file;
  bench::SqliteExec(file.Db, "PRAGMA synchronous = OFF");
  int generation = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string table = "t" + std::to_string(++generation);
    bench::SqliteExec(file.Db, ("CREATE TABLE " + table +
                                "(id INTEGER PRIMARY KEY, amount INTEGER NOT NULL, name TEXT NOT NULL)")
                                   .c_str());
    bench::SqliteExec(file.Db, ("CREATE INDEX " + table + "_amount ON " + table + "(amount)").c_str());
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(file.Db, ("INSERT INTO " + table + "(amount, name) VALUES(?, ?)").c_str(), -1, &insert,
                       nullptr);
    state.ResumeTiming();
    bench::SqliteExec(file.Db, "BEGIN");
    for (int32_t i = 0; i < count; ++i) {
      const TRow& r = Rows()[size_t(i)];
      sqlite3_bind_int(insert, 1, r.Amount);
      sqlite3_bind_text(insert, 2, r.Name.c_str(), int(r.Name.size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    bench::SqliteExec(file.Db, "COMMIT");
    state.PauseTiming();
    sqlite3_finalize(insert);
    state.ResumeTiming();
  }
  state.counters["records"] = double(count);
}

const int kRegistered = [] {
  for (int32_t count : {5'000, kMaxRecords}) {
    const std::string workload = "FilteredAppend" + std::to_string(count / 1000) + "k";
    benchmark::RegisterBenchmark((workload + "/corvane").c_str(), Append_Corvane, count, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((workload + "/nofilter").c_str(), Append_Corvane, count, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((workload + "/sqlite").c_str(), Append_Sqlite, count)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
