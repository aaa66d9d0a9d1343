// TWherePlacement: the execution-time half of the WHERE and join work of a
// prepared SELECT, UPDATE or DELETE, with the plan sections it writes.
//
// A statement's execution calls, after its "Tables Involved" and result set
// sections and before reading rows:
//
//   TWherePlacement placement(Query);
//   placement.PlaceConditions();
//
// which runs, in plan order: ResetExecution (drops the filters, join filters
// and temporary scan conditions of an earlier execution), the "WHERE Clause
// Execution" section with pass 1 of PlaceWhere, OrderJoins (joined
// statements whose ORDER BY no existing index serves), pass 2 of PlaceWhere,
// the "Scan Expression Execution" section and, for a joined SELECT, the
// "Join Execution" section. The single steps are public for callers that
// need them apart.
//
// Placement: each WHERE condition over one table becomes a filter on that
// table's cursor when an index serves it (pass 1), or when it is cheaper
// than the filters already placed (pass 2); otherwise, and for a target of a
// LEFT OUTER join, it becomes a temporary scan condition. Rows are then read
// with TQueryRows; each candidate row is kept only when ScanConditionsTrue().
//
// Raises 11950 for internal inconsistencies. A failure midway leaves the
// filters placed so far; the next PlaceConditions drops them first.
// Threads: one thread at a time, the statement's.
#pragma once

#include <cstdint>

#include "engine/expression/exp_token_types.h"

namespace corvane {

class TJoinGraph;
class TPreparedQuery;
class TQueryPlan;
class TSourceTable;
struct TExpToken;

class TWherePlacement {
 public:
  explicit TWherePlacement(TPreparedQuery& Query);

  void PlaceConditions();

  // "WHERE Clause Execution" with its notes; nothing without WHERE.
  void WriteWhereHeader();
  // REQUIRES: Pass is 1 or 2, pass 1 first.
  void PlaceWhere(int Pass);
  void OrderJoins();
  void WriteScanSection();
  void WriteJoinExecutionSection();

  // The scan and temporary scan conditions hold for the current row (the
  // sources' current records); true when there are none.
  bool ScanConditionsTrue();

 private:
  void PlaceNode(TExpToken* Node, int Pass);
  void PlaceCondition(TExpToken* Condition, TSourceTable* Table, int Pass);
  // Adds the condition's filter to the table's cursor; returns its handle.
  int32_t AddConditionFilter(TExpToken* Condition, TSourceTable* Table);
  void ActivateConditionFilter(TExpToken* Condition, TSourceTable* Table, int32_t Handle);
  void AddTempScan(TExpToken* Condition, TSourceTable* Table, bool OuterJoin);
  TOptimizeLevel RateJoins();
  TSourceTable* SmallerDriver();

  TPreparedQuery& FQuery;
  TJoinGraph& FGraph;
};

}  // namespace corvane
