/*
 * Ties a dataset's life to a use of a database found by session and database name. Each reason to
 * need the database is a bit in FDBFlags: the first bit set opens the database and registers the
 * dataset with it, and the last one cleared undoes both. Opening the cursor and running a provider
 * transaction each hold their own bit, so either can end without taking the database from the
 * other. FDatabase is set only while a bit is, and the names can change only while the dataset is
 * closed.
 */
#include "engine/dataset/corvane_db_dataset.h"

#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {

// Closes here, while this class's InternalClose can still be reached; in a base destructor the
// virtual call would no longer get to it. Flags that closing does not clear, such as the
// provider's, are then cleared one by one, which releases the database.
TCorvaneDBDataSet::~TCorvaneDBDataSet() {
  Destroying();
  Close();
  while (FDBFlags.any()) {
    for (int flag = 0; flag < 16; ++flag)
      if (FDBFlags.test(size_t(flag))) SetDBFlag(flag, false);
  }
}

void TCorvaneDBDataSet::SetDatabaseName(const std::string& Value) {
  const std::string name = ForwardSlashes(Value);
  // Compared after the slashes are converted, so setting "C:\Data" over "C:/Data" changes nothing
  // and is accepted even while open.
  if (name == FDatabaseName) return;
  CheckInactive();
  // A closed dataset can still hold a database through the provider flag, which CheckInactive does
  // not cover.
  if (FDatabase != nullptr) DatabaseError(ComponentMessage(this, SDatabaseOpen));
  FDatabaseName = name;
  DataEvent(dePropertyChange);
}

void TCorvaneDBDataSet::SetSessionName(const std::string& Value) {
  if (Value == FSessionName) return;
  CheckInactive();
  FSessionName = Value;
  DataEvent(dePropertyChange);
}

TDataDirectory* TCorvaneDBDataSet::DBHandle() const { return FDatabase ? FDatabase->Handle() : nullptr; }

TCorvaneSession* TCorvaneDBDataSet::DBSession() const {
  if (FDatabase != nullptr) return FDatabase->Session();
  if (TCorvaneSession* session = EngineComponents().FindSession(FSessionName)) return session;
  return GetDefaultSession();
}

TCorvaneDatabase* TCorvaneDBDataSet::OpenDatabase() {
  return EngineComponents().SessionList(FSessionName)->OpenDatabase(FDatabaseName);
}

// Goes through the database's own session, not through SessionName, so the use is given back where
// the database now belongs.
void TCorvaneDBDataSet::CloseDatabase(TCorvaneDatabase* Database) {
  if (Database != nullptr && Database->Session() != nullptr) Database->Session()->CloseDatabase(Database);
}

// Runs just before OpenDatabase, so that the session finds the moved component under that name. It
// does nothing if the session already has a database of that name.
void TCorvaneDBDataSet::RebindStrayDatabase() {
  if (FSessionName.empty() || FDatabaseName.empty()) return;
  TCorvaneSession* session = EngineComponents().FindSession(FSessionName);
  if (session == nullptr || session->FindDatabase(FDatabaseName) != nullptr) return;
  TCorvaneDatabase* stray = GetDefaultSession()->FindDatabase(FDatabaseName);
  if (stray == nullptr || stray->Session() == session) return;
  // A database made before its session existed went to the default one.
  stray->CheckSessionName(true);
}

bool TCorvaneDBDataSet::SetDBFlag(int Flag, bool Value) {
  if (Flag < 0 || Flag > 15) return false;
  const bool previous = FDBFlags.test(size_t(Flag));
  if (Value) {
    if (previous) return true;
    if (FDBFlags.none()) {
      RebindStrayDatabase();
      // The bit is set only after the database was opened, so a failure here leaves no flag
      // behind. Example: with bits 0 and 6 set, closing the cursor clears 0 and the database stays
      // until 6 goes too.
      FDatabase = OpenDatabase();
      FDatabase->RegisterClient(this);
    }
    FDBFlags.set(size_t(Flag));
  } else if (previous) {
    FDBFlags.reset(size_t(Flag));
    if (FDBFlags.none()) {
      TCorvaneDatabase* database = FDatabase;
      // Cleared before the database is told, so code called back from there no longer sees it as
      // held.
      FDatabase = nullptr;
      database->UnRegisterClient(this);
      CloseDatabase(database);
    }
  }
  return previous;
}

void TCorvaneDBDataSet::InternalOpen() {
  SetDBFlag(dbfOpened, true);
  try {
    TCorvaneDataSet::InternalOpen();
  } catch (...) {
    // Without a cursor InternalClose does not run: the database goes here.
    if (Handle() == nullptr) SetDBFlag(dbfOpened, false);
    throw;
  }
}

void TCorvaneDBDataSet::InternalClose() {
  // The cursor must be closed before the database it works on is let go.
  TCorvaneDataSet::InternalClose();
  SetDBFlag(dbfOpened, false);
}

// Only looks up what exists; asking does not open a database or set a flag.
bool TCorvaneDBDataSet::PSInTransaction() {
  TCorvaneSession* session = EngineComponents().FindSession(FSessionName);
  if (session == nullptr) return false;
  TCorvaneDatabase* database = session->FindDatabase(FDatabaseName);
  return database != nullptr && database->InTransaction();
}

void TCorvaneDBDataSet::PSStartTransaction() {
  SetDBFlag(dbfProvider, true);
  try {
    FDatabase->StartTransaction();
  } catch (...) {
    SetDBFlag(dbfProvider, false);
    throw;
  }
}

void TCorvaneDBDataSet::PSEndTransaction(bool Commit) {
  // The guard clears the flag even if the commit or rollback raises. An open cursor still holds
  // the database through its own flag.
  struct Release {
    TCorvaneDBDataSet* D;
    ~Release() { D->SetDBFlag(dbfProvider, false); }
  } release{this};
  if (FDatabase == nullptr) return;
  if (Commit) FDatabase->Commit(true);
  else FDatabase->Rollback();
}

}  // namespace corvane
