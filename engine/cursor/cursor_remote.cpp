// The remote branches of TDataCursor: on a remote directory the cursor
// reads no file; it opens from the description the peer sends and takes
// its position (sequence number, record number, BOF, EOF) from each reply.
#include <exception>
#include <vector>

#include "engine/cursor/cursor_filter_host.h"
#include "engine/expression/exp_pack.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/remote_client.h"

namespace corvane {
namespace {

// Peers from these versions name the cursor a filter callback concerns,
// and say whether a cached-update error is a retry.
constexpr int64_t kFilterCursorVersion = 44000;
// Peers from this version on send the retry flag of a cached-update callback; from an older one
// the flag is not read and counts as false.
constexpr int64_t kCacheRetryingVersion = 41900;
// Peers from this version on end an error with its line and column.
constexpr int64_t kErrorPositionVersion = 40900;
// Peers up to this version number the token types the older way.
constexpr int64_t kOlderTokenVersion = 40500;

// The peer's error of a cached-update callback: its 2-byte code, then the
// context as an error reply carries it.
std::exception_ptr UnpackPeerError(TRemoteClient& Client, const TDataSession& Session) {
  // The reads below follow the order in which the peer packs the values; one read too many or too
  // few would shift everything after it.
  const uint16_t code = UnpackInt16(Client);
  TErrorContext context;
  for (std::string* text : {&context.UserName, &context.DatabaseName, &context.TableName, &context.FieldName,
                            &context.IndexName, &context.Message, &context.ProcedureName, &context.EventName})
    *text = UnpackText(Client);
  // An older peer sends no position, so nothing is read and both fields keep their defaults.
  if (Session.RemoteEngineVersion() >= kErrorPositionVersion) {
    context.Line = UnpackInt32(Client);
    context.Column = UnpackInt32(Client);
  }
  context.RemoteName = Session.GetRemoteLocation();
  // Raising the error and catching it at once turns it into a pointer, which the cached-update
  // callback can receive as a value.
  try {
    RaiseError(code, context);
  } catch (...) {
    return std::current_exception();
  }
}

// A record image of a callback: exactly Size bytes, else 15002.
std::vector<uint8_t> UnpackRecordImage(TRemoteClient& Client, size_t Size) {
  const std::string image = UnpackText(Client);
  if (image.size() != Size) RaiseError(CORVANE_UNCOMPRESS);
  return std::vector<uint8_t>(image.begin(), image.end());
}

}  // namespace

// Fills the cursor from the description FRemote holds. With NoRemoteCall no request goes out, so
// the description must already be there, as OpenRemoteResultSet sees to through OpenFrom.
void TDataCursor::OpenRemoteCursor(bool NoRemoteCall) {
  // Without a shared table object on this side every table cursor asks
  // for the table's description; a result set has it from its statement.
  if (!NoRemoteCall) FRemote->Open(FTableName, FExclusive, FReadOnly, !FResultSet || FSourceTable);
  const TRemoteTableInfo& table = FRemote->TableInfo();
  // The flag is raised here but not lowered: a cursor asked to be read-only stays so on a writable
  // table.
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
  // Position 0 is not counted in IndexCount: with a count of 2, positions 0 to 2 are looked up
  // directly. The size test keeps a short list from being overrun. The text index takes the name
  // of the last entry, and any other position leaves the name empty.
  if (pos <= table.IndexHeader.IndexCount && pos < table.Indexes.size()) {
    FIndexName = table.Indexes[pos].IndexName;
  } else if (pos == kTextIndexPos && !table.Indexes.empty()) {
    FIndexName = table.Indexes.back().IndexName;
  }
  TakeRemotePosition();
}

// Reads one reply in a fixed order: the result-set values, the table description, then, for a live
// set with chosen columns, the fields.
void TDataCursor::OpenRemoteResultSet(TRemoteReply& Reply, bool Live, bool SelectAllColumns) try {
  const TRemoteResultSetInfo info = UnpackResultSetInfo(Reply);
  FRemoteID = info.RemoteID;
  FRemote->SetRemoteID(info.RemoteID);
  // The name and the flags must be in place before OpenRemoteCursor, which passes the name to the
  // field definitions and derives their origin from FResultSet and FSourceTable.
  FTableName = info.TableName;
  FExclusive = info.Exclusive;
  FTemporary = info.Temporary;
  FResultSet = info.ResultSet;
  FSourceTable = info.SourceTable;
  FRemote->OpenFrom(Reply, true);
  // The description has just come out of the reply, so no request is made.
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
    // FIsOpen is already true here, so a failed mapping has to close the cursor again before the
    // error goes on.
    CloseRemoteCursor();
    throw;
  }
} CORVANE_MEMORY_ERRORS

void TDataCursor::RefreshRemoteResultSet(TRemoteReply& Reply) {
  // Filters and range are dropped before the new position is taken, so neither outlives the
  // refresh.
  FFilterList.reset();
  FRangeInEffect = false;
  FRemote->TakeCursorInfo(Reply);
  TakeRemotePosition();
}

void TDataCursor::CloseRemoteCursor() {
  // A result set sends no close of its own. If the request raises, the state below is left as it
  // was and the cursor still counts as open.
  if (!FResultSet) FRemote->Close();
  FCurRecordNumber = 0;
  FSequenceNumber = 0;
  FBOF = FEOF = false;
  FRangeInEffect = false;
  FreeFieldDefinitions();
  FIndexPos = kNoIndexChosenPos;
  FIndexName.clear();
  ClearCallbacks();
  // The peer's close frees its BLOB buffers; the next open asks for the
  // text-index parameters of whatever table it opens.
  FreeAllBlobs(true, true);
  FBlobBuffers.reset();
  FTextParamsRead = false;
  FIsOpen = false;
}

// Moves this side to index 0 without a request; the position comes from the last reply FRemote
// took.
void TDataCursor::TakeRemoteIndexZero() {
  FRangeInEffect = false;
  FIndexPos = 0;
  FIndexName = FRemote->IndexDefinition(0).IndexName;
  TakeRemotePosition();
}

// Copies what FRemote last received and asks the peer nothing, so a reply must have been taken
// first.
void TDataCursor::TakeRemotePosition() {
  const TRemoteCursorInfo& info = FRemote->Info();
  FSequenceNumber = info.SequenceNumber;
  FCurRecordNumber = info.CurRecordNumber;
  FBOF = info.AtBOF;
  FEOF = info.AtEOF;
}

std::string TDataCursor::RemoteKeyImage(bool KeyProvided, const uint8_t* Buffer) {
  const TIndexDefinition& definition = FRemote->IndexDefinition(FIndexPos);
  // Here Buffer already holds a key and must have at least KeySize bytes. The explicit length
  // keeps zero bytes inside the key.
  if (KeyProvided) return std::string(reinterpret_cast<const char*>(Buffer), definition.KeySize);
  // The key state is loaded again when its size, field count or name does not fit the peer's
  // definition.
  if (FKeySize != definition.KeySize || FKeyFieldCount == 0 || FIndexName != definition.IndexName)
    LoadIndexState(FIndexPos, definition, FDataDirectory.DataEngine().LocaleList().GetLocaleCharMap(FLocaleID));
  // The key is built in a zeroed buffer of full size and then cut to FKeySize.
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  GetKeyValues(Buffer, key.data());
  return std::string(key.begin(), key.begin() + FKeySize);
}

// Each case reads its values in the order sent. Progress and log calls are just passed on, while
// the others go through a helper that sends an answer; an unknown type is ignored.
void TDataCursor::ServeRemoteCallback(uint16_t CallbackType, TRemoteClient& Client) {
  const TDataSession& session = FDataDirectory.DataSession();
  switch (CallbackType) {
    case rcFilter:
      // Unread or unserved, the record is refused.
      AnswerCallback(Client, {0}, [&] {
        const std::string record = UnpackText(Client);
        const uint32_t number = UnpackInt32(Client);
        // An older peer names no cursor, so the one that received the callback is meant.
        const uint32_t cursor = session.RemoteEngineVersion() >= kFilterCursorVersion ? UnpackInt32(Client) : FRemoteID;
        return std::vector<uint8_t>{uint8_t(RemoteFilterAnswer(cursor, number, record) ? 1 : 0)};
      });
      break;
    case rcProgress:
      DoProgress(UnpackPercent(Client));
      break;
    case rcSteppedProgress: {
      // The text is read in a statement of its own because C++ does not fix the order in which
      // arguments are evaluated, and the percentage follows it.
      const std::string step = UnpackText(Client);
      DoSteppedProgress(step, UnpackPercent(Client));
      break;
    }
    case rcLog:
      DoLog(UnpackText(Client));
      break;
    case rcDataLost:
      AnswerDataLost(Client, [&](uint32_t cause, const std::string& context, bool& go_on, bool& stop_asking) {
        // A cause beyond the last known value becomes dlUnknown instead of an enumerator that does
        // not exist.
        DoDataLost(cause <= dlFieldConversion ? TDataLossCause(cause) : dlUnknown, context, go_on, stop_asking);
      });
      break;
    case rcCacheError:
      // Unread or unserved: the peer raises the error again (response 0).
      AnswerCallback(Client, {0}, [&] {
        std::vector<uint8_t> record = UnpackRecordImage(Client, RecordSize());
        std::vector<uint8_t> old_record = UnpackRecordImage(Client, RecordSize());
        const uint32_t number = UnpackInt32(Client);
        const uint8_t operation = UnpackByte(Client);
        // The version test stands first so that nothing is read from a peer that sends no flag;
        // otherwise the first byte of the error would be taken for it.
        const bool retrying = session.RemoteEngineVersion() >= kCacheRetryingVersion && UnpackFlag(Client);
        const std::exception_ptr error = UnpackPeerError(Client, session);
        return std::vector<uint8_t>{
            uint8_t(CacheError(number, record.data(), old_record.data(), error, operation, retrying))};
      });
      break;
    default:
      break;
  }
}

std::pair<int32_t, TOptimizeLevel> TDataCursor::RegisterRemoteFilter(TExpToken* Tree, bool FreeTokens,
                                                                     bool UseExisting, bool CalculateCosts) {
  // No tree means a callback filter: there is no expression to pack and no optimization level to
  // report.
  if (Tree == nullptr) return {FRemote->AddCallbackFilter(UseExisting, CalculateCosts), olNone};
  const bool older = FDataDirectory.DataSession().RemoteEngineVersion() <= kOlderTokenVersion;
  std::vector<uint8_t> packed;
  // The caller's tree is renumbered in place, so both the failing and the normal path must turn it
  // back.
  if (older) DowngradeExpTokenTypes(Tree);
  int32_t size = 0;
  try {
    size = PackExpTokenTree(Tree, packed);
  } catch (...) {
    if (older) UpgradeExpTokenTypes(Tree);
    throw;
  }
  // Restored before the request, so an error from the peer cannot leave the tree with the older
  // numbers.
  if (older) UpgradeExpTokenTypes(Tree);
  // Just the first size bytes of the buffer are sent, the length the packing reported.
  return FRemote->AddExprFilter(std::string(packed.begin(), packed.begin() + size), FreeTokens, UseExisting,
                                CalculateCosts);
}

int32_t TDataCursor::RemoteFilterID(int32_t FilterHandle) {
  // Handle 0 stands for no filter and maps to 0 without a lookup.
  return FilterHandle == 0 ? 0 : FilterList().FindFilter(FilterHandle)->RemoteID();
}

// Answers for the cursor the peer named, which may be another one of this directory; an unknown
// cursor, or one without filters, refuses the record.
bool TDataCursor::RemoteFilterAnswer(uint32_t CursorID, uint32_t RecordNumber, const std::string& Record) {
  auto* cursor = dynamic_cast<TDataCursor*>(FDataDirectory.FindCursorByRemoteID(CursorID));
  if (cursor == nullptr || !cursor->FFilterList) return false;
  if (Record.size() != cursor->RecordSize()) RaiseError(CORVANE_UNCOMPRESS);
  for (const std::unique_ptr<TFilter>& filter : cursor->FFilterList->Filters()) {
    // Expression filters and filters without a function are passed over; the first one left
    // decides alone.
    if (!filter->IsCallbackFilter() || filter->CallbackFunction() == nullptr) continue;
    return filter->CallbackFunction()(filter->ClientData(), &cursor->FilterHost(), uint32_t(Record.size()),
                                      reinterpret_cast<const uint8_t*>(Record.data()), RecordNumber);
  }
  return false;
}

}  // namespace corvane
