/*
 * Runs SELECT statements against small tables and checks the rows, result-table layout, files and
 * progress reports that come back. The fixture creates two empty tables; a test inserts rows,
 * prepares or directly runs SQL, and compares the rows as text, with NULL spelled out. Tests that
 * inspect a result table, rerun a statement or watch its cleanup hold on to the statement object,
 * because a temporary result goes away with it. The row limit and the wish for a live result are
 * set before preparing, and so are the memory limit and private folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "select_test_support.h"
#include "engine/sql/result_table.h"
#include "engine/storage/data_session.h"
#include "engine/storage/file_registry.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// T: G integer (group), X integer, S string, F float, K integer with an index.
class SelectExecutionTest : public SelectTest {
 protected:
  // The last argument picks the indexed field by position: 5 is K in T, 1 is X in Empty.
  // Reordering the columns would move the index to another field, and the tests that depend on an
  // indexed or unindexed column would no longer test that case.
  SelectExecutionTest() {
    MakeTable("T", {{"G", dtInteger}, {"X", dtInteger}, {"S", dtString, 10}, {"F", dtFloat}, {"K", dtInteger}}, {5});
    MakeTable("Empty", {{"X", dtInteger}, {"S", dtString, 10}}, {1});
  }
  // The constructor leaves T empty, so a test that wants other rows simply does not call this. G
  // arrives as 2, 1, 2, 1, 3, so output in group order cannot come from insertion order, and the
  // fourth row has a NULL in X. Expected values throughout the tests are worked out from these
  // five rows.
  void Fill() {
    Insert("T", {{"2", "10", "b", "1.5", "1"},
                 {"1", "20", "a", "2.5", "2"},
                 {"2", "30", "c", "3.5", "3"},
                 {"1", std::nullopt, "a", "4.5", "4"},
                 {"3", "50", "b", "5.5", "5"}});
  }
};

// Without GROUP BY there is one result row even when no row is read. COUNT then gives 0, while
// SUM, MIN and MAX have no value to work on and give NULL.
TEST_F(SelectExecutionTest, AggregatesOverNoRowsGiveZeroCountsAndNulls) {
  EXPECT_THAT(Run("SELECT COUNT(*), COUNT(X), SUM(X), MIN(X) FROM Empty"),
              ElementsAre(TRowText{"0", "0", "NULL", "NULL"}));
  Fill();
  // No row passes the WHERE condition.
  EXPECT_THAT(Run("SELECT COUNT(*), COUNT(X), SUM(X), MAX(S) FROM T WHERE G = 99"),
              ElementsAre(TRowText{"0", "0", "NULL", "NULL"}));
}

// COUNT(*) counts all five rows and COUNT(X) leaves out the NULL. The sum is 10 + 20 + 30 + 50 =
// 110, and a NULL taken as zero would show as a minimum of 0 instead of 10.
TEST_F(SelectExecutionTest, CountOfAColumnSkipsNulls) {
  Fill();
  EXPECT_THAT(Run("SELECT COUNT(*), COUNT(X), SUM(X), MIN(X), MAX(X) FROM T"),
              ElementsAre(TRowText{"5", "4", "110", "10", "50"}));
}

// The mean of 1 and 2 is 1.5; over an integer column the fraction is dropped, which leaves 1.
TEST_F(SelectExecutionTest, AverageOfIntegersTruncates) {
  Insert("Empty", {{"1", "x"}, {"2", "y"}});
  EXPECT_THAT(Run("SELECT AVG(X) FROM Empty"), ElementsAre(TRowText{"1"}));
}

TEST_F(SelectExecutionTest, StandardDeviation) {
  // With one value the divisor n - 1 is zero, so this case needs a defined result, which is 0.
  Insert("Empty", {{"7", "x"}});
  EXPECT_THAT(Run("SELECT STDDEV(X) FROM Empty"), ElementsAre(TRowText{"0"}));
  // With the 7 already in the table the sum is 40 and the mean 5. The squared differences add up
  // to 32, and the square root of 32 / 7 is about 2.138; dividing by 8 would give exactly 2.
  Insert("Empty", {{"2"}, {"4"}, {"4"}, {"4"}, {"5"}, {"5"}, {"9"}});
  // Sample deviation of 7, 2, 4, 4, 4, 5, 5, 9.
  const auto rows = Run("SELECT STDDEV(X) FROM Empty");
  // Stops the test here if the row is absent, since the next line indexes into it.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(std::stod(rows[0][0]), 2.1380899353, 1e-9);
}

// Each time is about 82.8 million milliseconds, so 100 of them add up to 8,284,950,000, far beyond
// the 32-bit maximum of 2,147,483,647. The average, 82,849,500, fits again, so only the running
// total needs the wider type.
TEST_F(SelectExecutionTest, AverageOfTimesNearMidnightDoesNotOverflow) {
  MakeTable("Times", {{"At", dtTime}});
  std::vector<std::vector<TCellText>> rows;
  int64_t sum = 0;
  for (int i = 0; i < 100; ++i) {
    const int32_t at = 23 * 3600000 + i * 1000;
    sum += at;
    rows.push_back({std::to_string(at)});
  }
  Insert("Times", rows);
  EXPECT_THAT(Run("SELECT AVG(At) FROM Times"), ElementsAre(TRowText{std::to_string(sum / 100)}));
}

// RUNSUM carries its total from one group to the next: 20, then 20 + 40 = 60, then 60 + 50 = 110.
// The values are right only if groups are visited in ascending order of G.
TEST_F(SelectExecutionTest, RunningSumsAddUpInGroupOrder) {
  Fill();
  EXPECT_THAT(Run("SELECT G, SUM(X), RUNSUM(X) FROM T GROUP BY G"),
              ElementsAre(TRowText{"1", "20", "20"}, TRowText{"2", "40", "60"}, TRowText{"3", "50", "110"}));
}

// Grouping alone already yields ascending G, while an explicit ORDER BY can reverse it. The
// averages are (2.5 + 4.5) / 2 = 3.5 for group 1 and (1.5 + 3.5) / 2 = 2.5 for group 2.
TEST_F(SelectExecutionTest, GroupedWithoutOrderByComesInGroupOrder) {
  Fill();
  EXPECT_THAT(Run("SELECT G, COUNT(*), AVG(F) FROM T GROUP BY G"),
              ElementsAre(TRowText{"1", "2", "3.5"}, TRowText{"2", "2", "2.5"}, TRowText{"3", "1", "5.5"}));
  EXPECT_THAT(Run("SELECT G, COUNT(*) FROM T GROUP BY G ORDER BY G DESC"),
              ElementsAre(TRowText{"3", "1"}, TRowText{"2", "2"}, TRowText{"1", "2"}));
}

// HAVING is tested on the finished sums 20, 40 and 50, so only group 1 is dropped.
TEST_F(SelectExecutionTest, HavingKeepsTheGroupsThatPass) {
  Fill();
  EXPECT_THAT(Run("SELECT G, SUM(X) FROM T GROUP BY G HAVING SUM(X) > 25"),
              ElementsAre(TRowText{"2", "40"}, TRowText{"3", "50"}));
}

// The multiplication has to wait until a group's sum is complete. Group 1 sums to 20, its NULL
// being skipped, and so gives 40.
TEST_F(SelectExecutionTest, ExpressionsOverAggregatesReadTheirHiddenColumns) {
  Fill();
  EXPECT_THAT(Run("SELECT G, SUM(X) * 2 AS Twice FROM T GROUP BY G"),
              ElementsAre(TRowText{"1", "40"}, TRowText{"2", "80"}, TRowText{"3", "100"}));
}

// The rows that stay must be the best of the whole table, not the first ones read: the largest X,
// 50, is in the last row inserted.
TEST_F(SelectExecutionTest, TopWithOrderByOnAnUnindexedColumnKeepsTheBestRows) {
  Fill();
  EXPECT_THAT(Run("SELECT X, S FROM T WHERE X IS NOT NULL ORDER BY X DESC TOP 3"),
              ElementsAre(TRowText{"50", "b"}, TRowText{"30", "c"}, TRowText{"20", "a"}));
  EXPECT_THAT(Run("SELECT F FROM T ORDER BY F TOP 2"), ElementsAre(TRowText{"1.5"}, TRowText{"2.5"}));
  // Served by the index on K: reading stops after two rows.
  EXPECT_THAT(Run("SELECT K FROM T ORDER BY K TOP 2"), ElementsAre(TRowText{"1"}, TRowText{"2"}));
}

TEST_F(SelectExecutionTest, DistinctRemovesDuplicateRows) {
  Fill();
  EXPECT_THAT(Run("SELECT DISTINCT S FROM T"), UnorderedElementsAre(TRowText{"a"}, TRowText{"b"}, TRowText{"c"}));
  EXPECT_THAT(Run("SELECT DISTINCT G, S FROM T ORDER BY G, S"),
              ElementsAre(TRowText{"1", "a"}, TRowText{"2", "b"}, TRowText{"2", "c"}, TRowText{"3", "b"}));
  // TOP counts rows after duplicates are removed. The sorted values are a, a, b, b, c, so cutting
  // to two rows first would leave only "a".
  EXPECT_THAT(Run("SELECT DISTINCT S FROM T ORDER BY S TOP 2"), ElementsAre(TRowText{"a"}, TRowText{"b"}));
}

// Both parts of the AND must hold, which leaves K 2 and 4. In the second query a NULL operand
// makes the whole sum NULL, as for K 4, while K 5 gives 50 + 5 = 55.
TEST_F(SelectExecutionTest, WhereBecomesAFilterOfTheDrivingTable) {
  Fill();
  EXPECT_THAT(Run("SELECT K, S FROM T WHERE S = 'a' AND K > 1 ORDER BY K"),
              ElementsAre(TRowText{"2", "a"}, TRowText{"4", "a"}));
  EXPECT_THAT(Run("SELECT K, X + K AS Total FROM T WHERE K >= 4 ORDER BY K"),
              ElementsAre(TRowText{"4", "NULL"}, TRowText{"5", "55"}));
}

TEST_F(SelectExecutionTest, MinAndMaxFromAnIndexEnd) {
  // An empty table and one whose indexed column is NULL everywhere each
  // give one row with NULL.
  EXPECT_THAT(Run("SELECT MIN(X) FROM Empty"), ElementsAre(TRowText{"NULL"}));
  // The index on X now has entries, but NULL ones only, so finding an entry at its end is not
  // enough to give a value.
  Insert("Empty", {{std::nullopt, "a"}, {std::nullopt, "b"}});
  EXPECT_THAT(Run("SELECT MAX(X) FROM Empty"), ElementsAre(TRowText{"NULL"}));
  Insert("Empty", {{"4", "c"}, {"-3", "d"}, {"9", "e"}});
  // The flag shows that preparing chose the shortcut for a lone MIN or MAX. The two NULL rows are
  // still in the table, so the minimum must pass over them to reach -3.
  auto min = Prepare("SELECT MIN(X) FROM Empty");
  EXPECT_TRUE(min->PreparedQuery()->FSimpleFunctionResult);
  EXPECT_THAT(Run(*min), ElementsAre(TRowText{"-3"}));
  EXPECT_THAT(Run("SELECT MAX(X) FROM Empty"), ElementsAre(TRowText{"9"}));
  EXPECT_THAT(Run("SELECT COUNT(*) FROM Empty WHERE X > 0"), ElementsAre(TRowText{"2"}));
}

TEST_F(SelectExecutionTest, ResultTableHasHiddenColumnsAndItsIndexes) {
  Fill();
  // The layout is fixed by preparing, so it is checked before the statement has run.
  auto grouped = Prepare("SELECT G, AVG(X), STDDEV(F) FROM T GROUP BY G");
  TDataCursor& result = *grouped->ResultTable();
  ASSERT_EQ(result.FieldCount(), 6);
  // Hidden columns follow the visible ones and end in their own position number. AVG needs a count
  // beside its value, and STDDEV needs a count and a sum, to continue when another row of the
  // group arrives.
  struct TExpected {
    const char* Name;
    uint8_t Type;
    bool Hidden;
  } expected[] = {{"G", dtInteger, false},           {"Average Of X", dtLargeInt, false},
                  {"StdDev Of F", dtFloat, false},    {"Sys__Avg__Count4", dtInteger, true},
                  {"Sys__StdDev__Count5", dtInteger, true}, {"Sys__StdDev__Sum6", dtFloat, true}};
  for (uint16_t pos = 1; pos <= 6; ++pos) {
    const TFieldDefinition& field = *result.GetFieldDefinitionByPos(pos);
    EXPECT_EQ(field.FieldName, expected[pos - 1].Name);
    EXPECT_EQ(field.DataType, expected[pos - 1].Type) << field.FieldName;
    EXPECT_EQ(field.Hidden, expected[pos - 1].Hidden) << field.FieldName;
  }
  EXPECT_EQ(result.GetFieldDefinitionByPos(1)->FieldOrigin, "T.G");
  // The count leaves out the primary index, which is definition 0; the grouping index is
  // definition 1.
  ASSERT_EQ(result.IndexCount(), 1);
  const TIndexDefinition& group = result.GetIndexDefinition(1);
  EXPECT_EQ(group.IndexName, kGroupByIndexName);
  EXPECT_FALSE(group.KeyUnique);
  EXPECT_EQ(group.KeyFieldCount, 1);
  const TIndexDefinition& primary = result.GetIndexDefinition(0);
  EXPECT_TRUE(primary.KeyUnique);
  // G comes first so that the primary order is the group order, and the record ID after it makes
  // each key unique.
  ASSERT_EQ(primary.KeyFieldCount, 2);
  EXPECT_EQ(primary.KeyFields[0], 1);
  EXPECT_EQ(primary.KeyFields[1], kRecordIDFieldNum);
  // Group 1 averages 20 because its NULL is not counted. F differs by 2 within groups 1 and 2,
  // which gives the square root of 2; group 3 has a single value and gives 0.
  EXPECT_THAT(Run(*grouped), ElementsAre(TRowText{"1", "20", "1.414213562"}, TRowText{"2", "20", "1.414213562"},
                                         TRowText{"3", "50", "0"}));

  auto distinct = Prepare("SELECT DISTINCT S FROM T");
  // Duplicates are looked up through a hash of the row, so the key starts with the hash field and
  // not with S.
  const TIndexDefinition& hash = distinct->ResultTable()->GetIndexDefinition(1);
  EXPECT_EQ(hash.IndexName, kDistinctIndexName);
  EXPECT_EQ(hash.KeyFields[0], kRecordHashFieldNum);
  EXPECT_EQ(hash.KeyCompressionType, kcLeading);
}

TEST_F(SelectExecutionTest, RowLimitStopsThePlainLoop) {
  Fill();
  auto statement = std::make_unique<TQueryStatement>(*Directory);
  // The limit cuts a query that has no TOP of its own: two of the five rows are produced, and
  // RowsAffected reports those two.
  statement->SetMaxNumOfRows(2);
  statement->PrepareStatement("SELECT K FROM T");
  EXPECT_EQ(Run(*statement).size(), 2u);
  EXPECT_EQ(statement->RowsAffected(), 2);
}

// Filled by the callback below through its untyped client pointer, so it must outlive the
// execution that uses it.
struct TAbortState {
  int Calls = 0;
  int AbortAt = 1;
  std::vector<uint16_t> Percents;
};

void AbortOnCall(void* ClientData, uint16_t PercentDone, bool& Abort) {
  auto& state = *static_cast<TAbortState*>(ClientData);
  state.Percents.push_back(PercentDone);
  // Calls is raised before the comparison, so the first call is number 1 and an AbortAt of 0 never
  // matches. The percentage is stored first, so the aborting call is recorded too.
  Abort = ++state.Calls == state.AbortAt;
}

TEST_F(SelectExecutionTest, AbortThroughTheProgressCallbackKeepsTheRowsProduced) {
  std::vector<std::vector<TCellText>> rows;
  // Twenty rows at a report every 10 % make one report per two rows: 10 % at row 2 and 20 % at row
  // 4.
  for (int i = 1; i <= 20; ++i) rows.push_back({"1", std::to_string(i), "s", "1", std::to_string(i)});
  Insert("T", rows);
  Session->SetProgress(10);  // a report every 10 %
  auto statement = Prepare("SELECT X FROM T");
  TAbortState state;
  state.AbortAt = 2;
  statement->SetAbortProgressCallback(&state, &AbortOnCall);
  // Starts as true so that the check below proves the run itself reported the abort.
  bool completed = true;
  const auto result = Run(*statement, nullptr, &completed);
  EXPECT_FALSE(completed);
  EXPECT_THAT(state.Percents, ElementsAre(10, 20));
  // Rows 1 to 3 were built before the fourth row's report asked to stop.
  EXPECT_EQ(result.size(), 3u);

  // Without an abort every step is reported, 100 % last.
  TAbortState all;
  all.AbortAt = 0;
  statement->SetAbortProgressCallback(&all, &AbortOnCall);
  // The same statement runs again after the abort and gives all 20 rows, so neither the stop nor
  // the three old rows carry over.
  EXPECT_EQ(Run(*statement, nullptr, &completed).size(), 20u);
  EXPECT_TRUE(completed);
  EXPECT_EQ(all.Percents.size(), 10u);
  EXPECT_EQ(all.Percents.back(), 100);
}

TEST_F(SelectExecutionTest, ExecutingAgainStartsFromAnEmptyResult) {
  Fill();
  auto statement = Prepare("SELECT G, COUNT(*) FROM T GROUP BY G");
  EXPECT_EQ(Run(*statement).size(), 3u);
  // A new group 7 shows that the second run reads the table afresh; leftover groups would appear
  // as extra rows or higher counts.
  Insert("T", {{"7", "1", "z", "1", "9"}});
  EXPECT_THAT(Run(*statement), ElementsAre(TRowText{"1", "2"}, TRowText{"2", "2"}, TRowText{"3", "1"},
                                           TRowText{"7", "1"}));
}

// The first execution fills the table made by preparing; every later one
// starts again from an empty table, whatever the kind of result.
TEST_F(SelectExecutionTest, EachExecutionHoldsOnlyItsOwnRows) {
  struct TCase {
    const char* SQL;
    size_t FirstRows;
    std::vector<TRowText> AfterInsert;
  };
  // One case for each way of building a result: a plain filter, a range, a distinct sort and a
  // single aggregate row.
  const TCase cases[] = {
      {"SELECT K FROM T WHERE K = 5", 1, {{"5"}}},
      {"SELECT K FROM T WHERE K >= 4", 2, {{"4"}, {"5"}, {"6"}}},
      {"SELECT DISTINCT S FROM T ORDER BY S", 3, {{"a"}, {"b"}, {"c"}, {"z"}}},
      {"SELECT COUNT(*) FROM T", 1, {{"6"}}},
  };
  Fill();
  std::vector<std::unique_ptr<TQueryStatement>> statements;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SQL);
    statements.push_back(Prepare(c.SQL));
    EXPECT_EQ(Run(*statements.back()).size(), c.FirstRows);
    // Run twice without any change in between: rows left over from the first run would raise the
    // count, for example from 1 to 2.
    EXPECT_EQ(Run(*statements.back()).size(), c.FirstRows);
  }
  // The statements stay prepared across this insert. The new row changes the last three results
  // but not the first, which asks for K = 5 only.
  Insert("T", {{"7", "1", "z", "1", "6"}});
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].SQL);
    EXPECT_EQ(Run(*statements[i]), cases[i].AfterInsert);
  }
}

// Texts are joined with commas in the order read, and repeated ones stay, so group 1 gives "a,a".
TEST_F(SelectExecutionTest, ListJoinsTheTextsOfAGroup) {
  Fill();
  EXPECT_THAT(Run("SELECT G, LIST(S) FROM T GROUP BY G"),
              ElementsAre(TRowText{"1", "a,a"}, TRowText{"2", "b,c"}, TRowText{"3", "b"}));
}

TEST_F(SelectExecutionTest, SaveResultToTableCopiesTheResult) {
  Fill();
  auto statement = Prepare("SELECT G, SUM(X) AS Total FROM T GROUP BY G");
  Run(*statement);
  // The statement must have run first, as its result rows are what is copied. The alias Total
  // becomes the column name in the saved table.
  statement->SaveResultToTable(Folder.Path(), "Saved", false);
  EXPECT_THAT(Run("SELECT G, Total FROM Saved ORDER BY G"),
              ElementsAre(TRowText{"1", "20"}, TRowText{"2", "40"}, TRowText{"3", "50"}));
}

// No table is named, so the one row comes from the session's value alone.
TEST_F(SelectExecutionTest, IdentityOnlyGivesTheSessionsLastValue) {
  Session->SetSessionLastAutoInc(42);
  EXPECT_THAT(Run("SELECT @@IDENTITY"), ElementsAre(TRowText{"42"}));
}

TEST_F(SelectExecutionTest, BlobColumnsAreCopiedIntoTheResult) {
  MakeTable("Notes", {{"K", dtInteger}, {"Body", dtBlob}});
  const std::string long_text(3000, 'x');
  // Inserted out of K order, so sorting must keep each text with its own row. The long text checks
  // that nothing is cut off, and a NULL stays apart from an empty text.
  Insert("Notes", {{"2", "second"}, {"1", long_text}, {"3", std::nullopt}});
  EXPECT_THAT(Run("SELECT K, Body FROM Notes ORDER BY K"),
              ElementsAre(TRowText{"1", long_text}, TRowText{"2", "second"}, TRowText{"3", "NULL"}));
  EXPECT_THAT(Run("SELECT K, Body || '!' AS Marked FROM Notes WHERE K = 2"), ElementsAre(TRowText{"2", "second!"}));
}

TEST_F(SelectExecutionTest, DecimalSumsAndAveragesKeepTheScale) {
  MakeTable("Money", {{"G", dtInteger}, {"Amount", dtBCD, 2}});
  Insert("Money", {{"1", "10.25"}, {"1", "0.50"}, {"1", "0.01"}, {"2", "-3.10"}});
  // The average of group 1 is 10.76 / 3 = 3.5866..., rounded to the column's two decimals as 3.59;
  // the text form then shows four decimals.
  EXPECT_THAT(Run("SELECT G, SUM(Amount), AVG(Amount), MIN(Amount) FROM Money GROUP BY G"),
              ElementsAre(TRowText{"1", "10.7600", "3.5900", "0.0100"}, TRowText{"2", "-3.1000", "-3.1000", "-3.1000"}));
}

TEST_F(SelectExecutionTest, IntoCreatesTheNamedTable) {
  Fill();
  Run("SELECT G, COUNT(*) AS N INTO Counted FROM T GROUP BY G");
  // A separate cursor opens the table by name and finds one row per group, with the alias N as a
  // field name.
  auto saved = NewCursor("Counted");
  saved->OpenCursor();
  EXPECT_EQ(saved->RecordCount(), 3);
  EXPECT_EQ(saved->GetFieldDefinitionByPos(2)->FieldName, "N");
  saved->CloseCursor(false);
  // Executing again replaces the rows.
  EXPECT_THAT(Run("SELECT G, N FROM Counted ORDER BY G"),
              ElementsAre(TRowText{"1", "2"}, TRowText{"2", "2"}, TRowText{"3", "1"}));
}

TEST_F(SelectExecutionTest, TheTemporaryResultTableGoesWithItsStatement) {
  Fill();
  const std::string work = Folder.Path() + "/work";
  std::filesystem::create_directory(work);
  Session->SetPrivateDirectory(work);
  TFileRegistry& registry = Engine.Engine.FileRegistry();
  // Limit 0 writes the result's files to the private folder; the default
  // keeps a result this small in memory, known to the registry only.
  for (const int64_t limit : {int64_t(0), kDefaultTemporaryMemoryLimit}) {
    SCOPED_TRACE(limit);
    registry.SetTemporaryMemoryLimit(limit);
    auto statement = Prepare("SELECT G, COUNT(*) FROM T GROUP BY G");
    Run(*statement);
    // The name is copied now because it is still needed after the statement is gone.
    const std::string name = statement->ResultTable()->TableName();
    const std::string data_file = work + "/" + name + ".dat";
    auto tables = [&] {
      int count = 0;
      for (const auto& entry : std::filesystem::directory_iterator(work))
        if (entry.path().extension() != ".lck") ++count;
      return count;
    };
    EXPECT_EQ(tables() > 0, limit == 0);
    // The registry must know the file in both cases, even when the folder holds nothing.
    EXPECT_TRUE(registry.FileExists(data_file, false, false)) << data_file;
    statement.reset();
    EXPECT_EQ(tables(), 0) << name;
    EXPECT_FALSE(registry.FileExists(data_file, false, false)) << data_file;
  }
  registry.SetTemporaryMemoryLimit(kDefaultTemporaryMemoryLimit);
}

// A result that outgrows the temporary-memory limit moves to the private
// folder while it is built and reads back the same rows as one that never
// left memory or was on disk from the start.
TEST_F(SelectExecutionTest, AResultPastTheMemoryLimitGoesToDiskWithTheSameRows) {
  std::vector<std::vector<TCellText>> rows;
  // 7919 shares no factor with 1500, so X takes each value from 0 to 1499 once in scrambled order:
  // 0, 419, 838 and so on. S has 37 different values.
  for (int i = 0; i < 1500; ++i) rows.push_back({std::to_string((i * 7919) % 1500), "s" + std::to_string(i % 37)});
  Insert("Empty", rows);
  const std::string work = Folder.Path() + "/work";
  std::filesystem::create_directory(work);
  Session->SetPrivateDirectory(work);
  TFileRegistry& registry = Engine.Engine.FileRegistry();
  struct TCase {
    int64_t Limit;
    bool OnDisk;
  };
  for (const char* sql : {"SELECT X, S FROM Empty ORDER BY S, X", "SELECT S, COUNT(*), MAX(X) FROM Empty GROUP BY S",
                          "SELECT DISTINCT S FROM Empty"}) {
    std::vector<std::vector<TRowText>> results;
    // Limit 0 is on disk from the start, 512 bytes is outgrown while building, and the default is
    // never reached.
    for (const TCase& c : {TCase{0, true}, TCase{512, true}, TCase{kDefaultTemporaryMemoryLimit, false}}) {
      SCOPED_TRACE(std::string(sql) + " limit " + std::to_string(c.Limit));
      registry.SetTemporaryMemoryLimit(c.Limit);
      auto statement = Prepare(sql);
      results.push_back(Run(*statement));
      const std::string data_file = work + "/" + statement->ResultTable()->TableName() + ".dat";
      EXPECT_EQ(std::filesystem::exists(data_file), c.OnDisk) << data_file;
      statement.reset();
      EXPECT_FALSE(std::filesystem::exists(data_file));
    }
    // Three empty results would also be equal, so this keeps the comparisons meaningful. They
    // compare sequences, so even the query without ORDER BY must give one order for all limits.
    EXPECT_FALSE(results[0].empty());
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
  }
  registry.SetTemporaryMemoryLimit(kDefaultTemporaryMemoryLimit);
}

TEST_F(SelectExecutionTest, LiveResultIsTheFilteredTableCursor) {
  Fill();
  auto statement = std::make_unique<TQueryStatement>(*Directory);
  statement->SetWantLiveResult(true);
  statement->PrepareStatement("SELECT * FROM T WHERE G = 2");
  ASSERT_TRUE(statement->IsLiveResult());
  TDataCursor* result = nullptr;
  std::string plan;
  EXPECT_TRUE(statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan));
  // The same cursor object comes back, not a copy, with the WHERE condition acting as its filter.
  EXPECT_EQ(result, statement->PreparedQuery()->DrivingCursor());
  EXPECT_EQ(statement->RowsAffected(), 2);
  EXPECT_EQ(Rows(*result, 2), (std::vector<TRowText>{{"2", "10"}, {"2", "30"}}));
}

}  // namespace
}  // namespace corvane
