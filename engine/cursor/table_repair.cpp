// The cursor's verify and repair entry point, and the phases of the walk
// around the record pass: start and completion lines, the file headers,
// the full-text parameters and the header counters.
#include "engine/cursor/table_repair.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/date_format.h"
#include "engine/storage/date_time.h"
#include "engine/storage/engine_hooks.h"
#include "engine/storage/locale_settings.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record_image.h"
#include "engine/storage/sql_text.h"
#include "engine/storage/string_list.h"

namespace corvane {

namespace {

std::string NowText() { return FormatDateTimeText("ddddd tt", Now(), CurrentLocaleSettings()); }

// Every stored field lies inside the record, after its prefix: the record
// pass may read the fields of every record.
bool RecordLayoutUsable(const TDataCursor& Cursor) {
  const uint16_t size = Cursor.PhysicalRecordSize();
  if (size < kRecordPrefixSize) return false;
  for (uint16_t pos = 1; pos <= Cursor.PhysicalFieldCount(); ++pos) {
    const TFieldDefinition* field = Cursor.GetPhysicalFieldDefinitionByPos(pos);
    if (field == nullptr) return false;
    if (field->ExpressionField || IsPseudoField(*field)) continue;
    if (field->Offset < kRecordPrefixSize || uint32_t(field->Offset) + 1u + field->DataSize > size) return false;
    if (field->DataType == dtBlob && field->DataSize < 8) return false;
  }
  return true;
}

}  // namespace

bool TDataCursor::RepairTable(bool VerifyOnly, bool FixBlobSignatures, bool SendProgress, bool SendLog,
                              bool ForceIndexRebuild, bool RecoverDeletedRecords) try {
  CheckTransaction();
  CheckNotOpen();
  CheckExclusive();
  if (!VerifyOnly) CheckNotReadOnly();
  // The peer is not told to recover deleted records.
  if (FRemote) return FRemote->RepairTable(FTableName, VerifyOnly, FixBlobSignatures, SendProgress, SendLog,
                                           ForceIndexRebuild);
  // Closing forgets the callbacks; the caller's stay set afterwards.
  const TCursorCallbacks callbacks = *this;
  TReleaseGuard finish([this, callbacks] {
    FRepairing = false;
    static_cast<TCursorCallbacks&>(*this) = callbacks;
  });
  FRepairing = true;
  OpenCursor();
  TReleaseGuard close([this] { CloseCursor(false); });
  static_cast<TCursorCallbacks&>(*this) = callbacks;
  TTableRepair walk(*this, {.VerifyOnly = VerifyOnly,
                            .FixBlobSignatures = FixBlobSignatures,
                            .SendProgress = SendProgress,
                            .SendLog = SendLog,
                            .ForceIndexRebuild = ForceIndexRebuild || RecoverDeletedRecords,
                            .RecoverDeletedRecords = RecoverDeletedRecords});
  const bool valid = walk.Run();
  close.Release();
  finish.Release();
  return valid;
} CORVANE_MEMORY_ERRORS

TTableRepair::TTableRepair(TDataCursor& Cursor, const TRepairOptions& Options)
    : FCursor(Cursor),
      FOptions(Options),
      FCallbacks(Cursor),
      FProgressStep(Cursor.DataDirectory().DataSession().ProgressPercent()) {}

TDataTable& TTableRepair::Table() const { return *FCursor.DataTable(); }

void TTableRepair::Reopen() {
  FCursor.CloseCursor(false);
  FCursor.OpenCursor();
  static_cast<TCursorCallbacks&>(FCursor) = FCallbacks;
}

// --- Reporting ---

void TTableRepair::Log(const std::string& Line) const {
  if (FOptions.SendLog) FCursor.DoLog(Line);
}

void TTableRepair::LogFinding(const std::string& Line) const {
  Log(Repairing() ? Line + ", error fixed" : Line);
}

std::string TTableRepair::RecordText(uint32_t Number, int32_t RecordID) {
  return "physical record # " + std::to_string(Number) + " (logical record ID of " + std::to_string(RecordID) +
         ")";
}

void TTableRepair::StartPhase(const std::string& Step) {
  FPhaseStep = Step;
  FLastPercent = -1;
}

void TTableRepair::PhaseAt(int64_t Done, int64_t Total) {
  if (!FOptions.SendProgress || Total <= 0) return;
  const int percent = int(std::lround(double(Done) / double(Total) * 100.0));
  if (FLastPercent >= 0 && percent < FLastPercent + FProgressStep) return;
  FCursor.DoSteppedProgress(FPhaseStep, uint16_t(percent));
  FLastPercent = percent;
}

void TTableRepair::FinishPhase() {
  if (!FOptions.SendProgress || FLastPercent == 100) return;
  FCursor.DoSteppedProgress(FPhaseStep, 100);
  FLastPercent = 100;
}

// --- The walk ---

bool TTableRepair::Run() {
  const std::string what = Repairing() ? "Repair of table " : "Verification of table ";
  Log(what + FCursor.TableName() + " " + "started at " + NowText());
  CheckHeaders();
  CheckTextParams();
  FCursor.SelectIndex(kPhysicalOrderPos);
  if (RecordLayoutUsable(FCursor)) {
    RecordPass();
    IndexPass();
    if (IndexesRebuilt()) RebuildIndexes();
    CheckCounters();
  } else {
    // Field definitions that do not fit the record length cannot be read
    // record by record; the header findings stand for the table.
    FValid = false;
  }
  Log(what + FCursor.TableName() + " " + "completed at " + NowText());
  if (Repairing()) {
    FCursor.WriteTextIndexParams();
    Table().FlushBuffers(true, true, true, Table().HasBlobFile(), false);
  } else {
    // Nothing of a verify walk reaches the files: whatever a cache holds is
    // dropped and the headers read again before the close.
    try {
      Table().FreeBuffers(false, true, true);
    } catch (const ECorvaneEngineError&) {
      // The headers were readable at the open; the close writes nothing.
    }
  }
  return FValid;
}

void TTableRepair::CheckHeaders() {
  StartPhase(Repairing() ? "Repairing headers" : "Verifying headers");
  PhaseAt(0, 1);
  TDataCursor* log_to = FOptions.SendLog ? &FCursor : nullptr;
  Table().RepairHeaders(log_to, FOptions.VerifyOnly, FDataOk, FIndexOk, FBlobOk);
  FValid = FDataOk && FIndexOk && FBlobOk;
  CheckKeyLayouts();
  if (Repairing() && !FValid) {
    // The corrected headers and definitions are written, and the cursor
    // takes them over by opening the table again.
    Table().FlushBuffers(true, true, true, Table().HasBlobFile(), false);
    Table().DataFile().WriteFieldDefinitions();
    Table().IndexFile().WriteIndexDefinitions(true);
    Reopen();
  }
}

void TTableRepair::CheckKeyLayouts() {
  TDataTable& table = Table();
  const TFieldLookup lookup = [&table](uint16_t number) -> const TFieldDefinition* {
    return static_cast<const TDataTable&>(table).GetFieldDefinitionByNumber(number);
  };
  const int last = std::min<int>(table.IndexCount(), kMaxSecondaryIndexes);
  for (int pos = last; pos >= 0; --pos) {
    TIndexDefinition definition = table.GetIndexDefinition(uint8_t(pos));
    bool changed = false;
    if (definition.KeyCompressionType > kcFull) {
      // No page of such an index can be read or written; its keys are
      // rebuilt uncompressed.
      LogFinding("Invalid key compression type of " + std::to_string(definition.KeyCompressionType) +
                 " for index " + definition.IndexName);
      definition.KeyCompressionType = kcNone;
      changed = true;
    }
    // A BLOB has no key image: such a key field leaves the index.
    TIndexDefinition kept = definition;
    kept.KeyFields = {};
    kept.KeyDescendingFields = {};
    size_t count = 0;
    for (size_t i = 0; i < kMaxKeyFields && definition.KeyFields[i] != 0; ++i) {
      const TFieldDefinition* field = lookup(definition.KeyFields[i]);
      if (field != nullptr && field->DataType == dtBlob) {
        const std::string line = "Invalid field type " +
                                 DataTypeToSQLText(field->DataType, field->SubType, field->DataSize,
                                                   field->DataDecimals) +
                                 " in index " + definition.IndexName;
        Log(Repairing() ? line + ", error fixed and field removed from index" : line);
        changed = true;
        continue;
      }
      kept.KeyDescendingFields[count] = definition.KeyDescendingFields[i];
      kept.KeyFields[count++] = definition.KeyFields[i];
    }
    if (!changed) continue;
    FIndexOk = false;
    FValid = false;
    if (!Repairing()) continue;
    if (count == 0 && pos > 0) {
      table.DeleteIndex(uint8_t(pos), true);
      continue;
    }
    if (count == 0) {
      kept = AutoPrimaryIndexDefinition();
    } else {
      kept.KeyFieldCount = uint8_t(count);
      kept.KeySize = uint16_t(ComputeIndexKeySize(kept, lookup));
    }
    table.SetIndexDefinition(uint8_t(pos), kept);
  }
}

void TTableRepair::CheckTextParams() {
  try {
    FCursor.GetTextIndexParams();
  } catch (const std::exception&) {
    const std::string line = "Invalid or corrupt text indexing parameters in index";
    Log(Repairing() ? line + ", error fixed" : line);
    const TTextIndexParams defaults = TEngineHooks::GetDefaultTextIndexParams();
    TStringList stop_words;
    for (const std::string& word : defaults.StopWords) stop_words.Add(word);
    FCursor.SetTextIndexParams(&stop_words, defaults.SpaceChars, defaults.IncludeChars);
    // Verifying only uses the defaults; they are written by a repair.
    if (!Repairing()) FCursor.FTextParamsDirty = false;
    FIndexOk = false;
    FValid = false;
  }
  FinishPhase();
}

void TTableRepair::CheckCounters() {
  // Next RecordID.
  if (Repairing()) {
    if (Table().GetLastRecordID() < FLargestRecordID || FStartLastRecordID == INT32_MAX) {
      Log("Invalid next available record ID of " + std::to_string(Table().GetLastRecordID()) + ", error fixed");
      Table().SetLastRecordID(FLargestRecordID);
      FValid = false;
    }
  } else if (FNextIDCounter < FLargestRecordID || FNextIDCounter == INT32_MAX) {
    Log("Invalid next available record ID of " + std::to_string(FNextIDCounter));
    FValid = false;
  }
  // Auto-increment counter.
  const int32_t last_auto = Table().GetLastAutoIncID();
  if (last_auto < FLargestAutoIncID || last_auto == INT32_MAX) {
    LogFinding("Invalid next available auto-increment value of " + std::to_string(last_auto));
    if (Repairing()) Table().SetLastAutoIncID(FLargestAutoIncID);
    FValid = false;
  }
  // Record count.
  if (Table().RecordCount() != FActiveCount) {
    if (FOptions.RecoverDeletedRecords) Log("Record count adjusted to reflect undeleted records");
    else LogFinding("Invalid total record count of " + std::to_string(Table().RecordCount()));
    if (Repairing()) Table().SetRecordCount(FActiveCount);
    FValid = false;
  }
}

}  // namespace corvane
