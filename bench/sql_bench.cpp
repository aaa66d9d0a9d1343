// SQL statements against SQLite on the same generated data: joins, GROUP
// BY, an unindexed ORDER BY with TOP, DISTINCT and the data changes.
//
// Data: Orders(ID, CustID, Amount, Price, Tag, Score, Bucket) of 100,000
// rows (CustID uniform in 1..1000, Amount in 0..999, Price a FLOAT, Tag a
// string of up to 8 with about 5,000 values, Score a random unindexed
// integer, Bucket = ID mod 10), Customers(CustID, RegionID, Name) of 1,000
// rows (RegionID in 1..50) and Regions(RegionID, Name) of 50 rows. Indexes
// on Orders.CustID, Customers.CustID, Customers.RegionID and
// Regions.RegionID. The data changes run on Moves, a table of the same
// structure and rows as Orders without indexes; Copies (the same structure)
// receives the INSERT ... SELECT. A timed run prepares and runs the
// statement, reads every row of a SELECT's result and frees the statement;
// loading and emptying the tables between runs are not timed. Counters:
// "rows" is the rows read (SELECT) or affected (data change), "peak_kib"
// the process's peak resident set (VmHWM) at the end of the workload, with
// the peak reset through /proc/self/clear_refs at its start and after each
// untimed reload where the kernel allows it. Both sides live in the one
// process, so the figure includes the other side's resident pages.
//
// Engine settings: the engine's defaults (cache, lock retries), one session
// and one local directory on a fresh temporary folder; the tables are made
// by CREATE TABLE and CREATE INDEX statements and loaded through a cursor
// in one transaction. Statements run through TQueryStatement with a canned
// (not live) result; UPDATE, DELETE and INSERT ... SELECT run in the
// statement's own transaction, committed without FLUSH (no forced write to
// disk) and without a commit interval.
//
// SQLite settings: the same tables as INTEGER/REAL/TEXT columns with the
// same indexes (CREATE INDEX), loaded in one transaction; synchronous OFF,
// the durability of the engine's commits here (written to the operating
// system, not forced to the disk); the library defaults otherwise:
// page_size 4096, cache_size -2000 (2 MiB), journal_mode DELETE, no memory
// mapping. A timed run prepares the statement, steps every row and
// finalises it; the data changes run between BEGIN and COMMIT.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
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

constexpr int32_t kOrders = 100'000;
constexpr int32_t kCustomers = 1'000;
constexpr int32_t kRegions = 50;

struct TOrder {
  int32_t ID, CustID, Amount;
  double Price;
  std::string Tag;
  int32_t Score, Bucket;
};

struct TCustomer {
  int32_t CustID, RegionID;
  std::string Name;
};

uint32_t NextRandom() {
  static uint32_t x = 2463534242u;
  x ^= x << 13, x ^= x >> 17, x ^= x << 5;
  return x;
}

const std::vector<TOrder>& Orders() {
  static const std::vector<TOrder> rows = [] {
    std::vector<TOrder> out(kOrders);
    for (int32_t i = 0; i < kOrders; ++i) {
      TOrder& o = out[size_t(i)];
      o.ID = i + 1;
      o.CustID = int32_t(NextRandom() % kCustomers) + 1;
      o.Amount = int32_t(NextRandom() % 1000);
      o.Price = double(NextRandom() % 100000) / 100.0;
      o.Tag = "t" + std::to_string(NextRandom() % 5000);
      o.Score = int32_t(NextRandom() & 0x7fffffff);
      o.Bucket = o.ID % 10;
    }
    return out;
  }();
  return rows;
}

const std::vector<TCustomer>& Customers() {
  static const std::vector<TCustomer> rows = [] {
    std::vector<TCustomer> out(kCustomers);
    for (int32_t i = 0; i < kCustomers; ++i)
      out[size_t(i)] = {i + 1, int32_t(NextRandom() % kRegions) + 1, "cust" + std::to_string(i + 1)};
    return out;
  }();
  return rows;
}

int64_t GroupCount() {
  std::set<int32_t> ids;
  for (const TOrder& o : Orders()) ids.insert(o.CustID);
  return int64_t(ids.size());
}

int64_t DistinctTagCount() {
  std::set<std::string> tags;
  for (const TOrder& o : Orders()) tags.insert(o.Tag);
  return int64_t(tags.size());
}

// The ten highest scores, highest first.
std::vector<int64_t> TopScores() {
  std::vector<int64_t> scores;
  for (const TOrder& o : Orders()) scores.push_back(o.Score);
  std::partial_sort(scores.begin(), scores.begin() + 10, scores.end(), std::greater<>());
  scores.resize(10);
  return scores;
}

// --- Engine side ---------------------------------------------------------

const char* const kOrderColumns =
    "(ID INTEGER, CustID INTEGER, Amount INTEGER, Price FLOAT, Tag VARCHAR(8), Score INTEGER, Bucket INTEGER)";

// The statement the engine side ran last, for the report of a failure.
std::string LastEngineStatement;

struct TEngineSide {
  bench::TempFolder Folder;
  TDataEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;

  TEngineSide() {
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
    for (const char* table : {"Orders", "Moves", "Copies"}) Execute(std::string("CREATE TABLE ") + table + kOrderColumns);
    Execute("CREATE TABLE Customers (CustID INTEGER, RegionID INTEGER, Name VARCHAR(16))");
    Execute("CREATE TABLE Regions (RegionID INTEGER, Name VARCHAR(16))");
    Execute("CREATE INDEX ByCust ON Orders (CustID)");
    Execute("CREATE INDEX ByCust ON Customers (CustID)");
    Execute("CREATE INDEX ByRegion ON Customers (RegionID)");
    Execute("CREATE INDEX ByRegion ON Regions (RegionID)");
    LoadOrders("Orders");
    LoadOrders("Moves");
    Load("Customers", [&](TDataCursor& c, uint8_t* record, size_t i) {
      const TCustomer& r = Customers()[i];
      c.PutField(1, record, &r.CustID);
      c.PutField(2, record, &r.RegionID);
      c.PutField(3, record, r.Name.c_str());
      return i + 1 < Customers().size();
    });
    Load("Regions", [&](TDataCursor& c, uint8_t* record, size_t i) {
      const int32_t id = int32_t(i) + 1;
      const std::string name = "region" + std::to_string(id);
      c.PutField(1, record, &id);
      c.PutField(2, record, name.c_str());
      return id < kRegions;
    });
  }

  // Appends records filled by Fill(cursor, record, index) until it answers
  // false, in one transaction.
  void Load(const std::string& table, const std::function<bool(TDataCursor&, uint8_t*, size_t)>& fill) {
    TDataCursor cursor(*Directory);
    cursor.SetTableName(table);
    cursor.OpenCursor();
    std::vector<uint8_t> record(cursor.RecordSize());
    Directory->StartTransaction(false);
    for (size_t i = 0;; ++i) {
      cursor.InitRecord(record.data());
      const bool more = fill(cursor, record.data(), i);
      cursor.AppendRecord(record.data(), false);
      if (!more) break;
    }
    Directory->CommitTransaction(true, true, false);
    cursor.CloseCursor(false);
  }

  void LoadOrders(const std::string& table) {
    Load(table, [](TDataCursor& c, uint8_t* record, size_t i) {
      const TOrder& o = Orders()[i];
      c.PutField(1, record, &o.ID);
      c.PutField(2, record, &o.CustID);
      c.PutField(3, record, &o.Amount);
      c.PutField(4, record, &o.Price);
      c.PutField(5, record, o.Tag.c_str());
      c.PutField(6, record, &o.Score);
      c.PutField(7, record, &o.Bucket);
      return i + 1 < Orders().size();
    });
  }

  // Runs sql; the rows read from a SELECT's result (every record through
  // GetNextRecord) or the rows the statement affected. When First is
  // given, it receives the first column of every row read (an integer).
  int64_t Execute(const std::string& sql, std::vector<int64_t>* first = nullptr) {
    LastEngineStatement = sql;
    return bench::RunStatement(*Directory, sql, first);
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

// --- SQLite side ---------------------------------------------------------

const char* const kSqliteOrderColumns =
    "(id INTEGER, cust_id INTEGER, amount INTEGER, price REAL, tag TEXT, score INTEGER, bucket INTEGER)";

struct TSqliteSide : bench::TSqliteFile {
  TSqliteSide() {
    bench::SqliteExec(Db, "PRAGMA synchronous=OFF");
    for (const char* table : {"orders", "moves", "copies"})
      bench::SqliteExec(Db, (std::string("CREATE TABLE ") + table + kSqliteOrderColumns).c_str());
    bench::SqliteExec(Db, "CREATE TABLE customers(cust_id INTEGER, region_id INTEGER, name TEXT)");
    bench::SqliteExec(Db, "CREATE TABLE regions(region_id INTEGER, name TEXT)");
    bench::SqliteExec(Db, "CREATE INDEX orders_cust ON orders(cust_id)");
    bench::SqliteExec(Db, "CREATE INDEX customers_cust ON customers(cust_id)");
    bench::SqliteExec(Db, "CREATE INDEX customers_region ON customers(region_id)");
    bench::SqliteExec(Db, "CREATE INDEX regions_region ON regions(region_id)");
    bench::SqliteExec(Db, "BEGIN");
    LoadOrders("orders");
    LoadOrders("moves");
    sqlite3_stmt* insert = Prepare("INSERT INTO customers VALUES(?, ?, ?)");
    for (const TCustomer& r : Customers()) {
      sqlite3_bind_int(insert, 1, r.CustID);
      sqlite3_bind_int(insert, 2, r.RegionID);
      sqlite3_bind_text(insert, 3, r.Name.c_str(), int(r.Name.size()), SQLITE_STATIC);
      Step(insert);
    }
    sqlite3_finalize(insert);
    insert = Prepare("INSERT INTO regions VALUES(?, ?)");
    for (int32_t id = 1; id <= kRegions; ++id) {
      const std::string name = "region" + std::to_string(id);
      sqlite3_bind_int(insert, 1, id);
      sqlite3_bind_text(insert, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
      Step(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "COMMIT");
  }

  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), sqlite3_errmsg(Db));
      std::abort();
    }
    return statement;
  }
  void Step(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
    sqlite3_reset(statement);
  }

  // Inserts the orders into table; the caller holds the transaction.
  void LoadOrders(const std::string& table) {
    sqlite3_stmt* insert = Prepare("INSERT INTO " + table + " VALUES(?, ?, ?, ?, ?, ?, ?)");
    for (const TOrder& o : Orders()) {
      sqlite3_bind_int(insert, 1, o.ID);
      sqlite3_bind_int(insert, 2, o.CustID);
      sqlite3_bind_int(insert, 3, o.Amount);
      sqlite3_bind_double(insert, 4, o.Price);
      sqlite3_bind_text(insert, 5, o.Tag.c_str(), int(o.Tag.size()), SQLITE_STATIC);
      sqlite3_bind_int(insert, 6, o.Score);
      sqlite3_bind_int(insert, 7, o.Bucket);
      Step(insert);
    }
    sqlite3_finalize(insert);
  }

  // Steps every row of sql; the rows read (a query) or changed (a data
  // change). First receives the first column of every row when given.
  int64_t Execute(const std::string& sql, std::vector<int64_t>* first = nullptr) {
    sqlite3_stmt* statement = Prepare(sql);
    int64_t rows = 0;
    int rc = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      ++rows;
      if (first) first->push_back(sqlite3_column_int64(statement, 0));
    }
    if (rc != SQLITE_DONE) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), sqlite3_errmsg(Db));
      std::abort();
    }
    const bool query = sqlite3_column_count(statement) > 0;
    sqlite3_finalize(statement);
    return query ? rows : sqlite3_changes(Db);
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

// --- Workloads -----------------------------------------------------------

enum class TKind { Query, Change };

// Before: the untimed preparation of every run (reloading what the last
// run removed).
struct TWorkload {
  const char* Name;
  const char* EngineSql;
  const char* SqliteSql;
  TKind Kind;
  int64_t (*Expected)();
  int Iterations;
  void (*EngineBefore)(TEngineSide&);
  void (*SqliteBefore)(TSqliteSide&);
  bool CheckTop = false;
};

void EngineReloadMoves(TEngineSide& side) {
  side.Execute("EMPTY TABLE Moves");
  side.LoadOrders("Moves");
}
void SqliteReloadMoves(TSqliteSide& side) {
  bench::SqliteExec(side.Db, "BEGIN");
  bench::SqliteExec(side.Db, "DELETE FROM moves");
  side.LoadOrders("moves");
  bench::SqliteExec(side.Db, "COMMIT");
}
void EngineEmptyCopies(TEngineSide& side) { side.Execute("EMPTY TABLE Copies"); }
void SqliteEmptyCopies(TSqliteSide& side) { bench::SqliteExec(side.Db, "DELETE FROM copies"); }

const TWorkload kWorkloads[] = {
    {"Join100kx1k", "SELECT O.ID, C.Name FROM Orders O, Customers C WHERE O.CustID = C.CustID",
     "SELECT o.id, c.name FROM orders o, customers c WHERE o.cust_id = c.cust_id", TKind::Query,
     [] { return int64_t(kOrders); }, 2, nullptr, nullptr},
    {"JoinChain3",
     "SELECT O.ID, C.Name, R.Name FROM Orders O, Customers C, Regions R "
     "WHERE O.CustID = C.CustID AND C.RegionID = R.RegionID",
     "SELECT o.id, c.name, r.name FROM orders o, customers c, regions r "
     "WHERE o.cust_id = c.cust_id AND c.region_id = r.region_id",
     TKind::Query, [] { return int64_t(kOrders); }, 2, nullptr, nullptr},
    {"GroupBySumAvgCount100k", "SELECT CustID, SUM(Amount), AVG(Price), COUNT(*) FROM Orders GROUP BY CustID",
     "SELECT cust_id, SUM(amount), AVG(price), COUNT(*) FROM orders GROUP BY cust_id", TKind::Query, GroupCount, 3,
     nullptr, nullptr},
    {"OrderByTop10Unindexed", "SELECT Score, ID FROM Orders ORDER BY Score DESC TOP 10",
     "SELECT score, id FROM orders ORDER BY score DESC LIMIT 10", TKind::Query, [] { return int64_t(10); }, 3,
     nullptr, nullptr, true},
    {"Distinct100k", "SELECT DISTINCT Tag FROM Orders", "SELECT DISTINCT tag FROM orders", TKind::Query,
     DistinctTagCount, 3, nullptr, nullptr},
    {"Update10pct100k", "UPDATE Moves SET Amount = Amount + 1, Price = Price * 2 WHERE Bucket = 3",
     "UPDATE moves SET amount = amount + 1, price = price * 2 WHERE bucket = 3", TKind::Change,
     [] { return int64_t(kOrders / 10); }, 2, nullptr, nullptr},
    {"Delete10pct100k", "DELETE FROM Moves WHERE Bucket = 7", "DELETE FROM moves WHERE bucket = 7", TKind::Change,
     [] { return int64_t(kOrders / 10); }, 2, EngineReloadMoves, SqliteReloadMoves},
    {"InsertSelect100k", "INSERT INTO Copies SELECT * FROM Orders", "INSERT INTO copies SELECT * FROM orders",
     TKind::Change, [] { return int64_t(kOrders); }, 2, EngineEmptyCopies, SqliteEmptyCopies},
};

// Checks what a run produced; false (with the benchmark skipped) when it
// differs from what the data gives.
bool Check(benchmark::State& state, const TWorkload& w, const char* side, int64_t rows,
           const std::vector<int64_t>& first) {
  std::string problem;
  if (rows != w.Expected())
    problem = std::string(side) + " gave " + std::to_string(rows) + " rows, expected " + std::to_string(w.Expected());
  else if (w.CheckTop && first != TopScores())
    problem = std::string(side) + " returned other top scores than the data holds";
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s: %s\n", w.Name, problem.c_str());
  state.SkipWithError(problem.c_str());
  return false;
}

// Runs the timed loop: Before (when set) untimed ahead of every run, then
// Body; the peak memory is reset at the start and after every Before, and
// the workload's counters are set when Body's rows pass the check.
template <class TSide, class TBody>
void Measure(benchmark::State& state, const TWorkload& w, const char* name, TSide& side, void (*before)(TSide&),
             TBody body) {
  int64_t rows = 0;
  std::vector<int64_t> first;
  bench::ResetPeakMemory();
  for (auto _ : state) {
    if (before) {
      state.PauseTiming();
      before(side);
      bench::ResetPeakMemory();
      state.ResumeTiming();
    }
    first.clear();
    rows = body(w.CheckTop ? &first : nullptr);
  }
  if (!Check(state, w, name, rows, first)) return;
  state.counters["rows"] = double(rows);
  state.counters["peak_kib"] = bench::PeakMemoryKiB();
}

void Sql_Corvane(benchmark::State& state, const TWorkload* w) {
  try {
    TEngineSide& side = EngineSide();
    Measure(state, *w, "engine", side, w->EngineBefore,
            [&](std::vector<int64_t>* first) { return side.Execute(w->EngineSql, first); });
  } catch (const ECorvaneEngineError& e) {
    std::string error = LastEngineStatement + ": error " + std::to_string(e.ErrorCode) + ": " + e.what();
    if (!e.ErrorTableName.empty()) error += " (table " + e.ErrorTableName + ")";
    std::fprintf(stderr, "%s: %s\n", w->Name, error.c_str());
    state.SkipWithError(error.c_str());
  }
}

void Sql_Sqlite(benchmark::State& state, const TWorkload* w) {
  TSqliteSide& side = SqliteSide();
  Measure(state, *w, "sqlite", side, w->SqliteBefore, [&](std::vector<int64_t>* first) {
    if (w->Kind == TKind::Change) bench::SqliteExec(side.Db, "BEGIN");
    const int64_t rows = side.Execute(w->SqliteSql, first);
    if (w->Kind == TKind::Change) bench::SqliteExec(side.Db, "COMMIT");
    return rows;
  });
}

const bool kRegistered = [] {
  for (const TWorkload& w : kWorkloads) {
    benchmark::RegisterBenchmark((std::string(w.Name) + "/corvane").c_str(), Sql_Corvane, &w)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(w.Iterations);
    benchmark::RegisterBenchmark((std::string(w.Name) + "/sqlite").c_str(), Sql_Sqlite, &w)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(w.Iterations);
  }
  return true;
}();

}  // namespace
