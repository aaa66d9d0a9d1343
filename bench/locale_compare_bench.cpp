// Locale comparison of 20-byte keys: CompareLocaleText under locale 0
// (bytes) and Italian (ICU, primary strength with the case level), against
// SQLite comparing and sorting the same keys with BINARY and with the same
// ICU collation registered through sqlite3_create_collation.
//
// SQLite settings: in-memory database, default page cache, keys stored as
// TEXT in one table (pairs: columns a, b), statements prepared once per run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/win1252.h"

namespace corvane::bench {
namespace {

constexpr int kPairs = 1000000;
constexpr int kKeyLength = 20;
constexpr int32_t kItalian = 0x0410;

struct TKeys {
  std::vector<std::string> A, B;
};

const TKeys& Keys() {
  static const TKeys keys = [] {
    // Letters, a few accented ones and a shared prefix, so that many pairs
    // compare past their first characters.
    const std::string alphabet = "abcdeEFGHIaeiou\xE0\xE8\xE9\xEC\xF2\xF9\xC0\xC8";
    std::mt19937 random(20240305);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    auto key = [&] {
      std::string k = "ab";
      while (k.size() < size_t(kKeyLength)) k += alphabet[pick(random)];
      return k;
    };
    TKeys k;
    for (int i = 0; i < kPairs; ++i) {
      k.A.push_back(key());
      k.B.push_back(key());
    }
    return k;
  }();
  return keys;
}

// The ICU collation SQLite is given: the same strength and case level.
int IcuCollation(void* collator, int n1, const void* s1, int n2, const void* s2) {
  UChar a[256], b[256];
  auto widen = [](const void* s, int n, UChar* out) {
    n = std::min(n, 256);
    for (int i = 0; i < n; ++i) out[i] = Win1252ToUnicode(static_cast<const uint8_t*>(s)[i]);
    return n;
  };
  int la = widen(s1, n1, a), lb = widen(s2, n2, b);
  return int(ucol_strcoll(static_cast<UCollator*>(collator), a, la, b, lb));
}

class TSqliteKeys {
 public:
  TSqliteKeys() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) std::abort();
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("it_IT", &status);
    ucol_setStrength(collator_, UCOL_PRIMARY);
    ucol_setAttribute(collator_, UCOL_CASE_LEVEL, UCOL_ON, &status);
    if (U_FAILURE(status)) std::abort();
    sqlite3_create_collation(db_, "ITALIAN", SQLITE_UTF8, collator_, IcuCollation);
    SqliteExec(db_, "CREATE TABLE pairs (a TEXT, b TEXT)");
    SqliteExec(db_, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO pairs VALUES (?, ?)", -1, &insert, nullptr);
    const TKeys& k = Keys();
    for (int i = 0; i < kPairs; ++i) {
      sqlite3_bind_text(insert, 1, k.A[size_t(i)].data(), kKeyLength, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, k.B[size_t(i)].data(), kKeyLength, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    SqliteExec(db_, "COMMIT");
  }
  ~TSqliteKeys() {
    sqlite3_close(db_);
    ucol_close(collator_);
  }

  // Runs a query and returns its first column of the last row.
  int64_t Run(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    int64_t last = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) last = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return last;
  }

 private:
  sqlite3* db_ = nullptr;
  UCollator* collator_ = nullptr;
};

TSqliteKeys& Sqlite() {
  static TSqliteKeys s;
  return s;
}

// One workload on one side: the engine's comparison, or a query on SQLite.
struct TWorkload {
  bool Sort;
  int32_t Locale;
  const char* Sql;  // nullptr for the engine's side
};

void ComparePairs(int32_t locale) {
  const TKeys& k = Keys();
  int64_t less = 0;
  for (int i = 0; i < kPairs; ++i)
    less += CompareLocaleText(locale, k.A[size_t(i)].c_str(), k.B[size_t(i)].c_str(), false) < 0;
  benchmark::DoNotOptimize(less);
}

void SortKeys(int32_t locale) {
  std::vector<const char*> keys;
  keys.reserve(kPairs);
  for (const std::string& s : Keys().A) keys.push_back(s.c_str());
  std::sort(keys.begin(), keys.end(),
            [locale](const char* a, const char* b) { return CompareLocaleText(locale, a, b, false) < 0; });
  benchmark::DoNotOptimize(keys.data());
}

void LocaleKeys(benchmark::State& state, TWorkload w) {
  if (w.Sql) Sqlite();
  else Keys();
  for (auto _ : state) {
    if (w.Sql) benchmark::DoNotOptimize(Sqlite().Run(w.Sql));
    else if (w.Sort) SortKeys(w.Locale);
    else ComparePairs(w.Locale);
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}

BENCHMARK_CAPTURE(LocaleKeys, compare_pairs_ansi/corvane, TWorkload{false, 0, nullptr})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LocaleKeys, compare_pairs_ansi/sqlite,
                  TWorkload{false, 0, "SELECT count(*) FROM pairs WHERE a < b COLLATE BINARY"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LocaleKeys, compare_pairs_italian/corvane, TWorkload{false, kItalian, nullptr})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LocaleKeys, compare_pairs_italian/sqlite,
                  TWorkload{false, kItalian, "SELECT count(*) FROM pairs WHERE a < b COLLATE ITALIAN"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LocaleKeys, sort_keys_ansi/corvane, TWorkload{true, 0, nullptr})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LocaleKeys, sort_keys_ansi/sqlite,
                  TWorkload{true, 0, "SELECT length(a) FROM pairs ORDER BY a COLLATE BINARY"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LocaleKeys, sort_keys_italian/corvane, TWorkload{true, kItalian, nullptr})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LocaleKeys, sort_keys_italian/sqlite,
                  TWorkload{true, kItalian, "SELECT length(a) FROM pairs ORDER BY a COLLATE ITALIAN"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
