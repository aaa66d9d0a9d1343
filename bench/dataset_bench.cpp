// The Corvane dataset against SQLite: a scan of 100,000 rows reading three
// fields through First and Next, 10,000 rows appended through Append,
// field writes and Post, 10,000 Locate calls on an indexed key and the
// record count of a filter over the 100,000 rows.
//
// The engine side: one table Voci (ID auto-increment with the primary
// index, CODICE string of 10, DESCR string of 40, IMPORTO float), the
// engine's default cache settings, one shared (not exclusive) cursor under
// a TCorvaneDataSet with one record buffer. The scan reads ID as an integer,
// DESCR as UTF-8 text and IMPORTO as a float per row. The append runs on a
// fresh empty table per run, each Post one engine append with its own
// write lock and commit. The scanned table also has the index ByCodice on
// CODICE; Locate looks up 10,000 codes spread over the table through it
// (the dataset resynchronises its buffer on each hit). The filter count
// switches Filtered off and on (the cursor builds its filter "IMPORTO >
// 62500" anew) and reads RecordCount with FilterRecordCounts on.
//
// SQLite settings: t(id INTEGER PRIMARY KEY, codice TEXT, descr TEXT,
// importo REAL), the library defaults: page_size 4096, cache_size -2000
// (2 MiB), journal_mode DELETE, synchronous FULL, no memory mapping. The
// scan steps "SELECT id, descr, importo FROM t" and copies the text out;
// the append is one prepared "INSERT INTO t (codice, descr, importo)
// VALUES (?, ?, ?)", once with every row its own transaction
// (sqlite_rowwise) and once inside one BEGIN/COMMIT (sqlite_txn), on a
// fresh table per run. The scanned table has the index t_codice ON
// t(codice); a lookup is one prepared "SELECT id FROM t WHERE codice = ?",
// the count "SELECT COUNT(*) FROM t WHERE importo > 62500".
//
// "peak_kib" is the process's peak resident set (VmHWM) at the end of the
// run, with the peak reset through /proc/self/clear_refs at its start.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/index_header.h"
#include "engine/storage/tests/table_fields.h"

namespace {

using namespace corvane;

constexpr int32_t kScanRows = 100'000;
constexpr int32_t kAppendRows = 10'000;

void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  if (clear) clear << "5";
}

double PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  return 0;
}

std::string Codice(int32_t i) { return "C" + std::to_string(i); }
std::string Descr(int32_t i) { return "Voce di spesa numero " + std::to_string(i) + " del capitolato"; }
double Importo(int32_t i) { return i * 1.25; }

std::vector<TFieldDefinition> Fields() {
  return Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "CODICE", dtString, 10),
                 Field(3, "DESCR", dtString, 40), Field(4, "IMPORTO", dtFloat)});
}

class TVociDataSet : public TCorvaneDataSet {
 public:
  TVociDataSet(TDataDirectory& Directory, std::string Table)
      : TCorvaneDataSet(nullptr), FDirectory(Directory), FTable(std::move(Table)) {}
  ~TVociDataSet() override {
    Destroying();
    Close();
  }

 protected:
  TDataCursor* CreateHandle() override {
    auto cursor = std::make_unique<TDataCursor>(FDirectory);
    cursor->SetTableName(FTable);
    cursor->OpenCursor();
    return cursor.release();
  }

 private:
  TDataDirectory& FDirectory;
  std::string FTable;
};

struct TEngineSide {
  bench::TempFolder Folder;
  TDataEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
  int Generation = 0;

  TEngineSide() {
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
  }
  std::string Create(bool CodiceIndex = false) {
    const std::string name = "Voci" + std::to_string(++Generation);
    TDataTableCreateParams params;
    params.FieldDefinitions = Fields();
    TIndexDefinition primary;
    primary.IndexName = "ByID";
    primary.KeyUnique = true;
    primary.KeyFieldCount = 1;
    primary.KeyFields[0] = 1;
    primary.KeySize = 5;
    params.IndexDefinitions = {primary};
    if (CodiceIndex) {
      TIndexDefinition codice;
      codice.IndexName = "ByCodice";
      codice.KeyFieldCount = 1;
      codice.KeyFields[0] = 2;
      static const std::vector<TFieldDefinition> fields = Fields();
      codice.KeySize = uint16_t(ComputeIndexKeySize(codice, [](uint16_t n) { return &fields[n - 1u]; }));
      params.IndexDefinitions.push_back(codice);
    }
    Directory->CloseDataTable(Directory->CreateDataTable(name, params, false), false, false, false, false);
    return name;
  }
  // The scanned table, filled once through a raw cursor in one transaction.
  const std::string& Filled() {
    static const std::string name = [this] {
      const std::string table = Create(true);
      TDataCursor cursor(*Directory);
      cursor.SetTableName(table);
      cursor.OpenCursor();
      std::vector<uint8_t> record(cursor.RecordSize());
      Directory->StartTransaction(false);
      for (int32_t i = 1; i <= kScanRows; ++i) {
        cursor.InitRecord(record.data());
        cursor.PutField(2, record.data(), Codice(i).c_str());
        cursor.PutField(3, record.data(), Descr(i).c_str());
        const double importo = Importo(i);
        cursor.PutField(4, record.data(), &importo);
        cursor.AppendRecord(record.data(), false);
      }
      Directory->CommitTransaction(true, true, false);
      cursor.CloseCursor(false);
      return table;
    }();
    return name;
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  void Create() {
    bench::SqliteExec(Db, "DROP TABLE IF EXISTS t");
    bench::SqliteExec(Db, "CREATE TABLE t(id INTEGER PRIMARY KEY, codice TEXT, descr TEXT, importo REAL)");
  }
  void Append(int32_t rows, bool one_transaction) {
    if (one_transaction) bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t (codice, descr, importo) VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (int32_t i = 1; i <= rows; ++i) {
      const std::string codice = Codice(i), descr = Descr(i);
      sqlite3_bind_text(insert, 1, codice.c_str(), int(codice.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, descr.c_str(), int(descr.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 3, Importo(i));
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (one_transaction) bench::SqliteExec(Db, "COMMIT");
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

TSqliteSide& FilledSqlite() {
  static bool filled = false;
  if (!filled) {
    SqliteSide().Create();
    SqliteSide().Append(kScanRows, true);
    bench::SqliteExec(SqliteSide().Db, "CREATE INDEX t_codice ON t(codice)");
    filled = true;
  }
  return SqliteSide();
}

void DataSetScan_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  const std::string& table = side.Filled();
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) {
    TVociDataSet ds(*side.Directory, table);
    ds.Open();
    TField* id = ds.FieldByName("ID");
    TField* descr = ds.FieldByName("DESCR");
    TField* importo = ds.FieldByName("IMPORTO");
    int64_t sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      sum += id->AsInteger();
      sum += int64_t(descr->AsString().size());
      sum += int64_t(importo->AsFloat());
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void DataSetScan_Sqlite(benchmark::State& state) {
  TSqliteSide& side = FilledSqlite();
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(side.Db, "SELECT id, descr, importo FROM t", -1, &select, nullptr);
    int64_t sum = 0;
    std::string descr;
    while (sqlite3_step(select) == SQLITE_ROW) {
      sum += sqlite3_column_int(select, 0);
      descr.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)), size_t(sqlite3_column_bytes(select, 1)));
      sum += int64_t(descr.size());
      sum += int64_t(sqlite3_column_double(select, 2));
      ++rows;
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void DataSetAppend_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  ResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    auto ds = std::make_unique<TVociDataSet>(*side.Directory, side.Create());
    ds->Open();
    TField* codice = ds->FieldByName("CODICE");
    TField* descr = ds->FieldByName("DESCR");
    TField* importo = ds->FieldByName("IMPORTO");
    state.ResumeTiming();
    for (int32_t i = 1; i <= kAppendRows; ++i) {
      ds->Append();
      codice->SetAsString(Codice(i));
      descr->SetAsString(Descr(i));
      importo->SetAsFloat(Importo(i));
      ds->Post();
    }
    state.PauseTiming();
    ds.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kAppendRows);
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void AppendSqlite(benchmark::State& state, bool one_transaction) {
  ResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    SqliteSide().Create();
    state.ResumeTiming();
    SqliteSide().Append(kAppendRows, one_transaction);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kAppendRows);
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void DataSetAppend_SqliteRowwise(benchmark::State& state) { AppendSqlite(state, false); }
void DataSetAppend_SqliteTxn(benchmark::State& state) { AppendSqlite(state, true); }

constexpr int32_t kLocates = 10'000;
int32_t LocateRow(int32_t i) { return int32_t((int64_t(i) * 7919) % kScanRows) + 1; }

void DataSetLocate_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  TVociDataSet ds(*side.Directory, side.Filled());
  ds.Open();
  TField* id = ds.FieldByName("ID");
  ResetPeakMemory();
  int64_t found = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kLocates; ++i)
      if (ds.Locate("CODICE", TVariant(Codice(LocateRow(i))), {})) found += id->AsInteger() == LocateRow(i);
  }
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void DataSetLocate_Sqlite(benchmark::State& state) {
  TSqliteSide& side = FilledSqlite();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(side.Db, "SELECT id FROM t WHERE codice = ?", -1, &select, nullptr);
  ResetPeakMemory();
  int64_t found = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kLocates; ++i) {
      const std::string codice = Codice(LocateRow(i));
      sqlite3_bind_text(select, 1, codice.c_str(), int(codice.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(select) == SQLITE_ROW) found += sqlite3_column_int(select, 0) == LocateRow(i);
      sqlite3_reset(select);
    }
  }
  sqlite3_finalize(select);
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void DataSetFilterCount_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  TVociDataSet ds(*side.Directory, side.Filled());
  ds.Open();
  ds.SetFilter("IMPORTO > 62500");
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) {
    ds.SetFiltered(false);
    ds.SetFiltered(true);
    rows = ds.RecordCount();
  }
  state.counters["rows"] = double(rows);
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void DataSetFilterCount_Sqlite(benchmark::State& state) {
  TSqliteSide& side = FilledSqlite();
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(side.Db, "SELECT COUNT(*) FROM t WHERE importo > 62500", -1, &count, nullptr);
    if (sqlite3_step(count) == SQLITE_ROW) rows = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
  }
  state.counters["rows"] = double(rows);
  state.counters["peak_kib"] = PeakMemoryKiB();
}

BENCHMARK(DataSetLocate_Corvane)->Name("DataSetLocate/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataSetLocate_Sqlite)->Name("DataSetLocate/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataSetFilterCount_Corvane)->Name("DataSetFilterCount/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataSetFilterCount_Sqlite)->Name("DataSetFilterCount/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataSetScan_Corvane)->Name("DataSetScan/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataSetScan_Sqlite)->Name("DataSetScan/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataSetAppend_Corvane)->Name("DataSetAppend/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataSetAppend_SqliteRowwise)
    ->Name("DataSetAppend/sqlite_rowwise")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DataSetAppend_SqliteTxn)->Name("DataSetAppend/sqlite_txn")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
