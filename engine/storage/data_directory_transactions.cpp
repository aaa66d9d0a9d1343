// The directory's transactions: restricted ones over listed tables under
// their transaction bytes, unrestricted ones over every table under the
// directory transaction range; commits under the directory commit range.
#include <algorithm>
#include <exception>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_directory_names.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/remote_values.h"

namespace corvane {
namespace {

// Servers from this version take the list of a restricted transaction.
constexpr int64_t kTransactionTablesVersion = 40600;

// Rolls back, last first, every table of list that is in a transaction;
// keeps going past failures and answers the first one.
std::exception_ptr RollbackTables(const std::vector<TDirectoryTable*>& list) {
  std::exception_ptr first;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    try {
      // Tables that did not get as far as starting are passed over, so the same call can undo a
      // start that failed halfway.
      if ((*it)->InTransaction()) (*it)->RollbackTransaction();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  return first;
}

}  // namespace

void TDataDirectory::CallTransactionTrigger(uint8_t kind, const std::vector<std::string>* tables) {
  if (!FSuppressTriggers) DataEngine().Hooks().TransactionTrigger(kind, &DataSession(), this, tables);
}

void TDataDirectory::CloseIdleTables() {
  // The candidates are collected first because CloseDataTable erases from FDataTableList, which
  // would break a loop over it. Each one is looked up again before its close, since closing an
  // unlisted table raises.
  std::vector<TDirectoryTable*> idle;
  for (auto& table : FDataTableList)
    if (table->UseCount() == 0 && !table->InTransaction()) idle.push_back(table.get());
  for (auto it = idle.rbegin(); it != idle.rend(); ++it)
    if (PositionOf(*it) < FDataTableList.size()) CloseDataTable(*it, true, false, false, false);
}

void TDataDirectory::CheckTransaction() {
  // Ends an open transaction by committing it with a forced flush and releasing its locks.
  if (FInTransaction) CommitTransaction(true, true, false);
}

void TDataDirectory::StartTransaction(bool NoRemoteCall,
                                      const std::vector<std::string>& TablesList) {
  // A start inside a running transaction is ignored, not nested: the first commit that releases
  // locks, or a rollback, ends it.
  if (FReadOnly || FInTransaction) return;
  if (IsRemote() && !NoRemoteCall) {
    std::vector<std::string> values;
    // A server at 40599 gets the request without names, one at 40600 gets the list.
    if (RemoteEngineVersion() >= kTransactionTablesVersion) AppendNames(values, TablesList);
    RemoteDirectoryRequest(REQUEST_STARTTRANS, values);
  }

  // The server holds a remote directory's tables and their transaction.
  if (!TablesList.empty() && IsRemote()) {
    FRestrictedTransaction = true;
    FTransactionDataTableList.clear();
    FInTransaction = true;
    return;
  }
  if (!TablesList.empty()) {
    FRestrictedTransaction = true;
    FTransactionDataTableList.clear();
    try {
      // Every table is opened before pointers are collected. FInTransaction is still false, so
      // these system opens start no transaction of their own. A name given twice is entered once
      // below.
      for (const std::string& name : TablesList)
        if (FindDataTable(name) == nullptr) OpenDataTable(name, "", false, false, false, false, true, true);
      for (const std::string& name : TablesList) {
        TDirectoryTable* table = FindDataTable(name);
        if (table != nullptr &&
            std::find(FTransactionDataTableList.begin(), FTransactionDataTableList.end(), table) ==
                FTransactionDataTableList.end())
          FTransactionDataTableList.push_back(table);
      }
      // Table ids are the same in every process, so sessions that name the same tables in
      // different orders still lock them in one order. Otherwise one could hold A and try for B
      // while the other holds B and tries for A.
      std::stable_sort(FTransactionDataTableList.begin(), FTransactionDataTableList.end(),
                       [](const TDirectoryTable* a, const TDirectoryTable* b) {
                         return a->LockTableID() < b->LockTableID();
                       });
      for (TDirectoryTable* table : FTransactionDataTableList) table->StartTransaction(true);
      FInTransaction = true;
      CallTransactionTrigger(kTransactionStart, &TablesList);
    } catch (...) {
      // The error that stopped the start is the one to report, so failures of the rollback and of
      // the closes below are dropped.
      RollbackTables(FTransactionDataTableList);
      FInTransaction = false;
      FTransactionDataTableList.clear();
      try {
        CloseIdleTables();
      } catch (...) {
      }
      throw;
    }
    return;
  }

  FRestrictedTransaction = false;
  FTransactionDataTableList.clear();
  // Taken before any table starts; when it raises, no table has to be rolled back.
  if (!IsRemote()) FLocks->TransLockDataDirectory();
  // Works on a copy of the pointers, which the rollback below uses as well.
  std::vector<TDirectoryTable*> tables;
  for (auto& table : FDataTableList) tables.push_back(table.get());
  try {
    for (TDirectoryTable* table : tables) table->StartTransaction(false);
    FInTransaction = true;
    CallTransactionTrigger(kTransactionStart, nullptr);
  } catch (...) {
    RollbackTables(tables);
    if (!IsRemote()) {
      try {
        FLocks->TransUnlockDataDirectory();
      } catch (...) {
      }
    }
    FInTransaction = false;
    throw;
  }
}

// With ReleaseLocks false the changes are committed but the transaction goes on: FInTransaction,
// the table list and the transaction locks stay, and neither the trigger nor the closing of idle
// tables runs.
void TDataDirectory::CommitTransaction(bool ForceFlush, bool ReleaseLocks, bool NoRemoteCall) {
  if (FReadOnly || !FInTransaction) return;
  if (IsRemote() && !NoRemoteCall)
    RemoteDirectoryRequest(REQUEST_COMMITTRANS, {FlagValue(ReleaseLocks), FlagValue(ForceFlush)});
  const bool flush = ForceFlush || DataSession().ForceBufferFlush();

  if (FRestrictedTransaction) {
    const std::vector<TDirectoryTable*> tables = FTransactionDataTableList;
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
      (*it)->CommitTransaction(flush, ReleaseLocks);
  } else {
    std::vector<TDirectoryTable*> tables;
    for (auto& table : FDataTableList)
      if (table->InTransaction()) tables.push_back(table.get());
    // Held around all the table commits, so other sessions cannot read some tables before the
    // commit and others after it.
    if (!IsRemote()) FLocks->TransWriteLockDataDirectory();
    try {
      for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        (*it)->CommitTransaction(flush, ReleaseLocks);
    } catch (...) {
      if (!IsRemote()) {
        try {
          FLocks->TransWriteUnlockDataDirectory();
        } catch (...) {
        }
      }
      throw;
    }
    if (!IsRemote()) {
      FLocks->TransWriteUnlockDataDirectory();
      // Released after the commit range, so no other session can start a directory transaction
      // while this commit still holds its locks.
      if (ReleaseLocks) FLocks->TransUnlockDataDirectory();
    }
  }
  if (!ReleaseLocks) return;
  FInTransaction = false;
  FTransactionDataTableList.clear();
  CallTransactionTrigger(kTransactionCommit, nullptr);
  CloseIdleTables();
}

void TDataDirectory::RollbackTransaction(bool NoRemoteCall) {
  if (FReadOnly || !FInTransaction) return;
  if (IsRemote() && !NoRemoteCall) RemoteDirectoryRequest(REQUEST_ROLLBACKTRANS);
  std::vector<TDirectoryTable*> tables;
  if (FRestrictedTransaction) {
    tables = FTransactionDataTableList;
  } else {
    for (auto& table : FDataTableList) tables.push_back(table.get());
  }
  // From here on a failure does not stop the work: tables, directory lock, flags, trigger and idle
  // tables are still dealt with, and the first failure is raised at the end. A failed request to
  // the server, by contrast, raises above before anything local has changed.
  std::exception_ptr failure = RollbackTables(tables);
  if (!FRestrictedTransaction && !IsRemote()) {
    try {
      FLocks->TransUnlockDataDirectory();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  FInTransaction = false;
  FTransactionDataTableList.clear();
  try {
    CallTransactionTrigger(kTransactionRollback, nullptr);
    CloseIdleTables();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace corvane
