// Shared pieces of the benchmark programs.
//
// A workload is registered once per implementation, as "<workload>/corvane"
// and "<workload>/<peer>" (sqlite, openssl); after the run the shared main
// prints one line per workload and peer with the ratio of the engine's real
// time to the peer's.
#pragma once

#include <sqlite3.h>

#include <string>

namespace corvane::bench {

// A fresh empty folder under the temporary directory, removed by the destructor.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A SQLite database file in a fresh folder, open for the object's lifetime;
// the benchmark program aborts when it cannot be opened.
struct TSqliteFile {
  TempFolder Folder;
  sqlite3* Db = nullptr;
  explicit TSqliteFile(const std::string& file_name = "t.db");
  ~TSqliteFile();
  TSqliteFile(const TSqliteFile&) = delete;
  TSqliteFile& operator=(const TSqliteFile&) = delete;
};

// The process's peak resident set (VmHWM) in KiB, and its reset through
// /proc/self/clear_refs, for the "peak_kib" counters.
void ResetPeakMemory();
double PeakMemoryKiB();

// Runs SQL on db and aborts the benchmark program on failure.
void SqliteExec(sqlite3* db, const char* sql);

}  // namespace corvane::bench
