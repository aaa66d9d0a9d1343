// Statements whose "?" place-holders stand in join conditions, WHERE lists
// and INSERT and UPDATE values: one prepared statement run with two sets of
// values gives what SQLite gives for the same text and values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "select_test_support.h"
#include "sqlite_peer.h"

namespace corvane {
namespace {

// Each case is prepared once and then executed for every entry of Runs, so Runs needs at least two
// entries to show that values of an earlier execution are not kept. The values in a run follow the
// order of the "?" marks in Sql.
struct TParameterCase {
  const char* Sql;
  // The query both sides answer after the statement ran (the statement's
  // own rows when empty).
  const char* Check;
  std::vector<std::vector<int32_t>> Runs;
};

class ParameterValuesTest : public SelectTest {
 protected:
  // Both engines get the same schema and rows, so a change to one side must be made to the other.
  // P starts empty. FSQLite can be used here because members are constructed before this body
  // runs.
  ParameterValuesTest() {
    MakeTable("A", {{"id", dtInteger}, {"x", dtInteger}, {"z", dtInteger}});
    MakeTable("B", {{"y", dtInteger}, {"w", dtInteger}});
    MakeTable("T", {{"K", dtInteger}, {"X", dtInteger}});
    MakeTable("P", {{"K", dtInteger}});
    Exec("CREATE TABLE A (id INTEGER, x INTEGER, z INTEGER)");
    Exec("CREATE TABLE B (y INTEGER, w INTEGER)");
    Exec("CREATE TABLE T (K INTEGER, X INTEGER)");
    Exec("CREATE TABLE P (K INTEGER)");
    std::vector<std::vector<TCellText>> a, b, t;
    // The moduli make join keys repeat and some rows miss: A.x runs over 0 to 4 and B.y over 0 to
    // 3.
    for (int i = 1; i <= 12; ++i) {
      a.push_back({std::to_string(i), std::to_string(i % 5), std::to_string(i % 7)});
      Exec("INSERT INTO A VALUES (" + std::to_string(i) + "," + std::to_string(i % 5) + "," + std::to_string(i % 7) + ")");
      b.push_back({std::to_string(i % 4), std::to_string(100 + i)});
      Exec("INSERT INTO B VALUES (" + std::to_string(i % 4) + "," + std::to_string(100 + i) + ")");
      t.push_back({std::to_string(i), "0"});
      Exec("INSERT INTO T VALUES (" + std::to_string(i) + ", 0)");
    }
    Insert("A", a);
    Insert("B", b);
    Insert("T", t);
  }
  void Exec(const std::string& sql) { FSQLite.Exec(sql); }
  std::vector<TRowText> SQLiteRows(const std::string& sql, const std::vector<int32_t>& values) {
    return FSQLite.Rows(sql, values);
  }
  // Runs the prepared statement with integer parameters.
  std::vector<TRowText> RunWith(TQueryStatement& statement, const std::vector<int32_t>& values) {
    std::vector<TFieldDefinition> fields;
    for (size_t i = 0; i < values.size(); ++i)
      fields.push_back(Field(uint16_t(i + 1), ("P" + std::to_string(i + 1)).c_str(), dtInteger));
    std::vector<TFieldDefinition> definitions = Layout(fields);
    std::vector<uint8_t> buffer(256, 0);
    for (size_t i = 0; i < values.size(); ++i) {
      // Each value takes five bytes: a flag byte, set to 1 for a value that is present, then the
      // four bytes of the integer.
      buffer[definitions[i].Offset] = 1;
      std::memcpy(&buffer[definitions[i].Offset + 1u], &values[i], 4);
    }
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, uint16_t(values.size()), definitions.data(), buffer.data(), false, plan);
    // Only a SELECT has rows of its own; for the other statements the test reads the table through
    // Check.
    if (statement.StatementType() != qtSelect || !result) return {};
    return Rows(*result, statement.PreparedQuery()->VisibleColumnCount());
  }

  TSQLitePeer FSQLite;
};

TEST_F(ParameterValuesTest, EveryTreeTakesTheValuesOfEachExecution) {
  // Changes to T and P pile up from run to run, so order matters. P holds 5 after the first insert
  // (4 + 1) and 5 and 10 after the second. The DELETE removes K above 11, then K above 9.
  const TParameterCase cases[] = {
      {"SELECT A.id, B.w FROM A JOIN B ON A.x = B.y + ?", "", {{1}, {2}}},
      {"SELECT A.id, B.w FROM A INNER JOIN B ON A.x = B.y + ? WHERE A.z > ?", "", {{0, 2}, {1, 4}}},
      {"SELECT A.id, B.w FROM A LEFT OUTER JOIN B ON A.x = B.y * ? WHERE A.id < 8", "", {{2}, {3}}},
      {"SELECT id FROM A WHERE A.z IN (?, ?)", "", {{3, 5}, {1, 6}}},
      {"SELECT id, z FROM A WHERE x = ? - 1 OR z * ? = 12", "", {{2, 2}, {4, 3}}},
      {"INSERT INTO P VALUES (? + 1)", "SELECT K FROM P", {{4}, {9}}},
      {"UPDATE T SET X = ? * 2 WHERE K = ?", "SELECT K, X FROM T", {{7, 3}, {8, 11}}},
      {"UPDATE T SET X = X + ? WHERE K IN (SELECT id FROM A WHERE z = ?)", "SELECT K, X FROM T", {{5, 1}, {6, 2}}},
      {"DELETE FROM T WHERE K > ? + 8", "SELECT K, X FROM T", {{3}, {1}}},
  };
  for (const TParameterCase& c : cases) {
    auto statement = Prepare(c.Sql);
    for (const std::vector<int32_t>& values : c.Runs) {
      std::vector<TRowText> ours = RunWith(*statement, values);
      // This call also applies an INSERT, UPDATE or DELETE on the SQLite side, so it must come
      // before Check is read even though its rows are then replaced.
      std::vector<TRowText> theirs = SQLiteRows(c.Sql, values);
      if (*c.Check) {
        ours = Run(c.Check);
        theirs = SQLiteRows(c.Check, {});
      }
      // The statements have no ORDER BY, so both sides are sorted and only the set of rows, with
      // duplicates, is compared.
      std::sort(ours.begin(), ours.end());
      std::sort(theirs.begin(), theirs.end());
      EXPECT_EQ(ours, theirs) << c.Sql << " with " << values.front();
    }
  }
}

}  // namespace
}  // namespace corvane
