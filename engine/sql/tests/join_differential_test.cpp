// Random two- to four-table inner and left joins, written as JOIN clauses or
// as WHERE equalities, on NULL-free data: the multiset of rows read through
// TQueryRows must equal SQLite's answer to the same statement.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <sstream>

#include "join_test_support.h"

namespace corvane::testing {
namespace {

constexpr int kTables = 4;
const char* const kColumns[] = {"K", "V", "W"};

// In-memory SQLite database that supplies the reference answers. It owns the connection for its
// whole lifetime, and copying is deleted because two copies would close the same handle. A
// statement that fails is reported as a test failure without throwing, so the caller carries on.
class SqliteDatabase {
 public:
  SqliteDatabase() { sqlite3_open(":memory:", &FDb); }
  ~SqliteDatabase() { sqlite3_close(FDb); }
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  void Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
      // sqlite3_exec allocates the message, and the caller has to release it with sqlite3_free.
      sqlite3_free(error);
    }
  }
  std::vector<TRow> Rows(const std::string& sql) {
    std::vector<TRow> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(FDb);
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      TRow row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i)
        row.push_back(sqlite3_column_type(statement, i) == SQLITE_NULL ? TValue()
                                                                         : TValue(sqlite3_column_int(statement, i)));
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* FDb = nullptr;
};

class JoinDifferentialTest : public JoinTest, public ::testing::WithParamInterface<int> {
 protected:
  // Each seed gives its own generator state, for example 1 * 7919 + 17 = 7936, so a failing case
  // can be run again. Tables and statements draw from the same generator: an added or moved Pick
  // changes everything generated after it.
  JoinDifferentialTest() : Random(uint32_t(GetParam()) * 7919u + 17u) {
    for (int t = 0; t < kTables; ++t) {
      TTableSpec spec;
      spec.Name = "T" + std::to_string(t + 1);
      spec.Columns = {"K", "V", "W"};
      for (const char* column : kColumns)
        if (Pick(2) == 0) spec.Indexed.push_back(column);
      // One to nine rows with values from 0 to 4. The narrow range makes matches and duplicate
      // rows frequent, and no table is empty.
      const int rows = 1 + Pick(9);
      std::ostringstream create;
      create << "CREATE TABLE " << spec.Name << " (K INTEGER, V INTEGER, W INTEGER)";
      Sqlite.Execute(create.str());
      for (int r = 0; r < rows; ++r) {
        std::vector<TValue> values{Pick(5), Pick(5), Pick(5)};
        spec.Rows.push_back(values);
        Sqlite.Execute("INSERT INTO " + spec.Name + " VALUES (" + std::to_string(*values[0]) + ", " +
                       std::to_string(*values[1]) + ", " + std::to_string(*values[2]) + ")");
      }
      MakeIntTable(spec);
    }
  }

  // Returns 0 to n - 1, both included, so n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random); }
  std::string Column(const std::string& alias) { return alias + "." + kColumns[Pick(3)]; }

  // One random statement; the text for SQLite drops the engine's options.
  std::pair<std::string, std::string> Statement() {
    // Two to four tables take part; the shuffled list always holds four, and entries from n on are
    // not used.
    const int n = 2 + Pick(3);
    std::vector<int> tables{0, 1, 2, 3};
    std::shuffle(tables.begin(), tables.end(), Random);
    // Now and then a table joined with itself under two correlation names.
    if (Pick(4) == 0) tables[1] = tables[0];
    std::vector<std::string> aliases;
    std::string select;
    for (int i = 0; i < n; ++i) {
      aliases.push_back(std::string(1, char('a' + i)));
      for (const char* column : kColumns) select += std::string(select.empty() ? "" : ", ") + aliases[i] + "." + column;
    }
    auto table = [&](int i) { return "T" + std::to_string(tables[size_t(i)] + 1) + " " + aliases[size_t(i)]; };
    std::vector<bool> outer(size_t(n), false);
    // Tables a condition may name: never the target of a LEFT OUTER join,
    // whose blank rows would compare as NULL.
    auto inner_before = [&](int i) {
      // The list must not be empty, or Pick(0) would get an invalid range. Table 0 stays a
      // candidate until a RIGHT OUTER join marks all the earlier tables, and that join can only be
      // the last one, whose own table then remains.
      std::vector<int> candidates;
      for (int j = 0; j < i; ++j)
        if (!outer[size_t(j)]) candidates.push_back(j);
      return candidates[size_t(Pick(int(candidates.size())))];
    };
    std::string from, where;
    auto and_where = [&](const std::string& c) { where += (where.empty() ? "" : " AND ") + c; };
    if (Pick(3) == 0) {
      from = table(0);
      for (int i = 1; i < n; ++i) {
        from += ", " + table(i);
        and_where(Column(aliases[size_t(i)]) + " = " + Column(aliases[size_t(inner_before(i))]));
      }
      // AND binds tighter than OR, so a condition that and_where appends later belongs to the
      // right-hand term alone. Both databases get the same text, so their answers stay comparable.
      if (Pick(3) == 0) where = "(" + where + ") OR " + Column(aliases[0]) + " = " + std::to_string(Pick(5));
    } else {
      from = table(0);
      for (int i = 1; i < n; ++i) {
        const bool left = Pick(2) == 0;
        std::string on = Column(aliases[size_t(inner_before(i))]) + " = " + Column(aliases[size_t(i)]);
        // Three values in five change the condition, and 3 and 4 leave the bare equality. The
        // second inner_before call in case 1 may choose another table than the equality did, so
        // one ON clause can read three tables.
        switch (Pick(5)) {
          case 0:
            on += " AND " + Column(aliases[size_t(i)]) + " > " + std::to_string(Pick(4));
            break;
          case 1:
            on += " AND " + Column(aliases[size_t(inner_before(i))]) + " < " + std::to_string(1 + Pick(4));
            break;
          case 2:
            on = "(" + on + " OR " + Column(aliases[size_t(i)]) + " = " + std::to_string(Pick(5)) + ")";
            break;
          default:
            break;
        }
        // The last join may keep all rows of its table instead.
        const bool right = i == n - 1 && Pick(4) == 0;
        // A RIGHT OUTER join keeps the rows of table i and may blank all the tables before it.
        // With three tables a, b and c, that leaves c as the one table the next condition may name
        // through inner_before(n).
        if (right) {
          from += " RIGHT OUTER JOIN " + table(i) + " ON " + on;
          for (int j = 0; j < i; ++j) outer[size_t(j)] = true;
          continue;
        }
        from += std::string(left ? " LEFT OUTER JOIN " : " INNER JOIN ") + table(i) + " ON " + on;
        outer[size_t(i)] = left;
      }
    }
    if (Pick(2) == 0) and_where(Column(aliases[size_t(inner_before(n))]) + (Pick(2) ? " >= " : " <> ") +
                                std::to_string(Pick(5)));
    // A condition on any table, the target of a LEFT OUTER join included:
    // its blank rows compare as NULL and fail.
    if (Pick(3) == 0) and_where(Column(aliases[size_t(Pick(n))]) + " > " + std::to_string(Pick(4)));
    std::string sql = "SELECT " + select + " FROM " + from + (where.empty() ? "" : " WHERE " + where);
    const std::string options = Pick(3) == 0 ? " NOJOINOPTIMIZE" : "";
    return {sql + options, sql};
  }

  std::mt19937 Random;
  SqliteDatabase Sqlite;
};

TEST_P(JoinDifferentialTest, SameRowsAsSqlite) {
  // Fifty statements for each of the four seeds, 200 in all. Rows are sorted because the
  // statements have no ORDER BY; duplicates still count, so a row returned twice by mistake is
  // noticed.
  for (int q = 0; q < 50; ++q) {
    const auto [engine_sql, sqlite_sql] = Statement();
    std::vector<TRow> ours;
    try {
      ours = Run(engine_sql);
    } catch (const ECorvaneEngineError& e) {
      // An engine error counts as a failure of this statement, and the loop goes on to try the
      // remaining ones.
      ADD_FAILURE() << engine_sql << "\n raised " << e.ErrorCode << ": " << e.what();
      continue;
    }
    EXPECT_EQ(Sorted(ours), Sorted(Sqlite.Rows(sqlite_sql))) << engine_sql;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, JoinDifferentialTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
}  // namespace corvane::testing
