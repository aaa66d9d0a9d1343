// The typed joins (inner and LEFT OUTER) split the source tables into
// components, each a tree with a root that no typed join targets. A WHERE
// equality between two components joins them, after re-rooting one at the
// compared table; the cartesian links chain the roots so that every table
// is read exactly once below the driving table.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/sql/expression/exp_tree_utils.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/prepared_query.h"

namespace corvane {

namespace {

void CollectConjuncts(TExpToken* Tree, std::vector<TExpToken*>& Conjuncts) {
  if (!Tree) return;
  if (IsAndOrToken(Tree) && Tree->TokenOperator() == eoAND) {
    CollectConjuncts(Tree->LeftExpToken(), Conjuncts);
    CollectConjuncts(Tree->RightExpToken(), Conjuncts);
    return;
  }
  Conjuncts.push_back(Tree);
}

}  // namespace

TJoin* TJoinGraph::TypedParent(const TSourceTable* Table) const {
  for (const auto& s : Data().FSourceTables)
    for (const auto& j : s->FJoins)
      if (j->FTargetTable == Table && j->FJoinType != jtNone) return j.get();
  return nullptr;
}

TSourceTable* TJoinGraph::ComponentRoot(TSourceTable* Table) const {
  for (size_t guard = 0; guard <= Data().FSourceTables.size(); ++guard) {
    const TJoin* parent = TypedParent(Table);
    if (!parent) return Table;
    Table = parent->FSourceTable;
  }
  return nullptr;  // a cycle: never built
}

bool TJoinGraph::RerootComponent(TSourceTable* Table) {
  // The joins from the root down to Table, which all must be inner joins
  // between their two tables only, so that reversing them keeps the rows,
  // and carry no conditions placed for the order as it is (on a target's
  // rows or on a join's subtree).
  std::vector<TJoin*> path;
  for (TJoin* parent = TypedParent(Table); parent; parent = TypedParent(parent->FSourceTable)) {
    if (parent->FJoinType != jtInner || JoinReadsOtherTables(*parent) || parent->FTargetTable->FJoinScanTokens ||
        FSubtreeConditions.count(parent) || path.size() > Data().FSourceTables.size())
      return false;
    path.push_back(parent);
  }
  if (Data().FQueryType != qtSelect && !path.empty() && path.back()->FSourceTable == Data().MasterSourceTable())
    return false;
  for (TJoin* join : path) {
    TSourceTable* source = join->FSourceTable;
    TSourceTable* target = join->FTargetTable;
    auto it = std::find_if(source->FJoins.begin(), source->FJoins.end(),
                           [&](const auto& j) { return j.get() == join; });
    std::unique_ptr<TJoin> held = std::move(*it);
    source->FJoins.erase(it);
    // A cartesian link the other way is replaced by the reversed join.
    auto link = std::find_if(target->FJoins.begin(), target->FJoins.end(), [&](const auto& j) {
      return j->FTargetTable == source && j->FJoinType == jtNone && !j->FJoinTokens;
    });
    if (link != target->FJoins.end()) target->FJoins.erase(link);
    held->FSourceTable = target;
    held->FTargetTable = source;
    FlipJoinTokens(held->FJoinTokens.get());
    target->FJoins.insert(target->FJoins.begin(), std::move(held));
  }
  return true;
}

bool TJoinGraph::JoinComponents(TSourceTable*& S, TSourceTable*& T, TExpToken* Comparison) {
  TSourceTable* s_root = ComponentRoot(S);
  TSourceTable* t_root = ComponentRoot(T);
  if (!s_root || !t_root || s_root == t_root) return false;
  if (!RerootComponent(T)) {
    if (!RerootComponent(S)) return false;
    MirrorComparisonToken(Comparison);
    std::swap(S, T);
  }
  if (T == Data().MasterSourceTable() && Data().FQueryType != qtSelect) return false;
  // The tables that were above T are below it now.
  if (T->FJoinOrder <= S->FJoinOrder) T->FJoinOrder = uint16_t(S->FJoinOrder + 1);
  BumpJoinOrders(T);
  return true;
}

bool TJoinGraph::LinksFormTree() const {
  const auto& list = Data().FSourceTables;
  std::vector<const TSourceTable*> seen;
  std::vector<const TSourceTable*> stack = {list.front().get()};
  while (!stack.empty()) {
    const TSourceTable* t = stack.back();
    stack.pop_back();
    if (std::find(seen.begin(), seen.end(), t) != seen.end()) return false;
    seen.push_back(t);
    for (const auto& j : t->FJoins) {
      // Below a LEFT OUTER join a link would read NULLs where the join finds
      // nothing, instead of the linked table's rows.
      if (j->FJoinType == jtNone && BelowOuterJoin(t)) return false;
      stack.push_back(j->FTargetTable);
    }
  }
  return seen.size() == list.size();
}

std::vector<TSourceTable*> TJoinGraph::ChainOrder(const std::vector<TSourceTable*>& Roots) const {
  // The components each scan conjunct over two or more of them reads.
  std::vector<TExpToken*> conjuncts;
  CollectConjuncts(FScanExpressionTokens.get(), conjuncts);
  std::vector<std::vector<TSourceTable*>> reads;
  for (const TExpToken* conjunct : conjuncts) {
    std::vector<TSourceTable*> components;
    std::vector<const TExpToken*> stack = {conjunct};
    while (!stack.empty()) {
      const TExpToken* t = stack.back();
      stack.pop_back();
      if (!t) continue;
      if (TSourceTable* table = TableOf(t)) {
        TSourceTable* root = ComponentRoot(table);
        if (root && std::find(components.begin(), components.end(), root) == components.end())
          components.push_back(root);
      }
      stack.push_back(t->LeftExpToken());
      stack.push_back(t->RightExpToken());
      for (const TExpToken* a : t->ArgumentExpTokens()) stack.push_back(a);
    }
    if (components.size() > 1) reads.push_back(std::move(components));
  }
  if (reads.empty() || Roots.empty()) return Roots;
  std::vector<TSourceTable*> chain = {Roots.front()};
  std::vector<TSourceTable*> rest(Roots.begin() + 1, Roots.end());
  auto chosen = [&](TSourceTable* r) { return std::find(chain.begin(), chain.end(), r) != chain.end(); };
  auto completes = [&](TSourceTable* r) {
    for (const auto& set : reads)
      if (std::find(set.begin(), set.end(), r) != set.end() &&
          std::all_of(set.begin(), set.end(), [&](TSourceTable* c) { return c == r || chosen(c); }))
        return true;
    return false;
  };
  while (!rest.empty()) {
    auto next = std::find_if(rest.begin(), rest.end(), completes);
    if (next == rest.end()) next = rest.begin();
    chain.push_back(*next);
    rest.erase(next);
  }
  return chain;
}

void TJoinGraph::LinkComponents() {
  auto& list = Data().FSourceTables;
  if (list.size() < 2 || TypedParent(list.front().get())) return;
  std::vector<TSourceTable*> roots;
  for (auto& t : list)
    if (!TypedParent(t.get())) roots.push_back(t.get());
  const std::vector<TSourceTable*> chain = ChainOrder(roots);
  if (chain == roots && LinksFormTree()) return;
  for (auto& t : list) {
    auto& joins = t->FJoins;
    joins.erase(std::remove_if(joins.begin(), joins.end(),
                               [](const auto& j) { return j->FJoinType == jtNone && !j->FJoinTokens; }),
                joins.end());
  }
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    chain[i]->FJoins.push_back(std::make_unique<TJoin>(chain[i], chain[i + 1], nullptr, jtNone));
}

namespace {

// The tables of this query Tree reads; false when Tree holds a sub-select,
// which is only tested on complete rows.
bool TablesRead(const TJoinGraph& Graph, const TExpToken* Tree, std::vector<TSourceTable*>& Tables) {
  if (!Tree) return true;
  const TExpOperator op = Tree->TokenOperator();
  if (op == eoSUBIN || op == eoNOTSUBIN || op == eoSUBEXISTS || op == eoNOTSUBEXISTS) return false;
  if (Tree->TokenType() == etFIELD) {
    TSourceTable* table = Graph.TableOf(Tree);
    if (table && std::find(Tables.begin(), Tables.end(), table) == Tables.end()) Tables.push_back(table);
    return true;
  }
  if (!TablesRead(Graph, Tree->LeftExpToken(), Tables) || !TablesRead(Graph, Tree->RightExpToken(), Tables))
    return false;
  for (const TExpToken* a : Tree->ArgumentExpTokens())
    if (!TablesRead(Graph, a, Tables)) return false;
  return true;
}

}  // namespace

void TJoinGraph::PlaceEarlyScanConditions() {
  FEarlyScanConditions.clear();
  TSourceTable* driver = Data().MasterSourceTable();
  if (!driver || Data().FSourceTables.size() < 2) return;
  // Reading order and the table each one is reached from.
  std::unordered_map<const TSourceTable*, size_t> positions;
  std::unordered_map<const TSourceTable*, const TSourceTable*> above;
  std::vector<std::pair<TSourceTable*, const TSourceTable*>> stack = {{driver, nullptr}};
  while (!stack.empty()) {
    const auto [t, from] = stack.back();
    stack.pop_back();
    if (!positions.emplace(t, positions.size()).second) continue;
    above[t] = from;
    for (auto j = t->FJoins.rbegin(); j != t->FJoins.rend(); ++j) stack.emplace_back((*j)->FTargetTable, t);
  }
  std::vector<TExpToken*> conjuncts;
  CollectConjuncts(FScanExpressionTokens.get(), conjuncts);
  CollectConjuncts(FTempScanExpressionTokens.get(), conjuncts);
  for (TExpToken* conjunct : conjuncts) {
    std::vector<TSourceTable*> tables;
    if (!TablesRead(*this, conjunct, tables) || tables.empty()) continue;
    TSourceTable* last = nullptr;
    for (TSourceTable* t : tables)
      if (positions.count(t) && (!last || positions[t] > positions[last])) last = t;
    if (!last || BelowOuterJoin(last)) continue;
    // Only tables on the way down to the last one stay put while its
    // records are read; one of another branch would make a failure here
    // depend on that branch's row.
    std::vector<const TSourceTable*> path;
    for (const TSourceTable* t = last; t; t = above[t]) path.push_back(t);
    const bool on_path = std::all_of(tables.begin(), tables.end(), [&](const TSourceTable* t) {
      return std::find(path.begin(), path.end(), t) != path.end();
    });
    if (on_path) FEarlyScanConditions[last].push_back(conjunct);
  }
}

}  // namespace corvane
