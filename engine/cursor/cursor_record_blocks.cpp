// Record blocks: several records read, or one record added, changed,
// deleted or refreshed, per call, each with its bookmark. The outcome of
// each record is written into the status byte of its result record: 0
// done, 1 gone (record-number field 8708), 2 failed (record-number field
// the error's code).
#include <algorithm>
#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

enum : uint8_t { kBlockDone = 0, kBlockGone = 1, kBlockFailed = 2 };

void SetBlockStatus(uint8_t* Record, uint8_t Status, uint32_t Code) {
  SetRecordStatus(Record, Status);
  // The code shares the record-number field, so it is written only when the record did not
  // succeed; a finished record keeps its number.
  if (Status != kBlockDone) SetRecordNumberWord(Record, Code);
}

}  // namespace

void TDataCursor::DropBlockBlobs(uint8_t* RecordBuffer) {
  // Open BLOBs are cancelled first; after that, those still having a valid handle in the buffer
  // are freed one by one.
  CancelAllBlobs(RecordBuffer);
  // The BLOBs written from a parameter record belong to no one else.
  for (uint16_t pos = 1; pos <= FieldCount(); ++pos) {
    const TFieldDefinition& field = *GetFieldDefinitionByPos(pos);
    if (field.DataType == dtBlob && ValidBlobHandle(field.FieldNum, RecordBuffer, false))
      FreeBlob(field.FieldNum, RecordBuffer, false, false);
  }
}

// Each plain field takes one flag byte and its data, each BLOB a fixed entry whose data lies
// elsewhere in the buffer. Fields of 21 and 4 bytes and one BLOB need 22 + 5 +
// kParamBlobFieldSize.
uint32_t TDataCursor::ParamRecordLength() {
  uint32_t size = 0;
  for (uint16_t pos = 1; pos <= FieldCount(); ++pos) {
    const TFieldDefinition& field = *GetFieldDefinitionByPos(pos);
    size += field.DataType == dtBlob ? kParamBlobFieldSize : 1u + field.DataSize;
  }
  return size;
}

void TDataCursor::FillFromParamRecord(const uint8_t* ParamRecordBuffer, uint32_t ParamRecordSize,
                                      uint8_t* RecordBuffer, bool TruncateBlobs) try {
  // Fields follow each other by position without gaps, so at must advance by exactly the size that
  // ParamRecordLength counts for each field.
  uint32_t at = 0;
  for (uint16_t pos = 1; pos <= FieldCount(); ++pos) {
    const TFieldDefinition& field = *GetFieldDefinitionByPos(pos);
    if (field.DataType != dtBlob) {
      const uint32_t size = 1u + field.DataSize;
      // Checked before the copy, so a short parameter record raises an error and is not read past
      // its end.
      if (at + size > ParamRecordSize) RaiseCursorError(CORVANE_REMOTEINVREQUEST);
      std::memcpy(RecordBuffer + field.Offset, ParamRecordBuffer + at, size);
      // A flag byte of 0 marks a null; its data is zeroed, so no stray bytes are stored under it.
      if (ParamRecordBuffer[at] == 0) std::memset(RecordBuffer + field.Offset, 0, size);
      at += size;
      continue;
    }
    if (at + kParamBlobFieldSize > ParamRecordSize) RaiseCursorError(CORVANE_REMOTEINVREQUEST);
    // The BLOB entry holds the length at byte 1 and the data's offset at byte 5. The length is
    // checked first, so the subtraction below cannot wrap: in a buffer of 100 bytes a length of 30
    // allows offsets up to 70.
    const uint32_t length = GetLE32(ParamRecordBuffer + at + 1);
    const uint32_t data = GetLE32(ParamRecordBuffer + at + 5);
    at += kParamBlobFieldSize;
    // The value's bytes lie in the parameter buffer itself.
    if (length > ParamRecordSize || data > ParamRecordSize - length) RaiseCursorError(CORVANE_REMOTEINVREQUEST);
    int32_t size = 0;
    OpenBlob(field.FieldNum, RecordBuffer, bomReadWrite, false, false, size);
    // Old content is removed before writing, since a shorter value would leave the old tail
    // behind. A length of 0 thus ends as an empty BLOB.
    if (TruncateBlobs || size != 0) TruncateBlob(field.FieldNum, RecordBuffer, 0, false);
    if (length > 0) PutBlob(field.FieldNum, RecordBuffer, 0, ParamRecordBuffer + data, length, false);
  }
} CORVANE_MEMORY_ERRORS

// One record written from a parameter record by Edit; its outcome in the
// record's status byte, the new bookmark and Done 1 on success.
template <typename F>
static void RunBlockEdit(TDataCursor& Cursor, uint8_t* RecordBuffer, uint8_t* BookmarkBuffer, int32_t& Done,
                         F&& Edit) {
  try {
    // An engine error becomes the record's status and is not passed on; other exceptions leave the
    // function.
    Edit();
  } catch (const ECorvaneEngineError& e) {
    // The BLOBs are dropped while the buffer still holds their handles, and the cursor's edit is
    // then cancelled.
    Cursor.DropBlockBlobs(RecordBuffer);
    Cursor.CancelRecord();
    SetBlockStatus(RecordBuffer, kBlockFailed, e.ErrorCode);
    return;
  }
  SetBlockStatus(RecordBuffer, kBlockDone, 0);
  // Taken after the edit, because a new or changed record may have a new place in the order.
  Cursor.GetBookmark(BookmarkBuffer);
  Done = 1;
}

void TDataCursor::AddRecordBlock(int32_t& RecordsAdded, const uint8_t* ParamRecordBuffer, uint32_t ParamRecordSize,
                                 uint8_t* RecordBuffer, uint8_t* BookmarkBuffer) try {
  // Set before any work, so the count is 0 if an exception leaves the call.
  RecordsAdded = 0;
  if (FRemote) {
    // The null first argument marks an addition; the update passes its bookmark there.
    RecordsAdded = FRemote->WriteRecordBlock(nullptr, ParamRecordBuffer, ParamRecordSize, RecordBuffer, RecordSize(),
                                             BookmarkBuffer);
    return TakeRemotePosition();
  }
  // The new record starts from zeros, so no BLOB handle from the buffer's former use is taken for
  // a live one.
  std::memset(RecordBuffer, 0, RecordSize());
  RunBlockEdit(*this, RecordBuffer, BookmarkBuffer, RecordsAdded, [&] {
    FillFromParamRecord(ParamRecordBuffer, ParamRecordSize, RecordBuffer, true);
    AppendRecord(RecordBuffer, true, true, false, false, false);
  });
} CORVANE_MEMORY_ERRORS

void TDataCursor::UpdateRecordBlock(int32_t& RecordsUpdated, const uint8_t* ParamRecordBuffer,
                                    uint32_t ParamRecordSize, uint8_t* RecordBuffer, uint8_t* BookmarkBuffer) try {
  RecordsUpdated = 0;
  if (FRemote) {
    RecordsUpdated = FRemote->WriteRecordBlock(BookmarkBuffer, ParamRecordBuffer, ParamRecordSize, RecordBuffer,
                                               RecordSize(), BookmarkBuffer);
    return TakeRemotePosition();
  }
  // A record that cannot be found is reported through its status and a zeroed buffer, without an
  // exception.
  if (!SetToBookmark(BookmarkBuffer, false)) {
    std::memset(RecordBuffer, 0, RecordSize());
    SetBlockStatus(RecordBuffer, kBlockGone, CORVANE_KEYORRECDELETED);
    return;
  }
  RunBlockEdit(*this, RecordBuffer, BookmarkBuffer, RecordsUpdated, [&] {
    // The stored record is loaded first, so what the parameters do not cover, such as the bytes
    // outside the fields, keeps its present value.
    GetCurrentRecord(RecordBuffer, true);
    FillFromParamRecord(ParamRecordBuffer, ParamRecordSize, RecordBuffer, true);
    ModifyRecord(RecordBuffer, true, true, false);
  });
} CORVANE_MEMORY_ERRORS

void TDataCursor::DeleteRecordBlock(int32_t NumRecords, int32_t& RecordsDeleted, uint8_t* RecordsBuffer,
                                    uint8_t* BookmarksBuffer) try {
  RecordsDeleted = 0;
  if (FRemote) {
    RecordsDeleted = FRemote->DeleteRecordBlock(NumRecords, RecordsBuffer, RecordSize(), BookmarksBuffer);
    return TakeRemotePosition();
  }
  const uint32_t record_size = RecordSize(), bookmark_size = BookmarkSize();
  // Each record is handled by itself, and one that fails does not stop the rest. If the first is
  // missing, the second fails and the third is deleted, the statuses are 1, 2 and 1 and
  // RecordsDeleted is 1.
  for (int32_t i = 0; i < NumRecords; ++i) {
    uint8_t* record = RecordsBuffer + size_t(i) * record_size;
    uint8_t* bookmark = BookmarksBuffer + size_t(i) * bookmark_size;
    if (!SetToBookmark(bookmark, false)) {
      std::memset(record, 0, record_size);
      ClearBookmark(bookmark);
      SetBlockStatus(record, kBlockGone, CORVANE_KEYORRECDELETED);
      continue;
    }
    try {
      GetCurrentRecord(record, false);
      DeleteRecord(record, true);
      GetPriorRecord(nullptr);
    } catch (const ECorvaneEngineError& e) {
      // The bookmark stays as it was, so the caller can still find the record that was not
      // deleted.
      SetBlockStatus(record, kBlockFailed, e.ErrorCode);
      continue;
    }
    // A deleted record gets the same status as one that was already missing; the count includes
    // just those deleted here.
    SetBlockStatus(record, kBlockGone, CORVANE_KEYORRECDELETED);
    ++RecordsDeleted;
  }
} CORVANE_MEMORY_ERRORS

void TDataCursor::RefreshRecordBlock(int32_t NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer) try {
  if (FRemote) {
    FRemote->RefreshRecordBlock(NumRecords, RecordsBuffer, RecordSize(), BookmarksBuffer);
    return TakeRemotePosition();
  }
  // Outside strict mode changes are looked for once, ahead of the loop.
  if (!FDataDirectory.DataSession().StrictChangeDetection()) DetectChanges();
  const uint32_t record_size = RecordSize(), bookmark_size = BookmarkSize();
  for (int32_t i = 0; i < NumRecords; ++i) {
    uint8_t* record = RecordsBuffer + size_t(i) * record_size;
    uint8_t* bookmark = BookmarksBuffer + size_t(i) * bookmark_size;
    // Finding the bookmark is inside the try as well, so an error there marks this record and the
    // loop goes on.
    try {
      if (!SetToBookmark(bookmark, false)) {
        std::memset(record, 0, record_size);
        ClearBookmark(bookmark);
        SetBlockStatus(record, kBlockGone, CORVANE_KEYORRECDELETED);
        continue;
      }
      GetCurrentRecord(record, false);
      // The bookmark is rewritten from the present position, so it matches the record just read.
      GetBookmark(bookmark);
    } catch (const ECorvaneEngineError& e) {
      SetBlockStatus(record, kBlockFailed, e.ErrorCode);
      continue;
    }
    SetBlockStatus(record, kBlockDone, 0);
  }
} CORVANE_MEMORY_ERRORS

// --- Block reads ---

uint16_t TDataCursor::FillRecordBlockForward(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer) {
  // NumRecords is the wanted count on entry and the filled count on return; below zero counts as
  // 0. With 10 wanted and 4 left it returns 4 and CORVANE_EOF. With exactly 10 left the result is
  // 0, and the end shows on the next call.
  const uint32_t record_size = RecordSize(), bookmark_size = BookmarkSize();
  const int32_t wanted = std::max(NumRecords, 0);
  int32_t filled = 0;
  uint16_t result = 0;
  while (filled < wanted) {
    uint8_t* record = RecordsBuffer + size_t(filled) * record_size;
    uint8_t* bookmark = BookmarksBuffer + size_t(filled) * bookmark_size;
    result = GetNextRecord(record);
    if (result != 0) {
      // The slot after the last record gets an empty bookmark, so an older one is not taken for a
      // record.
      ClearBookmark(bookmark);
      break;
    }
    GetBookmark(bookmark);
    ++filled;
  }
  NumRecords = filled;
  return result;
}

uint16_t TDataCursor::FillRecordBlockBackward(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer) {
  const uint32_t record_size = RecordSize(), bookmark_size = BookmarkSize();
  const int32_t wanted = std::max(NumRecords, 0);
  int32_t filled = 0;
  uint16_t result = 0;
  while (filled < wanted) {
    // The slots are filled from the back, so the records end up in forward order although they are
    // read backward.
    const size_t slot = size_t(wanted - 1 - filled);
    uint8_t* record = RecordsBuffer + slot * record_size;
    uint8_t* bookmark = BookmarksBuffer + slot * bookmark_size;
    result = GetPriorRecord(record);
    if (result != 0) {
      ClearBookmark(bookmark);
      break;
    }
    GetBookmark(bookmark);
    ++filled;
  }
  // Fewer than asked: the filled slots move to the front.
  if (filled < wanted && filled > 0) {
    // With 5 wanted and 2 read, the records lie in slots 3 and 4 and move to 0 and 1. The areas
    // can overlap, for example with 4 of 5 read, hence memmove.
    const size_t first = size_t(wanted - filled);
    std::memmove(RecordsBuffer, RecordsBuffer + first * record_size, size_t(filled) * record_size);
    std::memmove(BookmarksBuffer, BookmarksBuffer + first * bookmark_size, size_t(filled) * bookmark_size);
  }
  NumRecords = filled;
  return result;
}

uint16_t TDataCursor::ReadRemoteRecordBlock(uint16_t Code, int32_t ReadOffset, const uint8_t* BookmarkBuffer,
                                            bool ResetPosition, int32_t& NumRecords, uint8_t* RecordsBuffer,
                                            uint8_t* BookmarksBuffer) {
  std::string bookmark;
  // The buffer must hold at least as many bytes as the remote cursor's current bookmark. A null
  // pointer is passed on as no bookmark.
  if (BookmarkBuffer != nullptr)
    bookmark.assign(reinterpret_cast<const char*>(BookmarkBuffer), FRemote->Info().Bookmark.size());
  const uint16_t result = FRemote->ReadRecordBlock(Code, ReadOffset, BookmarkBuffer ? &bookmark : nullptr,
                                                   ResetPosition, NumRecords, RecordsBuffer, RecordSize(),
                                                   BookmarksBuffer);
  TakeRemotePosition();
  return result;
}

uint16_t TDataCursor::ReadFirstRecordBlock(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer) try {
  if (FRemote)
    return ReadRemoteRecordBlock(REQUEST_READFIRSTRECORDBLOCK, 0, nullptr, false, NumRecords, RecordsBuffer,
                                 BookmarksBuffer);
  // This leaves the cursor before the first record, where the fill starts.
  SetToBegin();
  return FillRecordBlockForward(NumRecords, RecordsBuffer, BookmarksBuffer);
} CORVANE_MEMORY_ERRORS

uint16_t TDataCursor::ReadNextRecordBlock(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer) try {
  if (FRemote)
    return ReadRemoteRecordBlock(REQUEST_READNEXTRECORDBLOCK, 0, nullptr, false, NumRecords, RecordsBuffer,
                                 BookmarksBuffer);
  // Goes on from the present position, so calls in a row return adjoining blocks.
  return FillRecordBlockForward(NumRecords, RecordsBuffer, BookmarksBuffer);
} CORVANE_MEMORY_ERRORS

uint16_t TDataCursor::ReadPriorRecordBlock(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer) try {
  if (FRemote)
    return ReadRemoteRecordBlock(REQUEST_READPRIORRECORDBLOCK, 0, nullptr, false, NumRecords, RecordsBuffer,
                                 BookmarksBuffer);
  return FillRecordBlockBackward(NumRecords, RecordsBuffer, BookmarksBuffer);
} CORVANE_MEMORY_ERRORS

uint16_t TDataCursor::ReadLastRecordBlock(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer) try {
  if (FRemote)
    return ReadRemoteRecordBlock(REQUEST_READLASTRECORDBLOCK, 0, nullptr, false, NumRecords, RecordsBuffer,
                                 BookmarksBuffer);
  // This leaves the cursor behind the last record, so the backward fill begins with that record.
  SetToEnd();
  return FillRecordBlockBackward(NumRecords, RecordsBuffer, BookmarksBuffer);
} CORVANE_MEMORY_ERRORS

uint16_t TDataCursor::ReadAbsoluteRecordBlock(int32_t ReadOffset, int32_t& NumRecords, uint8_t* RecordsBuffer,
                                              uint8_t* BookmarksBuffer) try {
  if (FRemote)
    return ReadRemoteRecordBlock(REQUEST_READABSOLUTERECORDBLOCK, ReadOffset, nullptr, false, NumRecords,
                                 RecordsBuffer, BookmarksBuffer);
  // The block starts at record ReadOffset: the cursor goes to the one before.
  if (ReadOffset <= 1) {
    // For an offset of 6 the cursor goes to record 5 and the fill begins with 6. If record 5
    // cannot be reached it goes to the end, and the fill returns no records and CORVANE_EOF.
    SetToBegin();
  } else if (!SetToRecordNumber(ReadOffset - 1)) {
    SetToEnd();
  }
  return FillRecordBlockForward(NumRecords, RecordsBuffer, BookmarksBuffer);
} CORVANE_MEMORY_ERRORS

uint16_t TDataCursor::ReadBookmarkRecordBlock(int32_t ReadOffset, const uint8_t* BookmarkBuffer, bool ResetPosition,
                                              int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer) try {
  if (FRemote)
    return ReadRemoteRecordBlock(REQUEST_READBOOKMARKRECORDBLOCK, ReadOffset, BookmarkBuffer, ResetPosition,
                                 NumRecords, RecordsBuffer, BookmarksBuffer);
  // A bookmark that leads nowhere gives an empty block, and the buffers are not written.
  if (!SetToBookmark(BookmarkBuffer, false, true)) {
    NumRecords = 0;
    return CORVANE_EOF;
  }
  // From the bookmark's record, ReadOffset - 1 records on; the fill starts
  // with the record after that.
  for (int32_t step = ReadOffset - 1; step > 0 && !FEOF; --step) GetNextRecord(nullptr);
  // The steps stop at either end. An offset of 1 takes no step and the block starts after the
  // bookmark's record; 3 takes two steps and starts with the third after it; 0 takes one step back
  // and starts with the bookmark's record.
  for (int32_t step = ReadOffset - 1; step < 0 && !FBOF; ++step) GetPriorRecord(nullptr);
  FEOF = false;
  const uint16_t result = FillRecordBlockForward(NumRecords, RecordsBuffer, BookmarksBuffer);
  // The result is already held, so returning to the bookmark does not change what the caller is
  // told about the end.
  if (ResetPosition) SetToBookmark(BookmarkBuffer, true, true);
  return result;
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
