// The runner over SQLite: pass and fail of every record kind, labels,
// conditions, halt, translation skips and a fresh folder per file.
#include "tests/sqllogictest/slt_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/sqllogictest/sqlite_slt_database.h"

namespace corvane {
namespace {

// SQLite that asks for the engine's dialect, so the runner translates.
class TTranslatedSqlite : public TSqliteSltDatabase {
 public:
  // The name is what skipif and onlyif conditions are compared with, so "skipif corvane" skips a
  // record here while "skipif sqlite" would not.
  std::string Name() const override { return "corvane"; }
  TSltDialect Dialect() const override { return TSltDialect::sdEngine; }
  void Open(const std::string& Folder) override {
    Folders.push_back(Folder);
    TSqliteSltDatabase::Open(Folder);
  }
  // The statement is noted before it runs, so one that SQLite rejects is still listed. The text
  // seen here is already translated.
  void Execute(const std::string& Sql) override {
    Executed.push_back(Sql);
    TSqliteSltDatabase::Execute(Sql);
  }
  std::vector<std::string> Folders, Executed;
};

// Each call uses a new runner and a new reader, but the caller's Database, so a second call shows
// what one file leaves behind for the next. "t.test" is the name that opens the failure messages.
TSltTally RunText(TSltDatabase& Database, const std::string& Text, std::string* Report = nullptr) {
  std::ostringstream out;
  const TSltTally tally = TSltRunner(Database, out).RunRecords("t.test", TSltRecordReader("t.test", Text).ReadAll());
  if (Report) *Report = out.str();
  return tally;
}

// Positions matter: the expected messages name lines of this text, counted from 1, so an added
// line shifts them. With threshold 3 the three values of label-a stay lines, while the six of the
// rowsort query are hashed. If the skipped DROP TABLE ran, the later query on t would find no
// table. The bad SQL after halt must add nothing to the tally.
const char* const kFile =
    "hash-threshold 3\n\n"
    "statement ok\nCREATE TABLE t(a INTEGER, b TEXT)\n\n"
    "statement ok\nINSERT INTO t VALUES(1,'x'),(2,''),(3,NULL)\n\n"
    "statement error\nINSERT INTO nowhere VALUES(1)\n\n"
    "statement error\nSELECT 1\n\n"                       // fails: it succeeds
    "query IT rowsort\nSELECT a, b FROM t\n----\n6 values hashing to c1c3d0b5e1c5a9c6e3ed4a1f8e4f6d2a\n\n"  // wrong hash
    "query I nosort label-a\nSELECT a FROM t ORDER BY a\n----\n1\n2\n3\n\n"
    "query I nosort label-a\nSELECT a FROM t ORDER BY a DESC\n\n"  // differs from label-a
    "query R valuesort\nSELECT a * 1.5 FROM t WHERE a < 3\n----\n1.500\n3.000\n\n"
    "query II\nSELECT a FROM t\n\n"                     // wrong column count
    "skipif sqlite\nstatement ok\nDROP TABLE t\n\n"
    "onlyif mysql\nquery I\nSELECT 1\n\n"
    "onlyif sqlite\nquery T\nSELECT b FROM t WHERE a = 2\n----\n(empty)\n\n"
    "halt\n\n"
    "statement ok\nNOT EVEN SQL\n";

TEST(SltRunner, PassesAndFailsEveryRecordKind) {
  TSqliteSltDatabase sqlite;
  std::string report;
  const TSltTally tally = RunText(sqlite, kFile, &report);
  // Passed are the CREATE, the INSERT, the error on the unknown table, the first label-a query,
  // the valuesort query and the onlyif sqlite query.
  EXPECT_EQ(tally.ClosingLine(), "6 passed, 4 failed, 2 skipped") << report;
  EXPECT_EQ(tally.SkipReasons, (std::map<std::string, int>{{"onlyif mysql", 1}, {"skipif sqlite", 1}}));
  EXPECT_NE(report.find("t.test:12: statement succeeded but should have failed"), std::string::npos) << report;
  EXPECT_NE(report.find("t.test:15: wrong result"), std::string::npos) << report;
  EXPECT_NE(report.find("    6 values hashing to "), std::string::npos) << report;
  // The second label-a query has no expected lines, so it can fail only against the result kept
  // from the first, whose line is reported too.
  EXPECT_NE(report.find("t.test:27: result differs from the one of label-a at line 20"), std::string::npos) << report;
  EXPECT_NE(report.find("t.test:36: query returned 1 columns, the record types 2"), std::string::npos) << report;
}

TEST(SltRunner, TranslatesForTheEngineAndCountsRefusals) {
  TTranslatedSqlite database;
  // The refused INSERT leaves t empty, which is why the last query expects no rows. Its != must be
  // translated as well.
  const TSltTally tally = RunText(database,
                              "statement ok\nCREATE TABLE t(pk INTEGER PRIMARY KEY, b TEXT)\n\n"
                              "statement ok\nCREATE VIEW v AS SELECT pk FROM t\n\n"
                              "statement ok\nINSERT INTO t VALUES(1, '')\n\n"
                              "skipif corvane # not in the dialect\nquery I\nSELECT 1\n\n"
                              "query I\nSELECT pk FROM v\n----\n1\n\n"
                              "query I\nSELECT pk FROM t WHERE pk != 2\n----\n\n");
  EXPECT_EQ(tally.ClosingLine(), "2 passed, 0 failed, 4 skipped");
  // The four counts add up to the skipped total. The remark after '#' is not part of the
  // condition's reason.
  EXPECT_EQ(tally.SkipReasons, (std::map<std::string, int>{{"'': the engine reads the empty string as NULL", 1},
                                                           {"CREATE VIEW: views are not in the dialect", 1},
                                                           {"a view skipped earlier: views are not in the dialect", 1},
                                                           {"skipif corvane", 1}}));
  // Refused statements never reach the database. The passing query is absent because queries do
  // not go through Execute.
  EXPECT_EQ(database.Executed, std::vector<std::string>{"CREATE TABLE t (pk LARGEINT PRIMARY KEY, b VARCHAR(512))"});
}

TEST(SltRunner, EachFileStartsFromAnEmptyFolder) {
  TTranslatedSqlite database;
  const std::string text = "statement ok\nCREATE TABLE t(a INTEGER)\n";
  EXPECT_EQ(RunText(database, text).ClosingLine(), "1 passed, 0 failed, 0 skipped");
  // The same CREATE TABLE would fail here if the table of the first run were still present.
  EXPECT_EQ(RunText(database, text).ClosingLine(), "1 passed, 0 failed, 0 skipped");
  // An assertion, because the next line reads both elements.
  ASSERT_EQ(database.Folders.size(), 2u);
  EXPECT_NE(database.Folders[0], database.Folders[1]);
  // The runner also has to remove each folder once its file is done.
  for (const std::string& folder : database.Folders) EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST(SltRunner, MalformedFileIsOneFailure) {
  TSqliteSltDatabase sqlite;
  std::ostringstream out;
  // The test relies on no file of this name lying in the temporary folder.
  const std::string path = (std::filesystem::temp_directory_path() / "slt-runner-missing.test").string();
  const TSltTally tally = TSltRunner(sqlite, out).RunFile(path);
  // A file that cannot be opened is tallied and reported; no exception reaches the caller.
  EXPECT_EQ(tally.ClosingLine(), "0 passed, 1 failed, 0 skipped");
  EXPECT_NE(out.str().find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace corvane
