// Key searches of a data cursor on its active index: Find with its partial
// and soft forms, ExactFind on the field values alone, and CompareFind,
// which tells where a record would go in the index.
#include <cstring>
#include <vector>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_table.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"

namespace corvane {

// Rebuilds the key image from the current record's own data and compares its first CompareLength
// bytes, so it reports what the record holds now, not what the tree entry said. It answers false
// without a current record, at either end, or in physical order, where the key size is 0.
bool TDataCursor::CompareCurrentRecordToKey(const uint8_t* KeyBuffer, uint32_t CompareLength) {
  if (FCurRecordNumber == 0 || FBOF || FEOF || FKeySize == 0) return false;
  std::vector<uint8_t> key(FKeySize);
  GetKeyValues(FCurrentRecord->Data(), key.data());
  return CompareKeys(key.data(), KeyBuffer, CompareLength) == 0;
}

// Seeks the tree, then brings the cursor's record in line with it. Key is changed in place: past
// CompareLength a partial search overwrites it with low values. CompareLength tells the caller how
// many bytes the answer rests on.
bool TDataCursor::SeekSearchKey(uint8_t* Key, int32_t FieldCount, uint16_t PartialLength, bool SoftSeek,
                                uint32_t& CompareLength) {
  TBTreeCursor& tree = *FTreeCursor;
  // On a three-field unique index a FieldCount of 2 is partial, while 3 is a whole-key search. A
  // non-unique index takes this path even for all fields, because the RecordID tail of its stored
  // keys is not part of what is searched for.
  const bool partial = (FieldCount > 0 && FieldCount < FKeyFieldCount) || !FKeyUnique ||
                       (FieldCount == 0 && PartialLength > 0);
  bool result;
  if (partial) {
    // No field count means every key field, or with a partial length only
    // the leading characters of the first one.
    uint8_t fields = FKeyFieldCount;
    if (FieldCount > 0 && FieldCount < FKeyFieldCount) fields = uint8_t(FieldCount);
    else if (FieldCount == 0 && PartialLength > 0) fields = 0;
    CompareLength = KeyCompareLength(fields, PartialLength);
    SetKeyLowValues(Key, CompareLength);
    // The low fill makes the seek land at the first entry of a run sharing the prefix. SoftSeek is
    // not used here: the position may be on a later key, but the result is true only if the prefix
    // matches.
    tree.SeekKey(Key, true, false);
    result = tree.HasPosition() && !tree.AtEOF() && CompareKeys(tree.GetCurrentKey(), Key, CompareLength) == 0;
  } else {
    CompareLength = FKeySize;
    result = tree.SeekKey(Key, SoftSeek, false);
  }
  SyncFromTree();
  RefreshCurrentRecord(rdForward);
  VerifyCurrentRecord(rdForward);
  // Past the last key the cursor settles on the last record, reading backward. The result of the
  // seek is kept, so false can come with a valid current record.
  if (FEOF) {
    MoveToLast();
    RefreshCurrentRecord(rdBackward);
    VerifyCurrentRecord(rdBackward);
  }
  return result;
}

bool TDataCursor::Find(bool KeyProvided, const uint8_t* Buffer, int32_t SearchFieldCount, bool IsSoftSeek,
                       uint16_t PartialLength, uint8_t* NewRecordBuffer) try {
  if (Buffer == nullptr) return false;
  if (FRemote) {
    const bool found = FRemote->Find(RemoteKeyImage(KeyProvided, Buffer), SearchFieldCount, IsSoftSeek,
                                     PartialLength, NewRecordBuffer, RecordSize());
    TakeRemotePosition();
    return found;
  }
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  CheckTableChanges();
  if (!FTreeCursor) return false;
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  if (KeyProvided)
    std::memcpy(key.data(), Buffer, FKeySize);
  else
    GetKeyValues(Buffer, key.data());
  uint32_t length = FKeySize;
  bool result = SeekSearchKey(key.data(), SearchFieldCount, PartialLength, IsSoftSeek, length);
  // SeekSearchKey may have left the matched entry, for instance for the last record, so a non-soft
  // hit is confirmed against the record now current.
  if (result && !IsSoftSeek) result = CompareCurrentRecordToKey(key.data(), length);
  if (NewRecordBuffer != nullptr) CopyCurrentRecord(NewRecordBuffer);
  unlock.Release();
  return result;
} CORVANE_MEMORY_ERRORS

bool TDataCursor::ExactFind(const uint8_t* Buffer, uint8_t* NewRecordBuffer) try {
  if (Buffer == nullptr) return false;
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  CheckTableChanges();
  if (!FTreeCursor) return false;
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  GetKeyValues(Buffer, key.data());
  // The cursor follows the tree even on a miss, but the record is refreshed and NewRecordBuffer
  // written only on a hit.
  const bool found = FTreeCursor->SeekExactKey(key.data());
  SyncFromTree();
  if (found) {
    RefreshCurrentRecord(rdNone);
    if (NewRecordBuffer != nullptr) CopyCurrentRecord(NewRecordBuffer);
  }
  unlock.Release();
  return found;
} CORVANE_MEMORY_ERRORS

bool TDataCursor::CompareFind(const uint8_t* Buffer, int32_t SearchFieldCount) {
  if (Buffer == nullptr) return false;
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  CheckTableChanges();
  if (!FTreeCursor) return false;
  TBTreeCursor& tree = *FTreeCursor;
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  GetKeyValues(Buffer, key.data());
  bool result;
  if (SearchFieldCount > 0 && SearchFieldCount < FKeyFieldCount) {
    const uint32_t length = KeyCompareLength(uint8_t(SearchFieldCount));
    SetKeyLowValues(key.data(), length);
    tree.SeekKey(key.data(), true, false);
    // Accepts an entry equal to or below the search fields, where the partial branch of
    // SeekSearchKey demands equality.
    result = tree.HasPosition() && !tree.AtEOF() && CompareKeys(tree.GetCurrentKey(), key.data(), length) <= 0;
  } else {
    result = tree.SeekKey(key.data(), true, false);
  }
  SyncFromTree();
  if (FEOF) MoveToLast();
  RefreshCurrentRecord(rdForward);
  unlock.Release();
  return result;
}

}  // namespace corvane
