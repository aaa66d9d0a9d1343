/*
 * Manages the life of one database directory: opening its lock file, listing its cursors and
 * statements, resetting them and freeing everything in dependency order. Questions about the
 * connection are passed on to the session at each call, and table objects are made by a
 * replaceable factory. Cursors and statements register themselves as plain pointers, yet the
 * directory deletes those still listed when it is destroyed. FFreeing tells the removal methods to
 * stand aside during that teardown.
 */
#include "engine/storage/data_directory.h"

#include <algorithm>

#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_directory_names.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"

namespace corvane {
namespace {

// The engine's shared table on the directory's own lock file.
std::unique_ptr<TDirectoryTable> NewSharedDataTable(TDataDirectory& owner,
                                                    const std::string& table_name,
                                                    const std::string& error_table_name) {
  // The table is built on the directory's lock object, so the directory has to keep that object
  // until its tables are gone.
  auto table = std::make_unique<TDataTable>(owner, owner.Locks());
  table->SetTableName(table_name);
  table->SetErrorTableName(error_table_name);
  return table;
}

// Shared by all directories in the process. Each constructor copies it, so a change reaches only
// directories made afterwards.
TDataTableFactory gDefaultDataTableFactory = &NewSharedDataTable;

void RemoveMember(std::vector<TDataDirectoryMember*>& list, TDataDirectoryMember* member) {
  auto it = std::find(list.begin(), list.end(), member);
  if (it != list.end()) list.erase(it);
}

// Frees the members last first; their destructors may unregister
// themselves, which the directory ignores while it frees its lists.
void FreeMembers(std::vector<TDataDirectoryMember*>& list) {
  while (!list.empty()) {
    // The entry leaves the list before the delete, so the destructor runs with its object already
    // off the list.
    TDataDirectoryMember* member = list.back();
    list.pop_back();
    delete member;
  }
}

}  // namespace

std::unique_ptr<TDataDirectoryBase> NewDataDirectory(TDataSession& owner, const std::string& name,
                                                     const std::string& directory) {
  return std::make_unique<TDataDirectory>(owner, name, directory);
}

void TDataDirectory::SetDataTableFactory(TDataTableFactory factory) {
  FDataTableFactory = factory != nullptr ? factory : &NewSharedDataTable;
}

void TDataDirectory::SetDefaultDataTableFactory(TDataTableFactory factory) {
  gDefaultDataTableFactory = factory != nullptr ? factory : &NewSharedDataTable;
}

TDataDirectory::TDataDirectory(TDataSession& owner, const std::string& name,
                               const std::string& directory)
    : TDataDirectoryBase(owner, name, directory), FDataTableFactory(gDefaultDataTableFactory) {
  // A remote directory gets no lock object; its read-only state arrives through SetRemoteIdentity.
  // Locally the lock file must be open before its read-only state is copied.
  if (!IsRemote()) {
    FLocks = std::make_unique<TDataDirectoryLocks>(*this);
    FLocks->Open();
    FReadOnly = FLocks->ReadOnly();
  }
}

TDataDirectory::~TDataDirectory() {
  try {
    // Runs while tables and lock file still exist, since an open local transaction has to be
    // rolled back through them. Cursors and tables are not reset because they are freed next.
    Reset(false);
  } catch (...) {
    // A destructor cannot report; the tables below still release their locks.
  }
  // Set only after Reset, so removals made during the reset still take effect while those made by
  // the destructors below do not.
  FFreeing = true;
  FreeMembers(FQueryStatementList);
  FreeMembers(FDataCursorList);
  // This list holds plain pointers to tables owned by FDataTableList, so it is emptied before they
  // die.
  FTransactionDataTableList.clear();
  while (!FDataTableList.empty()) {
    // Moving the table out first means the list no longer holds it while its destructor runs.
    std::unique_ptr<TDirectoryTable> table = std::move(FDataTableList.back());
    FDataTableList.pop_back();
  }
  // Last, because tables made by the default factory were built on this object.
  FLocks.reset();
}

TDataEngine& TDataDirectory::DataEngine() const { return DataSession().DataEngine(); }

std::string TDataDirectory::ProperDataDirectoryName() const {
  // Remote and server sessions report the database name instead of a folder path. Locally the name
  // stands in only when the path is empty and the directory is in memory.
  if (IsRemote() || DataSession().IsServer()) return Name();
  std::string path = DirectoryWithoutDelimiter(Directory());
  return path.empty() && InMemory() ? Name() : path;
}

bool TDataDirectory::IsRemote() const { return DataSession().IsRemote(); }
bool TDataDirectory::IsEncrypted() const { return DataSession().IsEncrypted(); }
bool TDataDirectory::Connected() const { return DataSession().Connected(); }
bool TDataDirectory::InMemory() const { return IsMemoryDirectoryName(Name()); }
uint16_t TDataDirectory::ProgressPercent() const { return DataSession().ProgressPercent(); }
int64_t TDataDirectory::RemoteEngineVersion() const { return DataSession().RemoteEngineVersion(); }
uint32_t TDataDirectory::RemoteEngineBuildNumber() const {
  return DataSession().RemoteEngineBuildNumber();
}

void TDataDirectory::Reset(bool ResetCursors) {
  // The mark lowers the flag on every way out, including an exception from the rollback or from a
  // member's Reset.
  struct TResettingMark {
    bool& Flag;
    explicit TResettingMark(bool& flag) : Flag(flag) { Flag = true; }
    ~TResettingMark() { Flag = false; }
  } mark(FResetting);
  FCallbackDatabaseObject.reset();
  // The rollback comes before the members are reset. A remote directory skips it here.
  if (!IsRemote() && FInTransaction) RollbackTransaction(false);
  // The loops hold iterators into the lists, so a member's Reset must not add or remove entries of
  // the list being walked.
  for (TDataDirectoryMember* statement : FQueryStatementList) statement->Reset();
  if (ResetCursors) {
    for (TDataDirectoryMember* cursor : FDataCursorList) cursor->Reset();
    for (auto& table : FDataTableList) table->Reset();
  }
}

bool TDataDirectory::Idle() const {
  // A table still listed without users, such as one kept by a transaction, also makes the
  // directory busy.
  return !FInTransaction && FDataTableList.empty() && FDataCursorList.empty() && FQueryStatementList.empty() &&
         FTransactionDataTableList.empty();
}

// --- Members ---

void TDataDirectory::AddDataCursor(TDataDirectoryMember* Cursor) {
  FDataCursorList.push_back(Cursor);
}

void TDataDirectory::RemoveDataCursor(TDataDirectoryMember* Cursor) {
  if (!FFreeing) RemoveMember(FDataCursorList, Cursor);
}

void TDataDirectory::AddQueryStatement(TDataDirectoryMember* Statement) {
  FQueryStatementList.push_back(Statement);
}

void TDataDirectory::RemoveQueryStatement(TDataDirectoryMember* Statement) {
  if (!FFreeing) RemoveMember(FQueryStatementList, Statement);
}

TDataDirectoryMember* TDataDirectory::FindCursorByRemoteID(uint32_t ID) const {
  for (TDataDirectoryMember* cursor : FDataCursorList)
    if (cursor->RemoteID() == ID) return cursor;
  return nullptr;
}

void TDataDirectory::CheckCallbacks(void* NewClientData) {
  // Without an installed hook the directory's own client data stays as it was, but cursors and
  // statements are told either way. The log hook's client data is not touched.
  if (FSteppedProgressCallback) FSteppedProgressClientData = NewClientData;
  for (TDataDirectoryMember* cursor : FDataCursorList) cursor->CheckCallbacks(NewClientData);
  for (TDataDirectoryMember* statement : FQueryStatementList)
    statement->CheckCallbacks(NewClientData);
}

// --- Hooks ---

void TDataDirectory::SetSteppedProgressCallback(void* ClientData,
                                                pSteppedProgressCallback Callback) {
  FSteppedProgressClientData = ClientData;
  FSteppedProgressCallback = Callback;
}

void TDataDirectory::SetLogCallback(void* ClientData, pLogCallback Callback) {
  FLogClientData = ClientData;
  FLogCallback = Callback;
}

void TDataDirectory::DoCopyProgress(const std::string& FileName, uint16_t PercentDone) {
  // Checked first so that no step text is built when nobody listens. An empty step text below also
  // suppresses the call.
  if (!FSteppedProgressCallback) return;
  const std::string step = CopyStepText(FileName, DataEngine().Settings());
  if (!step.empty()) FSteppedProgressCallback(FSteppedProgressClientData, step, PercentDone);
}

void TDataDirectory::DoLog(const std::string& LogMessage) {
  if (FLogCallback) FLogCallback(FLogClientData, LogMessage);
}

}  // namespace corvane
