// Buffer cache against SQLite over the same 200,000 payloads of 128 bytes:
// a sequential scan (the cache reading ahead in the scan direction) and
// 200,000 fetches of blocks in a fixed random order.
//
// The engine side is a file of 128-byte blocks behind a TBufferedFile with
// the engine's default data-cache settings (32 KiB, at most 8,192 buffers:
// 170 buffers of 128 bytes), started cold for every iteration; counters
// report its hits, misses, reads and the buffers held, which never exceed
// the cache limit.
//
// SQLite settings (both workloads): one table
// t(id INTEGER PRIMARY KEY, payload BLOB) with rowids 1..200,000 holding
// the same payloads, built in one transaction; then the library defaults:
// page_size 4096, cache_size -2000 (2 MiB), journal_mode DELETE,
// synchronous FULL, no memory mapping, locking_mode NORMAL, one
// connection kept open across iterations. The scan is
// "SELECT payload FROM t" stepped to the end; the random fetches are one
// prepared "SELECT payload FROM t WHERE id = ?" bound, stepped and reset
// per row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/storage/buffered_file.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"

namespace {

using namespace corvane;

constexpr int32_t kBlocks = 200'000;
constexpr int32_t kPayload = 128;
constexpr int64_t kHeader = 512;
constexpr int32_t kScanReadAhead = 32;

std::vector<uint8_t> Payload(int32_t n) {
  std::vector<uint8_t> p(kPayload);
  uint32_t x = uint32_t(n) * 2654435761u + 1;
  for (auto& b : p) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = uint8_t(x);
  }
  return p;
}

const std::vector<int32_t>& RandomOrder() {
  static const std::vector<int32_t> order = [] {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int32_t> pick(1, kBlocks);
    std::vector<int32_t> o(kBlocks);
    for (auto& n : o) n = pick(random);
    return o;
  }();
  return order;
}

class TBenchTable : public TBufferedFileOwner {
 public:
  explicit TBenchTable(TDataEngine& engine) : FSession(engine) {}
  TDataSession& DataSession() const override { return FSession; }
  bool InTransaction() const override { return false; }
  bool WrittenTo() const override { return false; }
  void SetWrittenTo() override {}
  bool CursorLockTableForRead(TDataCursor*) override { return false; }

 private:
  mutable TDataSession FSession;
};

// Fixed 128-byte blocks after a 512-byte header; the header is not read.
class TBenchBlockFile : public TBufferedFile {
 public:
  TBenchBlockFile(TDataEngine& engine, TBenchTable& table) : TBufferedFile(engine, table) {}
  ~TBenchBlockFile() override { CloseFile(); }
  std::unique_ptr<TBuffer> NewBuffer() override { return std::make_unique<TBuffer>(*this); }
  [[noreturn]] void RaiseBuffersCorrupt() override {
    RaiseError(CORVANE_FILECORRUPT, {.TableName = ErrorFileName()});
  }
  void CheckFileLimits() override {}
  void NoteBlockAppended() override {}
  int32_t MaxBufferCount() override {
    const TDataEngineSettings& s = DataEngine().Settings();
    return CacheLimit(s.MaxDataBufferSize, s.MaxDataBufferCount, kPayload);
  }
  int32_t ReadAheadReserve() override { return std::max(1, BufferLimit() / 4); }
  int32_t BlockSize() const override { return kPayload; }
  int32_t BufferDataSize() const override { return kPayload; }
  int64_t HeaderAreaSize() const override { return kHeader; }
  int32_t BlocksInUse() const override { return kBlocks; }
  int32_t CurrentUpdateStamp() const override { return 0; }
  uint8_t RecentScanDepth() const override { return 4; }
  uint8_t BufferGrowStep() const override { return 64; }
  int32_t ReadAheadBlocks(TDataCursor*, TReadDirection) override { return kScanReadAhead; }
  void ReadHeader() override {}
  bool WriteHeader(bool) override { return false; }
  void UpdateHeaderStamp() override {}
  bool CheckHeader() override { return true; }
  bool RepairHeader() override { return true; }
};

struct TEngineSide {
  bench::TempFolder Folder;
  TDataEngine Engine;
  TBenchTable Table{Engine};
  TBenchBlockFile File{Engine, Table};

  TEngineSide() {
    File.SetFileName(Folder.Path() + "/blocks.dat");
    File.CreateFile();
    std::vector<uint8_t> image(size_t(kHeader), 0);
    for (int32_t n = 1; n <= kBlocks; ++n) {
      std::vector<uint8_t> p = Payload(n);
      image.insert(image.end(), p.begin(), p.end());
    }
    File.Write(image.data(), int32_t(image.size()));
    File.CloseFile();
    File.OpenFile();
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  TSqliteSide() : TSqliteFile("blocks.db") {
    bench::SqliteExec(Db, "CREATE TABLE t(id INTEGER PRIMARY KEY, payload BLOB)");
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
    for (int32_t n = 1; n <= kBlocks; ++n) {
      std::vector<uint8_t> p = Payload(n);
      sqlite3_bind_int(insert, 1, n);
      sqlite3_bind_blob(insert, 2, p.data(), kPayload, SQLITE_TRANSIENT);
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

uint64_t Mix(uint64_t sum, const uint8_t* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return sum * 31 + word;
}

void ReportCache(benchmark::State& state, const TBufferedFile& file, int32_t most_held) {
  state.counters["hits"] = file.CacheHits();
  state.counters["misses"] = file.CacheMisses();
  state.counters["reads"] = file.Reads();
  state.counters["buffers_max"] = most_held;
  state.counters["cache_limit"] = file.BufferLimit();
  state.counters["cache_bytes"] = double(most_held) * (kPayload + kBufferObjectSize);
}

// Fetches the blocks in order through the cache; answers the most buffers held.
template <class TNext>
int32_t FetchAll(TBufferedFile& file, bool read_ahead, TReadDirection direction, TNext next,
                 uint64_t& sum) {
  int32_t most_held = 0;
  for (int32_t i = 0; i < kBlocks; ++i) {
    TBuffer* buffer = nullptr;
    if (!file.GetBuffer(nullptr, 0, next(i), read_ahead, direction, buffer)) std::abort();
    sum = Mix(sum, buffer->Data());
    file.PutBuffer(buffer);
    most_held = std::max(most_held, file.BufferCount());
  }
  return most_held;
}

void SequentialScan_Corvane(benchmark::State& state) {
  TBufferedFile& file = EngineSide().File;
  int32_t most_held = 0;
  for (auto _ : state) {
    file.FreeBuffers();
    file.InitializeBuffers();
    uint64_t sum = 0;
    most_held = FetchAll(file, true, rdForward, [](int32_t i) { return i + 1; }, sum);
    benchmark::DoNotOptimize(sum);
  }
  ReportCache(state, file, most_held);
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}

void SequentialScan_Sqlite(benchmark::State& state) {
  sqlite3* db = SqliteSide().Db;
  sqlite3_stmt* scan = nullptr;
  sqlite3_prepare_v2(db, "SELECT payload FROM t", -1, &scan, nullptr);
  for (auto _ : state) {
    uint64_t sum = 0;
    int64_t rows = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) {
      sum = Mix(sum, static_cast<const uint8_t*>(sqlite3_column_blob(scan, 0)));
      ++rows;
    }
    sqlite3_reset(scan);
    if (rows != kBlocks) std::abort();
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(scan);
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}

void RandomFetch_Corvane(benchmark::State& state) {
  TBufferedFile& file = EngineSide().File;
  const std::vector<int32_t>& order = RandomOrder();
  int32_t most_held = 0;
  for (auto _ : state) {
    file.FreeBuffers();
    file.InitializeBuffers();
    uint64_t sum = 0;
    most_held = FetchAll(file, false, rdNone, [&](int32_t i) { return order[size_t(i)]; }, sum);
    benchmark::DoNotOptimize(sum);
  }
  ReportCache(state, file, most_held);
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}

void RandomFetch_Sqlite(benchmark::State& state) {
  sqlite3* db = SqliteSide().Db;
  const std::vector<int32_t>& order = RandomOrder();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT payload FROM t WHERE id = ?", -1, &select, nullptr);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int32_t n : order) {
      sqlite3_bind_int(select, 1, n);
      if (sqlite3_step(select) != SQLITE_ROW) std::abort();
      sum = Mix(sum, static_cast<const uint8_t*>(sqlite3_column_blob(select, 0)));
      sqlite3_reset(select);
    }
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(select);
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}

}  // namespace

BENCHMARK(SequentialScan_Corvane)->Name("BufferCacheSequentialScan/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(SequentialScan_Sqlite)->Name("BufferCacheSequentialScan/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(RandomFetch_Corvane)->Name("BufferCacheRandomFetch/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(RandomFetch_Sqlite)->Name("BufferCacheRandomFetch/sqlite")->Unit(benchmark::kMillisecond);
