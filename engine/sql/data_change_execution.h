// Pieces of INSERT, UPDATE and DELETE execution shared by the statements:
// the statement's own transaction over its target table with interim
// commits every FCommitInterval rows, and writing one evaluated value into
// the target record.
//
// Threads: one thread at a time, the statement's.
#pragma once

#include <cstdint>

namespace corvane {

class TDataCursor;
class TDataDirectory;
class TDataTable;
struct TExpToken;
class TPreparedQuery;
class TUpdateField;
class TUpdateValue;

// Unless the caller already runs a transaction on the directory, Begin
// starts one over the target table alone; RowDone counts a changed row and
// commits (keeping the locks) every FCommitInterval rows; Finish commits
// with the statement's FLUSH flag, or rolls back when aborted. An exception
// before Finish rolls the own transaction back in the destructor. The
// query's FRowsAffected follows the last interim commit (own transaction)
// or every row (the caller's). From Begin to the destructor the target
// table may turn the statement's record locks into its table lock
// (TDataTable::AllowLockEscalation).
class TDataChangeTransaction {
 public:
  TDataChangeTransaction(TPreparedQuery& Query, TDataCursor& Target, TDataDirectory& Directory);
  ~TDataChangeTransaction();
  TDataChangeTransaction(const TDataChangeTransaction&) = delete;
  TDataChangeTransaction& operator=(const TDataChangeTransaction&) = delete;

  void Begin();
  void RowDone();
  void Finish(bool Aborted);
  int32_t Rows() const { return FRows; }

 private:
  TPreparedQuery& FQuery;
  TDataCursor& FTarget;
  TDataDirectory& FDirectory;
  TDataTable* FEscalating = nullptr;
  bool FOwn = false;
  int32_t FInterval = 0;
  int32_t FRows = 0;
};

// Writes Evaluated (the value of Value) into Column of RecordBuffer: NULL
// clears the column (an UPDATE of a BLOB truncates it), a BLOB column gets
// the bytes (text without its terminator), any other value is converted to
// the column's type; an unconvertible one is the execution error "Internal
// error: type mismatch between column ... in INSERT (UPDATE) statement".
void WriteTargetValue(TPreparedQuery& Query, TDataCursor& Target, uint8_t* RecordBuffer, const TUpdateField& Column,
                      const TUpdateValue& Value, TExpToken& Evaluated, bool Update);

}  // namespace corvane
