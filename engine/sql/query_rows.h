// TQueryRows: the candidate-row steps of a prepared SELECT, UPDATE or
// DELETE. The driving table is read in its cursor's current order (with the
// filters placed on it); every joined table is positioned on its matching
// records, depth first. After a step that answers true, every source's
// CurRecordBuffer holds the record of that table making up the row (blank
// for the unmatched target of a LEFT OUTER join).
//
// Threads: one thread at a time, the statement's.
#pragma once

namespace corvane {

class TPreparedQuery;

class TQueryRows {
 public:
  explicit TQueryRows(TPreparedQuery& Query) : FQuery(Query) {}

  // Each answers true when a complete row is positioned.
  bool FirstRow();
  bool LastRow();
  bool NextRow();
  bool PriorRow();
  // After the driving table's current record was deleted: the row made
  // from the record that followed it.
  bool NextRowAfterDelete();

 private:
  TPreparedQuery& FQuery;
};

}  // namespace corvane
