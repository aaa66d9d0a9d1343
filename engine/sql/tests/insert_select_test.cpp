// INSERT ... SELECT adds the rows of its SELECT in the order the SELECT's
// own result gives them, whether the rows go through the result table or
// straight to the insert, also with the memory for held rows lowered so
// that a loop goes on in the result table part-way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/query_execution.h"
#include "engine/storage/record_image.h"
#include "engine/sql/tests/sql_statement_test_support.h"

namespace corvane {
namespace {

using TPairs = std::vector<std::pair<int32_t, int32_t>>;

struct TInsertSelectRowsCase {
  const char* Select;
};

// Plain and filtered reads of one table (ids kept from the source), a
// join (ids made as rows come), a limit, orders the result index imposes,
// a sub-query and a DISTINCT.
const TInsertSelectRowsCase kCases[] = {
    {"SELECT K, V FROM S"},
    {"SELECT K, V * 2 FROM S WHERE K > 12"},
    {"SELECT K, V FROM S TOP 7"},
    {"SELECT S.K, U.W FROM S, U WHERE S.K = U.K"},
    {"SELECT U.W, S.V FROM U, S WHERE U.K = S.K AND S.V > 40"},
    {"SELECT K, V FROM S ORDER BY V DESC"},
    {"SELECT V, K FROM S ORDER BY K TOP 4"},
    {"SELECT K, V FROM S WHERE K IN (SELECT K FROM U)"},
    {"SELECT DISTINCT V, V FROM S"},
};

struct TLimit {
  const char* Name;
  size_t HeldRowBytes;
};

const TLimit kLimits[] = {{"Held", 32 << 20}, {"FullAfterFewRows", 100}, {"NothingHeld", 0}};

class InsertSelectRows : public SqlStatementTest, public ::testing::WithParamInterface<TLimit> {
 protected:
  InsertSelectRows() : FSaved(TQueryExecution::MemoryLimits()) {
    TQueryExecution::MemoryLimits().HeldRowBytes = GetParam().HeldRowBytes;
  }
  ~InsertSelectRows() override { TQueryExecution::MemoryLimits() = FSaved; }

  void SetUp() override {
    SqlStatementTest::SetUp();
    Run("CREATE TABLE S (K INTEGER, V INTEGER)");
    Run("CREATE TABLE U (K INTEGER, W INTEGER)");
    Run("CREATE INDEX ByK ON U (K)");
    Run("CREATE TABLE T (A INTEGER, B INTEGER)");
    // Deleted records leave free slots that later records fill, so that
    // the physical order of S is not the order of its record ids.
    for (int32_t k = 1; k <= 20; ++k) InsertPair("S", k, (k * 37) % 23 + 30);
    EXPECT_EQ(Run("DELETE FROM S WHERE K = 3 OR K = 8 OR K = 9 OR K = 15"), 4);
    for (int32_t k = 21; k <= 26; ++k) InsertPair("S", k, (k * 37) % 23 + 30);
    for (int32_t k = 26; k >= 1; k -= 2) InsertPair("U", k, k * 100);
  }

  void InsertPair(const std::string& table, int32_t a, int32_t b) {
    Run("INSERT INTO " + table + " VALUES (" + std::to_string(a) + ", " + std::to_string(b) + ")");
  }

  // The first two columns of every row of a SELECT's result, in its order.
  TPairs SelectRows(const std::string& sql) {
    TQueryStatement statement(*Directory);
    statement.PrepareStatement(sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    TPairs rows;
    if (result == nullptr) return rows;
    std::vector<uint8_t> record(result->RecordSize());
    result->SetToBegin();
    while (result->GetNextRecord(record.data()) == 0)
      rows.push_back({Field(*result, record, 1), Field(*result, record, 2)});
    return rows;
  }

  // The records of table in physical order.
  TPairs TableRows(const std::string& table) {
    auto cursor = NewCursor(table);
    cursor->OpenCursor();
    cursor->SelectIndex(kPhysicalOrderPos);
    TPairs rows;
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0)
      rows.push_back({Field(*cursor, record, 1), Field(*cursor, record, 2)});
    return rows;
  }

  static int32_t Field(TDataCursor& cursor, const std::vector<uint8_t>& record, uint16_t column) {
    int32_t v = 0;
    bool blank = true;
    cursor.GetField(column, record.data(), &v, blank);
    return blank ? -1 : v;
  }

  TQueryExecution::TMemoryLimits FSaved;
};

TEST_P(InsertSelectRows, AddsTheRowsInTheOrderOfTheSelectsResult) {
  for (const TInsertSelectRowsCase& c : kCases) {
    SCOPED_TRACE(c.Select);
    const TPairs expected = SelectRows(c.Select);
    ASSERT_FALSE(expected.empty());
    Run("EMPTY TABLE T");
    EXPECT_EQ(Run(std::string("INSERT INTO T ") + c.Select), int32_t(expected.size()));
    EXPECT_EQ(TableRows("T"), expected);
  }
}

// A table read while it receives the rows gives each of its rows once.
TEST_P(InsertSelectRows, IntoItsOwnSourceCopiesEachRowOnce) {
  const TPairs before = TableRows("S");
  EXPECT_EQ(Run("INSERT INTO S SELECT K, V FROM S"), int32_t(before.size()));
  TPairs after = TableRows("S");
  EXPECT_EQ(after.size(), 2 * before.size());
  TPairs expected = before;
  expected.insert(expected.end(), before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
}

// An abort through the progress callback, however far the rows got,
// leaves the target as it was.
TEST_P(InsertSelectRows, AbortLeavesTheTargetEmpty) {
  for (const char* select : {"SELECT K, V FROM S", "SELECT S.K, U.W FROM S, U WHERE S.K = U.K"}) {
    for (const uint16_t at : {uint16_t(1), uint16_t(50), uint16_t(100)}) {
      SCOPED_TRACE(std::string(select) + " at " + std::to_string(at));
      Run("EMPTY TABLE T");
      TQueryStatement statement(*Directory);
      statement.SetAbortProgressCallback(const_cast<uint16_t*>(&at), [](void* data, uint16_t percent, bool& abort) {
        abort = percent >= *static_cast<const uint16_t*>(data);
      });
      statement.PrepareStatement(std::string("INSERT INTO T ") + select);
      TDataCursor* result = nullptr;
      std::string plan;
      EXPECT_FALSE(statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan));
      EXPECT_TRUE(TableRows("T").empty());
    }
  }
}

struct TStoredValueCase {
  const char* Source;  // column C of S
  const char* Target;  // column C of T and of the reference table E
  std::vector<const char*> Values;
  // What E receives for each value through INSERT ... VALUES; empty: Values.
  std::vector<const char*> Expected;
};

// Columns copied as they are stored (same type and size) and columns that
// are converted on the way, with NULL, an empty text, trailing blanks and
// values at the edge of their size.
const TStoredValueCase kStoredValueCases[] = {
    {"INTEGER", "INTEGER", {"0", "-2147483647", "2147483647", "NULL"}, {}},
    {"SMALLINT", "SMALLINT", {"-32767", "7", "NULL"}, {}},
    {"LARGEINT", "LARGEINT", {"9007199254740993", "-1", "NULL"}, {}},
    {"WORD", "WORD", {"65535", "0", "NULL"}, {}},
    {"FLOAT", "FLOAT", {"-0.5", "1.0E300", "NULL"}, {}},
    {"MONEY", "MONEY", {"12.34", "NULL"}, {}},
    {"DECIMAL(10,2)", "DECIMAL(10,2)", {"-12345678.91", "0.01", "NULL"}, {}},
    {"DATE", "DATE", {"'2026-12-21'", "'1900-01-01'", "NULL"}, {}},
    {"TIME", "TIME", {"'23:59:59'", "NULL"}, {}},
    {"TIMESTAMP", "TIMESTAMP", {"'2026-12-21 10:30:00'", "NULL"}, {}},
    {"BOOLEAN", "BOOLEAN", {"TRUE", "FALSE", "NULL"}, {}},
    {"VARCHAR(8)", "VARCHAR(8)", {"'abcdefgh'", "'ab  '", "''", "'a'", "NULL"}, {}},
    {"CHAR(4)", "CHAR(4)", {"'ab  '", "'abcd'", "NULL"}, {}},
    {"WIDECHAR(3)", "WIDECHAR(3)", {"'abc'", "'a'", "NULL"}, {}},
    {"BYTES(4)", "BYTES(4)", {"NULL"}, {}},
    // A NULL is stored as NULL over the target's default.
    {"INTEGER", "INTEGER DEFAULT 5", {"NULL", "7"}, {}},
    {"DATE", "DATE DEFAULT '2020-01-01'", {"NULL"}, {}},
    {"VARCHAR(4)", "VARCHAR(4) DEFAULT 'xy'", {"NULL"}, {}},
    // The target's case rule applies to copied bytes too.
    {"VARCHAR(6)", "VARCHAR(6) CHARCASE UPPER", {"'rossi'", "NULL"}, {"'ROSSI'", "NULL"}},
    {"VARCHAR(6)", "VARCHAR(6) CHARCASE LOWER", {"'Rossi'"}, {"'rossi'"}},
    // Converted on the way.
    {"SMALLINT", "INTEGER", {"-5", "NULL"}, {}},
    {"INTEGER", "LARGEINT", {"2147483647", "NULL"}, {}},
    {"INTEGER", "FLOAT", {"3"}, {}},
    {"VARCHAR(4)", "VARCHAR(8)", {"'abcd'", "NULL"}, {}},
    {"MEMO", "MEMO", {"'a memo text'", "NULL"}, {}},
};

class InsertSelectStoredValues : public SqlStatementTest {
 protected:
  // Column C of every record of table in physical order: its null flag and
  // stored bytes.
  std::vector<std::pair<bool, std::vector<uint8_t>>> StoredColumn(const std::string& table) {
    auto cursor = NewCursor(table);
    cursor->OpenCursor();
    cursor->SelectIndex(kPhysicalOrderPos);
    const TFieldDefinition& field = *cursor->GetFieldDefinitionByPos(2);
    std::vector<std::pair<bool, std::vector<uint8_t>>> values;
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0) {
      const uint8_t* value = FieldValue(record.data(), field);
      std::vector<uint8_t> bytes(value, value + field.DataSize);
      if (field.DataType == dtBlob) {
        int32_t size = 0;
        cursor->OpenBlob(2, record.data(), bomRead, false, false, size);
        bytes.assign(size_t(size), 0);
        uint32_t got = 0;
        if (size > 0) cursor->GetBlob(2, record.data(), 0, bytes.data(), uint32_t(size), got, false);
        cursor->FreeBlob(2, record.data(), false, false);
      }
      values.push_back({FieldIsNull(record.data(), field), bytes});
    }
    return values;
  }
};

// Every column ends up stored as INSERT ... VALUES of the same value into
// the same column stores it, whichever way the value took.
TEST_F(InsertSelectStoredValues, StoresWhatInsertValuesStores) {
  for (const TStoredValueCase& c : kStoredValueCases) {
    SCOPED_TRACE(std::string(c.Source) + " -> " + c.Target);
    const std::string n = std::to_string(&c - kStoredValueCases);
    const std::string source = "S" + n, target = "T" + n, reference = "E" + n;
    Run("CREATE TABLE " + source + " (K INTEGER, C " + c.Source + ")");
    Run("CREATE TABLE " + target + " (K INTEGER, C " + c.Target + ")");
    Run("CREATE TABLE " + reference + " (K INTEGER, C " + c.Target + ")");
    for (size_t i = 0; i < c.Values.size(); ++i) {
      const std::string k = std::to_string(i + 1);
      Run("INSERT INTO " + source + " VALUES (" + k + ", " + c.Values[i] + ")");
      Run("INSERT INTO " + reference + " VALUES (" + k + ", " + (c.Expected.empty() ? c.Values[i] : c.Expected[i]) +
          ")");
    }
    EXPECT_EQ(Run("INSERT INTO " + target + " SELECT K, C FROM " + source), int32_t(c.Values.size()));
    EXPECT_EQ(StoredColumn(target), StoredColumn(reference));
    // Named target columns in another order than the table's.
    Run("EMPTY TABLE " + target);
    EXPECT_EQ(Run("INSERT INTO " + target + " (C, K) SELECT C, K FROM " + source), int32_t(c.Values.size()));
    EXPECT_EQ(StoredColumn(target), StoredColumn(reference));
  }
}

// Columns of one type given to the other columns of that type.
TEST_F(InsertSelectStoredValues, SwappedColumnsOfOneType) {
  Run("CREATE TABLE S (A INTEGER, B INTEGER, N VARCHAR(4))");
  Run("CREATE TABLE T (A INTEGER, B INTEGER, N VARCHAR(4))");
  Run("INSERT INTO S VALUES (1, NULL, 'x')");
  Run("INSERT INTO S VALUES (NULL, 2, NULL)");
  EXPECT_EQ(Run("INSERT INTO T (B, A, N) SELECT A, B, N FROM S"), 2);
  auto cursor = NewCursor("T");
  cursor->OpenCursor();
  cursor->SelectIndex(kPhysicalOrderPos);
  std::vector<uint8_t> record(cursor->RecordSize());
  std::vector<std::vector<int32_t>> rows;
  cursor->SetToBegin();
  while (cursor->GetNextRecord(record.data()) == 0) {
    std::vector<int32_t> row;
    for (uint16_t column : {1, 2}) {
      int32_t v = 0;
      bool blank = true;
      cursor->GetField(column, record.data(), &v, blank);
      row.push_back(blank ? -1 : v);
    }
    char text[5] = {};
    bool blank = true;
    cursor->GetField(3, record.data(), text, blank);
    row.push_back(blank ? -1 : text[0]);
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::vector<int32_t>>{{-1, 1, 'x'}, {2, -1, -1}}));
}

INSTANTIATE_TEST_SUITE_P(Limits, InsertSelectRows, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvane
