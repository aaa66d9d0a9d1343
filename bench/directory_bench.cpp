// Appends through a database directory's shared table: 100,000 records of
// 100 bytes (an integer and a 93-character string field, with their
// null flags and the terminator) appended at the end of
// the data file, first outside a transaction, each under the table's write
// lock and flushed before the lock goes (one flush per record), then in
// one restricted transaction committed once, where each append takes what
// a cursor's append takes there (the transaction byte is held: no write
// lock per record; the commit takes the write range), then read back in
// full under one read lock. The same with every flush forced to the disk (fewer
// records outside the transaction, where each append waits for the disk).
//
// SQLite: a rowid table t(id INTEGER, txt TEXT) in a database file of a
// fresh temporary folder, one prepared INSERT reset after each row, each
// row an integer and the same 93-character text.
//   append_flushed, append_transaction, read_back:
//     PRAGMA synchronous=OFF, PRAGMA journal_mode=MEMORY;
//     append_flushed: one autocommit INSERT per row;
//     append_transaction: BEGIN, the INSERTs, COMMIT;
//     read_back: SELECT id, txt FROM t (full scan, every column read).
//   append_forced_flushed, append_forced_transaction:
//     PRAGMA synchronous=FULL, PRAGMA journal_mode=MEMORY; otherwise the
//     same as the two appends above.
// The engine: default settings and cache sizes, a lock file on the same
// file system, the table opened shared.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_main.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/field_value.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"

namespace corvane::bench {
namespace {

constexpr int kRecords = 100000;
// Appends that each wait for the disk.
constexpr int kForcedRecords = 2000;
constexpr size_t kTextSize = 93;

TFieldDefinition BenchField(uint16_t number, const char* name, uint8_t type, uint16_t length,
                            uint16_t offset) {
  TFieldDefinition f;
  f.FieldNum = number;
  f.FieldName = name;
  f.DataType = type;
  f.Length = length;
  f.Offset = offset;
  SetFieldDataSize(f);
  return f;
}

std::string Text(int i) {
  std::string text(kTextSize, char('a' + i % 26));
  const std::string number = std::to_string(i);
  text.replace(0, number.size(), number);
  return text;
}

// An engine, a session, a directory on folder and the shared table "bench".
class TEngineTable {
 public:
  explicit TEngineTable(const std::string& folder) {
    engine_.Initialize("corvane.lck");
    TDataSession* session = engine_.StartDataSession();
    directory_ =
        static_cast<TDataDirectory*>(session->OpenDataDirectory("Bench", folder, false, false, false));
    TDataTableCreateParams params;
    params.FieldDefinitions.push_back(BenchField(1, "ID", dtInteger, 0, 25));
    const uint16_t text_offset = uint16_t(25 + params.FieldDefinitions[0].DataSize + 1);
    params.FieldDefinitions.push_back(BenchField(2, "TXT", dtString, uint16_t(kTextSize), text_offset));
    directory_->CloseDataTable(directory_->CreateDataTable("bench", params, false), false, false,
                               false, false);
    table_ = static_cast<TDataTable*>(
        directory_->OpenDataTable("bench", "", false, false, false, false, false, true));
  }
  ~TEngineTable() { directory_->CloseDataTable(table_, false, false, false, false); }

  void Append(int i, bool force, bool in_transaction) {
    if (!in_transaction) table_->WriteLockTable();
    TRecord* record = nullptr;
    if (!table_->GetRecord(nullptr, table_->PhysicalRecordsUsed() + 1, false, rdNone, record))
      std::abort();
    record->SetStatus(rsInUse);
    record->SetOriginalNumber(uint32_t(record->Number()));
    record->SetID(i);
    const TFieldDefinition& id = *table_->GetFieldDefinitionByPos(1);
    const TFieldDefinition& txt = *table_->GetFieldDefinitionByPos(2);
    SetFieldNull(record->Data(), id, false);
    PutLEInt32(FieldValue(record->Data(), id), i);
    SetFieldNull(record->Data(), txt, false);
    const std::string text = Text(i);
    std::memcpy(FieldValue(record->Data(), txt), text.c_str(), text.size() + 1);
    table_->PutRecord(record);
    table_->IncRecordCount();
    table_->FlushBuffers(true, true, false, false, force);
    if (!in_transaction) table_->WriteUnlockTable();
  }
  void AppendAll(int count, bool in_transaction, bool force) {
    if (in_transaction) directory_->StartTransaction(false, {"bench"});
    for (int i = 1; i <= count; ++i) Append(i, force, in_transaction);
    if (in_transaction) directory_->CommitTransaction(force, true, false);
  }
  int64_t ReadAll() {
    int64_t sum = 0;
    table_->ReadLockTable();
    const TFieldDefinition& id = *table_->GetFieldDefinitionByPos(1);
    const TFieldDefinition& txt = *table_->GetFieldDefinitionByPos(2);
    const int32_t used = table_->PhysicalRecordsUsed();
    for (int32_t n = 1; n <= used; ++n) {
      TRecord* record = nullptr;
      if (!table_->GetRecord(nullptr, n, true, rdForward, record)) std::abort();
      sum += GetLEInt32(FieldValue(record->Data(), id)) + FieldValue(record->Data(), txt)[0];
      table_->PutRecord(record);
    }
    table_->ReadUnlockTable();
    return sum;
  }
  int32_t RecordCount() const { return table_->RecordCount(); }

 private:
  TDataEngine engine_;
  TDataDirectory* directory_ = nullptr;
  TDataTable* table_ = nullptr;
};

class TSqliteTable {
 public:
  TSqliteTable(const std::string& path, bool full_sync) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::abort();
    SqliteExec(db_, full_sync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    SqliteExec(db_, "PRAGMA journal_mode=MEMORY");
    SqliteExec(db_, "CREATE TABLE IF NOT EXISTS t (id INTEGER, txt TEXT)");
    if (sqlite3_prepare_v2(db_, "INSERT INTO t (id, txt) VALUES (?, ?)", -1, &insert_, nullptr) !=
        SQLITE_OK)
      std::abort();
  }
  ~TSqliteTable() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }
  void AppendAll(int count, bool in_transaction) {
    if (in_transaction) SqliteExec(db_, "BEGIN");
    for (int i = 1; i <= count; ++i) {
      const std::string text = Text(i);
      sqlite3_bind_int64(insert_, 1, i);
      sqlite3_bind_text(insert_, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(insert_) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert_);
    }
    if (in_transaction) SqliteExec(db_, "COMMIT");
  }
  int64_t ReadAll() {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT id, txt FROM t", -1, &select, nullptr) != SQLITE_OK)
      std::abort();
    int64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
      sum += sqlite3_column_int64(select, 0) + sqlite3_column_text(select, 1)[0];
    sqlite3_finalize(select);
    return sum;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

void EngineAppends(benchmark::State& state, int count, bool in_transaction, bool force) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempFolder folder;
      TEngineTable table(folder.Path());
      state.ResumeTiming();
      table.AppendAll(count, in_transaction, force);
      state.PauseTiming();
      if (table.RecordCount() != count) std::abort();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void SqliteAppends(benchmark::State& state, int count, bool in_transaction, bool full_sync) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempFolder folder;
      TSqliteTable table(folder.Path() + "/bench.db", full_sync);
      state.ResumeTiming();
      table.AppendAll(count, in_transaction);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void EngineReadBack(benchmark::State& state) {
  TempFolder folder;
  TEngineTable table(folder.Path());
  table.AppendAll(kRecords, true, false);
  for (auto _ : state) benchmark::DoNotOptimize(table.ReadAll());
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void SqliteReadBack(benchmark::State& state) {
  TempFolder folder;
  TSqliteTable table(folder.Path() + "/bench.db", false);
  table.AppendAll(kRecords, true);
  for (auto _ : state) benchmark::DoNotOptimize(table.ReadAll());
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK_CAPTURE(EngineAppends, corvane, kRecords, false, false)
    ->Name("append_flushed/corvane")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SqliteAppends, sqlite, kRecords, false, false)
    ->Name("append_flushed/sqlite")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineAppends, corvane, kRecords, true, false)
    ->Name("append_transaction/corvane")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SqliteAppends, sqlite, kRecords, true, false)
    ->Name("append_transaction/sqlite")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineReadBack)->Name("read_back/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteReadBack)->Name("read_back/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineAppends, corvane, kForcedRecords, false, true)
    ->Name("append_forced_flushed/corvane")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SqliteAppends, sqlite, kForcedRecords, false, true)
    ->Name("append_forced_flushed/sqlite")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineAppends, corvane, kRecords, true, true)
    ->Name("append_forced_transaction/corvane")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SqliteAppends, sqlite, kRecords, true, true)
    ->Name("append_forced_transaction/sqlite")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
