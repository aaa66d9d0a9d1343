// A six-comparison condition over 1,000,000 in-memory records: the engine's
// filter tree evaluated per record through a field callback, against SQLite
// answering SELECT count(*) ... WHERE on a :memory: table without indexes
// (default settings, statement prepared once, rows loaded in one
// transaction before timing). Both must count the same records.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_filter_tree.h"
#include "engine/expression/exp_token_tree.h"
#include "engine/expression/exp_value.h"
#include "engine/expression/expression_parser.h"
#include "engine/expression/expression_verifier.h"

namespace {

using namespace corvane;

// The first letter of name decides both of its tests, so 'b' to 'x' pass, 23 letters of 26. With
// the data from MakeRecords about 0.8 * 0.75 * 0.88 * 0.9, or 48%, of the records should match.
constexpr int kRecords = 1000000;
constexpr const char* kCondition =
    "i > 100000 AND i < 900000 AND f < 0.75 AND name >= 'b' AND name < 'y' AND s <> 3";

// Name holds six letters and a terminator. Its 12 bytes must agree with the size given for "name"
// in kColumns, since Fill copies the whole array.
struct TRecord {
  int32_t I;
  double F;
  int16_t S;
  char Name[12];
};

// A xorshift generator with a fixed seed gives the same records on every run. The seed must not be
// zero, because the generator would then return only zeros. Adding or reordering draws changes all
// the data that follows.
std::vector<TRecord> MakeRecords() {
  std::vector<TRecord> records(kRecords);
  uint32_t x = 2463534242u;
  auto next = [&x] {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x;
  };
  for (int n = 0; n < kRecords; ++n) {
    TRecord& r = records[size_t(n)];
    r.I = int32_t(next() % 1000000);
    // Yields steps of 0.0001 from 0 to 0.9999; a draw of 7500 gives 0.75, which fails f < 0.75.
    r.F = double(next() % 10000) / 10000.0;
    r.S = int16_t(next() % 10);
    for (int c = 0; c < 6; ++c) r.Name[c] = char('a' + next() % 26);
    r.Name[6] = 0;
  }
  return records;
}

// Both benchmarks read this one set, so their counts can be compared.
const std::vector<TRecord> gRecords = MakeRecords();

struct TColumn {
  const char* Name;
  uint8_t Type;
  int32_t Size;
};
// The position sets the field number: Bind hands out index + 1, and the switch in Fill relies on
// it, so reorder both together.
const TColumn kColumns[] = {{"i", dtInteger, 4}, {"f", dtFloat, 8}, {"s", dtSmallInt, 2}, {"name", dtString, 12}};

// Resolves a column name, ignoring case, to its number, type and size; an unknown name returns
// false.
bool Bind(void*, TExpToken* t) {
  for (uint16_t n = 0; n < 4; ++n) {
    if (strcasecmp(kColumns[n].Name, t->FieldName().c_str()) != 0) continue;
    t->SetFieldNumber(uint16_t(n + 1));
    t->SetDataType(kColumns[n].Type);
    t->SetDataSize(kColumns[n].Size);
    return true;
  }
  return false;
}

bool Fill(void*, const uint8_t* record, TExpToken* t) {
  const auto* r = reinterpret_cast<const TRecord*>(record);
  uint8_t* v = t->Value();
  switch (t->FieldNumber()) {
    case 1: WriteInt32(v, r->I); break;
    case 2: WriteDouble(v, r->F); break;
    case 3: WriteWord(v, uint16_t(r->S)); break;
    default: std::memcpy(v, r->Name, sizeof r->Name); break;
  }
  return true;
}

// Parsing, verifying and building the filter tree are repeated on every call and so fall within
// the timed run. Verification must come before the build and the scan, since Bind then sets the
// field numbers that Fill switches on.
int64_t CountCorvane() {
  TExpressionParser parser;
  parser.SetExpression(kCondition);
  parser.NextToken();
  TExpTokenTreePtr source = parser.ParseExpression1({pmAllowExtPredicates});
  TExpressionVerifier verifier;
  verifier.SetFieldCallback(nullptr, Bind);
  verifier.VerifyExpression(source.get(), false, false);
  TExpTokenTreePtr filter(BuildFilterTokenTree(source.get(), nullptr, Fill, true, false, 0));
  TEvaluateContext c;
  c.FieldCallback = Fill;
  int64_t count = 0;
  for (const TRecord& r : gRecords) {
    c.RecordData = reinterpret_cast<const uint8_t*>(&r);
    EvaluateExpToken(*filter, c);
    // The root token holds the result; it must be 0 or 1 for the sum to be a count.
    count += BooleanWord(*filter);
  }
  return count;
}

// Stays -1 until Condition_Corvane has run, which tells Condition_SQLite that there is nothing to
// compare with.
int64_t gCorvaneCount = -1;

void Condition_Corvane(benchmark::State& state) {
  for (auto _ : state) {
    gCorvaneCount = CountCorvane();
    benchmark::DoNotOptimize(gCorvaneCount);
  }
  state.counters["matches"] = double(gCorvaneCount);
}

void Condition_SQLite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  bench::SqliteExec(db, "CREATE TABLE t (i INTEGER, f REAL, s INTEGER, name TEXT)");
  bench::SqliteExec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
  for (const TRecord& r : gRecords) {
    sqlite3_bind_int(insert, 1, r.I);
    sqlite3_bind_double(insert, 2, r.F);
    sqlite3_bind_int(insert, 3, r.S);
    // SQLITE_STATIC makes SQLite use the text in place, which works because gRecords outlives the
    // statement. The length -1 makes it read up to the terminator.
    sqlite3_bind_text(insert, 4, r.Name, -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  bench::SqliteExec(db, "COMMIT");
  const std::string sql = std::string("SELECT count(*) FROM t WHERE ") + kCondition;
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr);
  int64_t count = 0;
  for (auto _ : state) {
    sqlite3_step(query);
    // The count has to be read before the reset, which ends the current row.
    count = sqlite3_column_int64(query, 0);
    sqlite3_reset(query);
    benchmark::DoNotOptimize(count);
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  state.counters["matches"] = double(count);
  if (gCorvaneCount >= 0 && gCorvaneCount != count) {
    std::fprintf(stderr, "counts differ: corvane %lld, sqlite %lld\n", (long long)gCorvaneCount, (long long)count);
    std::abort();
  }
}

}  // namespace

// Registered first so that its count is ready for the comparison in the SQLite run.
BENCHMARK(Condition_Corvane)->Name("condition6_1M/corvane")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Condition_SQLite)->Name("condition6_1M/sqlite")->Unit(benchmark::kMillisecond)->MinTime(1.0);
