// B-tree of an index against SQLite's B-tree over the same 200,000 integer
// keys in a fixed random order: the inserts, then 200,000 point seeks in
// another fixed random order.
//
// The engine side is one unique index of 5-byte key images (flag byte and
// the 4-byte integer) with record numbers, 4,096-byte pages, no key
// compression, with key statistics, in an index file with the engine's
// default index-cache settings; an insert run starts from an empty file and
// ends by flushing the changed pages and the header. Seeks position a
// cursor on each key and read its record number.
//
// SQLite settings: one table t(k INTEGER NOT NULL PRIMARY KEY, r INTEGER
// NOT NULL) WITHOUT ROWID (one B-tree keyed by k carrying r, the same
// content as the engine's index); the library defaults: page_size 4096,
// cache_size -2000 (2 MiB), journal_mode DELETE, synchronous FULL, no
// memory mapping. Inserts: one prepared "INSERT INTO t VALUES(?, ?)" in one
// transaction on a fresh table per run; seeks: one prepared
// "SELECT r FROM t WHERE k = ?" bound, stepped and reset per key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/btree_cursor.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/index_file.h"

namespace {

using namespace corvane;

constexpr int32_t kKeys = 200'000;
constexpr uint16_t kKeySize = 5;

std::vector<int32_t> Shuffled(uint32_t seed) {
  std::vector<int32_t> values(kKeys);
  for (int32_t i = 0; i < kKeys; ++i) values[size_t(i)] = i * 7 + 1;
  std::mt19937 random(seed);
  std::shuffle(values.begin(), values.end(), random);
  return values;
}
const std::vector<int32_t>& InsertOrder() {
  static const std::vector<int32_t> order = Shuffled(20240611);
  return order;
}
const std::vector<int32_t>& SeekOrder() {
  static const std::vector<int32_t> order = Shuffled(77);
  return order;
}

void KeyImage(int32_t value, uint8_t* key) {
  const uint32_t v = uint32_t(value) ^ 0x80000000u;
  key[0] = 1;
  key[1] = uint8_t(v >> 24), key[2] = uint8_t(v >> 16), key[3] = uint8_t(v >> 8), key[4] = uint8_t(v);
}

class TIntegerKeys : public TKeyImageComparer {
 public:
  int CompareKeys(const uint8_t* a, const uint8_t* b, uint32_t length) const override {
    const int c = std::memcmp(a, b, std::min<uint32_t>(length, kKeySize));
    return (c > 0) - (c < 0);
  }
  uint32_t FullKeySize() const override { return kKeySize; }
};

class TBenchIndexOwner : public TIndexFileOwner {
 public:
  explicit TBenchIndexOwner(TDataEngine& engine) : FSession(engine) {}
  TDataSession& DataSession() const override { return FSession; }
  bool InTransaction() const override { return false; }
  bool WrittenTo() const override { return false; }
  void SetWrittenTo() override {}
  bool CursorLockTableForRead(TDataCursor*) override { return false; }
  std::string GetProperTableName() const override { return "bench"; }
  std::string DatabaseName() const override { return "bench"; }
  bool Encrypted() const override { return false; }
  void Encrypt(void*, int64_t) override {}
  void Decrypt(void*, int64_t) override {}
  void CursorLog(TDataCursor*, const std::string&) override {}
  int32_t IndexPageSize() const override { return 4096; }
  const TFieldDefinition* GetFieldDefinitionByNumber(uint16_t) const override { return nullptr; }

 private:
  mutable TDataSession FSession;
};

struct TEngineSide {
  bench::TempFolder Folder;
  TDataEngine Engine;
  TBenchIndexOwner Owner{Engine};
  TIndexFile File{Engine, Owner};
  TIndexFilePages Pages{File};
  TIntegerKeys Keys;
  TBTreeIndexState State{1, kKeySize, true, false, "ByK"};

  TEngineSide() { Engine.Initialize(Folder.Path() + "/corvane.lck"); }
  void Create() {
    if (File.IsOpen()) File.CloseFile();
    File.SetFileName(Folder.Path() + "/t.idx");
    File.CreateFile();
    TIndexDefinition d;
    d.IndexName = "ByK";
    d.KeySize = kKeySize;
    d.KeyUnique = true;
    d.KeyFieldCount = 1;
    d.KeyFields[0] = 1;
    File.SetIndexDefinition(0, AutoPrimaryIndexDefinition());
    File.SetIndexCount(1);
    File.SetIndexDefinition(1, d);
    File.WriteHeader(true);
    File.WriteIndexDefinitions(true);
  }
  void InsertAll() {
    TBTreeIndex tree(Pages, Keys, State);
    uint8_t key[kKeySize];
    int32_t record = 0;
    for (int32_t v : InsertOrder()) {
      KeyImage(v, key);
      tree.AddKey(key, ++record);
    }
    File.FlushBuffers();
    File.WriteHeader(false);
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  void InsertAll() {
    bench::SqliteExec(Db, "DROP TABLE IF EXISTS t");
    bench::SqliteExec(Db, "CREATE TABLE t(k INTEGER NOT NULL PRIMARY KEY, r INTEGER NOT NULL) WITHOUT ROWID");
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
    int32_t record = 0;
    for (int32_t v : InsertOrder()) {
      sqlite3_bind_int(insert, 1, v);
      sqlite3_bind_int(insert, 2, ++record);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "COMMIT");
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

void Insert_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) {
    state.PauseTiming();
    side.Create();
    state.ResumeTiming();
    side.InsertAll();
  }
  state.counters["pages"] = side.File.BlocksInUse();
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}

void Insert_Sqlite(benchmark::State& state) {
  for (auto _ : state) SqliteSide().InsertAll();
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}

void Seek_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  side.Create();
  side.InsertAll();
  TBTreeCursor cursor(side.Pages, side.Keys, side.State);
  cursor.ClearRangeState(kKeys);
  uint8_t key[kKeySize];
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t v : SeekOrder()) {
      KeyImage(v, key);
      if (!cursor.SeekKey(key, false, false)) std::abort();
      sum += cursor.PhysicalRecordNumber();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}

void Seek_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  side.InsertAll();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(side.Db, "SELECT r FROM t WHERE k = ?", -1, &select, nullptr);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t v : SeekOrder()) {
      sqlite3_bind_int(select, 1, v);
      if (sqlite3_step(select) != SQLITE_ROW) std::abort();
      sum += sqlite3_column_int(select, 0);
      sqlite3_reset(select);
    }
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(select);
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}

}  // namespace

BENCHMARK(Insert_Corvane)->Name("BTreeInsert200k/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(Insert_Sqlite)->Name("BTreeInsert200k/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(Seek_Corvane)->Name("BTreeSeek200k/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(Seek_Sqlite)->Name("BTreeSeek200k/sqlite")->Unit(benchmark::kMillisecond);
