// The filters a join puts on its target's cursor: the target's own columns
// stay columns, everything read from other tables becomes a constant that
// keeps its expression, so that re-evaluating the filter for a new source
// record only recomputes constants and the target's index ranges.
#include "engine/cursor/cursor_filter_host.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter.h"
#include "engine/cursor/filter_optimizer.h"
#include "engine/sql/expression/exp_filter_tree.h"
#include "engine/sql/expression/exp_tree_utils.h"
#include "engine/sql/expression/expression_verifier.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/join_reader.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"

namespace corvane {

namespace {

// Copies one token without its operands: the links are cleared, so that the copy shares no child
// with the original and can be given newly built ones.
TExpTokenTreePtr CopyNodeOnly(const TExpToken* t) {
  TExpTokenTreePtr copy(new TExpToken);
  copy->Copy(*t);
  copy->SetLine(t->Line());
  copy->SetColumn(t->Column());
  copy->SetUpperExpToken(nullptr);
  copy->SetLeftExpToken(nullptr);
  copy->SetRightExpToken(nullptr);
  copy->ArgumentExpTokens().clear();
  return copy;
}

void SetLeft(TExpToken& Node, TExpTokenTreePtr Child) {
  if (Child) Child->SetUpperExpToken(&Node);
  Node.SetLeftExpToken(Child.release());
}

void SetRight(TExpToken& Node, TExpTokenTreePtr Child) {
  if (Child) Child->SetUpperExpToken(&Node);
  Node.SetRightExpToken(Child.release());
}

// Both sides must use the same folding operator: UPPER(a) = UPPER(b) qualifies, UPPER(a) =
// LOWER(b) does not.
bool CaseFoldedColumns(const TExpToken* A, const TExpToken* B) {
  return A && B && TExpressionVerifier::IsCaseFoldedFieldToken(A) && TExpressionVerifier::IsCaseFoldedFieldToken(B) &&
         A->TokenOperator() == B->TokenOperator();
}

}  // namespace

namespace {

// One filter tree under construction for the target of a join.
struct TJoinFilterBuilder {
  TJoinGraph& Graph;
  const TSourceTable* Target;

  void* Client() const { return &Graph.Query(); }
  int32_t Locale() const { return Graph.Data().FLocaleID; }

  bool ReadsTarget(const TExpToken* t) const {
    if (!t) return false;
    if (t->TokenType() == etFIELD) return Graph.TableOf(t) == Target;
    if (ReadsTarget(t->LeftExpToken()) || ReadsTarget(t->RightExpToken())) return true;
    for (const TExpToken* a : t->ArgumentExpTokens())
      if (ReadsTarget(a)) return true;
    return false;
  }

  // The subtree as the target's cursor filters it.
  TExpTokenTreePtr Filter(TExpToken* t) {
    return TExpTokenTreePtr(BuildFilterTokenTree(t, Client(), &TJoinReader::ReadCurrentField, true, false, Locale(),
                                                 Graph.SourceServices()));
  }
  // A constant computed from the subtree now and on every re-evaluation. It
  // keeps the subtree's own type: a value the target's column cannot hold
  // exactly is never truncated into a match.
  TExpTokenTreePtr Constant(TExpToken* t) {
    TExpTokenTreePtr k(EvaluateToConstantToken(*t, *t, nullptr, Locale(), &TJoinReader::ReadCurrentField, Client(),
                                               Graph.SourceServices()));
    // The constant points back at the condition's own tokens, so these must outlive the filter
    // that is re-evaluated from them.
    k->SetParamExpToken(t);
    return k;
  }
  TExpTokenTreePtr FilterOrConstant(TExpToken* t) { return ReadsTarget(t) ? Filter(t) : Constant(t); }

  TExpTokenTreePtr Build(TExpToken* t) {
    if (!t) return nullptr;
    if (IsNotToken(t) && ExpTokenReferencesFields(t->LeftExpToken())) {
      TExpTokenTreePtr node = CopyNodeOnly(t);
      SetLeft(*node, Build(t->LeftExpToken()));
      return node;
    }
    if (IsComparisonToken(t)) return BuildComparison(t);
    // AND, OR and other binary nodes are rebuilt operand by operand, so that each comparison is
    // judged alone. With target b, a.x = b.y AND b.z > 5 hands b.z > 5 to Filter and turns the
    // first part into b.y = constant.
    if (t->TokenType() == etBINARY) {
      TExpTokenTreePtr node = CopyNodeOnly(t);
      SetLeft(*node, Build(t->LeftExpToken()));
      SetRight(*node, Build(t->RightExpToken()));
      return node;
    }
    if (t->TokenType() == etEXTBINARY && t->ArgumentCount() > 0) {
      TExpToken* first = t->GetArgumentExpToken(0);
      // When the first argument reads other tables only, the arguments are decided one by one:
      // a.x, b.y, 3 with target b become constant, column, constant. With a first argument that
      // reads the target, the whole node goes to Filter.
      if (ExpTokenReferencesFields(first) && !ReadsTarget(first)) {
        TExpTokenTreePtr node = CopyNodeOnly(t);
        for (int32_t i = 0; i < t->ArgumentCount(); ++i) {
          TExpToken* a = t->GetArgumentExpToken(i);
          TExpTokenTreePtr built = a ? FilterOrConstant(a) : nullptr;
          if (built) built->SetUpperExpToken(node.get());
          node->SetArgumentExpToken(i, built.release());
        }
        return node;
      }
    }
    return Filter(t);
  }

  // The first column on each side decides which table that side belongs to. For a.x < b.y with
  // target b, the right side is the target's own, so the result is b.y > constant of a.x.
  TExpTokenTreePtr BuildComparison(TExpToken* t) {
    TExpToken* left = t->LeftExpToken();
    TExpToken* right = t->RightExpToken();
    const bool left_columns = ExpTokenReferencesFields(left), right_columns = ExpTokenReferencesFields(right);
    if (!left_columns && !right_columns) return Filter(t);
    if (!left_columns || !right_columns) {
      if (!left_columns) {
        // This turns the condition itself round, not a copy: 5 < b.y becomes b.y > 5. The local
        // pointers are swapped to match.
        MirrorComparisonToken(t);
        std::swap(left, right);
      }
      if (Graph.TableOf(FirstFieldToken(left)) != Target) return BothConstants(t);
      return Filter(t);
    }
    const TSourceTable* L = Graph.TableOf(FirstFieldToken(left));
    const TSourceTable* R = Graph.TableOf(FirstFieldToken(right));
    if (L == Target && R == Target) return Filter(t);
    if (R == Target || L == Target) {
      // The target's side on the left, the other side a constant.
      TExpToken* own = R == Target ? right : left;
      TExpToken* other = R == Target ? left : right;
      TExpTokenTreePtr node = CopyNodeOnly(t);
      // Only the copy gets the mirrored operator, as its operands are set in exchanged order
      // below; the condition stays as written.
      if (R == Target) MirrorComparisonOperator(node.get());
      if (CaseFoldedColumns(own, other)) node->SetCaseInsensitive(true);
      SetLeft(*node, Filter(own));
      SetRight(*node, Constant(other));
      return node;
    }
    return BothConstants(t);
  }

  // Neither side reads the target, so the outcome is the same for each of its records until the
  // constants are computed again.
  TExpTokenTreePtr BothConstants(TExpToken* t) {
    TExpTokenTreePtr node = CopyNodeOnly(t);
    SetLeft(*node, Constant(t->LeftExpToken()));
    SetRight(*node, Constant(t->RightExpToken()));
    return node;
  }
};

}  // namespace

// Returns a tree the caller owns, or null for a null Condition. Building may mirror comparisons
// inside Condition, and the constants refer to it.
TExpToken* TJoinGraph::BuildNextJoinFilter(const TJoin& Join, TExpToken* Condition) {
  TJoinFilterBuilder builder{*this, Join.FTargetTable};
  TExpToken* tree = builder.Build(Condition).release();
  BindFilterFields(tree, Join.FTargetTable);
  return tree;
}

TExpToken* TJoinGraph::BuildTableFilter(TExpToken* Condition, const TSourceTable* Table) {
  TExpToken* tree =
      BuildFilterTokenTree(Condition, &FQuery, &TJoinReader::ReadCurrentField, true, false, Data().FLocaleID,
                           SourceServices());
  BindFilterFields(tree, Table);
  return tree;
}

void TJoinGraph::BindFilterFields(TExpToken* Tree, const TSourceTable* Table) {
  if (!Tree) return;
  // Column positions are translated into the cursor's field numbers, so position 3 may become
  // number 5. Clearing the data source also keeps a second pass from translating the same token
  // twice.
  if (Tree->TokenType() == etFIELD && Tree->DataSource() == Table && Tree->FieldNumber() != 0) {
    Tree->SetFieldNumber(CursorOf(Table).GetPhysicalFieldDefinitionByPos(Tree->FieldNumber())->FieldNum);
    Tree->SetDataSource(nullptr);
    return;
  }
  // Expressions kept behind constants are not visited: their columns keep the position and data
  // source that ReadCurrentField looks up.
  BindFilterFields(Tree->LeftExpToken(), Table);
  BindFilterFields(Tree->RightExpToken(), Table);
  for (TExpToken* a : Tree->ArgumentExpTokens()) BindFilterFields(a, Table);
}

// Builds a trial filter only to have it rated; it is never added to the cursor and is freed on
// return.
TOptimizeLevel TJoinGraph::JoinFilterLevel(const TJoin& Join, TExpToken* Condition, bool CalculateCosts) {
  TExpTokenTreePtr tree(BuildNextJoinFilter(Join, Condition));
  if (!tree) return olNone;
  TFilterOptimizer optimizer(CursorOf(Join.FTargetTable).FilterHost());
  return optimizer.GetExpressionOptimizeLevel(tree.get(), CalculateCosts);
}

void TJoinGraph::ResetExecution() {
  for (auto& s : Data().FSourceTables) {
    for (auto& j : s->FJoins) {
      // Zero means no filter yet, so the next BuildJoinFilter adds one instead of resetting an old
      // handle.
      j->FJoinFilterHandle = 0;
      j->FScanTokensGenerated = false;
    }
    TPreparedSource* source = FQuery.Source(s.get());
    if (source && source->DataCursor && source->DataCursor->IsOpen()) source->DataCursor->DropFilter(0);
  }
  FTempScanExpressionTokens.reset();
  FHasTempScanExpressions = false;
  FEarlyScanConditions.clear();
  FTotalWhereCost = 0;
  FWhereCostSet = false;
  FPlacedConditions.clear();
  FReadStates.clear();
  FSubSelectFilterHandle = 0;
  // Direct sub-queries forget their filters as well, so the next BuildSubSelectFilter builds
  // against the result table then open.
  for (const auto& sub : FQuery.SubQueries()) sub->JoinGraph().FSubSelectFilterHandle = 0;
}

}  // namespace corvane
