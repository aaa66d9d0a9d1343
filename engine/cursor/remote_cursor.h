// TRemoteCursor: the requests a cursor sends instead of reading its table
// when its directory's session is remote, and what the replies tell it: the
// table's static information at open (headers and definitions), and the
// cursor information that ends most replies (position, counts, the shared
// table's variable information, bookmark, BOF and EOF).
//
// Every request leads with the peer's handle of the cursor and goes through
// the session's request seam; a reply value of another width than its
// field's, or one missing, raises 15002. Records travel as whole images of
// the table's record size.
//
// Threads: the cursor's; the seam holds the session's request lock.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/expression/exp_token_types.h"
#include "engine/storage/data_header.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"
#include "engine/storage/remote_values.h"

namespace corvane {

class TDataSession;
class TRemoteClient;

// The shared table as its open describes it.
struct TRemoteTableInfo {
  bool ReadOnly = false;
  bool MarkedReadOnly = false;
  TDataHeader DataHeader;
  std::string Password;  // from servers of 4.16 on
  std::vector<TFieldDefinition> Fields;
  TIndexHeader IndexHeader;
  // Positions 0 to IndexCount, then 31.
  std::vector<TIndexDefinition> Indexes;
  std::string BlobHeader;  // the 512-byte image
};

// The shared table's counters a reply brings along.
struct TRemoteVariableInfo {
  uint32_t NextEndingRecord = 0;  // the received value + 1
  uint32_t LastAutoIncID = 0;
  double LastUpdated = 0;  // as stored: the date-time value - kLastUpdatedBias
  uint32_t RecordCount = 0;
};

struct TRemoteCursorInfo {
  uint32_t SequenceNumber = 0;
  uint32_t CurRecordNumber = 0;
  uint32_t RecordCount = 0;
  TRemoteVariableInfo Table;
  std::string Bookmark;
  bool AtBOF = false;
  bool AtEOF = false;
};

// A result set the peer made: its handle and the flags of its cursor.
struct TRemoteResultSetInfo {
  uint32_t RemoteID = 0;
  std::string TableName;
  bool Exclusive = false;
  bool Temporary = false;
  bool ResultSet = false;
  bool SourceTable = false;
};

// A changed BLOB that travels with a posted record: the peer's handle of
// its buffer, whether the engine opened it, and the content.
struct TRemoteBlobWrite {
  uint32_t RemoteID = 0;
  bool EngineAllocated = false;
  const uint8_t* Data = nullptr;
  uint32_t Size = 0;
};

// Reads the table and cursor information from a reply; usable on any
// reply that carries them.
TRemoteTableInfo UnpackStaticTableInfo(TRemoteReply& Reply, int64_t RemoteEngineVersion);
TRemoteCursorInfo UnpackCursorInfo(TRemoteReply& Reply);
TRemoteResultSetInfo UnpackResultSetInfo(TRemoteReply& Reply);
// A 16-bit count, then each field's 768-byte definition. An expression
// field's packed tree follows its definition; the tree is not taken over
// (the field keeps no tokens) and more than 1,024 fields raise 15002.
std::vector<TFieldDefinition> UnpackResultSetFields(TRemoteReply& Reply);

// Count values of Size bytes each, joined; a count beyond the reply or a
// value of another size raises 15002.
std::string UnpackImages(TRemoteReply& Reply, size_t Count, size_t Size);

// The reply of a block read: result, cursor information, the count
// delivered, the records, the bookmarks. More than Wanted raises 15002.
struct TRemoteRecordBlock {
  uint16_t Result = 0;
  TRemoteCursorInfo Info;
  uint32_t Count = 0;
  std::string Records;
  std::string Bookmarks;
};
TRemoteRecordBlock UnpackRecordBlock(TRemoteReply& Reply, uint32_t Wanted, size_t RecordSize, size_t BookmarkSize);

class TRemoteCursor {
 public:
  // REQUEST_CREATECURSOR on the directory DirectoryRemoteID; NoRemoteCall:
  // the peer's cursor exists already (a result set) and RemoteID stays 0
  // until SetRemoteID.
  TRemoteCursor(TDataSession& Session, uint32_t DirectoryRemoteID, bool NoRemoteCall);

  uint32_t RemoteID() const { return FRemoteID; }
  void SetRemoteID(uint32_t Value) { FRemoteID = Value; }
  const TRemoteTableInfo& TableInfo() const { return FTableInfo; }
  const TRemoteCursorInfo& Info() const { return FInfo; }
  uint8_t IndexPos() const { return FIndexPos; }
  // The definition of index position Pos (0 to IndexCount, or 31); an
  // empty one for any other position.
  const TIndexDefinition& IndexDefinition(uint8_t Pos) const;
  // Records a GetNextRecord or GetPriorRecord request asks for at once
  // (at least 1).
  int32_t RecordsToRead() const { return FRecordsToRead; }
  void SetRecordsToRead(int32_t Value) { FRecordsToRead = Value < 1 ? 1 : Value; }

  // Serves the callback frames the peer sends during this cursor's
  // requests, with the read position after the frame's type; none are
  // served while unset.
  using TCallbackServer = std::function<void(uint16_t CallbackType, TRemoteClient& Client)>;
  void SetCallbackServer(TCallbackServer Server) { FCallbackServer = std::move(Server); }

  // A request leading with the handle, then the bookmark, BOF and EOF when
  // Positioned, then what pack adds; what is kept of a read-ahead is
  // dropped. For the operations that need nothing more of this class.
  TRemoteReply Request(uint16_t Code, bool Positioned, const std::function<void(TRemoteClient&)>& pack = {});

  // REQUEST_OPENCURSOR; WantStaticInfo: the reply starts with the static
  // table information.
  void Open(const std::string& TableName, bool Exclusive, bool ReadOnly, bool WantStaticInfo);
  // The same description taken from a reply that has it (a result set's,
  // after its statement's prepare).
  void OpenFrom(TRemoteReply& Reply, bool WantStaticInfo);
  // The cursor information of a reply that ends with it.
  void TakeCursorInfo(TRemoteReply& Reply);
  // REQUEST_CLOSECURSOR; failures are swallowed (the cursor closes anyway).
  void Close() noexcept;
  // REQUEST_FREECURSOR; failures are swallowed.
  void Free() noexcept;

  // REQUEST_SETTOBEGIN / REQUEST_SETTOEND.
  void SetToBegin();
  void SetToEnd();
  // REQUEST_SETINDEXNAME.
  void SetIndexName(const std::string& Name);
  // REQUEST_SETTORECNO; true.
  bool SetToRecordNumber(int32_t Value);
  // REQUEST_SETTOBOOKMARK; the peer's answer.
  bool SetToBookmark(const std::string& Bookmark, bool NearSet);
  // REQUEST_GETNEXTRECORD / REQUEST_GETPRIORRECORD: the result code and
  // the record in Record (RecordSize bytes, when given). Up to
  // RecordsToRead records come in one reply; the later ones are taken
  // from it while the same request follows.
  uint16_t GetNextRecord(uint8_t* Record, size_t RecordSize);
  uint16_t GetPriorRecord(uint8_t* Record, size_t RecordSize);
  // REQUEST_GETCURRECORD.
  uint16_t GetCurrentRecord(uint8_t* Record, size_t RecordSize, bool LockIt);
  // REQUEST_APPENDRECORD / REQUEST_MODIFYRECORD / REQUEST_DELETERECORD;
  // the record goes whole, followed (append, modify) by the count of
  // changed BLOBs and each one's handle, engine flag, size and content.
  void AppendRecord(const uint8_t* Record, size_t RecordSize, bool RefreshFilter,
                    const std::vector<TRemoteBlobWrite>& Blobs = {});
  void ModifyRecord(const uint8_t* Record, size_t RecordSize, bool UnlockIt, bool RefreshFilter,
                    const std::vector<TRemoteBlobWrite>& Blobs = {});
  void DeleteRecord(const uint8_t* Record, size_t RecordSize, bool RefreshFilter);
  // REQUEST_CANCELRECORD.
  void CancelRecord();

  // REQUEST_OPENBLOB: the peer opens the BLOB of FieldNum in Record; its
  // record image comes back into Record. The reply is handed back at the
  // BLOB's size and content, for the caller to read.
  TRemoteReply OpenBlob(uint16_t FieldNum, uint8_t* Record, size_t RecordSize, uint8_t Mode,
                        bool UsePhysicalFields, bool SystemBlob);
  // REQUEST_FREEBLOB, with the peer's handle in Record's slot.
  void FreeBlob(uint16_t FieldNum, const uint8_t* Record, size_t RecordSize, bool UsePhysicalFields,
                bool SystemBlob);
  // REQUEST_FREEALLBLOBS.
  void FreeAllBlobs(bool ForceFree);

  // REQUEST_EMPTYTABLE; REQUEST_DELETETABLE and REQUEST_RENAMETABLE of
  // the table TableName, which need no open cursor.
  void EmptyTable();
  void DeleteTable(const std::string& TableName);
  void RenameTable(const std::string& TableName, const std::string& NewTableName);

  // REQUEST_OPTIMIZETABLE, REQUEST_REPAIRTABLE (the peer's answer) and
  // REQUEST_UPGRADETABLE of TableName; progress and log come as callbacks.
  void OptimizeTable(const std::string& TableName, const std::string& OptimizeIndexName, bool SuppressBackups,
                     bool SendProgress);
  bool RepairTable(const std::string& TableName, bool VerifyOnly, bool FixBlobSignatures, bool SendProgress,
                   bool SendLog, bool ForceIndexRebuild);
  void UpgradeTable(const std::string& TableName, bool SendProgress, bool SendLog);

  // REQUEST_ADDPRIMARYINDEX / REQUEST_ADDSECONDARYINDEX with the
  // definition (SendDataLost to peers of 4.25 on); the description then
  // holds it in slot 0, or in the next secondary slot (a 31st secondary
  // index raises 9487 before anything is sent).
  void AddIndex(bool Primary, const TIndexDefinition& Definition, bool SendProgress, bool SendDataLost);
  // REQUEST_DELETEINDEX of the index in slot Pos, REQUEST_DELETEALLINDEXES;
  // the description loses them, and slot 0 without an index of its own
  // holds the automatic primary index on RecordID.
  void DeleteIndex(uint8_t Pos);
  void DeleteAllIndexes();

  // REQUEST_LOCKTABLE; REQUEST_UNLOCKTABLE, REQUEST_UNLOCKRECORD (the
  // caller keeps the record's lock record).
  void LockTable();
  void UnlockTable();
  void UnlockRecord(uint32_t RecordToUnlock);
  // The locks this cursor holds at the peer, as its requests took and gave
  // them up: the table's (LockTable, UnlockTable) and the records' the
  // caller notes. The peer keeps the real ones; closing forgets them.
  void NoteRecordLock(uint32_t Record, bool Locked);
  bool RecordLocked(uint32_t Record) const { return FLockedRecords.count(Record) != 0; }
  bool TableLocked() const { return FTableLocked; }

  // REQUEST_LOCKSEMAPHORE / REQUEST_UNLOCKSEMAPHORE: the peer's answer.
  bool LockSemaphore(int32_t Semaphore);
  bool UnlockSemaphore(int32_t Semaphore);
  // REQUEST_SETRANGE with the two key images and field counts;
  // REQUEST_RESETRANGE.
  void SetRange(const std::string& BeginKey, uint32_t BeginFieldCount, const std::string& EndKey,
                uint32_t EndFieldCount);
  void ResetRange();
  // REQUEST_FIND with a key image; the record found comes back into
  // NewRecord when given.
  bool Find(const std::string& Key, int32_t SearchFieldCount, bool IsSoftSeek, uint16_t PartialLength,
            uint8_t* NewRecord, size_t RecordSize);
  // REQUEST_LOCATE: the fields go as a list of 128 field numbers; the
  // record found comes back into NewRecord when given.
  // REQUIRES: NumberOfFields <= 128.
  bool Locate(uint16_t NumberOfFields, const uint16_t* Fields, const uint8_t* Record, size_t RecordSize,
              bool IsCaseInsensitive, uint16_t LastPartialLength, uint8_t* NewRecord);
  // REQUEST_REFRESH.
  void Refresh();

  // REQUEST_TEXTINDEXPARAMS: the stop words, then the space and include
  // characters, each set as the text of its members.
  struct TTextIndexParams {
    std::vector<std::string> StopWords;
    std::string SpaceChars;
    std::string IncludeChars;
  };
  TTextIndexParams TextIndexParams();

  // REQUEST_ADDEXPRFILTER with a packed tree: the peer's handle of the
  // filter and its rating; REQUEST_ADDCALLBACKFILTER: the handle. A rating
  // beyond olFull raises 15002.
  std::pair<int32_t, TOptimizeLevel> AddExprFilter(const std::string& PackedTree, bool FreeTokens, bool UseExisting,
                                                   bool CalculateCosts);
  int32_t AddCallbackFilter(bool UseExisting, bool CalculateCosts);
  // REQUEST_DROPFILTER, REQUEST_ACTIVATEFILTER (the filter's execution
  // time from peers of 4.06 on, else 0) and REQUEST_DEACTIVATEFILTER of
  // the peer's filter FilterID (0: all of them).
  void DropFilter(int32_t FilterID);
  double ActivateFilter(int32_t FilterID);
  void DeactivateFilter(int32_t FilterID);

  // Block reads: REQUEST_READFIRSTRECORDBLOCK, REQUEST_READNEXTRECORDBLOCK,
  // REQUEST_READPRIORRECORDBLOCK, REQUEST_READLASTRECORDBLOCK, and with
  // ReadOffset REQUEST_READABSOLUTERECORDBLOCK, with ReadOffset, Bookmark
  // and ResetPosition REQUEST_READBOOKMARKRECORDBLOCK. NumRecords in: the
  // records wanted, out: those the peer delivered, each record of
  // RecordSize and each bookmark of the bookmark size the cursor had
  // before the request; more than wanted, or a record or bookmark of
  // another size, raises 15002 with the arrays untouched.
  uint16_t ReadRecordBlock(uint16_t Code, int32_t ReadOffset, const std::string* Bookmark, bool ResetPosition,
                           int32_t& NumRecords, uint8_t* Records, size_t RecordSize, uint8_t* Bookmarks);
  // REQUEST_REFRESHRECORDBLOCK / REQUEST_DELETERECORDBLOCK: the count and
  // the bookmarks go; the records come back (and, refreshing, the
  // bookmarks); DeleteRecordBlock gives the peer's count of deleted ones.
  void RefreshRecordBlock(int32_t NumRecords, uint8_t* Records, size_t RecordSize, uint8_t* Bookmarks);
  int32_t DeleteRecordBlock(int32_t NumRecords, uint8_t* Records, size_t RecordSize, const uint8_t* Bookmarks);
  // REQUEST_ADDRECORDBLOCK / REQUEST_UPDATERECORDBLOCK (Bookmark given):
  // the parameter record goes whole (its BLOB bytes inside it); the
  // peer's count, the record and its bookmark come back.
  int32_t WriteRecordBlock(const uint8_t* Bookmark, const uint8_t* ParamRecord, uint32_t ParamRecordSize,
                           uint8_t* Record, size_t RecordSize, uint8_t* NewBookmark);

 private:

  uint16_t ReadRecord(uint16_t Code, uint8_t* Record, size_t RecordSize);
  uint16_t TakeRecord(uint8_t* Record, size_t RecordSize);
  // The found flag, the cursor information and, when NewRecord is given,
  // the record of a search's reply.
  bool TakeFound(TRemoteReply& Reply, uint8_t* NewRecord, size_t RecordSize);

  TDataSession& FSession;
  TCallbackServer FCallbackServer;
  uint32_t FRemoteID = 0;
  TRemoteTableInfo FTableInfo;
  TRemoteCursorInfo FInfo;
  uint8_t FIndexPos = 0;
  int32_t FRecordsToRead = 1;
  std::set<uint32_t> FLockedRecords;
  bool FTableLocked = false;
  // The reply of the last read-ahead request, and its request code.
  TRemoteReply FKeptReply{{}};
  uint16_t FKeptCode = 0;
};

}  // namespace corvane
