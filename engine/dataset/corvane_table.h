// TCorvaneTable: the dataset component over one engine table, named by
// TableName inside the database or folder of DatabaseName. It opens a
// cursor on the table, chooses the active index (by name or by fields),
// positions by key, restricts the rows to a key range (set by the caller or
// by a master dataset through MasterSource and MasterFields) and reads the
// table's header while closed. It also creates, restructures and maintains
// the table (corvane_table_maintenance.cpp).
//
// While closed, an operation that needs the table works through a private
// cursor that lives only for the call: header getters and Exists never
// open or lock the table. Every such cursor and every database-use flag is
// released on all paths.
//
// FieldDefs and IndexDefs are the table's own engine definitions; the
// dataset's platform definitions stay reachable as TDataSet::FieldDefs().
//
// Threads: a table belongs to its session's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/cursor_callbacks.h"
#include "engine/dataset/corvane_db_dataset.h"
#include "engine/dataset/corvane_defs.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/stream.h"
#include "engine/storage/date_time.h"
#include "engine/storage/index_header.h"

namespace corvane {

inline constexpr const char* SNoTableName = "Missing table name";
inline constexpr const char* STableMismatch = "Source and destination tables are incompatible";
inline constexpr const char* SOnePrimaryIndex = "Only one primary index allowed per table";
inline constexpr const char* STooManyIndexDefs = "Too many index definitions (at most %s)";
inline constexpr const char* STooManyFieldDefs = "Too many field definitions (at most %s)";
inline constexpr const char* SCorvaneEngineVersion = "4.44 Build 3";

// Reasons a table holds its database besides an open cursor.
inline constexpr int dbfTable = 1;
inline constexpr int dbfFieldList = 2;
inline constexpr int dbfIndexList = 3;

// The engine's definition arrays: fields at 0..1023, indexes at 0 (primary),
// 1..30 (secondary) and 31 (full text).
inline constexpr int kMaxTableFieldDefs = 1024;
inline constexpr int kMaxTableIndexDefs = 31;

class TCorvaneTable : public TCorvaneDBDataSet {
 public:
  explicit TCorvaneTable(TComponent* AOwner);
  ~TCorvaneTable() override;

  // ---- names and open flags
  const std::string& TableName() const { return FTableName; }
  // "\" is read as "/". A name holding a folder puts the folder (ending in
  // "/") into DatabaseName and the last part into TableName. REQUIRES:
  // closed, unless the name is the current one.
  void SetTableName(const std::string& Value);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  std::string EngineVersion() const { return SCorvaneEngineVersion; }
  bool StoreDefs = false;

  // ---- the table's own definitions
  TCorvaneFieldDefs& FieldDefs() { return *FFieldDefs; }
  TCorvaneIndexDefs& IndexDefs() { return *FIndexDefs; }
  // Refreshes IndexDefs, then lists their names.
  void GetIndexNames(std::vector<std::string>& List);

  // ---- index selection
  std::string IndexName() const { return FFieldsIndex ? std::string() : FIndexName; }
  void SetIndexName(const std::string& Value) { SwitchIndex(Value, false); }
  std::string IndexFieldNames() const { return FFieldsIndex ? FIndexName : std::string(); }
  void SetIndexFieldNames(const std::string& Value) { SwitchIndex(Value, !Value.empty()); }

  // ---- master and detail
  TDataSource* MasterSource() const { return FMasterLink.DataSource(); }
  // Raises "Circular data links are not allowed" for a source that follows
  // this table.
  void SetMasterSource(TDataSource* Value);
  const std::string& MasterFields() const { return FMasterLink.FieldNames(); }
  void SetMasterFields(const std::string& Value);
  TDataSource* DataSource() const override { return MasterSource(); }
  // The master's fields named by MasterFields and the fields of the active
  // index, both cleared first.
  void GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields);

  // ---- keys
  void SetKey() { SetKeyBuffer(kiLookup, true); }
  void EditKey() { SetKeyBuffer(kiLookup, false); }
  // False on a miss: no move and no AfterScroll.
  bool GotoKey();
  void GotoNearest();
  // Values go to the leading fields of the active index in order.
  bool FindKey(const std::vector<TVariant>& KeyValues);
  void FindNearest(const std::vector<TVariant>& KeyValues);

  // ---- ranges over the active index
  void SetRangeStart() { SetKeyBuffer(kiRangeStart, true); }
  void SetRangeEnd() { SetKeyBuffer(kiRangeEnd, true); }
  void EditRangeStart() { SetKeyBuffer(kiRangeStart, false); }
  void EditRangeEnd() { SetKeyBuffer(kiRangeEnd, false); }
  // Moves to the first row only when the range changed.
  void ApplyRange();
  // Resynchronises only when a range was in effect.
  void CancelRange();
  void SetRange(const std::vector<TVariant>& StartValues, const std::vector<TVariant>& EndValues);
  bool Ranged() const;

  // This table onto Table's current record. REQUIRES: open; both name the
  // same table of the same database ("Source and destination tables are
  // incompatible").
  void GotoCurrent(TCorvaneTable& Table);

  // ---- locks (REQUIRES: open; nothing, or false, without a cursor)
  void LockTable();
  void UnlockTable();
  bool TableIsLocked();
  bool RecordIsLocked();
  bool LockSemaphore(int32_t Value);
  bool UnlockSemaphore(int32_t Value);

  // ---- the table's header: the open cursor, else an unopened cursor that
  // reads the header file without opening or locking the table
  bool Exists();
  std::string FullTableName();
  int64_t TableSize();
  int32_t PhysicalRecordCount();
  std::string VersionNum();
  uint16_t UserMajorVersion();
  uint16_t UserMinorVersion();
  int32_t LocaleID();
  bool Encrypted();
  std::string Password();
  std::string Description();
  TDateTime LastUpdated();
  int32_t IndexPageSize();
  int32_t BlobBlockSize();
  int32_t LastAutoIncValue();
  std::string TextIndexFields();
  const std::vector<std::string>& TextIndexStopWords();
  std::string TextIndexSpaceChars();
  std::string TextIndexIncludeChars();

  // ---- creation and maintenance (corvane_table_maintenance.cpp)
  // REQUIRES: closed. The table from FieldDefs (or the dataset's fields)
  // and IndexDefs; the one primary index goes first, none gives the
  // engine's RecordID primary. More than 1024 fields or 31 indexes, or two
  // primary indexes, are refused before any file is made.
  void CreateTable(int32_t NewLocaleID = 0, uint16_t NewUserMajorVersion = 1, uint16_t NewUserMinorVersion = 0,
                   bool NewEncrypted = false, const std::string& NewPassword = "",
                   const std::string& NewDescription = "", int32_t NewIndexPageSize = 4096,
                   int32_t NewBlobBlockSize = 512, int32_t NewLastAutoIncValue = -1,
                   const std::string& NewTextIndexFields = "",
                   const std::vector<std::string>* NewTextIndexStopWords = nullptr,
                   const std::string& NewTextIndexSpaceChars = "", const std::string& NewTextIndexIncludeChars = "");
  // REQUIRES: closed. Existing fields keep their numbers (and data); a
  // field numbered 0 gets the next number after the highest.
  // False when OnDataLost stopped the rebuild: the table is unchanged.
  bool AlterTable(int32_t NewLocaleID = 0, uint16_t NewUserMajorVersion = 1, uint16_t NewUserMinorVersion = 0,
                  bool NewEncrypted = false, const std::string& NewPassword = "",
                  const std::string& NewDescription = "", int32_t NewIndexPageSize = 4096,
                  int32_t NewBlobBlockSize = 512, int32_t NewLastAutoIncValue = -1,
                  const std::string& NewTextIndexFields = "",
                  const std::vector<std::string>* NewTextIndexStopWords = nullptr,
                  const std::string& NewTextIndexSpaceChars = "", const std::string& NewTextIndexIncludeChars = "",
                  bool SuppressBackups = false);
  // False when a data-lost handler stopped the rebuild (the table unchanged).
  bool AddIndex(const std::string& Name, const std::string& Fields, const TIndexOptions& Options,
                const std::string& DescFields = "", TIndexCompression Compression = icNone,
                bool NoKeyStatistics = false);
  void DeleteIndex(const std::string& Name);
  void DeleteAllIndexes();
  void EmptyTable();
  void DeleteTable();
  void RenameTable(const std::string& NewTableName);
  void CopyTable(const std::string& NewDatabaseName, const std::string& NewTableName, bool CopyData = true);
  void OptimizeTable(const std::string& OptimizeIndexName = "", bool SuppressBackups = false);
  bool VerifyTable();
  bool RepairTable(bool ForceIndexRebuild = false);
  void UpgradeTable();

  // ---- transfers (corvane_table_transfers.cpp, through the dataset's
  // transfer routines): the open cursor, else a private shared one. Import and LoadFromStream append to the table.
  // Without a field list every field is a column; an import column whose
  // name the table lacks is skipped, an export one raises the engine's error.
  uint32_t ImportTable(const std::string& FileToImport, char Delimiter, bool ReadHeaders,
                       const std::vector<std::string>* FieldsToImport, const std::string& DateFormat,
                       const std::string& TimeFormat, char DecSeparator);
  uint32_t ExportTable(const std::string& ExportToFile, char Delimiter, bool WriteHeaders,
                       const std::vector<std::string>* FieldsToExport, const std::string& DateFormat,
                       const std::string& TimeFormat, char DecSeparator);
  void LoadFromStream(TStream& SourceStream);
  // DestStream's content is replaced by the image of the table's records.
  void SaveToStream(TStream& DestStream);

  // ---- provider support (corvane_table_provider.cpp)
  std::string PSGetTableName() override { return FTableName; }
  // A non-empty text becomes TableName.
  void PSSetCommandText(const std::string& CommandText) override;
  // IndexDefs refreshed and copied.
  std::unique_ptr<TIndexDefs> PSGetIndexDefs(const TIndexOptions& IndexTypes) override;
  // The index of IndexName, else of IndexFieldNames, else the first primary,
  // else the first unique one, each only when all its fields are fields of
  // the dataset.
  std::unique_ptr<TIndexDefs> PSGetDefaultOrder() override;
  // The fields marked pfInKey; when none, those of the first unique index
  // whose fields the dataset all has.
  std::string PSGetKeyFields() override;
  // Parameters make a range: each sets the field of its name, an unnamed
  // one the index field of its place, at both ends. None cancels the
  // range. Then the cursor refreshes.
  void PSSetParams(const TCorvaneParams* Params) override;

  // ---- the table's hooks into the dataset layer
  void AddFieldDefinition(uint16_t FieldNum, const std::string& Name, uint8_t Compression, uint8_t CharCase,
                          const std::string& Description, const std::string& Minimum, const std::string& Maximum,
                          const std::string& Default, bool Required, uint16_t Size, TFieldType DataType) override;
  void UpdateIndexDefs() override;
  void SuspendFilters() override;
  void RestoreFilters() override;

 protected:
  TDataCursor* CreateHandle() override;
  void DestroyHandle() override;
  void ClearFieldDefinitions() override;
  void ApplyIndexSelection() override;
  void InternalInitFieldDefs() override;
  void DataEventHook(TDataEvent Event, intptr_t Info) override;
  bool GetCanModify() override;
  void DoOnNewRecord() override;

 private:
  class TFlagScope;
  class TTemporaryCursor;
  class TCallbackScope;
  struct TDefinitionArrays;

  // A new cursor on the database's directory with the table's name and
  // the given flags; opened only when Open.
  std::unique_ptr<TDataCursor> NewTableCursor(bool Open, bool Exclusive, bool ReadOnly);
  std::string ResolveIndexName(const std::string& Value, bool ByFields);
  void SwitchIndex(const std::string& Value, bool ByFields);
  // Leaves edit mode, runs BeforeScroll and seeks the lookup key; the
  // cursor's answer (false without a cursor).
  bool SeekLookupKey(bool SoftSeek);
  void MasterChanged();
  void MasterDisabled();
  void ApplyMasterRange();
  // The master link's field values into the range-start buffer, copied to
  // the range-end buffer.
  void SetKeyFieldsFromList();
  // The index definition the engine reports at Position as IndexDefs holds it.
  void AddIndexDefFromEngine(const TIndexDefinition& Definition, int Position);
  std::string KeyFieldNames(const TIndexDefinition& Definition, bool DescendingOnly) const;
  // Definition's fields are all fields of the dataset.
  bool HasAllFieldsOf(const TIndexDef* Definition);
  // A header value from the open cursor or an unopened temporary one.
  template <class TGetter>
  auto ReadHeader(TGetter Getter);

  // ---- maintenance internals (corvane_table_maintenance.cpp)
  void FillFieldDefsFromFields();
  void CheckDefinitionCounts() const;
  // The field and index definition arrays the engine takes; the primary
  // item moves first in IndexDefs. Alter keeps the field numbers.
  void BuildDefinitions(TDefinitionArrays& Arrays, bool Alter, const std::string& TextIndexFields);
  TIndexDefinition BuildIndexDefinition(const std::string& Name, const std::string& Fields,
                                        const TIndexOptions& Options, const std::string& DescFields,
                                        TIndexCompression Compression, bool NoKeyStatistics) const;

  std::unique_ptr<TCorvaneFieldDefs> FFieldDefs;
  std::unique_ptr<TCorvaneIndexDefs> FIndexDefs;
  TMasterDataLink FMasterLink;
  bool FAddingTableDef = false, FClearingTableDef = false;
  bool FExclusive = false, FReadOnly = false, FFieldsIndex = false;
  std::string FTableName, FIndexName;
  std::vector<std::string> FTempStopWords;
  TDataSource* FSaveMasterSource = nullptr;
  std::string FSaveMasterFields;
};

}  // namespace corvane
