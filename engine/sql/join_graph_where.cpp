// Moving conditions between the WHERE clause, the joins and the scan
// conditions: WHERE extraction, and the reduction of join conditions to what
// a join filter on the target can serve.
#include <string>

#include "engine/sql/expression/exp_tree_utils.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"

namespace corvane {

namespace {

// Frees one node whose children were moved elsewhere.
void FreeShell(TExpToken* Node) {
  Node->SetLeftExpToken(nullptr);
  Node->SetRightExpToken(nullptr);
  Node->ArgumentExpTokens().clear();
  FreeExpTokenTree(Node);
}

// Takes the node out of its slot.
TExpToken* Detach(TExpToken*& Slot) {
  TExpToken* node = Slot;
  Slot = nullptr;
  if (node) node->SetUpperExpToken(nullptr);
  return node;
}

bool HasColumns(const TExpToken* t) { return ExpTokenReferencesFields(t); }

// Walks both operands of an AND or OR with Walk and closes the tree up: an
// operand taken out is replaced by the other; both taken out take the node.
template <typename TWalk>
bool WalkBoth(TExpToken*& Slot, TWalk&& Walk) {
  TExpToken* node = Slot;
  TExpToken* left = node->LeftExpToken();
  TExpToken* right = node->RightExpToken();
  const bool left_taken = Walk(left);
  const bool right_taken = Walk(right);
  node->SetLeftExpToken(left);
  node->SetRightExpToken(right);
  if (left) left->SetUpperExpToken(node);
  if (right) right->SetUpperExpToken(node);
  if (!left_taken && !right_taken) return false;
  TExpToken* upper = node->UpperExpToken();
  TExpToken* rest = left_taken ? right : left;
  FreeShell(node);
  Slot = rest;
  if (rest) {
    rest->SetUpperExpToken(upper);
    return false;
  }
  return true;
}

}  // namespace

void TJoinGraph::AddScanCondition(TExpToken* Condition) {
  TExpToken* tree = FScanExpressionTokens.release();
  AppendAndCondition(tree, Condition);
  FScanExpressionTokens.reset(tree);
  FHasScanExpressions = true;
  Data().FJoinedResult = true;
}

// --- WHERE extraction ---------------------------------------------------------

void TJoinGraph::ExtractWhere() {
  TDataQuery& query = Data();
  if (!query.FWhereExpressionTokens) return;
  TExpToken* root = query.FWhereExpressionTokens.release();
  try {
    ExtractNode(root);
  } catch (...) {
    query.FWhereExpressionTokens.reset(root);
    throw;
  }
  if (root) root->SetUpperExpToken(nullptr);
  query.FWhereExpressionTokens.reset(root);
}

bool TJoinGraph::ExtractNode(TExpToken*& Slot) {
  TExpToken* t = Slot;
  if (!t) return false;
  std::string set;
  if (IsNotToken(t)) {
    TExpToken* operand = t->LeftExpToken();
    if (TableSet(operand, set) || JoinsTables(operand)) {
      AddScanCondition(Detach(Slot));
      return true;
    }
    return false;  // a condition on one table: placed as a whole
  }
  if (IsAndOrToken(t)) {
    if (t->TokenOperator() == eoOR && (TableSet(t, set) || JoinsTables(t))) {
      AddScanCondition(Detach(Slot));
      return true;
    }
    return WalkBoth(Slot, [this](TExpToken*& s) { return ExtractNode(s); });
  }
  if (IsComparisonToken(t)) {
    if (HasColumns(t->LeftExpToken()) && HasColumns(t->RightExpToken())) return ExtractComparison(Slot);
    if (!HasColumns(t->LeftExpToken()) && HasColumns(t->RightExpToken())) MirrorComparisonToken(t);
  }
  if (TableSet(t, set)) {
    AddScanCondition(Detach(Slot));
    return true;
  }
  return false;
}

bool TJoinGraph::ExtractComparison(TExpToken*& Slot) {
  TExpToken* t = Slot;
  std::string left_set, right_set;
  const bool left_spans = TableSet(t->LeftExpToken(), left_set);
  const bool right_spans = TableSet(t->RightExpToken(), right_set);
  auto scan = [&] {
    AddScanCondition(Detach(Slot));
    return true;
  };
  if (left_spans || right_spans) return scan();
  if (left_set.empty() || right_set.empty()) return false;
  TSourceTable* S = TableByAlias(left_set);
  TSourceTable* T = TableByAlias(right_set);
  if (S == T && S) return false;
  if (!S || !T)
    FQuery.Statement().ExpressionVerifier().GeneralError(
        "Internal error: cannot validate table correlation names involved in join", t);
  auto exchange = [&] {
    MirrorComparisonToken(t);
    std::swap(S, T);
  };
  auto join = [&] {
    const TExpToken* right = t->RightExpToken();
    if (right->TokenType() != etFIELD && ExpTokenContainsConstants(right)) return scan();
    // A target always stands after its source in the join order.
    if (T->FJoinOrder <= S->FJoinOrder) {
      T->FJoinOrder = uint16_t(S->FJoinOrder + 1);
      BumpJoinOrders(T);
    }
    AddJoin(S, jtInner, Detach(Slot), T);
    Data().FJoinedResult = true;
    return true;
  };
  if (T->FJoinOrder < S->FJoinOrder) exchange();
  if (HasJoinOfType(S, T, jtInner)) return join();
  if (HasJoinOfType(S, T, jtLeftOuter) || HasJoinOfType(T, S, jtLeftOuter)) return scan();
  if (HasJoinOfType(T, S, jtInner)) {
    exchange();
    return join();
  }
  if (!IsInnerTarget(T)) return join();
  if (Reaches(S, T)) return scan();
  // Both are inner targets: two components join once one is re-rooted at
  // its compared table; within one component the equality closes a cycle.
  if (IsInnerTarget(S)) return JoinComponents(S, T, t) ? join() : scan();
  // The driving table of a data change keeps its place: the condition is
  // tested on every candidate row instead.
  if (Data().FQueryType != qtSelect && S->FJoinOrder == 1) return scan();
  exchange();
  T->FJoinOrder = uint16_t(S->FJoinOrder + 1);
  BumpJoinOrders(T);
  return join();
}

// --- Join conditions --------------------------------------------------------------

void TJoinGraph::VerifyJoins() {
  for (auto& s : Data().FSourceTables)
    for (auto& j : s->FJoins)
      if (j->FJoinTokens) FQuery.Verify(j->FJoinTokens.get(), TPreparedQuery::TBinder::bdSource, true, true);
}

void TJoinGraph::ReduceJoins() {
  for (auto& s : Data().FSourceTables) {
    for (auto& j : s->FJoins) {
      if (!j->FJoinTokens) continue;
      TExpToken* root = j->FJoinTokens.release();
      try {
        ReduceNode(*j, root, false);
      } catch (...) {
        j->FJoinTokens.reset(root);
        throw;
      }
      if (root) root->SetUpperExpToken(nullptr);
      j->FJoinTokens.reset(root);
    }
  }
}

bool TJoinGraph::ReduceNode(TJoin& Join, TExpToken*& Slot, bool InsideOr) {
  TExpToken* t = Slot;
  if (!t) return false;
  TSourceTable* target = Join.FTargetTable;
  auto to_join_scan = [&] {
    TExpToken* tree = target->FJoinScanTokens.release();
    AppendAndCondition(tree, Detach(Slot));
    target->FJoinScanTokens.reset(tree);
    return true;
  };
  if (!InsideOr && ReadsBelow(target, t)) {
    if (IsAndOrToken(t) && t->TokenOperator() == eoAND)
      return WalkBoth(Slot, [&](TExpToken*& s) { return ReduceNode(Join, s, InsideOr); });
    TExpTokenTreePtr& below = FSubtreeConditions[&Join];
    TExpToken* tree = below.release();
    AppendAndCondition(tree, Detach(Slot));
    below.reset(tree);
    return true;
  }
  if (IsComparisonToken(t) && !HasColumns(t->LeftExpToken()) && HasColumns(t->RightExpToken()))
    MirrorComparisonToken(t);
  std::string set;
  const bool spans = TableSet(t, set);
  const bool many = set.find(';') != std::string::npos;
  if (IsNotToken(t) && (spans || many)) return to_join_scan();
  if (IsAndOrToken(t) && JoinsTables(t)) {
    const bool inside_or = InsideOr || t->TokenOperator() == eoOR;
    return WalkBoth(Slot, [&](TExpToken*& s) { return ReduceNode(Join, s, inside_or); });
  }
  if (spans) return to_join_scan();
  if (set.empty() || many) return false;
  // Below a LEFT OUTER join a WHERE condition would drop the blank rows the
  // outer join keeps: the part stays in the inner join there.
  if (Join.FJoinType == jtInner && !InsideOr && !BelowOuterJoin(target)) {
    TExpToken* where = Data().FWhereExpressionTokens.release();
    AppendAndCondition(where, Detach(Slot));
    Data().FWhereExpressionTokens.reset(where);
    Data().FHasWhereExpression = true;
    return true;
  }
  if (Join.FJoinType == jtLeftOuter && !InsideOr && JoinFilterLevel(Join, t, false) == olNone)
    return to_join_scan();
  return false;
}

}  // namespace corvane
