// The system calls of the engine's row paths, for strace: a scan of 5,000
// rows, point lookups by primary key and a join, each through SQL and the
// scan and lookup also through a cursor. Not a benchmark: it times
// nothing. Each phase is announced by a line "== <phase>" written to
// standard error (one write call), so that a trace splits into phases;
// tools/strace-rows.sh runs it under strace and counts the calls of each.
//
// Data: Items(ID INTEGER PRIMARY KEY, Kind INTEGER, Amount INTEGER, Note
// VARCHAR(24)) of 5,000 rows (Kind = ID mod 100 + 1) and Kinds(Kind
// INTEGER PRIMARY KEY, Name VARCHAR(16)) of 100 rows, in a fresh folder,
// opened shared (the locks of a table that others may use), engine default
// settings (MaxReadLockCount 100, a 32 KiB data cache, smaller than
// Items). Before each phase the cursors' buffers are freed, so that the
// rows come from the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/engine_statement.h"
#include "engine/cursor/data_cursor.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/read_lock_period.h"

namespace {

using namespace corvane;

constexpr int32_t kItems = 5'000;
constexpr int32_t kKinds = 100;
constexpr int32_t kLookups = 500;

void Phase(const char* name) {
  const std::string line = std::string("== ") + name + "\n";
  if (write(2, line.data(), line.size()) < 0) std::abort();
}

// A fresh folder under the temporary directory, removed at the end.
struct TFolder {
  TFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "row_syscall_probe.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    FPath = pattern;
  }
  ~TFolder() { std::filesystem::remove_all(FPath); }
  const std::string& Path() const { return FPath; }
  std::string FPath;
};

struct TProbe {
  TFolder Folder;
  TDataEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;

  TProbe() {
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Probe", Folder.Path(), false, false, false));
    Run("CREATE TABLE Items (ID INTEGER, Kind INTEGER, Amount INTEGER, Note VARCHAR(24), PRIMARY KEY (ID))");
    Run("CREATE TABLE Kinds (Kind INTEGER, Name VARCHAR(16), PRIMARY KEY (Kind))");
    Fill("Items", kItems, [](TDataCursor& c, uint8_t* r, int32_t id) {
      const int32_t kind = id % kKinds + 1, amount = (id * 7919) % 1000;
      const std::string note = "note " + std::to_string(id);
      c.PutField(1, r, &id);
      c.PutField(2, r, &kind);
      c.PutField(3, r, &amount);
      c.PutField(4, r, note.c_str());
    });
    Fill("Kinds", kKinds, [](TDataCursor& c, uint8_t* r, int32_t id) {
      const std::string name = "kind " + std::to_string(id);
      c.PutField(1, r, &id);
      c.PutField(2, r, name.c_str());
    });
  }

  template <typename F>
  void Fill(const std::string& table, int32_t rows, F fill) {
    TDataCursor cursor(*Directory);
    cursor.SetTableName(table);
    cursor.OpenCursor();
    std::vector<uint8_t> record(cursor.RecordSize());
    Directory->StartTransaction(false);
    for (int32_t id = 1; id <= rows; ++id) {
      cursor.InitRecord(record.data());
      fill(cursor, record.data(), id);
      cursor.AppendRecord(record.data(), false);
    }
    Directory->CommitTransaction(true, true, false);
    cursor.CloseCursor(false);
  }

  int64_t Run(const std::string& sql) { return corvane::bench::RunStatement(*Directory, sql); }

  void Expect(int64_t got, int64_t expected, const char* what) {
    if (got == expected) return;
    std::fprintf(stderr, "%s: %lld rows, expected %lld\n", what, static_cast<long long>(got),
                 static_cast<long long>(expected));
    std::exit(1);
  }
};

}  // namespace

int main() {
  TProbe probe;
  TDataCursor items(*probe.Directory);
  items.SetTableName("Items");
  items.OpenCursor();
  std::vector<uint8_t> record(items.RecordSize());

  items.FreeBuffers(false, false, false);
  Phase("cursor scan in primary key order, one read-lock period");
  {
    auto period = items.BeginReadLockPeriod();
    int64_t rows = 0;
    items.SetToBegin();
    while (items.GetNextRecord(record.data()) == 0) {
      ++rows;
      if (period) period->RowDone();
    }
    probe.Expect(rows, kItems, "cursor scan");
  }

  items.FreeBuffers(false, false, false);
  Phase("sql scan");
  probe.Expect(probe.Run("SELECT ID, Amount, Note FROM Items"), kItems, "sql scan");

  items.FreeBuffers(false, false, false);
  Phase("sql filtered scan");
  probe.Expect(probe.Run("SELECT ID FROM Items WHERE Amount >= 0"), kItems, "sql filtered scan");

  items.FreeBuffers(false, false, false);
  Phase("cursor point lookups by primary key");
  items.SetIndexPos(0);
  for (int32_t i = 0; i < kLookups; ++i) {
    const int32_t id = (i * 2654435761u) % kItems + 1;
    items.InitRecord(record.data());
    items.PutField(1, record.data(), &id);
    if (!items.Find(false, record.data(), 1, false, 0, record.data())) {
      std::fprintf(stderr, "cursor lookup of %d failed\n", id);
      return 1;
    }
  }

  items.FreeBuffers(false, false, false);
  Phase("sql point lookups by primary key");
  for (int32_t i = 0; i < kLookups; ++i) {
    const int32_t id = (i * 2654435761u) % kItems + 1;
    probe.Expect(probe.Run("SELECT Note FROM Items WHERE ID = " + std::to_string(id)), 1, "sql lookup");
  }

  items.FreeBuffers(false, false, false);
  Phase("sql join");
  probe.Expect(probe.Run("SELECT Items.ID, Kinds.Name FROM Items INNER JOIN Kinds ON Items.Kind = Kinds.Kind"),
               kItems, "sql join");

  Phase("cursor append of 5,000 records in a transaction");
  {
    TDataCursor more(*probe.Directory);
    more.SetTableName("Kinds");
    more.OpenCursor();
    std::vector<uint8_t> row(more.RecordSize());
    probe.Directory->StartTransaction(false);
    for (int32_t id = kKinds + 1; id <= kKinds + kItems; ++id) {
      const std::string name = "kind " + std::to_string(id);
      more.InitRecord(row.data());
      more.PutField(1, row.data(), &id);
      more.PutField(2, row.data(), name.c_str());
      more.AppendRecord(row.data(), false);
    }
    probe.Directory->CommitTransaction(true, true, false);
    more.CloseCursor(false);
  }

  items.FreeBuffers(false, false, false);
  Phase("sql update of 10%");
  probe.Expect(probe.Run("UPDATE Items SET Amount = Amount + 1 WHERE Kind <= 10"), kItems / 10, "sql update");

  items.FreeBuffers(false, false, false);
  Phase("sql delete of 10%");
  probe.Expect(probe.Run("DELETE FROM Items WHERE Kind > 90"), kItems / 10, "sql delete");

  Phase("end");
  items.CloseCursor(false);
  return 0;
}
