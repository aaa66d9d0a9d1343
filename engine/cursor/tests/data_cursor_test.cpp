/*
 * Tests a cursor's life on a shared table: naming, opening and closing, noticing other cursors'
 * changes, handing out numbers, and reading header values while closed. The cursors of one
 * directory share a single table object, so its use count and update stamps tie them together. A
 * closed cursor has no table object and takes its header values from the file, which needs a valid
 * signature and, for an encrypted table, a password known to the session. Tables are made and
 * closed again before a cursor opens them.
 */
#include "engine/cursor/data_cursor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cursor_table_support.h"
#include "engine/storage/le_bytes.h"

namespace corvane {
namespace {

using DataCursor = CursorTableTest;

TEST_F(DataCursor, TableNameRulesAndTheOpenCheck) {
  MakeTable("Orders");
  auto cursor = NewCursor("/x/y/Orders.dat");
  EXPECT_EQ(cursor->TableName(), "Orders");
  cursor->SetErrorTableName(std::string(70, 'e'));
  EXPECT_EQ(cursor->ErrorTableName(), std::string(60, 'e'));
  // While an error table name is set, it takes the place of the real name here.
  EXPECT_EQ(cursor->ProperTableName(), std::string(60, 'e'));
  cursor->SetErrorTableName("");
  // A closed cursor may be renamed freely, even to a table that does not exist. The name is set
  // back to Orders before the open.
  cursor->SetTableName(std::string(70, 'o'));
  EXPECT_EQ(cursor->TableName(), std::string(60, 'o'));
  cursor->SetTableName("Orders");
  cursor->OpenCursor();
  try {
    cursor->SetTableName("Other");
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_STREQ(e.what(), "Corvane Engine Error # 10031 The table 'Orders' is already in use");
    // The exception also carries the name of the directory, so a handler can tell which database
    // was meant.
    EXPECT_EQ(e.ErrorDatabaseName, Directory->ProperDataDirectoryName());
  }
  // The refused call must leave the old name in place.
  EXPECT_EQ(cursor->TableName(), "Orders");
}

TEST_F(DataCursor, OpenAndCloseAreIdempotentAndAFailedOpenLeavesNoUse) {
  MakeTable("Orders");
  auto a = NewCursor("Orders");
  a->CloseCursor(true);  // closed: nothing
  a->OpenCursor();
  TDataTable* table = a->DataTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->UseCount(), 1);
  a->OpenCursor();  // open: nothing
  EXPECT_EQ(table->UseCount(), 1);
  EXPECT_EQ(a->FieldCount(), 3);
  EXPECT_EQ(a->IndexPos(), 0);
  EXPECT_TRUE(a->IsBOF());

  auto missing = NewCursor("Missing");
  EXPECT_EQ(RaisedCode([&] { missing->OpenCursor(); }), CORVANE_OSENOENT);
  EXPECT_FALSE(missing->IsOpen());
  EXPECT_EQ(missing->DataTable(), nullptr);
  // The failed open may not leave a half-opened table behind in the directory.
  EXPECT_EQ(Directory->FindDataTable("Missing"), nullptr);
  EXPECT_EQ(table->UseCount(), 1);

  // An exclusive open of a table in use is refused; the use count stays.
  auto exclusive = NewCursor("Orders");
  exclusive->SetExclusive(true);
  // Cursor a holds the table in shared use, so exclusive access cannot be granted.
  EXPECT_EQ(RaisedCode([&] { exclusive->OpenCursor(); }), CORVANE_OSEACCES);
  EXPECT_FALSE(exclusive->IsOpen());
  EXPECT_EQ(table->UseCount(), 1);

  a->CloseCursor(true);
  EXPECT_FALSE(a->IsOpen());
  EXPECT_EQ(a->FieldCount(), 0);
  // Cursor a was the last user, so closing it also takes the table out of the directory.
  EXPECT_EQ(Directory->FindDataTable("Orders"), nullptr);
  a->CloseCursor(true);
}

TEST_F(DataCursor, AnotherCursorsAppendIsDetectedUntilSynchronised) {
  MakeTable("Orders");
  auto a = NewCursor("Orders"), b = NewCursor("Orders");
  a->OpenCursor();
  b->OpenCursor();
  // The rest of the test needs this: b learns of a's append through the table object they share.
  ASSERT_EQ(a->DataTable(), b->DataTable());
  EXPECT_FALSE(b->PerformChangeDetection());
  Append(*a, 10);
  EXPECT_TRUE(b->PerformChangeDetection());
  EXPECT_TRUE(b->PerformChangeDetection());  // asking does not synchronise
  // Until it refreshes, b keeps the count of the empty table it opened.
  EXPECT_EQ(b->EndSequenceNumber(), 0u);
  b->Refresh();  // detects, synchronises and takes the new record count
  EXPECT_FALSE(b->PerformChangeDetection());
  EXPECT_EQ(b->EndSequenceNumber(), 1u);
  Append(*a, 11);
  EXPECT_TRUE(b->PerformChangeDetection());
  // Bringing the stamps level is enough to end the detection, without a Refresh.
  b->SynchLastUpdateStamps();
  EXPECT_FALSE(b->PerformChangeDetection());
  a->ForceRefresh();
  EXPECT_FALSE(a->PerformChangeDetection());
}

TEST_F(DataCursor, AnExclusiveCursorNeverDetectsAChange) {
  MakeTable("Orders");
  auto c = NewCursor("Orders");
  c->SetExclusive(true);
  c->OpenCursor();
  // Even its own append does not count as a change for the exclusive cursor.
  Append(*c, 1);
  EXPECT_FALSE(c->PerformChangeDetection());
  EXPECT_NO_THROW(c->CheckExclusive());
  auto shared = NewCursor("Orders");
  // This cursor is never opened, so it does not clash with c; the check fails because exclusive
  // access was not asked for.
  EXPECT_EQ(RaisedCode([&] { shared->CheckExclusive(); }), CORVANE_NEEDEXCLACCESS);
}

TEST_F(DataCursor, AutoIncrementAndRecordIDsGoThroughTheTable) {
  TDataTableCreateParams params;
  // One below the largest int32_t, so the first number handed out is 2147483647 and the next wraps
  // round to 1.
  params.NewLastAutoIncID = 2147483646;
  MakeTable("Orders", params);
  auto c = NewCursor("Orders");
  c->OpenCursor();
  for (int32_t expected : {2147483647, 1}) {
    std::vector<uint8_t> r(c->RecordSize());
    c->InitRecord(r.data());
    // With false the next number goes into the record; the call with true below makes it the
    // table's last one. The second pass gets 1 because the first pass stored 2147483647.
    c->SetAutoIncFields(r.data(), false);
    int32_t id = 0;
    bool blank = true;
    c->GetField(1, r.data(), &id, blank);
    EXPECT_EQ(id, expected);
    c->SetAutoIncFields(r.data(), true);
    EXPECT_EQ(c->LastAutoIncID(), expected);
    EXPECT_EQ(Session->SessionLastAutoInc(), expected);
  }
  std::vector<uint8_t> r(c->RecordSize());
  c->InitRecord(r.data());
  // A number already in the record is respected: 500 is above the last value, 1, and so becomes
  // the new last value.
  int32_t larger = 500;
  c->PutField(1, r.data(), &larger);
  c->SetAutoIncFields(r.data(), true);
  EXPECT_EQ(c->LastAutoIncID(), 500);
  c->SetRecordID(r.data(), false);
  // No record was ever appended, so the first RecordID is 1.
  EXPECT_EQ(TCursorFields::GetRecordID(r.data()), 1);
  c->SetRecordID(r.data(), true);
  EXPECT_EQ(c->LastRecordID(), 1);
}

TEST_F(DataCursor, HeaderPropertiesOfAClosedCursorComeFromTheFile) {
  TDataTableCreateParams params;
  params.NewUserMajorVersion = 3;
  params.NewUserMinorVersion = 7;
  params.NewDescription = "Ordini del cantiere";
  params.NewIndexPageSize = 8192;
  params.NewBlobBlockSize = 1024;
  MakeTable("Orders", params);
  const std::string file = Folder / "Orders.dat";
  TDataHeader stored;
  {
    std::vector<uint8_t> bytes = FileBytes(file);
    ASSERT_GE(bytes.size(), kDataHeaderSize);
    // Decodes the header straight from the file's bytes, to have a value to compare that did not
    // come through the cursor.
    ReadDataHeader(bytes.data(), stored);
  }
  auto c = NewCursor("Orders");
  EXPECT_EQ(c->UserMajorVersion(), 3);
  EXPECT_EQ(c->UserMinorVersion(), 7);
  EXPECT_EQ(c->Description(), "Ordini del cantiere");
  EXPECT_EQ(c->IndexPageSize(), 8192);
  // The usable part of a page is smaller than the page: 8192 - 13 leaves 8179 bytes, and a BLOB
  // block of 1024 - 18 leaves 1006.
  EXPECT_EQ(c->IndexPageBufferSize(), 8192 - 13);
  EXPECT_EQ(c->BlobBlockBufferSize(), 1024 - 18);
  EXPECT_EQ(c->VersionNum(), "4.00");
  EXPECT_FALSE(c->Encrypted());
  EXPECT_DOUBLE_EQ(c->LastUpdated(), stored.LastUpdated + 693594);
  const TDateTime closed = c->LastUpdated();
  c->OpenCursor();
  EXPECT_EQ(c->UserMinorVersion(), 7);
  // Opening the table must not alter its update time, and both routes must give the same value.
  EXPECT_DOUBLE_EQ(c->LastUpdated(), closed);
  EXPECT_GT(c->GetTableSize(), 0);
  c->CloseCursor(true);
  // Unlike the header properties, the size is 0 for a closed cursor, although the file is still
  // there.
  EXPECT_EQ(c->GetTableSize(), 0);

  // A file signed by another engine.
  std::vector<uint8_t> bytes = FileBytes(file);
  // XOR with 0xFF flips every bit, so the byte is sure to differ from the one stored.
  bytes[9] ^= 0xFF;
  PutFileBytes(file, bytes);
  try {
    // The cursor is closed, so this goes back to the changed file; a value kept from the earlier
    // reads would hide the damage.
    c->UserMinorVersion();
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_STREQ(e.what(), "Corvane Engine Error # 12036 The table or backup file 'Orders' is not valid");
  }
}

TEST_F(DataCursor, AClosedEncryptedTableWithoutItsPasswordRaises10498) {
  Session->AddPassword("segreto");
  TDataTableCreateParams params;
  params.NewEncrypted = true;
  params.NewPassword = "segreto";
  MakeTable("Secret", params);
  auto c = NewCursor("Secret");
  EXPECT_EQ(c->Password(), "segreto");
  // The cursor is closed and has to prove the password again on the next read, so the earlier
  // success does not help it.
  Session->DeletePassword("segreto");
  int asked = 0;
  Session->SetPasswordCallback(&asked, [](void* data) {
    ++*static_cast<int*>(data);
    // Declining ends the matter: the callback is asked once and the read then raises.
    return false;
  });
  try {
    c->Encrypted();
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_NOTSUFFTABLERIGHTS);
    EXPECT_STREQ(e.what(),
                 "Corvane Engine Error # 10498 Insufficient rights to the table 'Secret', a password is required");
  }
  EXPECT_EQ(asked, 1);
}

TEST_F(DataCursor, GuardsAndCallbacksOfTheCursor) {
  MakeTable("Orders");
  auto c = NewCursor("Orders");
  c->SetReadOnly(true);
  EXPECT_EQ(RaisedCode([&] { c->CheckNotReadOnly(); }), CORVANE_OSEACCES);
  // A cursor is counted by its directory from construction, before it is opened, and leaves the
  // count when it is destroyed.
  EXPECT_EQ(Directory->DataCursorCount(), 1u);
  std::vector<std::string> lines;
  c->SetLogCallback(&lines, [](void* d, const std::string& m) { static_cast<std::vector<std::string>*>(d)->push_back(m); });
  c->DoLog("one");
  c->OpenCursor();
  c->CloseCursor(true);  // closing clears the callbacks
  c->DoLog("two");
  EXPECT_EQ(lines, std::vector<std::string>{"one"});
  c.reset();
  EXPECT_EQ(Directory->DataCursorCount(), 0u);
}

}  // namespace
}  // namespace corvane
