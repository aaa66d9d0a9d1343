/*
 * Installs a reordered field list with one computed slot over an open cursor and checks reads,
 * searches, appends and record hashes through it. The fixture is both the owner of the cursor and
 * the calculator it calls back, so computed values reach a record buffer through the fixture's own
 * code. Each test starts from three stored rows and the unmapped record size, then installs the
 * list directly, through a reopened result set, or spoiled in one place. Buffers are sized after
 * the mapping, because the computed slot lengthens the record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_table_support.h"

namespace corvane {
namespace {

// Orders exposed as Amount, Name and Twice (an expression field: Amount * 2).
class CursorFieldMapping : public CursorTableTest, public TExpressionFieldCalculator {
 protected:
  void SetUp() override {
    MakeTable("Orders");
    Cursor = NewCursor("Orders");
    Cursor->OpenCursor();
    for (int32_t amount : {10, 20, 30}) Append(*Cursor, amount);
    // Taken before any mapping is installed, so it is the baseline for the later size and offset
    // checks.
    Physical = Cursor->RecordSize();
  }
  // Slot 1 is physical field 3 (Amount) and slot 2 is physical field 2 (Name); the ID is left out.
  // Every call builds fresh copies, so a test may change the list freely.
  std::vector<TFieldDefinition> Mapping() {
    std::vector<TFieldDefinition> fields;
    for (uint16_t physical : {uint16_t(3), uint16_t(2)}) {
      TFieldDefinition f = *Cursor->GetPhysicalFieldDefinitionByNumber(physical);
      // The physical number has to be saved before the next line overwrites it: Amount ends with
      // origin 3 and number 1.
      f.OriginFieldNum = f.FieldNum;
      f.FieldNum = uint16_t(fields.size() + 1);
      fields.push_back(f);
    }
    TFieldDefinition twice = Field(3, "Twice", dtInteger);
    twice.ExpressionField = true;
    fields.push_back(twice);
    return fields;
  }
  // Works in mapped numbers, reading slot 1 and writing slot 3 of whatever buffer the cursor hands
  // over.
  void CalculateExpressionFields(uint8_t* RecordBuffer) override {
    int32_t amount = 0;
    bool blank = false;
    Cursor->GetField(1, RecordBuffer, &amount, blank);
    ++Calculations;
    // A NULL amount makes the computed field NULL too, rather than 0.
    if (blank) {
      Cursor->PutField(3, RecordBuffer, nullptr, true);
      return;
    }
    const int32_t twice = amount * 2;
    Cursor->PutField(3, RecordBuffer, &twice, true);
  }
  // The cursor reopened as a result set (over a source table or not) with
  // the mapping installed.
  void ReopenMapped(bool SourceTable) {
    // The result set flags are set while the cursor is closed, and the mapping goes in once it is
    // open again.
    Cursor->CloseCursor(false);
    Cursor->SetResultSet(true);
    Cursor->SetSourceTable(SourceTable);
    Cursor->OpenCursor();
    std::vector<TFieldDefinition> fields = Mapping();
    Cursor->SetFieldMapping(uint16_t(fields.size()), fields.data());
    Cursor->SetExpressionFieldCalculator(this);
  }
  // Appends Amount 7, Name "seven" through the mapped fields.
  void AppendSeven() {
    std::vector<uint8_t> added(Cursor->RecordSize());
    Cursor->InitRecord(added.data());
    const int32_t seven = 7;
    Cursor->PutField(1, added.data(), &seven);
    Cursor->PutField(2, added.data(), "seven");
    Cursor->AppendRecord(added.data());
  }
  // Returns -1 for NULL, which cannot be mistaken for data here since the amounts are all
  // positive.
  int32_t Value(const std::vector<uint8_t>& r, uint16_t pos) {
    int32_t v = 0;
    bool blank = false;
    Cursor->GetField(pos, r.data(), &v, blank);
    return blank ? -1 : v;
  }

  std::unique_ptr<TDataCursor> Cursor;
  uint16_t Physical = 0;
  int Calculations = 0;
};

TEST_F(CursorFieldMapping, MappedFieldsReadThePhysicalRecordAndExpressionsFollowIt) {
  std::vector<TFieldDefinition> fields = Mapping();
  Cursor->SetFieldMapping(uint16_t(fields.size()), fields.data());
  Cursor->SetExpressionFieldCalculator(this);
  EXPECT_EQ(Cursor->FieldCount(), 3);
  EXPECT_TRUE(Cursor->HasExpressionFields());
  // The computed integer adds five bytes, one for its NULL flag and four for the value, directly
  // behind the physical record.
  EXPECT_EQ(Cursor->RecordSize(), Physical + 5);
  EXPECT_EQ(Cursor->GetFieldDefinitionByPos(3)->Offset, Physical);
  EXPECT_EQ(Cursor->GetFieldDefinitionByName("Amount")->OriginFieldNum, 3);

  std::vector<uint8_t> r(Cursor->RecordSize());
  Cursor->SetToBegin();
  std::vector<int32_t> seen;
  while (Cursor->GetNextRecord(r.data()) == 0) {
    // This also catches NULLs: if both fields were NULL, the comparison would be -1 against -2 and
    // fail.
    EXPECT_EQ(Value(r, 3), 2 * Value(r, 1));
    seen.push_back(Value(r, 1));
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 30}));
  // A lower bound, since the cursor may calculate more often than once for each of the three rows.
  EXPECT_GE(Calculations, 3);

  // Every copy of the current record carries its computed fields.
  const uint16_t amount[] = {3};
  std::vector<uint8_t> search(Cursor->RecordSize());
  Cursor->InitRecord(search.data());
  const int32_t twenty = 20;
  // The search uses physical numbers, in the field list as well as here. In mapped numbers, 3
  // would be Twice instead of Amount.
  Cursor->PutPhysicalField(3, search.data(), &twenty);
  // Overwrites what the loop left behind, so the 40 expected below has to come from Locate.
  std::fill(r.begin(), r.end(), 0xEE);
  ASSERT_TRUE(Cursor->Locate(1, amount, search.data(), false, 0, r.data()));
  EXPECT_EQ(Value(r, 3), 40);
  ASSERT_EQ(Cursor->GetCurrentRecord(r.data(), false), 0);
  EXPECT_EQ(Value(r, 3), 40);

  // A new record from a mapped buffer is stored by its physical image.
  std::vector<uint8_t> added(Cursor->RecordSize());
  Cursor->InitRecord(added.data());
  const int32_t fifty = 50;
  Cursor->PutField(1, added.data(), &fifty);
  // Putting Amount already recalculates the slot, 50 * 2 = 100, before the record is appended.
  EXPECT_EQ(Value(added, 3), 100);
  Cursor->AppendRecord(added.data());
  ASSERT_EQ(Cursor->GetCurrentRecord(r.data(), false), 0);
  EXPECT_EQ(Value(r, 1), 50);
  EXPECT_EQ(Value(r, 3), 100);
}

TEST_F(CursorFieldMapping, AResultSetHashesItsStoredFieldsOnly) {
  ReopenMapped(false);
  AppendSeven();
  std::vector<uint8_t> r(Cursor->RecordSize());
  ASSERT_EQ(Cursor->GetCurrentRecord(r.data(), false), 0);
  TMD5Digest with_expressions, physical_only;
  Cursor->CalcRecordHash(r.data(), with_expressions);
  // Keeps the stored bytes and zeroes the computed slot, which held 14. Equal hashes then show
  // that the slot takes no part.
  std::vector<uint8_t> image(r.begin(), r.begin() + Physical);
  image.resize(Cursor->RecordSize(), 0);
  Cursor->CalcRecordHash(image.data(), physical_only);
  EXPECT_EQ(with_expressions, physical_only);
  EXPECT_EQ(TCursorFields::GetRecordHash(r.data()), with_expressions);
  // The edit starts: the buffer's hash is the stored record's.
  EXPECT_EQ(Cursor->GetCurrentRecord(r.data(), true), 0);
  // Ends the edit that the call above began by passing true.
  Cursor->CancelRecord();
}

// A result set over a source table (a live SQL result) stores records of
// the table itself: the table's rules apply to them and their hash is the
// one a plain cursor on the table finds.
TEST_F(CursorFieldMapping, ASourceTableResultSetStoresRecordsAsTheTableDoes) {
  ReopenMapped(true);
  AppendSeven();

  auto plain = NewCursor("Orders");
  plain->OpenCursor();
  std::vector<uint8_t> r(plain->RecordSize());
  // Stepping back from the end reaches the last row, which is the one just appended.
  plain->SetToEnd();
  ASSERT_EQ(plain->GetPriorRecord(r.data()), 0);
  int32_t amount = 0, id = 0;
  bool blank = true;
  // This cursor has no mapping, so Amount is field 3 again and the ID is field 1.
  plain->GetField(3, r.data(), &amount, blank);
  ASSERT_EQ(amount, 7);
  // The auto-increment field the mapping leaves out still gets its value.
  plain->GetField(1, r.data(), &id, blank);
  EXPECT_FALSE(blank);
  EXPECT_EQ(id, plain->LastAutoIncID());
  TMD5Digest digest;
  plain->CalcRecordHash(r.data(), digest);
  EXPECT_EQ(TCursorFields::GetRecordHash(r.data()), digest);
}

TEST_F(CursorFieldMapping, ABadListIsRefusedAndLeavesTheFieldsAsTheyWere) {
  struct {
    const char* What;
    void (*Spoil)(std::vector<TFieldDefinition>&, uint16_t Physical);
    uint16_t Code;
  } cases[] = {
      {"duplicate name", [](std::vector<TFieldDefinition>& f, uint16_t) { f[1].FieldName = "AMOUNT"; },
       CORVANE_INVALIDFIELDNAME},
      {"duplicate number", [](std::vector<TFieldDefinition>& f, uint16_t) { f[2].FieldNum = 1; },
       CORVANE_INVALIDFLDTYPE},
      {"outside the record", [](std::vector<TFieldDefinition>& f, uint16_t p) { f[0].Offset = p; },
       CORVANE_INVALIDFLDTYPE},
      {"inside the prefix", [](std::vector<TFieldDefinition>& f, uint16_t) { f[0].Offset = 3; },
       CORVANE_INVALIDFLDTYPE},
      {"no type", [](std::vector<TFieldDefinition>& f, uint16_t) { f[2].DataType = 0; }, CORVANE_INVALIDFLDTYPE},
      {"no fields", [](std::vector<TFieldDefinition>& f, uint16_t) { f.clear(); }, CORVANE_FLDLIMIT},
  };
  // Each case spoils one thing in a fresh list. "AMOUNT" clashes with slot 1 because names are
  // compared without regard to case, and an offset equal to the physical size starts just past the
  // last stored byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TFieldDefinition> fields = Mapping();
    c.Spoil(fields, Physical);
    EXPECT_EQ(RaisedCode([&] { Cursor->SetFieldMapping(uint16_t(fields.size()), fields.data()); }), c.Code);
    // The refused lists mostly have three fields as well, so the count alone proves little; the
    // size and the ID in first place show that the old fields survived.
    EXPECT_EQ(Cursor->FieldCount(), 3);
    EXPECT_EQ(Cursor->RecordSize(), Physical);
    EXPECT_FALSE(Cursor->HasExpressionFields());
    EXPECT_EQ(Cursor->GetFieldDefinitionByPos(1)->FieldName, "ID");
  }
}

TEST_F(CursorFieldMapping, TheDefaultMappingPlacesExpressionFieldsOnceWithTheCursorsOrigins) {
  Cursor->SetDefaultFieldMapping();
  EXPECT_EQ(Cursor->RecordSize(), Physical);
  EXPECT_FALSE(Cursor->HasExpressionFields());
  EXPECT_EQ(Cursor->GetFieldDefinitionByPos(2)->FieldOrigin, "Orders.Name");
  EXPECT_EQ(Cursor->GetFieldDefinitionByPos(2)->FieldDatabaseOrigin, Cursor->ProperDataDirectoryName());

  // The third slot computed instead of stored: it moves behind the record,
  // and again only once.
  TFieldDefinition computed = *Cursor->GetFieldDefinitionByPos(3);
  computed.ExpressionField = true;
  Cursor->UpdateFieldDefinitionByPos(3, computed);
  Cursor->SetDefaultFieldMapping();
  // A repeated call must not place the computed field again, which would make the record ten bytes
  // longer instead of five.
  Cursor->SetDefaultFieldMapping();
  EXPECT_TRUE(Cursor->HasExpressionFields());
  EXPECT_EQ(Cursor->RecordSize(), Physical + 5);
  EXPECT_EQ(Cursor->GetFieldDefinitionByPos(3)->Offset, Physical);
}

}  // namespace
}  // namespace corvane
