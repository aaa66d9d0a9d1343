// Live SELECT results: the driving table's cursor showing exactly the select
// list, owned by the caller beyond the statement's life.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/data_table.h"
#include "engine/storage/tests/child_process.h"
#include "engine/storage/tests/lock_party.h"
#include "select_test_support.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// Holds one ten-row table T that the tests read through statements asked for a live result.
// Execute hands out a raw cursor, and a live one belongs to the test: it frees the statement first
// and deletes the cursor afterwards, so what is read or counted in between depends on the result
// alone.
class LiveResultTest : public SelectTest {
 protected:
  LiveResultTest() {
    MakeTable("T", {{"K", dtInteger}, {"N", dtString, 10}, {"Q", dtInteger}});
    // Row k holds K = k, N = "n" followed by k, and Q = 10 * k, so row 3 is (3, n3, 30). The
    // expected values below are worked out from this rule.
    std::vector<std::vector<TCellText>> rows;
    for (int k = 1; k <= 10; ++k) rows.push_back({std::to_string(k), "n" + std::to_string(k), std::to_string(k * 10)});
    Insert("T", rows);
  }
  std::unique_ptr<TQueryStatement> PrepareLive(const std::string& sql) {
    auto statement = std::make_unique<TQueryStatement>(*Directory);
    // The wish is set before PrepareStatement because the choice is already made when that
    // returns: IsLiveResult is checked with nothing executed yet.
    statement->SetWantLiveResult(true);
    statement->PrepareStatement(sql);
    EXPECT_TRUE(statement->IsLiveResult()) << sql;
    return statement;
  }
  TDataCursor* Execute(TQueryStatement& statement) {
    TDataCursor* result = nullptr;
    std::string plan;
    // These checks record a failure without stopping the test, so a null cursor still reaches the
    // caller.
    EXPECT_TRUE(statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan));
    EXPECT_NE(result, nullptr);
    return result;
  }
  static std::vector<std::string> Names(TDataCursor& cursor) {
    std::vector<std::string> names;
    for (uint16_t pos = 1; pos <= cursor.FieldCount(); ++pos) names.push_back(cursor.GetFieldDefinitionByPos(pos)->FieldName);
    return names;
  }
  int32_t CountRows(const std::string& where) {
    // COUNT(*) yields one row with one cell, hence the two at(0) calls. The count comes from a
    // separate query, so it shows what the table holds and not what a live cursor displays.
    return std::stoi(Run("SELECT COUNT(*) FROM T WHERE " + where).at(0).at(0));
  }
};

TEST_F(LiveResultTest, ColumnsAreTheSelectListInItsOrder) {
  // Q >= 90 keeps K = 9 and 10, where Q - K gives 90 - 9 = 81 and 100 - 10 = 90. An expression
  // without an alias appears under the name Expression.
  struct Case {
    const char* Sql;
    std::vector<std::string> Names;
    std::vector<TRowText> Rows;
  } cases[] = {
      {"SELECT K, K + 1 AS E FROM T WHERE K > 5", {"K", "E"}, {{"6", "7"}, {"7", "8"}, {"8", "9"}, {"9", "10"}, {"10", "11"}}},
      {"SELECT K FROM T WHERE K <= 2", {"K"}, {{"1"}, {"2"}}},
      {"SELECT Q * 2, N AS Name FROM T WHERE K = 3", {"Expression", "Name"}, {{"60", "n3"}}},
      {"SELECT UPPER(N) AS U, Q - K, K FROM T WHERE Q >= 90", {"U", "Expression", "K"}, {{"N9", "81", "9"}, {"N10", "90", "10"}}},
      {"SELECT * FROM T WHERE K = 4", {"K", "N", "Q"}, {{"4", "n4", "40"}}},
  };
  for (const Case& c : cases) {
    auto statement = PrepareLive(c.Sql);
    TDataCursor* result = Execute(*statement);
    ASSERT_NE(result, nullptr);
    // The same pointer proves that the result is the cursor the query itself reads from, not a
    // copy of its rows.
    EXPECT_EQ(result, statement->PreparedQuery()->DrivingCursor()) << c.Sql;
    EXPECT_EQ(Names(*result), c.Names) << c.Sql;
    EXPECT_EQ(Rows(*result, result->FieldCount()), c.Rows) << c.Sql;
    EXPECT_TRUE(result->ResultSet());
    // Plain columns keep their table origin; computed ones have none.
    for (uint16_t pos = 1; pos <= result->FieldCount(); ++pos) {
      // The two properties must agree in both directions: K has an origin and is no expression,
      // while K + 1 AS E is an expression with an empty origin.
      const TFieldDefinition& field = *result->GetFieldDefinitionByPos(pos);
      EXPECT_EQ(field.ExpressionField, field.FieldOrigin.empty()) << c.Sql << " " << field.FieldName;
    }
    statement.reset();
    delete result;
  }
}

TEST_F(LiveResultTest, AnOrderServedByAnIndexKeepsTheColumnsInItsOrder) {
  MakeTable("I", {{"K", dtInteger}, {"V", dtInteger}}, {1});
  // The rows go in as 3, 1, 2, so the expected 1, 2, 3 cannot come from insertion order. W follows
  // its own row: V = 10 gives 20 beside K = 1.
  Insert("I", {{"3", "30"}, {"1", "10"}, {"2", "20"}});
  auto statement = PrepareLive("SELECT V * 2 AS W, K FROM I ORDER BY K");
  TDataCursor* result = Execute(*statement);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Names(*result), (std::vector<std::string>{"W", "K"}));
  EXPECT_THAT(Rows(*result, 2), ElementsAre(TRowText{"20", "1"}, TRowText{"40", "2"}, TRowText{"60", "3"}));
  statement.reset();
  delete result;
}

TEST_F(LiveResultTest, AppendingThroughTheResultReachesTheTable) {
  auto statement = PrepareLive("SELECT N, K, K * 100 AS H FROM T WHERE K > 8");
  TDataCursor* result = Execute(*statement);
  ASSERT_NE(result, nullptr);
  std::vector<uint8_t> record(result->RecordSize());
  result->InitRecord(record.data());
  const int32_t k = 42;
  // Field numbers here follow the select list, not the table: N is 1 and K is 2, although T has K
  // first.
  result->PutField(1, record.data(), "new");
  result->PutField(2, record.data(), &k);
  // H is computed from the values already in the buffer, 42 * 100, before the record is appended.
  EXPECT_EQ(CellText(*result, 3, record.data()), "4200");
  result->AppendRecord(record.data());
  statement.reset();
  delete result;
  // Q is not in the select list, so nothing could set it and it stays NULL in the new row.
  EXPECT_EQ(CountRows("K = 42 AND N = 'new' AND Q IS NULL"), 1);
}

TEST_F(LiveResultTest, TheCallerOwnsTheResultAfterTheStatementIsFreed) {
  auto statement = PrepareLive("SELECT K, K + 1 AS E FROM T WHERE K > 5");
  TDataCursor* result = Execute(*statement);
  ASSERT_NE(result, nullptr);
  const std::vector<TRowText> before = Rows(*result, 2);
  ASSERT_EQ(before.size(), 5u);
  statement.reset();
  // Reading again with the statement gone shows that the cursor still applies both the filter K >
  // 5 and the expression E.
  EXPECT_EQ(Rows(*result, 2), before);
  ASSERT_NE(Directory->FindDataTable("T"), nullptr);
  // The table stays open for the result: no one may take it exclusively.
  auto exclusive = NewCursor("T");
  // This attempt fails while the result holds T, and the same cursor object is tried again at the
  // end of the test.
  exclusive->SetExclusive(true);
  EXPECT_THROW(exclusive->OpenCursor(), ECorvaneEngineError);

  const std::string folder = Folder.Path();
  // Makes the same attempt from another process with an engine and session of its own. A refused
  // open ends the child with 1 and a successful one with 0, so the lambda returns true only if T
  // could be taken exclusively.
  auto child_opens_exclusively = [&] {
    TChildProcess child([&](const TPipeChannel&) {
      TLockEngine engine;
      TDataSession* session = engine.Engine.StartDataSession();
      session->SetLockRetries(2);
      session->SetLockWait(1);
      auto* directory =
          static_cast<TDataDirectory*>(session->OpenDataDirectory("Tables", folder, false, false, false));
      TDataCursor cursor(*directory);
      cursor.SetTableName("T");
      cursor.SetExclusive(true);
      try {
        cursor.OpenCursor();
      } catch (const ECorvaneEngineError&) {
        return 1;
      }
      return 0;
    });
    return child.Wait() == 0;
  };
  EXPECT_FALSE(child_opens_exclusively());
  delete result;
  EXPECT_EQ(Directory->FindDataTable("T"), nullptr);
  // The child has to try before the cursor below opens T exclusively in this process, since that
  // open would shut the child out.
  EXPECT_TRUE(child_opens_exclusively());
  EXPECT_NO_THROW(exclusive->OpenCursor());
}

TEST_F(LiveResultTest, ClientCountFollowsTheResult) {
  auto statement = PrepareLive("SELECT K FROM T");
  TDataTable* table = statement->PreparedQuery()->DrivingCursor()->DataTable();
  ASSERT_NE(table, nullptr);
  const uint16_t clients = table->ClientUseCount();
  EXPECT_GE(clients, 1);
  TDataCursor* result = Execute(*statement);
  statement.reset();
  // Freeing the statement leaves the count unchanged because its place as a client has passed to
  // the result. The table pointer stays usable for as long as a result keeps T open, so its last
  // use comes before the last delete.
  EXPECT_EQ(table->ClientUseCount(), clients);
  // A second statement's live result is one more client of the same table.
  auto second = PrepareLive("SELECT Q FROM T");
  EXPECT_EQ(table->ClientUseCount(), clients + 1);
  TDataCursor* other = Execute(*second);
  second.reset();
  delete other;
  EXPECT_EQ(table->ClientUseCount(), clients);
  delete result;
}

TEST_F(LiveResultTest, ExecutingAgainKeepsTheSameCursor) {
  auto statement = PrepareLive("SELECT K * 3 AS M FROM T WHERE K < 3");
  TDataCursor* first = Execute(*statement);
  EXPECT_THAT(Rows(*first, 1), ElementsAre(TRowText{"3"}, TRowText{"6"}));
  TDataCursor* second = Execute(*statement);
  // Both executions return one cursor, so it is deleted once, through either pointer.
  EXPECT_EQ(first, second);
  EXPECT_THAT(Rows(*second, 1), ElementsAre(TRowText{"3"}, TRowText{"6"}));
  statement.reset();
  delete first;
}

TEST_F(LiveResultTest, SavingALiveResultCopiesItsRows) {
  auto statement = PrepareLive("SELECT K, K + 1 AS E FROM T WHERE K > 5");
  TDataCursor* result = Execute(*statement);
  ASSERT_NE(result, nullptr);
  // The statement does the saving, so this comes before it is freed. The copy is then queried with
  // the live cursor gone.
  statement->SaveResultToTable(Folder.Path(), "Saved", false);
  statement.reset();
  delete result;
  EXPECT_THAT(Run("SELECT K FROM Saved ORDER BY K"),
              ElementsAre(TRowText{"6"}, TRowText{"7"}, TRowText{"8"}, TRowText{"9"}, TRowText{"10"}));
}

// Results that are not handed over keep closing with their statement.
TEST_F(LiveResultTest, CannedAndNestedResultsCloseWithTheStatement) {
  for (const char* sql : {"SELECT K, N FROM T ORDER BY N", "SELECT K FROM T WHERE K IN (SELECT Q FROM T)"}) {
    auto statement = std::make_unique<TQueryStatement>(*Directory);
    statement->SetWantLiveResult(true);
    statement->PrepareStatement(sql);
    EXPECT_FALSE(statement->IsLiveResult()) << sql;
    // The returned cursor is dropped, not deleted, because the statement still owns it. T being
    // closed after the reset shows that nothing was left open.
    Execute(*statement);
    statement.reset();
    EXPECT_EQ(Directory->FindDataTable("T"), nullptr) << sql;
  }
}

}  // namespace
}  // namespace corvane
