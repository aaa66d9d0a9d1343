// The remote branches of TDataCursor: on a remote directory the cursor
// reads no file; it opens from the description the peer sends and takes
// its position (sequence number, record number, BOF, EOF) from each reply.
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/storage/memory_errors.h"

namespace corvane {

void TDataCursor::OpenRemoteCursor(bool NoRemoteCall) {
  // Without a shared table object on this side every table cursor asks
  // for the table's description; a result set has it from its statement.
  if (!NoRemoteCall) FRemote->Open(FTableName, FExclusive, FReadOnly, !FResultSet || FSourceTable);
  const TRemoteTableInfo& table = FRemote->TableInfo();
  if (table.ReadOnly) FReadOnly = true;
  FMarkedReadOnly = table.MarkedReadOnly;
  if (FMarkedReadOnly) FReadOnly = true;
  LoadFieldDefinitions(table.Fields, table.DataHeader.RecordLength, table.DataHeader.LocaleID, FieldOriginKind(),
                       FTableName, ProperDataDirectoryName());
  FIsOpen = true;
  FRangeInEffect = false;
  const uint8_t pos = FRemote->IndexPos();
  FIndexPos = pos;
  FIndexName.clear();
  if (pos <= table.IndexHeader.IndexCount && pos < table.Indexes.size()) {
    FIndexName = table.Indexes[pos].IndexName;
  } else if (pos == kTextIndexPos && !table.Indexes.empty()) {
    FIndexName = table.Indexes.back().IndexName;
  }
  TakeRemotePosition();
}

void TDataCursor::OpenRemoteResultSet(TRemoteReply& Reply, bool Live, bool SelectAllColumns) try {
  const TRemoteResultSetInfo info = UnpackResultSetInfo(Reply);
  FRemoteID = info.RemoteID;
  FRemote->SetRemoteID(info.RemoteID);
  FTableName = info.TableName;
  FExclusive = info.Exclusive;
  FTemporary = info.Temporary;
  FResultSet = info.ResultSet;
  FSourceTable = info.SourceTable;
  FRemote->OpenFrom(Reply, true);
  OpenRemoteCursor(true);
  if (!Live) return;
  try {
    if (SelectAllColumns) {
      SetDefaultFieldMapping();
    } else {
      const std::vector<TFieldDefinition> fields = UnpackResultSetFields(Reply);
      SetFieldMapping(uint16_t(fields.size()), fields.data());
    }
  } catch (...) {
    CloseRemoteCursor();
    throw;
  }
} CORVANE_MEMORY_ERRORS

void TDataCursor::RefreshRemoteResultSet(TRemoteReply& Reply) {
  FFilterList.reset();
  FRangeInEffect = false;
  FRemote->TakeCursorInfo(Reply);
  TakeRemotePosition();
}

void TDataCursor::CloseRemoteCursor() {
  if (!FResultSet) FRemote->Close();
  FCurRecordNumber = 0;
  FSequenceNumber = 0;
  FBOF = FEOF = false;
  FRangeInEffect = false;
  FreeFieldDefinitions();
  FIndexPos = kNoIndexChosenPos;
  FIndexName.clear();
  ClearCallbacks();
  FIsOpen = false;
}

void TDataCursor::TakeRemotePosition() {
  const TRemoteCursorInfo& info = FRemote->Info();
  FSequenceNumber = info.SequenceNumber;
  FCurRecordNumber = info.CurRecordNumber;
  FBOF = info.AtBOF;
  FEOF = info.AtEOF;
}

}  // namespace corvane
