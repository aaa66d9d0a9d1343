// Reading and writing whole records through a data cursor: the current
// record, append, modify, cancel and delete with every index kept current,
// the table counters, the free record chain, triggers and the error hook.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/btree_index.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/remote_client.h"

namespace corvane {

namespace {

// Puts the active index back when an operation that walked every index ends.
class TIndexRestorer {
 public:
  // Select is a plain function pointer, so callers pass lambdas that capture nothing and get the
  // cursor as an argument. Pos must be read before the first SelectKeyIndex, or the wrong index
  // would be put back.
  TIndexRestorer(TDataCursor& Cursor, uint8_t Pos, void (*Select)(TDataCursor&, uint8_t))
      : FCursor(Cursor), FPos(Pos), FSelect(Select) {}
  // Errors are swallowed because this also runs while another exception unwinds, where a second
  // one would end the process. If the selection fails, the index of the interrupted walk may stay
  // active.
  ~TIndexRestorer() {
    try {
      FSelect(FCursor, FPos);
    } catch (...) {
    }
  }
  TIndexRestorer(const TIndexRestorer&) = delete;
  TIndexRestorer& operator=(const TIndexRestorer&) = delete;

 private:
  TDataCursor& FCursor;
  uint8_t FPos;
  void (*FSelect)(TDataCursor&, uint8_t);
};

// Compares the hashes stored in the two images and computes nothing. A buffer the caller has
// edited still carries the hash it was read with, so a difference means the stored record changed,
// not the caller's copy.
bool SameHash(const uint8_t* A, const uint8_t* B) {
  return TCursorFields::GetRecordHash(A) == TCursorFields::GetRecordHash(B);
}

}  // namespace

// --- Buffers ---

TBTreeIndexState TDataCursor::ActiveTreeState() const {
  // Describes the index selected at this moment, so SelectKeyIndex has to come first. The loops
  // below build a new state for each position for that reason.
  return {FIndexPos, FKeySize, FKeyUnique, FNoKeyStatistics, FIndexName};
}

// The slot stays held after the return, and the caller owes one PutRecord for it. The callers here
// set up a release guard on the next line, so an error on the way still gives it back.
TRecord* TDataCursor::HoldRecord(TDataTable& Table, uint32_t Number) {
  TRecord* slot = nullptr;
  // A change found while filling the cache was taken in; read it again.
  if (!Table.GetRecord(this, int32_t(Number), false, rdNone, slot) &&
      !Table.GetRecord(nullptr, int32_t(Number), false, rdNone, slot))
    RaiseCursorError(CORVANE_FILECORRUPT);
  return slot;
}

void TDataCursor::EmptyRecord(TRecord& Record, uint32_t Number) {
  std::memset(Record.Data(), 0, size_t(Record.Size()));
  Record.SetNumber(int32_t(Number));
  Record.SetDirty(false);
}

void TDataCursor::ReadRecord(uint32_t Number, TRecord& Target, TReadDirection Direction) {
  TDataTable& table = Table();
  TRecord* slot = nullptr;
  // Set before the reads because RecordReadAheadCount compares the tree position and the filter
  // bitmap with this number to decide how far to read ahead.
  FReadAheadFrom = Number;
  // Up to two tries go through the cursor and may read ahead. If both leave the slot empty, a last
  // single-record read without the cursor decides, and its failure means a corrupt file.
  for (int attempt = 0; attempt < 2 && slot == nullptr; ++attempt)
    table.GetRecord(this, int32_t(Number), Direction != rdNone && FReadAheadRecords > 1, Direction, slot);
  if (slot == nullptr && !table.GetRecord(nullptr, int32_t(Number), false, rdNone, slot))
    RaiseCursorError(CORVANE_FILECORRUPT);
  // The data is copied out so the cached slot can be returned at once; Target stays valid whatever
  // the cache does with the slot later.
  std::memcpy(Target.Data(), slot->Data(), size_t(Target.Size()));
  table.PutRecord(slot);
  Target.SetNumber(int32_t(Number));
  Target.SetDirty(false);
}

// Gives how many records to read at once, from 1 to FReadAheadRecords. With a limit of 20, an
// index that reports 7 usable records gives 7, one that reports 0 gives 1, and a plain physical
// scan gives 20.
int32_t TDataCursor::RecordReadAheadCount(TReadDirection Direction) {
  if (Direction == rdNone || FReadAheadRecords <= 1) return 1;
  const bool forward = Direction == rdForward;
  int32_t count = FReadAheadRecords;
  // The index decides only for the record under the key; a scan in
  // physical order (a filter being built) reads the records after it, and a
  // record outside the filter bitmap is read by a scan that builds one.
  if (FTreeCursor && FTreeCursor->HasPosition() && uint32_t(FTreeCursor->PhysicalRecordNumber()) == FReadAheadFrom)
    count = FTreeCursor->GetReadAheadCount(FReadAheadRecords, forward);
  else if (FilterActive() && FFilterList->FilterBitmap().BitSet(FReadAheadFrom))
    count = TBTreeCursor::BitmapReadAheadCount(FFilterList->FilterBitmap(), FReadAheadFrom, FReadAheadRecords, forward);
  // The early return above guarantees a limit of at least 2 here, so the bounds of the clamp are
  // in order.
  return std::clamp(count, 1, FReadAheadRecords);
}

// Rereads the image only. A position of 0, or one past the used records after the table shrank,
// gives a zeroed image, while FCurRecordNumber itself is left as it was.
void TDataCursor::RefreshCurrentRecord(TReadDirection Direction) {
  if (FCurRecordNumber != 0 && FCurRecordNumber <= uint32_t(Table().PhysicalRecordsUsed()))
    ReadRecord(FCurRecordNumber, *FCurrentRecord, Direction);
  else
    EmptyRecord(*FCurrentRecord);
}

void TDataCursor::SetCurrentRecord(uint32_t RecNumber) {
  if (RecNumber < 1 || RecNumber > uint32_t(Table().PhysicalRecordsUsed())) {
    // A number out of range empties the image but moves nothing: the position and the BOF and EOF
    // flags keep their values, and no error is raised.
    EmptyRecord(*FCurrentRecord);
    return;
  }
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  CheckTableChanges();
  ReadRecord(RecNumber, *FCurrentRecord, rdNone);
  FCurRecordNumber = RecNumber;
  FBOF = FEOF = false;
}

uint8_t* TDataCursor::GetCurrentRecordBuffer() { return FCurrentRecord->Data(); }

uint16_t TDataCursor::GetCurrentRecord(uint8_t* RecordBuffer, bool LockIt) try {
  if (FRemote) {
    const uint16_t result = FRemote->GetCurrentRecord(RecordBuffer, RecordSize(), LockIt);
    TakeRemotePosition();
    // A locking read under the pessimistic protocol holds the record.
    if (result == 0 && LockIt && FDataDirectory.DataSession().LockProtocol() == lpPessimistic)
      FRemote->NoteRecordLock(FCurRecordNumber, true);
    return result;
  }
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  CheckTableChanges();
  // Both flags set means there is no record at all. A locking read raises for it, since an edit
  // cannot start; a plain read reports the same state as a result code further down.
  if (LockIt && FBOF && FEOF) {
    ClearRecord(RecordBuffer);
    RaiseCursorError(CORVANE_NOCURRREC);
  }
  // For a locking read RecordBuffer is input too: it must hold the image the caller read earlier.
  // Its hash is compared with the record as it is now, and under the pessimistic protocol the lock
  // comes first so the record cannot change after the comparison.
  if (LockIt && FCurRecordNumber != 0) {
    const TLockProtocol protocol = FDataDirectory.DataSession().LockProtocol();
    if (protocol == lpPessimistic) LockRecord(FCurRecordNumber);
    // This copy is what the edit starts from. InternalModify compares it with the current record
    // under the optimistic protocol, and the triggers get it as the old image.
    FLastRecord->Copy(*FCurrentRecord);
    FLastRecord->SetNumber(int32_t(FCurRecordNumber));
    if (!FExclusive && (!SameHash(RecordBuffer, FCurrentRecord->Data()) ||
                        GetRecordStatus(FCurrentRecord->Data()) == rsFree)) {
      // The edit does not start, so the lock taken a moment ago must not outlive the error.
      if (protocol == lpPessimistic) UnlockRecord(FCurRecordNumber);
      RaiseCursorError(CORVANE_KEYORRECDELETED);
    }
  }
  uint16_t result = 0;
  // The combined test has to come first, as either single test would also match a cursor with both
  // flags set. Any nonzero result clears the caller's buffer instead of leaving an older record in
  // it.
  if (FBOF && FEOF) result = CORVANE_NOCURRREC;
  else if (FBOF) result = CORVANE_BOF;
  else if (FEOF) result = CORVANE_EOF;
  if (result != 0)
    ClearRecord(RecordBuffer);
  else
    CopyCurrentRecord(RecordBuffer);
  unlock.Release();
  return result;
} CORVANE_MEMORY_ERRORS

uint16_t TDataCursor::CloneCurrentRecord(uint8_t* RecordBuffer) try {
  if (FRemote) {
    TRemoteReply reply = FRemote->Request(REQUEST_CLONECURRECORD, true);
    const uint16_t result = reply.Int16();
    // The reply is read in the order it was packed: result, cursor info, record image. Swapping
    // these reads would take one value for another.
    FRemote->TakeCursorInfo(reply);
    const std::string& clone = reply.Fixed(RecordSize());
    TakeRemotePosition();
    std::copy(clone.begin(), clone.end(), RecordBuffer);
    // Each value the clone holds is opened at the peer and travels with
    // the record's post as a changed one.
    for (uint16_t field = 1; field <= FieldCount(); ++field) {
      const TFieldDefinition& definition = *GetFieldDefinition(field);
      if (definition.DataType != dtBlob || RecordBuffer[definition.Offset] == 0) continue;
      int32_t size = 0;
      OpenBlob(field, RecordBuffer, bomReadWrite, false, false, size);
      SlotBlobBuffer(definition, RecordBuffer)->SetDirty(true);
    }
    return result;
  }
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  CheckTableChanges();
  RefreshCurrentRecord(rdForward);
  VerifyCurrentRecord(rdForward);
  ClearRecord(RecordBuffer);
  // The buffer was cleared just above, so the caller gets an empty record along with this code.
  if (FBOF && FEOF) return CORVANE_NOCURRREC;
  uint8_t* source = FCurrentRecord->Data();
  std::vector<uint8_t> value;
  for (uint16_t field = 1; field <= FieldCount(); ++field) {
    const TFieldDefinition& definition = *GetFieldDefinition(field);
    bool blank = true;
    GetField(field, source, nullptr, blank);
    // Blank fields are already blank in the cleared buffer. Auto-increment values are left out so
    // that the append can assign new ones instead of repeating those of the source.
    if (blank || (definition.DataType == dtInteger && definition.SubType == stAutoInc)) continue;
    if (definition.DataType == dtBlob) {
      int32_t size = 0;
      OpenBlob(field, source, bomRead, false, false, size);
      // The source value was opened only for this copy. The guard frees it at the end of the loop
      // pass, also when reading or writing the value throws.
      TReleaseGuard free_source([this, field, source] { FreeBlob(field, source, false, false); });
      value.resize(size_t(size));
      uint32_t got = 0;
      if (size > 0) GetBlob(field, source, 0, value.data(), uint32_t(size), got, false);
      // The length is the count really read, not the size reported at opening, so a short read
      // copies no filler bytes.
      WriteBlobValue(field, RecordBuffer, value.data(), got, false);
      continue;
    }
    // One zeroed byte more than the field size: a 20-byte field gets a 21-byte buffer. The vector
    // is refilled for each field, so nothing from the previous value remains.
    value.assign(size_t(definition.DataSize) + 1, 0);
    GetField(field, source, value.data(), blank);
    PutField(field, RecordBuffer, value.data(), true);
  }
  unlock.Release();
  return 0;
} CORVANE_MEMORY_ERRORS

// --- Triggers and the error hook ---

void TDataCursor::FireTrigger(uint8_t Kind, int32_t RecordNumber, void* NewBuffer, void* OldBuffer) {
  // The kinds come in pairs, the even one before the write and the odd one after it: 0 and 1 for
  // append, 2 and 3 for modify, 4 and 5 for delete.
  if (FSuppressTriggers) return;
  FDataDirectory.DataEngine().Hooks().Trigger(Kind, &FDataDirectory.DataSession(), &FDataDirectory, this,
                                              RecordNumber, NewBuffer, OldBuffer);
}

template <typename F>
void TDataCursor::WithErrorHook(uint8_t Kind, uint8_t* RecordBuffer, const F& Body) {
  // A retry runs Body again from its beginning, so Body must set up its own state and release its
  // locks on the way out. An abort from inside passes through without asking the hook, and a
  // response left at erFail rethrows the original error.
  for (;;) {
    try {
      Body();
      return;
    } catch (const ECorvaneAbort&) {
      throw;
    } catch (const std::exception& e) {
      if (FSuppressTriggers) throw;
      uint8_t response = erFail;
      // An append has no record number yet, so the hook gets -1. The other kinds take it from
      // FLastRecord, which must therefore still be filled when the error arrives here.
      const int32_t number = Kind == ekAppend ? -1 : FLastRecord->Number();
      FDataDirectory.DataEngine().Hooks().Error(Kind, &FDataDirectory.DataSession(), &FDataDirectory, this,
                                                number, RecordBuffer, e, response);
      if (response == erRetry) continue;
      if (response == erAbort) throw ECorvaneAbort();
      throw;
    }
  }
}

// --- Append ---

void TDataCursor::AppendRecord(uint8_t* RecordBuffer, bool RefreshFilter, bool SetRecordHash, bool SkipKeyChecks,
                               bool SkipAutoInc, bool CopyRecordNo) try {
  CheckNotReadOnly();
  if (FRemote) {
    FRemote->AppendRecord(RecordBuffer, RecordSize(), RefreshFilter, RemoteBlobWrites());
    TakeRemotePosition();
    return EndRemotePost(RecordBuffer);
  }
  WithErrorHook(ekAppend, RecordBuffer, [&] {
    // This guard sits inside the body, so it runs after every try. An append has no old image to
    // carry over to a retry.
    TReleaseGuard empty_last([this] { EmptyRecord(*FLastRecord); });
    InternalAppend(RecordBuffer, RefreshFilter, SetRecordHash, SkipKeyChecks, SkipAutoInc, CopyRecordNo);
  });
} CORVANE_MEMORY_ERRORS

uint8_t* TDataCursor::WriteKey(int which) {
  // One allocation serves as two key buffers: 0 starts at the front, 1 at kKeyBufferSize. It is
  // sized only once, so a pointer to one stays valid when the other is requested.
  if (FWriteKeys.empty()) FWriteKeys.resize(2 * size_t(kKeyBufferSize));
  return FWriteKeys.data() + size_t(which) * kKeyBufferSize;
}

void TDataCursor::InternalAppend(uint8_t* RecordBuffer, bool RefreshFilter, bool SetRecordHash, bool SkipKeyChecks,
                                 bool SkipAutoInc, bool CopyRecordNo) {
  // The order protects the table: the new image is built and checked in the scratch record, and
  // the slot, the counters and the trees are changed only after every unique check has passed. A
  // key violation thus leaves no half-added record.
  EmptyRecord(*FLastRecord);
  // Fired before the write lock is requested and before the buffer is copied, so changes the
  // trigger makes to RecordBuffer reach the stored record.
  FireTrigger(0, -1, RecordBuffer, FLastRecord->Data());
  TDataTable& table = Table();
  TReleaseGuard write_unlock(BeginWrite());
  // Read only after BeginWrite, because the next free number is shared by everyone who writes to
  // the table.
  const uint32_t number = uint32_t(table.GetNextFreeRecordNumber());
  LockRecord(number);
  TReleaseGuard record_unlock([this, number] { UnlockRecord(number); });
  uint32_t written = 0;
  bool blobs_written = false;
  {
    // The scope ends before the filter refresh and repositioning below, which must find the
    // caller's index active again and not the last one walked.
    TIndexRestorer restore(*this, FIndexPos, [](TDataCursor& c, uint8_t pos) { c.SelectKeyIndex(pos); });
    TRecord& scratch = *FScratchRecord;
    EmptyRecord(scratch, number);
    std::memcpy(scratch.Data(), RecordBuffer, size_t(scratch.Size()));
    if (!CopyRecordNo) PutRecordNo(scratch.Data(), 0);
    PutRecordStatus(scratch.Data(), rsInUse);
    // With false here and true on the slot later: the scratch pass supplies values for the
    // validity and key checks, and the second pass runs only once those have succeeded.
    if (HasAutoIncFields() && !SkipAutoInc) SetAutoIncFields(scratch.Data(), false);
    if (HasValidityChecks()) CheckRecordValidity(scratch.Data());
    SetRecordID(scratch.Data(), false);
    if (SetRecordHash) {
      TMD5Digest digest;
      CalcRecordHash(scratch.Data(), digest);
      PutRecordHash(scratch.Data(), digest);
    }
    uint8_t* const key = WriteKey(0);
    const uint8_t index_count = table.IndexCount();
    // The primary index is inserted first: its unique check finds the
    // place of the key, and the insert goes there without a new descent.
    std::optional<TBTreeIndex> primary;
    uint8_t* const primary_key = WriteKey(1);
    if (!SkipKeyChecks && !FDeferIndexKeys) {
      for (uint8_t pos = 0; pos <= index_count; ++pos) {
        if (!table.GetIndexDefinition(pos).KeyUnique) continue;
        SelectKeyIndex(pos);
        GetKeyValues(scratch.Data(), key);
        if (pos == 0) {
          primary.emplace(*FPages, *this, ActiveTreeState());
          // Besides looking for the key, this leaves the tree object at the insert place. The key
          // is saved because that place is right for this exact value only.
          if (primary->FindInsertPath(key)) primary->RaiseKeyViolation();
          std::memcpy(primary_key, key, FKeySize);
          continue;
        }
        TBTreeIndex index(*FPages, *this, ActiveTreeState());
        if (index.KeyExists(key)) index.RaiseKeyViolation();
      }
    }
    // The free slot: the head of the free chain or a new record at the end.
    TRecord* slot = nullptr;
    // With 10 records in use, number 7 is a deleted record to be reused, while 11 is a new one at
    // the end and has no chain link to follow.
    const bool from_chain = int32_t(number) <= table.PhysicalRecordsUsed();
    if (!table.GetRecord(this, int32_t(number), false, rdNone, slot) &&
        !table.GetRecord(nullptr, int32_t(number), false, rdNone, slot))
      RaiseCursorError(CORVANE_FILECORRUPT);
    TReleaseGuard put([&] { table.PutRecord(slot); });
    if (from_chain) {
      // Only free records belong on the chain. Anything else means a damaged link, and writing on
      // would destroy a live record.
      if (slot->Status() != rsFree) RaiseCursorError(CORVANE_FILECORRUPT);
      // The link is taken out of the slot before CopyBuffer puts the new record there. The next
      // free record then heads the chain.
      table.SetNextFreeRecordNumber(int32_t(slot->NextFreeNumber()));
    }
    slot->CopyBuffer(scratch.Data());
    // A record new in a cache copy comes from no source record.
    if (!CopyRecordNo) slot->SetOriginalNumber(FCachedUpdates ? 0 : number);
    if (FCachedUpdates) slot->SetStatus(rsCachedChange);
    table.IncRecordCount();
    if (HasAutoIncFields()) SetAutoIncFields(slot->Data(), true);
    SetRecordID(slot->Data(), true);
    for (uint8_t pos = 0; pos <= index_count && !FDeferIndexKeys; ++pos) {
      SelectKeyIndex(pos);
      GetKeyValues(slot->Data(), key);
      // Setting the auto-increment values and the record ID on the slot may have changed the key
      // since the check. Only an identical key may use the remembered path; another one needs its
      // own descent.
      if (pos == 0 && primary && std::memcmp(primary_key, key, FKeySize) == 0)
        primary->AddKeyAtPath(key, int32_t(number));
      else
        TBTreeIndex(*FPages, *this, ActiveTreeState()).AddKey(key, int32_t(number));
    }
    AddTextWords(slot->Data(), int32_t(number));
    if (table.HasBlobFile()) PostBlobsBack(slot->Data(), RecordBuffer, blobs_written);
    // Copied from the slot and not from the caller's buffer, so the current record includes the
    // assigned values and the status as stored.
    std::memcpy(FCurrentRecord->Data(), slot->Data(), size_t(FCurrentRecord->Size()));
    FCurrentRecord->SetNumber(int32_t(number));
    put.Release();
    written = number;
  }
  FCurRecordNumber = written;
  PutRecordNo(RecordBuffer, written);
  // Done while the record and write locks are still held, so changes to a shared table are handed
  // to the table's flush before others can get in.
  FlushBuffers(false, false, true, true, blobs_written);
  FireTrigger(1, int32_t(written), FCurrentRecord->Data(), FLastRecord->Data());
  EmptyRecord(*FLastRecord);
  if (RefreshFilter) {
    RefreshRangeAndFilterUpdate(written, FCurrentRecord->Data(), nullptr);
    FBOF = FEOF = false;
    RepositionCurrentRecord();
  } else {
    // Bulk callers refresh the filters once when they are done; only the
    // range bounds follow the record count.
    RefreshRangeBounds();
  }
  record_unlock.Release();
  write_unlock.Release();
}

// --- Modify ---

void TDataCursor::ModifyRecord(uint8_t* RecordBuffer, bool UnlockIt, bool RefreshFilter, bool SkipKeyChecks) try {
  CheckNotReadOnly();
  if (FRemote) {
    // Kept from before the call, since the reply may move the position. The lock to forget belongs
    // to the record that was edited, not to the one the cursor ends on.
    const uint32_t number = FCurRecordNumber;
    FRemote->ModifyRecord(RecordBuffer, RecordSize(), UnlockIt, RefreshFilter, RemoteBlobWrites());
    if (UnlockIt && FDataDirectory.DataSession().LockProtocol() == lpPessimistic)
      FRemote->NoteRecordLock(number, false);
    TakeRemotePosition();
    return EndRemotePost(RecordBuffer);
  }
  // Unlike in AppendRecord, the guard is outside the retry loop: a second try and the error hook
  // both still need the image the edit began with.
  TReleaseGuard empty_last([this] { EmptyRecord(*FLastRecord); });
  WithErrorHook(ekModify, RecordBuffer, [&] { InternalModify(RecordBuffer, UnlockIt, RefreshFilter, SkipKeyChecks); });
} CORVANE_MEMORY_ERRORS

void TDataCursor::InternalModify(uint8_t* RecordBuffer, bool UnlockIt, bool RefreshFilter, bool SkipKeyChecks) {
  const uint32_t number = FCurRecordNumber;
  FireTrigger(2, int32_t(number), RecordBuffer, FLastRecord->Data());
  TDataTable& table = Table();
  TReleaseGuard write_unlock(BeginWrite());
  const TLockProtocol protocol = FDataDirectory.DataSession().LockProtocol();
  // Stays empty under the pessimistic protocol and for an exclusive table. The guard then does
  // nothing, so a lock taken when the edit began survives an error and the edit can be posted
  // again.
  std::function<void()> unlock_after = [] {};
  if (protocol == lpOptimistic && !FExclusive) {
    // No lock was held during an optimistic edit, so it must be shown that the record is still the
    // one the edit began with: same number, same hash, not deleted. A change by another user in
    // between ends here.
    if (FCurRecordNumber == 0 || uint32_t(FLastRecord->Number()) != FCurRecordNumber ||
        !SameHash(FLastRecord->Data(), FCurrentRecord->Data()) ||
        GetRecordStatus(FCurrentRecord->Data()) == rsFree)
      RaiseCursorError(CORVANE_KEYORRECDELETED);
    LockRecord(number);
    unlock_after = [this, number] { UnlockRecord(number); };
  }
  if (number == 0 || (FBOF && FEOF)) RaiseCursorError(CORVANE_NOCURRREC);
  TReleaseGuard record_unlock(unlock_after);
  bool index_changed = false;
  bool blobs_written = false;
  {
    TIndexRestorer restore(*this, FIndexPos, [](TDataCursor& c, uint8_t pos) { c.SelectKeyIndex(pos); });
    TRecord& scratch = *FScratchRecord;
    EmptyRecord(scratch, number);
    std::memcpy(scratch.Data(), RecordBuffer, size_t(scratch.Size()));
    // Status, record number and record ID are taken from the current record, so whatever the
    // caller's buffer holds there cannot alter them.
    PutRecordStatus(scratch.Data(), GetRecordStatus(FCurrentRecord->Data()));
    PutRecordNo(scratch.Data(), GetRecordNo(FCurrentRecord->Data()));
    if (HasValidityChecks()) CheckRecordValidity(scratch.Data());
    if (!FSuppressRecordIDs) PutRecordID(scratch.Data(), GetRecordID(FCurrentRecord->Data()));
    // Under cached updates the hash that came in with RecordBuffer is kept; otherwise it is
    // computed anew, after the fields it may cover have their final values.
    if (!FCachedUpdates) {
      TMD5Digest digest;
      CalcRecordHash(scratch.Data(), digest);
      PutRecordHash(scratch.Data(), digest);
    }
    uint8_t* const old_key = WriteKey(0);
    uint8_t* const new_key = WriteKey(1);
    const uint8_t index_count = table.IndexCount();
    if (!SkipKeyChecks) {
      for (uint8_t pos = 0; pos <= index_count; ++pos) {
        if (!table.GetIndexDefinition(pos).KeyUnique) continue;
        SelectKeyIndex(pos);
        GetKeyValues(scratch.Data(), new_key);
        GetKeyValues(FCurrentRecord->Data(), old_key);
        // An unchanged key must be skipped: the lookup would find the record's own entry and
        // report it as a duplicate.
        if (CompareKeys(old_key, new_key, FKeySize) == 0) continue;
        TBTreeIndex index(*FPages, *this, ActiveTreeState());
        if (index.KeyExists(new_key)) index.RaiseKeyViolation();
      }
    }
    TRecord* slot = HoldRecord(table, number);
    TReleaseGuard put([&] { table.PutRecord(slot); });
    slot->CopyBuffer(scratch.Data());
    if (FCachedUpdates) slot->SetStatus(rsCachedChange);
    SetRecordID(slot->Data(), true);
    for (uint8_t pos = 0; pos <= index_count; ++pos) {
      SelectKeyIndex(pos);
      // The old keys come from FCurrentRecord and the new ones from the slot, so the slot may be
      // overwritten before the trees are updated, but FCurrentRecord may not.
      GetKeyValues(FCurrentRecord->Data(), old_key);
      GetKeyValues(slot->Data(), new_key);
      if (CompareKeys(old_key, new_key, FKeySize) == 0) continue;
      TBTreeIndex(*FPages, *this, ActiveTreeState())
          .ModifyKey(old_key, new_key, int32_t(number));
      index_changed = true;
    }
    if (UpdateTextWords(FCurrentRecord->Data(), slot->Data(), int32_t(number))) index_changed = true;
    if (table.HasBlobFile()) PostBlobsBack(slot->Data(), RecordBuffer, blobs_written);
    // Only now, with trees and text words done, can the old image go.
    std::memcpy(FCurrentRecord->Data(), slot->Data(), size_t(FCurrentRecord->Size()));
    std::memcpy(FScratchRecord->Data(), slot->Data(), size_t(FScratchRecord->Size()));
  }
  FlushBuffers(false, false, true, index_changed, blobs_written);
  FireTrigger(3, int32_t(number), FCurrentRecord->Data(), FLastRecord->Data());
  // Under the optimistic protocol the guard unlocks. Here the caller decides, as it may want to
  // keep the lock for further edits.
  if (UnlockIt && protocol == lpPessimistic && RecordIsLocked()) UnlockRecord(number);
  if (RefreshFilter) {
    RefreshRangeAndFilterUpdate(number, FCurrentRecord->Data(), FLastRecord->Data());
    // If no key changed and no range applies, the record has kept its place in the order, and the
    // search for it can be saved.
    if (index_changed || FRangeInEffect) RepositionCurrentRecord();
  } else {
    RefreshRangeBounds();
  }
  EmptyRecord(*FLastRecord);
  record_unlock.Release();
  write_unlock.Release();
}

void TDataCursor::CancelRecord() try {
  if (FRemote) {
    FRemote->CancelRecord();
    if (FDataDirectory.DataSession().LockProtocol() == lpPessimistic) FRemote->NoteRecordLock(FCurRecordNumber, false);
    return;
  }
  // Only the pessimistic protocol holds a lock between the start of an edit and its post, so an
  // optimistic edit has nothing to unlock here.
  if (FDataDirectory.DataSession().LockProtocol() == lpPessimistic && FCurRecordNumber != 0 && RecordIsLocked())
    UnlockRecord(FCurRecordNumber);
  EmptyRecord(*FLastRecord);
} CORVANE_MEMORY_ERRORS

// --- Delete ---

void TDataCursor::DeleteRecord(uint8_t* RecordBuffer, bool RefreshFilter) try {
  CheckNotReadOnly();
  if (FRemote) {
    const uint32_t number = FCurRecordNumber;
    FRemote->DeleteRecord(RecordBuffer, RecordSize(), RefreshFilter);
    FRemote->NoteRecordLock(number, false);
    return TakeRemotePosition();
  }
  TReleaseGuard empty_last([this] { EmptyRecord(*FLastRecord); });
  WithErrorHook(ekDelete, RecordBuffer, [&] { InternalDelete(RecordBuffer, RefreshFilter); });
} CORVANE_MEMORY_ERRORS

void TDataCursor::InternalDelete(uint8_t* RecordBuffer, bool RefreshFilter) {
  const uint32_t number = FCurRecordNumber;
  // The image is saved before anything is changed; both triggers get it as the old record, the
  // second one after the slot has been marked free.
  FLastRecord->Copy(*FCurrentRecord);
  FLastRecord->SetNumber(int32_t(number));
  FireTrigger(4, int32_t(number), FCurrentRecord->Data(), FLastRecord->Data());
  TDataTable& table = Table();
  TReleaseGuard write_unlock(BeginWrite());
  if (number == 0 || (FBOF && FEOF)) {
    ClearRecord(RecordBuffer);
    RaiseCursorError(CORVANE_NOCURRREC);
  }
  // A record locked by this edit already stays locked until the end.
  if (LocksSkipped() || !table.RecordIsLocked(int32_t(number))) LockRecord(number);
  TReleaseGuard record_unlock([this, number] { UnlockRecord(number); });
  // RecordBuffer must be the image the caller last read. If its hash differs from the current one,
  // someone changed the record meanwhile, and the delete is refused.
  if (!FExclusive && (!SameHash(RecordBuffer, FCurrentRecord->Data()) ||
                      GetRecordStatus(FCurrentRecord->Data()) == rsFree))
    RaiseCursorError(CORVANE_KEYORRECDELETED);
  bool blobs_written = false;
  {
    TIndexRestorer restore(*this, FIndexPos, [](TDataCursor& c, uint8_t pos) { c.SelectKeyIndex(pos); });
    TRecord* slot = HoldRecord(table, number);
    TReleaseGuard put([&] { table.PutRecord(slot); });
    uint8_t* const key = WriteKey(0);
    for (uint8_t pos = 0; pos <= table.IndexCount(); ++pos) {
      SelectKeyIndex(pos);
      // The keys are built from the stored record while it is still whole, so they match the
      // entries in the trees.
      GetKeyValues(slot->Data(), key);
      TBTreeIndex(*FPages, *this, ActiveTreeState())
          .RemoveKey(key);
    }
    table.DecRecordCount();
    // Runs when the scope ends, on success and on error alike, while the slot is still held.
    TReleaseGuard drop_blobs([&] { DropEngineBlobs(slot->Data()); });
    if (table.HasBlobFile()) DeleteAllBlobs(slot->Data());
    RemoveTextWords(slot->Data(), int32_t(number));
    if (table.HasBlobFile()) blobs_written = PostRecordBlobs(slot->Data());
    slot->SetStatus(rsFree);
    // Cached deletions stay off the free chain, so their slots are not handed to the next append.
    if (!FCachedUpdates) {
      const int32_t head = table.GetNextFreeRecordNumber();
      // A head of used plus one means an empty chain and is stored as 0. With 10 records in use,
      // deleting 4 finds head 11, links to 0 and makes 4 the head; deleting 7 then links to 4, and
      // the next append reuses 7.
      slot->SetNextFreeNumber(head == table.PhysicalRecordsUsed() + 1 ? 0 : uint32_t(head));
      table.SetNextFreeRecordNumber(int32_t(number));
    }
    std::memcpy(FCurrentRecord->Data(), slot->Data(), size_t(FCurrentRecord->Size()));
  }
  FlushBuffers(false, false, true, true, blobs_written);
  // The trigger after the delete gets an empty record with the old number as its new image.
  EmptyRecord(*FScratchRecord, number);
  FireTrigger(5, int32_t(number), FScratchRecord->Data(), FLastRecord->Data());
  EmptyRecord(*FLastRecord);
  record_unlock.Release();
  if (RefreshFilter) {
    RefreshRangeAndFilterDelete(number, FCurrentRecord->Data());
    RepositionCurrentRecord();
  } else {
    RefreshRangeBounds();
  }
  write_unlock.Release();
}

// --- Flushing ---

void TDataCursor::FlushBuffers(bool ForceFlush, bool AdjustBuffers, bool ForceDataHeader, bool ForceIndexHeader,
                               bool ForceBlobHeader) try {
  if (FRemote) {
    FRemote->Request(REQUEST_FLUSHBUFFERS, false, [&](TRemoteClient& client) {
      // The order of this list is the order in which the flags travel, so it must stay as it is.
      for (bool flag : {ForceFlush, AdjustBuffers, ForceDataHeader, ForceIndexHeader, ForceBlobHeader})
        client.PackString(FlagValue(flag));
    });
    return;
  }
  TDataTable& table = Table();
  // An exclusive table has no other readers, so its changes may wait in the buffers and only the
  // header stamps move on. A shared table, or a forced flush, goes through the table's full flush.
  if (ForceFlush || !FExclusive)
    table.FlushBuffers(AdjustBuffers, ForceDataHeader, ForceIndexHeader, ForceBlobHeader, false);
  else
    table.UpdateHeaderStamps(ForceDataHeader, ForceIndexHeader, ForceBlobHeader);
  SynchLastUpdateStamps();
} CORVANE_MEMORY_ERRORS

void TDataCursor::FlushOSBuffers() {
  if (FRemote) {
    FRemote->Request(REQUEST_FLUSHOSBUFFERS, false);
    return;
  }
  Table().FlushOSBuffers();
}

void TDataCursor::FreeBuffers(bool AdjustBuffers, bool ReadHeaders, bool ReadIndexes) {
  Table().FreeBuffers(AdjustBuffers, ReadHeaders, ReadIndexes);
}

}  // namespace corvane
