// Long statements against SQLite on the same data: a UNION of 400 one-row
// SELECTs and an IN list of 40,000 constants, both over a table of 100
// rows. Their cost should grow linearly with the length of the chain or
// the list.
//
// Data: T(K INTEGER, Name VARCHAR(16)) of 100 rows, K = 0 .. 99, no index,
// and U, the same rows with an index on K.
// UnionChain400: SELECT i FROM T WHERE K = i mod 100, for i = 0 .. 399,
// joined by UNION (400 distinct rows); AlternatingUnionChain400: the same
// members joined by UNION and UNION ALL in turn. InList40k: SELECT K FROM T WHERE K IN
// (0, 3, 6, ..., 119997) (34 rows); InList40kIndexed: the same on U, where
// the list becomes one key range per item. A timed run prepares the statement, runs
// it, reads every row of the result and frees the statement. Counter: "rows"
// is the rows read.
//
// Engine settings: the engine's defaults, one session and one local
// directory on a fresh temporary folder; the table is made by CREATE TABLE
// and loaded by INSERT statements before the runs; canned (not live)
// results.
//
// SQLite settings: the same tables as INTEGER/TEXT columns, U with the index,
// library defaults otherwise (page_size 4096, cache_size -2000,
// journal_mode DELETE, synchronous FULL, no memory mapping); a timed run
// prepares the statement, steps every row and finalises it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/engine_statement.h"
#include "engine/cursor/data_cursor.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"

namespace {

using namespace corvane;

constexpr int kRows = 100;
constexpr int kUnionMembers = 400;
constexpr int kInItems = 40'000;

// The statement text for a side; Lower writes the names in lower case.
std::string UnionChainOf(bool lower, bool alternate) {
  std::string sql;
  for (int i = 0; i < kUnionMembers; ++i) {
    sql += i == 0 ? "SELECT " : alternate && i % 2 == 1 ? " UNION ALL SELECT " : " UNION SELECT ";
    sql += std::to_string(i) + (lower ? " FROM t WHERE k = " : " FROM T WHERE K = ") + std::to_string(i % kRows);
  }
  return sql;
}

std::string UnionChain(bool lower) { return UnionChainOf(lower, false); }
std::string AlternatingUnionChain(bool lower) { return UnionChainOf(lower, true); }

std::string InListOn(const char* table, bool lower) {
  std::string sql = std::string(lower ? "SELECT k FROM " : "SELECT K FROM ") + table +
                    (lower ? " WHERE k IN (" : " WHERE K IN (");
  for (int i = 0; i < kInItems; ++i) sql += (i ? "," : "") + std::to_string(i * 3);
  return sql + ")";
}
std::string InList(bool lower) { return InListOn(lower ? "t" : "T", lower); }
std::string InListIndexed(bool lower) { return InListOn(lower ? "u" : "U", lower); }

struct TWorkload {
  const char* Name;
  std::string (*Sql)(bool lower);
  int64_t Expected;
};

const TWorkload kWorkloads[] = {
    {"UnionChain400", UnionChain, kUnionMembers},
    {"AlternatingUnionChain400", AlternatingUnionChain, kUnionMembers},
    {"InList40k", InList, (kRows + 2) / 3},
    {"InList40kIndexed", InListIndexed, (kRows + 2) / 3},
};

struct TEngineSide {
  bench::TempFolder Folder;
  TDataEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;

  TEngineSide() {
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
    for (const std::string table : {"T", "U"}) {
      Execute("CREATE TABLE " + table + " (K INTEGER, Name VARCHAR(16))");
      for (int k = 0; k < kRows; ++k)
        Execute("INSERT INTO " + table + " VALUES (" + std::to_string(k) + ", 'name" + std::to_string(k) + "')");
    }
    Execute("CREATE INDEX ByK ON U (K)");
  }

  // Runs sql; the rows read from a SELECT's result.
  int64_t Execute(const std::string& sql) { return bench::RunStatement(*Directory, sql); }
};

struct TSqliteSide : bench::TSqliteFile {
  TSqliteSide() {
    bench::SqliteExec(Db, "BEGIN");
    for (const std::string table : {"t", "u"}) {
      bench::SqliteExec(Db, ("CREATE TABLE " + table + " (k INTEGER, name TEXT)").c_str());
      for (int k = 0; k < kRows; ++k) {
        const std::string sql =
            "INSERT INTO " + table + " VALUES (" + std::to_string(k) + ", 'name" + std::to_string(k) + "')";
        bench::SqliteExec(Db, sql.c_str());
      }
    }
    bench::SqliteExec(Db, "CREATE INDEX by_k ON u (k)");
    bench::SqliteExec(Db, "COMMIT");
  }

  int64_t Execute(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Db, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(Db));
      return -1;
    }
    int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
    sqlite3_finalize(statement);
    return rows;
  }
};

template <class TSide>
void Measure(benchmark::State& state, const TWorkload& w, TSide& side, bool lower) {
  const std::string sql = w.Sql(lower);
  int64_t rows = 0;
  for (auto _ : state) rows = side.Execute(sql);
  if (rows != w.Expected) {
    const std::string problem = "gave " + std::to_string(rows) + " rows, expected " + std::to_string(w.Expected);
    state.SkipWithError(problem.c_str());
    return;
  }
  state.counters["rows"] = double(rows);
}

void Scale_Corvane(benchmark::State& state, const TWorkload* w) {
  static TEngineSide side;
  try {
    Measure(state, *w, side, false);
  } catch (const ECorvaneEngineError& e) {
    state.SkipWithError(e.what());
  }
}

void Scale_Sqlite(benchmark::State& state, const TWorkload* w) {
  static TSqliteSide side;
  Measure(state, *w, side, true);
}

const bool kRegistered = [] {
  for (const TWorkload& w : kWorkloads) {
    benchmark::RegisterBenchmark((std::string(w.Name) + "/corvane").c_str(), Scale_Corvane, &w)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark((std::string(w.Name) + "/sqlite").c_str(), Scale_Sqlite, &w)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  return true;
}();

}  // namespace
