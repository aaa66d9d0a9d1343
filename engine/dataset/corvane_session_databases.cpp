// TCorvaneSession: the database components of a session, the temporary
// ones it makes for a name or a folder and their use counts.
#include <algorithm>
#include <mutex>

#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/text_utils.h"
#include "engine/storage/win1252.h"

namespace corvane {

TCorvaneDatabase* TCorvaneSession::FindDatabase(const std::string& Name) {
  // Slashes are unified before comparing, so a folder written with either kind finds the same
  // component.
  const std::string name = ForwardSlashes(Name);
  std::lock_guard<std::mutex> guard(FDatabaseSection);
  for (TCorvaneDatabase* database : FDatabases) {
    // An unnamed component that is not temporary is skipped, so an empty name can match only a
    // temporary one.
    if (database->DatabaseName().empty() && !database->Temporary()) continue;
    if (SameText(database->DatabaseName(), name)) return database;
  }
  return nullptr;
}

TCorvaneDatabase* TCorvaneSession::OpenDatabase(const std::string& DatabaseName) {
  Open();
  const std::string name = ForwardSlashes(DatabaseName);
  TCorvaneDatabase* database = FindDatabase(name);
  // Records whether the component was created by this call, since a failed open may delete only
  // that one and never a component found in the list.
  bool made = false;
  if (database == nullptr) {
    database = new TCorvaneDatabase(this);
    made = true;
    try {
      database->SetTemporary(true);
      database->SetDatabaseName(name);
      // A remote session passes the name on as the remote database. Otherwise a path name becomes
      // the directory, except "Memory".
      if (FSessionType == stRemote) database->SetRemoteDatabase(name);
      else if (IsPathName(name) && !SameText(name, "Memory")) database->SetDirectory(name);
      database->SetKeepConnection(FKeepConnections);
    } catch (...) {
      delete database;
      throw;
    }
  }
  try {
    database->Open();
  } catch (...) {
    if (made) delete database;
    throw;
  }
  // Counted only after a successful open; each success needs one CloseDatabase.
  ++database->FRefCount;
  return database;
}

void TCorvaneSession::CloseDatabase(TCorvaneDatabase* Database) {
  if (Database == nullptr || Database->FRefCount <= 0) return;
  // After two opens, the first close takes the count from 2 to 1 and stops here; the second
  // reaches 0 and goes on, unless the connection is to be kept.
  if (--Database->FRefCount > 0 || Database->KeepConnection()) return;
  if (Database->Temporary()) {
    // A component already being destroyed or disconnected must not be deleted again from within
    // that process.
    if (!Database->IsDestroying() && !Database->FDisconnecting) delete Database;
  } else {
    Database->Close();
  }
}

void TCorvaneSession::DropConnections() {
  // Collected under the lock but deleted after its release, because std::mutex is not recursive
  // and deletion may change the list.
  std::vector<TCorvaneDatabase*> unused;
  {
    std::lock_guard<std::mutex> guard(FDatabaseSection);
    for (TCorvaneDatabase* database : FDatabases)
      if (database->Temporary() && database->RefCount() == 0) unused.push_back(database);
  }
  for (TCorvaneDatabase* database : unused) delete database;
}

std::vector<std::string> TCorvaneSession::GetDatabaseNames() {
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> guard(FDatabaseSection);
    for (TCorvaneDatabase* database : FDatabases)
      if (!database->Temporary()) names.push_back(database->DatabaseName());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TCorvaneSession::GetTableNames(const std::string& DatabaseName) {
  TCorvaneDatabase* database = OpenDatabase(DatabaseName);
  // Gives the use back on every exit, including an exception while listing.
  struct Release {
    TCorvaneSession* S;
    TCorvaneDatabase* D;
    ~Release() { S->CloseDatabase(D); }
  } release{this, database};
  std::vector<std::string> tables;
  database->Handle()->ListTableNames(tables);
  for (std::string& table : tables) table = Win1252ToUtf8(table);
  return tables;
}

void TCorvaneSession::CloseDatabases() {
  std::vector<TCorvaneDatabase*> databases;
  {
    std::lock_guard<std::mutex> guard(FDatabaseSection);
    // Loops over a copy, so deletions cannot disturb the iteration. Unlike DropConnections, this
    // ignores use counts.
    databases = FDatabases;
  }
  for (TCorvaneDatabase* database : databases) {
    if (database->Temporary()) delete database;
    else database->Close();
  }
}

}  // namespace corvane
