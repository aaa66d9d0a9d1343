// Small operations other parts of the cursor call: moving onto the record
// of a peer cursor, discarding a record an index build rejected, telling
// whether a callback filter is active, and the record copies and field
// mapping of a cursor whose fields include expression fields.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/btree_index.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/remote_client.h"

namespace corvane {

void TDataCursor::SetToDataCursor(TDataCursor& SourceDataCursor) try {
  if (FRemote) {
    // Only another cursor of the same peer can be a source there.
    if (!SourceDataCursor.FRemote || !SourceDataCursor.FIsOpen ||
        &SourceDataCursor.FDataDirectory.DataSession() != &FDataDirectory.DataSession())
      RaiseCursorError(CORVANE_RECNOTFOUND);
    const TRemoteCursorInfo& source = SourceDataCursor.FRemote->Info();
    TRemoteReply reply = FRemote->Request(REQUEST_SETTOCURSOR, true, [&](TRemoteClient& client) {
      client.PackString(Int32Value(SourceDataCursor.FRemoteID));
      client.PackString(source.Bookmark);
      client.PackString(FlagValue(source.AtBOF));
      client.PackString(FlagValue(source.AtEOF));
    });
    FRemote->TakeCursorInfo(reply);
    return TakeRemotePosition();
  }
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  CheckTableChanges();
  // The source's record image is read with this cursor's layout.
  if (!SourceDataCursor.FIsOpen || SourceDataCursor.FDataTable != FDataTable)
    RaiseCursorError(CORVANE_RECNOTFOUND);
  const uint32_t wanted = SourceDataCursor.FCurRecordNumber;
  // Before the first or after the last record the source has none.
  const bool source_has_record = wanted != 0 && !SourceDataCursor.FBOF && !SourceDataCursor.FEOF;
  bool found = false;
  if (FTreeCursor) {
    std::vector<uint8_t> key(kKeyBufferSize, 0);
    GetKeyValues(SourceDataCursor.FCurrentRecord->Data(), key.data());
    found = source_has_record && FTreeCursor->SeekKey(key.data(), false, false);
    SyncFromTree();
    RefreshCurrentRecord(rdForward);
    VerifyCurrentRecord(rdForward);
    found = found && CompareCurrentRecordToKey(key.data(), FKeySize);
  } else if (IsPhysicalNavigation()) {
    // Physical order: the record number is the position.
    if (source_has_record && PhysicalVisible(wanted)) {
      FCurRecordNumber = wanted;
      FBOF = FEOF = false;
      RefreshCurrentRecord(rdForward);
      VerifyCurrentRecord(rdForward);
      found = FCurRecordNumber == wanted && !FBOF && !FEOF;
    }
  }
  if (!found) RaiseCursorError(CORVANE_RECNOTFOUND);
  unlock.Release();
} CORVANE_MEMORY_ERRORS

void TDataCursor::DiscardRejectedRecord(TRecord& Record, uint8_t IndexCount) {
  TDataTable& table = Table();
  const int32_t number = Record.Number();
  {
    const uint8_t active = FIndexPos;
    TReleaseGuard reselect([this, active] { SelectKeyIndex(active); });
    std::vector<uint8_t> key(kKeyBufferSize);
    for (uint8_t pos = 0; pos <= table.IndexCount(); ++pos) {
      if (pos == IndexCount || table.GetRootPageNumber(pos) == 0) continue;
      SelectKeyIndex(pos);
      const TBTreeIndexState state = ActiveTreeState();
      std::fill(key.begin(), key.end(), 0);
      GetKeyValues(Record.Data(), key.data());
      // A unique index may hold the key for the record this one duplicates.
      TBTreeCursor position(*FPages, *this, state);
      position.ClearRangeState(table.RecordCount());
      if (!position.SeekKey(key.data(), false, false) || position.PhysicalRecordNumber() != number) continue;
      TBTreeIndex(*FPages, *this, state).RemoveKey(key.data());
    }
    reselect.Release();
  }
  table.DecRecordCount();
  // Its BLOBs and full-text words go with it, as for a deleted record.
  {
    TReleaseGuard drop_blobs([&] { DropEngineBlobs(Record.Data()); });
    if (table.HasBlobFile()) DeleteAllBlobs(Record.Data());
    RemoveTextWords(Record.Data(), number);
    if (table.HasBlobFile()) PostRecordBlobs(Record.Data());
    drop_blobs.Release();
  }
  const int32_t head = table.GetNextFreeRecordNumber();
  Record.SetNextFreeNumber(head == table.PhysicalRecordsUsed() + 1 ? 0 : uint32_t(head));
  Record.SetStatus(rsFree);
  table.SetNextFreeRecordNumber(number);
}

bool TDataCursor::HasActiveCallbackFilter() const {
  if (!FFilterList) return false;
  const auto& filters = FFilterList->Filters();
  return std::any_of(filters.begin(), filters.end(),
                     [](const auto& f) { return f->IsActive() && f->IsCallbackFilter(); });
}

// --- Field mapping ---

TFieldOriginKind TDataCursor::FieldOriginKind() const {
  if (!FResultSet) return TFieldOriginKind::foTable;
  return FSourceTable ? TFieldOriginKind::foSourceTable : TFieldOriginKind::foResultSet;
}

void TDataCursor::SetDefaultFieldMapping() {
  SetDefaultFieldMapping(FieldOriginKind(), FTableName, ProperDataDirectoryName());
}

void TDataCursor::CopyCurrentRecord(uint8_t* RecordBuffer) {
  const size_t physical = std::min<size_t>(size_t(FCurrentRecord->Size()), RecordSize());
  std::memcpy(RecordBuffer, FCurrentRecord->Data(), physical);
  if (RecordSize() <= physical) return;
  std::memset(RecordBuffer + physical, 0, RecordSize() - physical);
  CalculateExpressionFields(RecordBuffer);
}

}  // namespace corvane
