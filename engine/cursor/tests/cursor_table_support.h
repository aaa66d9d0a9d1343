// Real shared tables for the cursor tests: a directory on a fresh folder
// whose table objects are the engine's shared tables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/tests/lock_party.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_fields.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {

// An engine with quick lock retries, a session, a folder and a directory
// on it whose tables are shared tables. The session's private directory
// (result sets, rebuilds) is a folder of the test's own, so that its lock
// file goes with it instead of staying in the system's temporary folder.
class CursorTableTest : public testing::Test {
 protected:
  CursorTableTest() {
    Session = Engine.Engine.StartDataSession();
    Session->SetPrivateDirectory(PrivateFolder.Path());
    Session->SetLockRetries(2);
    Session->SetLockWait(1);
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Tables", Folder.Path(), false, false, false));
  }

  // Orders: ID auto-increment, Name string of 20, Amount integer.
  static std::vector<TFieldDefinition> OrderFields() {
    return Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Name", dtString, 20),
                   Field(3, "Amount", dtInteger)});
  }
  // An index over one integer field (5 key bytes, 4 more for the RecordID
  // tail of a non-unique index).
  static TIndexDefinition IntegerIndex(const char* name, uint16_t field, bool unique) {
    TIndexDefinition d;
    d.IndexName = name;
    d.KeyFieldCount = 1;
    d.KeyFields[0] = field;
    d.KeyUnique = unique;
    d.KeySize = unique ? 5 : 9;
    return d;
  }
  // Makes the table through the directory and closes it again.
  void MakeTable(const std::string& name, TDataTableCreateParams params = {}) {
    if (params.FieldDefinitions.empty()) params.FieldDefinitions = OrderFields();
    TDirectoryTable* table = Directory->CreateDataTable(name, params, false);
    Directory->CloseDataTable(table, false, false, false, false);
  }
  std::unique_ptr<TDataCursor> NewCursor(const std::string& name) {
    auto cursor = std::make_unique<TDataCursor>(*Directory);
    cursor->SetTableName(name);
    return cursor;
  }
  // A record appended through the cursor with every index kept.
  void Append(TDataCursor& cursor, int32_t amount) {
    std::vector<uint8_t> record(cursor.RecordSize());
    cursor.InitRecord(record.data());
    cursor.PutField(3, record.data(), &amount);
    cursor.AppendRecord(record.data());
  }

  TTestFolder Folder;
  TTestFolder PrivateFolder;
  TLockEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
};

}  // namespace corvane
