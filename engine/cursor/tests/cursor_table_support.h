// Real shared tables for the cursor tests: a directory on a fresh folder
// whose table objects are TDataTable, listed by the directory through its
// table interface. The adapter only forwards; every behaviour is the
// shared table's own.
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

class TDirectorySharedTable : public TDataTable, public TDirectoryTable {
 public:
  TDirectorySharedTable(TDataDirectory& owner, const std::string& table_name, const std::string& error_table_name)
      : TDataTable(owner, owner.Locks()), FOwner(owner) {
    TDataTable::SetTableName(table_name);
    TDataTable::SetErrorTableName(error_table_name);
  }
  static std::unique_ptr<TDirectoryTable> Make(TDataDirectory& owner, const std::string& table_name,
                                               const std::string& error_table_name) {
    return std::make_unique<TDirectorySharedTable>(owner, table_name, error_table_name);
  }

  const std::string& TableName() const override { return TDataTable::TableName(); }
  void SetTableName(const std::string& value) override { TDataTable::SetTableName(value); }
  std::string ProperTableName() const override { return TDataTable::ProperTableName(); }
  uint16_t UseCount() const override { return TDataTable::UseCount(); }
  void IncClientUseCount() override { TDataTable::IncClientUseCount(); }
  void DecClientUseCount() override { TDataTable::DecClientUseCount(); }
  bool InTransaction() const override { return TDataTable::InTransaction(); }
  bool Exclusive() const override { return TDataTable::Exclusive(); }
  void SetExclusive(bool value) override { TDataTable::SetExclusive(value); }
  void SetTemporary(bool value) override { TDataTable::SetTemporary(value); }
  void SetReadOnly(bool value) override { TDataTable::SetReadOnly(value); }
  void OpenTable(bool system_open, bool do_header_checks) override {
    TDataTable::OpenTable(system_open, do_header_checks);
  }
  void CloseTable(bool free_if_temporary, bool system_open) override {
    TDataTable::CloseTable(free_if_temporary, system_open);
  }
  void CreateTable(const TDataTableCreateParams& p) override {
    TTableHeaderSettings s;
    s.LocaleID = p.NewLocaleID;
    s.UserMajorVersion = p.NewUserMajorVersion;
    s.UserMinorVersion = p.NewUserMinorVersion;
    s.Encrypted = p.NewEncrypted;
    s.Password = p.NewPassword;
    s.Description = p.NewDescription;
    s.IndexPageSize = p.NewIndexPageSize;
    s.BlobBlockSize = p.NewBlobBlockSize;
    s.LastAutoIncID = p.NewLastAutoIncID;
    TIndexDefinitions indexes{};
    uint8_t secondary = 0;
    for (size_t i = 0; i < p.IndexDefinitions.size() && i <= kMaxSecondaryIndexes; ++i) indexes[i] = p.IndexDefinitions[i];
    if (p.IndexDefinitions.size() > 1) secondary = uint8_t(p.IndexDefinitions.size() - 1);
    if (p.IndexDefinitions.empty()) indexes[0] = AutoPrimaryIndexDefinition();
    indexes[kTextIndexPos] = NewTextIndexDefinition();
    TDataTable::CreateTable(s, p.FieldDefinitions, secondary, indexes, p.UseTemporaryFlag, p.IsResultSet);
  }
  void DeleteTable() override { TDataTable::DeleteTable(); }
  void RenameTable(TDataDirectory& new_directory, const std::string& new_table_name,
                   bool backup_extensions) override {
    TDataTable::RenameTable(new_directory, new_table_name, backup_extensions);
  }
  void Reset() override { TDataTable::Reset(); }
  int32_t LockTableID() const override { return DataTableLocks() ? DataTableLocks()->TableID() : 0; }
  void StartTransaction() override { TDataTable::StartTransaction(FOwner.RestrictedTransaction()); }
  void CommitTransaction(bool force_flush, bool release_locks) override {
    TDataTable::CommitTransaction(force_flush, release_locks);
  }
  void RollbackTransaction() override { TDataTable::RollbackTransaction(); }
  uint32_t BlobFieldCount() const override { return TDataTable::BlobFieldCount(); }
  TEngineFile& DataFile() override { return TDataTable::DataFile(); }
  TEngineFile& IndexFile() override { return TDataTable::IndexFile(); }
  TEngineFile& BlobFile() override { return TDataTable::BlobFile(); }

 private:
  TDataDirectory& FOwner;
};

// An engine with quick lock retries, a session, a folder and a directory
// on it whose tables are shared tables.
class CursorTableTest : public testing::Test {
 protected:
  CursorTableTest() {
    Session = Engine.Engine.StartDataSession();
    Session->SetLockRetries(2);
    Session->SetLockWait(1);
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Tables", Folder.Path(), false, false, false));
    Directory->SetDataTableFactory(&TDirectorySharedTable::Make);
  }

  // Orders: ID auto-increment, Name string of 20, Amount integer.
  static std::vector<TFieldDefinition> OrderFields() {
    return Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Name", dtString, 20),
                   Field(3, "Amount", dtInteger)});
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
  TLockEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
};

}  // namespace corvane
