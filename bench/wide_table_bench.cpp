// A wide table's definition cycle against SQLite: a table of 300 fields
// created, altered to add a field, opened and closed, then deleted, on an
// empty table, so that the time is that of checking and writing the
// definitions rather than of records.
//
// The engine side: 300 fields named "Campo001" to "Campo300", every third a
// string of 20 and the others integers, no secondary index (the automatic
// primary index on the record id); CreateDataTable and CloseDataTable, an
// exclusive cursor's AlterTable with one integer field added
// (SuppressBackups), OpenCursor and CloseCursor, DeleteDataTable. The user
// locale is the default 0x0409, whose ICU collation compares the names.
//
// SQLite settings: the library defaults (journal_mode DELETE, synchronous
// FULL); CREATE TABLE w of the same 300 columns (TEXT and INTEGER), ALTER
// TABLE ADD COLUMN, the connection closed and opened again and
// "SELECT * FROM w" prepared (which reads the schema), then DROP TABLE.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/tests/cursor_table_support.h"

namespace {

using namespace corvane;

constexpr uint16_t kFields = 300;

std::string FieldName(uint16_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "Campo%03u", unsigned(number));
  return name;
}

bool IsText(uint16_t number) { return number % 3 == 0; }

std::vector<TFieldDefinition> WideFields() {
  std::vector<TFieldDefinition> fields;
  for (uint16_t n = 1; n <= kFields; ++n)
    fields.push_back(IsText(n) ? Field(n, FieldName(n), dtString, 20) : Field(n, FieldName(n), dtInteger));
  return Layout(fields);
}

void EngineCycle(benchmark::State& state) {
  bench::TempFolder folder;
  TLockEngine engine;
  TDataSession* session = engine.Engine.StartDataSession();
  std::filesystem::create_directory(folder.Path() + "/work");
  session->SetPrivateDirectory(folder.Path() + "/work");
  auto* directory = static_cast<TDataDirectory*>(session->OpenDataDirectory("Bench", folder.Path(), false, false, false));
  TDataTableCreateParams params;
  params.FieldDefinitions = WideFields();
  std::vector<TFieldDefinition> altered = params.FieldDefinitions;
  altered.push_back(Field(kFields + 1, "Aggiunto", dtInteger));
  const std::array<TIndexDefinition, kIndexPositions> indexes{};
  for (auto _ : state) {
    directory->CloseDataTable(directory->CreateDataTable("Wide", params, false), false, false, false, false);
    {
      TDataCursor cursor(*directory);
      cursor.SetTableName("Wide");
      cursor.SetExclusive(true);
      if (!cursor.AlterTable(0, 1, 0, false, "", "", 4096, 512, -1, nullptr, {}, {}, true, false, false, altered, 0,
                             indexes))
        state.SkipWithError("alter refused");
      cursor.OpenCursor();
      benchmark::DoNotOptimize(cursor.RecordSize());
      cursor.CloseCursor(false);
    }
    directory->DeleteDataTable("Wide");
  }
}

std::string CreateSql() {
  std::string sql = "CREATE TABLE w(";
  for (uint16_t n = 1; n <= kFields; ++n)
    sql += (n > 1 ? ", " : "") + FieldName(n) + (IsText(n) ? " TEXT" : " INTEGER");
  return sql + ")";
}

void SqliteCycle(benchmark::State& state) {
  bench::TSqliteFile file("wide.db");
  const std::string path = file.Folder.Path() + "/wide.db";
  const std::string create = CreateSql();
  for (auto _ : state) {
    bench::SqliteExec(file.Db, create.c_str());
    bench::SqliteExec(file.Db, "ALTER TABLE w ADD COLUMN Aggiunto INTEGER");
    sqlite3_close(file.Db);
    if (sqlite3_open(path.c_str(), &file.Db) != SQLITE_OK) state.SkipWithError("reopen failed");
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(file.Db, "SELECT * FROM w", -1, &select, nullptr) != SQLITE_OK)
      state.SkipWithError("prepare failed");
    sqlite3_finalize(select);
    bench::SqliteExec(file.Db, "DROP TABLE w");
  }
}

}  // namespace

BENCHMARK(EngineCycle)->Name("wide_table_cycle/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteCycle)->Name("wide_table_cycle/sqlite")->Unit(benchmark::kMillisecond);
