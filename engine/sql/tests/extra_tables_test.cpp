// LASTAUTOINC() and IDENT_CURRENT(): the table each names is opened beside
// the statement's own tables and read for its last auto-increment value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "select_test_support.h"

namespace corvane {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Orders starts with two rows and T with (1, 0) and (2, 0), so the value read from Orders is 2
// until a test inserts into it again.
class ExtraTablesTest : public SelectTest {
 protected:
  // The base class names pick between the one-argument MakeTable and the one that takes a column
  // list.
  ExtraTablesTest() {
    CursorTableTest::MakeTable("Orders");  // ID auto-increment, Name, Amount
    SelectTest::MakeTable("T", {{"K", dtInteger}, {"Q", dtInteger}});
    Insert("T", {{"1", "0"}, {"2", "0"}});
    // Neither insert names ID, so the engine numbers the rows 1 and 2.
    Exec("INSERT INTO Orders (Name, Amount) VALUES ('a', 1)");
    Exec("INSERT INTO Orders (Name, Amount) VALUES ('b', 2)");
  }
  void Exec(const std::string& sql) {
    auto statement = Prepare(sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  }
  // Returns the first column as text. It builds its own statement because the live setting is made
  // before PrepareStatement.
  std::vector<std::string> Column(const std::string& sql, bool live = false) {
    auto statement = std::make_unique<TQueryStatement>(*Directory);
    statement->SetWantLiveResult(live);
    statement->PrepareStatement(sql);
    std::vector<std::string> values;
    for (const TRowText& row : Run(*statement)) values.push_back(row.at(0));
    return values;
  }
};

TEST_F(ExtraTablesTest, BothFunctionsReadTheNamedTablesLastValue) {
  for (const char* function : {"LASTAUTOINC", "IDENT_CURRENT"}) {
    const std::string call = std::string(function) + "('Orders')";
    for (bool live : {false, true}) {
      // Orders is here both the statement's own table and the named one, and its two rows each
      // show 2.
      EXPECT_THAT(Column("SELECT " + call + " AS L FROM Orders", live), ElementsAre("2", "2")) << call;
      // T's keys 1 and 2 plus 2 give 3 and 4.
      EXPECT_THAT(Column("SELECT " + call + " + K AS L FROM T", live), ElementsAre("3", "4")) << call;
      // The condition is 2 = 2 whatever the row, so both rows stay.
      EXPECT_THAT(Column("SELECT K FROM T WHERE " + call + " = 2", live), ElementsAre("1", "2")) << call;
    }
  }
}

// In a join condition the value is part of the join filter's constant,
// computed again for every row of the driving table.
TEST_F(ExtraTablesTest, JoinConditionsAndSubQueriesReadTheValueOnEveryRow) {
  SelectTest::MakeTable("U", {{"K", dtInteger}});
  Insert("U", {{"3"}, {"4"}, {"5"}});
  // 1 + 2 finds 3 and 2 + 2 finds 4, while U's 5 has no partner.
  EXPECT_THAT(Run("SELECT T.K, U.K FROM T JOIN U ON U.K = T.K + LASTAUTOINC('Orders') ORDER BY T.K"),
              ElementsAre(TRowText{"1", "3"}, TRowText{"2", "4"}));
  EXPECT_THAT(Column("SELECT K FROM T WHERE K + IDENT_CURRENT('Orders') IN (SELECT K FROM U) ORDER BY K"),
              ElementsAre("1", "2"));
}

TEST_F(ExtraTablesTest, EachExecutionReadsTheCurrentValue) {
  // Prepared once and run twice: a value fixed at preparation would give 2 again after the insert
  // below.
  auto statement = Prepare("SELECT LASTAUTOINC('Orders') AS L FROM T WHERE K = 1");
  EXPECT_THAT(Run(*statement), ElementsAre(TRowText{"2"}));
  Exec("INSERT INTO Orders (Name, Amount) VALUES ('c', 3)");
  EXPECT_THAT(Run(*statement), ElementsAre(TRowText{"3"}));
}

TEST_F(ExtraTablesTest, DataChangesReadTheValueToo) {
  // Stores 2 * 10 = 20. Inserting into T leaves the last value of Orders at 2.
  Exec("INSERT INTO T (K, Q) VALUES (3, LASTAUTOINC('Orders') * 10)");
  Exec("UPDATE T SET Q = IDENT_CURRENT('Orders') WHERE K = 1");
  EXPECT_THAT(Run("SELECT K, Q FROM T ORDER BY K"),
              ElementsAre(TRowText{"1", "2"}, TRowText{"2", "0"}, TRowText{"3", "20"}));
  // Only the row with K = 1 has Q = 2 by now, so the rows holding 0 and 20 remain.
  Exec("DELETE FROM T WHERE Q = LASTAUTOINC('Orders')");
  EXPECT_THAT(Column("SELECT K FROM T ORDER BY K"), ElementsAre("2", "3"));
}

TEST_F(ExtraTablesTest, AMissingTableIsAnIllegalUse) {
  for (const char* sql : {"SELECT LASTAUTOINC('NoSuchTable') AS L FROM T", "SELECT IDENT_CURRENT('NoSuchTable') FROM T",
                          "INSERT INTO T (K) VALUES (LASTAUTOINC('NoSuchTable'))",
                          "UPDATE T SET Q = IDENT_CURRENT('NoSuchTable')"}) {
    // Prepared outside the try block: the error has to come from the execution, not from the
    // preparation.
    auto statement = Prepare(sql);
    TDataCursor* result = nullptr;
    std::string plan;
    try {
      statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
      // Without this a statement that runs through would pass unnoticed.
      ADD_FAILURE() << sql << " must raise";
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, CORVANE_SQLEXEC) << sql;
      EXPECT_THAT(e.ErrorMessage, HasSubstr("Illegal use of LASTAUTOINC() or IDENT_CURRENT() functions")) << sql;
    }
  }
  // The refused UPDATE must leave the starting zeros in Q.
  EXPECT_THAT(Column("SELECT Q FROM T"), Each("0"));
}

}  // namespace
}  // namespace corvane
