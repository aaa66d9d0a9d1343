/*
 * Turns a verified condition into a separate tree that leaves as little as possible to compute per
 * record. Build walks the source by token type and copies it node by node, while operands without
 * field references go through Fold, which evaluates them once and keeps the result as a constant.
 * Comparisons, LIKE, and IN or BETWEEN have their own builders, because there the column's type
 * steers the folding and the outcome may change the operator or the node type. A new node stays in
 * a TExpTokenTreePtr until release() hands its ownership to a parent.
 */
#include "engine/sql/expression/exp_filter_tree.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/sql/expression/exp_operators.h"
#include "engine/sql/expression/exp_token_tree.h"
#include "engine/sql/expression/exp_tree_utils.h"
#include "engine/sql/expression/exp_value.h"
#include "engine/sql/expression/expression_verifier.h"

namespace corvane {
namespace {

struct TFilterBuilder {
  void* ClientData;
  pEvaluateFieldCallback FieldCallback;
  bool NoPartialMatch;
  bool CaseInsensitive;
  int32_t LocaleID;
  TExpSourceServices* Sources = nullptr;

  TExpTokenTreePtr Build(TExpToken* t);
  // Evaluates expression with no record and converts the result to the type of the type node. The
  // unconverted value stays behind in the source node, where FoldedInexactly later compares it
  // with the constant.
  TExpTokenTreePtr Fold(const TExpToken& type, TExpToken& expression) {
    return TExpTokenTreePtr(
        EvaluateToConstantToken(type, expression, nullptr, LocaleID, FieldCallback, ClientData, Sources));
  }
  TExpTokenTreePtr BuildOrFold(TExpToken* t, const TExpToken& type) {
    if (!t) return nullptr;
    if (ExpTokenReferencesFields(t)) return Build(t);
    return Fold(type, *t);
  }
  TExpTokenTreePtr BuildOrFoldSelf(TExpToken* t) { return t ? BuildOrFold(t, *t) : nullptr; }
  TExpTokenTreePtr BuildComparison(TExpToken* t);
  TExpTokenTreePtr BuildLike(TExpToken* t);
  TExpTokenTreePtr BuildListOrRange(TExpToken* t);
};

// A copy of one node without its children.
TExpTokenTreePtr CopyNode(const TExpToken* t) {
  TExpTokenTreePtr copy(new TExpToken);
  copy->Copy(*t);
  copy->SetLine(t->Line());
  copy->SetColumn(t->Column());
  // The links are cleared after the copy so that no child can belong to both trees; callers attach
  // the rebuilt children themselves.
  copy->SetUpperExpToken(nullptr);
  copy->SetLeftExpToken(nullptr);
  copy->SetRightExpToken(nullptr);
  copy->ArgumentExpTokens().clear();
  return copy;
}

TExpToken* NewTrueConstant() {
  auto* t = new TExpToken;
  t->SetTokenType(etCONST);
  t->SetTokenLiteral("TRUE");
  t->SetDataType(dtBoolean);
  SetBooleanWord(*t, true);
  return t;
}

// Turns Node into a binary node over two TRUE constants: with = it always
// holds, with <> never.
void MakeConstantCondition(TExpToken& Node, bool Holds) {
  // Children are freed in both places, Left/Right and the argument list, because the node may have
  // had either shape. A caller that moved arguments to Left and Right must clear the list first,
  // or a child would be freed twice.
  TExpToken* left = Node.LeftExpToken();
  TExpToken* right = Node.RightExpToken();
  FreeExpTokenTree(left);
  FreeExpTokenTree(right);
  for (TExpToken*& a : Node.ArgumentExpTokens()) FreeExpTokenTree(a);
  Node.ArgumentExpTokens().clear();
  Node.SetTokenType(etBINARY);
  Node.SetTokenOperator(Holds ? eoEQ : eoNE);
  Node.SetPartialLength(0);
  Node.SetDataType(dtBoolean);
  Node.SetDataSize(2);
  Node.SetLeftExpToken(NewTrueConstant());
  Node.SetRightExpToken(NewTrueConstant());
}

// Holds for UPPER(c) against UPPER('x') but not for UPPER against LOWER, as the two operators must
// agree. The order matters: the folded field has to come first.
bool CaseFoldPair(const TExpToken* column, const TExpToken* other) {
  return column && other && TExpressionVerifier::IsCaseFoldedFieldToken(column) &&
         TExpressionVerifier::IsCaseFoldToken(other) && column->TokenOperator() == other->TokenOperator();
}

// Whether a folded constant changed value against the expression it came
// from: Sign is the folded value against the original (0 when exact).
bool FoldedInexactly(TExpToken& Folded, TExpToken& Original, int32_t LocaleID, int& Sign) {
  // These cases return before Sign is written, so callers may read Sign only after a true result.
  if (Folded.IsNull() || Original.IsNull() || Folded.DataType() == Original.DataType()) return false;
  const uint8_t t = Folded.DataType();
  if (!(IsNumericType(t) || t == dtDate)) return false;
  Sign = 0;
  return CompareExpValues(Folded, Original, LocaleID, false, Sign) && Sign != 0;
}

TExpTokenTreePtr TFilterBuilder::BuildComparison(TExpToken* t) {
  TExpTokenTreePtr node = CopyNode(t);
  TExpToken* left = t->LeftExpToken();
  TExpToken* right = t->RightExpToken();
  if (CaseFoldPair(left, right)) node->SetCaseInsensitive(true);
  node->SetLeftExpToken(left ? Build(left).release() : nullptr);
  const bool fold = right && left && !ExpTokenReferencesFields(right);
  node->SetRightExpToken(fold ? Fold(*left, *right).release() : right ? Build(right).release() : nullptr);
  TExpToken* constant = node->RightExpToken();
  if (!constant || constant->TokenType() != etCONST) return node;

  const TExpOperator op = node->TokenOperator();
  int sign = 0;
  if (fold && FoldedInexactly(*constant, *right, LocaleID, sign)) {
    // The column cannot hold the constant: compare with its nearest value
    // on the right side, or decide outright for = and <>.
    if (op == eoEQ || op == eoNE) {
      // No column value can equal a constant its type cannot represent. This also fits NULL
      // columns, which EvaluateBinaryOperator finds unequal to any non-NULL value.
      MakeConstantCondition(*node, op == eoNE);
      return node;
    }
    // A folded value below the original fails both > and >= itself but satisfies < and <=, hence >
    // and <=; one above it is the mirror case. With 2.5 folded to 2, >= becomes > 2 and < becomes
    // <= 2; folded to 3, they would be >= 3 and < 3.
    const bool above = op == eoGT || op == eoGE;
    if (sign < 0) node->SetTokenOperator(above ? eoGT : eoLE);
    else node->SetTokenOperator(above ? eoGE : eoLT);
    return node;
  }

  if (constant->DataType() != dtString || (op != eoEQ && op != eoNE)) return node;
  std::string text = constant->IsNull() ? std::string() : constant->StringValue();
  const bool trailing = HasTrailingWildcard(text, '*', '\0');
  // Under NoPartialMatch a trailing "*" still gives a compare node, but the constant keeps its
  // star and the partial length stays 0.
  if (CaseInsensitive || trailing) {
    node->SetTokenType(etCOMPARE);
    node->SetCaseInsensitive(CaseInsensitive);
    node->SetPartialLength(0);
  }
  if (trailing && !NoPartialMatch) {
    while (!text.empty() && text.back() == '*') text.pop_back();
    // Stars alone leave no prefix to compare, so = holds for every record and <> for none.
    // Otherwise 'Sm*' goes on as 'Sm' with a partial length of 2, counted in bytes.
    if (text.empty()) {
      MakeConstantCondition(*node, op == eoEQ);
      return node;
    }
    node->SetPartialLength(int32_t(text.size()));
    constant->SetStringValue(text);
  }
  return node;
}

TExpTokenTreePtr TFilterBuilder::BuildLike(TExpToken* t) {
  TExpTokenTreePtr node = CopyNode(t);
  TExpToken* value = t->GetArgumentExpToken(0);
  TExpToken* pattern = t->GetArgumentExpToken(1);
  if (CaseFoldPair(value, pattern)) node->SetCaseInsensitive(true);
  node->SetArgumentExpToken(0, value ? Build(value).release() : nullptr);
  // The pattern is folded before it is inspected, so a computed one such as 'A' + '%' can still be
  // recognised as a prefix match below.
  node->SetArgumentExpToken(1, value ? BuildOrFold(pattern, *value).release() : BuildOrFoldSelf(pattern).release());
  char escape = '\0';
  if (TExpToken* e = t->GetArgumentExpToken(2)) {
    node->SetArgumentExpToken(2, Build(e).release());
    TExpToken* built = node->GetArgumentExpToken(2);
    if (built && built->ValueBufferSize() > 0) escape = char(built->Value()[0]);
  }
  TExpToken* p = node->GetArgumentExpToken(1);
  if (!p || p->TokenType() != etCONST || p->DataType() != dtString || p->IsNull()) return node;
  std::string text = p->StringValue();
  // An underscore anywhere, even an escaped one, keeps the node a LIKE, as does an unescaped "%"
  // before the trailing run.
  if (!HasTrailingWildcard(text, '%', escape) || text.find('_') != std::string::npos) return node;

  const bool like = node->TokenOperator() == eoLIKE;
  TExpToken* escape_node = node->GetArgumentExpToken(2);
  // A compare node has no place for the escape, so it is freed while still reachable. The other
  // two arguments move to Left and Right, and clearing the list then leaves each child with one
  // owner.
  FreeExpTokenTree(escape_node);
  node->SetTokenType(etCOMPARE);
  node->SetTokenOperator(like ? eoEQ : eoNE);
  node->SetLeftExpToken(node->GetArgumentExpToken(0));
  node->SetRightExpToken(p);
  node->ArgumentExpTokens().clear();
  // Strip the trailing run of "%"; an escaped "%" stays as a literal one.
  size_t end = text.size();
  // With escape '!', '50!%%' first loses its last "%", then the escaped pair shrinks to a plain
  // "%", giving '50%' and a partial length of 3. Lowering end by two steps past the restored "%",
  // which the loop would otherwise strip as well.
  while (end > 0 && text[end - 1] == '%') {
    if (escape && end >= 2 && text[end - 2] == escape) {
      text[end - 2] = '%';
      text.erase(end - 1, 1);
      end -= 2;
      continue;
    }
    text.erase(end - 1, 1);
    --end;
  }
  if (text.empty()) {
    MakeConstantCondition(*node, like);
    return node;
  }
  node->SetPartialLength(int32_t(text.size()));
  p->SetStringValue(text);
  return node;
}

TExpTokenTreePtr TFilterBuilder::BuildListOrRange(TExpToken* t) {
  TExpTokenTreePtr node = CopyNode(t);
  TExpToken* value = t->GetArgumentExpToken(0);
  // The flag covers the whole node, so each item has to pair with the value: UPPER(c) IN
  // (UPPER('a'), 'B') does not get it.
  bool fold_case = value != nullptr && t->ArgumentCount() > 1;
  for (int32_t i = 1; i < t->ArgumentCount() && fold_case; ++i) fold_case = CaseFoldPair(value, t->GetArgumentExpToken(i));
  if (fold_case) node->SetCaseInsensitive(true);
  node->SetArgumentExpToken(0, value ? Build(value).release() : nullptr);
  for (int32_t i = 1; i < t->ArgumentCount(); ++i) {
    TExpToken* item = t->GetArgumentExpToken(i);
    if (!item) {
      node->SetArgumentExpToken(i, nullptr);
      continue;
    }
    const bool fold = value && !ExpTokenReferencesFields(item);
    TExpTokenTreePtr built = fold ? Fold(*value, *item) : Build(item);
    int sign = 0;
    // An item the column's type cannot hold keeps its own type, so that the
    // comparison stays exact.
    if (fold && FoldedInexactly(*built, *item, LocaleID, sign)) built->CopyValue(*item);
    node->SetArgumentExpToken(i, built.release());
  }
  return node;
}

TExpTokenTreePtr TFilterBuilder::Build(TExpToken* t) {
  if (!t) return nullptr;
  switch (t->TokenType()) {
    case etFIELD:
    case etCONST:
      return CopyNode(t);
    case etUNARY: {
      if (!ExpTokenReferencesFields(t->LeftExpToken())) return Fold(*t, *t);
      TExpTokenTreePtr node = CopyNode(t);
      node->SetLeftExpToken(Build(t->LeftExpToken()).release());
      return node;
    }
    case etBINARY: {
      const TExpOperator op = t->TokenOperator();
      if (op >= eoEQ && op <= eoLE) return BuildComparison(t);
      TExpTokenTreePtr node = CopyNode(t);
      // Each side folds to its own type, so in Price * (2 + 3) the sum becomes 5 once, before any
      // record is read.
      node->SetLeftExpToken(BuildOrFoldSelf(t->LeftExpToken()).release());
      node->SetRightExpToken(BuildOrFoldSelf(t->RightExpToken()).release());
      return node;
    }
    case etEXTBINARY:
      switch (t->TokenOperator()) {
        case eoLIKE: case eoNOTLIKE: return BuildLike(t);
        case eoIN: case eoNOTIN: case eoBETWEEN: case eoNOTBETWEEN: return BuildListOrRange(t);
        default: {
          TExpTokenTreePtr node = CopyNode(t);
          for (int32_t i = 0; i < t->ArgumentCount(); ++i)
            node->SetArgumentExpToken(i, Build(t->GetArgumentExpToken(i)).release());
          return node;
        }
      }
    case etFUNC: {
      // A query's extra table is no table of the filtered cursor: its
      // counter is read now.
      if (Sources && (t->TokenOperator() == eoLASTAUTOINC || t->TokenOperator() == eoIDENTCURRENT)) return Fold(*t, *t);
      TExpTokenTreePtr node = CopyNode(t);
      for (int32_t i = 0; i < t->ArgumentCount(); ++i)
        node->SetArgumentExpToken(i, BuildOrFoldSelf(t->GetArgumentExpToken(i)).release());
      return node;
    }
    // Other token types yield nullptr, which a parent stores as an empty child.
    default:
      return nullptr;
  }
}

}  // namespace

TExpToken* BuildFilterTokenTree(TExpToken* Tree, void* ClientData, pEvaluateFieldCallback FieldCallback,
                                bool NoPartialMatch, bool CaseInsensitive, int32_t LocaleID,
                                TExpSourceServices* Sources) {
  TFilterBuilder builder{ClientData, FieldCallback, NoPartialMatch, CaseInsensitive, LocaleID, Sources};
  return builder.Build(Tree).release();
}

TExpToken* EvaluateToConstantToken(const TExpToken& TypeToken, TExpToken& ExpressionToken, const uint8_t* RecordData,
                                   int32_t LocaleID, pEvaluateFieldCallback FieldCallback, void* ClientData,
                                   TExpSourceServices* Sources) {
  TEvaluateContext context;
  context.RecordData = RecordData;
  context.ClientData = ClientData;
  context.LocaleID = LocaleID;
  context.FieldCallback = FieldCallback;
  context.Sources = Sources;
  EvaluateExpToken(ExpressionToken, context);
  TExpTokenTreePtr k(new TExpToken);
  k->SetTokenType(etCONST);
  k->SetTokenOperator(eoCONST);
  k->SetTokenLiteral(ExpressionToken.TokenLiteral());
  k->SetLine(ExpressionToken.Line());
  k->SetColumn(ExpressionToken.Column());
  k->SetSourceObject(ExpressionToken.SourceObject());
  k->CopyValue(ExpressionToken);
  if (k->DataType() == dtString || k->DataType() == TypeToken.DataType() || k->IsNull()) return k.release();
  // The conversion reads k's value in its old type, so it writes to a separate buffer, and size
  // and type are replaced only afterwards.
  uint8_t converted[kConvertBufferSize] = {};
  bool clamped = false;
  ConvertConstantValue(k->DataType(), k->Value(), TypeToken.DataType(), clamped, converted, TypeToken.DataDecimals());
  k->SetDataSize(TypeToken.DataSize());
  const size_t n = size_t(std::clamp(TypeToken.DataSize(), 0, kConvertBufferSize));
  if (n) std::memcpy(k->Value(), converted, n);
  k->SetDataType(TypeToken.DataType());
  k->SetSubType(TypeToken.SubType());
  k->SetDataDecimals(TypeToken.DataDecimals());
  k->SetInvalidValue(clamped);
  return k.release();
}

bool HasTrailingWildcard(const std::string& Text, char Wildcard, char EscapeChar) {
  if (Text.empty()) return false;
  const size_t n = Text.size();
  auto escaped = [&](size_t i) { return EscapeChar != '\0' && i > 0 && Text[i - 1] == EscapeChar; };
  // A leading wildcard passes only when nothing else follows: '**' does, '*ab*' does not.
  if (Text[0] == Wildcard && Wildcard != EscapeChar)
    return std::all_of(Text.begin(), Text.end(), [Wildcard](char c) { return c == Wildcard; });
  // run becomes the length of the text before the trailing wildcards, 2 for 'ab**'. An unescaped
  // wildcard before that point, as in 'a*b*', rejects the text.
  size_t run = n;
  while (run > 0 && Text[run - 1] == Wildcard && !escaped(run - 1)) --run;
  if (run == n) return false;
  for (size_t i = 0; i < run; ++i)
    if (Text[i] == Wildcard && !escaped(i)) return false;
  return true;
}

}  // namespace corvane
