/*
 * Runs a cursor's life over one table: opening, closing, index choice, change detection and header
 * values. On a remote directory the work goes through FRemote; a local cursor binds the shared
 * table its directory opens and owns the records and pages it reads with. Opening loads the
 * fields, notes the update stamps, selects an index and moves to the beginning; closing drops all
 * this and hands the table back. Many header values come from the bound table while the cursor is
 * open and from the file otherwise. Table() raises an error when no table is bound.
 */
#include "engine/cursor/data_cursor.h"

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/closed_table_header.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/cursor_table_name.h"
#include "engine/cursor/cursor_filter_host.h"
#include "engine/cursor/filter_list.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/page.h"
#include "engine/storage/record.h"
#include "engine/storage/remote_client.h"

namespace corvane {

namespace {

// What the shared table asks of a cursor it was handed.
void InstallDataCursorCalls() {
  // A local static is initialized once, even when several threads construct their first cursors
  // together, so the calls are installed a single time.
  static const bool installed = [] {
    TDataCursorCalls calls;
    calls.LockTableForRead = [](TDataCursor* cursor) { return cursor->LockTableForRead(); };
    calls.RecordReadAhead = [](TDataCursor* cursor, TReadDirection direction) {
      return cursor->RecordReadAheadCount(direction);
    };
    calls.Log = [](TDataCursor* cursor, const std::string& line) { cursor->DoLog(line); };
    SetDataCursorCalls(calls);
    return true;
  }();
  (void)installed;
}

}  // namespace

// --- Life ---

TDataCursor::TDataCursor(TDataDirectory& Owner, bool NoRemoteCall) : FDataDirectory(Owner) {
  InstallDataCursorCalls();
  if (Owner.IsRemote()) {
    FRemote = std::make_unique<TRemoteCursor>(Owner.DataSession(), Owner.RemoteID(), NoRemoteCall);
    FRemoteID = FRemote->RemoteID();
    // The lambda keeps a pointer to this cursor, which owns FRemote, so the cursor must stay at
    // its address while callbacks can arrive.
    FRemote->SetCallbackServer([this](uint16_t type, TRemoteClient& client) { ServeRemoteCallback(type, client); });
  }
  // Registration comes last: had an earlier step thrown, the destructor would not run and the
  // directory would keep a dangling pointer.
  FDataDirectory.AddDataCursor(this);
}

TDataCursor::~TDataCursor() {
  // The cursor leaves the directory first, so that it cannot be found there while it is being
  // taken apart.
  FDataDirectory.RemoveDataCursor(this);
  try {
    Reset();
  } catch (...) {
    // A close that fails while the cursor goes has no one to report to.
  }
}

void TDataCursor::Reset() {
  CloseCursor(true);
  // A result set is not freed here. Clearing both copies of the number makes a second Reset, such
  // as the destructor's, send no further request.
  if (FRemote && !FResultSet && FRemoteID != 0) {
    FRemote->Free();
    FRemoteID = 0;
    FRemote->SetRemoteID(0);
  }
}

void TDataCursor::CheckCallbacks(void* NewClientData) {
  TCursorCallbacks::CheckCallbacks(NewClientData);
  if (!FFilterList) return;
  // Filters hold client data of their own, so a new pointer has to be handed to each one that has
  // a function; the others have no use for it.
  for (const auto& filter : FFilterList->Filters())
    if (filter->CallbackFunction() != nullptr) filter->SetClientData(NewClientData);
}

// --- Names ---

void TDataCursor::SetTableName(const std::string& Value) {
  // The name may change just while the cursor is closed, as the open state was built for the old
  // one. The error name has no such limit.
  CheckNotOpen();
  FTableName = CursorTableName(Value, FDataDirectory.DataEngine().Settings().DataExtension);
}

void TDataCursor::SetErrorTableName(const std::string& Value) {
  FErrorTableName = CursorTableName(Value, FDataDirectory.DataEngine().Settings().DataExtension);
}

const std::string& TDataCursor::ProperTableName() const {
  // Errors show the error name when one is set and the table's own name otherwise.
  return FErrorTableName.empty() ? FTableName : FErrorTableName;
}

TErrorContext TDataCursor::ErrorContext() const {
  return {.DatabaseName = ProperDataDirectoryName(), .TableName = ProperTableName()};
}

void TDataCursor::RaiseCursorError(uint16_t Code) const { RaiseError(Code, ErrorContext()); }

// --- Guards ---

void TDataCursor::CheckExclusive() const {
  if (!FExclusive) RaiseCursorError(CORVANE_NEEDEXCLACCESS);
}

void TDataCursor::CheckNotReadOnly() const {
  if (FReadOnly) RaiseCursorError(CORVANE_OSEACCES);
}

void TDataCursor::CheckNotOpen() const {
  if (FIsOpen) RaiseCursorError(CORVANE_TABLEOPEN);
}

void TDataCursor::CheckTransaction() const {
  // A result set without a source table is exempt; ordinary tables and sets on a source table are
  // checked.
  if (!FResultSet || FSourceTable) FDataDirectory.CheckTransaction();
}

TDataTable& TDataCursor::Table() const {
  // The pointer is null while closed, and also when the bound table is not a TDataTable, since the
  // cast in BindDataTable then yields null.
  if (FDataTable == nullptr) RaiseCursorError(CORVANE_OSENOENT);
  return *FDataTable;
}

// --- Opening and closing ---

void TDataCursor::BindDataTable(TDirectoryTable* Table) {
  // Both pointers are kept: this one goes back to the directory on closing, even if the cast below
  // gave null.
  FDirectoryTable = Table;
  FDataTable = dynamic_cast<TDataTable*>(Table);
}

void TDataCursor::OpenCursor(bool NoRemoteCall, bool InitializeOnly) try {
  // Opening an open cursor does nothing, whatever the arguments.
  if (FIsOpen) return;
  FIndexPos = kNoIndexChosenPos;
  if (FRemote) return OpenRemoteCursor(NoRemoteCall);
  // With InitializeOnly the caller must have bound a table beforehand; otherwise Table() raises in
  // OpenBoundTable.
  if (!InitializeOnly)
    BindDataTable(FDataDirectory.OpenDataTable(FTableName, FErrorTableName, FExclusive, FTemporary,
                                               FResultSet, FSourceTable, FSystemOpen,
                                               !FRepairing && !FAlteringStructure));
  // Set before the rest of the opening because CloseCursor returns early on a closed cursor; this
  // way a failure below is undone in full and the table is handed back.
  FIsOpen = true;
  try {
    OpenBoundTable();
  } catch (...) {
    CloseCursor(true);
    throw;
  }
} CORVANE_MEMORY_ERRORS

void TDataCursor::OpenBoundTable() {
  TDataTable& table = Table();
  if (table.ReadOnly()) FReadOnly = true;
  FMarkedReadOnly = table.MarkedReadOnly();
  if (FMarkedReadOnly) FReadOnly = true;
  LoadFieldDefinitions(table.DataFile().FieldDefinitions(), static_cast<uint16_t>(table.RecordSize()),
                       table.LocaleID(), FieldOriginKind(), FTableName, ProperDataDirectoryName());
  // From here on, a change to the table shows as a difference from these stamps.
  SynchLastUpdateStamps();
  FCurrentRecord = table.CreateRecord();
  FLastRecord = table.CreateRecord();
  FScratchRecord = table.CreateRecord();
  FHashRecord = table.CreateRecord();
  FCurrentPage = table.CreatePage(0);
  FPages = std::make_unique<TCursorTablePages>(table, this);
  FCurRecordNumber = 0;
  FCurKeyCounter = 1;
  FSequenceNumber = 1;
  FBeginSequenceNumber = 1;
  // The range starts as the whole table: 250 records give 1 to 250, while an empty table gives an
  // end of 0, below the beginning of 1.
  FEndSequenceNumber = static_cast<uint32_t>(table.RecordCount());
  FBeginBuffer.fill(0);
  FEndBuffer.fill(0);
  FRangeInEffect = false;
  FFilterRecordCount = 0;
  FFilterKeyPos = 0;
  FBOF = FEOF = false;
  // A repair gets the records, pages and fields but no index, range or position.
  if (FRepairing) return;
  // A rebuild needs all three signs: the index is reported missing, index 0 has no root page, and
  // there are records to put into it.
  if (table.MissingIndex() && table.GetRootPageNumber(0) == 0 && table.RecordCount() > 0) RebuildMissingPrimaryIndex();
  // A result set on its source table is read in physical order, everything else by index 0.
  SelectIndex(FSourceTable ? kPhysicalOrderPos : 0);
  // Range and filters are worked out before the move, so the beginning is sought with them in
  // force.
  RefreshRangeAndFilters();
  SetToBegin();
}

void TDataCursor::CloseCursor(bool FreeIfTemporary) try {
  // These three steps run even for a closed cursor, since cached updates and callback records are
  // dropped without regard to FIsOpen.
  DropCachedUpdates();
  FCallbackRecordObject.reset();
  FCacheCallbackRecordObject.reset();
  if (!FIsOpen) return;
  if (FRemote) return CloseRemoteCursor();
  CloseBlobsAndTextParams();
  // Filters belong to one open of the table.
  FFilterList.reset();
  FFilterHost.reset();
  FFilterRecord.reset();
  FBeginBuffer.fill(0);
  FEndBuffer.fill(0);
  FRangeInEffect = false;
  FCurrentRecord.reset();
  FLastRecord.reset();
  FScratchRecord.reset();
  FHashRecord.reset();
  FCurrentPage.reset();
  FTreeCursor.reset();
  // The page access holds a reference to the shared table, so it must be gone before the table is
  // handed back.
  FPages.reset();
  FCurRecordNumber = 0;
  FCurKeyCounter = FSequenceNumber = FBeginSequenceNumber = FEndSequenceNumber = 0;
  FFilterRecordCount = 0;
  FBOF = FEOF = false;
  // The members are cleared before the directory gets the table, so the cursor no longer points to
  // it if that call raises.
  TDirectoryTable* table = FDirectoryTable;
  FDirectoryTable = nullptr;
  FDataTable = nullptr;
  // Whatever the directory raises, the cursor ends up closed.
  struct TFinish {
    TDataCursor& Cursor;
    ~TFinish() {
      Cursor.FreeFieldDefinitions();
      Cursor.ClearIndexState();
      Cursor.FIndexPos = kNoIndexChosenPos;
      Cursor.ClearCallbacks();
      Cursor.FIsOpen = false;
    }
  } finish{*this};
  // The destructor of finish runs after this call, on return as well as on an error, so the fields
  // and index state last until the directory is done.
  if (table != nullptr)
    FDataDirectory.CloseDataTable(table, FreeIfTemporary, FResultSet, FSourceTable, FSystemOpen);
} CORVANE_MEMORY_ERRORS

// --- Index selection ---

const TIndexDefinition& TDataCursor::GetIndexDefinition(uint8_t IndexPos) const {
  if (FRemote) return FRemote->IndexDefinition(IndexPos);
  return Table().GetIndexDefinition(IndexPos);
}

void TDataCursor::SelectIndex(uint8_t IndexPos) {
  // Loads the key layout alone; SelectIndex adds the tree cursor. DiscardRejectedRecord uses this
  // part by itself to build keys for one index after another.
  SelectKeyIndex(IndexPos);
  AttachTreeCursor();
}

void TDataCursor::SelectKeyIndex(uint8_t IndexPos) {
  // Selecting the current index again is free, which is why ReloadIndexState has to forget the
  // position first.
  if (IndexPos == FIndexPos) return;
  if (IndexPos == kPhysicalOrderPos) {
    ClearIndexState();
    return;
  }
  TDataTable& table = Table();
  // Positions start at 0, so a count of 2 allows 0, 1 and 2 and refuses 3; the text index has a
  // position outside this count.
  if (IndexPos != kTextIndexPos && IndexPos > table.IndexCount()) {
    TErrorContext context = ErrorContext();
    context.IndexName = std::to_string(IndexPos);
    RaiseError(CORVANE_INDEXCORRUPT, context);
  }
  LoadIndexState(IndexPos, table.GetIndexDefinition(IndexPos),
                 FDataDirectory.DataEngine().LocaleList().GetLocaleCharMap(FLocaleID));
}

void TDataCursor::ReloadIndexState() {
  const uint8_t pos = FIndexPos;
  if (pos == kPhysicalOrderPos || pos == kNoIndexChosenPos) return;
  FIndexPos = kNoIndexChosenPos;
  // A position that no longer exists falls back to index 0: a cursor on 3 goes there once the
  // count is 2, while one on 2 stays.
  SelectIndex(pos == kTextIndexPos || pos <= Table().IndexCount() ? pos : 0);
}

// --- Change detection ---

void TDataCursor::SynchLastUpdateStamps() {
  TDataTable& table = Table();
  FLastDataUpdateStamp = table.LastDataUpdateStamp();
  FLastIndexUpdateStamp = table.LastIndexUpdateStamp();
  FLastBlobUpdateStamp = table.LastBlobUpdateStamp();
}

bool TDataCursor::PerformChangeDetection() const {
  // Such a cursor skips the comparison and reports no change.
  if (FExclusive || FMarkedReadOnly) return false;
  TDataTable& table = Table();
  // The stamps are compared for difference, not order, and one that differs is enough.
  return table.LastDataUpdateStamp() != FLastDataUpdateStamp ||
         table.LastIndexUpdateStamp() != FLastIndexUpdateStamp ||
         table.LastBlobUpdateStamp() != FLastBlobUpdateStamp;
}

void TDataCursor::Refresh() try {
  if (FRemote) {
    FRemote->Refresh();
    return TakeRemotePosition();
  }
  TDataTable& table = Table();
  TReleaseGuard unlock([&] { table.ReadUnlockTable(); });
  table.ReadLockTable();
  DetectChanges();
  unlock.Release();
} CORVANE_MEMORY_ERRORS

void TDataCursor::ForceRefresh() try {
  // Unlike Refresh, this does not ask whether anything changed. Taking the stamps first means that
  // a change arriving during the work still shows as a difference later.
  SynchLastUpdateStamps();
  RefreshRangeAndFilters();
  RepositionCurrentRecord();
} CORVANE_MEMORY_ERRORS

// --- Header properties ---

TDataHeader TDataCursor::ClosedHeader(std::string* Password) {
  // The file is read on each call and nothing is kept, so reading several properties of a closed
  // table reads its header as many times.
  TDataHeader header;
  std::string password;
  const std::string file_name =
      FDataDirectory.Directory() + FTableName + FDataDirectory.DataEngine().Settings().DataExtension;
  ReadClosedTableHeader(FDataDirectory.DataSession(), file_name, FDataDirectory.InMemory(), ErrorContext(),
                        header, password);
  if (Password) *Password = password;
  return header;
}

// Four cases: an open remote cursor uses the description it holds, a closed one asks the peer, a
// closed local one reads the file, and an open local one asks its table.
void TDataCursor::GetDataHeader(TDataHeader& Header, std::string& Password) try {
  if (FRemote && FIsOpen) {
    Header = FRemote->TableInfo().DataHeader;
    Password = FRemote->TableInfo().Password;
    return;
  }
  if (FRemote) {
    TRemoteReply reply = FRemote->Request(REQUEST_GETDATAHEADER, false,
                                          [&](TRemoteClient& client) { client.PackString(FTableName); });
    // The reply is read into a local header and copied at the end, so the caller's Header is
    // unchanged if the reading fails. The fixed-size header comes before the password.
    TDataHeader header;
    ReadDataHeader(reinterpret_cast<const uint8_t*>(reply.Fixed(kDataHeaderSize).data()), header);
    Password = reply.Text();
    Header = header;
    return;
  }
  if (!FIsOpen) {
    Header = ClosedHeader(&Password);
    return;
  }
  Table().GetDataHeader(Header);
  Password = Table().Password();
} CORVANE_MEMORY_ERRORS

void TDataCursor::GetIndexHeader(TIndexHeader& Header) const {
  // On a closed cursor the caller's Header stays as it was.
  if (FIsOpen) Table().GetIndexHeader(Header);
}

void TDataCursor::GetBlobHeader(TBlobHeader& Header) const {
  if (FIsOpen) Table().GetBlobHeader(Header);
}

int32_t TDataCursor::BlobBlockSize() { return FIsOpen ? Table().BlobBlockSize() : ClosedHeader().BlobBlockSize; }
int32_t TDataCursor::IndexPageSize() { return FIsOpen ? Table().IndexPageSize() : ClosedHeader().IndexPageSize; }
int32_t TDataCursor::LocaleID() { return FIsOpen ? Table().LocaleID() : ClosedHeader().LocaleID; }
uint16_t TDataCursor::UserMajorVersion() {
  return FIsOpen ? Table().UserMajorVersion() : ClosedHeader().UserMajorVersion;
}
uint16_t TDataCursor::UserMinorVersion() {
  return FIsOpen ? Table().UserMinorVersion() : ClosedHeader().UserMinorVersion;
}
std::string TDataCursor::VersionNum() {
  return TDataEngine::VersionToStr(FIsOpen ? Table().VersionNum() : ClosedHeader().VersionNum);
}
int32_t TDataCursor::LastAutoIncID() {
  return FIsOpen ? Table().GetLastAutoIncID() : ClosedHeader().LastAutoIncID;
}
std::string TDataCursor::Description() { return FIsOpen ? Table().Description() : ClosedHeader().Description; }
TDateTime TDataCursor::LastUpdated() {
  // A table keeps the time ready, while a closed header has to be converted to it.
  return FIsOpen ? Table().LastUpdated() : LastUpdatedDateTime(ClosedHeader());
}
bool TDataCursor::Encrypted() { return FIsOpen ? Table().Encrypted() : ClosedHeader().Encrypted; }
std::string TDataCursor::Password() {
  if (FIsOpen) return Table().Password();
  std::string password;
  ClosedHeader(&password);
  return password;
}

// --- Shared-table counters ---

int32_t TDataCursor::LastRecordID() const { return Table().GetLastRecordID(); }
void TDataCursor::SetLastRecordID(int32_t Value) { Table().SetLastRecordID(Value); }
int32_t TDataCursor::NextRecordID() { return Table().GetNextRecordID(); }
void TDataCursor::SetLastAutoIncID(int32_t Value) { Table().SetLastAutoIncID(Value); }
int32_t TDataCursor::LastBlobSignature() const { return Table().GetLastBlobSignature(); }
void TDataCursor::SetLastBlobSignature(int32_t Value) { Table().SetLastBlobSignature(Value); }
int32_t TDataCursor::NextBlobSignature() { return Table().GetNextBlobSignature(); }
int32_t TDataCursor::NextFreeRecordNumber() const { return Table().GetNextFreeRecordNumber(); }
void TDataCursor::SetNextFreeRecordNumber(int32_t Value) { Table().SetNextFreeRecordNumber(Value); }
int32_t TDataCursor::PhysicalRecordsUsed() const { return Table().PhysicalRecordsUsed(); }
int32_t TDataCursor::PhysicalPagesUsed() const { return Table().PhysicalPagesUsed(); }
int32_t TDataCursor::PhysicalBlocksUsed() const { return Table().PhysicalBlocksUsed(); }
int32_t TDataCursor::TotalRecordCount() const {
  // The count comes from the last reply, without a new request.
  if (FRemote) return int32_t(FRemote->Info().Table.RecordCount);
  return Table().RecordCount();
}
void TDataCursor::SetTotalRecordCount(int32_t Value) { Table().SetRecordCount(Value); }
bool TDataCursor::InTransaction() const {
  // A remote cursor has no table here to ask, so its directory answers.
  if (FRemote) return FIsOpen && FDataDirectory.InTransaction();
  return FIsOpen && Table().InTransaction();
}

// The sizes are 0 on a closed cursor, so GetTableSize gives 0 there instead of an error.
int64_t TDataCursor::GetDataFileSize() const { return FIsOpen ? Table().DataFileSize() : 0; }
int64_t TDataCursor::GetIndexFileSize() const { return FIsOpen ? Table().IndexFileSize() : 0; }
int64_t TDataCursor::GetBlobFileSize() const { return FIsOpen ? Table().BlobFileSize() : 0; }
int64_t TDataCursor::GetTableSize() const {
  return GetDataFileSize() + GetIndexFileSize() + GetBlobFileSize();
}

// --- Record rules over the table's counters ---

void TDataCursor::SetAutoIncFields(uint8_t* RecordBuffer, bool Increment) {
  TDataTable& table = Table();
  int32_t last = table.GetLastAutoIncID();
  // The overload counts on in the local copy. The table's counter is stored after it returns, and
  // just with Increment, so an error while the fields are filled leaves the counter alone.
  SetAutoIncFields(RecordBuffer, Increment, last);
  if (!Increment) return;
  table.SetLastAutoIncID(last);
  FDataDirectory.DataSession().SetSessionLastAutoInc(last);
}

void TDataCursor::SetRecordID(uint8_t* RecordBuffer, bool Increment) {
  TDataTable& table = Table();
  int32_t last = table.GetLastRecordID();
  SetRecordID(RecordBuffer, Increment, FSuppressRecordIDs, last);
  // As with the automatic numbers, the counter goes back to the table after the record has its
  // number, and not at all without Increment.
  if (Increment) table.SetLastRecordID(last);
}

}  // namespace corvane
