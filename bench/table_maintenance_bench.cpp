// Table maintenance against SQLite on the same 200,000 records, 20,000 of
// them deleted: optimizing the table against VACUUM, and verifying it
// against PRAGMA integrity_check.
//
// The engine side is a table of Key (integer, the unique primary index
// "ByKey"), Name (string of 40, secondary index "ByName") and Amount
// (integer); index page size 4096, the engine's default cache settings,
// an exclusive cursor. Every tenth record is deleted after the appends.
// Optimize: each run starts from a fresh copy of the table's files (not
// timed) and rewrites it in primary-index order with SuppressBackups, the
// work table in a folder beside the table's. Verify: RepairTable with
// VerifyOnly (log and progress callbacks unset) on the unchanged table.
//
// SQLite settings: t(k INTEGER PRIMARY KEY, name TEXT NOT NULL, amount
// INTEGER NOT NULL) with index t_name ON t(name), the same rows and the
// same deletions; the library defaults (page_size 4096, cache_size -2000,
// journal_mode DELETE, synchronous FULL, no memory mapping). VACUUM runs
// on a fresh copy of the database file per run (copy not timed), opened
// anew; integrity_check runs on the unchanged file and its one row is
// read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/tests/cursor_table_support.h"

namespace {

using namespace corvane;

constexpr int32_t kRecords = 200'000;
constexpr uint16_t kKey = 1, kName = 2, kAmount = 3, kNameLength = 40;

std::string NameOf(int32_t key) {
  std::string s(kNameLength, 'a');
  uint32_t x = 2463534242u ^ uint32_t(key) * 2654435761u;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = char('a' + x % 26);
  }
  return s;
}

bool Deleted(int32_t key) { return key % 10 == 0; }

std::vector<TFieldDefinition> Fields() {
  return Layout({Field(kKey, "Key", dtInteger), Field(kName, "Name", dtString, kNameLength),
                 Field(kAmount, "Amount", dtInteger)});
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

  TEngineSide() {
    Session = Engine.Engine.StartDataSession();
    std::filesystem::create_directory(Folder.Path() + "/work");
    Session->SetPrivateDirectory(Folder.Path() + "/work");
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
    TDataTableCreateParams params;
    params.FieldDefinitions = Fields();
    params.IndexDefinitions = {Index("ByKey", kKey, true), Index("ByName", kName, false)};
    Directory->CloseDataTable(Directory->CreateDataTable("Base", params, false), false, false, false, false);
    TDataCursor cursor(*Directory);
    cursor.SetTableName("Base");
    cursor.SetExclusive(true);
    cursor.OpenCursor();
    std::vector<uint8_t> record(cursor.RecordSize());
    for (int32_t key = 1; key <= kRecords; ++key) {
      cursor.InitRecord(record.data());
      cursor.PutField(kKey, record.data(), &key);
      cursor.PutField(kName, record.data(), NameOf(key).c_str());
      const int32_t amount = key % 977;
      cursor.PutField(kAmount, record.data(), &amount);
      cursor.AppendRecord(record.data(), false);
    }
    cursor.SelectIndex(kPhysicalOrderPos);
    for (int32_t number = 1; number <= kRecords; ++number) {
      if (!Deleted(number)) continue;
      cursor.SetCurrentRecord(uint32_t(number));
      cursor.GetCurrentRecord(record.data(), false);
      cursor.DeleteRecord(record.data(), false);
    }
    cursor.CloseCursor(false);
  }
  void FreshCopy() {
    for (const char* extension : {".dat", ".idx"})
      std::filesystem::copy_file(Folder.Path() + "/Base" + extension, Folder.Path() + "/Work" + extension,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  int32_t Optimize() {
    TDataCursor cursor(*Directory);
    cursor.SetTableName("Work");
    cursor.SetExclusive(true);
    return cursor.OptimizeTable("", true, false);
  }
  bool Verify() {
    TDataCursor cursor(*Directory);
    cursor.SetTableName("Base");
    cursor.SetExclusive(true);
    return cursor.RepairTable(true, false, false, false, false, false);
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  TSqliteSide() : bench::TSqliteFile("base.db") {
    bench::SqliteExec(Db, "CREATE TABLE t(k INTEGER PRIMARY KEY, name TEXT NOT NULL, amount INTEGER NOT NULL)");
    bench::SqliteExec(Db, "CREATE INDEX t_name ON t(name)");
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert, nullptr);
    for (int32_t key = 1; key <= kRecords; ++key) {
      const std::string name = NameOf(key);
      sqlite3_bind_int(insert, 1, key);
      sqlite3_bind_text(insert, 2, name.c_str(), kNameLength, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 3, key % 977);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "DELETE FROM t WHERE k % 10 = 0");
    bench::SqliteExec(Db, "COMMIT");
  }
  std::string BasePath() const { return Folder.Path() + "/base.db"; }
  std::string WorkPath() const { return Folder.Path() + "/work.db"; }
  void Vacuum() {
    sqlite3* work = nullptr;
    if (sqlite3_open(WorkPath().c_str(), &work) != SQLITE_OK) std::abort();
    bench::SqliteExec(work, "VACUUM");
    sqlite3_close(work);
  }
  bool IntegrityCheck() {
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(Db, "PRAGMA integrity_check", -1, &check, nullptr);
    bool ok = sqlite3_step(check) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    return ok;
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

constexpr int32_t kLive = kRecords - kRecords / 10;

void Optimize_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) {
    state.PauseTiming();
    side.FreshCopy();
    state.ResumeTiming();
    if (side.Optimize() != kLive) std::abort();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLive);
}

void Optimize_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(side.BasePath(), side.WorkPath(), std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    side.Vacuum();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLive);
}

void Verify_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state)
    if (!side.Verify()) std::abort();
  state.SetItemsProcessed(int64_t(state.iterations()) * kLive);
}

void Verify_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  for (auto _ : state)
    if (!side.IntegrityCheck()) std::abort();
  state.SetItemsProcessed(int64_t(state.iterations()) * kLive);
}

}  // namespace

BENCHMARK(Optimize_Corvane)->Name("OptimizeTable200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Optimize_Sqlite)->Name("OptimizeTable200k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Verify_Corvane)->Name("VerifyTable200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Verify_Sqlite)->Name("VerifyTable200k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
