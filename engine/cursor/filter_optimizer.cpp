/*
 * Rates how far the conditions of a filter tree can be answered from index keys, and reorders AND
 * trees so that the better rated condition stands first. GetExpressionOptimizeLevel walks down to
 * the comparisons, ConditionRanges matches those to a column, a constant and an index, and
 * RateAndOr combines the results on the way up. Level, count and cost are stored on the tokens
 * themselves; RewriteExpression reads them there, so a tree has to be rated before it is
 * rewritten. The host's active index is shared state: choosing an index for a condition makes it
 * active, and the cost and key order that follow are read from it.
 */
#include "engine/cursor/filter_optimizer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/expression/exp_tree_utils.h"
#include "engine/expression/expression_verifier.h"
#include "engine/storage/field_value.h"

namespace corvane {

namespace {

bool IsComparisonOperator(TExpOperator Op) {
  return Op == eoEQ || Op == eoNE || Op == eoGT || Op == eoLT || Op == eoGE || Op == eoLE;
}

// The count is clamped because callers pass 64-bit sums and unsigned record counts: two OR sides
// of 1,500,000,000 each are stored as 2,147,483,647 instead of wrapping negative. The cost stays
// 64-bit and is not clamped.
void SetRating(TExpToken* Node, TOptimizeLevel Level, int64_t Count, int64_t Cost) {
  Node->SetOptimizeLevel(Level);
  Node->SetOptimizeCount(int32_t(std::clamp<int64_t>(Count, 0, INT32_MAX)));
  Node->SetOptimizeCost(Cost);
}

}  // namespace

// One usable side is enough for olPartial, since its keys already narrow the records and the other
// condition can be tested on what remains.
TOptimizeLevel TFilterOptimizer::EvaluateAndOptimizeLevels(TOptimizeLevel LeftLevel, TOptimizeLevel RightLevel) {
  if (LeftLevel == olFull && RightLevel == olFull) return olFull;
  if (LeftLevel == olNone && RightLevel == olNone) return olNone;
  return olPartial;
}

// One side rated olNone spoils the whole OR: records that pass only through that side appear in no
// key range, so all records would have to be read anyway.
TOptimizeLevel TFilterOptimizer::EvaluateOrOptimizeLevels(TOptimizeLevel LeftLevel, TOptimizeLevel RightLevel) {
  if (LeftLevel == olFull && RightLevel == olFull) return olFull;
  if (LeftLevel == olNone || RightLevel == olNone) return olNone;
  return olPartial;
}

// A lower cost lets the right token win unless it is olNone while the left is not: against a left
// olFull at 1400, a right olPartial at 900 wins but a right olNone at 900 does not. With equal
// costs, or without costs, the higher level wins. Ties keep the left token, so equally rated
// conditions stay in their written order.
TExpToken* TFilterOptimizer::CompareCosts(TExpToken* LeftToken, TExpToken* RightToken, bool UseCosts) {
  const TOptimizeLevel l = LeftToken->OptimizeLevel(), r = RightToken->OptimizeLevel();
  if (UseCosts && LeftToken->OptimizeCost() != RightToken->OptimizeCost()) {
    if (RightToken->OptimizeCost() < LeftToken->OptimizeCost() && (r != olNone || l == olNone)) return RightToken;
    return LeftToken;
  }
  if ((l == olNone && r != olNone) || (l == olPartial && r == olFull)) return RightToken;
  return LeftToken;
}

// Makes active the index with the smallest key among those whose first key field is FieldNum; on
// equal sizes the lowest position stays. Case sensitivity has to match for string columns only,
// unless AnyIndex is set. On false the active index is unchanged; on true it stays switched for
// the caller, which reads its definition next.
bool TFilterOptimizer::ChangeToIndexForFields(uint16_t FieldNum, bool IsCaseInsensitive, bool AnyIndex) {
  const TFieldDefinition* field = FHost.FilterFieldByNumber(FieldNum);
  const bool text = field && field->DataType == dtString;
  int best = -1;
  uint16_t best_size = 0;
  // The bound is inclusive because position 0 comes on top of the secondary ones: two secondary
  // indexes give positions 0, 1 and 2.
  for (int pos = 0; pos <= FHost.SecondaryIndexCount(); ++pos) {
    const TIndexDefinition& d = FHost.FilterIndexDefinition(uint8_t(pos));
    if (d.KeyFieldCount == 0 || d.KeyFields[0] != FieldNum) continue;
    if (!(AnyIndex || d.KeyCaseInsensitive == IsCaseInsensitive || !text)) continue;
    if (best < 0 || d.KeySize < best_size) {
      best = pos;
      best_size = d.KeySize;
    }
  }
  if (best < 0) return false;
  if (FHost.ActiveIndexPos() != best) FHost.SetActiveIndexPos(uint8_t(best));
  return true;
}

// Estimates the bytes for reading Count keys of the active index. With 10-byte keys and a count of
// 100 that is 1300 for a compressed index and 1400 for an uncompressed one. An index without key
// statistics costs 0, whatever the count.
int64_t TFilterOptimizer::IndexCost(uint32_t Count) {
  const TIndexDefinition& d = FHost.FilterIndexDefinition(FHost.ActiveIndexPos());
  const int64_t bytes = int64_t(d.KeySize) * (d.NoKeyStatistics ? 0 : int64_t(Count));
  // trunc(bytes x 0.3) or trunc(bytes x 0.4), in integers.
  return bytes + bytes * (d.KeyCompressionType != kcNone ? 3 : 4) / 10;
}

bool TFilterOptimizer::FirstKeyFieldDescending() {
  // KeyDescending is set when any key field is descending; the key order of
  // the first field is its own flag alone.
  return FHost.FilterIndexDefinition(FHost.ActiveIndexPos()).KeyDescendingFields[0];
}

// Accepts a bare column or, when AllowFold is set, a case-folded one, and fills Column only on
// success. It checks the column's type alone; whether an index leads with the column is settled
// later by ChangeToIndexForFields.
bool TFilterOptimizer::FindIndexedColumn(TExpToken* Left, bool AllowFold, TIndexedColumn& Column) {
  if (!Left) return false;
  TExpToken* field = Left;
  bool fold = false;
  if (AllowFold && TExpressionVerifier::IsCaseFoldedFieldToken(Left)) {
    field = Left->GetArgumentExpToken(0);
    fold = true;
  }
  if (field->TokenType() != etFIELD || field->FieldNumber() == 0) return false;
  const TFieldDefinition* d = FHost.FilterFieldByNumber(field->FieldNumber());
  if (!d) return false;
  switch (d->DataType) {
    case dtString:
      if (d->SubType == stWideChar) return false;
      break;
    case dtDate: case dtBoolean: case dtSmallInt: case dtInteger: case dtFloat: case dtBCD:
    case dtTime: case dtTimeStamp: case dtWord: case dtLargeInt:
      break;
    default:
      return false;
  }
  if (fold && d->DataType != dtString) return false;
  Column.Field = field;
  Column.Definition = d;
  Column.FoldForm = fold;
  return true;
}

bool TFilterOptimizer::ConstantFitsColumn(const TExpToken* Constant, const TFieldDefinition& Field,
                                          TExpOperator Operator) const {
  if (!Constant || Constant->TokenType() != etCONST) return false;
  // Booleans know only = and <> in the evaluator.
  if (Field.DataType == dtBoolean && Operator != eoEQ && Operator != eoNE) return false;
  // A NULL constant passes before its type and size are looked at, so those checks may rely on a
  // real value.
  if (Constant->IsNull()) return true;
  if (Constant->DataType() != Field.DataType) return false;
  if (Field.DataType == dtString) {
    // A text longer than the column never equals a stored value; a key
    // holding only its first characters would answer differently.
    const size_t length = strnlen(reinterpret_cast<const char*>(Constant->Value()), size_t(Constant->ValueBufferSize()));
    // DataSize includes the terminator: with a DataSize of 21, a text of 20 characters fits and
    // one of 21 is refused.
    if (length + 1 > Field.DataSize) return false;
  }
  return Constant->ValueBufferSize() >= int32_t(Field.DataSize);
}

// Recognises a text search compared with a boolean constant, where argument 0 holds the words and
// argument 1 the column. Column and Words are written only when true is returned.
bool TFilterOptimizer::TextSearchCondition(TExpToken* Node, TExpToken*& Column, std::string& Words) {
  if (Node->TokenType() != etBINARY) return false;
  const TExpOperator op = Node->TokenOperator();
  TExpToken* call = Node->LeftExpToken();
  const TExpToken* truth = Node->RightExpToken();
  if ((op != eoEQ && op != eoNE) || !TExpressionVerifier::IsTextSearchToken(call)) return false;
  // Only the form that keeps the records that hold the words.
  if (!truth || truth->TokenType() != etCONST || truth->DataType() != dtBoolean || truth->IsNull()) return false;
  const bool holds = truth->ValueBufferSize() >= 2 && (truth->Value()[0] | truth->Value()[1]) != 0;
  // Lets through "= true" and "<> false", and refuses "= false" and "<> true", which ask for the
  // records without the words.
  if (holds != (op == eoEQ)) return false;
  if (call->ArgumentCount() != 2) return false;
  const TExpToken* words = call->GetArgumentExpToken(0);
  TExpToken* column = call->GetArgumentExpToken(1);
  if (!words || words->TokenType() != etCONST || words->IsNull() || words->DataType() != dtString) return false;
  if (!column || column->TokenType() != etFIELD || column->FieldNumber() == 0) return false;
  if (!FHost.TextIndexHoldsField(column->FieldNumber())) return false;
  Column = column;
  Words = words->StringValue();
  return true;
}

// With Ranges nullptr this only tests whether an index can serve the condition, but it still
// switches the active index. The index is chosen before ranges are built, so that they are built
// with that index active. On false, Ranges has not been touched.
bool TFilterOptimizer::ConditionRanges(TExpToken* Node, TFilterKeyRanges* Ranges) {
  TIndexedColumn column;
  const TExpOperator op = Node->TokenOperator();
  switch (Node->TokenType()) {
    case etBINARY: {
      // UPPER or LOWER of a column under a case-insensitive node uses a
      // case-insensitive index.
      if (!IsComparisonOperator(op) || !FindIndexedColumn(Node->LeftExpToken(), Node->CaseInsensitive(), column))
        return false;
      if (!ConstantFitsColumn(Node->RightExpToken(), *column.Definition, op)) return false;
      if (!ChangeToIndexForFields(column.Field->FieldNumber(), column.FoldForm, false)) return false;
      if (Ranges) SetOptimizationRange(op, *column.Definition, Node->RightExpToken(), 0, *Ranges);
      return true;
    }
    case etCOMPARE: {
      if (op != eoEQ && op != eoNE) return false;
      if (!FindIndexedColumn(Node->LeftExpToken(), Node->CaseInsensitive(), column)) return false;
      if (!ConstantFitsColumn(Node->RightExpToken(), *column.Definition, op)) return false;
      // Unlike the binary form above, a bare column under a case-insensitive node also asks for a
      // case-insensitive index here.
      const bool ci = column.FoldForm || Node->CaseInsensitive();
      if (!ChangeToIndexForFields(column.Field->FieldNumber(), ci, false)) return false;
      const bool text = column.Definition->DataType == dtString;
      if (Ranges)
        SetOptimizationRange(op, *column.Definition, Node->RightExpToken(), text ? Node->PartialLength() : 0,
                             *Ranges);
      return true;
    }
    case etEXTBINARY: {
      const bool in = op == eoIN || op == eoNOTIN;
      const bool between = op == eoBETWEEN || op == eoNOTBETWEEN;
      if (!in && !between) return false;
      if (!FindIndexedColumn(Node->GetArgumentExpToken(0), Node->CaseInsensitive(), column)) return false;
      const int32_t count = Node->ArgumentCount();
      if (between && count != 3) return false;
      // One constant that does not fit rejects the whole list. BETWEEN passes eoGE as the
      // operator, which turns away boolean columns, while IN passes eoEQ and accepts them.
      for (int32_t i = 1; i < count; ++i)
        if (!ConstantFitsColumn(Node->GetArgumentExpToken(i), *column.Definition, in ? eoEQ : eoGE)) return false;
      if (!ChangeToIndexForFields(column.Field->FieldNumber(), column.FoldForm, false)) return false;
      if (!Ranges) return true;
      if (between) {
        SetBetweenRange(op, *column.Definition, Node->GetArgumentExpToken(1), Node->GetArgumentExpToken(2), *Ranges);
        return true;
      }
      // NOT IN starts from all keys and takes the items' ranges out; IN starts from none and adds
      // them.
      Ranges->All = op == eoNOTIN;
      // One range per item, placed without regrowing: a long list stays linear.
      auto& into = op == eoIN ? Ranges->Include : Ranges->Exclude;
      into.reserve(into.size() + size_t(count - 1));
      TFilterKeyRanges item;
      for (int32_t i = 1; i < count; ++i) {
        // Ranges moved out below leave empty shells in the vector; without the clear, the next
        // item would push them again.
        item.Include.clear();
        SetOptimizationRange(eoEQ, *column.Definition, Node->GetArgumentExpToken(i), 0, item);
        for (TFilterKeyRange& r : item.Include) into.push_back(std::move(r));
      }
      return true;
    }
    default:
      return false;
  }
}

// Expects the olNone rating that GetExpressionOptimizeLevel has just set: each early return leaves
// it in place, so the condition counts as a full read of the table.
void TFilterOptimizer::RateComparison(TExpToken* Node, bool CalculateCosts) {
  TExpToken* text_column = nullptr;
  std::string words;
  if (TextSearchCondition(Node, text_column, words)) {
    const int32_t n =
        FHost.GetTextSearchOptimizationCount(text_column->FieldNumber(), text_column->FieldName(), words);
    // A text of stop words only is left to the evaluator.
    if (n < 0) return;
    // The cost of reading n keys of the full-text index (uncompressed).
    const int64_t bytes = int64_t(kTextIndexKeySize) * n;
    if (CalculateCosts) SetRating(Node, olFull, n, bytes + bytes * 4 / 10);
    else Node->SetOptimizeLevel(olFull);
    return;
  }
  // The ranges are built only when their keys are counted.
  if (!ConditionRanges(Node, nullptr)) return;
  const TIndexDefinition& d = FHost.FilterIndexDefinition(FHost.ActiveIndexPos());
  uint32_t n = 0;
  // Without key statistics nothing is counted, and both count and cost are stored as 0.
  if (CalculateCosts && !d.NoKeyStatistics) {
    TFilterKeyRanges ranges;
    ConditionRanges(Node, &ranges);
    n = CountRanges(ranges);
  }
  // A <> on part of a text cannot be settled from keys alone, so it is rated olPartial and pays
  // for reading its records too. With 100 keys costing 1400 and records of 200 bytes, the cost
  // becomes 1400 + 20000 = 21400.
  const bool partial_ne = Node->TokenType() == etCOMPARE && Node->TokenOperator() == eoNE &&
                          Node->PartialLength() != 0;
  int64_t cost = IndexCost(n);
  if (partial_ne) cost += int64_t(FHost.PhysicalRecordSize()) * n;
  if (CalculateCosts)
    SetRating(Node, partial_ne ? olPartial : olFull, n, cost);
  else
    Node->SetOptimizeLevel(partial_ne ? olPartial : olFull);
}

// Both operands must be present. They are rated first, since the node's own rating is built from
// theirs.
void TFilterOptimizer::RateAndOr(TExpToken* Node, bool CalculateCosts) {
  TExpToken* l = Node->LeftExpToken();
  TExpToken* r = Node->RightExpToken();
  GetExpressionOptimizeLevel(l, CalculateCosts);
  GetExpressionOptimizeLevel(r, CalculateCosts);
  const bool is_and = Node->TokenOperator() == eoAND;
  if (!CalculateCosts) {
    Node->SetOptimizeLevel(is_and ? EvaluateAndOptimizeLevels(l->OptimizeLevel(), r->OptimizeLevel())
                                  : EvaluateOrOptimizeLevels(l->OptimizeLevel(), r->OptimizeLevel()));
    return;
  }
  if (!is_and) {
    // An OR has to read both sides, so counts and costs add up; a record that matches both is
    // counted twice.
    const TOptimizeLevel level = EvaluateOrOptimizeLevels(l->OptimizeLevel(), r->OptimizeLevel());
    if (level != olNone)
      SetRating(Node, level, int64_t(l->OptimizeCount()) + r->OptimizeCount(), l->OptimizeCost() + r->OptimizeCost());
    else
      Node->SetOptimizeLevel(olNone);
    return;
  }
  const int64_t R = FHost.PhysicalRecordSize();
  // Taken before the dearer side may be re-rated below, because the final cost depends on whether
  // the original costs were equal.
  const bool equal = l->OptimizeCost() == r->OptimizeCost();
  TExpToken* cheaper = r->OptimizeCost() < l->OptimizeCost() ? r : l;
  TExpToken* dearer = cheaper == l ? r : l;
  // Drops the dearer index when reading the cheaper side's records costs less. With 10 records of
  // 200 bytes against an index cost of 5000, 2000 is less, so the dearer side becomes olNone with
  // count 10 and cost 2000. If the cheaper side has olFull, the AND ends as olPartial and the
  // dearer condition is left to be tested on those 10 records.
  if (!equal && int64_t(cheaper->OptimizeCount()) * R < dearer->OptimizeCost())
    SetRating(dearer, olNone, cheaper->OptimizeCount(), R * cheaper->OptimizeCount());
  const int64_t count = std::min(l->OptimizeCount(), r->OptimizeCount());
  // Equal costs are charged once, not twice.
  const int64_t cost = equal ? l->OptimizeCost() : l->OptimizeCost() + r->OptimizeCost();
  SetRating(Node, EvaluateAndOptimizeLevels(l->OptimizeLevel(), r->OptimizeLevel()), count, cost);
}

TOptimizeLevel TFilterOptimizer::GetExpressionOptimizeLevel(TExpToken* Tree, bool CalculateCosts) {
  if (!Tree) return olNone;
  // Lives for the whole call, recursion included, because rating the conditions below switches the
  // active index.
  TActiveIndexRestorer restore(FHost);
  const int64_t U = FHost.PhysicalRecordsUsed();
  const int64_t R = FHost.PhysicalRecordSize();
  // A tree without fields has the same answer for every record, so no index is needed; its cost is
  // still that of reading the whole table.
  if (!ExpTokenReferencesFields(Tree)) {
    if (CalculateCosts) SetRating(Tree, olFull, U, R * U);
    else Tree->SetOptimizeLevel(olFull);
    return olFull;
  }
  // The full read is the default, and the cases below replace it only when an index helps.
  if (CalculateCosts) SetRating(Tree, olNone, U, R * U);
  else Tree->SetOptimizeLevel(olNone);
  const TExpOperator op = Tree->TokenOperator();
  switch (Tree->TokenType()) {
    case etUNARY: {
      TExpToken* operand = Tree->LeftExpToken();
      if (!operand) break;
      // NOT never rates above olPartial, even over an olFull operand, and adds the reading of the
      // operand's records to its cost.
      if (op == eoNOT) {
        const TOptimizeLevel level = GetExpressionOptimizeLevel(operand, CalculateCosts);
        if (level == olNone) break;
        if (CalculateCosts)
          SetRating(Tree, olPartial, operand->OptimizeCount(),
                    operand->OptimizeCost() + R * operand->OptimizeCount());
        else
          Tree->SetOptimizeLevel(olPartial);
      } else if (op == eoMINUS || op == eoPLUS) {
        GetExpressionOptimizeLevel(operand, CalculateCosts);
        SetRating(Tree, operand->OptimizeLevel(), operand->OptimizeCount(), operand->OptimizeCost());
      }
      break;
    }
    case etBINARY:
      if (op == eoAND || op == eoOR) RateAndOr(Tree, CalculateCosts);
      else RateComparison(Tree, CalculateCosts);
      break;
    case etCOMPARE:
    case etEXTBINARY:
      RateComparison(Tree, CalculateCosts);
      break;
    default:
      break;
  }
  return Tree->OptimizeLevel();
}

// Finds the best condition in a chain of ANDs; anything else, an OR included, counts as one unit.
// On the way down it sets the parent links and levels, and RewriteExpression compares those levels
// to decide how to move tokens.
TExpToken* TFilterOptimizer::GetSmallestCost(TExpToken* UpperToken, TExpToken* NextToken, bool UseCosts) {
  if (!(NextToken->TokenType() == etBINARY && NextToken->TokenOperator() == eoAND)) return NextToken;
  (void)UpperToken;
  TExpToken* l = NextToken->LeftExpToken();
  TExpToken* r = NextToken->RightExpToken();
  l->SetUpperExpToken(NextToken);
  r->SetUpperExpToken(NextToken);
  l->SetLevel(NextToken->Level() + 1);
  r->SetLevel(NextToken->Level() + 1);
  return CompareCosts(GetSmallestCost(NextToken, l, UseCosts), GetSmallestCost(NextToken, r, UseCosts), UseCosts);
}

// Brings the best condition to the left of the top AND, then does the same within each side.
// Levels restart at 1 in each call, so they compare only within the current tree. Returns true
// when anything moved at any depth.
bool TFilterOptimizer::RewriteExpression(TExpToken* Tree, bool UseCosts) {
  if (!Tree) return false;
  Tree->SetLevel(1);
  if (!(Tree->TokenType() == etBINARY && Tree->TokenOperator() == eoAND)) return false;
  TExpToken* l = Tree->LeftExpToken();
  TExpToken* r = Tree->RightExpToken();
  l->SetUpperExpToken(Tree);
  r->SetUpperExpToken(Tree);
  l->SetLevel(2);
  r->SetLevel(2);
  TExpToken* a = GetSmallestCost(Tree, l, UseCosts);
  TExpToken* b = GetSmallestCost(Tree, r, UseCosts);
  bool moved = false;
  if (CompareCosts(a, b, UseCosts) == a) {
    // The winner sits deeper than the right side's best. In (A AND B) AND C with A best,
    // exchanging A and C gives (C AND B) AND A, and the swap then gives A AND (C AND B).
    if (b->Level() < a->Level()) {
      ExchangeExpTokens(a, b);
      SwapExpTokenOperands(Tree);
      moved = true;
    }
  } else {
    // In A AND (B AND C) with C best, the exchange alone gives C AND (B AND A). When the right
    // winner is no deeper than the left one, swapping the two sides is enough: (A AND B) AND C
    // becomes C AND (A AND B).
    if (a->Level() < b->Level()) ExchangeExpTokens(a, b);
    else SwapExpTokenOperands(Tree);
    moved = true;
  }
  // The operands are fetched again, since the moves above may have replaced both.
  const bool left_moved = RewriteExpression(Tree->LeftExpToken(), UseCosts);
  const bool right_moved = RewriteExpression(Tree->RightExpToken(), UseCosts);
  return moved || left_moved || right_moved;
}

// Chooses no index itself, so the caller must have made the fitting one active. An unknown field
// counts as 0 keys.
uint32_t TFilterOptimizer::GetOptimizationCount(TExpOperator Operator, const TExpToken& FieldToken,
                                                const TExpToken* ConstantToken, int32_t PartialLength) {
  const TFieldDefinition* d = FHost.FilterFieldByNumber(FieldToken.FieldNumber());
  if (!d) return 0;
  TFilterKeyRanges ranges;
  SetOptimizationRange(Operator, *d, ConstantToken, PartialLength, ranges);
  return CountRanges(ranges);
}

}  // namespace corvane
