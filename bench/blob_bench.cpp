// BLOB I/O of a table against a SQLite BLOB column: 10,000 BLOBs of 64 KB
// written as records, then read back whole in physical order.
//
// The engine side is a table of an integer and a BLOB field (block size
// 512, the default; no compression) opened by one exclusive cursor, the
// engine's default cache settings. A write run starts from a fresh table:
// per record the BLOB is opened read-write, written in one PutBlob and the
// record appended (which writes the chain); the run ends with a forced
// flush of every buffer and header. A read run walks the records and per
// record opens the BLOB, copies it out with one GetBlob and frees it.
//
// SQLite settings: one table t(id INTEGER PRIMARY KEY, data BLOB NOT NULL);
// the library defaults: page_size 4096, cache_size -2000 (2 MiB),
// journal_mode DELETE, synchronous FULL, no memory mapping. Writes: one
// prepared "INSERT INTO t VALUES(?, ?)" with sqlite3_bind_blob in one
// transaction on a fresh table per run; reads: "SELECT data FROM t ORDER BY
// id", each value copied out of sqlite3_column_blob.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/tests/cursor_table_support.h"

namespace {

using namespace corvane;

constexpr int32_t kBlobs = 10'000;
constexpr uint32_t kBlobBytes = 64 * 1024;
constexpr uint16_t kData = 2;

const std::vector<uint8_t>& Content() {
  static const std::vector<uint8_t> content = [] {
    std::vector<uint8_t> bytes(kBlobBytes);
    uint32_t x = 2463534242u;
    for (uint8_t& b : bytes) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = uint8_t(x);
    }
    return bytes;
  }();
  return content;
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
  // A fresh table under a new name, open on an exclusive cursor.
  void Create() {
    if (Cursor) Cursor->CloseCursor(true);
    const std::string name = "Blobs" + std::to_string(++Generation);
    TDataTableCreateParams params;
    params.FieldDefinitions = Layout({Field(1, "ID", dtInteger), Field(kData, "Data", dtBlob)});
    Directory->CloseDataTable(Directory->CreateDataTable(name, params, false), false, false, false, false);
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName(name);
    Cursor->SetExclusive(true);
    Cursor->OpenCursor();
  }
  void WriteAll() {
    std::vector<uint8_t> record(Cursor->RecordSize());
    for (int32_t i = 1; i <= kBlobs; ++i) {
      Cursor->InitRecord(record.data());
      Cursor->PutField(1, record.data(), &i);
      int32_t size = 0;
      Cursor->OpenBlob(kData, record.data(), bomReadWrite, false, false, size);
      Cursor->PutBlob(kData, record.data(), 0, Content().data(), kBlobBytes, false);
      Cursor->AppendRecord(record.data(), false);
    }
    Cursor->FlushBuffers(true, false, true, true, true);
  }
  int64_t ReadAll(std::vector<uint8_t>& out) {
    std::vector<uint8_t> record(Cursor->RecordSize());
    int64_t total = 0;
    Cursor->SetToBegin();
    while (Cursor->GetNextRecord(record.data()) == 0) {
      int32_t size = 0;
      uint32_t got = 0;
      Cursor->OpenBlob(kData, record.data(), bomRead, false, false, size);
      Cursor->GetBlob(kData, record.data(), 0, out.data(), uint32_t(size), got, false);
      Cursor->FreeBlob(kData, record.data(), false, false);
      total += got;
    }
    return total;
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  void WriteAll() {
    bench::SqliteExec(Db, "DROP TABLE IF EXISTS t");
    bench::SqliteExec(Db, "CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB NOT NULL)");
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
    for (int32_t i = 1; i <= kBlobs; ++i) {
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_blob(insert, 2, Content().data(), int(kBlobBytes), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "COMMIT");
  }
  int64_t ReadAll(std::vector<uint8_t>& out) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(Db, "SELECT data FROM t ORDER BY id", -1, &select, nullptr);
    int64_t total = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      const int bytes = sqlite3_column_bytes(select, 0);
      std::memcpy(out.data(), sqlite3_column_blob(select, 0), size_t(bytes));
      total += bytes;
    }
    sqlite3_finalize(select);
    return total;
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

constexpr int64_t kTotalBytes = int64_t(kBlobs) * kBlobBytes;

void Write_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) {
    state.PauseTiming();
    side.Create();
    state.ResumeTiming();
    side.WriteAll();
  }
  state.counters["blocks"] = side.Cursor->PhysicalBlocksUsed();
  state.SetBytesProcessed(int64_t(state.iterations()) * kTotalBytes);
}

void Write_Sqlite(benchmark::State& state) {
  for (auto _ : state) SqliteSide().WriteAll();
  state.SetBytesProcessed(int64_t(state.iterations()) * kTotalBytes);
}

void Read_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  side.Create();
  side.WriteAll();
  std::vector<uint8_t> out(kBlobBytes);
  for (auto _ : state)
    if (side.ReadAll(out) != kTotalBytes) std::abort();
  state.SetBytesProcessed(int64_t(state.iterations()) * kTotalBytes);
}

void Read_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  side.WriteAll();
  std::vector<uint8_t> out(kBlobBytes);
  for (auto _ : state)
    if (side.ReadAll(out) != kTotalBytes) std::abort();
  state.SetBytesProcessed(int64_t(state.iterations()) * kTotalBytes);
}

}  // namespace

BENCHMARK(Write_Corvane)->Name("BlobWrite10k64KB/corvane")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Write_Sqlite)->Name("BlobWrite10k64KB/sqlite")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Read_Corvane)->Name("BlobRead10k64KB/corvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Read_Sqlite)->Name("BlobRead10k64KB/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
