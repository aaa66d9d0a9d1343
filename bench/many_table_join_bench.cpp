// Comma joins of 32, 49 and 64 tables against SQLite on the same data.
//
// Data: tables t1 .. t64, each (aN INTEGER PRIMARY KEY, bN INTEGER, xN
// VARCHAR(40)) with 10 rows: aN = 1 .. 10, bN a fixed pseudo-random value in
// 1 .. 10, xN a short text. A workload over n tables lists them in FROM in a
// shuffled order and joins them by a chain of equalities aQ = bP (P the
// table before Q in a shuffled chain), written in a shuffled order with
// either side first; every row of the chain's first table continues through
// the chain once, so the query answers 10 rows. A timed run prepares and runs
// the statement, reads every row and frees the statement.
//
// Engine settings: the engine's defaults, one session and one local
// directory on a fresh temporary folder; tables made and filled by SQL
// statements. SQLite settings: the same tables and rows in a database file,
// library defaults (page_size 4096, cache_size -2000, journal_mode DELETE,
// synchronous FULL).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/data_cursor.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"

namespace {

using namespace corvane;

constexpr int kTables = 64;
constexpr int kRows = 10;

std::vector<std::string> LoadStatements() {
  std::vector<std::string> statements;
  std::mt19937 random(20261227);
  for (int t = 1; t <= kTables; ++t) {
    const std::string n = std::to_string(t);
    statements.push_back("CREATE TABLE t" + n + " (a" + n + " INTEGER PRIMARY KEY, b" + n + " INTEGER, x" + n +
                         " VARCHAR(40))");
    for (int a = 1; a <= kRows; ++a)
      statements.push_back("INSERT INTO t" + n + " VALUES (" + std::to_string(a) + ", " +
                           std::to_string(1 + random() % kRows) + ", 'table t" + n + " row " + std::to_string(a) +
                           "')");
  }
  return statements;
}

// The join of the first Count tables, the same text for both sides.
std::string JoinStatement(int Count) {
  std::mt19937 random(uint32_t(Count) * 7919u);
  std::vector<int> chain(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) chain[size_t(i)] = i + 1;
  std::shuffle(chain.begin(), chain.end(), random);
  std::vector<std::string> conditions;
  for (size_t i = 1; i < chain.size(); ++i) {
    const std::string a = "a" + std::to_string(chain[i]), b = "b" + std::to_string(chain[i - 1]);
    conditions.push_back(random() % 2 ? a + " = " + b : b + " = " + a);
  }
  std::shuffle(conditions.begin(), conditions.end(), random);
  std::vector<int> from = chain;
  std::shuffle(from.begin(), from.end(), random);
  std::string sql = "SELECT x" + std::to_string(chain.front()) + ", x" + std::to_string(chain.back()) + " FROM ";
  for (size_t i = 0; i < from.size(); ++i) sql += (i ? ", t" : "t") + std::to_string(from[i]);
  for (size_t i = 0; i < conditions.size(); ++i) sql += (i ? " AND " : " WHERE ") + conditions[i];
  return sql;
}

struct TEngineSide {
  bench::TempFolder Folder;
  TDataEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;

  TEngineSide() {
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
    for (const std::string& sql : LoadStatements()) Run(sql);
  }

  // Prepares, runs and reads Sql; the rows read.
  int64_t Run(const std::string& Sql) {
    try {
      TQueryStatement statement(*Directory);
      statement.PrepareStatement(Sql);
      TDataCursor* result = nullptr;
      std::string plan;
      statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
      if (!result) return 0;
      std::vector<uint8_t> record(result->RecordSize());
      int64_t rows = 0;
      result->SetToBegin();
      while (result->GetNextRecord(record.data()) == 0) ++rows;
      return rows;
    } catch (const ECorvaneEngineError& e) {
      std::fprintf(stderr, "corvane: %s: %s\n", Sql.c_str(), e.what());
      std::abort();
    }
  }
};

struct TSqliteSide : bench::TSqliteFile {
  TSqliteSide() {
    bench::SqliteExec(Db, "BEGIN");
    for (const std::string& sql : LoadStatements()) bench::SqliteExec(Db, sql.c_str());
    bench::SqliteExec(Db, "COMMIT");
  }

  int64_t Run(const std::string& Sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", Sql.c_str(), sqlite3_errmsg(Db));
      std::abort();
    }
    int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
    sqlite3_finalize(statement);
    return rows;
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

template <typename TSide>
void RunJoin(benchmark::State& state, TSide& side) {
  const std::string sql = JoinStatement(int(state.range(0)));
  int64_t rows = 0;
  for (auto _ : state) rows = side.Run(sql);
  state.counters["rows"] = double(rows);
  if (rows != kRows) state.SkipWithError(("answered " + std::to_string(rows) + " rows").c_str());
}

void CommaJoin_Corvane(benchmark::State& state) { RunJoin(state, EngineSide()); }
void CommaJoin_Sqlite(benchmark::State& state) { RunJoin(state, SqliteSide()); }

const bool kRegistered = [] {
  for (int count : {32, 49, 64}) {
    const std::string name = "CommaJoin" + std::to_string(count);
    benchmark::RegisterBenchmark((name + "/corvane").c_str(), CommaJoin_Corvane)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), CommaJoin_Sqlite)->Arg(count)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
