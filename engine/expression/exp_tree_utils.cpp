/*
 * Edits, searches, prints and compares expression trees by recursion over the left, right and
 * argument links. The searches pass absent children on to themselves, so each one begins with a
 * null test and an empty tree simply gives false or nullptr. The structural edits relink nodes in
 * place and free nothing, which leaves ownership with the holder of the root. Text is built by
 * appending to one string handed down the recursion, and comparison walks two trees in step. No
 * state is kept outside the nodes.
 */
#include "engine/expression/exp_tree_utils.h"

#include <utility>

#include "engine/expression/exp_value.h"
#include "engine/storage/sql_text.h"

namespace corvane {
namespace {

// Calls Visit on every child of a node (operand, left, right, arguments).
template <typename F>
bool AnyChild(const TExpToken* t, F&& Visit) {
  // Stops at the first child for which Visit returns true. Absent operands and empty argument
  // entries are passed as nullptr, so Visit must accept null.
  if (Visit(t->LeftExpToken()) || Visit(t->RightExpToken())) return true;
  for (const TExpToken* a : t->ArgumentExpTokens())
    if (Visit(a)) return true;
  return false;
}

// Tests the node before its children, so a match at the root ends the search at once.
bool ContainsNode(const TExpToken* t, bool (*Match)(const TExpToken*)) {
  if (!t) return false;
  if (Match(t)) return true;
  return AnyChild(t, [Match](const TExpToken* c) { return ContainsNode(c, Match); });
}

// Strict order: two nodes at the same line and column are not later than each other.
bool IsLater(const TExpToken* a, const TExpToken* b) {
  return a->Line() > b->Line() || (a->Line() == b->Line() && a->Column() > b->Column());
}

// Indexed by operator minus eoEXTRACTYEAR, so the order must follow the enum exactly. For example,
// eoEXTRACTHOUR lies 6 after eoEXTRACTYEAR and picks "HOUR".
const char* const kExtractParts[] = {"YEAR", "MONTH", "WEEK", "DAY", "DAYOFWEEK",
                                     "DAYOFYEAR", "HOUR", "MINUTE", "SECOND", "MSECOND"};

// An index past the end yields nullptr, which adds no text, so callers need not check the argument
// count first.
void ArgumentText(const TExpToken* t, int32_t i, std::string& out) { ExpTokenToText(t->GetArgumentExpToken(i), out); }

}  // namespace

TExpToken* SwapExpTokenOperands(TExpToken* Node) {
  TExpToken* left = Node->LeftExpToken();
  Node->SetLeftExpToken(Node->RightExpToken());
  Node->SetRightExpToken(left);
  return Node;
}

TExpToken* MirrorComparisonOperator(TExpToken* Node) {
  static const struct {
    TExpOperator From, To;
    const char* Literal;
  } kMirrors[] = {{eoGT, eoLT, "<"}, {eoLT, eoGT, ">"}, {eoGE, eoLE, "<="}, {eoLE, eoGE, ">="}};
  for (const auto& m : kMirrors) {
    if (Node->TokenOperator() != m.From) continue;
    // The literal follows when it is the operator's own symbol.
    static const char* const kSymbols[] = {"", "", "", "", "", ">", "<", ">=", "<="};
    // kSymbols is indexed by operator number, with eoGT at 5 to eoLE at 8. A literal that differs
    // from the symbol is kept as it stands.
    if (Node->TokenLiteral() == kSymbols[m.From]) Node->SetTokenLiteral(m.Literal);
    Node->SetTokenOperator(m.To);
    // Leaving the loop here is essential: after > became <, the next table entry would match the
    // new operator and turn it back into >.
    break;
  }
  return Node;
}

TExpToken* MirrorComparisonToken(TExpToken* Node) { return SwapExpTokenOperands(MirrorComparisonOperator(Node)); }

void ExchangeExpTokens(TExpToken* A, TExpToken* B) {
  TExpToken* pa = A->UpperExpToken();
  TExpToken* pb = B->UpperExpToken();
  // Operands of one parent need their own path. Relinking one after the other would first make
  // both links B, then turn the left one back into A, and the tree would end up as it began. The
  // parent links are already right because they are equal.
  if (pa && pa == pb) {
    if ((pa->LeftExpToken() == A && pa->RightExpToken() == B) || (pa->LeftExpToken() == B && pa->RightExpToken() == A))
      SwapExpTokenOperands(pa);
    return;
  }
  auto relink = [](TExpToken* parent, TExpToken* from, TExpToken* to) {
    if (!parent) return;
    if (parent->LeftExpToken() == from)
      parent->SetLeftExpToken(to);
    else if (parent->RightExpToken() == from)
      parent->SetRightExpToken(to);
  };
  // Both parents were read before this point, so changing one link cannot disturb the lookup of
  // the other.
  relink(pa, A, B);
  relink(pb, B, A);
  A->SetUpperExpToken(pb);
  B->SetUpperExpToken(pa);
}

void AppendAndCondition(TExpToken*& Tree, TExpToken* Condition) {
  if (!Tree) {
    Tree = Condition;
    return;
  }
  // Repeated calls build a tree that leans left: adding a, b and c in turn gives (a AND b) AND c.
  // The caller's root reference moves to the new node each time.
  auto* node = new TExpToken;
  node->SetTokenType(etBINARY);
  node->SetTokenOperator(eoAND);
  node->SetTokenLiteral("AND");
  node->SetDataType(dtBoolean);
  // A boolean value is a 16-bit word. Setting the size also allocates the value buffer, so a
  // result can be written straight away.
  node->SetDataSize(2);
  node->SetLeftExpToken(Tree);
  node->SetRightExpToken(Condition);
  Tree = node;
}

bool IsAggregateOperator(TExpOperator op) {
  switch (op) {
    case eoSUM: case eoRUNSUM: case eoCOUNT: case eoMIN: case eoMAX: case eoAVG: case eoSTDDEV: case eoLIST:
      return true;
    default:
      return false;
  }
}

bool ExpTokenReferencesFields(const TExpToken* Tree) {
  return ContainsNode(Tree, [](const TExpToken* t) { return t->TokenType() == etFIELD; });
}

bool ExpTokenReferencesOutsideAggregates(const TExpToken* Tree) {
  if (!Tree) return false;
  if (Tree->TokenType() == etFIELD) return true;
  // The search does not enter an aggregate's arguments: SUM(x) gives false, while SUM(x) + y gives
  // true because of y.
  if (Tree->TokenType() == etFUNC && IsAggregateOperator(Tree->TokenOperator())) return false;
  return AnyChild(Tree, [](const TExpToken* c) { return ExpTokenReferencesOutsideAggregates(c); });
}

bool ExpTokenContainsNot(const TExpToken* Tree) {
  if (!Tree) return false;
  // A unary node settles the answer for its branch by its own operator; its operand is not
  // searched.
  if (Tree->TokenType() == etUNARY) return Tree->TokenOperator() == eoNOT;
  return AnyChild(Tree, [](const TExpToken* c) { return ExpTokenContainsNot(c); });
}

bool ExpTokenContainsConstants(const TExpToken* Tree) {
  return ContainsNode(Tree, [](const TExpToken* t) { return t->TokenType() == etCONST; });
}

bool ExpTokenContainsTextSearch(const TExpToken* Tree) {
  return ContainsNode(Tree, [](const TExpToken* t) { return t->TokenType() == etFUNC && t->TokenOperator() == eoTEXTSEARCH; });
}

bool ExpTokenContainsAggregates(const TExpToken* Tree) {
  // A comparison ends the search in its branch, so SUM(x) + 5 counts as containing an aggregate
  // but SUM(x) > 5 does not.
  if (!Tree || Tree->TokenType() == etCOMPARE) return false;
  if (Tree->TokenType() == etFUNC && IsAggregateOperator(Tree->TokenOperator())) return true;
  return AnyChild(Tree, [](const TExpToken* c) { return ExpTokenContainsAggregates(c); });
}

TExpToken* FirstFieldToken(TExpToken* Tree) {
  if (!Tree) return nullptr;
  if (Tree->TokenType() == etFIELD) return Tree;
  if (TExpToken* f = FirstFieldToken(Tree->LeftExpToken())) return f;
  if (TExpToken* f = FirstFieldToken(Tree->RightExpToken())) return f;
  for (TExpToken* a : Tree->ArgumentExpTokens())
    if (TExpToken* f = FirstFieldToken(a)) return f;
  return nullptr;
}

TExpToken* LastSourceToken(TExpToken* Tree) {
  if (!Tree) return nullptr;
  switch (Tree->TokenType()) {
    case etUNARY:
      // A unary operator is written before its operand, so the operand's last node stands later.
      return Tree->LeftExpToken() ? LastSourceToken(Tree->LeftExpToken()) : Tree;
    case etBINARY:
    case etCOMPARE: {
      TExpToken* l = LastSourceToken(Tree->LeftExpToken());
      TExpToken* r = LastSourceToken(Tree->RightExpToken());
      // With one side absent the other side wins; with both absent the node itself is the answer.
      if (!l || !r) return r ? r : l ? l : Tree;
      // On equal positions the right operand is chosen, because IsLater is strict.
      return IsLater(l, r) ? l : r;
    }
    default:
      return Tree;
  }
}

void ExpTokenToText(const TExpToken* t, std::string& out) {
  if (!t) return;
  const std::string& literal = t->TokenLiteral();
  const TExpOperator op = t->TokenOperator();
  switch (t->TokenType()) {
    case etUNARY:
      if (op == eoNOT) {
        out.append(literal).append(" ");
        ExpTokenToText(t->LeftExpToken(), out);
      } else {
        out += literal;
      }
      return;
    case etBINARY:
    case etCOMPARE:
      ExpTokenToText(t->LeftExpToken(), out);
      out.append(" ").append(literal).append(" ");
      ExpTokenToText(t->RightExpToken(), out);
      return;
    // Argument 0 is the tested value and the rest follow the operator. With arguments x, 1 and 2,
    // IN gives "x IN (1 , 2)" and BETWEEN gives "x BETWEEN 1 AND 2".
    case etEXTBINARY: {
      ArgumentText(t, 0, out);
      out.append(" ").append(literal).append(" ");
      const bool in_list = op == eoIN || op == eoNOTIN;
      const bool between = op == eoBETWEEN || op == eoNOTBETWEEN;
      if (in_list) out += "(";
      ArgumentText(t, 1, out);
      for (int32_t i = 2; i < t->ArgumentCount(); ++i) {
        out += in_list ? " , " : between ? " AND " : " ";
        ArgumentText(t, i, out);
      }
      if (in_list) out += ")";
      return;
    }
    case etFUNC:
      out.append(literal).append("(");
      if (op == eoTRIMLEADING || op == eoTRIMTRAILING || op == eoTRIMBOTH) {
        out += op == eoTRIMLEADING ? "LEADING " : op == eoTRIMTRAILING ? "TRAILING " : "BOTH ";
        ArgumentText(t, 0, out);
        out += ",";
        ArgumentText(t, 1, out);
      } else if (op == eoCAST) {
        ArgumentText(t, 0, out);
        // The target type is not an argument; it is the data type of the CAST node itself.
        out.append(",").append(DataTypeToSQLText(t->DataType(), t->SubType(), t->DataSize(), t->DataDecimals()));
      } else if (op >= eoEXTRACTYEAR && op <= eoEXTRACTMSECOND) {
        out.append(kExtractParts[op - eoEXTRACTYEAR]).append(",");
        ArgumentText(t, 0, out);
      } else {
        for (int32_t i = 0; i < t->ArgumentCount(); ++i) {
          if (i) out += ",";
          ArgumentText(t, i, out);
        }
      }
      out += ")";
      return;
    default:
      out += literal;
      return;
  }
}

std::string ExpTokenToText(const TExpToken* Tree) {
  std::string text;
  ExpTokenToText(Tree, text);
  return text;
}

bool SameExpTokenTrees(const TExpToken* A, const TExpToken* B) {
  // Two absent nodes are equal, while an absent and a present one differ.
  if (!A || !B) return A == B;
  if (!SameExpTokenTrees(A->LeftExpToken(), B->LeftExpToken())) return false;
  if (!SameExpTokenTrees(A->RightExpToken(), B->RightExpToken())) return false;
  // The counts must match first, since reading past the end gives nullptr and would look like an
  // empty entry.
  if (A->ArgumentCount() != B->ArgumentCount()) return false;
  for (int32_t i = 0; i < A->ArgumentCount(); ++i)
    if (!SameExpTokenTrees(A->GetArgumentExpToken(i), B->GetArgumentExpToken(i))) return false;
  // Compare ignores children, which is why they are walked separately above.
  return A->Compare(*B);
}

}  // namespace corvane
