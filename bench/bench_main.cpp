/*
 * Runs the registered benchmarks and then prints how the engine's time compares with each peer's.
 * The reporter passes results on to the console and keeps one time per workload and
 * implementation, which main turns into ratio lines once the run has ended. The remaining helpers
 * give the benchmarks scratch folders, SQLite files and peak-memory readings, and setup failures
 * abort the process.
 */
#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace corvane::bench {

void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  // Writing 5 makes Linux lower VmHWM to the current resident size; if the file cannot be opened,
  // the old peak stays.
  if (clear) clear << "5";
}

double PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // atof skips the padding and stops at the unit, so "VmHWM:   1234 kB" gives 1234.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  return 0;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = buf.data();
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TSqliteFile::TSqliteFile(const std::string& file_name) {
  const std::string name = Folder.Path() + "/" + file_name;
  if (sqlite3_open(name.c_str(), &Db) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: cannot open %s\n", name.c_str());
    std::abort();
  }
}

// The body runs before Folder is destroyed, so the database is closed before its file is removed.
TSqliteFile::~TSqliteFile() { sqlite3_close(Db); }

void SqliteExec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
    std::abort();
  }
}

namespace {

// Console output as usual, plus the real times kept for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Leaves out aggregates such as mean or median, and failed runs.
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      // "<workload>/<implementation>[/<argument>...]"
      std::string name = r.benchmark_name();
      auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      auto end = name.find('/', slash + 1);
      // "BlobWrite10k64KB/corvane/iterations:2" has slashes at 16 and 24, giving the 7 characters
      // "corvane".
      std::string engine = name.substr(slash + 1, end == std::string::npos ? end : end - slash - 1);
      std::string workload = name.substr(0, slash);
      // Repetitions or differing arguments share this entry, so the last run wins.
      times_[workload][engine] = r.GetAdjustedRealTime();
    }
  }

  // One line per workload and peer: the engine's time over the peer's.
  void PrintRatios() const {
    std::printf("\n%-48s %-10s %12s\n", "workload", "peer", "corvane/peer");
    for (const auto& [workload, engines] : times_) {
      auto c = engines.find("corvane");
      if (c == engines.end()) continue;
      for (const auto& [peer, time] : engines) {
        if (peer == "corvane" || time <= 0) continue;
        std::printf("%-48s %-10s %12.2f\n", workload.c_str(), peer.c_str(), c->second / time);
      }
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  corvane::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
