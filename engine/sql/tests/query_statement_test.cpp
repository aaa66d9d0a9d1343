/*
 * Prepares SQL against a directory holding two small tables and checks what preparation settles:
 * parameters, result columns, live or copied results and error texts. The fixture's Prepared hands
 * back a statement to inspect through DataQuery, the parsed side, and PreparedQuery, the side with
 * open cursors and directories; PrepareError turns a refusal into its text. Just the transaction
 * test goes on to ExecuteStatement. A statement keeps its source cursor open until it is
 * destroyed, so the tests let it go before closing a directory it reads from.
 */
#include "engine/sql/query_statement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/tests/cursor_table_support.h"
#include "engine/storage/data_engine.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

// A directory on a fresh folder with table T (K integer with an index, Qty
// integer, X integer, Name string, B BLOB) and table U (K, Y).
class QueryStatementTest : public CursorTableTest {
 protected:
  QueryStatementTest() {
    MakeTables(*Directory);
  }

  // Takes the directory as an argument so that the in-memory, subfolder and outside folder
  // directories get the same two tables. Both are closed again at once; the use count of 1 seen
  // after a later prepare is therefore the statement's own.
  static void MakeTables(TDataDirectory& directory) {
    TDataTableCreateParams t;
    t.FieldDefinitions = Layout({Field(1, "K", dtInteger), Field(2, "Qty", dtInteger), Field(3, "X", dtInteger),
                                 Field(4, "Name", dtString, 20), Field(5, "B", dtBlob, 0, stMemo)});
    TIndexDefinition byK;
    byK.IndexName = "ByK";
    byK.KeySize = 9;
    byK.KeyFieldCount = 1;
    byK.KeyFields[0] = 1;
    // The order fixes the index positions: the primary index is 0 and ByK is 1, the number the
    // ORDER BY K checks expect from FOrderByIndexPos and IndexPos.
    t.IndexDefinitions = {AutoPrimaryIndexDefinition(), byK};
    directory.CloseDataTable(directory.CreateDataTable("T", t, false), false, false, false, false);
    TDataTableCreateParams u;
    u.FieldDefinitions = Layout({Field(1, "K", dtInteger), Field(2, "Y", dtInteger)});
    directory.CloseDataTable(directory.CreateDataTable("U", u, false), false, false, false, false);
  }

  std::unique_ptr<TQueryStatement> Prepared(const std::string& sql, bool live = true) {
    auto statement = std::make_unique<TQueryStatement>(*Directory);
    // Set before PrepareStatement, which settles whether the result is live: with live false, even
    // a query that could run on the table's own cursor gets a copied result.
    statement->SetWantLiveResult(live);
    statement->PrepareStatement(sql);
    return statement;
  }
  // The message of the error preparing sql raises (its code in code).
  std::string PrepareError(const std::string& sql, uint16_t* code = nullptr) {
    TQueryStatement statement(*Directory);
    try {
      statement.PrepareStatement(sql);
    } catch (const ECorvaneEngineError& e) {
      if (code) *code = e.ErrorCode;
      return e.what();
    }
    return "(prepared)";
  }
  void Execute(TQueryStatement& statement) {
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  }
  std::vector<std::string> ColumnNames(const std::string& sql) {
    auto statement = Prepared(sql);
    std::vector<std::string> names;
    for (const auto& column : statement->DataQuery()->FResultFields)
      names.push_back(column->FResultName + (column->FIsHidden ? " (hidden)" : ""));
    return names;
  }
};

TEST_F(QueryStatementTest, StatementIsADirectoryMemberFromCreationToFree) {
  auto statement = std::make_unique<TQueryStatement>(*Directory);
  EXPECT_EQ(Directory->QueryStatementCount(), 1u);
  statement->PrepareStatement("SELECT K, Name FROM T");
  TDataTable* table = statement->PreparedQuery()->DrivingCursor()->DataTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->UseCount(), 1);
  // From here on table may point at a freed object, so the last check searches the directory by
  // name instead of using it.
  statement.reset();
  EXPECT_EQ(Directory->QueryStatementCount(), 0u);
  EXPECT_EQ(Directory->FindDataTable("T"), nullptr);  // the source cursor was closed
}

TEST_F(QueryStatementTest, ParametersTakeValuesAndIndicators) {
  auto statement = Prepared("SELECT K FROM T WHERE Qty > ? AND X = ?");
  ASSERT_EQ(statement->ParametersCount(), 2);
  std::vector<TFieldDefinition> definitions = Layout({Field(1, "P1", dtInteger), Field(2, "P2", dtInteger),
                                                      Field(3, "P3", dtInteger)});
  std::vector<uint8_t> buffer(64, 0);
  // Builds a parameter record as the statement reads it: an indicator byte at the field's offset,
  // 1 for a value and 0 for NULL, then the four value bytes. The value starts one byte past the
  // offset, where an int32_t need not be aligned, hence memcpy.
  auto put = [&](size_t i, bool has_value, int32_t v) {
    buffer[definitions[i].Offset] = has_value ? 1 : 0;
    std::memcpy(&buffer[definitions[i].Offset + 1u], &v, 4);
  };
  put(0, true, 7);
  put(1, false, 99);  // the indicator wins over the value bytes
  // One value more than the statement has parameters: the call below passes a count of 3 for two
  // markers and has to leave the surplus unused.
  put(2, true, 5);
  const auto& nodes = statement->ConstantParameters();
  statement->SetStatementParameters(3, definitions.data(), buffer.data());
  int32_t value = 0;
  std::memcpy(&value, nodes[0]->Value(), 4);
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(nodes[0]->IsNull());
  EXPECT_TRUE(nodes[1]->IsNull());
  EXPECT_EQ(nodes[1]->DataType(), dtInteger);

  put(0, true, 11);
  put(1, true, 12);
  // The buffer now holds 12 with a set indicator for the second parameter, but the count of 1
  // stops before it and the NULL of the previous call stays.
  statement->SetStatementParameters(1, definitions.data(), buffer.data());  // only the first
  std::memcpy(&value, nodes[0]->Value(), 4);
  EXPECT_EQ(value, 11);
  EXPECT_TRUE(nodes[1]->IsNull());

  // A memo parameter: length and address after the indicator.
  std::vector<TFieldDefinition> memo = Layout({Field(1, "M", dtBlob, 0, stMemo)});
  // The record carries a reference instead of the memo's bytes, the length at offset + 1 and the
  // address at offset + 5, so the field's size has to be that of the reference.
  memo[0].DataSize = TExpToken::kParamBlobRefSize;
  std::vector<uint8_t> memo_buffer(64, 0);
  const char* text = "abc";
  const int32_t length = 3;
  memo_buffer[memo[0].Offset] = 1;
  std::memcpy(&memo_buffer[memo[0].Offset + 1u], &length, 4);
  // Copies the pointer itself, not the characters it points to; text must stay valid until
  // SetStatementParameters has read it.
  std::memcpy(&memo_buffer[memo[0].Offset + 5u], &text, sizeof(text));
  statement->SetStatementParameters(1, memo.data(), memo_buffer.data());
  // Three characters and a closing zero, which the string comparison below depends on.
  EXPECT_EQ(nodes[0]->DataSize(), 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(nodes[0]->Value()), "abc");
}

TEST_F(QueryStatementTest, RowLimitReachesOnlySelect) {
  TQueryStatement select(*Directory);
  select.SetMaxNumOfRows(5);
  select.PrepareStatement("SELECT K FROM T");
  EXPECT_EQ(select.DataQuery()->FMaxNumOfRows, 5);
  TQueryStatement update(*Directory);
  update.SetMaxNumOfRows(5);
  update.PrepareStatement("UPDATE T SET X = 2 WHERE X = NULL");
  // The same limit of 5 was set here, yet the UPDATE's query keeps -1, so a row limit cannot cut
  // an update short.
  EXPECT_EQ(update.DataQuery()->FMaxNumOfRows, -1);
  EXPECT_EQ(update.LocaleID(), 0);
  EXPECT_EQ(update.TableName(), "T");
  EXPECT_EQ(update.StatementType(), qtUpdate);
}

struct TTriggerLog {
  std::vector<std::pair<uint8_t, std::string>> Calls;
  // Static so that it fits the hook's plain callback; the log itself comes back through client.
  // Transaction statements touch no rows, hence the fixed 0.
  static void Record(void* client, TDataSession*, TDataDirectoryBase*, uint8_t type, const std::string& sql, double,
                     int32_t rows) {
    EXPECT_EQ(rows, 0);
    static_cast<TTriggerLog*>(client)->Calls.emplace_back(type, sql);
  }
};

TEST_F(QueryStatementTest, TransactionStatementsRunAndReportToTheTrigger) {
  TTriggerLog log;
  Engine.Engine.Hooks().SetSQLTriggerCallback(&log, &TTriggerLog::Record);
  const std::string database = Directory->ProperDataDirectoryName();

  auto start = Prepared("START TRANSACTION");
  Execute(*start);
  EXPECT_TRUE(Directory->InTransaction());
  try {
    // Executes the same prepared statement a second time: the refusal comes from the open
    // transaction, not from the reuse, as the third run further down shows.
    Execute(*start);
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_SQLEXEC);
    EXPECT_STREQ(e.what(), ("Corvane Engine Error # 11950 SQL execution error - Transaction already in progress for " +
                            database + " database")
                               .c_str());
  }
  auto commit = Prepared("COMMIT");
  Execute(*commit);
  EXPECT_FALSE(Directory->InTransaction());
  for (const char* sql : {"COMMIT", "ROLLBACK"}) {
    auto statement = Prepared(sql);
    try {
      Execute(*statement);
      FAIL() << sql;
    } catch (const ECorvaneEngineError& e) {
      EXPECT_STREQ(e.what(), ("Corvane Engine Error # 11950 SQL execution error - No transaction in progress for " +
                              database + " database")
                                 .c_str());
    }
  }
  Execute(*start);
  auto rollback = Prepared("ROLLBACK WORK");
  Execute(*rollback);
  EXPECT_FALSE(Directory->InTransaction());

  // Once per successful execution, with type and full text.
  const std::vector<std::pair<uint8_t, std::string>> expected = {
      {qtStartTransaction, "START TRANSACTION"}, {qtCommit, "COMMIT"},
      {qtStartTransaction, "START TRANSACTION"}, {qtRollback, "ROLLBACK WORK"}};
  // Seven executions ran and three were refused, so four entries remain, in order.
  EXPECT_EQ(log.Calls, expected);
  // The hook holds the address of log, a local of this test, and must let go of it before the test
  // returns.
  Engine.Engine.Hooks().SetSQLTriggerCallback(nullptr, nullptr);
}

TEST_F(QueryStatementTest, TableNamesWithMemoryAndFolderPaths) {
  TDataDirectory* memory =
      static_cast<TDataDirectory*>(Session->OpenDataDirectory("Memory", "", false, false, true));
  MakeTables(*memory);
  {
    auto statement = Prepared("SELECT * FROM \"Memory\\T\"");
    TPreparedSource* source = statement->PreparedQuery()->Source(statement->DataQuery()->MasterSourceTable());
    EXPECT_TRUE(source->DataDirectory->InMemory());
    EXPECT_EQ(source->DataCursor->TableName(), "T");
  }
  Session->CloseDataDirectory(memory, false);

  // A path names a folder inside the statement's own folder; another
  // folder is out of reach.
  std::filesystem::create_directories(Folder / "Sub");
  // Opened beforehand so that the paths below can be matched to it: the statement has to come back
  // with this very object, not with a second directory on the same folder.
  TDataDirectory* sub =
      static_cast<TDataDirectory*>(Session->OpenDataDirectory("Sub", Folder / "Sub", false, false, false));
  MakeTables(*sub);
  std::string slashes = Folder.Path();
  std::string backslashes = slashes;
  std::replace(backslashes.begin(), backslashes.end(), '/', '\\');
  // A full path with extension, the same with backslashes, and a relative path without extension;
  // each ends up as table T with the alias T, free of folder and extension.
  for (const std::string& name : {slashes + "/Sub/T.DAT", backslashes + "\\Sub\\T.DAT", std::string("Sub/T")}) {
    auto statement = Prepared("SELECT K FROM \"" + name + "\"");
    TPreparedSource* source = statement->PreparedQuery()->Source(statement->DataQuery()->MasterSourceTable());
    EXPECT_EQ(source->DataDirectory, sub) << name;
    EXPECT_EQ(source->DataCursor->TableName(), "T");
    EXPECT_EQ(statement->DataQuery()->MasterSourceTable()->AliasName(), "T");
  }
  Session->CloseDataDirectory(sub, false);
  TTestFolder other;
  TDataDirectory* folder =
      static_cast<TDataDirectory*>(Session->OpenDataDirectory("Other", other.Path(), false, false, false));
  MakeTables(*folder);
  // The tables do exist in the other folder, so the refusal that follows is about where the path
  // leads and not about a missing file.
  Session->CloseDataDirectory(folder, false);
  EXPECT_EQ(RaisedCode([&] { Prepared("SELECT K FROM \"" + other.Path() + "/T\""); }), CORVANE_OSEACCES);
}

// A name already taken gets _1, then _2. RecordID gets _1 though no other column has it, so an
// alias is not sure to come back unchanged.
TEST_F(QueryStatementTest, ResultColumnNames) {
  struct TCase {
    const char* Sql;
    std::vector<std::string> Names;
  } cases[] = {
      {"SELECT SUM(Qty), SUM(Qty) FROM T", {"Sum Of Qty", "Sum Of Qty_1"}},
      {"SELECT COUNT(*) FROM T", {"Count Of *"}},
      {"SELECT SUM(Qty) * 2 FROM T", {"Expression", "Sum Of Qty (hidden)"}},
      {"SELECT K AS RecordID, K FROM T", {"RecordID_1", "K"}},
      {"SELECT K, K, K FROM T", {"K", "K_1", "K_2"}},
      {"SELECT AVG(Qty + X), 1 + 2 FROM T GROUP BY 2", {"Average Of Expr", "Expression"}},
      {"SELECT * FROM T", {"K", "Qty", "X", "Name", "B"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(ColumnNames(c.Sql), c.Names) << c.Sql;

  const std::string requested(70, 'n');
  EXPECT_EQ(ColumnNames("SELECT K AS " + requested + " FROM T").front(), std::string(60, 'n'));

  auto expression = Prepared("SELECT SUM(Qty) * 2 FROM T");
  // The sum is worked out in a hidden second column; the visible expression holds a reference to
  // it where SUM(Qty) stood and multiplies that by 2.
  const TResultField& visible = *expression->DataQuery()->FResultFields[0];
  EXPECT_TRUE(visible.FIsAggregateExpression);
  const TExpToken* reference = visible.FExpressionTokens->LeftExpToken();
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->TokenType(), etFIELD);
  EXPECT_EQ(reference->FieldNumber(), 2);  // the hidden column's result number
  EXPECT_TRUE(expression->PreparedQuery()->FSingleRowResult);
}

TEST_F(QueryStatementTest, PreparationErrorsWithTheirTexts) {
  struct TCase {
    const char* Sql;
    const char* Text;
  } cases[] = {
      {"SELECT K, SUM(Qty) FROM T", "Invalid use of aggregate function(s), the necessary GROUP BY clause is missing"},
      {"SELECT SUM(MAX(K)) FROM T", "Invalid nesting of aggregate functions"},
      {"SELECT SUM(Qty) + K FROM T", "Invalid use of non-aggregated column in expression"},
      {"INSERT INTO T (K, Qty) VALUES (1)", "The number of columns must match match the number of values"},
      {"SELECT K FROM T HAVING K > 1", "A GROUP BY clause must exist in order to use the HAVING clause"},
      {"SELECT K, Qty FROM T ORDER BY 3", "Expected column number"},
      {"SELECT K, B FROM T ORDER BY B", "Invalid ORDER BY BLOB column name"},
      {"SELECT K, B FROM T ORDER BY 2", "Invalid ORDER BY BLOB column number"},
      {"SELECT B FROM T GROUP BY B", "Invalid GROUP BY BLOB column name"},
      {"SELECT DISTINCT K, B FROM T", "Invalid DISTINCT BLOB column"},
      {"SELECT K, Qty FROM T UNION SELECT K FROM U",
       "The number of columns in queries involved in a UNION, INTERSECT, or EXCEPT operation must match"},
      {"SELECT B FROM T UNION SELECT Y FROM U",
       "You cannot perform a UNION, INTERSECT, or EXCEPT operation without the ALL clause on queries containing "
       "BLOB columns"},
      {"UPDATE T SET U.Y = 1 FROM T INNER JOIN U ON T.K = U.K",
       "Only columns from the table being updated can be assigned a value"},
      {"SELECT T.* AS A FROM T", "Invalid use of column correlation name A"},
      {"SELECT Missing FROM T", "Expected column name"},
  };
  for (const TCase& c : cases) {
    // Starts at 0 for each case, so a statement that prepares after all fails both checks. The
    // text is looked for inside the message, as the engine puts its own prefix in front.
    uint16_t code = 0;
    EXPECT_THAT(PrepareError(c.Sql, &code), HasSubstr(std::string("SQL parsing error - ") + c.Text)) << c.Sql;
    EXPECT_EQ(code, CORVANE_SQLPARSE) << c.Sql;
  }
  EXPECT_EQ(PrepareError("SELECT SUM(Qty + X) FROM T"), "(prepared)");
  EXPECT_EQ(PrepareError("SELECT B FROM T UNION ALL SELECT B FROM T"), "(prepared)");
  EXPECT_EQ(PrepareError("UPDATE T SET X = 2 WHERE X = NULL"), "(prepared)");
  EXPECT_EQ(PrepareError("SELECT DISTINCT K FROM T GROUP BY K"), "(prepared)");
}

// A live result here needs one table, plain columns and an order that an index already gives: K
// has ByK, Qty has no index. TOP, DISTINCT, an aggregate, a second table or ordering by an
// expression lead to a copy.
TEST_F(QueryStatementTest, LiveOrCannedIsDecidedByPreparation) {
  struct TCase {
    const char* Sql;
    bool Live;
  } cases[] = {
      {"SELECT * FROM T ORDER BY K", true},
      {"SELECT * FROM T", true},
      {"SELECT * FROM T ORDER BY K TOP 10", false},
      {"SELECT K + 1 AS E FROM T ORDER BY E", false},
      {"SELECT * FROM T ORDER BY Qty", false},
      {"SELECT DISTINCT K FROM T", false},
      {"SELECT COUNT(*) FROM T", false},
      {"SELECT T.K FROM T, U", false},
  };
  for (const TCase& c : cases) {
    auto statement = Prepared(c.Sql);
    EXPECT_EQ(statement->IsLiveResult(), c.Live) << c.Sql;
    EXPECT_EQ(statement->InPlaceResult(), c.Live) << c.Sql;
    TPreparedQuery& prepared = *statement->PreparedQuery();
    if (c.Live) {
      // The driving table's own cursor, not a copy.
      EXPECT_EQ(statement->ResultTable(), prepared.DrivingCursor()) << c.Sql;
    } else {
      ASSERT_NE(statement->ResultTable(), nullptr) << c.Sql;
      EXPECT_NE(statement->ResultTable(), prepared.DrivingCursor()) << c.Sql;
      // Preparation creates the result table and leaves it open.
      EXPECT_TRUE(statement->ResultTable()->IsOpen()) << c.Sql;
      EXPECT_THAT(prepared.ResultErrorTableName(), HasSubstr("query ("));
    }
  }
  auto ordered = Prepared("SELECT * FROM T ORDER BY K");
  EXPECT_TRUE(ordered->PreparedQuery()->FOrderByExistingIndex);
  EXPECT_EQ(ordered->PreparedQuery()->FOrderByIndexPos, 1);
  EXPECT_EQ(ordered->ResultTable()->IndexPos(), 1);
  EXPECT_FALSE(Prepared("SELECT * FROM T ORDER BY K", false)->IsLiveResult());
  // COUNT(*) and MAX(K) count as simple functions while MAX(Qty) does not: K is indexed and Qty is
  // not.
  EXPECT_TRUE(Prepared("SELECT COUNT(*) FROM T")->PreparedQuery()->FSimpleFunctionResult);
  EXPECT_TRUE(Prepared("SELECT MAX(K) FROM T")->PreparedQuery()->FSimpleFunctionResult);
  EXPECT_FALSE(Prepared("SELECT MAX(Qty) FROM T")->PreparedQuery()->FSimpleFunctionResult);
}

TEST_F(QueryStatementTest, InsertTargetColumns) {
  auto insert = Prepared("INSERT INTO T VALUES (1, 2, 3, 'a', NULL)");
  EXPECT_EQ(insert->DataQuery()->FUpdateFields.size(), 5u);  // "*" expanded
  EXPECT_TRUE(insert->PreparedQuery()->FHasBlobFields);
  auto some = Prepared("INSERT INTO T (Qty, K) VALUES (1, 2)");
  // The targets keep the order of the statement's list, so Qty, field 2 of the table, comes first.
  EXPECT_EQ(some->DataQuery()->FUpdateFields[0]->FFieldNum, 2);
  EXPECT_EQ(some->DataQuery()->FUpdateFields[1]->FFieldNum, 1);
  uint16_t code = 0;
  // A star is expanded for INSERT but refused as an assignment target in UPDATE.
  PrepareError("UPDATE T SET * = 1", &code);
  EXPECT_EQ(code, CORVANE_SQLPARSE);
}

}  // namespace
}  // namespace corvane
