/*
 * Decides where each WHERE condition of a prepared statement is tested and which table drives its
 * joins, and writes both decisions to the query plan. The WHERE tree is split at its ANDs into
 * conditions over one table, and each becomes either a filter on that table's cursor or part of
 * the temporary scan tree tested per candidate row. Conditions an index can serve are placed
 * first, then the joins are ordered, then the remaining conditions are weighed against the cost of
 * the filters already active. The placed conditions, the cost total and the scan trees are kept in
 * the join graph, which all steps share.
 */
#include "engine/sql/where_placement.h"

#include <algorithm>
#include <string>

#include "engine/cursor/cursor_filter_host.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter.h"
#include "engine/cursor/filter_optimizer.h"
#include "engine/sql/expression/exp_tree_utils.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"

namespace corvane {

namespace {

std::string TableText(const TSourceTable* Table) {
  return Table->TableName() + " table (" + Table->AliasName() + ")";
}

void WriteExpression(TQueryPlan& Plan, const TExpToken* Condition) {
  Plan.AddLine("The expression:");
  Plan.AddBlank();
  Plan.AddLine(ExpTokenToText(Condition));
  Plan.AddBlank();
}

}  // namespace

TWherePlacement::TWherePlacement(TPreparedQuery& Query) : FQuery(Query), FGraph(Query.JoinGraph()) {}

void TWherePlacement::PlaceConditions() {
  FGraph.ResetExecution();
  WriteWhereHeader();
  PlaceWhere(1);
  // Runs between the passes, so SmallerDriver reads its record counts after the index-served
  // filters were activated and before the others are placed.
  if (FGraph.Data().FJoinedResult && !FQuery.FOrderByExistingIndex) OrderJoins();
  PlaceWhere(2);
  FGraph.PlaceEarlyScanConditions();
  WriteScanSection();
  if (FGraph.Data().FQueryType == qtSelect) WriteJoinExecutionSection();
}

// --- WHERE ----------------------------------------------------------------------

void TWherePlacement::WriteWhereHeader() {
  const TExpToken* where = FGraph.Data().FWhereExpressionTokens.get();
  if (!where) return;
  TQueryPlan plan = FGraph.Plan();
  plan.AddLine("WHERE Clause Execution");
  plan.AddLine("----------------------");
  plan.AddBlank();
  WriteConditionNotes(plan, where);
}

void TWherePlacement::PlaceWhere(int Pass) {
  if (TExpToken* where = FGraph.Data().FWhereExpressionTokens.get()) PlaceNode(where, Pass);
}

// Descends only as far as needed: a node over one table is placed whole, whatever operators it
// holds. So t.a = 1 AND t.b = 2 stays one condition on t, while t.a = 1 AND u.b = 2 is split and
// each side is placed on its own table.
void TWherePlacement::PlaceNode(TExpToken* Node, int Pass) {
  std::string set;
  const bool spans = FGraph.TableSet(Node, set);
  // Aliases in the set are separated by ';', so finding one means that several tables are named.
  const bool many = set.find(';') != std::string::npos;
  if (!spans && !many) {
    // A condition that names no table, such as 1 = 0, is put on the master table.
    TSourceTable* table = set.empty() ? FGraph.Data().MasterSourceTable() : FGraph.TableByAlias(set);
    if (!table)
      FQuery.Statement().ExecuteError("Internal error: table correlation name " + set + " referenced in WHERE clause is " +
                                      "not defined in the FROM clause");
    PlaceCondition(Node, table, Pass);
    return;
  }
  if (IsAndOrToken(Node) && Node->TokenOperator() == eoAND) {
    PlaceNode(Node->LeftExpToken(), Pass);
    PlaceNode(Node->RightExpToken(), Pass);
    return;
  }
  // Reached by a condition over several tables that is not an AND, for example an OR between
  // columns of two tables; it cannot become a filter on one cursor.
  FQuery.Statement().ExecuteError("Internal error: table filter error");
}

// The filter is added without being activated, which lets PlaceCondition read its cost first and
// drop it again by its handle.
int32_t TWherePlacement::AddConditionFilter(TExpToken* Condition, TSourceTable* Table) {
  TDataCursor& cursor = FGraph.CursorOf(Table);
  TExpToken* tree = FGraph.BuildTableFilter(Condition, Table);
  return cursor.AddFilter(nullptr, nullptr, tree, true, nullptr, false, true, false, true);
}

void TWherePlacement::ActivateConditionFilter(TExpToken* Condition, TSourceTable* Table, int32_t Handle) {
  TDataCursor& cursor = FGraph.CursorOf(Table);
  TFilter* filter = cursor.FindFilter(Handle);
  const TExpToken* tokens = filter->FilterTokens();
  const int64_t cost = tokens ? tokens->OptimizeCost() : 0;
  const int64_t rows = tokens ? tokens->OptimizeCount() : 0;
  // This total is the bar that pass 2 measures further filters against. FWhereCostSet tells a
  // total of 0 from no filter having been activated yet.
  FGraph.FTotalWhereCost += cost;
  FGraph.FWhereCostSet = true;
  TQueryPlan plan = FGraph.Plan();
  WriteExpression(plan, Condition);
  plan.AddLine(std::string(filter->Rewritten() ? "has been rewritten and is " : "is ") +
               OptimizeLevelText(filter->OptimizeLevel()) + ", covers " + std::to_string(rows) +
               " rows or index keys, costs " + std::to_string(cost) + " bytes, and will be applied " + "to the " +
               TableText(Table) + " before any joins");
  plan.AddBlank();
  cursor.ActivateFilter(Handle);
}

void TWherePlacement::AddTempScan(TExpToken* Condition, TSourceTable* Table, bool OuterJoin) {
  // The tree is taken out of its owner while the condition is appended, because the append can
  // give it a new root, as it must when the tree is still empty. The condition is copied since the
  // original node remains part of the WHERE tree.
  TExpToken* tree = FGraph.FTempScanExpressionTokens.release();
  AppendAndCondition(tree, CopyExpTokenTree(Condition));
  FGraph.FTempScanExpressionTokens.reset(tree);
  FGraph.FHasTempScanExpressions = true;
  TQueryPlan plan = FGraph.Plan();
  WriteExpression(plan, Condition);
  if (OuterJoin) {
    plan.AddLine("will be applied to each candidate row in the result set as the result set is generated due to the " +
                 TableText(Table) + " being the target of an OUTER join");
  } else {
    plan.AddLine(std::string("is ") + OptimizeLevelText(olNone) + " and will be applied to each candidate row in the " +
                 TableText(Table) + " as the result set is generated");
  }
  plan.AddBlank();
}

void TWherePlacement::PlaceCondition(TExpToken* Condition, TSourceTable* Table, int Pass) {
  // Conditions are known by the address of their node, so pass 2 passes over what pass 1 has
  // placed.
  if (FGraph.FPlacedConditions.count(Condition)) return;
  // For these two kinds of result the condition becomes an active filter at once, whatever its
  // optimize level; cost and joins are not considered and no temporary scan is used.
  if (FQuery.FLiveResult || FQuery.FSimpleFunctionResult) {
    FGraph.FPlacedConditions.insert(Condition);
    ActivateConditionFilter(Condition, Table, AddConditionFilter(Condition, Table));
    return;
  }
  // This tree serves only to rate the condition and is freed on return; AddConditionFilter builds
  // another one for the cursor.
  TExpTokenTreePtr rated(FGraph.BuildTableFilter(Condition, Table));
  TFilterOptimizer optimizer(FGraph.CursorOf(Table).FilterHost());
  const TOptimizeLevel level = rated ? optimizer.GetExpressionOptimizeLevel(rated.get(), false) : olNone;
  const bool joined = FGraph.Data().FJoinedResult;
  if (level != olNone) {
    if (Pass != 1) return;
    FGraph.FPlacedConditions.insert(Condition);
    // Filtering the target of an outer join before the join would turn its excluded rows into
    // unmatched ones, and the outer row would still appear with NULLs. Testing the joined row
    // instead removes it, as WHERE requires.
    if (joined && FGraph.BelowOuterJoin(Table)) {
      AddTempScan(Condition, Table, true);
    } else {
      ActivateConditionFilter(Condition, Table, AddConditionFilter(Condition, Table));
    }
    return;
  }
  if (Pass != 2) return;
  FGraph.FPlacedConditions.insert(Condition);
  if (!joined) {
    AddTempScan(Condition, Table, false);
    return;
  }
  if (FGraph.BelowOuterJoin(Table)) {
    AddTempScan(Condition, Table, true);
    return;
  }
  const int32_t handle = AddConditionFilter(Condition, Table);
  TDataCursor& cursor = FGraph.CursorOf(Table);
  const TExpToken* tokens = cursor.FindFilter(handle)->FilterTokens();
  const int64_t cost = tokens ? tokens->OptimizeCost() : 0;
  // With a total of 4,000 bytes so far, a filter costing 10,000 is dropped and its condition
  // tested row by row, while one costing 3,000 is activated and raises the total to 7,000. When no
  // filter has been activated yet, the first is taken at any cost and sets the bar.
  if (FGraph.FWhereCostSet && cost > FGraph.FTotalWhereCost) {
    cursor.DropFilter(handle);
    AddTempScan(Condition, Table, false);
    return;
  }
  ActivateConditionFilter(Condition, Table, handle);
}

// --- Join ordering ----------------------------------------------------------------

TOptimizeLevel TWherePlacement::RateJoins() {
  // Joins without conditions are passed over, so a statement in which no join has one rates as
  // olFull.
  TOptimizeLevel combined = olFull;
  for (auto& s : FGraph.Data().FSourceTables)
    for (auto& j : s->FJoins) {
      if (!j->FJoinTokens) continue;
      j->FJoinOptimizeLevel = FGraph.JoinFilterLevel(*j, j->FJoinTokens.get(), FGraph.Data().FJoinOptimizeCosts);
      combined = TFilterOptimizer::EvaluateAndOptimizeLevels(combined, j->FJoinOptimizeLevel);
    }
  return combined;
}

// Picks the table with the fewest records among those that may take over as driver, or null when
// none is smaller than the present one. It changes nothing itself; OrderJoins does the re-rooting.
TSourceTable* TWherePlacement::SmallerDriver() {
  TDataQuery& query = FGraph.Data();
  if (query.FNoJoinOptimizations || query.FQueryType != qtSelect) return nullptr;
  // Conditions over a third table are positioned by the declared order.
  if (!FGraph.FSubtreeConditions.empty()) return nullptr;
  for (const auto& s : query.FSourceTables) {
    if (s->FJoinScanTokens) return nullptr;
    for (const auto& j : s->FJoins)
      if (FGraph.JoinReadsOtherTables(*j)) return nullptr;
  }
  TSourceTable* driver = query.MasterSourceTable();
  TSourceTable* best = nullptr;
  int32_t best_count = 0;
  for (const auto& s : query.FSourceTables) {
    TSourceTable* t = s.get();
    if (t == driver) continue;
    // Holds the candidates already tried in this ordering; without the check a rejected table
    // would be offered again on each try.
    if (std::find(query.FLastSmallestTable.begin(), query.FLastSmallestTable.end(), t) != query.FLastSmallestTable.end())
      continue;
    const TJoin* parent = FGraph.ParentJoin(t);
    // Only a table reached by an inner join and not below an outer join may become the driver,
    // since moving the target of an outer join to the front would change which rows are kept.
    if (!parent || parent->FJoinType != jtInner || FGraph.BelowOuterJoin(t)) continue;
    const int32_t count = FGraph.CursorOf(t).RecordCount();
    if (!best || count < best_count) {
      best = t;
      best_count = count;
    }
  }
  // The candidate must be strictly smaller: with 500 records in the driver and 200 and 40 in the
  // others, the table of 40 is returned; had the driver 40 as well, the order would stay.
  if (!best || best_count >= FGraph.CursorOf(driver).RecordCount()) return nullptr;
  return best;
}

void TWherePlacement::OrderJoins() {
  TDataQuery& query = FGraph.Data();
  // Tested again here because OrderJoins is public and can be called without PlaceConditions.
  if (!query.FJoinedResult || FQuery.FOrderByExistingIndex) return;
  const TOptimizeLevel first = RateJoins();
  TQueryPlan plan = FGraph.Plan();
  plan.AddLine("Join Ordering");
  plan.AddLine("-------------");
  plan.AddBlank();
  plan.AddLine(FGraph.JoinDescription());
  plan.AddBlank();
  if (!query.FNoJoinOptimizations) {
    plan.AddLine("Optimizer will attempt to re-order the joins to a more optimal order");
    plan.AddLine("Use the NOJOINOPTIMIZE clause at the end of the SQL statement to force the optimizer to leave the "
                 "joins in their declared order");
    plan.AddBlank();
  }
  query.FLastSmallestTable.clear();
  bool tried = false, kept = false;
  const size_t tries = query.FSourceTables.size();
  // Each turn tries the next smallest table and the first acceptable one ends the loop. A table is
  // tried at most once, so the number of tables bounds the tries.
  for (size_t n = 0; n < tries && !kept; ++n) {
    TSourceTable* candidate = SmallerDriver();
    if (!candidate) break;
    tried = true;
    TSourceTable* previous = query.MasterSourceTable();
    FGraph.Reroot(candidate, jtInner);
    FGraph.RenumberByPosition();
    query.FLastSmallestTable.push_back(candidate);
    const TOptimizeLevel now = RateJoins();
    // The new order must not lose index support: from olFull it has to stay olFull, from olPartial
    // it may not fall to olNone, and from olNone anything is accepted.
    const bool not_worse = first == olFull ? now == olFull : first == olPartial ? now != olNone : true;
    if (not_worse && FGraph.JoinConditionsOrdered()) {
      kept = true;
    } else {
      // Puts the earlier driver back, so that the next candidate is compared with it and not with
      // the rejected table.
      FGraph.Reroot(previous, jtInner);
      FGraph.RenumberByPosition();
    }
  }
  if (kept) {
    plan.AddLine("Optimized Join Ordering");
    plan.AddLine("-----------------------");
    plan.AddBlank();
    plan.AddLine(FGraph.JoinDescription());
    plan.AddBlank();
  } else if (!tried && query.FNoJoinOptimizations) {
    plan.AddLine("The joins have not been attempted to be optimized due to the inclusion of the NOJOINOPTIMIZE clause");
    plan.AddBlank();
  } else {
    plan.AddLine("The joins are already in optimal order and cannot be optimized any further");
    plan.AddBlank();
  }
}

// --- Scan conditions ----------------------------------------------------------------

void TWherePlacement::WriteScanSection() {
  // Covers only the scan tree; AddTempScan has already written its own conditions to the plan as
  // it placed them.
  const TExpToken* scan = FGraph.FScanExpressionTokens.get();
  if (!scan) return;
  TQueryPlan plan = FGraph.Plan();
  plan.AddLine("Scan Expression Execution");
  plan.AddLine("-------------------------");
  plan.AddBlank();
  WriteExpression(plan, scan);
  plan.AddLine("is UN-OPTIMIZED and will be applied to each candidate row in the result set as the result set is "
               "generated");
  plan.AddBlank();
}

void TWherePlacement::WriteJoinExecutionSection() {
  if (!FGraph.Data().FJoinedResult) return;
  TQueryPlan plan = FGraph.Plan();
  plan.AddLine("Join Execution");
  plan.AddLine("--------------");
  plan.AddBlank();
  if (FGraph.Data().FJoinOptimizeCosts) {
    plan.AddLine("Costs ARE being taken into account when executing this join");
    plan.AddLine("Remove the JOINOPTIMIZECOSTS clause at the end of the SQL statement to force the optimizer to stop "
                 "considering costs when optimizing this join");
  } else {
    plan.AddLine("Costs ARE NOT being taken into account when executing this join");
    plan.AddLine("Use the JOINOPTIMIZECOSTS clause at the end of the SQL statement to force the optimizer to consider "
                 "costs when optimizing this join");
  }
  plan.AddBlank();
}

bool TWherePlacement::ScanConditionsTrue() {
  // Either tree may be null and then counts as true; the first one that fails settles the row.
  for (TExpToken* condition : {FGraph.FScanExpressionTokens.get(), FGraph.FTempScanExpressionTokens.get()}) {
    if (condition && !FGraph.ConditionHolds(*condition)) return false;
  }
  return true;
}

}  // namespace corvane
