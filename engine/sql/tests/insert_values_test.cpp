/*
 * Runs INSERT ... VALUES statements against a new table T and reads the stored record back through
 * a data cursor, so that values, blank flags and memo sizes are checked without a SELECT. The
 * fixture creates T, a test inserts through Run or Fails, and Last returns the cursor together
 * with the record buffer it filled. The cursor numbers fields from 1 in the order of the CREATE
 * TABLE columns, so ID is 1 and Notes is 6.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/tests/sql_statement_test_support.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

class InsertValues : public SqlStatementTest {
 protected:
  InsertValues() {
    Run("CREATE TABLE T (ID AUTOINC, Name VARCHAR(10), Amount INTEGER DEFAULT 5, Price DECIMAL(10,2), "
        "Day DATE, Notes MEMO, PRIMARY KEY (ID))");
  }
  // The last record of T, opened fresh.
  std::unique_ptr<TDataCursor> Last(std::vector<uint8_t>& record) {
    auto cursor = NewCursor("T");
    cursor->OpenCursor();
    record.assign(cursor->RecordSize(), 0);
    cursor->SetToEnd();
    EXPECT_EQ(cursor->GetPriorRecord(record.data()), 0);
    return cursor;
  }
};

TEST_F(InsertValues, ValuesAreConvertedAndDefaultsKept) {
  EXPECT_EQ(Run("INSERT INTO T (Name, Price, Day, Notes) VALUES ('Rossi', 12, '2026-12-21', 'long text')"), 1);
  std::vector<uint8_t> record;
  auto cursor = Last(record);
  bool blank = true;
  // Ten characters of Name plus the terminator; a shorter buffer could be overrun by GetField.
  char name[11] = {};
  cursor->GetField(2, record.data(), name, blank);
  EXPECT_STREQ(name, "Rossi");
  int32_t amount = 0;
  cursor->GetField(3, record.data(), &amount, blank);
  EXPECT_FALSE(blank);
  EXPECT_EQ(amount, 5);  // the column's default
  int32_t id = 0;
  cursor->GetField(1, record.data(), &id, blank);
  EXPECT_EQ(id, 1);
  int32_t size = 0;
  cursor->OpenBlob(6, record.data(), 1, false, false, size);
  EXPECT_EQ(size, 9);  // no terminator stored
  cursor->FreeBlob(6, record.data(), false, false);

  // An integer into a string column is converted; NULL stays NULL.
  Run("INSERT INTO T (Name, Amount) VALUES (42, NULL)");
  cursor = Last(record);
  cursor->GetField(2, record.data(), name, blank);
  EXPECT_STREQ(name, "42");
  cursor->GetField(3, record.data(), &amount, blank);
  EXPECT_TRUE(blank);
}

TEST_F(InsertValues, UnconvertibleValueAndKeyViolationLeaveNoRecord) {
  EXPECT_THAT(Fails("INSERT INTO T (Name, Day) VALUES ('x', 'not a date')"), HasSubstr("not a date"));
  EXPECT_THAT(Fails("INSERT INTO T (Amount) VALUES ('abc')"),
              HasSubstr("Internal error: type mismatch between column Amount and constant value 'abc' in INSERT "
                        "statement"));
  Run("INSERT INTO T (ID, Name) VALUES (7, 'a')");
  // Repeating primary key 7 is the third failure. The count below covers all three, since (7, 'a')
  // must be the one record left.
  EXPECT_THAT(Fails("INSERT INTO T (ID, Name) VALUES (7, 'b')"), HasSubstr(std::to_string(CORVANE_KEYVIOL)));
  auto cursor = NewCursor("T");
  cursor->OpenCursor();
  EXPECT_EQ(cursor->RecordCount(), 1);
}

TEST_F(InsertValues, InsideACallersTransactionNothingIsCommittedByTheStatement) {
  // The caller owns this transaction, so its rollback must remove the row; a commit inside the
  // statement would leave a count of 1.
  Directory->StartTransaction(false);
  Run("INSERT INTO T (Name) VALUES ('kept?')");
  Directory->RollbackTransaction(false);
  auto cursor = NewCursor("T");
  cursor->OpenCursor();
  EXPECT_EQ(cursor->RecordCount(), 0);
}

}  // namespace
}  // namespace corvane
