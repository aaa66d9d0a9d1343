/*
 * Saves a cursor's records to a byte image and loads such an image back, with one adapter for each
 * direction. When saving, Save moves the cursor and hands over record copies, and the writer asks
 * TCursorStreamSource for field values and BLOB bytes. When loading, control lies with the reader,
 * which calls TCursorStreamTarget to find fields, build records and append, modify or delete them.
 * Both borrow cursor state such as position, index order, range or deferred keys, and scope
 * objects give it back on an exception too. The TDataCursor members at the end send the work to
 * the remote side when there is one and otherwise run it here.
 */
#include "engine/cursor/table_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/cursor_field_positions.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/stream_image_reader.h"
#include "engine/cursor/stream_image_writer.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/read_lock_period.h"
#include "engine/storage/record_image.h"
#include "engine/storage/remote_client.h"

namespace corvane {

namespace {

// Peers from this version take the image's mode; older ones work in mode 0.
constexpr int64_t kStreamModeVersion = 41700;

// Values and BLOB contents of the records being saved, read through the
// cursor. A BLOB of a deleted slot is not read: its chain is gone.
class TCursorStreamSource : public TStreamImageSource {
 public:
  explicit TCursorStreamSource(TDataCursor& Cursor) : FCursor(Cursor), FPositions(Cursor) {}
  bool GetField(const TFieldDefinition& Field, const uint8_t* Record, uint8_t* Value) override {
    // Only the changes-only walk visits slots by number, so that is where freed records turn up.
    // Their other fields are still read from the record bytes.
    if (Field.DataType == dtBlob && GetRecordStatus(Record) == rsFree) return false;
    return TStreamImageSource::GetField(Field, Record, Value);
  }
  uint32_t OpenBlob(const TFieldDefinition& Field, const uint8_t* Record) override {
    int32_t size = 0;
    // The cursor call takes a writable record while the writer's interface passes a const one,
    // hence the cast. A size of zero or less is reported as 0, so a negative int32_t cannot turn
    // into a huge unsigned length.
    FCursor.OpenBlob(FPositions.Position(Field), const_cast<uint8_t*>(Record), bomRead, false, true, size);
    return size > 0 ? uint32_t(size) : 0;
  }
  uint32_t GetBlob(const TFieldDefinition& Field, const uint8_t* Record, uint8_t* Dest, uint32_t Count) override {
    uint32_t got = 0;
    // With Count 0 the cursor is not called and got keeps its 0.
    if (Count > 0) FCursor.GetBlob(FPositions.Position(Field), Record, 0, Dest, Count, got, false);
    return got;
  }
  void FreeBlob(const TFieldDefinition& Field, const uint8_t* Record) override {
    FCursor.FreeBlob(FPositions.Position(Field), const_cast<uint8_t*>(Record), false, true);
  }

 private:
  TDataCursor& FCursor;
  TCursorFieldPositions FPositions;
};

// The reader's record operations on the cursor.
class TCursorStreamTarget : public TStreamImageTarget {
 public:
  explicit TCursorStreamTarget(TDataCursor& Cursor) : FCursor(Cursor), FPositions(Cursor) {}
  uint16_t RecordLength() const override { return FCursor.RecordSize(); }
  const TFieldDefinition* FieldByName(const std::string& Name) override {
    // nullptr tells the reader that this table has no such field. Only fields that were found
    // enter FNamed, the list ModifyRecord later uses to decide which stored values to keep.
    if (!FCursor.FieldExists(Name)) return nullptr;
    const TFieldDefinition* field = FCursor.GetFieldDefinitionByName(Name);
    FNamed.push_back(FPositions.Position(*field));
    return field;
  }
  void BeginRecords(uint8_t Mode) override {
    // The hold sits in an optional because it must outlast this call. EndRecords ends it, or the
    // destruction of this target does when the load is left by an exception.
    if (Mode == smChangesOnly) FHold.emplace(FCursor);
    if (Mode == smAllRecords) FCursor.SetSuppressRecordIDs(true);
  }
  void EndRecords(uint8_t Mode) override {
    FCursor.SetSuppressRecordIDs(false);
    // Ending the hold selects the old index and sets the old range again, so it comes before the
    // refresh, which then works on the final order.
    FHold.reset();
    // The records went in without refreshing the filters: once now.
    FCursor.ForceRefresh();
  }
  void InitRecord(uint8_t* Record) override { FCursor.InitRecord(Record); }
  void PutField(const TFieldDefinition& Field, uint8_t* Record, const uint8_t* Value) override {
    FCursor.PutField(FPositions.Position(Field), Record, Value, true, false);
  }
  void PutBlob(const TFieldDefinition& Field, uint8_t* Record, const uint8_t* Data, uint32_t Length) override {
    FCursor.WriteBlobValue(FPositions.Position(Field), Record, Data, Length, false, true);
  }
  void CalcRecordHash(uint8_t* Record) override {
    TMD5Digest digest;
    // The digest is taken from the record as it stands and then stored in that same record, so a
    // field put in afterwards would no longer match it.
    FCursor.CalcRecordHash(Record, digest);
    TDataCursor::PutRecordHash(Record, digest);
  }
  void AppendRecord(uint8_t* Record, const TStreamAppendFlags& Flags) override {
    FCursor.AppendRecord(Record, false, Flags.SetRecordHash, false, false, Flags.CopyRecordNo);
  }
  void SetCurrentRecord(uint32_t RecordNumber) override { FCursor.SetCurrentRecord(RecordNumber); }
  void GetCurrentRecord(uint8_t* Record) override {
    const uint16_t result = FCursor.GetCurrentRecord(Record, true);
    if (result != 0) FCursor.CheckError(result, "");
  }
  void CopyCurrentRecord(uint8_t* Dest) override {
    std::memcpy(Dest, FCursor.GetCurrentRecordBuffer(), FCursor.RecordSize());
  }
  void ModifyRecord(uint8_t* Record) override {
    // The stored values come from the cursor's current record buffer, so the cursor must already
    // stand on the record being changed.
    KeepUnnamedFields(Record);
    FCursor.ModifyRecord(Record, true, false, false);
  }
  void DeleteRecord(uint8_t* Record) override { FCursor.DeleteRecord(Record, false); }
  int CacheError(uint32_t RecordNumber, uint8_t* R, uint8_t* O, std::exception_ptr Error, uint8_t OperationType,
                 bool Retrying) override {
    return FCursor.CacheError(RecordNumber, R, O, std::move(Error), OperationType, Retrying);
  }
  void FreeAllBlobs() override { FCursor.FreeAllBlobs(false); }

 private:
  // A changed record keeps the stored values of the fields the image does
  // not name (hidden fields, fields the copy lacks) instead of defaults.
  void KeepUnnamedFields(uint8_t* Record) {
    const uint8_t* stored = FCursor.GetCurrentRecordBuffer();
    // Field positions count from 1, so the last one equals FieldCount.
    for (uint16_t pos = 1; pos <= FCursor.FieldCount(); ++pos) {
      if (std::find(FNamed.begin(), FNamed.end(), pos) != FNamed.end()) continue;
      const TFieldDefinition& field = *FCursor.GetFieldDefinitionByPos(pos);
      // The copy covers DataSize + 1 bytes from Offset. A field with Offset 30 and DataSize 4
      // moves bytes 30 to 34, and stopping at DataSize would leave the last byte with its default.
      std::memcpy(Record + field.Offset, stored + field.Offset, size_t(field.DataSize) + 1);
    }
  }

  TDataCursor& FCursor;
  TCursorFieldPositions FPositions;
  std::vector<uint16_t> FNamed;  // positions of the fields the image names
  std::optional<TCursorStream::TPhysicalOrderHold> FHold;
};

// A plain load into an empty table on an exclusive cursor, whose only
// unique index is the automatic primary one over fresh RecordIDs, cannot
// meet a key violation: its keys are left to one build of every index.
bool DefersIndexKeys(TDataCursor& Cursor, uint8_t Mode) {
  if (Mode != smPlain || !Cursor.Exclusive() || Cursor.InTransaction() || Cursor.CachedUpdates() ||
      Cursor.SuppressRecordIDs())
    return false;
  const TDataTable* table = Cursor.DataTable();
  // PhysicalRecordsUsed counts slots and not visible records, so a table whose records were all
  // deleted but whose slots are still in use does not pass as empty.
  if (table == nullptr || table->PhysicalRecordsUsed() != 0 || !table->AutoPrimaryIndex()) return false;
  // Position 0 is the primary index and may be unique, since its keys are fresh RecordIDs. With
  // IndexCount 2, positions 0, 1 and 2 must have no root page, and positions 1 and 2 must also not
  // be unique.
  for (uint8_t pos = 0; pos <= table->IndexCount(); ++pos) {
    if (table->GetRootPageNumber(pos) != 0) return false;
    if (pos > 0 && table->GetIndexDefinition(pos).KeyUnique) return false;
  }
  return true;
}

// Works on a local copy of the error context, so the message does not stay behind in the cursor's
// own context.
[[noreturn]] void RaiseStreamError(TDataCursor& Cursor, uint16_t Code, const std::string& Message) {
  TErrorContext context = Cursor.ErrorContext();
  context.Message = Message;
  RaiseError(Code, context);
}

}  // namespace

// Index and range flag are saved in the initializer list, before the body changes them. The range
// is switched off only by its flag; the destructor sets it again from the cursor's begin and end
// key buffers.
TCursorStream::TPhysicalOrderHold::TPhysicalOrderHold(TDataCursor& Cursor)
    : FCursor(Cursor), FIndexPos(Cursor.FIndexPos), FRangeInEffect(Cursor.FRangeInEffect) {
  FCursor.FRangeInEffect = false;
  FCursor.SelectIndex(kPhysicalOrderPos);
  FCursor.RefreshRangeAndFilters();
}

TCursorStream::TPhysicalOrderHold::~TPhysicalOrderHold() {
  try {
    // The index comes first because the range is set on the tree cursor with keys of that index.
    // Without a tree cursor the range is left off. Nothing may escape from here: an exception
    // leaving a destructor ends the program.
    FCursor.SelectIndex(FIndexPos);
    if (FRangeInEffect && FCursor.FTreeCursor) {
      FCursor.FTreeCursor->SetRange(FCursor.FBeginBuffer.data(), FCursor.FEndBuffer.data());
      FCursor.FRangeInEffect = true;
    }
    FCursor.RefreshRangeAndFilters();
  } catch (...) {
    // The failure that ends the operation is the one reported.
  }
}

void TCursorStream::Save(TDataCursor& Cursor, std::vector<uint8_t>& Dest, uint8_t Mode, bool Progress) {
  Dest.clear();
  // Relies on smChangesOnly being the highest mode. Dest is already cleared, so a refused mode
  // leaves an empty image and not the previous one.
  if (Mode > smChangesOnly) RaiseStreamError(Cursor, CORVANE_SAVESTREAMERROR, "Invalid stream mode");
  std::vector<TFieldDefinition> fields;
  for (uint16_t pos = 1; pos <= Cursor.FieldCount(); ++pos) {
    const TFieldDefinition& field = *Cursor.GetFieldDefinitionByPos(pos);
    // Hidden fields stay out of the image, which is why a later changes-only load has to keep
    // their stored values itself.
    if (!field.Hidden) fields.push_back(field);
  }
  // Checked before the cursor is moved, so this error has no position to restore.
  if (fields.size() > kMaxStreamImageFields)
    RaiseStreamError(Cursor, CORVANE_SAVESTREAMERROR, "Invalid field count in stream data");

  // The cursor ends on the record it was on (or before the first).
  std::vector<uint8_t> bookmark(Cursor.BookmarkSize());
  // A cursor at the end has no record to bookmark either, so it also goes back to before the first
  // record.
  const bool positioned = !Cursor.IsBOF() && !Cursor.IsEOF();
  if (positioned) Cursor.GetBookmark(bookmark.data());
  TReleaseGuard back([&] {
    if (positioned)
      Cursor.SetToBookmark(bookmark.data(), true);
    else
      Cursor.SetToBegin();
  });
  // Declared after the guard above, so an exception destroys the hold first. The bookmark was
  // taken under the old index and must be used under it again; the two calls at the end of the
  // function keep the same order.
  std::optional<TPhysicalOrderHold> hold;
  if (Mode == smChangesOnly) hold.emplace(Cursor);
  TCursorStreamSource source(Cursor);
  // A shared table's read lock is kept across the records, let go every
  // MaxReadLockCount of them and before the progress report, which may wait.
  const std::unique_ptr<TReadLockPeriod> period = Cursor.BeginReadLockPeriod();
  // The period can be null, in which case there is no lock to count records for.
  auto row_done = [&period] {
    if (period) period->RowDone();
  };
  // Stays an empty function when no progress is wanted, and the writer is given it in that state.
  TProgressRoutine progress;
  if (Progress)
    progress = [&Cursor, &period](uint16_t Percent) {
      if (period) period->Release();
      Cursor.DoProgress(Percent);
    };
  TStreamImageWriter writer(Dest, Mode, source, Cursor.DataDirectory().ProgressPercent(), progress);
  writer.SetErrorNames(Cursor.ProperDataDirectoryName(), Cursor.ProperTableName());
  writer.WriteHeader(Cursor.DataDirectory().DataEngine().SignatureDigest(), fields);

  std::vector<uint8_t> record(Cursor.RecordSize());
  if (Mode == smChangesOnly) {
    // Slots are numbered from 1 to used. The total counts all of them, freed ones included; a
    // negative count gives total 0 and no loop.
    const int32_t used = Cursor.PhysicalRecordsUsed();
    writer.SetRecordTotal(used > 0 ? uint32_t(used) : 0);
    for (int32_t number = 1; number <= used; ++number) {
      Cursor.SetCurrentRecord(uint32_t(number));
      // The slot's raw bytes are copied, so a freed record also reaches the writer.
      std::memcpy(record.data(), Cursor.GetCurrentRecordBuffer(), record.size());
      writer.WriteRecord(record.data());
      row_done();
    }
  } else {
    const int32_t count = Cursor.RecordCount();
    writer.SetRecordTotal(count > 0 ? uint32_t(count) : 0);
    Cursor.SetToBegin();
    while (Cursor.GetNextRecord(record.data()) == 0) {
      // The number is put into the local copy only; the stored record is not touched.
      TDataCursor::PutRecordNo(record.data(), Cursor.CurRecordNumber());
      writer.WriteRecord(record.data());
      row_done();
    }
  }
  writer.Finish();
  hold.reset();
  back.Release();
}

void TCursorStream::Load(TDataCursor& Cursor, const uint8_t* Source, uint32_t Size, uint8_t Mode, bool Progress) {
  if (Mode > smChangesOnly) RaiseStreamError(Cursor, CORVANE_LOADSTREAMERROR, "Invalid stream mode");
  TStreamLoadOptions options;
  options.Mode = Mode;
  options.Accepted = Cursor.DataDirectory().DataEngine().AcceptedSignatures();
  options.DatabaseName = Cursor.ProperDataDirectoryName();
  options.TableName = Cursor.ProperTableName();
  options.ProgressStep = Cursor.DataDirectory().ProgressPercent();
  if (Progress) options.Progress = [&Cursor](uint16_t Percent) { Cursor.DoProgress(Percent); };
  TCursorStreamTarget target(Cursor);
  // Decided before the reader starts, because the first record appended would make the table
  // non-empty. The setter is called with false as well, so no earlier setting carries over into
  // this load.
  const bool defer = DefersIndexKeys(Cursor, Mode);
  Cursor.SetDeferIndexKeys(defer);
  // The records loaded get their keys also when the load fails.
  TReleaseGuard keys([&Cursor, defer] {
    // Without deferral each append has kept the indexes itself and nothing is left to build.
    // Otherwise the build comes before the refresh, so that the refresh finds complete indexes.
    if (!defer) return;
    Cursor.BuildDeferredIndexes();
    Cursor.ForceRefresh();
  });
  // The target is alive for the whole call, since the reader works on the cursor only through it.
  TStreamImageReader(std::move(options)).Load(Source, Size, target);
  keys.Release();
}

// --- The cursor's members ---

void TDataCursor::SaveToStream(std::vector<uint8_t>& DestBuffer, uint32_t& DestBufferSize, uint8_t Mode,
                               bool SendProgress) try {
  DestBufferSize = 0;
  if (FRemote) {
    // A peer reporting 41699 gets only the progress flag, one reporting 41700 gets the mode byte
    // first. The order of the packed values is part of the protocol.
    const bool mode_flag = FDataDirectory.DataSession().RemoteEngineVersion() >= kStreamModeVersion;
    TRemoteReply reply = FRemote->Request(REQUEST_SAVETOSTREAM, true, [&](TRemoteClient& client) {
      if (mode_flag) client.PackString(ByteValue(Mode));
      client.PackString(FlagValue(SendProgress));
    });
    const uint32_t size = reply.Int32();
    // An empty image skips the read. The conditional gives a temporary string, which the const
    // reference keeps alive until the end of the block. The cursor information follows the image
    // in the reply, so it can only be taken after these bytes.
    const std::string& image = size > 0 ? reply.Fixed(size) : std::string();
    FRemote->TakeCursorInfo(reply);
    DestBuffer.assign(image.begin(), image.end());
    DestBufferSize = size;
    return TakeRemotePosition();
  }
  // Set up before Save runs, so the reported size matches the buffer even when Save throws
  // halfway.
  TReleaseGuard size([&] { DestBufferSize = uint32_t(DestBuffer.size()); });
  TCursorStream::Save(*this, DestBuffer, Mode, true);
} CORVANE_MEMORY_ERRORS

void TDataCursor::LoadFromStream(const uint8_t* SourceBuffer, uint32_t SourceBufferSize, uint8_t Mode,
                                 bool SendProgress, bool SendErrors) try {
  if (FRemote) {
    const bool mode_flags = FDataDirectory.DataSession().RemoteEngineVersion() >= kStreamModeVersion;
    TRemoteReply reply = FRemote->Request(REQUEST_LOADFROMSTREAM, true, [&](TRemoteClient& client) {
      client.PackString(Int32Value(SourceBufferSize));
      // The explicit length keeps zero bytes in the image; a plain C string would end at the first
      // one.
      client.PackString(std::string(reinterpret_cast<const char*>(SourceBuffer), SourceBufferSize));
      if (mode_flags) client.PackString(ByteValue(Mode));
      client.PackString(FlagValue(SendProgress));
      if (mode_flags) client.PackString(FlagValue(SendErrors));
    });
    FRemote->TakeCursorInfo(reply);
    return TakeRemotePosition();
  }
  TCursorStream::Load(*this, SourceBuffer, SourceBufferSize, Mode, true);
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
