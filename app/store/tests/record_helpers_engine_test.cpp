// The record helpers on a table of the engine, through its dataset.
#include <gtest/gtest.h>

#include "app/store/record_helpers.h"
#include "corvane_table_fixture.h"

namespace arv {
namespace {

// Gives each test a fresh VOCI table with two rows whose IDUNICO, 1 and 2, comes from the engine's
// counter. The memo and the automatic key are what the copy tests need.
class RecordHelpersOnEngineTable : public corvane::CorvaneTableTest {
 protected:
  void SetUp() override {
    CorvaneTableTest::SetUp();
    Run("CREATE TABLE VOCI (IDUNICO AUTOINC, ORDINE INTEGER, DESCRIZIONE CHAR(30), NOTE MEMO, "
        "PRIMARY KEY (IDUNICO))");
    Run("INSERT INTO VOCI (ORDINE, DESCRIZIONE, NOTE) VALUES (1, 'Prima', 'riga 1')");
    Run("INSERT INTO VOCI (ORDINE, DESCRIZIONE, NOTE) VALUES (2, 'Seconda', 'riga 2')");
  }
};

TEST_F(RecordHelpersOnEngineTable, DuplicateRecordUsesTheEnginesCopyOnAppend) {
  corvane::TTableDataSet& t = DataSet("VOCI");
  t.Open();
  // The copy takes the current record, here "Seconda" with ORDINE 2.
  t.Last();
  ASSERT_TRUE(DuplicateRecord(t));
  EXPECT_FALSE(t.CopyOnAppend);
  EXPECT_EQ(t.FieldByName("IDUNICO")->AsInteger(), 3);
  // The order is the new id 3, not the 2 of the copied record.
  EXPECT_EQ(t.FieldByName("ORDINE")->AsInteger(), 3);
  EXPECT_EQ(t.FieldByName("DESCRIZIONE")->AsString(), "Seconda");
  EXPECT_EQ(t.FieldByName("NOTE")->AsString(), "riga 2");
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(RecordHelpersOnEngineTable, CopyOnAppendIsOffAgainAfterAFailingPost) {
  corvane::TTableDataSet& t = DataSet("VOCI");
  t.Open();
  // The failure comes after the fields were copied but before the record is stored, so the dataset
  // still holds a pending insert. Cancel drops it, and the count is 2 again.
  t.BeforePost = [](corvane::TDataSet*) { throw std::runtime_error("Disco pieno"); };
  EXPECT_THROW(DuplicateRecord(t), std::runtime_error);
  EXPECT_FALSE(t.CopyOnAppend);
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(RecordHelpersOnEngineTable, ShiftRecordOrderOnTheTable) {
  corvane::TTableDataSet& t = DataSet("VOCI");
  t.Open();
  t.First();
  // Returns the order the current record had before the shift. Starting on the first row moves
  // both: 1 + 10 = 11 and 2 + 10 = 12.
  EXPECT_EQ(ShiftRecordOrder(t, "ORDINE", 10), 1);
  std::vector<int> orders;
  for (t.First(); !t.Eof(); t.Next()) orders.push_back(t.FieldByName("ORDINE")->AsInteger());
  EXPECT_EQ(orders, (std::vector<int>{11, 12}));
}

}  // namespace
}  // namespace arv
