/*
 * Binds a database component to a session and turns its names into an open engine directory. On
 * connecting, the session is looked up, bound and opened first; then the UTF-8 names become
 * Windows-1252 and the engine session opens the directory. A non-null FHandle is what "connected"
 * means throughout, and transactions, backup and restore run on it. Disconnecting closes the
 * registered datasets before the handle is given back, since they work through it.
 */
#include "engine/dataset/corvane_database.h"

#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/win1252.h"

namespace corvane {

std::string ForwardSlashes(std::string Name) {
  for (char& c : Name)
    if (c == '\\') c = '/';
  return Name;
}

namespace {

// The first loop stops at one character, so the root folder "/" survives when Leading is false.
// With Leading true, "/sales//" becomes "sales"; with it false, "/srv/data/" becomes "/srv/data".
std::string TrimDelimiters(std::string Name, bool Leading) {
  while (Name.size() > 1 && Name.back() == '/') Name.pop_back();
  if (Name == "/" && Leading) Name.clear();
  while (Leading && !Name.empty() && Name.front() == '/') Name.erase(0, 1);
  return Name;
}

}  // namespace

TCorvaneDatabase::TCorvaneDatabase(TComponent* AOwner) : TCustomConnection(AOwner) {
  auto* session = dynamic_cast<TCorvaneSession*>(AOwner);
  BindSession(session != nullptr ? session : GetDefaultSession());
  FSessionName = FSession ? FSession->SessionName() : std::string();
}

TCorvaneDatabase::~TCorvaneDatabase() {
  Destroying();
  try {
    // Close has to run in this body: once it ends, the base destructor can no longer reach this
    // class's DoDisconnect.
    Close();
  } catch (...) {
    // Releasing a directory frees objects only.
  }
  // Unbinding comes after Close because DoDisconnect gives the directory back through FSession.
  BindSession(nullptr);
}

// Keeps both sides in step: the session lists the database, and the free notification lets
// Notification clear FSession before it can dangle. The old session is left before the new one is
// joined; nullptr only leaves.
void TCorvaneDatabase::BindSession(TCorvaneSession* Session) {
  if (Session == FSession) return;
  if (FSession != nullptr) {
    FSession->RemoveDatabase(this);
    FSession->RemoveFreeNotification(this);
  }
  FSession = Session;
  if (FSession != nullptr) {
    FSession->FreeNotification(this);
    FSession->AddDatabase(this);
  }
}

void TCorvaneDatabase::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomConnection::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FSession) return;
  // The session is going: its engine session has released the directories.
  FHandle = nullptr;
  FSession = nullptr;
  // With the name emptied, setting the former session name again is not taken as "unchanged" by
  // SetSessionName and leads to a new lookup.
  FSessionName.clear();
}

std::string TCorvaneDatabase::EngineVersion() const { return TCorvaneEngineInstance::EngineVersion(); }

// ---- names

void TCorvaneDatabase::SetDatabaseName(const std::string& Value) {
  // Converted before comparing, so "a\b" equals a stored "a/b" and is accepted as no change even
  // while connected.
  const std::string name = ForwardSlashes(Value);
  if (name == FDatabaseName) return;
  CheckInactive();
  // "C:/data" passes only on a temporary database, so SetTemporary(true) has to precede a path
  // name.
  if (!name.empty() && !FTemporary && (name.find(':') != std::string::npos || name.find('/') != std::string::npos))
    DatabaseErrorFmt(SInvalidDatabaseName, name);
  // Runs before the assignment, so a clash leaves the old name in place.
  ValidateName(name);
  FDatabaseName = name;
}

void TCorvaneDatabase::SetDirectory(const std::string& Value) {
  const std::string directory = TrimDelimiters(ForwardSlashes(Value), false);
  if (directory == FDirectory) return;
  CheckInactive();
  FDirectory = directory;
}

void TCorvaneDatabase::SetRemoteDatabase(const std::string& Value) {
  const std::string name = TrimDelimiters(ForwardSlashes(Value), true);
  if (name == FRemoteDatabase) return;
  CheckInactive();
  FRemoteDatabase = name;
}

void TCorvaneDatabase::SetKeepConnection(bool Value) {
  if (Value == FKeepConnection) return;
  FKeepConnection = Value;
  if (!Value && FRefCount == 0) Close();
}

void TCorvaneDatabase::SetKeepTablesOpen(bool Value) {
  // There is no test for an equal value: any call while connected raises, because the setting is
  // handed to the engine when the directory is opened.
  CheckInactive();
  FKeepTablesOpen = Value;
}

void TCorvaneDatabase::SetSessionName(const std::string& Value) {
  if (Value == FSessionName) return;
  CheckInactive();
  FSessionName = Value;
  // Not required at this point: when no session has the name, the present binding stays until
  // DoConnect demands one.
  CheckSessionName(false);
}

void TCorvaneDatabase::ValidateName(const std::string& Name) {
  if (Name.empty() || FSession == nullptr) return;
  TCorvaneDatabase* other = FSession->FindDatabase(Name);
  if (other == nullptr || other == this) return;
  if (!other->Temporary() || other->RefCount() != 0) DatabaseErrorFmt(SDuplicateDatabaseName, Name);
  // The destructor closes the unused database and takes it out of the session's list, which frees
  // the name for this one.
  delete other;
}

void TCorvaneDatabase::CheckSessionName(bool Required) {
  if (IsDestroying()) {
    BindSession(nullptr);
    return;
  }
  TCorvaneSession* session = Required ? EngineComponents().SessionList(FSessionName)
                                      : EngineComponents().FindSession(FSessionName);
  if (session != nullptr && session != FSession) BindSession(session);
  // The binding has already moved when a clash shows up. Emptying the name keeps two databases of
  // one name out of the session; the caller still gets the error.
  try {
    ValidateName(FDatabaseName);
  } catch (...) {
    FDatabaseName.clear();
    throw;
  }
  if (Required && FSession != nullptr) FSession->Open();
}

void TCorvaneDatabase::CheckActive() const {
  if (FHandle == nullptr) DatabaseError(ComponentMessage(this, SDatabaseClosed));
}

void TCorvaneDatabase::CheckInactive() const {
  if (FHandle != nullptr) DatabaseError(ComponentMessage(this, SDatabaseOpen));
}

void TCorvaneDatabase::CheckDatabaseName() const {
  if (FDatabaseName.empty() && !FTemporary) DatabaseError(ComponentMessage(this, SDatabaseNameMissing));
}

// ---- connecting

void TCorvaneDatabase::DoConnect() {
  if (FHandle != nullptr) return;
  CheckDatabaseName();
  // Has to precede the use of FSession below: it may bind another session, and it opens the one
  // bound.
  CheckSessionName(true);
  TDataSession* session = FSession->Handle();
  std::string name, path;
  if (FSession->SessionType() == stRemote) {
    name = Utf8ToWin1252(FRemoteDatabase);
  } else {
    // A temporary database named "/srv/data/" is known to the engine as "srv/data". "Memory", in
    // any letter case, gets its path from the session, and Directory is not consulted.
    name = Utf8ToWin1252(TrimDelimiters(FDatabaseName, true));
    if (SameText(TrimDelimiters(FDatabaseName, true), "Memory")) session->DoGetPath(name, path);
    else path = Utf8ToWin1252(FDirectory);
  }
  FHandle = static_cast<TDataDirectory*>(session->OpenDataDirectory(name, path, FKeepTablesOpen, false, false));
  FAcquiredHandle = false;
}

void TCorvaneDatabase::DoDisconnect() {
  if (FHandle == nullptr) return;
  {
    // A destructor clears the flag, so it is reset also when closing a dataset raises. In that
    // case the lines below are skipped and the database still counts as connected.
    struct Flag {
      bool& F;
      ~Flag() { F = false; }
    } flag{FDisconnecting = true};
    CloseDataSets();
  }
  // Only a directory opened by DoConnect is given back, and only through a session that is still
  // active; an acquired one is just forgotten.
  if (!FAcquiredHandle && FSession != nullptr && FSession->Active())
    FSession->Handle()->CloseDataDirectory(FHandle, false);
  FAcquiredHandle = false;
  FHandle = nullptr;
  FRefCount = 0;
}

void TCorvaneDatabase::CloseDataSets() {
  while (DataSetCount() > 0) {
    TDataSet* dataset = DataSets(DataSetCount() - 1);
    dataset->Close();
    // The loop ends only when the count reaches zero, so each pass has to take its dataset off the
    // list.
    UnRegisterClient(dataset);
  }
}

void TCorvaneDatabase::AcquireHandle(TDataDirectory* Directory) {
  FHandle = Directory;
  FAcquiredHandle = true;
  // The fields are written directly because the setters would refuse a change now that FHandle is
  // set.
  FDatabaseName = Win1252ToUtf8(Directory->Name());
  FDirectory = TrimDelimiters(Win1252ToUtf8(Directory->Directory()), false);
}

// ---- transactions

bool TCorvaneDatabase::InTransaction() const { return FHandle != nullptr && FHandle->InTransaction(); }

void TCorvaneDatabase::StartTransaction(const std::vector<std::string>& Tables) {
  CheckActive();
  if (FHandle->InTransaction()) DatabaseErrorFmt(SInTransaction, FDatabaseName);
  // Raised before the engine starts, so an exception from the handler prevents the transaction.
  // OnCommit and OnRollback come after the engine has finished and are skipped when it raises.
  if (OnStartTransaction) OnStartTransaction(this);
  std::vector<std::string> tables;
  for (const std::string& table : Tables) tables.push_back(Utf8ToWin1252(table));
  FHandle->StartTransaction(false, tables);
}

void TCorvaneDatabase::EndTransaction(bool Commit, bool ForceFlush) {
  // REQUIRES an open handle; Commit and Rollback call CheckActive first.
  if (!FHandle->InTransaction()) DatabaseErrorFmt(SNotInTransaction, FDatabaseName);
  if (Commit) FHandle->CommitTransaction(ForceFlush, true, false);
  else FHandle->RollbackTransaction(false);
}

void TCorvaneDatabase::Commit(bool ForceFlush) {
  CheckActive();
  EndTransaction(true, ForceFlush);
  if (OnCommit) OnCommit(this);
}

void TCorvaneDatabase::Rollback() {
  CheckActive();
  EndTransaction(false, false);
  if (OnRollback) OnRollback(this);
}

// ---- backup and restore

template <class TCall>
bool TCorvaneDatabase::WithProgressAndLog(const TSteppedProgressEvent& Progress, const TLogEvent& Log, TCall Call) {
  CheckActive();
  // Addresses are kept, not copies, so both events have to outlive Call. The captureless lambdas
  // below find them again through the database passed as Data.
  FProgress = &Progress;
  FLog = &Log;
  FHandle->SetSteppedProgressCallback(this, [](void* Data, const std::string& Step, uint16_t PercentDone) {
    auto* self = static_cast<TCorvaneDatabase*>(Data);
    if (self->FProgress != nullptr && *self->FProgress) (*self->FProgress)(self, Win1252ToUtf8(Step), PercentDone);
  });
  FHandle->SetLogCallback(this, [](void* Data, const std::string& LogMessage) {
    auto* self = static_cast<TCorvaneDatabase*>(Data);
    if (self->FLog != nullptr && *self->FLog) (*self->FLog)(self, Win1252ToUtf8(LogMessage));
  });
  // Removes the callbacks also when Call raises. It goes through FHandle, so the database has to
  // stay connected until Call returns.
  struct Uninstall {
    TCorvaneDatabase* D;
    ~Uninstall() {
      D->FHandle->SetSteppedProgressCallback(nullptr, nullptr);
      D->FHandle->SetLogCallback(nullptr, nullptr);
      D->FProgress = nullptr;
      D->FLog = nullptr;
    }
  } uninstall{this};
  return Call(bool(Progress), bool(Log));
}

static std::vector<std::string> EngineNames(const std::vector<std::string>& Names) {
  std::vector<std::string> names;
  for (const std::string& name : Names) names.push_back(Utf8ToWin1252(name));
  return names;
}

bool TCorvaneDatabase::Backup(const std::string& BackupName, const std::string& BackupDescription,
                              uint8_t Compression, const std::vector<std::string>& BackupTables) {
  return WithProgressAndLog(OnBackupProgress, OnBackupLog, [&](bool progress, bool log) {
    return FHandle->Backup(Utf8ToWin1252(BackupName), Utf8ToWin1252(BackupDescription), Compression,
                           EngineNames(BackupTables), progress, log);
  });
}

bool TCorvaneDatabase::Restore(const std::string& BackupName, const std::vector<std::string>& BackupTables) {
  return WithProgressAndLog(OnRestoreProgress, OnRestoreLog, [&](bool progress, bool log) {
    return FHandle->Restore(Utf8ToWin1252(BackupName), EngineNames(BackupTables), progress, log);
  });
}

bool TCorvaneDatabase::BackupInfo(const std::string& BackupName, std::string& BackupDescription,
                                  double& BackupDateTime, std::vector<std::string>& BackupTables) {
  CheckActive();
  std::string description = Utf8ToWin1252(BackupDescription);
  std::vector<std::string> tables;
  const bool ok = FHandle->BackupInfo(Utf8ToWin1252(BackupName), description, BackupDateTime, tables);
  // The outputs are overwritten whatever ok says, so a caller has to look at the result before
  // using them.
  BackupDescription = Win1252ToUtf8(description);
  BackupTables.clear();
  for (const std::string& table : tables) BackupTables.push_back(Win1252ToUtf8(table));
  return ok;
}

}  // namespace corvane
