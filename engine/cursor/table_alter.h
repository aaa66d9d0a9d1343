// TTableAlter: gives an existing table a new structure (settings, field
// definitions, index definitions, full-text parameters) for
// TDataCursor::AlterTable, in one of three ways:
//   - rebuild, when the record layout or a physical setting changes: a new
//     table is made in the work directory, every record is copied into it
//     with its values converted, and the new files replace the old ones
//     (TTableFileSwap);
//   - index rebuild, when only indexes or full-text settings change: the
//     changed indexes are emptied and rebuilt in place over a copy of the
//     index file that brings it back on a stop or a failure;
//   - update in place, for descriptions, names and header values.
//
// Values and records that cannot be carried over are reported to the
// cursor's data-lost hook. Without a hook a lost record (causes 0 to 2)
// stops the work with the table unchanged and raises the error behind it,
// while a dropped field or an unconvertible value (causes 3 and 4) goes on.
// Records discarded by an index rebuild leave the table only once the whole
// scan has completed, so a stop never leaves half of the work done.
//
// Threads: the cursor's thread; the cursor is used by nothing else
// meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cursor/cursor_callbacks.h"
#include "engine/storage/data_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"
#include "engine/storage/text_utils.h"

namespace corvane {

class TDataCursor;
class TDataDirectory;

// What AlterTable is given: the table's new settings and definitions.
struct TAlterTableParams {
  int32_t NewLocaleID = 0;
  uint16_t NewUserMajorVersion = 1;
  uint16_t NewUserMinorVersion = 0;
  bool NewEncrypted = false;
  std::string NewPassword;
  std::string NewDescription;
  // Each rounded up to a multiple of 8 before the checks.
  int32_t NewIndexPageSize = 4096;
  int32_t NewBlobBlockSize = 512;
  // -1 keeps the table's value.
  int32_t NewLastAutoIncID = -1;
  // Absent keeps the table's list; an empty set keeps the table's set.
  std::optional<std::vector<std::string>> NewTextIndexStopWords;
  TCharSet NewTextIndexSpaceChars;
  TCharSet NewTextIndexIncludeChars;
  bool SuppressBackups = false;
  // A remote session's server sends these callbacks; locally the cursor's
  // hooks are used whenever they are set.
  bool SendProgress = false;
  bool SendDataLost = false;
  // In their new order; a field that continues an old one carries its
  // FieldNum, a number no old field has makes a new field.
  std::vector<TFieldDefinition> FieldDefinitions;
  uint8_t NumberOfIndexes = 0;
  // 0 the primary index, 1 to NumberOfIndexes the secondary ones, 31 the
  // full-text index.
  TIndexDefinitions IndexDefinitions{};
};

enum class TAlterWay : uint8_t { awInPlace, awIndexRebuild, awRebuild };

// Points of an alteration at which a test can make it fail (the hook
// throws).
enum class TAlterStep : uint8_t {
  asRecordsCopied,    // rebuild: the new table is complete in the work directory
  asNewFilesBeside,   // rebuild: the new files stand beside the old ones
  asOldFilesAside,    // rebuild: the old files have been moved aside
  asIndexesRebuilt,   // index rebuild: every changed index is built, nothing written yet
};
using TAlterFaultHook = std::function<void(TAlterStep)>;

class TTableAlter {
 public:
  // REQUIRES: Cursor outlives this object.
  TTableAlter(TDataCursor& Cursor, TAlterTableParams Params);
  ~TTableAlter();
  TTableAlter(const TTableAlter&) = delete;
  TTableAlter& operator=(const TTableAlter&) = delete;

  // For tests only: called at each TAlterStep.
  void SetFaultHook(TAlterFaultHook Hook) { FFaultHook = std::move(Hook); }

  // The whole alteration; the cursor is closed again at the end. Raises
  // 10031 for an open cursor, 10253 for a shared one, 11013 for a
  // read-only one and the definition errors, all before anything changes.
  // False when the data-lost hook answered stop: the table is then as it
  // was before the call.
  bool Run();
  // The way the last Run chose.
  TAlterWay Way() const { return FWay; }

 private:
  class TLossReports;

  void CheckAndNormalise();
  void OpenWorkDirectory();
  void LoadTextParams();
  TAlterWay ChooseWay();
  bool TableSettingsChanged();
  bool IndexesChanged();
  bool TextIndexChanged();
  TTableHeaderSettings HeaderSettings() const;
  void WriteDefinitionsInPlace();
  void Fault(TAlterStep Step) const;

  // table_alter_rebuild.cpp
  bool Rebuild();
  // A remote cursor's peer alters the table: everything checked here goes
  // in one request.
  bool RunRemote();
  bool CopyRecords(TDataCursor& Target, TLossReports& Reports);
  // False when a report answered stop.
  bool CopyField(TDataCursor& Target, const TFieldDefinition& From, const TFieldDefinition& To,
                 uint8_t* Image, uint8_t* NewRecord, TLossReports& Reports);
  void RenumberFieldsAndKeys(TDataTable& Table) const;

  // table_alter_indexes.cpp
  bool RebuildIndexes();
  void ApplyIndexChanges(std::array<bool, kIndexPositions>& Changed, bool& TextChanged);
  // False when a report answered stop; Discards receives the records to
  // take out of the table.
  bool ScanRecords(const std::array<bool, kIndexPositions>& Changed, bool TextChanged,
                   std::vector<int32_t>& Discards, TLossReports& Reports);
  void AddRecordKeys(const std::array<bool, kIndexPositions>& Changed, bool TextChanged, const uint8_t* Image,
                     int32_t Number);

  TDataCursor& FCursor;
  TAlterTableParams FParams;
  TAlterFaultHook FFaultHook;
  TAlterWay FWay = TAlterWay::awInPlace;
  TDataDirectory* FWorkDirectory = nullptr;
  // The full-text parameters the table gets.
  std::vector<std::string> FStopWords;
  TCharSet FSpaceChars;
  TCharSet FIncludeChars;
  bool FTextParamsDiffer = false;
};

// Whether a field taken by position must be rebuilt: number, type, sizes,
// required flag, case, compression or the constraint texts (ignoring case)
// differ, or an integer becomes an auto-increment field.
bool FieldDefinitionChanged(const TFieldDefinition& Old, const TFieldDefinition& New);
// Whether an index must be rebuilt. Raises 9985 for a key field that names
// no new field. OldField and NewField look fields up by number.
bool IndexDefinitionChanged(const TIndexDefinition& Existing, const TIndexDefinition& New,
                            const TFieldLookup& OldField, const TFieldLookup& NewField,
                            const TErrorContext& Context);

}  // namespace corvane
