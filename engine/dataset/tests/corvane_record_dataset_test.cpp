/*
 * Checks a dataset that shows exactly one record, held in buffers that belong to the caller and
 * not fetched by the dataset. The fixture reads two rows through a cursor into a current and an
 * old image and binds both to the record object. The tests then move, read and write through the
 * fields and compare the raw buffers, since the fields work directly on them. Which buffer a field
 * uses, and whether a write takes effect, depends on the dataset's state. The cursor supplies the
 * layout, so it has to outlive the open dataset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_table_fixture.h"
#include "engine/dataset/corvane_record_dataset.h"

namespace corvane {
namespace {

// Movimenti: CODICE, CAUSALE (hidden in the cursor's definitions), IMPORTO
// decimal. A record dataset bound to the images of its two rows, the second
// standing for the old image of the first (its IMPORTO differs).
class CorvaneRecordDataSetTest : public CorvaneTableTest {
 protected:
  void SetUp() override {
    CorvaneTableTest::SetUp();
    Run("CREATE TABLE Movimenti (CODICE VARCHAR(10), CAUSALE VARCHAR(20), IMPORTO DECIMAL(12,2))");
    Run("INSERT INTO Movimenti VALUES ('M1', 'Acconto', 100.50)");
    Run("INSERT INTO Movimenti VALUES ('M1', 'Acconto', 75.25)");
    C = Cursor("Movimenti");
    // The flag is set before BindRecord, because the field objects are made from the cursor's
    // definitions when the record is bound.
    C->GetFieldDefinitionByName("CAUSALE")->Hidden = true;
    // The record object is given raw pointers into these vectors, so they get their full size here
    // and must not be resized once bound.
    Image.resize(C->RecordSize());
    Old.resize(C->RecordSize());
    // A result of 0 means a row was read. Rows arrive in insertion order, so Image gets 100.50 and
    // Old gets 75.25.
    ASSERT_EQ(C->GetNextRecord(Image.data()), 0);
    ASSERT_EQ(C->GetNextRecord(Old.data()), 0);
    Record.BindRecord(C.get(), 1, false, Old.data(), Image.data());
  }
  void TearDown() override {
    // The dataset is closed while its cursor still exists; the cursor in turn goes before the base
    // class takes down what it was opened on.
    Record.RecordDataSet()->Close();
    C.reset();
    CorvaneTableTest::TearDown();
  }
  TCorvaneRecordDataSet& DS() { return *Record.RecordDataSet(); }

  std::unique_ptr<TDataCursor> C;
  std::vector<uint8_t> Image, Old;
  TCorvaneRecord Record;
};

TEST_F(CorvaneRecordDataSetTest, TheOneRecordIsVisitedOnceThenTheEndIsReported) {
  TCorvaneRecordDataSet& ds = DS();
  // Binding alone opens the dataset; the fixture never calls Open.
  ASSERT_TRUE(ds.Active());
  ds.First();
  EXPECT_EQ(ds.FieldByName("CODICE")->AsString(), "M1");
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  // A second Next at the end stays there, so the single Prior below is enough to return to the
  // record.
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  ds.Prior();
  EXPECT_FALSE(ds.Eof());
  // Prior moved from behind the record onto it, not in front of it, so neither end is reported.
  EXPECT_FALSE(ds.Bof());
  EXPECT_EQ(ds.FieldByName("CODICE")->AsString(), "M1");
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(CorvaneRecordDataSetTest, AHiddenFieldGetsNoFieldObject) {
  EXPECT_EQ(DS().FindField("CAUSALE"), nullptr);
  // Three columns less the hidden one leaves two fields.
  EXPECT_EQ(DS().FieldCount(), 2);
  EXPECT_EQ(Record.GetFieldNames(), (std::vector<std::string>{"CODICE", "IMPORTO"}));
}

TEST_F(CorvaneRecordDataSetTest, TheOldValueStateReadsTheOldImageAndIgnoresWrites) {
  TCorvaneRecordDataSet& ds = DS();
  TField* importo = ds.FieldByName("IMPORTO");
  EXPECT_EQ(importo->AsFloat(), 100.5);
  const std::vector<uint8_t> old_before = Old;
  // The previous state is returned so that it can be put back. The same field object reads 75.25
  // from the old image in between and 100.5 again afterwards.
  const TDataSetState state = ds.SetTempState(dsOldValue);
  EXPECT_EQ(importo->AsFloat(), 75.25);
  importo->SetAsFloat(1);
  ds.RestoreState(state);
  EXPECT_EQ(Old, old_before);
  EXPECT_EQ(importo->AsFloat(), 100.5);
}

TEST_F(CorvaneRecordDataSetTest, AWriteInBrowseChangesNothingAndRaisesNothing) {
  // The whole image is compared, which would also reveal a change to a null flag made by Clear.
  const std::vector<uint8_t> before = Image;
  EXPECT_NO_THROW(DS().FieldByName("CODICE")->SetAsString("X"));
  EXPECT_NO_THROW(DS().FieldByName("IMPORTO")->Clear());
  EXPECT_EQ(Image, before);
  EXPECT_FALSE(DS().Modified());
}

TEST_F(CorvaneRecordDataSetTest, FieldValuesInEditChangeTheBoundEngineRecord) {
  Record.EditRecord();
  ASSERT_TRUE(Record.IsEditing());
  Record.SetFieldValues("IMPORTO", TVariant(12.5));
  EXPECT_TRUE(Record.Modified());
  EXPECT_EQ(Record.FieldValues("IMPORTO").AsDouble(), 12.5);
  // The engine sees the new value in its own buffer.
  std::vector<uint8_t> direct(C->RecordSize());
  // The copy is taken before FinishEdit, so the value must already be in the bound buffer while
  // the edit is still running.
  direct = Image;
  TCorvaneRecord reader;
  reader.BindRecord(C.get(), 1, true, nullptr, direct.data());
  EXPECT_EQ(reader.FieldByName("IMPORTO")->AsFloat(), 12.5);
  // The second reader shares the cursor, so it is closed before the fixture releases it.
  reader.RecordDataSet()->Close();
  Record.FinishEdit();
  EXPECT_FALSE(Record.IsEditing());
  EXPECT_EQ(DS().State(), dsBrowse);
  // Ending the edit keeps the new value and does not restore 100.50.
  EXPECT_EQ(Record.FieldValues("IMPORTO").AsDouble(), 12.5);
}

TEST_F(CorvaneRecordDataSetTest, RecordIdentifierHashAndSizeComeFromTheCursor) {
  // This is the number passed to BindRecord in the fixture.
  EXPECT_EQ(Record.RecordID(), 1);
  EXPECT_EQ(Record.RecordSize(), C->RecordSize());
  const std::string hash = Record.RecordHash();
  EXPECT_EQ(hash.size(), 32u);
  Record.EditRecord();
  Record.SetFieldValues("CODICE", TVariant("M2"));
  // The hash follows the current contents of the buffer, so changing M1 to M2 gives another one
  // even before the edit ends.
  EXPECT_NE(Record.RecordHash(), hash);
  Record.FinishEdit();
}

TEST_F(CorvaneRecordDataSetTest, WithoutACursorNothingIsFetched) {
  TCorvaneRecordDataSet ds(nullptr);
  // An empty message would mean that Open raised nothing.
  EXPECT_NE(RaisedMessage([&] { ds.Open(); }), "");
  EXPECT_FALSE(ds.Active());
}

}  // namespace
}  // namespace corvane
