// BLOB I/O of the data cursor: open BLOB buffers keyed by handle, the
// signature protocol against other users' rewrites, chain reads and writes
// through the BLOB file, and the bulk operations of the record code.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/blob_file.h"
#include "engine/storage/block.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// Keeps a cursor's BLOB values in memory while they are open and moves them to and from block
// chains in the BLOB file. A record's slot holds 0 for no chain, a positive number for the chain's
// first block, or the negated handle of an open buffer. Opening swaps the block number for a
// handle, reads and writes then work on that buffer, and a post writes the dirty buffers and puts
// block numbers back. A record that lives on must get its block numbers back before its buffers
// are freed, since they are found through the buffers.
constexpr uint32_t kBlobBufferCapacity = 256;

// Slot layout of a BLOB field: flag byte, 32-bit value, 32-bit signature.
int32_t SlotValue(const TFieldDefinition& field, const uint8_t* record) {
  return GetLEInt32(record + field.Offset + 1);
}
void PutSlotValue(const TFieldDefinition& field, uint8_t* record, int32_t value) {
  PutLEInt32(record + field.Offset + 1, value);
}
// The signature is compared with the one in the chain's first block. A difference means that the
// chain was rewritten for another value since this record image was read.
int32_t SlotSignature(const TFieldDefinition& field, const uint8_t* record) {
  return GetLEInt32(record + field.Offset + 5);
}
void PutSlotSignature(const TFieldDefinition& field, uint8_t* record, int32_t value) {
  PutLEInt32(record + field.Offset + 5, value);
}
bool SlotNull(const TFieldDefinition& field, const uint8_t* record) { return record[field.Offset] == 0; }

// Takes a held block of the BLOB file and gives it back on every path.
class TBlockHold {
 public:
  explicit TBlockHold(TBlobFile& file) : FFile(file) {}
  ~TBlockHold() { FFile.PutBuffer(FBlock); }
  TBlockHold(const TBlockHold&) = delete;
  TBlockHold& operator=(const TBlockHold&) = delete;
  // GetBlock fills this reference directly, so that the destructor gives back whatever block was
  // fetched, also when an error is raised in between.
  TBlock*& Slot() { return FBlock; }
  TBlock* operator->() const { return FBlock; }

 private:
  TBlobFile& FFile;
  TBlock* FBlock = nullptr;
};

// The cached record, held; a fetch that keeps finding the table changed
// is a damaged file.
void GetStoredRecord(TDataTable& table, TDataCursor* cursor, int32_t number, TRecord*& record) {
  for (int attempt = 0; !table.GetRecord(cursor, number, false, rdNone, record); ++attempt)
    if (attempt >= 2) RaiseError(CORVANE_FILECORRUPT, cursor->ErrorContext());
}

}  // namespace

// --- Slots and handles ---

const TFieldDefinition& TDataCursor::BlobSlotField(uint16_t FieldNum, bool UsePhysicalFields) {
  const TFieldDefinition* field =
      UsePhysicalFields ? GetPhysicalFieldDefinitionByNumber(FieldNum) : GetFieldDefinition(FieldNum);
  if (field->DataType != dtBlob) RaiseCursorError(CORVANE_INVALIDBLOBHANDLE);
  return *field;
}

// A handle that is unknown, or any handle before the first open has created the handle list,
// raises an error, so callers need no null check.
TBlobBuffer* TDataCursor::FindBlobBuffer(int32_t Handle) const {
  THandleObject* object = FBlobBuffers ? FBlobBuffers->FindObject(Handle) : nullptr;
  if (object == nullptr) RaiseCursorError(CORVANE_INVALIDBLOBHANDLE);
  return static_cast<TBlobBuffer*>(object);
}

uint32_t TDataCursor::OpenBlobCount() const {
  uint32_t count = 0;
  int32_t handle = 0;
  THandleObject* object = nullptr;
  while (FBlobBuffers && FBlobBuffers->NextObject(handle, object)) ++count;
  return count;
}

TBlobBuffer* TDataCursor::SlotBlobBuffer(const TFieldDefinition& Field, const uint8_t* RecordBuffer) const {
  const int32_t value = SlotValue(Field, RecordBuffer);
  // A block number (or nothing) is no open BLOB.
  if (value >= 0) RaiseCursorError(CORVANE_INVALIDBLOBHANDLE);
  // The negation goes through 64 bits because the smallest 32-bit value has no positive
  // counterpart and negating it directly would overflow. A slot of -7 looks up handle 7.
  return FindBlobBuffer(int32_t(-int64_t(value)));
}

void TDataCursor::PutSlotHandle(const TFieldDefinition& Field, uint8_t* RecordBuffer,
                                const TBlobBuffer& Buffer) const {
  PutSlotValue(Field, RecordBuffer, -Buffer.Handle());
  // Content makes the field a value; an empty one keeps the flag, so that
  // an empty value stays one and a NULL stays NULL.
  if (Buffer.Size() > 0) RecordBuffer[Field.Offset] = 1;
}

// Answers false for a block number, an empty slot or a handle that is no longer open, where
// SlotBlobBuffer would raise. A field that is not a BLOB still raises, through BlobSlotField.
bool TDataCursor::ValidBlobHandle(uint16_t FieldNum, const uint8_t* RecordBuffer, bool UsePhysicalFields) {
  const int32_t value = SlotValue(BlobSlotField(FieldNum, UsePhysicalFields), RecordBuffer);
  return value < 0 && FBlobBuffers && FBlobBuffers->ObjectExists(int32_t(-int64_t(value)));
}

// --- Opening and freeing ---

void TDataCursor::ReadBlobContent(TBlobBuffer& Buffer, uint8_t* RecordBuffer) {
  TDataTable& table = Table();
  TBlobFile& file = table.BlobFile();
  const int32_t area = file.BufferDataSize();
  const TFieldDefinition& field = *Buffer.FieldDefinition();
  // A cache miss takes the table read lock; one this read took goes with
  // it, or the cursor's next write would wait for its own lock.
  const bool held_before =
      table.DataTableLocks() != nullptr && table.DataTableLocks()->LockStates().Contains(lsReadLocked);
  bool read_locked = false;
  TReleaseGuard unlock([&] {
    if (!held_before) table.ReadUnlockTable();
  });
  // A block or chain that changed under the read is tried again, three passes in all. A signature
  // mismatch is handled differently: on the first pass the record is reread under the read lock
  // and the loop goes round with the new block number and signature, while on a later pass it
  // counts as corruption.
  for (int attempt = 0;; ++attempt) {
    std::vector<uint8_t> content;
    TBlobChainResult result = bcDone;
    if (Buffer.BlockNumber() != 0) {
      // The stored length is checked against the file before the chain
      // walk sizes anything by it.
      TBlockHold first(file);
      // The length is judged only when the signature matches, because otherwise the block belongs
      // to another value and ReadChain decides. With 10 blocks in use and 500 data bytes in each,
      // a stored length above 5000 cannot be real and is refused before memory is sized by it.
      if (!file.GetBlock(this, Buffer.BlockNumber(), false, rdNone, first.Slot())) {
        result = bcChanged;
      } else if (first->Signature() == Buffer.Signature() &&
                 int64_t(first->TotalLength()) > int64_t(file.BlocksInUse()) * area) {
        RaiseCursorError(CORVANE_MEMOCORRUPT);
      }
    }
    if (result == bcDone) result = file.ReadChain(this, Buffer.BlockNumber(), Buffer.Signature(), content);
    if (result == bcDone) {
      Buffer.TakeContent(std::move(content));
      Buffer.DecompressData();
      Buffer.SetDirty(false);
      return;
    }
    if (attempt >= 2) RaiseCursorError(CORVANE_MEMOCORRUPT);
    if (result == bcChanged) continue;
    // The chain belongs to another value now: the record is read anew.
    if (!FExclusive && !FMarkedReadOnly && !read_locked) {
      table.ReadLockTable();
      read_locked = true;
    }
    if (attempt >= 1) RaiseCursorError(CORVANE_MEMOCORRUPT);
    TRecord* stored = nullptr;
    if (Buffer.RecordNumber() < 1 || Buffer.RecordNumber() > table.PhysicalRecordsUsed())
      RaiseCursorError(CORVANE_KEYORRECDELETED);
    GetStoredRecord(table, this, Buffer.RecordNumber(), stored);
    TReleaseGuard put_back([&] { table.PutRecord(stored); });
    const uint8_t* fresh = stored->Data();
    // The record number may have been freed or taken by another record in the meantime. The record
    // id tells whether this is still the caller's record, so that another record's BLOB is not
    // read in its place.
    if (GetRecordStatus(fresh) == rsFree || GetRecordID(fresh) != GetRecordID(RecordBuffer))
      RaiseCursorError(CORVANE_KEYORRECDELETED);
    const TFieldDefinition& physical = *GetPhysicalFieldDefinitionByNumber(field.FieldNum);
    const int32_t block = SlotValue(physical, fresh);
    const int32_t signature = SlotSignature(physical, fresh);
    put_back.Release();
    // The caller's image and the buffer both take the new pair. If only the buffer had it, a later
    // restore or write from this record would pair an old signature with the new chain.
    PutSlotValue(field, RecordBuffer, block);
    PutSlotSignature(field, RecordBuffer, signature);
    Buffer.SetBlockNumber(block);
    Buffer.SetSignature(signature);
  }
}

std::vector<uint8_t> TDataCursor::ReadBlobValue(const TFieldDefinition& Field, const uint8_t* RecordBuffer) {
  if (SlotNull(Field, RecordBuffer) || SlotValue(Field, RecordBuffer) == 0) return {};
  // ReadBlobContent may rewrite the slot when the chain has moved, so it works on a copy and the
  // caller's record stays unchanged. The copy runs through the end of the slot: 1 flag byte, 4 for
  // the value and 4 for the signature make the 9. The buffer is a local one and is not entered in
  // the handle list.
  std::vector<uint8_t> record(RecordBuffer, RecordBuffer + Field.Offset + 9);
  TBlobBuffer buffer(FDataDirectory.DataEngine(), this);
  buffer.SetFieldDefinition(&Field);
  buffer.SetBlockNumber(SlotValue(Field, RecordBuffer));
  buffer.SetRecordNumber(int32_t(GetRecordNo(RecordBuffer)));
  buffer.SetOpenMode(bomRead);
  buffer.SetEngineAllocated(true);
  buffer.SetSignature(SlotSignature(Field, RecordBuffer));
  ReadBlobContent(buffer, record.data());
  return std::vector<uint8_t>(buffer.Buffer(), buffer.Buffer() + std::max(buffer.Size(), 0));
}

void TDataCursor::OpenBlob(uint16_t FieldNum, uint8_t* RecordBuffer, uint8_t Mode, bool UsePhysicalFields,
                           bool SystemBlob, int32_t& NewSize, bool NoRemoteCall) try {
  const TFieldDefinition& field = BlobSlotField(FieldNum, UsePhysicalFields);
  // Under strict change detection the check takes the read lock; one taken
  // here is released on every path.
  const bool was_read_locked = !FRemote && TableReadLocked();
  TReleaseGuard unlock([&] {
    if (!FRemote && !was_read_locked && FDataDirectory.DataSession().StrictChangeDetection()) ReadUnlockTable();
  });
  if (!FRemote) CheckTableChanges();
  const int32_t value = SlotValue(field, RecordBuffer);
  THandleObject* open = value < 0 && FBlobBuffers ? FBlobBuffers->FindObject(int32_t(-int64_t(value))) : nullptr;
  // A forwarded open may carry the peer's own handle.
  if (value < 0 && (open != nullptr || !FRemote || NoRemoteCall)) {
    THandleObject* object = open;
    if (object == nullptr) RaiseCursorError(CORVANE_INVALIDBLOBOFFSET);
    auto* shared = static_cast<TBlobBuffer*>(object);
    // A user opening for writing a BLOB that the engine had opened takes the buffer over, and the
    // use count stays as it is, so one FreeBlob still balances it. In the other cases the buffer
    // is shared and counted once more. The buffer keeps the mode of its first open.
    if (Mode == bomReadWrite && shared->EngineAllocated() && !SystemBlob) shared->SetEngineAllocated(false);
    else shared->IncUseCount();
    NewSize = shared->Size();
    return;
  }
  if (!FBlobBuffers) FBlobBuffers = std::make_unique<THandleObjects>(kBlobBufferCapacity, false);
  auto owned = std::make_unique<TBlobBuffer>(FDataDirectory.DataEngine(), this);
  TBlobBuffer& buffer = *owned;
  // The handle list must know the buffer before the slot can name its handle. From here until kept
  // is set, an error while reading the content takes the buffer out of the list and deletes it,
  // and the slot never receives a handle to it.
  FBlobBuffers->AddObject(owned.release(), false);
  bool kept = false;
  TReleaseGuard drop([&] {
    if (kept) return;
    FBlobBuffers->RemoveObject(&buffer, false);
    delete &buffer;
  });
  buffer.SetFieldDefinition(&field);
  buffer.SetBlockNumber(value);
  buffer.SetRecordNumber(int32_t(GetRecordNo(RecordBuffer)));
  buffer.SetOpenMode(Mode);
  buffer.SetEngineAllocated(SystemBlob);
  buffer.SetSignature(SlotSignature(field, RecordBuffer));
  if (FRemote) {
    // With NoRemoteCall on a remote cursor nothing is fetched, and the buffer starts out empty
    // with the block number and signature taken from the slot.
    if (!NoRemoteCall) ReadRemoteBlobContent(buffer, RecordBuffer, UsePhysicalFields, SystemBlob);
  } else {
    ReadBlobContent(buffer, RecordBuffer);
  }
  buffer.IncUseCount();
  if (!FRemote && IsTextIndexField(field.FieldNum)) buffer.SaveBuffer();
  kept = true;
  PutSlotHandle(field, RecordBuffer, buffer);
  NewSize = buffer.Size();
} CORVANE_MEMORY_ERRORS

void TDataCursor::FreeBlob(uint16_t FieldNum, uint8_t* RecordBuffer, bool UsePhysicalFields, bool SystemBlob) try {
  const TFieldDefinition& field = BlobSlotField(FieldNum, UsePhysicalFields);
  TBlobBuffer* buffer = SlotBlobBuffer(field, RecordBuffer);
  // Opens and frees are counted in pairs. As long as another opener holds the buffer, the slot
  // keeps its handle and the content stays.
  buffer->DecUseCount();
  if (buffer->UseCount() > 0) return;
  ReleaseBlobBuffer(field, RecordBuffer, buffer, UsePhysicalFields, SystemBlob);
} CORVANE_MEMORY_ERRORS

void TDataCursor::ReleaseBlobBuffer(const TFieldDefinition& Field, uint8_t* RecordBuffer, TBlobBuffer* Buffer,
                                    bool UsePhysicalFields, bool SystemBlob) {
  // The slot gets its block number back and the buffer goes, whatever the
  // peer answers.
  TReleaseGuard drop([&] {
    PutSlotValue(Field, RecordBuffer, Buffer->BlockNumber());
    FBlobBuffers->RemoveObject(Buffer, false);
    delete Buffer;
  });
  if (FRemote && Buffer->RemoteID() != 0) {
    // The peer knows the BLOB by its own handle, so the slot carries that one for the length of
    // the call. The guard above runs afterwards, also when the call raises, and replaces it with
    // the block number.
    PutSlotValue(Field, RecordBuffer, -Buffer->RemoteID());
    FRemote->FreeBlob(Field.FieldNum, RecordBuffer, RecordSize(), UsePhysicalFields, SystemBlob);
  }
}

void TDataCursor::ReadRemoteBlobContent(TBlobBuffer& Buffer, uint8_t* RecordBuffer, bool UsePhysicalFields,
                                        bool SystemBlob) {
  const TFieldDefinition& field = *Buffer.FieldDefinition();
  // A reply that does not read whole leaves the record as it was.
  const std::vector<uint8_t> before(RecordBuffer, RecordBuffer + RecordSize());
  TReleaseGuard restore([&] { std::copy(before.begin(), before.end(), RecordBuffer); });
  TRemoteReply reply = FRemote->OpenBlob(field.FieldNum, RecordBuffer, RecordSize(), Buffer.OpenMode(),
                                         UsePhysicalFields, SystemBlob);
  // The peer's image holds its handle; the block number the record came
  // with stays the buffer's, so that freeing puts it back.
  const int32_t peer = SlotValue(field, RecordBuffer);
  if (peer < 0) Buffer.SetRemoteID(int32_t(-int64_t(peer)));
  std::vector<uint8_t> content;
  if (peer != 0) {
    // The reply carries a size and bytes only when the peer's slot is not 0. The size is checked
    // against the largest BLOB before that many bytes are taken from the reply.
    const uint32_t size = reply.Int32();
    if (size > uint32_t(kMaxBlobSize)) RaiseError(CORVANE_UNCOMPRESS);
    if (size > 0) {
      const std::string& bytes = reply.Fixed(size);
      content.assign(bytes.begin(), bytes.end());
    }
  }
  restore.Release();
  Buffer.TakeContent(std::move(content));
  Buffer.SetDirty(false);
}

std::vector<TRemoteBlobWrite> TDataCursor::RemoteBlobWrites() {
  std::vector<TRemoteBlobWrite> writes;
  for (TBlobBuffer* buffer : DirtyRecordBlobs())
    writes.push_back({uint32_t(buffer->RemoteID()), buffer->EngineAllocated(), buffer->Buffer(),
                      uint32_t(buffer->Size())});
  return writes;
}

void TDataCursor::EndRemotePost(uint8_t* RecordBuffer) {
  // The peer wrote the BLOBs and freed its buffers; here they go too, and
  // the slots get back what the record came with.
  RestoreBlobBlockNumbers(RecordBuffer, false);
  FreeAllBlobs(true, true);
}

// --- Reading and writing the content ---

void TDataCursor::GetBlob(uint16_t FieldNum, const uint8_t* RecordBuffer, uint32_t Offset, void* Buffer,
                          uint32_t ReadBytes, uint32_t& ActualBytes, bool UsePhysicalFields) {
  const TBlobBuffer& blob = *SlotBlobBuffer(BlobSlotField(FieldNum, UsePhysicalFields), RecordBuffer);
  const uint64_t size = uint64_t(blob.Size());
  // The sum is made in 64 bits so that a large offset cannot wrap round. For a BLOB of 10 bytes,
  // reading 8 from offset 6 gives 14, beyond the end, and yields 10 - 6 = 4 bytes; from offset 10
  // it yields 0 and nothing is copied.
  ActualBytes = uint64_t(Offset) + ReadBytes <= size ? ReadBytes : Offset < size ? uint32_t(size - Offset) : 0;
  if (ActualBytes > 0) std::memcpy(Buffer, blob.Buffer() + Offset, ActualBytes);
}

void TDataCursor::PutBlob(uint16_t FieldNum, uint8_t* RecordBuffer, uint32_t Offset, const void* Buffer,
                          uint32_t WriteBytes, bool UsePhysicalFields) try {
  const TFieldDefinition& field = BlobSlotField(FieldNum, UsePhysicalFields);
  TBlobBuffer& blob = *SlotBlobBuffer(field, RecordBuffer);
  // A write to a buffer not opened for read and write is dropped without an error, and the buffer
  // does not become dirty. TruncateBlob treats such buffers the same way.
  if (blob.OpenMode() != bomReadWrite) return;
  const uint64_t end = uint64_t(Offset) + WriteBytes;
  if (end > uint64_t(kMaxBlobSize)) RaiseCursorError(CORVANE_INVALIDBLOBOFFSET);
  blob.SetDirty(true);
  // A write inside the present content keeps the size; one past the end grows it. With 10 bytes
  // present, writing 5 at offset 8 ends at 13 and sets the size to 13. The buffer's address is
  // asked for only after this, because growing may move the content.
  if (end > uint64_t(blob.Size())) blob.SetSize(int32_t(end));
  if (WriteBytes > 0) std::memcpy(blob.Buffer() + Offset, Buffer, WriteBytes);
  PutSlotHandle(field, RecordBuffer, blob);
} CORVANE_MEMORY_ERRORS

void TDataCursor::TruncateBlob(uint16_t FieldNum, uint8_t* RecordBuffer, uint32_t NewBytes,
                               bool UsePhysicalFields) try {
  const TFieldDefinition& field = BlobSlotField(FieldNum, UsePhysicalFields);
  TBlobBuffer& blob = *SlotBlobBuffer(field, RecordBuffer);
  if (blob.OpenMode() != bomReadWrite) return;
  if (NewBytes > uint32_t(kMaxBlobSize)) RaiseCursorError(CORVANE_INVALIDBLOBOFFSET);
  blob.SetDirty(true);
  blob.SetSize(int32_t(NewBytes));
  PutSlotHandle(field, RecordBuffer, blob);
  // PutSlotHandle leaves the flag alone for an empty buffer, so the NULL is set here. A caller
  // that wants an empty value instead must set the flag to 1 afterwards, as WriteBlobValue does.
  if (NewBytes == 0) RecordBuffer[field.Offset] = 0;
} CORVANE_MEMORY_ERRORS

void TDataCursor::WriteBlobValue(uint16_t FieldNum, uint8_t* RecordBuffer, const void* Bytes, uint32_t Size,
                                 bool UsePhysicalFields, bool SystemBlob) try {
  int32_t open_size = 0;
  // The BLOB stays open when this returns: the slot holds a handle, and the bytes reach the file
  // only when the record's dirty buffers are written. Truncating first removes the tail of a
  // longer old value.
  OpenBlob(FieldNum, RecordBuffer, bomReadWrite, UsePhysicalFields, SystemBlob, open_size);
  TruncateBlob(FieldNum, RecordBuffer, 0, UsePhysicalFields);
  if (Size > 0) PutBlob(FieldNum, RecordBuffer, 0, Bytes, Size, UsePhysicalFields);
  RecordBuffer[BlobSlotField(FieldNum, UsePhysicalFields).Offset] = 1;
} CORVANE_MEMORY_ERRORS

void TDataCursor::GetBlobSize(uint16_t FieldNum, const uint8_t* RecordBuffer, uint32_t& Size,
                              bool UsePhysicalFields) {
  Size = uint32_t(SlotBlobBuffer(BlobSlotField(FieldNum, UsePhysicalFields), RecordBuffer)->Size());
}

// --- Writing chains ---

void TDataCursor::WriteBlobChain(TBlobBuffer& Buffer) {
  TBlobFile& file = Table().BlobFile();
  std::vector<uint8_t> content(Buffer.Buffer(), Buffer.Buffer() + Buffer.Size());
  Buffer.CompressData();
  std::vector<uint8_t> stored(Buffer.Buffer(), Buffer.Buffer() + Buffer.Size());
  // Compression works in place, so the plain content is saved before it and put back here. Only
  // the stored copy is compressed, and whoever still has the BLOB open goes on reading plain
  // bytes.
  Buffer.TakeContent(std::move(content));
  int32_t first = Buffer.BlockNumber();
  for (int attempt = 0;; ++attempt) {
    if (file.WriteChain(this, first, Buffer.Signature(), stored.data(), int32_t(stored.size()),
                        Buffer.EmptyValue()) == bcDone)
      break;
    if (attempt >= 2) RaiseCursorError(CORVANE_MEMOCORRUPT);
  }
  // A new value has no block before the write, so the number of the chain's first block goes into
  // the buffer here. RestoreBlobBlockNumbers later carries it into the record.
  Buffer.SetBlockNumber(first);
}

std::vector<TBlobBuffer*> TDataCursor::DirtyRecordBlobs() {
  std::vector<TBlobBuffer*> dirty;
  if (!FBlobBuffers) return dirty;
  int32_t handle = 0;
  THandleObject* object = nullptr;
  while (FBlobBuffers->NextObject(handle, object)) {
    auto* buffer = static_cast<TBlobBuffer*>(object);
    if (!buffer->IsDirty() || buffer->OpenMode() == bomCopy) continue;
    // One post writes the BLOBs of one record. Dirty buffers of two different records would mean
    // that changes of another record are still pending, and this is raised as an error before any
    // chain is written.
    if (!dirty.empty() && buffer->RecordNumber() != dirty.front()->RecordNumber())
      RaiseCursorError(CORVANE_MEMOCORRUPT);
    dirty.push_back(buffer);
  }
  return dirty;
}

bool TDataCursor::WriteDirtyBlobs() {
  const std::vector<TBlobBuffer*> dirty = DirtyRecordBlobs();
  for (TBlobBuffer* buffer : dirty) {
    // An empty value only marks its chain empty (WriteChain with size 0).
    WriteBlobChain(*buffer);
    buffer->SetDirty(false);
  }
  return !dirty.empty();
}

bool TDataCursor::WriteRecordBlobs(uint8_t* RecordBuffer, bool UsePhysicalFields) {
  // The order matters. Marking may make an empty value dirty, only dirty buffers get a new
  // signature, the chain is written with that signature, and the block number of a new chain
  // exists only after the write.
  MarkEmptyBlobValues(RecordBuffer, UsePhysicalFields);
  UpdateBlobSignatures(RecordBuffer, UsePhysicalFields);
  const bool written = WriteDirtyBlobs();
  RestoreBlobBlockNumbers(RecordBuffer, UsePhysicalFields);
  return written;
}

bool TDataCursor::PostRecordBlobs(uint8_t* RecordBuffer) {
  const bool written = WriteRecordBlobs(RecordBuffer, true);
  FreeAllBlobs(true);
  return written;
}

void TDataCursor::PostBlobsBack(uint8_t* Stored, uint8_t* RecordBuffer, bool& Written) {
  // The post leaves the final block numbers and signatures in the stored image. They are then
  // copied to the caller's record, which would otherwise keep handles of buffers that are now
  // deleted.
  Written = PostRecordBlobs(Stored);
  CopyBlobBlocks(Stored, RecordBuffer, true);
}

void TDataCursor::DropEngineBlobs(uint8_t* RecordBuffer) {
  // All slots with an open buffer get their block numbers back, but only the engine's own buffers
  // are freed. Those opened by the user stay in the handle list.
  RestoreBlobBlockNumbers(RecordBuffer, true);
  FreeAllBlobs(false);
}

// --- Bulk operations ---

void TDataCursor::FreeAllBlobs(bool ForceFree, bool NoRemoteCall) try {
  if (FRemote && !NoRemoteCall) FRemote->FreeAllBlobs(ForceFree);
  if (!FBlobBuffers) return;
  int32_t handle = 0;
  THandleObject* object = nullptr;
  // The buffers are gathered first and deleted in a second pass, so that the list does not change
  // while NextObject walks it. No record slot is touched here; a caller that keeps the record
  // restores it beforehand.
  std::vector<TBlobBuffer*> doomed;
  while (FBlobBuffers->NextObject(handle, object)) {
    auto* buffer = static_cast<TBlobBuffer*>(object);
    if (ForceFree || buffer->EngineAllocated()) doomed.push_back(buffer);
  }
  for (TBlobBuffer* buffer : doomed) {
    FBlobBuffers->RemoveObject(buffer, false);
    delete buffer;
  }
} CORVANE_MEMORY_ERRORS

// Calls on_field for each BLOB field of the cursor (or the physical ones).
template <typename F>
static void ForEachBlobField(TDataCursor& cursor, bool physical, F&& on_field) {
  const uint16_t count = physical ? cursor.PhysicalFieldCount() : cursor.FieldCount();
  for (uint16_t pos = 1; pos <= count; ++pos) {
    const TFieldDefinition& field =
        physical ? *cursor.GetPhysicalFieldDefinitionByPos(pos) : *cursor.GetFieldDefinitionByPos(pos);
    if (field.DataType == dtBlob) on_field(field);
  }
}

void TDataCursor::CancelAllBlobs(uint8_t* RecordBuffer) {
  ForEachBlobField(*this, false, [&](const TFieldDefinition& field) {
    const int32_t value = SlotValue(field, RecordBuffer);
    if (value >= 0 || !FBlobBuffers || !FBlobBuffers->ObjectExists(-value)) return;
    TBlobBuffer* buffer = FindBlobBuffer(-value);
    // Unsaved changes in a BLOB the user opened survive the cancel. Clean buffers and those of the
    // engine are released whatever their use count.
    if (buffer->IsDirty() && !buffer->EngineAllocated()) return;
    ReleaseBlobBuffer(field, RecordBuffer, buffer, false, buffer->EngineAllocated());
  });
}

void TDataCursor::DeleteAllBlobs(uint8_t* RecordBuffer) {
  ForEachBlobField(*this, true, [&](const TFieldDefinition& field) {
    int32_t size = 0;
    OpenBlob(field.FieldNum, RecordBuffer, bomReadWrite, true, true, size);
    // This empties the buffer and sets the field to NULL, leaving it dirty. The chain in the file
    // is changed only when the dirty buffers are written.
    TruncateBlob(field.FieldNum, RecordBuffer, 0, true);
  });
}

void TDataCursor::CopyBlobBlocks(const uint8_t* SourceRecordBuffer, uint8_t* DestRecordBuffer,
                                 bool UsePhysicalFields) {
  ForEachBlobField(*this, UsePhysicalFields, [&](const TFieldDefinition& field) {
    // The 8 bytes are the value and the signature, which belong together. The NULL flag in front
    // of them is not copied.
    std::memcpy(DestRecordBuffer + field.Offset + 1, SourceRecordBuffer + field.Offset + 1, 8);
  });
}

void TDataCursor::CreateBlobCopies(uint8_t* RecordBuffer, bool UsePhysicalFields) {
  ForEachBlobField(*this, UsePhysicalFields, [&](const TFieldDefinition& field) {
    int32_t size = 0;
    // Buffers opened in copy mode are passed over by PutBlob, by the signature update and by the
    // collection of dirty buffers, so they do not write to the file. An already open buffer is
    // shared instead and keeps its mode.
    OpenBlob(field.FieldNum, RecordBuffer, bomCopy, UsePhysicalFields, false, size, true);
  });
}

void TDataCursor::UpdateBlobSignatures(uint8_t* RecordBuffer, bool UsePhysicalFields) {
  ForEachBlobField(*this, UsePhysicalFields, [&](const TFieldDefinition& field) {
    const int32_t value = SlotValue(field, RecordBuffer);
    if (value >= 0 || !FBlobBuffers || !FBlobBuffers->ObjectExists(-value)) return;
    TBlobBuffer* buffer = FindBlobBuffer(-value);
    if (!buffer->IsDirty() || buffer->OpenMode() == bomCopy) return;
    buffer->SetSignature(NextBlobSignature());
    // The record and the chain must carry the same new signature. A reader that still holds the
    // old record image then finds a mismatch and rereads the record.
    PutSlotSignature(field, RecordBuffer, buffer->Signature());
  });
}

void TDataCursor::UpdateBlobBlocks(uint8_t* RecordBuffer, bool ReuseBlockNumbers, bool UsePhysicalFields) {
  ForEachBlobField(*this, UsePhysicalFields, [&](const TFieldDefinition& field) {
    const int32_t value = SlotValue(field, RecordBuffer);
    if (value >= 0 || !FBlobBuffers || !FBlobBuffers->ObjectExists(-value)) return;
    TBlobBuffer* buffer = FindBlobBuffer(-value);
    if (buffer->OpenMode() == bomCopy) return;
    // With ReuseBlockNumbers, a buffer without a chain keeps its handle in the slot and takes that
    // negative value as its block number. For handle 3 and block 0 the slot stays -3 and the
    // buffer's block number becomes -3; for block 120 the slot becomes 120.
    if (!ReuseBlockNumbers || buffer->BlockNumber() != 0) PutSlotValue(field, RecordBuffer, buffer->BlockNumber());
    else buffer->SetBlockNumber(value);
  });
}

void TDataCursor::MarkEmptyBlobValues(uint8_t* RecordBuffer, bool UsePhysicalFields) {
  ForEachBlobField(*this, UsePhysicalFields, [&](const TFieldDefinition& field) {
    const int32_t value = SlotValue(field, RecordBuffer);
    if (value >= 0 || !FBlobBuffers || !FBlobBuffers->ObjectExists(-value)) return;
    TBlobBuffer* buffer = FindBlobBuffer(-value);
    if (buffer->OpenMode() == bomCopy) return;
    const bool empty_value = buffer->Size() == 0 && !SlotNull(field, RecordBuffer);
    buffer->SetEmptyValue(empty_value);
    // Without a chain the slot would read as damaged: one is written.
    if (empty_value && buffer->BlockNumber() == 0) buffer->SetDirty(true);
  });
}

void TDataCursor::RestoreBlobBlockNumbers(uint8_t* RecordBuffer, bool UsePhysicalFields) {
  ForEachBlobField(*this, UsePhysicalFields, [&](const TFieldDefinition& field) {
    const int32_t value = SlotValue(field, RecordBuffer);
    if (value >= 0 || !FBlobBuffers || !FBlobBuffers->ObjectExists(-value)) return;
    PutSlotValue(field, RecordBuffer, FindBlobBuffer(-value)->BlockNumber());
  });
}

// --- Space ---

int64_t TDataCursor::GetBlobSpaceUsed() try {
  TDataTable& table = Table();
  if (table.BlobFieldCount() == 0) return 0;
  TBlobFile& file = table.BlobFile();
  const int64_t block_size = file.BlockSize();
  const int64_t area = file.BufferDataSize();
  int64_t used = 0;
  const auto block_of = [&](int32_t number, TBlockHold& hold) {
    for (int attempt = 0; !file.GetBlock(this, number, false, rdNone, hold.Slot()); ++attempt)
      if (attempt >= 2) RaiseCursorError(CORVANE_MEMOCORRUPT);
  };
  for (int32_t number = 1; number <= table.PhysicalRecordsUsed(); ++number) {
    TRecord* record = nullptr;
    GetStoredRecord(table, this, number, record);
    TReleaseGuard put_back([&] { table.PutRecord(record); });
    ForEachBlobField(*this, true, [&](const TFieldDefinition& field) {
      const int32_t first = SlotValue(field, record->Data());
      if (SlotNull(field, record->Data()) || first <= 0) return;
      TBlockHold hold(file);
      block_of(first, hold);
      // The length is rounded up to whole blocks. With 500 data bytes in a block of 512, a stored
      // length of 1001 gives (1001 + 499) / 500 = 3 blocks, thus 1536 bytes.
      used += (int64_t(hold->TotalLength()) + area - 1) / area * block_size;
    });
  }
  const TBlobHeader& header = file.Header();
  std::unordered_set<int32_t> visited;
  for (int32_t free = file.GetNextFreeBlockNumber(); free != 0 && free != header.NextEndingBlock;) {
    // The blocks of the free chain count towards the result as well. A number met twice means that
    // the chain runs in a circle, and without this check the walk would not end.
    if (!visited.insert(free).second) RaiseCursorError(CORVANE_MEMOCORRUPT);
    TBlockHold hold(file);
    block_of(free, hold);
    used += block_size;
    free = hold->NextNumber();
  }
  return used;
} CORVANE_MEMORY_ERRORS

void TDataCursor::CloseBlobsAndTextParams() {
  FreeAllBlobs(true);
  FBlobBuffers.reset();
  // Changed text index parameters are written only while a table is still attached and the cursor
  // may write. Both flags are cleared in any case.
  if (FTextParamsDirty && FDataTable != nullptr && !FReadOnly) WriteTextIndexParams();
  // The next open reads the parameters of whatever table it opens.
  FTextParamsRead = false;
  FTextParamsDirty = false;
}

}  // namespace corvane
