// Delimited-text import and export and table stream images against SQLite.
//
// Data: 200,000 records of Key (integer), Name (a 40-letter string) and
// Amount (a float, Key / 4), the same generated values on both sides. The
// CSV file both imports read is the engine's export of that table: CR LF
// lines, the string in double quotes, numbers bare.
//
// Engine side: a disk table of the three fields with only the automatic
// primary index, opened on one exclusive cursor (a bulk load: no table or
// record locks, headers flushed at the end), engine default cache
// settings. Export: ExportTable of all records in physical order to a new
// file. Import: ImportTable of the 200,000-line file into a fresh empty
// table per run. Stream save: SaveToStream in plain mode (0) of the whole
// table; stream load: LoadFromStream of that image into a fresh table.
//
// SQLite side, export and import: the sqlite3 command-line shell (one
// process per run, its start included) on a database file with the library
// defaults (page_size 4096, journal_mode DELETE, synchronous FULL) and a
// table t(k INTEGER, name TEXT, amount REAL) without indexes. Export:
// ".mode csv", ".output <file>", "SELECT k, name, amount FROM t". Import:
// ".mode csv", ".import <file> t" into a freshly emptied t (the shell runs
// the import in one transaction). Stream save and load: sqlite3_serialize
// of the filled database (a copy of its pages) and sqlite3_deserialize of
// that copy into a fresh in-memory connection, followed by
// "SELECT count(*) FROM t" so that the loaded image is read once. SQLite
// copies pages where the engine visits every record, so the stream ratio
// compares whole-table image formats, not equal work.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/stream_image.h"
#include "engine/cursor/tests/cursor_table_support.h"

extern char** environ;

namespace {

using namespace corvane;

constexpr int32_t kRecords = 200'000;
constexpr uint16_t kNameLength = 40;

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all(kRecords);
    uint32_t x = 2463534242u;
    for (std::string& s : all) {
      s.resize(kNameLength);
      for (char& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char('a' + x % 26);
      }
    }
    return all;
  }();
  return names;
}

std::vector<TFieldDefinition> Fields() {
  return Layout({Field(1, "Key", dtInteger), Field(2, "Name", dtString, kNameLength), Field(3, "Amount", dtFloat)});
}

// Runs the sqlite3 shell with Args; aborts unless it exits with 0.
void RunShell(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "sqlite3";
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sqlite3", nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start sqlite3 (Debian package sqlite3)\n");
    std::abort();
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "sqlite3 failed\n");
    std::abort();
  }
}

struct TEngineSide {
  bench::TempFolder Folder;
  TLockEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Filled;
  std::vector<uint8_t> Image;
  int Generation = 0;

  TEngineSide() {
    Session = Engine.Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
    Filled = Create();
    std::vector<uint8_t> record(Filled->RecordSize());
    for (int32_t i = 1; i <= kRecords; ++i) {
      Filled->InitRecord(record.data());
      const double amount = i / 4.0;
      Filled->PutField(1, record.data(), &i);
      Filled->PutField(2, record.data(), Names()[size_t(i - 1)].c_str());
      Filled->PutField(3, record.data(), &amount);
      Filled->AppendRecord(record.data(), false);
    }
    Filled->FlushBuffers(true, false, true, true, false);
    Export();
    Save();
  }
  std::string CsvPath() const { return Folder.Path() + "/records.csv"; }
  // A fresh empty table under a new name on an exclusive cursor.
  std::unique_ptr<TDataCursor> Create() {
    const std::string name = "Records" + std::to_string(++Generation);
    TDataTableCreateParams params;
    params.FieldDefinitions = Fields();
    Directory->CloseDataTable(Directory->CreateDataTable(name, params, false), false, false, false, false);
    auto cursor = std::make_unique<TDataCursor>(*Directory);
    cursor->SetTableName(name);
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    return cursor;
  }
  std::vector<TFieldDefinition> Columns(TDataCursor& c) {
    return {*c.GetFieldDefinitionByPos(1), *c.GetFieldDefinitionByPos(2), *c.GetFieldDefinitionByPos(3)};
  }
  void Export() {
    if (Filled->ExportTable(CsvPath(), ',', Columns(*Filled), "yyyy-mm-dd", "hh:mm:ss", '.', false, false) !=
        uint32_t(kRecords))
      std::abort();
  }
  void Import() {
    auto target = Create();
    if (target->ImportTable(CsvPath(), ',', Columns(*target), "yyyy-mm-dd", "hh:mm:ss", '.', false, false) !=
        uint32_t(kRecords))
      std::abort();
    target->CloseCursor(false);
  }
  void Save() {
    uint32_t size = 0;
    Filled->SaveToStream(Image, size, smPlain, false);
  }
  void Load(TDataCursor& target) {
    target.LoadFromStream(Image.data(), uint32_t(Image.size()), smPlain, false, false);
    if (target.RecordCount() != kRecords) std::abort();
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  std::string DbPath, OutPath;
  TSqliteSide() {
    DbPath = Folder.Path() + "/t.db";
    OutPath = Folder.Path() + "/out.csv";
    bench::SqliteExec(Db, "CREATE TABLE t(k INTEGER, name TEXT, amount REAL)");
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert, nullptr);
    for (int32_t i = 1; i <= kRecords; ++i) {
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, Names()[size_t(i - 1)].c_str(), kNameLength, SQLITE_STATIC);
      sqlite3_bind_double(insert, 3, i / 4.0);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "COMMIT");
  }
  void Export() { RunShell({DbPath, ".mode csv", ".output " + OutPath, "SELECT k, name, amount FROM t"}); }
  // Into a table of its own in the same file, emptied first.
  void Import(const std::string& csv) {
    bench::SqliteExec(Db, "DROP TABLE IF EXISTS u");
    bench::SqliteExec(Db, "CREATE TABLE u(k INTEGER, name TEXT, amount REAL)");
    RunShell({DbPath, ".mode csv", ".import " + csv + " u"});
  }
  int64_t Count(sqlite3* db, const char* table) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &s, nullptr);
    int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

void Export_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) side.Export();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void Export_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  for (auto _ : state) side.Export();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void Import_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) side.Import();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void Import_Sqlite(benchmark::State& state) {
  const std::string csv = EngineSide().CsvPath();
  TSqliteSide& side = SqliteSide();
  for (auto _ : state) {
    side.Import(csv);
    state.PauseTiming();
    if (side.Count(side.Db, "u") != kRecords) std::abort();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void StreamSave_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) side.Save();
  state.counters["bytes"] = double(side.Image.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void StreamSave_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  sqlite3_int64 size = 0;
  for (auto _ : state) {
    unsigned char* image = sqlite3_serialize(side.Db, "main", &size, 0);
    if (image == nullptr) std::abort();
    benchmark::DoNotOptimize(image);
    sqlite3_free(image);
  }
  state.counters["bytes"] = double(size);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void StreamLoad_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) {
    state.PauseTiming();
    auto target = side.Create();
    state.ResumeTiming();
    side.Load(*target);
    target->CloseCursor(false);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void StreamLoad_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  sqlite3_int64 size = 0;
  unsigned char* image = sqlite3_serialize(side.Db, "main", &size, 0);
  if (image == nullptr) std::abort();
  for (auto _ : state) {
    sqlite3* memory = nullptr;
    sqlite3_open(":memory:", &memory);
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(size)));
    std::memcpy(copy, image, size_t(size));
    if (sqlite3_deserialize(memory, "main", copy, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
      std::abort();
    if (side.Count(memory, "t") != kRecords) std::abort();
    sqlite3_close(memory);
  }
  sqlite3_free(image);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

}  // namespace

BENCHMARK(Export_Corvane)->Name("CsvExport200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Export_Sqlite)->Name("CsvExport200k/sqlite3cli")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Import_Corvane)->Name("CsvImport200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Import_Sqlite)->Name("CsvImport200k/sqlite3cli")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(StreamSave_Corvane)->Name("StreamSave200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StreamSave_Sqlite)->Name("StreamSave200k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StreamLoad_Corvane)->Name("StreamLoad200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(StreamLoad_Sqlite)->Name("StreamLoad200k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(2);
