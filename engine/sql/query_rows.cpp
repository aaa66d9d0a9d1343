/*
 * Steps through the candidate rows of a prepared query, starting from its driving table and
 * leaving the joined tables to a join reader. Each step checks that the driving table has an open
 * cursor and builds a temporary TJoinReader over the query's join graph, so no position is kept in
 * TQueryRows itself. FirstRow or LastRow sets the starting point for the relative steps.
 */
#include "engine/sql/query_rows.h"

#include "engine/expression/exp_tree_utils.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/join_reader.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"

namespace corvane {

namespace {

TSourceTable* DrivingTable(TPreparedQuery& Query) {
  TSourceTable* table = Query.Query().MasterSourceTable();
  TPreparedSource* source = table ? Query.Source(table) : nullptr;
  if (!source || !source->DataCursor) Query.Statement().ExecuteError("Internal error: driving table is not open");
  return table;
}

// A scan condition that reads no column decides every row at once.
bool ConstantConditionsFail(TPreparedQuery& Query) {
  TJoinGraph& graph = Query.JoinGraph();
  for (TExpToken* condition : {graph.FScanExpressionTokens.get(), graph.FTempScanExpressionTokens.get()}) {
    // A missing condition passes. One that reads a column is skipped here, because its answer can
    // differ from row to row.
    if (condition && !ExpTokenReferencesFields(condition) && !graph.ConditionHolds(*condition)) return true;
  }
  return false;
}

}  // namespace

bool TQueryRows::FirstRow() {
  TSourceTable* driving = DrivingTable(FQuery);
  if (ConstantConditionsFail(FQuery)) return false;
  return TJoinReader(FQuery.JoinGraph()).FirstRecordRead(driving);
}

bool TQueryRows::LastRow() {
  TSourceTable* driving = DrivingTable(FQuery);
  if (ConstantConditionsFail(FQuery)) return false;
  return TJoinReader(FQuery.JoinGraph()).LastRecordRead(driving);
}

// Constant conditions are tested only when a scan starts, not on each move.
bool TQueryRows::NextRow() { return TJoinReader(FQuery.JoinGraph()).NextRecordRead(DrivingTable(FQuery)); }

bool TQueryRows::PriorRow() { return TJoinReader(FQuery.JoinGraph()).PriorRecordRead(DrivingTable(FQuery)); }

bool TQueryRows::NextRowAfterDelete() {
  return TJoinReader(FQuery.JoinGraph()).RefreshRecordRead(DrivingTable(FQuery));
}

}  // namespace corvane
