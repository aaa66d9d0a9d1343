/*
 * Drives a cursor that lives on a server: calls pack their arguments as strings, send them with
 * the cursor's ID and read the reply in the order it was packed. The cursor info in a reply
 * replaces FInfo, whose bookmark and end flags go out again with positioned requests. Stepping to
 * the next or prior record can be served from a reply that holds several records, kept in
 * FKeptReply and valid only for the request code in FKeptCode. Any other request ends that reuse.
 * Counts sent by the peer are checked before memory is sized by them.
 */
#include "engine/cursor/remote_cursor.h"

#include "engine/storage/data_session.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/remote_client.h"

namespace corvane {
namespace {

// Peers older than this send no password in the static table info.
constexpr int64_t kTablePasswordVersion = 41600;

const uint8_t* Bytes(const std::string& value) { return reinterpret_cast<const uint8_t*>(value.data()); }

// The record image as it travels; zeros for no buffer.
std::string RecordValue(const uint8_t* Record, size_t RecordSize) {
  if (Record == nullptr) return std::string(RecordSize, '\0');
  return std::string(reinterpret_cast<const char*>(Record), RecordSize);
}

// Each read consumes one value, so the statements must stay in this order. The first value is
// turned into the number after it: 10 gives a NextEndingRecord of 11.
TRemoteVariableInfo UnpackVariableTableInfo(TRemoteReply& Reply) {
  TRemoteVariableInfo info;
  info.NextEndingRecord = Reply.Int32() + 1;
  info.LastAutoIncID = Reply.Int32();
  info.LastUpdated = Reply.Double() - kLastUpdatedBias;
  info.RecordCount = Reply.Int32();
  return info;
}

}  // namespace

// Reads the parts in their fixed order: flags, data header, password, fields, index header, index
// definitions, BLOB header. An implausible count raises before the vector it would size is
// touched.
TRemoteTableInfo UnpackStaticTableInfo(TRemoteReply& Reply, int64_t RemoteEngineVersion) {
  TRemoteTableInfo info;
  info.ReadOnly = Reply.Flag();
  info.MarkedReadOnly = Reply.Flag();
  // The mark on the table overrules the way it was opened.
  if (info.MarkedReadOnly) info.ReadOnly = true;
  ReadDataHeader(Bytes(Reply.Fixed(kDataHeaderSize)), info.DataHeader);
  // Reading this from an older peer would take the first field definition for the password and
  // shift everything after it.
  if (RemoteEngineVersion >= kTablePasswordVersion) info.Password = Reply.Text();
  if (info.DataHeader.FieldCount > kMaxFieldCount) RaiseError(CORVANE_UNCOMPRESS);
  info.Fields.resize(info.DataHeader.FieldCount);
  for (TFieldDefinition& d : info.Fields) {
    // A stored field takes one byte in front of its data: offset 10 with 20 data bytes ends at 31,
    // so a record length of 31 passes and 30 is refused. The sum is made in size_t so that it
    // cannot wrap. Expression fields are exempt from the check.
    ReadFieldDefinition(Bytes(Reply.Fixed(kFieldDefinitionSize)), d, TFieldImageKind::fiRemote);
    // Every field must lie inside the record, whatever the peer sent.
    if (!d.ExpressionField && size_t(d.Offset) + 1 + d.DataSize > info.DataHeader.RecordLength)
      RaiseError(CORVANE_UNCOMPRESS);
  }
  ReadIndexHeader(Bytes(Reply.Fixed(kIndexHeaderSize)), info.IndexHeader);
  if (info.IndexHeader.IndexCount > kMaxSecondaryIndexes) RaiseError(CORVANE_UNCOMPRESS);
  // Two more than the secondary indexes: the primary comes first and the full-text definition
  // last. An IndexCount of 3 gives five entries, with the secondary ones at 1 to 3.
  info.Indexes.resize(size_t(info.IndexHeader.IndexCount) + 2);
  for (TIndexDefinition& d : info.Indexes) ReadIndexDefinition(Bytes(Reply.Fixed(kIndexDefinitionSize)), d);
  info.BlobHeader = Reply.Fixed(kDataHeaderSize);
  return info;
}

// The table's variable values sit in the middle of the cursor's own, between the record count and
// the bookmark. The result is built apart from any cursor, so a reply that ends early changes no
// state.
TRemoteCursorInfo UnpackCursorInfo(TRemoteReply& Reply) {
  TRemoteCursorInfo info;
  info.SequenceNumber = Reply.Int32();
  info.CurRecordNumber = Reply.Int32();
  info.RecordCount = Reply.Int32();
  info.Table = UnpackVariableTableInfo(Reply);
  info.Bookmark = Reply.Text();
  info.AtBOF = Reply.Flag();
  info.AtEOF = Reply.Flag();
  return info;
}

TRemoteResultSetInfo UnpackResultSetInfo(TRemoteReply& Reply) {
  TRemoteResultSetInfo info;
  info.RemoteID = Reply.Int32();
  info.TableName = Reply.Text();
  info.Exclusive = Reply.Flag();
  info.Temporary = Reply.Flag();
  info.ResultSet = Reply.Flag();
  info.SourceTable = Reply.Flag();
  return info;
}

std::vector<TFieldDefinition> UnpackResultSetFields(TRemoteReply& Reply) {
  const uint16_t count = Reply.Int16();
  // The count sizes the vector, so it is checked first.
  if (count > kMaxFieldCount) RaiseError(CORVANE_UNCOMPRESS);
  std::vector<TFieldDefinition> fields(count);
  for (TFieldDefinition& d : fields) {
    ReadFieldDefinition(Bytes(Reply.Fixed(kFieldDefinitionSize)), d, TFieldImageKind::fiRemote);
    // An expression field is followed by a text that is not needed here. It must still be read, or
    // the next definition would start at the wrong value.
    if (d.ExpressionField) Reply.Text();
  }
  return fields;
}

// --- Life ---

TRemoteCursor::TRemoteCursor(TDataSession& Session, uint32_t DirectoryRemoteID, bool NoRemoteCall)
    : FSession(Session) {
  // No cursor is created on the server in this case, and FRemoteID keeps its initial value.
  if (NoRemoteCall) return;
  TRemoteReply reply(FSession.RemoteRequest(REQUEST_CREATECURSOR, {Int32Value(DirectoryRemoteID)}));
  FRemoteID = reply.Int32();
}

TRemoteReply TRemoteCursor::Request(uint16_t Code, bool Positioned,
                                    const std::function<void(TRemoteClient&)>& pack) {
  // Whatever is sent may move the server's cursor, so records read ahead are not used after it.
  // ReadRecord sets the code again once its own request has succeeded.
  FKeptCode = 0;
  return TRemoteReply(FSession.RemoteRequest(Code, [&](TRemoteClient& client) {
    client.PackString(Int32Value(FRemoteID));
    // The ID comes first, then the position if the request needs one, and last the arguments of
    // the calling method. FInfo is only sent here; taking the new one from the reply is left to
    // the caller.
    if (Positioned) {
      client.PackString(FInfo.Bookmark);
      client.PackString(FlagValue(FInfo.AtBOF));
      client.PackString(FlagValue(FInfo.AtEOF));
    }
    if (pack) pack(client);
  }, FCallbackServer));
}

void TRemoteCursor::Open(const std::string& TableName, bool Exclusive, bool ReadOnly, bool WantStaticInfo) {
  TRemoteReply reply = Request(REQUEST_OPENCURSOR, false, [&](TRemoteClient& client) {
    client.PackString(TableName);
    client.PackString(FlagValue(Exclusive));
    client.PackString(FlagValue(ReadOnly));
  });
  OpenFrom(reply, WantStaticInfo);
}

void TRemoteCursor::OpenFrom(TRemoteReply& reply, bool WantStaticInfo) {
  // Starts from the present definitions, which then stay in place when the reply brings no static
  // info. WantStaticInfo must match what the reply holds, or the values after it are misread.
  TRemoteTableInfo table = FTableInfo;
  if (WantStaticInfo) table = UnpackStaticTableInfo(reply, FSession.RemoteEngineVersion());
  TRemoteCursorInfo info = UnpackCursorInfo(reply);
  const uint8_t index_pos = reply.Byte();
  // Nothing is taken over from a reply that did not read whole.
  FTableInfo = std::move(table);
  FInfo = std::move(info);
  FIndexPos = index_pos;
  FKeptReply = TRemoteReply({});
  FKeptCode = 0;
}

void TRemoteCursor::TakeCursorInfo(TRemoteReply& Reply) {
  FInfo = UnpackCursorInfo(Reply);
  FKeptCode = 0;
}

void TRemoteCursor::Close() noexcept {
  FKeptReply = TRemoteReply({});
  FKeptCode = 0;
  // The local record of locks is dropped before the server is asked, so it is empty even if the
  // request fails. The method is noexcept, and an error that escaped would end the process.
  FLockedRecords.clear();
  FTableLocked = false;
  try {
    Request(REQUEST_CLOSECURSOR, false);
  } catch (...) {
    // The cursor closes whatever the server answers.
  }
}

void TRemoteCursor::Free() noexcept {
  try {
    Request(REQUEST_FREECURSOR, false);
  } catch (...) {
    // Freeing goes on whatever the server answers.
  }
}

// With five entries, positions 0 to 3 are answered directly and kTextIndexPos gives the last one;
// any other position gives an empty definition. That one is static, so the returned reference
// stays valid. The empty test also keeps size() - 1 from wrapping.
const TIndexDefinition& TRemoteCursor::IndexDefinition(uint8_t Pos) const {
  static const TIndexDefinition kNone;
  const std::vector<TIndexDefinition>& indexes = FTableInfo.Indexes;
  if (indexes.empty()) return kNone;
  if (Pos < indexes.size() - 1) return indexes[Pos];
  return Pos == kTextIndexPos ? indexes.back() : kNone;
}

// --- Navigation ---

void TRemoteCursor::SetToBegin() {
  // The first record does not depend on the present position, so none is sent. FInfo is assigned
  // only after the info has been read whole.
  TRemoteReply reply = Request(REQUEST_SETTOBEGIN, false);
  FInfo = UnpackCursorInfo(reply);
  FKeptCode = 0;
}

void TRemoteCursor::SetToEnd() {
  TRemoteReply reply = Request(REQUEST_SETTOEND, false);
  FInfo = UnpackCursorInfo(reply);
  FKeptCode = 0;
}

void TRemoteCursor::SetIndexName(const std::string& Name) {
  TRemoteReply reply = Request(REQUEST_SETINDEXNAME, true, [&](TRemoteClient& client) { client.PackString(Name); });
  FInfo = UnpackCursorInfo(reply);
  FKeptCode = 0;
}

bool TRemoteCursor::SetToRecordNumber(int32_t Value) {
  TRemoteReply reply = Request(REQUEST_SETTORECNO, false, [&](TRemoteClient& client) {
    client.PackString(Int32Value(uint32_t(Value)));
  });
  FInfo = UnpackCursorInfo(reply);
  FKeptCode = 0;
  // There is no result to read: a failure on the way shows as an exception, so coming this far
  // counts as success.
  return true;
}

bool TRemoteCursor::SetToBookmark(const std::string& Bookmark, bool NearSet) {
  TRemoteReply reply = Request(REQUEST_SETTOBOOKMARK, false, [&](TRemoteClient& client) {
    client.PackString(Bookmark);
    client.PackString(FlagValue(NearSet));
  });
  // The flag comes before the cursor info in the reply, and the info is taken over whether or not
  // the bookmark was found.
  const bool found = reply.Flag();
  FInfo = UnpackCursorInfo(reply);
  FKeptCode = 0;
  return found;
}

// Takes one record off the front of FKeptReply. Each record has its own cursor info, so FInfo
// follows the record handed out and not the last one read ahead.
uint16_t TRemoteCursor::TakeRecord(uint8_t* Record, size_t RecordSize) {
  const uint16_t result = FKeptReply.Int16();
  TRemoteCursorInfo info = UnpackCursorInfo(FKeptReply);
  // Read even when the caller wants no data, to get past it to the next record. FInfo and the
  // caller's buffer change only after all three parts have been read.
  const std::string& image = FKeptReply.Fixed(RecordSize);
  FInfo = std::move(info);
  if (Record != nullptr) std::copy(image.begin(), image.end(), Record);
  return result;
}

// If a reply holds 10 records, the first call sends a request and the next nine in the same
// direction are answered from memory. Turning around changes the code and sends a new request.
uint16_t TRemoteCursor::ReadRecord(uint16_t Code, uint8_t* Record, size_t RecordSize) {
  if (FKeptCode != Code || FKeptReply.Remaining() == 0) {
    FKeptCode = 0;
    // The position sent is that of the record last handed out, so the new batch continues from
    // there even if part of the old one was never used.
    FKeptReply = Request(Code, true, [&](TRemoteClient& client) {
      client.PackString(Int32Value(uint32_t(FRecordsToRead)));
    });
    FKeptCode = Code;
  }
  try {
    return TakeRecord(Record, RecordSize);
  } catch (...) {
    // After a failed read the rest of the reply is out of step and must not serve the next call.
    FKeptCode = 0;
    throw;
  }
}

uint16_t TRemoteCursor::GetNextRecord(uint8_t* Record, size_t RecordSize) {
  return ReadRecord(REQUEST_GETNEXTRECORD, Record, RecordSize);
}

uint16_t TRemoteCursor::GetPriorRecord(uint8_t* Record, size_t RecordSize) {
  return ReadRecord(REQUEST_GETPRIORRECORD, Record, RecordSize);
}

// --- Records ---

uint16_t TRemoteCursor::GetCurrentRecord(uint8_t* Record, size_t RecordSize, bool LockIt) {
  FKeptCode = 0;
  // The kept reply is used here only so TakeRecord can read it. FKeptCode stays 0, so a following
  // step to the next record does not mistake the rest for records read ahead. The caller's record
  // travels out as well, as zeros when there is none.
  FKeptReply = Request(REQUEST_GETCURRECORD, true, [&](TRemoteClient& client) {
    client.PackString(RecordValue(Record, RecordSize));
    client.PackString(FlagValue(LockIt));
  });
  return TakeRecord(Record, RecordSize);
}

namespace {

void PackBlobWrites(TRemoteClient& Client, const std::vector<TRemoteBlobWrite>& Blobs) {
  Client.PackString(Int32Value(uint32_t(Blobs.size())));
  for (const TRemoteBlobWrite& blob : Blobs) {
    Client.PackString(Int32Value(blob.RemoteID));
    Client.PackString(FlagValue(blob.EngineAllocated));
    Client.PackString(Int32Value(blob.Size));
    // An empty value sends no data string at all; the size before it tells the receiver whether to
    // expect one. Data is read only when the request is packed and must be valid until then.
    if (blob.Size > 0) Client.PackString(std::string(reinterpret_cast<const char*>(blob.Data), blob.Size));
  }
}

}  // namespace

void TRemoteCursor::AppendRecord(const uint8_t* Record, size_t RecordSize, bool RefreshFilter,
                                 const std::vector<TRemoteBlobWrite>& Blobs) {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_APPENDRECORD, true, [&](TRemoteClient& client) {
    client.PackString(RecordValue(Record, RecordSize));
    client.PackString(FlagValue(RefreshFilter));
    PackBlobWrites(client, Blobs);
  });
  // The reply places the cursor where the server left it after the append. If the request raises,
  // the old position stays.
  FInfo = UnpackCursorInfo(reply);
}

void TRemoteCursor::ModifyRecord(const uint8_t* Record, size_t RecordSize, bool UnlockIt, bool RefreshFilter,
                                 const std::vector<TRemoteBlobWrite>& Blobs) {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_MODIFYRECORD, true, [&](TRemoteClient& client) {
    client.PackString(RecordValue(Record, RecordSize));
    client.PackString(FlagValue(UnlockIt));
    client.PackString(FlagValue(RefreshFilter));
    PackBlobWrites(client, Blobs);
  });
  FInfo = UnpackCursorInfo(reply);
}

void TRemoteCursor::DeleteRecord(const uint8_t* Record, size_t RecordSize, bool RefreshFilter) {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_DELETERECORD, true, [&](TRemoteClient& client) {
    client.PackString(RecordValue(Record, RecordSize));
    client.PackString(FlagValue(RefreshFilter));
  });
  FInfo = UnpackCursorInfo(reply);
}

// The reply is not read and FInfo stays, since giving up an edit does not move the cursor.
void TRemoteCursor::CancelRecord() { Request(REQUEST_CANCELRECORD, false); }

// --- BLOBs ---

TRemoteReply TRemoteCursor::OpenBlob(uint16_t FieldNum, uint8_t* Record, size_t RecordSize, uint8_t Mode,
                                     bool UsePhysicalFields, bool SystemBlob) {
  TRemoteReply reply = Request(REQUEST_OPENBLOB, false, [&](TRemoteClient& client) {
    client.PackString(Int16Value(FieldNum));
    client.PackString(RecordValue(Record, RecordSize));
    client.PackString(ByteValue(Mode));
    client.PackString(FlagValue(UsePhysicalFields));
    client.PackString(FlagValue(SystemBlob));
  });
  // The server's record replaces the caller's, so Record must be a real buffer of RecordSize
  // bytes.
  const std::string& image = reply.Fixed(RecordSize);
  std::copy(image.begin(), image.end(), Record);
  // Handed on with the image already consumed; the caller goes on reading at the value after it.
  return reply;
}

void TRemoteCursor::FreeBlob(uint16_t FieldNum, const uint8_t* Record, size_t RecordSize, bool UsePhysicalFields,
                             bool SystemBlob) {
  Request(REQUEST_FREEBLOB, false, [&](TRemoteClient& client) {
    client.PackString(Int16Value(FieldNum));
    client.PackString(RecordValue(Record, RecordSize));
    client.PackString(FlagValue(UsePhysicalFields));
    client.PackString(FlagValue(SystemBlob));
  });
}

void TRemoteCursor::FreeAllBlobs(bool ForceFree) {
  Request(REQUEST_FREEALLBLOBS, false, [&](TRemoteClient& client) { client.PackString(FlagValue(ForceFree)); });
}

// --- Table operations ---

void TRemoteCursor::EmptyTable() {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_EMPTYTABLE, false);
  FInfo = UnpackCursorInfo(reply);
}

void TRemoteCursor::DeleteTable(const std::string& TableName) {
  // The operations from here to UpgradeTable name their table and send no position. They also
  // leave FInfo alone, as they do not work on the record under this cursor.
  Request(REQUEST_DELETETABLE, false, [&](TRemoteClient& client) { client.PackString(TableName); });
}

void TRemoteCursor::RenameTable(const std::string& TableName, const std::string& NewTableName) {
  Request(REQUEST_RENAMETABLE, false, [&](TRemoteClient& client) {
    client.PackString(TableName);
    client.PackString(NewTableName);
  });
}

void TRemoteCursor::OptimizeTable(const std::string& TableName, const std::string& OptimizeIndexName,
                                  bool SuppressBackups, bool SendProgress) {
  Request(REQUEST_OPTIMIZETABLE, false, [&](TRemoteClient& client) {
    client.PackString(TableName);
    client.PackString(OptimizeIndexName);
    client.PackString(FlagValue(SuppressBackups));
    client.PackString(FlagValue(SendProgress));
  });
}

bool TRemoteCursor::RepairTable(const std::string& TableName, bool VerifyOnly, bool FixBlobSignatures,
                                bool SendProgress, bool SendLog, bool ForceIndexRebuild) {
  TRemoteReply reply = Request(REQUEST_REPAIRTABLE, false, [&](TRemoteClient& client) {
    client.PackString(TableName);
    // The flags travel in the order of this list.
    for (bool flag : {VerifyOnly, FixBlobSignatures, SendProgress, SendLog, ForceIndexRebuild})
      client.PackString(FlagValue(flag));
  });
  return reply.Flag();
}

void TRemoteCursor::UpgradeTable(const std::string& TableName, bool SendProgress, bool SendLog) {
  Request(REQUEST_UPGRADETABLE, false, [&](TRemoteClient& client) {
    client.PackString(TableName);
    client.PackString(FlagValue(SendProgress));
    client.PackString(FlagValue(SendLog));
  });
}

// --- Locks ---

void TRemoteCursor::LockTable() {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_LOCKTABLE, false);
  // Set as soon as the request has succeeded: the server holds the lock even if the rest of the
  // reply cannot be read.
  FTableLocked = true;
  FInfo = UnpackCursorInfo(reply);
}

void TRemoteCursor::UnlockTable() {
  Request(REQUEST_UNLOCKTABLE, false);
  // Reached only when the server has agreed; after an error the table still counts as locked.
  FTableLocked = false;
}

// Only local bookkeeping, with no request. Noting the same record twice, or removing one that is
// not there, has no effect.
void TRemoteCursor::NoteRecordLock(uint32_t Record, bool Locked) {
  if (Locked) FLockedRecords.insert(Record);
  else FLockedRecords.erase(Record);
}

void TRemoteCursor::UnlockRecord(uint32_t RecordToUnlock) {
  Request(REQUEST_UNLOCKRECORD, true, [&](TRemoteClient& client) { client.PackString(Int32Value(RecordToUnlock)); });
}

bool TRemoteCursor::LockSemaphore(int32_t Semaphore) {
  TRemoteReply reply = Request(REQUEST_LOCKSEMAPHORE, false, [&](TRemoteClient& client) {
    // Signed values travel as the same 32 bits, so -1 goes out as 4294967295.
    client.PackString(Int32Value(uint32_t(Semaphore)));
  });
  return reply.Flag();
}

bool TRemoteCursor::UnlockSemaphore(int32_t Semaphore) {
  TRemoteReply reply = Request(REQUEST_UNLOCKSEMAPHORE, false, [&](TRemoteClient& client) {
    client.PackString(Int32Value(uint32_t(Semaphore)));
  });
  return reply.Flag();
}

// --- Ranges and searches ---

void TRemoteCursor::SetRange(const std::string& BeginKey, uint32_t BeginFieldCount, const std::string& EndKey,
                             uint32_t EndFieldCount) {
  // A range changes which record comes next, so records read ahead no longer apply.
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_SETRANGE, true, [&](TRemoteClient& client) {
    client.PackString(BeginKey);
    client.PackString(Int32Value(BeginFieldCount));
    client.PackString(EndKey);
    client.PackString(Int32Value(EndFieldCount));
  });
  FInfo = UnpackCursorInfo(reply);
}

bool TRemoteCursor::Find(const std::string& Key, int32_t SearchFieldCount, bool IsSoftSeek, uint16_t PartialLength,
                         uint8_t* NewRecord, size_t RecordSize) {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_FIND, true, [&](TRemoteClient& client) {
    client.PackString(Key);
    client.PackString(Int32Value(uint32_t(SearchFieldCount)));
    client.PackString(FlagValue(IsSoftSeek));
    client.PackString(Int16Value(PartialLength));
    // Tells the server whether to add the record to the reply. It must be the same test that
    // TakeFound uses, or one side would send what the other does not read.
    client.PackString(FlagValue(NewRecord != nullptr));
  });
  return TakeFound(reply, NewRecord, RecordSize);
}

// Shared by Find and Locate, which get the same reply: result, cursor info and, if asked for, the
// record. The record is copied whether or not the search succeeded, so callers must go by the
// result.
bool TRemoteCursor::TakeFound(TRemoteReply& Reply, uint8_t* NewRecord, size_t RecordSize) {
  const bool found = Reply.Flag();
  TRemoteCursorInfo info = UnpackCursorInfo(Reply);
  if (NewRecord != nullptr) {
    const std::string& image = Reply.Fixed(RecordSize);
    std::copy(image.begin(), image.end(), NewRecord);
  }
  FInfo = std::move(info);
  return found;
}

void TRemoteCursor::ResetRange() {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_RESETRANGE, true);
  FInfo = UnpackCursorInfo(reply);
}

bool TRemoteCursor::Locate(uint16_t NumberOfFields, const uint16_t* Fields, const uint8_t* Record, size_t RecordSize,
                           bool IsCaseInsensitive, uint16_t LastPartialLength, uint8_t* NewRecord) {
  constexpr size_t kFieldListSize = 128;
  // The list always has 128 places of two bytes, 256 in all. Three fields fill bytes 0 to 5 and
  // the rest stays zero; NumberOfFields tells the server how many to use.
  std::string list(kFieldListSize * 2, '\0');
  for (size_t i = 0; i < NumberOfFields && i < kFieldListSize; ++i) list.replace(i * 2, 2, Int16Value(Fields[i]));
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_LOCATE, true, [&](TRemoteClient& client) {
    client.PackString(Int16Value(NumberOfFields));
    client.PackString(list);
    client.PackString(RecordValue(Record, RecordSize));
    client.PackString(FlagValue(IsCaseInsensitive));
    client.PackString(Int16Value(LastPartialLength));
    client.PackString(FlagValue(NewRecord != nullptr));
  });
  return TakeFound(reply, NewRecord, RecordSize);
}

void TRemoteCursor::Refresh() {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_REFRESH, true);
  FInfo = UnpackCursorInfo(reply);
}

// --- Record blocks ---

std::string UnpackImages(TRemoteReply& Reply, size_t Count, size_t Size) {
  // Tested before the reserve, so a wild count cannot ask for a huge block of memory.
  if (Count > Reply.Remaining()) RaiseError(CORVANE_UNCOMPRESS);
  std::string images;
  images.reserve(Count * Size);
  // The images lie back to back, so the one at index i starts at i * Size, as callers expect in
  // their own buffers.
  for (size_t i = 0; i < Count; ++i) images += Reply.Fixed(Size);
  return images;
}

TRemoteRecordBlock UnpackRecordBlock(TRemoteReply& Reply, uint32_t Wanted, size_t RecordSize, size_t BookmarkSize) {
  TRemoteRecordBlock block;
  block.Result = Reply.Int16();
  block.Info = UnpackCursorInfo(Reply);
  block.Count = Reply.Int32();
  // The caller's buffers have room for the number asked for and no more, so a larger count must
  // not get through.
  if (block.Count > Wanted) RaiseError(CORVANE_UNCOMPRESS);
  // All records come first and then all bookmarks, not in pairs.
  block.Records = UnpackImages(Reply, block.Count, RecordSize);
  block.Bookmarks = UnpackImages(Reply, block.Count, BookmarkSize);
  return block;
}

namespace {

std::string Images(const uint8_t* Buffer, size_t Size) {
  return std::string(reinterpret_cast<const char*>(Buffer), Size);
}

void PackImages(TRemoteClient& Client, int32_t Count, const uint8_t* Buffer, size_t Size) {
  Client.PackString(Int32Value(uint32_t(Count)));
  // Each image is a value of its own behind the count. A count of zero sends only the count.
  for (int32_t i = 0; i < Count; ++i) Client.PackString(Images(Buffer + size_t(i) * Size, Size));
}

}  // namespace

// NumRecords is the number wanted on entry and the number received on return. Both buffers must
// have room for the number wanted: asking for 50 and getting 12 writes the first 12 entries of
// each and leaves the others untouched.
uint16_t TRemoteCursor::ReadRecordBlock(uint16_t Code, int32_t ReadOffset, const std::string* Bookmark,
                                        bool ResetPosition, int32_t& NumRecords, uint8_t* Records,
                                        size_t RecordSize, uint8_t* Bookmarks) {
  // The size is learned from the last cursor info, so one must have been taken before. It is read
  // ahead of the request because FInfo is replaced at the end.
  const size_t bookmark_size = FInfo.Bookmark.size();
  const int32_t wanted = NumRecords < 0 ? 0 : NumRecords;
  FKeptCode = 0;
  TRemoteReply reply = Request(Code, false, [&](TRemoteClient& client) {
    // The requests differ in what they take: two of them have an offset, one of those also a
    // bookmark and the reset flag, and every one ends with the count.
    if (Code == REQUEST_READABSOLUTERECORDBLOCK || Code == REQUEST_READBOOKMARKRECORDBLOCK)
      client.PackString(Int32Value(uint32_t(ReadOffset)));
    if (Code == REQUEST_READBOOKMARKRECORDBLOCK) {
      // A missing bookmark goes out as zeros of the usual length, so the number of values in the
      // request stays the same.
      client.PackString(Bookmark != nullptr ? *Bookmark : std::string(bookmark_size, '\0'));
      client.PackString(FlagValue(ResetPosition));
    }
    client.PackString(Int32Value(uint32_t(wanted)));
  });
  TRemoteRecordBlock block = UnpackRecordBlock(reply, uint32_t(wanted), RecordSize, bookmark_size);
  std::copy(block.Records.begin(), block.Records.end(), Records);
  std::copy(block.Bookmarks.begin(), block.Bookmarks.end(), Bookmarks);
  FInfo = std::move(block.Info);
  NumRecords = int32_t(block.Count);
  return block.Result;
}

void TRemoteCursor::RefreshRecordBlock(int32_t NumRecords, uint8_t* Records, size_t RecordSize,
                                       uint8_t* Bookmarks) {
  const size_t bookmark_size = FInfo.Bookmark.size();
  const int32_t count = NumRecords < 0 ? 0 : NumRecords;
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_REFRESHRECORDBLOCK, false, [&](TRemoteClient& client) {
    PackImages(client, count, Bookmarks, bookmark_size);
  });
  // The reply carries no count here, as it must answer every bookmark sent. Everything is unpacked
  // before the caller's buffers are touched, so a short reply leaves both as they were.
  const std::string records = UnpackImages(reply, size_t(count), RecordSize);
  const std::string bookmarks = UnpackImages(reply, size_t(count), bookmark_size);
  TRemoteCursorInfo info = UnpackCursorInfo(reply);
  std::copy(records.begin(), records.end(), Records);
  std::copy(bookmarks.begin(), bookmarks.end(), Bookmarks);
  FInfo = std::move(info);
}

int32_t TRemoteCursor::DeleteRecordBlock(int32_t NumRecords, uint8_t* Records, size_t RecordSize,
                                         const uint8_t* Bookmarks) {
  const size_t bookmark_size = FInfo.Bookmark.size();
  const int32_t count = NumRecords < 0 ? 0 : NumRecords;
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_DELETERECORDBLOCK, false, [&](TRemoteClient& client) {
    PackImages(client, count, Bookmarks, bookmark_size);
  });
  const uint32_t deleted = reply.Int32();
  // No more records can be gone than were named, so a larger number means a broken reply.
  if (deleted > uint32_t(count)) RaiseError(CORVANE_UNCOMPRESS);
  // An image returns for every record asked about, not only for those deleted: with 5 asked and 3
  // deleted, 5 are still read and copied.
  const std::string records = UnpackImages(reply, size_t(count), RecordSize);
  TRemoteCursorInfo info = UnpackCursorInfo(reply);
  std::copy(records.begin(), records.end(), Records);
  FInfo = std::move(info);
  return int32_t(deleted);
}

int32_t TRemoteCursor::WriteRecordBlock(const uint8_t* Bookmark, const uint8_t* ParamRecord,
                                        uint32_t ParamRecordSize, uint8_t* Record, size_t RecordSize,
                                        uint8_t* NewBookmark) {
  const size_t bookmark_size = FInfo.Bookmark.size();
  FKeptCode = 0;
  // Without a bookmark there is no record to change, so the values are added as a new one.
  const uint16_t code = Bookmark != nullptr ? REQUEST_UPDATERECORDBLOCK : REQUEST_ADDRECORDBLOCK;
  TRemoteReply reply = Request(code, false, [&](TRemoteClient& client) {
    if (Bookmark != nullptr) client.PackString(Images(Bookmark, bookmark_size));
    client.PackString(Images(ParamRecord, ParamRecordSize));
  });
  const uint32_t done = reply.Int32();
  // One record was sent, so only 0 or 1 can be right.
  if (done > 1) RaiseError(CORVANE_UNCOMPRESS);
  // The record and its bookmark are read even when the result is 0, and both are copied to the
  // caller along with it.
  const std::string record = reply.Fixed(RecordSize);
  const std::string bookmark = reply.Fixed(bookmark_size);
  TRemoteCursorInfo info = UnpackCursorInfo(reply);
  std::copy(record.begin(), record.end(), Record);
  std::copy(bookmark.begin(), bookmark.end(), NewBookmark);
  FInfo = std::move(info);
  return int32_t(done);
}

// --- Filters ---

namespace {

// Peers before these versions take an extra zero byte with a new filter,
// and send no execution time with an activation.
constexpr int64_t kNoFilterPadVersion = 41100;
constexpr int64_t kFilterTimeVersion = 40600;

}  // namespace

std::pair<int32_t, TOptimizeLevel> TRemoteCursor::AddExprFilter(const std::string& PackedTree, bool FreeTokens,
                                                                bool UseExisting, bool CalculateCosts) {
  TRemoteReply reply = Request(REQUEST_ADDEXPRFILTER, false, [&](TRemoteClient& client) {
    client.PackString(Int32Value(uint32_t(PackedTree.size())));
    client.PackString(PackedTree);
    client.PackString(FlagValue(FreeTokens));
    client.PackString(FlagValue(UseExisting));
    // The extra byte belongs between the flags, so it cannot simply be added at the end.
    if (FSession.RemoteEngineVersion() < kNoFilterPadVersion) client.PackString(ByteValue(0));
    client.PackString(FlagValue(CalculateCosts));
  });
  const int32_t id = int32_t(reply.Int32());
  const uint8_t level = reply.Byte();
  // Checked while it is still a number, so that no value outside the enumeration is ever cast to
  // it.
  if (level > olFull) RaiseError(CORVANE_UNCOMPRESS);
  return {id, TOptimizeLevel(level)};
}

int32_t TRemoteCursor::AddCallbackFilter(bool UseExisting, bool CalculateCosts) {
  TRemoteReply reply = Request(REQUEST_ADDCALLBACKFILTER, false, [&](TRemoteClient& client) {
    client.PackString(FlagValue(UseExisting));
    if (FSession.RemoteEngineVersion() < kNoFilterPadVersion) client.PackString(ByteValue(0));
    client.PackString(FlagValue(CalculateCosts));
  });
  // Only the ID comes back; unlike an expression filter, this one has no optimize level in its
  // reply.
  return int32_t(reply.Int32());
}

void TRemoteCursor::DropFilter(int32_t FilterID) {
  // With the filter gone, other records may lie between those read ahead.
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_DROPFILTER, true, [&](TRemoteClient& client) {
    client.PackString(Int32Value(uint32_t(FilterID)));
  });
  FInfo = UnpackCursorInfo(reply);
}

double TRemoteCursor::ActivateFilter(int32_t FilterID) {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_ACTIVATEFILTER, true, [&](TRemoteClient& client) {
    client.PackString(Int32Value(uint32_t(FilterID)));
  });
  // From an older peer nothing may be read here, as it would take the first value of the cursor
  // info. The caller then gets 0 seconds.
  const double seconds = FSession.RemoteEngineVersion() >= kFilterTimeVersion ? reply.Double() : 0;
  FInfo = UnpackCursorInfo(reply);
  return seconds;
}

void TRemoteCursor::DeactivateFilter(int32_t FilterID) {
  FKeptCode = 0;
  TRemoteReply reply = Request(REQUEST_DEACTIVATEFILTER, true, [&](TRemoteClient& client) {
    client.PackString(Int32Value(uint32_t(FilterID)));
  });
  FInfo = UnpackCursorInfo(reply);
}

// --- Full-text index ---

TRemoteCursor::TTextIndexParams TRemoteCursor::TextIndexParams() {
  TRemoteReply reply = Request(REQUEST_TEXTINDEXPARAMS, false);
  TTextIndexParams params;
  params.StopWords = reply.Names();
  params.SpaceChars = reply.Text();
  params.IncludeChars = reply.Text();
  return params;
}

// --- Indexes ---

void TRemoteCursor::AddIndex(bool Primary, const TIndexDefinition& Definition, bool SendProgress,
                             bool SendDataLost) {
  constexpr int64_t kDataLostFlagVersion = 42500;
  std::vector<TIndexDefinition>& indexes = FTableInfo.Indexes;
  // Both the primary and the full-text entry must be present, since the insert below counts on the
  // last one. This and the limit are checked before sending, so a refusal leaves the server's
  // table unchanged.
  if (indexes.size() < 2) RaiseError(CORVANE_INVALIDINDEXNAME);
  if (!Primary && FTableInfo.IndexHeader.IndexCount >= kMaxSecondaryIndexes) RaiseError(CORVANE_INDEXLIMIT);
  TRemoteReply reply = Request(Primary ? REQUEST_ADDPRIMARYINDEX : REQUEST_ADDSECONDARYINDEX, true,
                               [&](TRemoteClient& client) {
                                 std::string image(kIndexDefinitionSize, '\0');
                                 WriteIndexDefinition(Definition, reinterpret_cast<uint8_t*>(image.data()));
                                 client.PackString(image);
                                 client.PackString(FlagValue(SendProgress));
                                 if (FSession.RemoteEngineVersion() >= kDataLostFlagVersion)
                                   client.PackString(FlagValue(SendDataLost));
                               });
  // The local list is changed only after the server has built the index and its reply has been
  // read.
  FInfo = UnpackCursorInfo(reply);
  if (Primary) {
    indexes[0] = Definition;
  } else {
    // Inserted before the last entry to keep the full-text definition at the end. With two
    // secondary indexes the new one lands at position 3 and the full-text entry moves to 4.
    indexes.insert(indexes.end() - 1, Definition);
    ++FTableInfo.IndexHeader.IndexCount;
  }
}

void TRemoteCursor::DeleteIndex(uint8_t Pos) {
  TRemoteReply reply = Request(REQUEST_DELETEINDEX, false, [&](TRemoteClient& client) {
    // A position past the end throws here, while the request is being packed, so the list is not
    // changed.
    client.PackString(FTableInfo.Indexes.at(Pos).IndexName);
  });
  FInfo = UnpackCursorInfo(reply);
  std::vector<TIndexDefinition>& indexes = FTableInfo.Indexes;
  if (Pos == 0) {
    // The primary place is never empty: the automatic index takes it over, and the count of
    // secondary indexes stays.
    indexes[0] = AutoPrimaryIndexDefinition();
  } else {
    // Later entries move down by one, so a position noted earlier for one of them is no longer
    // right.
    indexes.erase(indexes.begin() + Pos);
    --FTableInfo.IndexHeader.IndexCount;
  }
}

void TRemoteCursor::DeleteAllIndexes() {
  TRemoteReply reply = Request(REQUEST_DELETEALLINDEXES, false);
  FInfo = UnpackCursorInfo(reply);
  std::vector<TIndexDefinition>& indexes = FTableInfo.Indexes;
  // Without both fixed entries there is no local list to shorten; the server's indexes are gone
  // all the same.
  if (indexes.size() < 2) return;
  // The new list is built with a copy of the last entry before it replaces the old one, so back()
  // is still valid when read.
  indexes = {AutoPrimaryIndexDefinition(), indexes.back()};
  FTableInfo.IndexHeader.IndexCount = 0;
}

}  // namespace corvane
