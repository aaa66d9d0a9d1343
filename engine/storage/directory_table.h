// TDirectoryTable: what a database directory asks of a shared table it
// lists. The shared table class (data_table.h) implements it; the directory
// creates its tables through a TDataTableFactory (by default the shared
// table class), keeps them sorted by name, and drives their opens, closes,
// renames, deletes, transactions and backups through this interface only.
//
// Threads: used by the thread of the directory's session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"

namespace corvane {

class TDataDirectory;
class TDataDirectoryBase;
class TEngineFile;

// The description of a new table, as CreateDataTable receives it.
struct TDataTableCreateParams {
  int32_t NewLocaleID = 0;
  uint16_t NewUserMajorVersion = 0;
  uint16_t NewUserMinorVersion = 0;
  bool NewEncrypted = false;
  std::string NewPassword;
  std::string NewDescription;
  int32_t NewIndexPageSize = 4096;
  int32_t NewBlobBlockSize = 512;
  int32_t NewLastAutoIncID = 0;
  std::vector<TFieldDefinition> FieldDefinitions;
  // Position 0 the primary index, then the secondary indexes in order.
  std::vector<TIndexDefinition> IndexDefinitions;
  bool UseTemporaryFlag = false;
  bool IsResultSet = false;
};

class TDirectoryTable {
 public:
  virtual ~TDirectoryTable() = default;

  // Without path or extension; SetTableName re-names the object only.
  virtual const std::string& TableName() const = 0;
  virtual void SetTableName(const std::string& value) = 0;
  // The name for messages.
  virtual std::string ProperTableName() const = 0;

  // Opens not yet closed, system opens excluded.
  virtual uint16_t UseCount() const = 0;
  virtual void IncClientUseCount() = 0;
  // Never below 0.
  virtual void DecClientUseCount() = 0;
  virtual bool InTransaction() const = 0;
  virtual bool Exclusive() const = 0;
  virtual void SetExclusive(bool value) = 0;
  virtual void SetTemporary(bool value) = 0;
  virtual void SetReadOnly(bool value) = 0;

  // A failed open leaves the table closed with its use count restored.
  virtual void OpenTable(bool SystemOpen, bool DoHeaderChecks) = 0;
  virtual void CloseTable(bool FreeIfTemporary, bool SystemOpen) = 0;
  // The table is then open with one use; a failure leaves no files.
  virtual void CreateTable(const TDataTableCreateParams& params) = 0;
  virtual void DeleteTable() = 0;
  // The files move to new_directory's folder under new_table_name (with
  // the backup extensions when backup_extensions).
  virtual void RenameTable(const TDataDirectoryBase& new_directory,
                           const std::string& new_table_name, bool backup_extensions) = 0;
  // Nothing by default.
  virtual void Reset() {}

  // The table's id in the directory's lock file; 0 without a lock entry
  // (exclusive or read-only tables).
  virtual int32_t LockTableID() const = 0;
  // The table's part of a transaction. restricted: the table takes its own
  // transaction byte; otherwise the directory holds the transaction range.
  virtual void StartTransaction(bool restricted) = 0;
  virtual void CommitTransaction(bool ForceFlush, bool ReleaseLocks) = 0;
  virtual void RollbackTransaction() = 0;

  // For backups: the number of BLOB fields (the BLOB file exists only with
  // one or more) and the open files.
  virtual uint16_t BlobFieldCount() const = 0;
  virtual TEngineFile& DataFile() const = 0;
  virtual TEngineFile& IndexFile() const = 0;
  virtual TEngineFile& BlobFile() const = 0;
};

// Makes the table object of a directory for a name (no path, no extension)
// and the name shown in its messages (empty: the table name).
using TDataTableFactory = std::unique_ptr<TDirectoryTable> (*)(TDataDirectory& owner,
                                                               const std::string& table_name,
                                                               const std::string& error_table_name);

}  // namespace corvane
