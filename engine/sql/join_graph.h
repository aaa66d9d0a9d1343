// TJoinGraph: the tree of source tables of one prepared query and the
// conditions that go with it. A statement over several tables is read as a
// tree: the driving table (the first of FSourceTables) in its own order, and
// below it every join target positioned through a filter on its cursor.
//
// Preparation builds the tree, in this order (query_preparation.cpp):
//   LinkTables            a cartesian link from each table to the next
//   AttachJoinClauses     JOIN ... ON conditions become typed joins
//   RerootRightOuterJoins RIGHT OUTER joins become LEFT OUTER ones
//   ExtractWhere          WHERE comparisons between two tables become inner
//                         joins, multi-table conditions scan conditions
//   SortTables            table list by join order, renumbered 1, 2, ...
//   PruneLinks            cartesian links made redundant are removed
//   VerifyJoins, ReduceJoins, ExtractWhere again (when joined)
// Execution places the WHERE conditions and orders the joins
// (TWherePlacement) and reads rows (TJoinReader through TQueryRows); the
// execution state of both lives here so that it survives between calls.
//
// The graph belongs to one TPreparedQuery; one thread at a time, the
// statement's.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sql/expression/exp_token_tree.h"
#include "engine/sql/query_plan.h"
#include "engine/sql/sql_statement_model.h"

namespace corvane {

class TDataCursor;
class TDataQuery;
class TExpSourceServices;
class TPreparedQuery;
struct TPreparedSource;

// Reading state of one source table.
struct TSourceReadState {
  bool BeginOfTable = false;
  bool EndOfTable = false;
};

class TJoinGraph {
 public:
  explicit TJoinGraph(TPreparedQuery& Query);
  ~TJoinGraph();
  TJoinGraph(const TJoinGraph&) = delete;
  TJoinGraph& operator=(const TJoinGraph&) = delete;

  // --- Preparation (raise 11949 at the offending token) ---
  void LinkTables();
  void AttachJoinClauses();
  void RerootRightOuterJoins();
  // REQUIRES: the WHERE condition is verified (its columns bound).
  void ExtractWhere();
  void VerifyJoins();
  void ReduceJoins();
  void SortTables();
  void PruneLinks();
  // Replaces the cartesian links by a chain of the components' roots when
  // they do not make one tree of all tables below the driving table, or
  // when scan conditions between components want another chain order.
  void LinkComponents();

  // --- Tree services shared with execution ---
  // Makes Table the root of its tree by reversing the joins above it, the
  // nearest of type Wanted first (RIGHT OUTER: then inner; then cartesian).
  void Reroot(TSourceTable* Table, TJoinType Wanted);
  // FJoinOrder := position in the table list (1-based).
  void RenumberByPosition();
  // The typed join or link whose target is Table, or nullptr.
  TJoin* ParentJoin(const TSourceTable* Table) const;
  // Table or a table above it along inner joins is the target of a LEFT
  // OUTER join.
  bool BelowOuterJoin(const TSourceTable* Table) const;
  // Every join condition reads only tables whose join order is at most its
  // target's.
  bool JoinConditionsOrdered() const;
  // The join description of the plan ("The driver table is the ...").
  std::string JoinDescription() const;
  // The source table of this query a column token is bound to, or nullptr
  // (a column of another query, or no column).
  TSourceTable* TableOf(const TExpToken* Token) const;
  TSourceTable* TableByAlias(const std::string& Alias) const;

  // --- Table sets (correlation names joined by ";") ---
  // The tables Tree references; true when it spans tables.
  bool TableSet(const TExpToken* Tree, std::string& Set) const;
  // Tree joins two tables (see the rules in join_graph.cpp).
  bool JoinsTables(const TExpToken* Tree) const;

  // --- Join filters (join_graph_filters.cpp) ---
  // A new filter tree for Join's target from Condition: the columns of other
  // tables become constants that keep their expression (re-evaluated on
  // ResetFilter from the tables' current records).
  TExpToken* BuildNextJoinFilter(const TJoin& Join, TExpToken* Condition);
  // A filter tree over Table's cursor (Condition copied for filtering): its
  // columns of Table read the cursor's physical field numbers.
  TExpToken* BuildTableFilter(TExpToken* Condition, const TSourceTable* Table);
  // Columns of Table in a filter tree (not their constants' expressions)
  // take the cursor's physical field numbers and lose their binding.
  void BindFilterFields(TExpToken* Tree, const TSourceTable* Table);
  // The optimisation level of Condition as a join filter on Join's target.
  TOptimizeLevel JoinFilterLevel(const TJoin& Join, TExpToken* Condition, bool CalculateCosts);
  TDataCursor& CursorOf(const TSourceTable* Table) const;
  TPreparedSource& SourceOf(const TSourceTable* Table) const;

  // --- Sub-selects (join_graph_subselect.cpp) ---
  // The services the evaluator needs for this query's conditions: IN and
  // NOT IN with a sub-select filter the sub-query's result table for the
  // current outer value (BuildSubSelectFilter).
  TExpSourceServices* SourceServices();
  // Positions this (sub-)query's result table on the rows whose result
  // column equals the value of InToken's outer expression; true when a row
  // matches. REQUIRES: this query's result table is filled.
  bool BuildSubSelectFilter(TExpToken& InToken);

  // Condition evaluated on the sources' current records: true only for a
  // non-NULL true result.
  bool ConditionHolds(TExpToken& Condition);

  // --- Execution state ---
  // Drops every filter of every source cursor, clears the join filter
  // handles, re-arms the plan notes and forgets the temporary scan
  // conditions and the WHERE costs of an earlier execution.
  void ResetExecution();
  // Join's condition reads tables other than its source and target.
  bool JoinReadsOtherTables(const TJoin& Join) const;

  // The statement's plan writer (writes nothing unless a plan is wanted).
  TQueryPlan Plan() const;
  TPreparedQuery& Query() const { return FQuery; }
  TDataQuery& Data() const;

  TExpTokenTreePtr FScanExpressionTokens;
  TExpTokenTreePtr FTempScanExpressionTokens;
  bool FHasScanExpressions = false;
  bool FHasTempScanExpressions = false;
  int64_t FTotalWhereCost = 0;
  bool FWhereCostSet = false;
  // WHERE conditions already turned into a filter or temporary scan.
  std::set<const TExpToken*> FPlacedConditions;
  std::unordered_map<const TSourceTable*, TSourceReadState> FReadStates;
  int32_t FSubSelectFilterHandle = 0;
  // Conjuncts of the scan and temporary scan conditions, by the table read
  // last (depth first from the driving table) among those they read, when
  // all the others are above it: each is tested as soon as that table
  // stands on a record, so that a row it fails is not completed below it.
  // Only tables not below a LEFT OUTER join get them, and no conjunct with
  // a sub-select. The whole conditions are still tested on each complete
  // row.
  std::unordered_map<const TSourceTable*, std::vector<TExpToken*>> FEarlyScanConditions;
  // REQUIRES: the tree is final for this execution (after join ordering).
  void PlaceEarlyScanConditions();
  // Parts of a join's condition that read tables below its target (after a
  // RIGHT OUTER join was re-rooted over a join of several tables): tested
  // once the target's whole subtree is positioned.
  std::unordered_map<const TJoin*, TExpTokenTreePtr> FSubtreeConditions;

 private:
  // AND-s Condition onto the scan conditions (taking it).
  void AddScanCondition(TExpToken* Condition);
  // A typed join of Type from Source to Target with Condition (taken),
  // merged into a cartesian link or a join of the same type between them.
  void AddJoin(TSourceTable* Source, TJoinType Type, TExpToken* Condition, TSourceTable* Target);
  TSourceTable* FindJoinSource(TExpToken* Condition, TSourceTable* Target);
  bool CheckJoinColumns(const TExpToken* Tree, const TSourceTable* Target) const;
  // Extraction of one node; Slot owns it. True when it was taken out.
  bool ExtractNode(TExpToken*& Slot);
  bool ExtractComparison(TExpToken*& Slot);
  bool ReduceNode(TJoin& Join, TExpToken*& Slot, bool InsideOr);
  void BumpJoinOrders(TSourceTable* Table);
  bool Reaches(const TSourceTable* From, const TSourceTable* To) const;
  // --- Components of the typed joins (join_graph_components.cpp) ---
  TJoin* TypedParent(const TSourceTable* Table) const;
  // The table above Table that no typed join targets.
  TSourceTable* ComponentRoot(TSourceTable* Table) const;
  // Makes Table the root of its component by reversing the inner joins
  // above it; false, changing nothing, when one of them is not an inner
  // join of its two tables alone or the driving table of a data change
  // would lose its place.
  bool RerootComponent(TSourceTable* Table);
  // S and T, both inner targets, lie in different components: one is
  // re-rooted so that an inner join S -> T can follow (S and T exchange,
  // and Comparison is mirrored, when it is S's component). False when they
  // share a component or neither can be re-rooted.
  bool JoinComponents(TSourceTable*& S, TSourceTable*& T, TExpToken* Comparison);
  // Every table is reached exactly once from the driving table, and no
  // cartesian link hangs below a LEFT OUTER join.
  bool LinksFormTree() const;
  // The order in which to chain the components' Roots: the first stays;
  // then, before the next in list order, one that completes a scan
  // conjunct over the components already chained, so that the conjunct is
  // tested before the next cross product rather than after it.
  std::vector<TSourceTable*> ChainOrder(const std::vector<TSourceTable*>& Roots) const;
  // Tree reads a table joined (through any join) below Table.
  bool ReadsBelow(const TSourceTable* Table, const TExpToken* Tree) const;
  bool HasJoinOfType(const TSourceTable* Source, const TSourceTable* Target, TJoinType Type) const;
  bool IsInnerTarget(const TSourceTable* Table) const;
  size_t Position(const TSourceTable* Table) const;
  void MoveInFront(TSourceTable* Table, TSourceTable* Before);

  TPreparedQuery& FQuery;
  std::unique_ptr<TExpSourceServices> FSourceServices;
};

// AND/OR, NOT and comparisons of condition trees.
bool IsComparisonToken(const TExpToken* Token);
bool IsAndOrToken(const TExpToken* Token);
bool IsNotToken(const TExpToken* Token);
// "UN-OPTIMIZED", "PARTIALLY-OPTIMIZED" or "OPTIMIZED".
const char* OptimizeLevelText(TOptimizeLevel Level);
// The plan notes a condition holding TEXTSEARCH() or NOT needs, each
// followed by a blank line.
void WriteConditionNotes(TQueryPlan& Plan, const TExpToken* Condition);
// Mirrors every comparison with columns on both sides (the join's tables
// exchange sides).
void FlipJoinTokens(TExpToken* Tree);

}  // namespace corvane
