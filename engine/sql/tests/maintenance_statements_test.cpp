/*
 * Runs table maintenance SQL against real tables in the fixture's folder and checks the outcome
 * through fresh cursors, the files on disk and the number Run returns. Tests that need a callback
 * build a TQueryStatement themselves, register the hook, then prepare and execute. The hooks are
 * static functions that get their recording struct back through the Data pointer. Cursors are
 * released before a later statement restructures the same table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/tests/sql_statement_test_support.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

class MaintenanceStatements : public SqlStatementTest {
 protected:
  // The caller holds the cursor through the unique_ptr. In a chained call such as
  // Open("T")->RecordCount() it is destroyed at the end of the expression, so it does not keep T
  // open for the next statement.
  std::unique_ptr<TDataCursor> Open(const std::string& name) {
    auto cursor = NewCursor(name);
    cursor->OpenCursor();
    return cursor;
  }
  // Records with A = 1 .. Count appended through a cursor.
  void Fill(const std::string& name, int32_t Count) {
    auto cursor = Open(name);
    std::vector<uint8_t> record(cursor->RecordSize());
    for (int32_t i = 1; i <= Count; ++i) {
      // The buffer is reused, so each round starts from an initialised record. Only field 1 is
      // set; other columns keep what InitRecord gives them.
      cursor->InitRecord(record.data());
      cursor->PutField(1, record.data(), &i);
      cursor->AppendRecord(record.data());
    }
  }
  bool Exists(const std::string& file) { return std::filesystem::exists(Folder.Path() + "/" + file); }
};

TEST_F(MaintenanceStatements, CreateTableBuildsFieldsAndIndexes) {
  Run("CREATE TABLE Dossier (ID AUTOINC, Code VARCHAR(12) DESCRIPTION 'Code' NOT NULL, "
      "Amount DECIMAL(12,2) DEFAULT 0, Notes MEMO, PRIMARY KEY (ID) "
      "DESCRIPTION 'Dossiers' INDEX PAGE SIZE 8192)");
  Run("CREATE UNIQUE INDEX ByCode ON Dossier (Code DESC) COMPRESS FULL");
  auto cursor = Open("Dossier");
  ASSERT_EQ(cursor->FieldCount(), 4);
  const TFieldDefinition* code = cursor->GetFieldDefinitionByPos(2);
  EXPECT_EQ(code->FieldName, "Code");
  EXPECT_EQ(code->Length, 12);
  EXPECT_TRUE(code->Required);
  EXPECT_EQ(code->Description, "Code");
  // The default is kept as text, so the 0 of the SQL comes back as "0".
  EXPECT_EQ(cursor->GetFieldDefinitionByPos(3)->Default, "0");
  EXPECT_EQ(cursor->Description(), "Dossiers");
  EXPECT_EQ(cursor->IndexPageSize(), 8192);
  EXPECT_FALSE(cursor->AutoPrimaryIndex());
  // Definition 0 is the primary index and IndexCount leaves it out: with ByCode added the count is
  // 1, and 1 is also a valid position.
  EXPECT_EQ(cursor->GetIndexDefinition(0).KeyFields[0], 1);
  ASSERT_EQ(cursor->IndexCount(), 1);
  const TIndexDefinition& by_code = cursor->GetIndexDefinition(1);
  EXPECT_EQ(by_code.IndexName, "ByCode");
  EXPECT_TRUE(by_code.KeyUnique);
  EXPECT_TRUE(by_code.KeyDescendingFields[0]);
  EXPECT_EQ(by_code.KeyCompressionType, 3);
}

TEST_F(MaintenanceStatements, CreateTableIfNotExists) {
  Run("CREATE TABLE T (A INTEGER)");
  // The existing table wins even though the column lists differ: the call returns 0 and T keeps
  // its single column, without B.
  EXPECT_EQ(Run("CREATE TABLE IF NOT EXISTS T (A INTEGER, B INTEGER)"), 0);
  EXPECT_EQ(Open("T")->FieldCount(), 1);
  EXPECT_THAT(Fails("CREATE TABLE T (A INTEGER)"), HasSubstr(std::to_string(CORVANE_TABLEEXISTS)));
  // Without an index clause the primary index is the automatic one.
  EXPECT_TRUE(Open("T")->AutoPrimaryIndex());
}

TEST_F(MaintenanceStatements, IndexStatements) {
  Run("CREATE TABLE T (A INTEGER, B VARCHAR(10), PRIMARY KEY (A))");
  Fill("T", 3);
  Run("CREATE NOCASE INDEX ByB ON T (B)");
  EXPECT_TRUE(Open("T")->IndexExists("ByB"));
  // Only the name decides: ByB already exists on B, so asking for it on A is skipped with 0 and
  // not treated as a conflict.
  EXPECT_EQ(Run("CREATE INDEX IF NOT EXISTS ByB ON T (A)"), 0);
  EXPECT_THAT(Fails("CREATE INDEX ByC ON T (C)"), HasSubstr(std::to_string(CORVANE_SQLPARSE)));
  Run("DROP INDEX T.ByB");
  EXPECT_FALSE(Open("T")->IndexExists("ByB"));
  Run("DROP INDEX IF EXISTS T.ByB");
  // DROP INDEX PRIMARY puts the automatic RecordID index back.
  Run("DROP INDEX T.PRIMARY");
  EXPECT_TRUE(Open("T")->AutoPrimaryIndex());
  // Replacing the primary index keeps the three records. The statement after this one finds the
  // automatic index already in place and must still be accepted.
  EXPECT_EQ(Open("T")->RecordCount(), 3);
  Run("DROP INDEX IF EXISTS T.PRIMARY");
}

TEST_F(MaintenanceStatements, EmptyRenameAndDrop) {
  Run("CREATE TABLE T (A INTEGER)");
  Fill("T", 5);
  // EMPTY TABLE returns the number of records it removed, here the five from Fill. With IF EXISTS
  // and no such table the result is 0.
  EXPECT_EQ(Run("EMPTY TABLE T"), 5);
  EXPECT_EQ(Open("T")->RecordCount(), 0);
  Run("RENAME TABLE T TO U");
  EXPECT_FALSE(Exists("T.dat"));
  EXPECT_TRUE(Exists("U.dat"));
  Run("DROP TABLE U");
  EXPECT_FALSE(Exists("U.dat"));
  EXPECT_EQ(Run("DROP TABLE IF EXISTS U"), 0);
  EXPECT_EQ(Run("EMPTY TABLE IF EXISTS U"), 0);
}

TEST_F(MaintenanceStatements, AlterDefinitionErrors) {
  Run("CREATE TABLE T (A INTEGER, B INTEGER, PRIMARY KEY (A))");
  EXPECT_THAT(Fails("ALTER TABLE T ADD A INTEGER"), HasSubstr("Duplicate A column not allowed"));
  EXPECT_THAT(Fails("ALTER TABLE T ADD PRIMARY KEY (B)"),
              HasSubstr("Cannot REDEFINE an existing primary index using the ADD keyword"));
  EXPECT_THAT(Fails("ALTER TABLE T DROP Z"), HasSubstr(std::to_string(CORVANE_SQLPARSE)));
}

TEST_F(MaintenanceStatements, AlterDefinitionsFollowTheClauses) {
  // The cases only prepare their statement and never execute it, so T stays A,B and each case
  // starts from the same layout.
  Run("CREATE TABLE T (A INTEGER, B INTEGER, PRIMARY KEY (A))");
  // AT gives a 1-based position: X AT 1 yields X,A,B, without AT it goes last, and REDEFINE B AT 1
  // moves B ahead of A. Altered is false only where an IF clause leaves nothing to do; a new
  // description counts as a change although the field list stays the same.
  struct Case {
    const char* Sql;
    bool Altered;
    const char* Fields;  // names in position order
  } cases[] = {
      {"ALTER TABLE T ADD IF NOT EXISTS A INTEGER", false, "A,B"},
      {"ALTER TABLE T ADD COLUMN X INTEGER AT 1", true, "X,A,B"},
      {"ALTER TABLE T ADD X INTEGER", true, "A,B,X"},
      {"ALTER TABLE T DROP B", true, "A"},
      {"ALTER TABLE T DROP IF EXISTS Z", false, "A,B"},
      {"ALTER TABLE T REDEFINE B INTEGER AT 1", true, "B,A"},
      {"ALTER TABLE T DROP PRIMARY KEY, ADD PRIMARY KEY (B)", true, "A,B"},
      {"ALTER TABLE T DESCRIPTION 'New'", true, "A,B"},
  };
  for (const Case& c : cases) {
    TQueryStatement statement(*Directory);
    statement.PrepareStatement(c.Sql);
    TPreparedQuery& prepared = *statement.PreparedQuery();
    EXPECT_EQ(prepared.Query().FStructureAltered, c.Altered) << c.Sql;
    std::string names;
    for (const TFieldDefinition& f : prepared.FFieldDefinitions) names += (names.empty() ? "" : ",") + f.FieldName;
    EXPECT_EQ(names, c.Fields) << c.Sql;
  }
  // An added field takes the next number; the others keep theirs.
  TQueryStatement statement(*Directory);
  statement.PrepareStatement("ALTER TABLE T ADD COLUMN X INTEGER AT 1");
  const auto& fields = statement.PreparedQuery()->FFieldDefinitions;
  // Position and number are separate: X stands first but gets number 3, while A and B keep 1 and
  // 2.
  EXPECT_EQ(fields[0].FieldNum, 3);
  EXPECT_EQ(fields[1].FieldNum, 1);
  EXPECT_EQ(fields[2].FieldNum, 2);
}

// The data-lost hook of a statement: every loss is counted and answered.
struct TLossAnswer {
  bool Continue = true;
  int Calls = 0;
  // Data is the TLossAnswer registered with the callback. StopAsking stays false so that later
  // losses are reported too, which lets Calls stand for the number of losses met.
  static void Hook(void* Data, TDataLossCause, const std::string&, bool& Continue, bool& StopAsking) {
    auto* answer = static_cast<TLossAnswer*>(Data);
    ++answer->Calls;
    Continue = answer->Continue;
    StopAsking = false;
  }
};

TEST_F(MaintenanceStatements, AlterAddsColumnsKeepsRecordsAndBackupsAsAsked) {
  Run("CREATE TABLE T (A INTEGER, B INTEGER, PRIMARY KEY (A))");
  Fill("T", 3);
  // The timestamp is taken after the records are written, so a later difference could only come
  // from the ALTER itself rewriting the file.
  const auto stamp = std::filesystem::last_write_time(Folder.Path() + "/T.dat");
  // Nothing to change: no rebuild, no backups.
  Run("ALTER TABLE T ADD IF NOT EXISTS A INTEGER");
  EXPECT_EQ(std::filesystem::last_write_time(Folder.Path() + "/T.dat"), stamp);
  EXPECT_FALSE(Exists("T.dbk"));

  Run("ALTER TABLE T ADD COLUMN X INTEGER AT 1 DEFAULT 9 NOBACKUP");
  EXPECT_FALSE(Exists("T.dbk"));
  auto cursor = Open("T");
  ASSERT_EQ(cursor->FieldCount(), 3);
  EXPECT_EQ(cursor->GetFieldDefinitionByPos(1)->FieldName, "X");
  EXPECT_EQ(cursor->RecordCount(), 3);
  std::vector<uint8_t> record(cursor->RecordSize());
  cursor->SetToBegin();
  ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
  // Starting from 0 makes sure the 9 is read from the record. It cannot be A's value either, since
  // A is 1 in the first record.
  int32_t x = 0;
  bool blank = true;
  cursor->GetField(1, record.data(), &x, blank);
  EXPECT_EQ(x, 9);  // old records get the new field's default
  // The cursor is released before the next ALTER restructures T.
  cursor.reset();

  Run("ALTER TABLE T ADD Y VARCHAR(5)");
  // The earlier checks found no T.dbk, so this one comes from the ALTER without NOBACKUP.
  EXPECT_TRUE(Exists("T.dbk"));
}

TEST_F(MaintenanceStatements, AlterStoppedByTheDataLostHookRaisesAndChangesNothing) {
  Run("CREATE TABLE T (A INTEGER, B VARCHAR(10))");
  auto cursor = Open("T");
  std::vector<uint8_t> record(cursor->RecordSize());
  cursor->InitRecord(record.data());
  // "abc" has no integer value, so turning B into INTEGER must lose it, and that is the one loss
  // the hook hears about. A is left unset.
  cursor->PutField(2, record.data(), "abc");
  cursor->AppendRecord(record.data());
  cursor.reset();

  TLossAnswer stop;
  stop.Continue = false;
  TQueryStatement statement(*Directory);
  statement.SetDataLostCallback(&stop, &TLossAnswer::Hook);
  statement.PrepareStatement("ALTER TABLE T REDEFINE B INTEGER NOBACKUP");
  TDataCursor* result = nullptr;
  std::string plan;
  try {
    // The hook answers with Continue = false, which has to surface as an exception. FAIL is
    // reached only if the call returns normally.
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    FAIL() << "a stopped alter must raise";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_SQLEXEC);
  }
  EXPECT_EQ(stop.Calls, 1);
  cursor = Open("T");
  // B is still a string and the record is still there, so the stopped rebuild did not replace the
  // table.
  EXPECT_EQ(cursor->GetFieldDefinitionByPos(2)->DataType, dtString);
  EXPECT_EQ(cursor->RecordCount(), 1);
}

TEST_F(MaintenanceStatements, CreateIndexStoppedByTheDataLostHookRaisesAndAddsNoIndex) {
  Run("CREATE TABLE T (A INTEGER, B VARCHAR(10))");
  // Both rows have A = 1, so the second breaks the unique key. That makes exactly one loss, and
  // the refusal must leave both rows in place with no index ByA.
  Run("INSERT INTO T VALUES (1, 'x')");
  Run("INSERT INTO T VALUES (1, 'y')");
  TLossAnswer stop;
  stop.Continue = false;
  TQueryStatement statement(*Directory);
  statement.SetDataLostCallback(&stop, &TLossAnswer::Hook);
  statement.PrepareStatement("CREATE UNIQUE INDEX ByA ON T (A)");
  TDataCursor* result = nullptr;
  std::string plan;
  try {
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    FAIL() << "a stopped index build must raise";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_SQLEXEC);
  }
  EXPECT_EQ(stop.Calls, 1);
  auto cursor = Open("T");
  EXPECT_FALSE(cursor->IndexExists("ByA"));
  EXPECT_EQ(cursor->RecordCount(), 2);
}

TEST_F(MaintenanceStatements, ExportThenImportRoundTripsWithDelimiterAndHeaders) {
  Run("CREATE TABLE T (A INTEGER, Name VARCHAR(20))");
  // The value contains the delimiter itself, so a plain split at ';' would tear it apart. The
  // second row checks that NULL survives the trip.
  Run("INSERT INTO T VALUES (1, 'Rossi; Mario')");
  Run("INSERT INTO T VALUES (2, NULL)");
  const std::string file = Folder.Path() + "/t.csv";
  EXPECT_EQ(Run("EXPORT TABLE T TO \"" + file + "\" DELIMITER ';' WITH HEADERS"), 2);
  // U has the columns in the opposite order to T, so matching by position would put 1 into Name.
  // Matching by header name puts it into A.
  Run("CREATE TABLE U (Name VARCHAR(20), A INTEGER)");
  // With headers the columns come from the file, by name.
  EXPECT_EQ(Run("IMPORT TABLE U FROM \"" + file + "\" DELIMITER ';' WITH HEADERS"), 2);
  auto cursor = Open("U");
  std::vector<uint8_t> record(cursor->RecordSize());
  cursor->SetToBegin();
  ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
  // Room for the 20 characters of the column and the terminating zero.
  char name[21] = {};
  int32_t a = 0;
  bool blank = true;
  cursor->GetField(1, record.data(), name, blank);
  EXPECT_STREQ(name, "Rossi; Mario");
  cursor->GetField(2, record.data(), &a, blank);
  EXPECT_EQ(a, 1);
  ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
  cursor->GetField(1, record.data(), name, blank);
  // The NULL comes back as a blank field and not as an empty or literal text.
  EXPECT_TRUE(blank);
  cursor.reset();
  // A named column list exports just those columns.
  EXPECT_EQ(Run("EXPORT TABLE T TO \"" + file + "\" COLUMNS (Name)"), 2);
  // An unknown export column is reported as out of range, unlike an unknown column in CREATE INDEX
  // or ALTER TABLE DROP, which gives a parse error.
  EXPECT_THAT(Fails("EXPORT TABLE T TO \"" + file + "\" COLUMNS (Missing)"),
              HasSubstr(std::to_string(CORVANE_OUTOFRANGE)));
}

// The statement's log lines.
struct TLogLines {
  std::vector<std::string> Lines;
  static void Hook(void* Data, const std::string& Line) { static_cast<TLogLines*>(Data)->Lines.push_back(Line); }
};

TEST_F(MaintenanceStatements, VerifyRepairOptimizeAndUpgradeRun) {
  Run("CREATE TABLE T (A INTEGER, B VARCHAR(10), PRIMARY KEY (A))");
  Fill("T", 5);
  // Deleting one of the five records gives the maintenance statements a gap to work on and fixes
  // the expected count at 4.
  Run("DELETE FROM T WHERE A = 3");
  struct Case {
    const char* Sql;
    const char* LogPart;  // in some log line; nullptr: no log expected
  } cases[] = {
      {"VERIFY TABLE T", "Verification of table T"},
      {"REPAIR TABLE T FORCEINDEXREBUILD", "Repair of table T"},
      {"OPTIMIZE TABLE T NOBACKUP", nullptr},
      {"UPGRADE TABLE T", "is already at the highest table version of 4.00, upgrade aborted"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh log, so text logged by an earlier statement cannot satisfy a later
    // one.
    TLogLines log;
    TQueryStatement statement(*Directory);
    statement.SetLogCallback(&log, &TLogLines::Hook);
    statement.PrepareStatement(c.Sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    if (c.LogPart) {
      // The lines are joined because the expected text may be in any of them, not necessarily the
      // first.
      std::string all;
      for (const std::string& line : log.Lines) all += line + "\n";
      EXPECT_THAT(all, HasSubstr(c.LogPart)) << c.Sql;
    }
  }
  EXPECT_FALSE(Exists("T.dbk"));
  auto cursor = Open("T");
  // Both counts must be 4 after all the statements have run on the same table: the deleted record
  // has not come back and no live one was lost.
  EXPECT_EQ(cursor->TotalRecordCount(), 4);
  EXPECT_EQ(cursor->RecordCount(), 4);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The percentages a statement's progress callback hears.
struct TProgressHeard {
  std::vector<uint16_t> Percents;
  // Data is the TProgressHeard registered with the callback. Percentages are stored in the order
  // they arrive, so back() is the last one reported.
  static void Hook(void* Data, uint16_t Percent) { static_cast<TProgressHeard*>(Data)->Percents.push_back(Percent); }
};

// Optimize, import and export report progress when the execution asks for
// it; an optimize that is not asked reports none.
TEST_F(MaintenanceStatements, TransfersAndOptimizeReportProgressWhenAsked) {
  Run("CREATE TABLE T (A INTEGER, PRIMARY KEY (A))");
  Fill("T", 50);
  Run("CREATE TABLE U (A INTEGER)");
  const std::string file = Folder.Path() + "/t.csv";
  // The cases depend on their order: IMPORT reads the file that the EXPORT before it wrote.
  struct Case {
    std::string Sql;
    bool Asked;
  } cases[] = {
      {"OPTIMIZE TABLE T NOBACKUP", true},
      {"OPTIMIZE TABLE T NOBACKUP", false},
      {"EXPORT TABLE T TO \"" + file + "\"", true},
      {"IMPORT TABLE U FROM \"" + file + "\"", true},
  };
  for (const Case& c : cases) {
    TProgressHeard heard;
    TQueryStatement statement(*Directory);
    statement.SetProgressCallback(&heard, &TProgressHeard::Hook);
    statement.PrepareStatement(c.Sql);
    TDataCursor* result = nullptr;
    std::string plan;
    // The last argument asks for progress. The callback is registered in all cases, so the silent
    // OPTIMIZE shows that registering alone is not enough.
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan, c.Asked);
    if (c.Asked) {
      // This check stops the test on an empty list, because back() on an empty vector is
      // undefined.
      ASSERT_FALSE(heard.Percents.empty()) << c.Sql;
      EXPECT_EQ(heard.Percents.back(), 100) << c.Sql;
    } else {
      EXPECT_TRUE(heard.Percents.empty()) << c.Sql;
    }
  }
}

}  // namespace
}  // namespace corvane
