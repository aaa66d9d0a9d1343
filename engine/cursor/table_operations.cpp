// Whole-table operations of a cursor: create, delete, rename, copy and
// empty, and the table's existence.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/remote_table_request.h"
#include "engine/cursor/table_copy_definitions.h"
#include "engine/cursor/table_definitions.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/locales.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/remote_client.h"

namespace corvane {

// Checks the definitions, creates the files, stores the full-text settings, and then either
// reopens the table as a normal cursor or closes it. A remote cursor runs the same checks but
// leaves the creation to the peer. An error after the files are bound closes the cursor before it
// is passed on; removing the files is up to the caller, as TTableOptimizer::Run does.
void TDataCursor::CreateTable(int32_t NewLocaleID, uint16_t NewUserMajorVersion, uint16_t NewUserMinorVersion,
                              bool NewEncrypted, const std::string& NewPassword, const std::string& NewDescription,
                              int32_t NewIndexPageSize, int32_t NewBlobBlockSize, int32_t NewLastAutoIncID,
                              const std::vector<std::string>* NewTextIndexStopWords,
                              const TCharSet& NewTextIndexSpaceChars, const TCharSet& NewTextIndexIncludeChars,
                              bool OverwriteExisting, std::vector<TFieldDefinition>& FieldDefinitions,
                              uint8_t NumberOfIndexes, std::array<TIndexDefinition, kIndexPositions>& IndexDefinitions,
                              bool LeaveOpen) try {
  // These checks come before anything is sent or created, so a cursor in the wrong state raises
  // without side effects.
  CheckNotOpen();
  CheckTransaction();
  CheckExclusive();
  CheckNotReadOnly();
  TTableDefinitionSettings settings;
  settings.LocaleID = NewLocaleID;
  settings.Encrypted = NewEncrypted;
  settings.Password = NewPassword;
  // From here on the rounded page and block sizes count, not the arguments: the same values are
  // checked, sent to the peer and used for the local files.
  settings.IndexPageSize = RoundUpTo8(NewIndexPageSize);
  settings.BlobBlockSize = RoundUpTo8(NewBlobBlockSize);
  CheckTableDefinition(settings, FieldDefinitions, NumberOfIndexes, IndexDefinitions,
                       [](int32_t id) { return TLocaleList::IsValidLocale(id); }, ErrorContext());
  if (FRemote) {
    // The definitions, checked here, go whole; the peer makes the files.
    TRemoteTableSettings request{FTableName, FTemporary, NewLocaleID, NewUserMajorVersion, NewUserMinorVersion,
                                 NewEncrypted, NewPassword, NewDescription, settings.IndexPageSize,
                                 settings.BlobBlockSize, NewLastAutoIncID, std::nullopt, NewTextIndexSpaceChars,
                                 NewTextIndexIncludeChars, {OverwriteExisting}};
    // A null list stays nullopt in the request, which keeps "no list given" apart from a list that
    // was given but is empty.
    if (NewTextIndexStopWords != nullptr) request.StopWords = *NewTextIndexStopWords;
    FRemote->Request(REQUEST_CREATETABLE, false, [&](TRemoteClient& client) {
      PackRemoteTableRequest(client, request, FieldDefinitions, NumberOfIndexes, IndexDefinitions);
    });
    // Nothing was bound locally in the remote case, so the cursor is simply opened when the caller
    // wants it open and otherwise stays closed.
    if (LeaveOpen) OpenCursor();
    return;
  }
  if (!OverwriteExisting && FDataDirectory.DataTableExists(FTableName, false, FTemporary))
    RaiseCursorError(CORVANE_TABLEEXISTS);

  TDataTableCreateParams params;
  params.NewLocaleID = NewLocaleID;
  params.NewUserMajorVersion = NewUserMajorVersion;
  params.NewUserMinorVersion = NewUserMinorVersion;
  params.NewEncrypted = NewEncrypted;
  params.NewPassword = NewPassword;
  params.NewDescription = NewDescription;
  params.NewIndexPageSize = settings.IndexPageSize;
  params.NewBlobBlockSize = settings.BlobBlockSize;
  params.NewLastAutoIncID = NewLastAutoIncID;
  params.FieldDefinitions = FieldDefinitions;
  // The upper bound is inclusive, because position 0 comes in addition to the NumberOfIndexes
  // positions after it: with 2, positions 0, 1 and 2 are taken, three definitions in all. The
  // full-text definition is set separately below.
  for (uint8_t pos = 0; pos <= NumberOfIndexes && pos <= kMaxSecondaryIndexes; ++pos)
    params.IndexDefinitions.push_back(IndexDefinitions[pos]);
  params.UseTemporaryFlag = LeaveOpen;
  params.IsResultSet = FResultSet;
  BindDataTable(FDataDirectory.CreateDataTable(FTableName, params, FTemporary));
  // The table was bound directly and not through OpenCursor, so the open state is set by hand for
  // the steps below and for the CloseCursor calls that end them.
  FIsOpen = true;
  try {
    // The full-text parameters are stored with the table: the given ones,
    // the engine's defaults for a missing list or an empty set.
    // The full-text index's fields; the files are created with none.
    const TIndexDefinition& given_text = IndexDefinitions[kTextIndexPos];
    if (given_text.KeyFieldCount > 0) {
      // Starts from the definition the new table already has and replaces only the key fields, so
      // its other settings stay as created. The count is capped at kMaxKeyFields.
      TIndexDefinition text = Table().GetIndexDefinition(kTextIndexPos);
      text.KeyFieldCount = std::min<uint8_t>(given_text.KeyFieldCount, uint8_t(kMaxKeyFields));
      text.KeyFields = given_text.KeyFields;
      Table().SetIndexDefinition(kTextIndexPos, text);
    }
    const TTextIndexParams defaults = TEngineHooks::GetDefaultTextIndexParams();
    TStringList stop_words;
    // Only a null pointer selects the default stop words; a list that is given but empty results
    // in no stop words. The character sets below differ: an empty set there does take the default.
    for (const std::string& word : NewTextIndexStopWords != nullptr ? *NewTextIndexStopWords : defaults.StopWords)
      stop_words.Add(word);
    SetTextIndexParams(&stop_words, NewTextIndexSpaceChars.none() ? defaults.SpaceChars : NewTextIndexSpaceChars,
                       NewTextIndexIncludeChars.none() ? defaults.IncludeChars : NewTextIndexIncludeChars);
    WriteTextIndexParams();
    if (LeaveOpen) {
      // The state set by hand is cleared first, so that OpenCursor starts from a closed cursor and
      // does its whole work.
      FIsOpen = false;
      OpenCursor(false, true);
    } else {
      CloseCursor(false);
    }
  } catch (...) {
    CloseCursor(false);
    throw;
  }
} CORVANE_MEMORY_ERRORS

void TDataCursor::DeleteTable() try {
  CheckTransaction();
  CheckNotOpen();
  if (FRemote) return FRemote->DeleteTable(FTableName);
  TDataHeader header;
  std::string password;
  // Neither the header nor the password is used afterwards. The call matters because an error it
  // raises ends the operation before any file is deleted.
  GetDataHeader(header, password);
  FDataDirectory.DeleteDataTable(FTableName);
} CORVANE_MEMORY_ERRORS

void TDataCursor::RenameTable(const std::string& NewTableName) try {
  CheckTransaction();
  CheckNotOpen();
  if (FRemote) return FRemote->RenameTable(FTableName, NewTableName);
  TDataHeader header;
  std::string password;
  GetDataHeader(header, password);
  // The cursor's own directory is passed as the target, so the table changes its name but not its
  // folder. FTableName is not assigned here; the caller sets the new name if the cursor is to go
  // on with the renamed table.
  FDataDirectory.RenameDataTable(FTableName, FDataDirectory, NewTableName, false);
} CORVANE_MEMORY_ERRORS

bool TDataCursor::TableExists() { return FDataDirectory.DataTableExists(FTableName, false, FTemporary); }

bool TDataCursor::IndexExists(const std::string& NewName) const { return Table().IndexExists(NewName); }
uint8_t TDataCursor::IndexCount() const {
  // A remote cursor answers from the table information it already holds, without a new request.
  if (FRemote) return FRemote->TableInfo().IndexHeader.IndexCount;
  return Table().IndexCount();
}
bool TDataCursor::AutoPrimaryIndex() const { return Table().AutoPrimaryIndex(); }

void TDataCursor::EmptyTable() try {
  CheckTransaction();
  CheckExclusive();
  CheckNotReadOnly();
  if (FRemote) {
    FRemote->EmptyTable();
    // The local range flag is dropped before the position is taken from the peer. The local path
    // below instead refreshes range and filters.
    FRangeInEffect = false;
    return TakeRemotePosition();
  }
  TDataTable& table = Table();
  // The full-text parameters live in the index file: kept across emptying.
  GetTextIndexParams();
  // These are copies, not references: SetTextIndexParams below sets the cursor's full-text
  // parameters, and must not read its arguments from the members it is changing.
  const TLocaleStringList stop_words = FTextStopWords;
  const TCharSet space_chars = FTextSpaceChars;
  const TCharSet include_chars = FTextIncludeChars;
  table.EmptyTable();
  SetTextIndexParams(&stop_words, space_chars, include_chars);
  // The parameters are written after the emptying, which would otherwise take them along, and
  // before the flush, so that they reach the file together with the emptied table.
  WriteTextIndexParams();
  table.FlushBuffers(true, true, true, table.HasBlobFile(), false);
  SynchLastUpdateStamps();
  RefreshRangeAndFilters();
  SetToBegin();
} CORVANE_MEMORY_ERRORS

void TDataCursor::EmptyIndex() { Table().EmptyIndex(); }

// Copies the table's structure and, with CopyData, its records into another database or the same
// one. The source stays read-locked while a second cursor creates the target and appends to it. An
// existing table of the new name is overwritten, because CreateTable is called with
// OverwriteExisting true.
void TDataCursor::CopyTable(const std::string& NewDataDirectoryName, const std::string& NewTableName,
                            bool CopyIndexes, bool SendProgress, bool CopyData) try {
  if (FRemote) {
    constexpr int64_t kCopyDataVersion = 43500;
    // The CopyData flag is sent only to peers that know it: an engine at 43499 gets four values,
    // one at 43500 gets five. An older peer is thus not told about CopyData at all.
    const bool copy_data_flag = FDataDirectory.DataSession().RemoteEngineVersion() >= kCopyDataVersion;
    TRemoteReply reply = FRemote->Request(REQUEST_COPYTABLE, false, [&](TRemoteClient& client) {
      client.PackString(NewDataDirectoryName);
      client.PackString(NewTableName);
      client.PackString(FlagValue(CopyIndexes));
      client.PackString(FlagValue(SendProgress));
      if (copy_data_flag) client.PackString(FlagValue(CopyData));
    });
    FRemote->TakeCursorInfo(reply);
    return TakeRemotePosition();
  }
  CheckTransaction();
  TDataTable& source = Table();
  // The order of the locals matters on an error, since they are destroyed in reverse: the position
  // is restored first, then the target cursor goes, then its directory is closed, and the read
  // lock is given up last.
  TReleaseGuard unlock_source([&] { source.ReadUnlockTable(); });
  source.ReadLockTable();

  // The target database: the source's own, the in-memory one or a path.
  std::string target_name = NewDataDirectoryName;
  while (!target_name.empty() && IsPathDelimiter(target_name.back())) target_name.pop_back();
  TDataSession& session = FDataDirectory.DataSession();
  TDataDirectory* target_directory = &FDataDirectory;
  TDataDirectoryBase* opened = nullptr;
  TReleaseGuard close_target([&] {
    if (opened != nullptr) session.CloseDataDirectory(opened, false);
  });
  // A name that was empty, or made only of path delimiters, is empty by now and leaves the target
  // in the source's own directory. In that case nothing is opened, and close_target has nothing to
  // close.
  if (!target_name.empty()) {
    std::string path = target_name;
    if (SameTextAnsi(target_name, "Memory")) {
      // The in-memory database has no folder unless the session names one.
      path.clear();
      session.DoGetPath(target_name, path);
      opened = session.OpenDataDirectory(target_name, path, false, false, false);
    } else {
      opened = session.OpenDataDirectory(target_name, path, false, false, false);
    }
    // The session returns the base type, but the target cursor needs a TDataDirectory. Another
    // kind is refused, and since opened is already set, the guard still closes it.
    target_directory = dynamic_cast<TDataDirectory*>(opened);
    if (target_directory == nullptr) RaiseCursorError(CORVANE_OSENOENT);
  }

  // Visible fields only, as plain stored fields.
  TTableCopyDefinitions definitions = CopyTableDefinitions(source, CopyIndexes);
  std::vector<TFieldDefinition>& fields = definitions.Fields;

  std::vector<std::string> stop_words;
  for (int i = 0; i < TextStopWords().Count(); ++i) stop_words.push_back(TextStopWords().Strings(i));
  // The cursor goes before its directory is closed.
  auto target_holder = std::make_unique<TDataCursor>(*target_directory);
  TDataCursor& target = *target_holder;
  target.SetTableName(NewTableName);
  target.SetErrorTableName(ProperTableName());
  target.SetExclusive(true);
  // CopyData is passed as LeaveOpen: a structure-only copy is closed by CreateTable itself and the
  // function can return at once, while a copy with records needs the target open.
  target.CreateTable(source.LocaleID(), source.UserMajorVersion(), source.UserMinorVersion(), source.Encrypted(),
                     source.Password(), source.Description(), source.IndexPageSize(), source.BlobBlockSize(),
                     source.GetLastAutoIncID(), &stop_words, TextSpaceChars(), TextIncludeChars(), true, fields,
                     definitions.SecondaryCount, definitions.Indexes, CopyData);
  if (!CopyData) return;

  // The records go in this cursor's order through the target's appends,
  // keeping their RecordIDs and hashes; the position is restored after.
  TDataTable& destination = target.Table();
  // The target must not number the records itself, because each one receives its source RecordID
  // below.
  target.SetSuppressRecordIDs(true);
  target.SetSuppressTriggers(true);
  target.SelectIndex(kPhysicalOrderPos);
  const int32_t count = RecordCount();
  const uint16_t step = session.ProgressPercent();
  int32_t copied = 0;
  int last_reported = 0;
  bool reported_any = false;
  std::vector<uint8_t> bookmark(BookmarkSize());
  GetBookmark(bookmark.data());
  // The bookmark marks a record, so the states before the first and after the last one are kept
  // separately. If both were set, SetToEnd runs last and decides.
  const bool was_bof = FBOF, was_eof = FEOF;
  TReleaseGuard restore_position([&] {
    SetToBookmark(bookmark.data(), true, true);
    if (was_bof) SetToBegin();
    if (was_eof) SetToEnd();
  });
  std::vector<uint8_t> image(RecordSize()), buffer(target.RecordSize()), value, bytes;
  SetToBegin();
  while (GetNextRecord(image.data()) == 0) {
    target.InitRecord(buffer.data());
    for (const TFieldDefinition& f : fields) {
      const TFieldDefinition* from = GetPhysicalFieldDefinitionByNumber(f.FieldNum);
      // A field the source lacks keeps what InitRecord gave it.
      if (from == nullptr) continue;
      if (from->DataType == dtBlob) {
        // NULL stays NULL; a value, an empty one too, is read whole and
        // written into the target's BLOB.
        bool null = true;
        // Called without a buffer, this fetches only the null flag.
        GetPhysicalField(from->FieldNum, image.data(), nullptr, null);
        target.PutPhysicalField(f.FieldNum, buffer.data(), nullptr);
        if (null) continue;
        int32_t size = 0;
        OpenBlob(from->FieldNum, image.data(), bomRead, true, true, size);
        bytes.assign(size_t(std::max(size, 0)), 0);
        uint32_t read = 0;
        // For an empty value the read is skipped and read stays 0, yet WriteBlobValue is still
        // called, which is what separates an empty value from NULL in the copy.
        if (size > 0) GetBlob(from->FieldNum, image.data(), 0, bytes.data(), uint32_t(size), read, true);
        FreeBlob(from->FieldNum, image.data(), true, true);
        target.WriteBlobValue(f.FieldNum, buffer.data(), bytes.data(), read, true);
        continue;
      }
      bool blank = true;
      // The buffer is zeroed again for each field, with 8 bytes to spare: a field of 20 bytes gets
      // 28. Nothing of the previous field's value can remain in it.
      value.assign(size_t(from->DataSize) + 8, 0);
      GetPhysicalField(from->FieldNum, image.data(), value.data(), blank);
      target.PutPhysicalField(f.FieldNum, buffer.data(), blank ? nullptr : value.data());
    }
    // The qualified name selects the namespace's function; inside a member function, a member of
    // the same name would be found first. ID and hash must be in the buffer before the append.
    corvane::SetRecordID(buffer.data(), GetRecordID(image.data()));
    SetRecordHashBytes(buffer.data(), RecordHashBytes(image.data()));
    target.AppendRecord(buffer.data(), false, false, false, true, false);
    ++copied;
    if (SendProgress && count > 0) {
      const int percent = int(std::lround(double(copied) / count * 100.0));
      // With 3 records and a step of 50, the first gives 33 and is not reported, the second gives
      // 67 and is, and the third gives 100, below 67 + 50. The call after the loop then sends the
      // closing 100.
      if (percent >= last_reported + step) {
        DoProgress(uint16_t(percent));
        last_reported = percent;
        reported_any = true;
      }
    }
  }
  if (SendProgress && !(reported_any && last_reported == 100)) DoProgress(100);
  // The counters are set after the appends, so that new records in the copy continue from the
  // source's last numbers.
  destination.SetLastAutoIncID(source.GetLastAutoIncID());
  destination.SetLastRecordID(source.GetLastRecordID());
  destination.FlushBuffers(true, true, true, destination.HasBlobFile(), false);
  // The target cursor is closed and destroyed before its directory is closed, and the source is
  // unlocked after that. The source position is restored as the function returns.
  target.CloseCursor(false);
  target_holder.reset();
  close_target.Release();
  unlock_source.Release();
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
