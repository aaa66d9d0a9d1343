// TCorvaneDBDataSet: the base of the table and query components. It binds
// a dataset to a database of a session by name: DatabaseName names a
// database component or, as every dossier table does, a folder path, and
// SessionName a session (empty: the default one). While it needs the
// database (DBFlags: 0 while the cursor is open, 6 for a provider
// transaction) it holds one use of the database the session finds or
// makes, and is one of that database's datasets, so that disconnecting the
// database closes it.
//
// Threads: a dataset belongs to its session's thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/dataset/corvane_dataset.h"

namespace corvane {

class TCorvaneDatabase;
class TCorvaneParams;
class TCorvaneQuery;
class TCorvaneSession;
class TDataDirectory;

inline constexpr int dbfOpened = 0;
inline constexpr int dbfProvider = 6;

class TCorvaneDBDataSet : public TCorvaneDataSet {
 public:
  explicit TCorvaneDBDataSet(TComponent* AOwner) : TCorvaneDataSet(AOwner) {}
  ~TCorvaneDBDataSet() override;

  const std::string& DatabaseName() const { return FDatabaseName; }
  // "\" is stored as "/". REQUIRES: closed, and no database held ("Cannot
  // perform this operation on an open database").
  void SetDatabaseName(const std::string& Value);
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(const std::string& Value);
  // The database held, nullptr while none.
  TCorvaneDatabase* Database() const { return FDatabase; }
  TDataDirectory* DBHandle() const;
  // The held database's session; else the session named SessionName, else
  // the default session.
  TCorvaneSession* DBSession() const;
  // Through the session named SessionName ("Session name '<name>' is not
  // valid" when none): the database of DatabaseName, one use counted.
  TCorvaneDatabase* OpenDatabase();
  void CloseDatabase(TCorvaneDatabase* Database);
  // What the database calls when it disconnects.
  virtual void CloseDataSet() { Close(); }
  // Sets or clears one reason to hold the database; the first takes the
  // database, the last releases it. Answers whether Flag was set before.
  virtual bool SetDBFlag(int Flag, bool Value);
  const std::bitset<16>& DBFlags() const { return FDBFlags; }

  // ---- provider support: transactions and statements through the
  // database, which is held meanwhile (flag 6)
  std::string PSGetQuoteChar() override { return "\""; }
  // True when SessionName's session has a database of DatabaseName in a
  // transaction.
  bool PSInTransaction() override;
  void PSStartTransaction() override;
  // Commits (with a forced flush) or rolls back the held database's
  // transaction; the database is let go in every case.
  void PSEndTransaction(bool Commit) override;
  // SQL run by the database with a copy of Params (when given), holding
  // the database meanwhile; with ResultSet a new query without owner runs
  // it and is handed back (the caller frees it). The rows affected.
  int32_t PSExecuteStatement(const std::string& SQL, const TCorvaneParams* Params,
                             std::unique_ptr<TCorvaneQuery>* ResultSet = nullptr);
  int32_t PSExecuteStatement(const std::string& SQL, const TCorvaneParams* Params,
                             std::unique_ptr<TDataSet>* ResultSet) override;

 protected:
  void InternalOpen() override;
  void InternalClose() override;

 private:
  // A database component of DatabaseName that sits with the default
  // session although its own SessionName names this dataset's session
  // moves to that session.
  void RebindStrayDatabase();
  std::bitset<16> FDBFlags;
  TCorvaneDatabase* FDatabase = nullptr;
  std::string FDatabaseName, FSessionName;
};

// One database-use flag of a dataset set for the guard's life, and put
// back as it was on every path.
class TDBFlagScope {
 public:
  TDBFlagScope(TCorvaneDBDataSet& DataSet, int Flag)
      : FDataSet(DataSet), FFlag(Flag), FWasSet(DataSet.SetDBFlag(Flag, true)) {}
  ~TDBFlagScope() {
    if (!FWasSet) FDataSet.SetDBFlag(FFlag, false);
  }
  TDBFlagScope(const TDBFlagScope&) = delete;
  TDBFlagScope& operator=(const TDBFlagScope&) = delete;

 private:
  TCorvaneDBDataSet& FDataSet;
  int FFlag;
  bool FWasSet;
};

}  // namespace corvane
