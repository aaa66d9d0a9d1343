// The sqllogictest reader: record kinds, conditions, line endings, and clear
// errors for malformed files.
#include "tests/sqllogictest/slt_record_reader.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The text mixes CRLF and LF endings, so each record also checks that line ends are handled alike.
// The \r\n of the CREATE TABLE line must not leak into its Sql.
TEST(SltRecordReader, ReadsEveryRecordKind) {
  const std::string text =
      "# comment\r\n"
      "hash-threshold 8\r\n"
      "\r\n"
      "statement ok\r\n"
      "CREATE TABLE t(a INTEGER)\r\n"
      "\r\n"
      "skipif mysql # not supported there\n"
      "# comment between conditions\n"
      "onlyif sqlite\t#reason\n"
      "statement error\n"
      "SELECT\n"
      "  nothing\n"
      "\n\n"
      "query IT rowsort label-1\n"
      "SELECT a, 'x' FROM t\n"
      "----\n"
      "1\n"
      "x\n"
      "\n"
      "query R\n"
      "SELECT 1.5\n"
      "\n"
      "halt\n";
  const std::vector<TSltRecord> records = TSltRecordReader("t.test", text).ReadAll();
  // Comments, blank lines and conditions yield no records of their own: hash-threshold, two
  // statements, two queries and halt make 6. The assertion stops the test here, before the
  // indexing below could run past the end.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].Kind, TSltRecordKind::rkHashThreshold);
  EXPECT_EQ(records[0].HashThreshold, 8);
  EXPECT_EQ(records[1].Kind, TSltRecordKind::rkStatementOk);
  EXPECT_EQ(records[1].Sql, "CREATE TABLE t(a INTEGER)");
  EXPECT_EQ(records[1].Line, 4);

  EXPECT_EQ(records[2].Kind, TSltRecordKind::rkStatementError);
  // Inner line breaks and indentation survive, while the final line break is dropped.
  EXPECT_EQ(records[2].Sql, "SELECT\n  nothing");
  // The comment line between the two conditions does not break their link to the statement. The
  // remarks after # are cut from the engine names, whether a space or a tab precedes them.
  ASSERT_EQ(records[2].Conditions.size(), 2u);
  EXPECT_FALSE(records[2].Conditions[0].OnlyIf);
  EXPECT_EQ(records[2].Conditions[0].Engine, "mysql");
  EXPECT_TRUE(records[2].Conditions[1].OnlyIf);
  EXPECT_EQ(records[2].Line, 10);

  EXPECT_EQ(records[3].Kind, TSltRecordKind::rkQuery);
  EXPECT_EQ(records[3].Types, "IT");
  EXPECT_EQ(records[3].SortMode, TSltSortMode::smRowSort);
  EXPECT_EQ(records[3].Label, "label-1");
  EXPECT_TRUE(records[3].HasExpected);
  EXPECT_EQ(records[3].Expected, (std::vector<std::string>{"1", "x"}));

  // A query header with types alone falls back to no sorting.
  EXPECT_EQ(records[4].SortMode, TSltSortMode::smNoSort);
  // Without a ---- line nothing is expected, which differs from expecting an empty result, as the
  // next test shows.
  EXPECT_FALSE(records[4].HasExpected);
  EXPECT_EQ(records[5].Kind, TSltRecordKind::rkHalt);
}

// The ---- line alone sets HasExpected. The blank line right after it ends the record with zero
// values, so halt is still read as the second record.
TEST(SltRecordReader, QueryWithEmptyResult) {
  const auto records = TSltRecordReader("t.test", "query I nosort\nSELECT 1 WHERE 0\n----\n\nhalt\n").ReadAll();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].HasExpected);
  EXPECT_TRUE(records[0].Expected.empty());
}

// Message is the whole error text, file name and line number included, so rewording an error in
// the reader means changing it here too.
struct TMalformedCase {
  const char* Text;
  const char* Message;
};

class SltMalformed : public ::testing::TestWithParam<TMalformedCase> {};

TEST_P(SltMalformed, RaisesWithFileAndLine) {
  try {
    // Construction and reading both sit inside the try, so the error may come from either.
    TSltRecordReader("bad.test", GetParam().Text).ReadAll();
    FAIL() << "no error for " << GetParam().Text;
  } catch (const ESltFormatError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SltMalformed,
    ::testing::Values(TMalformedCase{"statment ok\nSELECT 1\n", "bad.test:1: unknown record statment"},
                      TMalformedCase{"statement maybe\nSELECT 1\n", "bad.test:1: statement must be followed by ok or error"},
                      TMalformedCase{"\n\nstatement ok\n\n", "bad.test:3: record without SQL text"},
                      TMalformedCase{"query\nSELECT 1\n",
                                     "bad.test:1: query needs column types, then an optional sort mode and label"},
                      TMalformedCase{"query IX\nSELECT 1\n", "bad.test:1: column types must be I, T or R, not IX"},
                      TMalformedCase{"query I sorted\nSELECT 1\n", "bad.test:1: unknown sort mode sorted"},
                      TMalformedCase{"statement ok\nSELECT 1\n----\n1\n", "bad.test:3: \"----\" in a statement record"},
                      TMalformedCase{"hash-threshold x\n", "bad.test:1: hash-threshold needs one whole number"},
                      TMalformedCase{"hash-threshold 99999999999\n", "bad.test:1: hash-threshold needs one whole number"},
                      TMalformedCase{"halt\nSELECT 1\n", "bad.test:2: unexpected text after halt"},
                      TMalformedCase{"skipif\nstatement ok\nSELECT 1\n", "bad.test:1: skipif needs exactly one engine name"},
                      TMalformedCase{"onlyif sqlite\n\nstatement ok\nSELECT 1\n",
                                     "bad.test:1: condition without a record after it"}));

TEST(SltRecordReader, MissingFileNamesIt) {
  try {
    TSltRecordReader::FromFile("/nonexistent/x.test");
    FAIL();
  } catch (const ESltFormatError& e) {
    // rfind with start 0 matches only at the beginning, so this checks the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(std::string(e.what()).rfind("/nonexistent/x.test: cannot open", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace corvane
