/*
 * Implements a dataset over an engine cursor, FHandle. Opening creates the cursor and reads its
 * sizes and index; once the fields are bound, these sizes determine the buffer layout, so that
 * order is fixed. Each record buffer is one block: the engine's record image, the calculated
 * fields, a record number with a bookmark flag, and the bookmark. GetRecord fills the block, and
 * its bookmark later brings the cursor back to that record. While updates are cached, FHandle is
 * the cache cursor and FCachedHandle the real one.
 */
#include "engine/dataset/corvane_dataset.h"

#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/md5_digest.h"
#include "engine/storage/win1252.h"

namespace corvane {

TCorvaneDataSet::TCorvaneDataSet(TComponent* AOwner) : TCorvaneBaseDataSet(AOwner) {}

TCorvaneDataSet::~TCorvaneDataSet() {
  Destroying();
  SetUpdateObject(nullptr);
  Close();
  // Covers a cursor that is still held although Close had no open dataset to close.
  if (FHandle != nullptr) DestroyHandle();
}

bool TCorvaneDataSet::FilterRecordCounts() const { return GetEngineInstance().FilterRecordCounts(); }

// ---- opening and closing

void TCorvaneDataSet::InternalOpen() {
  if (FHandle == nullptr) {
    FHandle = CreateHandle();
    if (FHandle == nullptr) DatabaseError(ComponentMessage(this, SNoTableHandle));
  }
  FRecordSize = FHandle->RecordSize();
  FBookmarkSize = FHandle->BookmarkSize();
  FCanModify = !FHandle->ReadOnly();
  // Marking the definitions stale makes Update read them again. FHandle is already set by now, so
  // InternalInitFieldDefs uses this cursor and does not open a second one.
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  ReadIndexInformation();
}

void TCorvaneDataSet::InternalFieldsBound() {
  SetFieldDisplayLabels();
  SetFieldOrigins();
  MarkIndexFields();
  // Sets FRecBufSize, which the next line and AllocRecordBuffer rely on. It needs the bound
  // fields, because their calculated slots are part of the size.
  LayoutBuffers();
  FOldRecordBuffer.assign(FRecBufSize, 0);
  AllocKeyBuffers();
  if (FLocalReadSizeSet) FHandle->SetReadAheadRecords(FLocalReadSize);
  ApplyIndexSelection();
  if (Filtered()) ActivateFilters();
}

void TCorvaneDataSet::MarkIndexFields() {
  for (TField* field : Fields()) {
    bool key = false;
    // The FieldNo test in the loop condition keeps a field without a positive engine number from
    // being marked through a zero entry of the map.
    for (int i = 0; i < FIndexFieldCount && field->FieldNo() > 0; ++i)
      key = key || FIndexFieldMap[size_t(i)] == field->FieldNo();
    field->SetIsIndexField(key);
  }
}

void TCorvaneDataSet::InternalClose() {
  // Goes first: it puts the real cursor back into FHandle, so that DestroyHandle at the end closes
  // that one and not the cache cursor.
  LeaveCachedUpdates();
  FFilterImage = nullptr;
  FExprFilter = FFuncFilter = 0;
  FInternalFiltered = false;
  FreeKeyBuffers();
  FOldRecordBuffer.clear();
  FIndexFieldMap.fill(0);
  FIndexFieldCount = 0;
  FKeySize = 0;
  FCaseInsIndex = false;
  FCanModify = false;
  if (FHandle != nullptr) DestroyHandle();
}

void TCorvaneDataSet::DoBeforeClose() {
  TCorvaneBaseDataSet::DoBeforeClose();
  // A pending edit, insert or key entry is dropped on closing, not posted. This happens after the
  // base class's part, while the cursor is still open.
  if (State() == dsEdit || State() == dsInsert || State() == dsSetKey) Cancel();
}

void TCorvaneDataSet::DestroyHandle() {
  TDataCursor* cursor = FHandle;
  // Cleared before closing, so FHandle does not point to a dying cursor if CloseCursor raises. A
  // result set's cursor is only let go of here, neither closed nor deleted.
  FHandle = nullptr;
  if (cursor->ResultSet()) return;
  cursor->CloseCursor(false);
  delete cursor;
}

void TCorvaneDataSet::ClearFieldDefinitions() { FieldDefs().Clear(); }

void TCorvaneDataSet::InternalInitFieldDefs() {
  if (FHandle != nullptr) {
    ClearFieldDefinitions();
    AddEngineFieldDefinitions();
    return;
  }
  // Listing the fields of a closed dataset opens a cursor for the time.
  FHandle = CreateHandle();
  if (FHandle == nullptr) DatabaseError(ComponentMessage(this, SNoTableHandle));
  // Destroys the temporary cursor also when reading the definitions raises, which leaves FHandle
  // null as it was.
  struct Drop {
    TCorvaneDataSet* D;
    ~Drop() { D->DestroyHandle(); }
  } drop{this};
  ClearFieldDefinitions();
  AddEngineFieldDefinitions();
}

void TCorvaneDataSet::SetFieldDisplayLabels() {
  if (FHandle == nullptr || !FAutoDisplayLabels) return;
  for (TField* field : Fields()) {
    const TFieldKind kind = field->FieldKind();
    if (kind != fkData && kind != fkInternalCalc && kind != fkAggregate) continue;
    const TFieldDefinition* definition = EngineFieldDefinition(field->FieldNo());
    // An empty description leaves the field's label alone, whereas SetFieldOrigins writes an empty
    // origin too.
    if (definition != nullptr && !definition->Description.empty())
      field->SetDisplayLabel(UnpackFieldDefinition(*definition).Description);
  }
}

void TCorvaneDataSet::SetFieldOrigins() {
  if (FHandle == nullptr) return;
  for (TField* field : Fields()) {
    const TFieldKind kind = field->FieldKind();
    if (kind != fkData && kind != fkInternalCalc && kind != fkAggregate) continue;
    if (const TFieldDefinition* definition = EngineFieldDefinition(field->FieldNo()))
      field->SetOrigin(Win1252ToUtf8(definition->FieldOrigin));
  }
}

void TCorvaneDataSet::SetAutoDisplayLabels(bool Value) {
  if (Value == FAutoDisplayLabels) return;
  FAutoDisplayLabels = Value;
  // Switching the option off does not take back labels already set.
  if (Active()) SetFieldDisplayLabels();
}

void TCorvaneDataSet::ReadIndexInformation() {
  FIndexFieldMap.fill(0);
  FIndexFieldCount = 0;
  FKeySize = 0;
  FCaseInsIndex = false;
  // A result set reports no index: the map stays zeroed and the count 0, so MarkIndexFields marks
  // no field.
  if (FHandle->ResultSet()) return;
  const uint8_t pos = FHandle->IndexPos();
  // A position at or beyond kIndexPositions falls back to index definition 0.
  const TIndexDefinition& index = FHandle->GetIndexDefinition(pos >= kIndexPositions ? 0 : pos);
  FCaseInsIndex = index.KeyCaseInsensitive;
  FIndexFieldCount = index.KeyFieldCount;
  for (int i = 0; i < FIndexFieldCount && i < int(FIndexFieldMap.size()); ++i)
    FIndexFieldMap[size_t(i)] = index.KeyFields[size_t(i)];
  FKeySize = index.KeySize;
}

// ---- record buffers

uint16_t TCorvaneDataSet::CalcSlotSize(const TField* Field) const {
  // Strings hold UTF-8: up to four bytes a character.
  const TFieldType type = Field->DataType();
  // A string field of size 20 gets 4 * 20 + 1 = 81 bytes. Both branches are capped at 65535 to fit
  // the return type.
  if (type == ftString || type == ftFixedChar || type == ftWideString || type == ftGuid)
    return uint16_t(std::min(4 * Field->Size() + 1, 0xFFFF));
  return uint16_t(std::min(Field->DataSize(), 0xFFFF));
}

void TCorvaneDataSet::LayoutBuffers() {
  FCalcOffsets.assign(size_t(CalcFieldCount()), 0);
  uint32_t offset = 0;
  for (TField* field : Fields()) {
    const int slot = field->CalcIndex();
    if (slot < 0 || slot >= CalcFieldCount()) continue;
    // The offset counts from the start of the calculated area, so FRecordSize has to be added to
    // find the slot in the image.
    FCalcOffsets[size_t(slot)] = uint16_t(offset);
    offset += 3u + CalcSlotSize(field);
  }
  FCalcFieldsSize = offset;
  FRecInfoOfs = FRecordSize + FCalcFieldsSize;
  // Four bytes of record number and one of bookmark flag. With a 100-byte record, one calculated
  // string of size 20 (3 + 81 = 84) and a 16-byte bookmark, the record info starts at 184, the
  // bookmark at 189, and the buffer is 205 bytes long.
  FBookmarkOfs = FRecInfoOfs + 5;
  FRecBufSize = FBookmarkOfs + FBookmarkSize;
}

std::unique_ptr<TRecordBuf> TCorvaneDataSet::AllocRecordBuffer() {
  auto buffer = std::make_unique<TCorvaneRecordBuf>();
  buffer->Data.assign(FRecBufSize, 0);
  return buffer;
}

void TCorvaneDataSet::AllocKeyBuffers() {
  for (auto* buffers : {&FKeyBuffers, &FSaveKeyBuffers})
    for (TKeyBuffer& key : *buffers) InitKeyBuffer(key);
  // No key buffer is selected yet; until one is, GetActiveRecordBuffer gives nullptr in dsSetKey.
  FKeyBuffer = nullptr;
}

void TCorvaneDataSet::FreeKeyBuffers() {
  for (auto* buffers : {&FKeyBuffers, &FSaveKeyBuffers})
    for (TKeyBuffer& key : *buffers) key = TKeyBuffer();
  FKeyBuffer = nullptr;
}

void TCorvaneDataSet::InitKeyBuffer(TKeyBuffer& Buffer) {
  Buffer.Modified = false;
  Buffer.FieldCount = 0;
  Buffer.Data.assign(FRecordSize, 0);
  if (FHandle != nullptr && FRecordSize > 0) FHandle->ClearRecord(Buffer.Data.data());
}

int32_t TCorvaneDataSet::RecordInfoNumber(TRecordBuf* Buffer) const {
  int32_t number = 0;
  // Copied bytewise because FRecInfoOfs depends on the field sizes and need not be aligned for an
  // int32_t.
  std::memcpy(&number, ImageOf(Buffer) + FRecInfoOfs, 4);
  return number;
}

TBookmarkFlag TCorvaneDataSet::GetBookmarkFlag(TRecordBuf* Buffer) {
  return TBookmarkFlag(ImageOf(Buffer)[FRecInfoOfs + 4]);
}

void TCorvaneDataSet::SetBookmarkFlag(TRecordBuf* Buffer, TBookmarkFlag Value) {
  ImageOf(Buffer)[FRecInfoOfs + 4] = uint8_t(Value);
}

TBookmark TCorvaneDataSet::GetBookmarkData(TRecordBuf* Buffer) {
  // Built with an explicit length, since a bookmark is binary and may contain zero bytes.
  return TBookmark(reinterpret_cast<const char*>(ImageOf(Buffer)) + FBookmarkOfs, FBookmarkSize);
}

void TCorvaneDataSet::SetBookmarkData(TRecordBuf* Buffer, const TBookmark& Value) {
  uint8_t* bookmark = ImageOf(Buffer) + FBookmarkOfs;
  // A value shorter than FBookmarkSize is padded with zeros, a longer one is cut, and an empty one
  // leaves only zeros.
  std::memset(bookmark, 0, FBookmarkSize);
  std::memcpy(bookmark, Value.data(), std::min<size_t>(Value.size(), FBookmarkSize));
}

// The dataset's state decides which record image is in use; nullptr means there is none. Editing
// asks only for a buffer, because an insert into an empty dataset has one to fill, while browsing
// an empty dataset gives nullptr.
uint8_t* TCorvaneDataSet::GetActiveRecordBuffer() {
  const bool has_record = BufferedRecordCount() > 0;
  switch (State()) {
    case dsSetKey: return FKeyBuffer ? FKeyBuffer->Data.data() : nullptr;
    case dsCalcFields: return ImageOf(CalcBuffer());
    case dsFilter: return FFilterImage ? FFilterImage : ImageOf(FilterBuffer());
    case dsOldValue: return FOldRecordBuffer.empty() ? nullptr : FOldRecordBuffer.data();
    case dsEdit:
    case dsInsert:
    case dsNewValue: return has_record ? ImageOf(ActiveBuffer()) : nullptr;
    case dsBrowse:
    case dsBlockRead: return has_record && !IsEmpty() ? ImageOf(ActiveBuffer()) : nullptr;
    default: return nullptr;
  }
}

// Gives the whole buffer object where GetActiveRecordBuffer gives the image. The key, old-value
// and new-value states fall through to nullptr here.
TCorvaneDataSet::TCorvaneRecordBuf* TCorvaneDataSet::StateRecBuf() {
  const bool has_record = BufferedRecordCount() > 0;
  switch (State()) {
    case dsCalcFields: return static_cast<TCorvaneRecordBuf*>(CalcBuffer());
    case dsFilter: return FFilterRecBuf;
    case dsEdit:
    case dsInsert: return has_record ? static_cast<TCorvaneRecordBuf*>(ActiveBuffer()) : nullptr;
    case dsBrowse:
    case dsBlockRead: return has_record && !IsEmpty() ? static_cast<TCorvaneRecordBuf*>(ActiveBuffer()) : nullptr;
    default: return nullptr;
  }
}

// ---- fetching

TGetResult TCorvaneDataSet::GetRecord(TRecordBuf* Buffer, TGetMode GetMode, bool DoCheck) {
  if (FHandle == nullptr) return grError;
  uint8_t* image = ImageOf(Buffer);
  uint16_t code = 0;
  try {
    switch (GetMode) {
      case gmCurrent: code = FHandle->GetCurrentRecord(image, false); break;
      case gmNext: code = FHandle->GetNextRecord(image); break;
      case gmPrior: code = FHandle->GetPriorRecord(image); break;
    }
  } catch (const ECorvaneEngineError&) {
    // DoCheck chooses between raising and grError, here and for a returned error code below.
    // Exceptions of other types pass through in both cases.
    if (DoCheck) throw;
    return grError;
  }
  // In physical order or under a filter the cursor counts the records up
  // to its position: that number is read when RecNo asks for it.
  const bool counted = code == 0 && (FHandle->IsPhysicalNavigation() || FHandle->FilterActive());
  const int32_t number = counted ? kRecNoUnknown : FHandle->RecordNumber();
  std::memcpy(image + FRecInfoOfs, &number, 4);
  switch (code) {
    case 0:
      // The flag and the bookmark are written on success only; after grBOF, grEOF or grError those
      // bytes keep their earlier content.
      SetBookmarkFlag(Buffer, bfCurrent);
      FHandle->GetBookmark(image + FBookmarkOfs);
      return grOK;
    case CORVANE_BOF: return grBOF;
    case CORVANE_EOF: return grEOF;
    default:
      if (DoCheck) FHandle->CheckError(code, "");
      return grError;
  }
}

bool TCorvaneDataSet::GetCurrentRecord(uint8_t* Buffer) {
  if (FHandle == nullptr || !Active() || IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  // Fetching neighbouring rows may have left the cursor elsewhere, so it is moved to the active
  // record before reading.
  UpdateCursorPos();
  return FHandle->GetCurrentRecord(Buffer, false) == 0;
}

void TCorvaneDataSet::InternalFirst() { FHandle->SetToBegin(); }

void TCorvaneDataSet::InternalLast() { FHandle->SetToEnd(); }

void TCorvaneDataSet::InternalSetToRecord(TRecordBuf* Buffer) {
  FHandle->SetToBookmark(ImageOf(Buffer) + FBookmarkOfs, false);
}

void TCorvaneDataSet::InternalGotoBookmark(const TBookmark& Bookmark) {
  // The size is tested first because the engine gets a bare pointer without a length. A wrong size
  // and an unknown bookmark end in the same error.
  if (Bookmark.size() != FBookmarkSize ||
      !FHandle->SetToBookmark(reinterpret_cast<const uint8_t*>(Bookmark.data()), false))
    FHandle->CheckError(CORVANE_RECNOTFOUND, "");
}

void TCorvaneDataSet::InternalRefresh() {
  // While caching, the copy is filled from the real cursor again.
  if (FCachingUpdates) FCachedHandle->PopulateCachedUpdates();
  FHandle->Refresh();
}

bool TCorvaneDataSet::BookmarkValid(const TBookmark& Value) {
  if (FHandle == nullptr || Value.empty() || Value.size() != FBookmarkSize) return false;
  // The check itself moves the cursor, so the base class is told that the cursor no longer stands
  // on the active record.
  CursorPosChanged();
  return FHandle->SetToBookmark(reinterpret_cast<const uint8_t*>(Value.data()), false);
}

int TCorvaneDataSet::CompareBookmarks(const TBookmark& A, const TBookmark& B) {
  if (A.empty() && B.empty()) return 0;
  // An empty bookmark sorts after a non-empty one, and two empty ones are equal.
  if (A.empty()) return 1;
  if (B.empty()) return -1;
  if (FHandle == nullptr || A.size() != FBookmarkSize || B.size() != FBookmarkSize) return 0;
  const int order = FHandle->CompareBookmarks(reinterpret_cast<const uint8_t*>(A.data()),
                                              reinterpret_cast<const uint8_t*>(B.data()));
  // The engine's answer 2 counts as equal; other answers are passed on unchanged.
  return order == 2 ? 0 : order;
}

// ---- counts and positions

int TCorvaneDataSet::GetRecordCount() {
  CheckActive();
  if (FHandle == nullptr) return 0;
  // With FilterRecordCounts on, the cursor's own count is used throughout. With it off, a filter
  // or a result set over its source table gives the total count instead.
  if (FilterRecordCounts()) return FHandle->RecordCount();
  if (FHandle->FilterActive() || (FHandle->ResultSet() && FHandle->SourceTable())) return FHandle->TotalRecordCount();
  return FHandle->RecordCount();
}

bool TCorvaneDataSet::IsSequenced() {
  if (FHandle == nullptr) return false;
  // Uses the same conditions as GetRecordCount: with the option off an open cursor is sequenced
  // even under a filter; with it on, a filter or a result set over its source table makes it
  // unsequenced.
  if (!FilterRecordCounts()) return true;
  return !FHandle->FilterActive() && !(FHandle->ResultSet() && FHandle->SourceTable());
}

int TCorvaneDataSet::FilterRecordCount() { return FHandle ? FHandle->RecordCount() : 0; }

int TCorvaneDataSet::GetRecNo() {
  CheckActive();
  TRecordBuf* buffer = State() == dsCalcFields ? CalcBuffer() : BufferedRecordCount() > 0 ? ActiveBuffer() : nullptr;
  if (buffer == nullptr) return 0;
  int32_t number = RecordInfoNumber(buffer);
  // GetRecord left the number open, so the cursor is moved to the buffered bookmark to get it. The
  // result is stored in the buffer and later calls skip the move; a 0 for a record that is not
  // current or not found is stored as well.
  if (number == kRecNoUnknown) {
    number = 0;
    if (GetBookmarkFlag(buffer) == bfCurrent) {
      CursorPosChanged();
      if (FHandle->SetToBookmark(ImageOf(buffer) + FBookmarkOfs, false)) number = FHandle->RecordNumber();
    }
    std::memcpy(ImageOf(buffer) + FRecInfoOfs, &number, 4);
  }
  return number;
}

void TCorvaneDataSet::SetRecNoImpl(int Value) {
  CheckBrowseMode();
  // Asking for the current number raises no scroll events and refetches nothing.
  if (Value == GetRecNo()) return;
  if (BeforeScroll) BeforeScroll(this);
  FHandle->SetToRecordNumber(Value);
  // The cursor was moved behind the buffers' back; this fills them again around the new record.
  Resync(rmCenter);
  if (AfterScroll) AfterScroll(this);
}

// ---- what the engine adds

uint8_t* TCorvaneDataSet::RecordInfoImage() {
  if (State() == dsCalcFields) return ImageOf(CalcBuffer());
  return BufferedRecordCount() > 0 ? ImageOf(ActiveBuffer()) : nullptr;
}

int32_t TCorvaneDataSet::RecordID() {
  const uint8_t* image = RecordInfoImage();
  return image ? TCursorFields::GetRecordID(image) : 0;
}

void TCorvaneDataSet::SetRecordID(int32_t Value) {
  if (uint8_t* image = RecordInfoImage()) TCursorFields::PutRecordID(image, Value);
}

std::string TCorvaneDataSet::RecordHash() {
  const uint8_t* image = RecordInfoImage();
  if (image == nullptr || FHandle == nullptr) return std::string();
  TMD5Digest digest;
  // Hashes the buffered image, so during an edit the changes not yet posted are included.
  FHandle->CalcRecordHash(image, digest);
  return MD5DigestToHex(digest);
}

void TCorvaneDataSet::FlushBuffers() {
  CheckActive();
  // The engine's buffers are written only under exclusive use and outside a transaction; otherwise
  // just the operating system's flush below takes place.
  if (FHandle->Exclusive() && !FHandle->InTransaction()) FHandle->FlushBuffers(false, false, false, false, false);
  FHandle->FlushOSBuffers();
}

void TCorvaneDataSet::SetRemoteReadSize(int32_t Value) {
  if (Value <= 0 || Value == FRemoteReadSize) return;
  FRemoteReadSize = Value;
}

void TCorvaneDataSet::SetLocalReadSize(int32_t Value) {
  if (Value <= 0 || Value == FLocalReadSize) return;
  FLocalReadSize = Value;
  // Records that a size was chosen, so InternalFieldsBound passes it to each cursor opened later;
  // without it the cursor keeps its own setting. Zero, negative and unchanged values return before
  // this point.
  FLocalReadSizeSet = true;
  if (FHandle != nullptr) FHandle->SetReadAheadRecords(Value);
}

}  // namespace corvane
