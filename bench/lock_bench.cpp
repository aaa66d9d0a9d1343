// Read locks: 100,000 table read-lock/unlock cycles on a directory's lock
// file against SQLite answering 100,000 autocommit reads
// `SELECT v FROM t WHERE rowid=?` (each takes and drops SQLite's shared
// lock on its database file), alone and while a second process does the
// same in a loop.
//
// SQLite settings: a database file in a fresh temporary folder, default
// journal mode (DELETE), default synchronous and page cache, normal locking
// mode, one table of 1,000 rows (v INTEGER), one prepared statement reset
// after each read. The engine: default lock retries and waits, a lock file
// on the same file system.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_main.h"
#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"

namespace corvane::bench {
namespace {

constexpr int kCycles = 100000;
constexpr int kRows = 1000;

// An engine, a session and the lock object of a directory on folder.
class TEngineReader {
 public:
  explicit TEngineReader(const std::string& folder) {
    engine_.Initialize("corvane.lck");
    TDataSession* session = engine_.StartDataSession();
    directory_ = std::make_unique<TDataDirectoryBase>(*session, "Bench", folder + "/");
    locks_ = std::make_unique<TDataDirectoryLocks>(*directory_);
    locks_->Open();
    table_ = locks_->AddDataTable("DATI");
  }
  void Cycle() {
    table_->ReadLock();
    table_->ReadUnlock();
  }

 private:
  TDataEngine engine_;
  std::unique_ptr<TDataDirectoryBase> directory_;
  std::unique_ptr<TDataDirectoryLocks> locks_;
  TDataTableLocks* table_ = nullptr;
};

class TSqliteReader {
 public:
  explicit TSqliteReader(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::abort();
    if (sqlite3_prepare_v2(db_, "SELECT v FROM t WHERE rowid=?", -1, &select_, nullptr) != SQLITE_OK)
      std::abort();
  }
  ~TSqliteReader() {
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }
  int64_t Read(int64_t rowid) {
    sqlite3_bind_int64(select_, 1, rowid);
    if (sqlite3_step(select_) != SQLITE_ROW) std::abort();
    int64_t v = sqlite3_column_int64(select_, 0);
    sqlite3_reset(select_);
    return v;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

void MakeSqliteTable(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  SqliteExec(db, "CREATE TABLE t (v INTEGER)");
  SqliteExec(db, "BEGIN");
  for (int i = 1; i <= kRows; ++i)
    SqliteExec(db, ("INSERT INTO t (v) VALUES (" + std::to_string(i * 7) + ")").c_str());
  SqliteExec(db, "COMMIT");
  sqlite3_close(db);
}

// A forked process running body in a loop until it is ended by the
// destructor; the constructor returns once the child has started.
class TBackgroundReader {
 public:
  template <class TBody>
  explicit TBackgroundReader(TBody body) {
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      body([fd = ready[1]] {
        char c = 'r';
        if (write(fd, &c, 1) != 1) _exit(2);
      });
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    if (pid_ < 0 || read(ready[0], &c, 1) != 1) std::abort();
    close(ready[0]);
  }
  ~TBackgroundReader() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

void EngineCycles(benchmark::State& state, bool second_reader) {
  TempFolder folder;
  {
    TEngineReader setup(folder.Path());
  }
  std::unique_ptr<TBackgroundReader> other;
  if (second_reader)
    other = std::make_unique<TBackgroundReader>([&](auto started) {
      TEngineReader reader(folder.Path());
      started();
      for (;;) reader.Cycle();
    });
  TEngineReader reader(folder.Path());
  for (auto _ : state)
    for (int i = 0; i < kCycles; ++i) reader.Cycle();
  state.SetItemsProcessed(state.iterations() * kCycles);
}

void SqliteReads(benchmark::State& state, bool second_reader) {
  TempFolder folder;
  const std::string path = folder.Path() + "/bench.db";
  MakeSqliteTable(path);
  std::unique_ptr<TBackgroundReader> other;
  if (second_reader)
    other = std::make_unique<TBackgroundReader>([&](auto started) {
      TSqliteReader reader(path);
      started();
      for (int64_t i = 0;; ++i) benchmark::DoNotOptimize(reader.Read(1 + i % kRows));
    });
  TSqliteReader reader(path);
  for (auto _ : state)
    for (int i = 0; i < kCycles; ++i) benchmark::DoNotOptimize(reader.Read(1 + i % kRows));
  state.SetItemsProcessed(state.iterations() * kCycles);
}

BENCHMARK_CAPTURE(EngineCycles, corvane, false)->Name("read_locks/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SqliteReads, sqlite, false)->Name("read_locks/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineCycles, corvane, true)
    ->Name("read_locks_second_reader/corvane")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SqliteReads, sqlite, true)
    ->Name("read_locks_second_reader/sqlite")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
