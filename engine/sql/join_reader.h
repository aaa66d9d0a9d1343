// TJoinReader: reading the rows of a join tree. The driving table is read in
// its cursor's current order (with the WHERE filters placed on it); for each
// of its records every join is initialised: the join filter on the target's
// cursor is created on first use and re-evaluated for each new source record
// (its constants recomputed from the source's current record), and the
// target is positioned on its first matching record. Rows advance depth
// first, the last join first. A LEFT OUTER join without a match yields one
// row with the target and everything below it blank (NULL columns).
//
// After a step that answers true every source's CurRecordBuffer holds the
// record of that table making up the row. Scan conditions are not tested
// here (TWherePlacement::ScanConditionsTrue).
//
// ReadCurrentField is the field reader the evaluator uses for column tokens
// bound to source tables (ClientData: the TPreparedQuery): it reads the
// column from the current record of the token's table, looked up in the
// query and then its enclosing queries.
//
// State lives in the query's TJoinGraph. Threads: one thread at a time, the
// statement's.
#pragma once

#include <cstdint>

#include "engine/sql/sql_statement_model.h"

namespace corvane {

class TJoinGraph;
class TPreparedQuery;
class TQueryPlan;
struct TExpToken;
struct TPreparedSource;
struct TSourceReadState;

class TJoinReader {
 public:
  explicit TJoinReader(TJoinGraph& Graph) : FGraph(Graph) {}

  // Complete rows of Table and everything joined below it.
  bool FirstRecordRead(TSourceTable* Table);
  bool LastRecordRead(TSourceTable* Table);
  bool NextRecordRead(TSourceTable* Table);
  bool PriorRecordRead(TSourceTable* Table);
  // After a delete of Table's current record: the row from the record that
  // now stands at the cursor's position.
  bool RefreshRecordRead(TSourceTable* Table);

  // Creates or re-evaluates Join's filter and positions its target on its
  // first (FromEnd: last) matching record; true when positioned, and always
  // for a LEFT OUTER join.
  bool InitializeJoin(TJoin& Join, bool FromEnd = false);
  void BuildJoinFilter(TJoin& Join);

  static bool ReadCurrentField(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken);

 private:
  // One table's records: live records whose join scan conditions hold.
  bool NextRecord(TSourceTable* Table);
  bool PriorRecord(TSourceTable* Table);
  bool FirstRecord(TSourceTable* Table);
  bool LastRecord(TSourceTable* Table);
  bool RefreshRecord(TSourceTable* Table);
  bool Accepts(TSourceTable* Table);
  // Every table joined below Table (and Table itself when IncludeTable)
  // with a blank buffer, standing past its records on the side a read in
  // that direction comes from: its end, or its beginning when AtBegin (a
  // backward read), so that stepping on finds nothing.
  void BlankBelow(TSourceTable* Table, bool IncludeTable, bool AtBegin = false);
  // FirstRecordRead, or LastRecordRead when FromEnd.
  bool EndRecordRead(TSourceTable* Table, bool FromEnd);
  bool InitializeJoins(TSourceTable* Table, bool All, bool FromEnd);
  bool PriorJoinReadNext(TSourceTable* Table, int Position);
  bool PriorJoinReadPrior(TSourceTable* Table, int Position);
  bool RestartJoin(TJoin& Join, bool FromEnd);
  // The target (and its subtree) on its first (FromEnd: last) row that
  // satisfies the join's subtree conditions; false when there is none.
  bool PositionTarget(TJoin& Join, bool FromEnd);
  // The target's next (Backward: prior) such row.
  bool AdvanceTarget(TJoin& Join, bool Backward);
  bool SubtreeHolds(const TJoin& Join);
  bool IsDriving(const TSourceTable* Table) const;
  TSourceReadState& State(const TSourceTable* Table);
  void WriteJoinFilterPlan(TJoin& Join, int32_t FilterHandle);

  TJoinGraph& FGraph;
};

}  // namespace corvane
