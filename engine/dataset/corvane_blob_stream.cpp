/*
 * Presents one BLOB of the active record as a seekable stream, passing reads, writes and size
 * changes to the cursor with a position kept here. The constructor fixes the field number and
 * record buffer and opens the BLOB if needed; the destructor frees it and announces changes. A
 * field already modified keeps its engine BLOB open between streams, so a later stream joins it
 * instead of reopening it.
 */
#include "engine/dataset/corvane_blob_stream.h"

#include <limits>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_base_dataset.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {

TCorvaneBlobStream::TCorvaneBlobStream(TBlobField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(dynamic_cast<TCorvaneBaseDataSet*>(Field->DataSet())) {
  if (FDataSet == nullptr) throw EInvalidCast();
  FFieldNo = FDataSet->EngineFieldNum(Field->FieldNo());
  FBuffer = FDataSet->GetActiveRecordBuffer();
  // Leaves FOpened false, so reads and writes answer 0 and the destructor has nothing to release.
  if (FBuffer == nullptr) return;
  const TDataSetState state = FDataSet->State();
  if (state == dsFilter || state == dsOldValue || !Field->Modified()) {
    uint8_t engine_mode = bomRead;
    if (Mode != bmRead) {
      if (Field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, Field->DisplayLabel());
      const bool editing = state == dsEdit || state == dsInsert || state == dsSetKey;
      if (editing) {
        engine_mode = bomReadWrite;
      } else if (FDataSet->BlobWritesNeedEditing()) {
        DatabaseError(ComponentMessage(FDataSet, SCorvaneNotEditing));
      } else {
        // Falling back to bmRead also skips the truncation at the end, so a bmWrite stream made
        // while browsing leaves the stored content alone.
        Mode = bmRead;
      }
    }
    if (TDataCursor* cursor = FDataSet->Handle()) {
      int32_t size = 0;
      cursor->OpenBlob(FFieldNo, FBuffer, engine_mode, FDataSet->UsesPhysicalFields(), false, size);
    }
  }
  FOpened = true;
  // The position is still 0, so this drops the whole content. It also sets FModified, so a write
  // stream counts as a change even if nothing is written.
  if (Mode == bmWrite) Truncate();
}

bool TCorvaneBlobStream::KeepsEngineBlob() const {
  const TDataSetState state = FDataSet->State();
  return state != dsFilter && state != dsOldValue && FField->Modified();
}

TCorvaneBlobStream::~TCorvaneBlobStream() {
  if (!FOpened) return;
  try {
    // Must come before KeepsEngineBlob, which asks Modified(): after a first write the BLOB then
    // stays open with its edits instead of being freed.
    if (FModified) FField->SetModified(true);
    if (!KeepsEngineBlob()) {
      if (TDataCursor* cursor = FDataSet->Handle())
        cursor->FreeBlob(FFieldNo, FBuffer, FDataSet->UsesPhysicalFields(), false);
    }
    if (FModified) FDataSet->DataEvent(deFieldChange, intptr_t(FField));
  } catch (const std::exception& e) {
    // An exception leaving a destructor would end the program, so it is handled here.
    HandleException(e);
  }
}

size_t TCorvaneBlobStream::Read(void* Buffer, size_t Count) {
  TDataCursor* cursor = FDataSet->Handle();
  if (!FOpened || cursor == nullptr || Count == 0) return 0;
  uint32_t actual = 0;
  // Capped at 2147483647, so a larger request gets a short read and the caller has to loop.
  const uint32_t wanted = uint32_t(std::min<size_t>(Count, std::numeric_limits<int32_t>::max()));
  cursor->GetBlob(FFieldNo, FBuffer, uint32_t(FPosition), Buffer, wanted, actual, FDataSet->UsesPhysicalFields());
  FPosition += actual;
  return actual;
}

size_t TCorvaneBlobStream::Write(const void* Buffer, size_t Count) {
  if (!FOpened) return 0;
  if (TDataCursor* cursor = FDataSet->Handle()) {
    // Added in 64 bits so the sum cannot wrap: position 2147483000 plus 1000 bytes exceeds
    // 2147483647 and is reported before anything is written.
    if (uint64_t(FPosition) + Count > uint64_t(std::numeric_limits<int32_t>::max()))
      cursor->CheckError(CORVANE_INVALIDBLOBOFFSET, "");
    cursor->PutBlob(FFieldNo, FBuffer, uint32_t(FPosition), Buffer, uint32_t(Count), FDataSet->UsesPhysicalFields());
  }
  FPosition += int64_t(Count);
  FModified = true;
  return Count;
}

int64_t TCorvaneBlobStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t position = Offset;
  if (Origin == soCurrent) position = FPosition + Offset;
  else if (Origin == soEnd) position = Size() + Offset;
  // Only positions before the start are refused: with 10 bytes, soEnd and -4 give 6, while -11
  // raises. A position past the end is accepted.
  if (position < 0) DatabaseErrorFmt(SNegativeBlobPosition, std::to_string(position));
  FPosition = position;
  return FPosition;
}

int64_t TCorvaneBlobStream::Size() {
  TDataCursor* cursor = FDataSet->Handle();
  if (!FOpened || cursor == nullptr) return 0;
  uint32_t size = 0;
  cursor->GetBlobSize(FFieldNo, FBuffer, size, FDataSet->UsesPhysicalFields());
  return int64_t(size);
}

void TCorvaneBlobStream::SetSize(int64_t NewSize) {
  if (!FOpened) return;
  const int64_t old = Size();
  if (NewSize == old) return;
  if (NewSize < 0 || NewSize > std::numeric_limits<int32_t>::max())
    DatabaseErrorFmt(SNegativeBlobPosition, std::to_string(NewSize));
  if (TDataCursor* cursor = FDataSet->Handle()) {
    // Growing puts zero bytes at offset NewSize, shrinking truncates there. FPosition is not
    // moved, so after shrinking it can lie past the end.
    if (NewSize > old) cursor->PutBlob(FFieldNo, FBuffer, uint32_t(NewSize), nullptr, 0, FDataSet->UsesPhysicalFields());
    else cursor->TruncateBlob(FFieldNo, FBuffer, uint32_t(NewSize), FDataSet->UsesPhysicalFields());
  }
  FModified = true;
}

// Cuts at the current position: at 4 in a 10-byte BLOB, the first 4 bytes remain.
void TCorvaneBlobStream::Truncate() {
  if (!FOpened) return;
  if (TDataCursor* cursor = FDataSet->Handle())
    cursor->TruncateBlob(FFieldNo, FBuffer, uint32_t(FPosition), FDataSet->UsesPhysicalFields());
  FModified = true;
}

}  // namespace corvane
