// Precedence levels 1 to 8 of TExpressionParser: operators, comparisons,
// predicates and primaries. Functions and data types: expression_parser_functions.cpp.
#include "engine/sql/expression/expression_parser.h"

#include <strings.h>

#include <algorithm>
#include <utility>

#include "engine/storage/ansi_literals.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "engine/storage/sql_text.h"

namespace corvane {
namespace {

// Codes up to the space count as blanks. The cast to uint8_t keeps bytes above 127 from looking
// negative, and so blank, where char is signed.
std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && uint8_t(s[b]) <= ' ') ++b;
  while (e > b && uint8_t(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

void SetBoolean(TExpToken& t) {
  t.SetDataType(dtBoolean);
  t.SetDataSize(2);
}

// Restores the parser's object context when a sub-select is done or fails.
class TObjectContextSwap {
 public:
  // The old context is read in the initialiser list, before the body replaces it; read any later,
  // it would be the new one.
  TObjectContextSwap(TExpressionParser& parser, void* context)
      : FParser(parser), FSaved(parser.ObjectContext()) {
    parser.SetObjectContext(context);
  }
  ~TObjectContextSwap() { FParser.SetObjectContext(FSaved); }
  TObjectContextSwap(const TObjectContextSwap&) = delete;
  TObjectContextSwap& operator=(const TObjectContextSwap&) = delete;

 private:
  TExpressionParser& FParser;
  void* FSaved;
};

}  // namespace

// Adds to the parser's depth for as long as one parse call runs.
class TParseDepthCharge {
 public:
  explicit TParseDepthCharge(TExpressionParser& parser) : FParser(parser) {}
  ~TParseDepthCharge() { FParser.FDepth -= FAdded; }
  TParseDepthCharge(const TParseDepthCharge&) = delete;
  TParseDepthCharge& operator=(const TParseDepthCharge&) = delete;
  // The limit is tested before either counter moves, so a failing call leaves FDepth and FAdded in
  // step and the destructor gives back exactly what was added.
  void Add() {
    if (FParser.FDepth >= TExpressionParser::kMaxExpressionDepth) FParser.InvalidExpressionError(false);
    ++FParser.FDepth;
    ++FAdded;
  }

 private:
  TExpressionParser& FParser;
  int32_t FAdded = 0;
};

// Takes over Child as the last argument, so the order of calls fixes each argument's index.
// Capacity grows 4, 8, 16 and so on.
void AppendArgument(TExpToken& Node, TExpTokenTreePtr Child) {
  auto& arguments = Node.ArgumentExpTokens();
  // Room first (so that Child is never lost), grown geometrically so that a
  // long IN list stays linear.
  if (arguments.size() == arguments.capacity()) arguments.reserve(std::max<size_t>(4, 2 * arguments.capacity()));
  arguments.push_back(Child.release());
}

bool TExpressionParser::IsAllFieldsToken(const TExpToken& t) const {
  return t.TokenType() == etFIELD && t.FieldName() == "*";
}

// Besides the check, this marks the current operator as the start of the saved text, so the node
// made next gets the operator's literal. Callers need it before they move past the operator.
void TExpressionParser::RejectAllFieldsOperand(const TExpToken& left) {
  MarkSaveToken();
  if (IsAllFieldsToken(left)) InvalidExpressionError(true);
}

// The loosest level: its operands are whole AND chains, so a OR b AND c becomes OR(a, AND(b, c)).
TExpTokenTreePtr TExpressionParser::ParseExpression1(TParseOptions o) {
  return ParseBooleanChain(o, "OR", eoOR, &TExpressionParser::ParseExpression2);
}

TExpTokenTreePtr TExpressionParser::ParseExpression2(TParseOptions o) {
  return ParseBooleanChain(o, "AND", eoAND, &TExpressionParser::ParseExpression3);
}

// Builds a left-leaning chain in which each operator takes the tree so far as its left side: a OR
// b OR c becomes OR(OR(a, b), c). Operand is the next tighter level; without the operator its
// result is returned unchanged.
TExpTokenTreePtr TExpressionParser::ParseBooleanChain(TParseOptions o, const char* Word, TExpOperator Operator,
                                                      TExpTokenTreePtr (TExpressionParser::*Operand)(TParseOptions)) {
  TParseDepthCharge depth(*this);
  TExpTokenTreePtr left = (this->*Operand)(o);
  while (CheckTokenSymbol(Word)) {
    // Each further operator puts the tree so far one level deeper, so it is charged like nesting
    // although this loop does not recurse.
    depth.Add();
    RejectAllFieldsOperand(*left);
    TExpTokenTreePtr node = GetNewExpToken();
    node->SetTokenType(etBINARY);
    node->SetTokenOperator(Operator);
    SetBoolean(*node);
    node->SetLeftExpToken(left.release());
    NextToken();
    node->SetRightExpToken((this->*Operand)(o.Without(pmAllowAllFields)).release());
    left = std::move(node);
  }
  return left;
}

TExpTokenTreePtr TExpressionParser::ParseExpression3(TParseOptions o) {
  if (!CheckTokenSymbol("NOT")) return ParseExpression4(o);
  MarkSaveToken();
  TExpTokenTreePtr node = GetNewExpToken();
  node->SetTokenType(etUNARY);
  node->SetTokenOperator(eoNOT);
  SetBoolean(*node);
  NextToken();
  // Level 4 takes in a whole comparison or predicate, so NOT a = b means NOT (a = b).
  node->SetLeftExpToken(ParseExpression4(o.Without(pmAllowAllFields)).release());
  return node;
}

// Takes at most one comparison or predicate: in a = b = c the second = is left unread for the
// caller, as the right side is parsed at level 5.
TExpTokenTreePtr TExpressionParser::ParseExpression4(TParseOptions o) {
  TExpTokenTreePtr left = ParseExpression5(o);
  if (CheckToken('=') || CheckToken('<') || CheckToken('>'))
    return ParseComparison(std::move(left), o.Without(pmAllowAllFields));
  if (CheckTokenSymbol("IS") || CheckTokenSymbol("NOT") || CheckTokenSymbol("BETWEEN") ||
      CheckTokenSymbol("LIKE") || CheckTokenSymbol("IN"))
    return ParsePredicate(std::move(left), o.Without(pmAllowAllFields));
  return left;
}

TExpTokenTreePtr TExpressionParser::ParseComparison(TExpTokenTreePtr left, TParseOptions o) {
  RejectAllFieldsOperand(*left);
  TExpOperator op = eoEQ;
  const char first = char(FToken);
  NextToken();
  // The second character is a token of its own and is only looked at here, not yet consumed. Both
  // <> and >< mean not equal; = looks for no second character.
  if (first == '<') {
    op = eoLT;
    if (CheckToken('>')) op = eoNE;
    if (CheckToken('=')) op = eoLE;
  } else if (first == '>') {
    op = eoGT;
    if (CheckToken('<')) op = eoNE;
    if (CheckToken('=')) op = eoGE;
  }
  const bool two_characters = op == eoNE || op == eoLE || op == eoGE;
  TExpTokenTreePtr node = GetNewExpToken();
  // After a one-character operator the parser already stands on the right operand, so the literal
  // is set by hand. With two characters it stands on the second, and the saved text covers both.
  if (!two_characters) node->SetTokenLiteral(std::string(1, first));
  node->SetTokenType(etBINARY);
  node->SetTokenOperator(op);
  SetBoolean(*node);
  node->SetLeftExpToken(left.release());
  if (two_characters) NextToken();
  node->SetRightExpToken(ParseExpression5(o).release());
  return node;
}

TExpTokenTreePtr TExpressionParser::ParsePredicate(TExpTokenTreePtr left, TParseOptions o) {
  RejectAllFieldsOperand(*left);
  if (!o.Contains(pmAllowExtPredicates)) InvalidExpressionError(true);
  TExpTokenTreePtr node;
  if (CheckTokenSymbol("IS")) {
    NextToken();
    TExpOperator op = eoEQ;
    if (CheckTokenSymbol("NOT")) {
      NextToken();
      if (!CheckTokenSymbol("NULL")) ExpectedExpressionError("NULL", false);
      op = eoNE;
    } else if (!CheckTokenSymbol("NULL")) {
      ExpectedExpressionError("NULL or NOT", false);
    }
    node = GetNewExpToken();  // literal from IS through NULL
    node->SetTokenType(etBINARY);
    node->SetTokenOperator(op);
    SetBoolean(*node);
    node->SetLeftExpToken(left.release());
    TExpTokenTreePtr null_constant(new TExpToken);
    null_constant->SetTokenType(etCONST);
    null_constant->SetIsNull(true);
    // The position is that of the word NULL, so it must be taken before the NextToken call below.
    null_constant->SetLine(FCurLine);
    null_constant->SetColumn(CurColumn());
    null_constant->SetSourceObject(FObjectContext);
    node->SetRightExpToken(null_constant.release());
    NextToken();
    return node;
  }
  bool negated = false;
  if (CheckTokenSymbol("NOT")) {
    NextToken();
    negated = true;
  }
  // No starting value is needed: each branch sets op or ends in an error, which also rejects NOT
  // before any other word.
  TExpOperator op;
  if (CheckTokenSymbol("BETWEEN")) {
    op = negated ? eoNOTBETWEEN : eoBETWEEN;
  } else if (CheckTokenSymbol("LIKE")) {
    op = negated ? eoNOTLIKE : eoLIKE;
  } else if (CheckTokenSymbol("IN")) {
    op = negated ? eoNOTIN : eoIN;
  } else {
    ExpectedExpressionError("expression", false);
  }
  node = GetNewExpToken();  // literal from NOT through the keyword
  node->SetTokenType(etEXTBINARY);
  node->SetTokenOperator(op);
  SetBoolean(*node);
  AppendArgument(*node, std::move(left));
  NextToken();
  switch (op) {
    case eoBETWEEN:
    case eoNOTBETWEEN:
      // The bounds are read at level 5, which does not consume AND. In x BETWEEN 1 AND 5 AND y = 2
      // the arguments are x, 1 and 5, and the second AND is left to ParseBooleanChain.
      AppendArgument(*node, ParseExpression5(o));
      ErrorIfNotSymbol("AND");
      NextToken();
      AppendArgument(*node, ParseExpression5(o));
      break;
    case eoLIKE:
    case eoNOTLIKE:
      AppendArgument(*node, ParseExpression5(o));
      if (CheckTokenSymbol("ESCAPE")) {
        NextToken();
        // The escape is a single primary, so a composed one needs brackets.
        AppendArgument(*node, ParseExpression8(o));
      }
      break;
    default:
      ErrorIfNotSkipToken('(');
      // ParseSubSelect consumes the closing bracket itself, hence the direct return. Without
      // pmAllowSubSelects the word SELECT is parsed as an ordinary list item.
      if (CheckTokenSymbol("SELECT") && o.Contains(pmAllowSubSelects)) return ParseSubSelect(std::move(node));
      AppendArgument(*node, ParseExpression5(o));
      while (SkipToken(',')) AppendArgument(*node, ParseExpression5(o));
      ErrorIfNotSkipToken(')');
      break;
  }
  return node;
}

// Entered on the word SELECT, after the opening bracket. The node ends up with two arguments: the
// left operand and a field token that has the new query as its source object and the string
// returned by the owner as its literal.
TExpTokenTreePtr TExpressionParser::ParseSubSelect(TExpTokenTreePtr node) {
  MarkSaveToken();
  if (!FOwner) InvalidExpressionError(true);
  node->SetTokenOperator(node->TokenOperator() == eoNOTIN ? eoNOTSUBIN : eoSUBIN);
  TExpTokenTreePtr reference = GetNewExpToken();
  reference->SetTokenType(etFIELD);
  void* sub_query = FOwner->NewSubSelectQuery(FObjectContext);
  reference->SetSourceObject(sub_query);
  {
    // The owner parses the inner query with this same parser, so the context must point at
    // sub_query meanwhile. The block ends the swap before the closing bracket is passed.
    TObjectContextSwap swap(*this, sub_query);
    reference->SetTokenLiteral(FOwner->ParseSubSelectQuery(*this, sub_query));
  }
  AppendArgument(*node, std::move(reference));
  ErrorIfNotSkipToken(')');
  return node;
}

// Works from left to right: 10 - 3 - 2 becomes SUB(SUB(10, 3), 2), which is 5. A doubled | gives
// the same eoADD as +, so the operator alone does not tell the two apart.
TExpTokenTreePtr TExpressionParser::ParseExpression5(TParseOptions o) {
  TParseDepthCharge depth(*this);
  TExpTokenTreePtr left = ParseExpression6(o);
  for (;;) {
    TExpOperator op;
    if (CheckToken('+')) {
      op = eoADD;
    } else if (CheckToken('-')) {
      op = eoSUB;
    } else if (CheckToken('|')) {
      op = eoADD;
    } else {
      return left;
    }
    depth.Add();
    RejectAllFieldsOperand(*left);
    if (CheckToken('|')) {
      NextToken();
      ErrorIfNotToken('|');
    }
    TExpTokenTreePtr node = GetNewExpToken();
    node->SetTokenType(etBINARY);
    node->SetTokenOperator(op);
    // The type is copied from left before release empties the pointer.
    node->SetDataType(left->DataType());
    node->SetLeftExpToken(left.release());
    NextToken();
    node->SetRightExpToken(ParseExpression6(o.Without(pmAllowAllFields)).release());
    left = std::move(node);
  }
}

// Binds tighter than level 5, so 2 + 3 * 4 becomes ADD(2, MUL(3, 4)).
TExpTokenTreePtr TExpressionParser::ParseExpression6(TParseOptions o) {
  TParseDepthCharge depth(*this);
  TExpTokenTreePtr left = ParseExpression7(o);
  for (;;) {
    TExpOperator op;
    if (CheckToken('*')) {
      op = eoMUL;
    } else if (CheckToken('/')) {
      op = eoDIV;
    } else if (CheckTokenSymbol("MOD")) {
      op = eoMOD;
    } else {
      return left;
    }
    depth.Add();
    RejectAllFieldsOperand(*left);
    TExpTokenTreePtr node = GetNewExpToken();
    node->SetTokenType(etBINARY);
    node->SetTokenOperator(op);
    node->SetDataType(left->DataType());
    node->SetLeftExpToken(left.release());
    NextToken();
    node->SetRightExpToken(ParseExpression7(o.Without(pmAllowAllFields)).release());
    left = std::move(node);
  }
}

// Takes one sign directly before a primary, so -a * b is (-a) * b, and - -5 fails because level 8
// has no case for a sign.
TExpTokenTreePtr TExpressionParser::ParseExpression7(TParseOptions o) {
  if (!CheckToken('+') && !CheckToken('-')) return ParseExpression8(o);
  MarkSaveToken();
  TExpTokenTreePtr node = GetNewExpToken();
  const char sign = char(FToken);
  node->SetTokenType(etUNARY);
  node->SetTokenOperator(sign == '-' ? eoMINUS : eoPLUS);
  NextToken();
  TExpTokenTreePtr operand = ParseExpression8(o.Without(pmAllowAllFields));
  // Gives -5 the literal -5 instead of the bare sign.
  node->SetTokenLiteral(std::string(1, sign) + operand->TokenLiteral());
  node->SetDataType(operand->DataType());
  node->SetLeftExpToken(operand.release());
  return node;
}

TExpTokenTreePtr TExpressionParser::ParseExpression8(TParseOptions o) {
  TParseDepthCharge depth(*this);
  // The level is held until this primary is complete, so nested brackets add up and very deep
  // input ends in an error instead of exhausting the stack.
  depth.Add();
  MarkSaveToken();
  switch (FToken) {
    case kStringLiteral: {
      TExpTokenTreePtr node = GetNewExpToken();
      node->SetTokenType(etCONST);
      node->SetDataType(dtString);
      const std::string value = TokenAsString();
      node->SetStringValue(value);
      // An empty literal keeps the type dtString but is flagged NULL.
      node->SetIsNull(value.empty());
      NextToken();
      return node;
    }
    case kCharacterCode: {
      // "#" alone reads as a malformed code and fails like one above 255.
      const std::string digits = TokenLiteralString().substr(1);
      int code = digits.empty() ? 256 : 0;
      // Capping at 256 keeps a long run of digits from overflowing and still fails the test below.
      // #65 gives 6, then 65; #999 gives 9, 99, then 256.
      for (char d : digits) code = std::min(256, code * 10 + (d - '0'));
      if (code > 255) ExpectedExpressionError("character constant", false);
      TExpTokenTreePtr node = GetNewExpToken();
      node->SetTokenType(etCONST);
      node->SetDataType(dtString);
      node->SetDataSize(2);
      node->Value()[0] = uint8_t(code);
      node->Value()[1] = 0;
      NextToken();
      return node;
    }
    case kIntegerNumber:
    case kDecimalNumber: {
      const std::string text = TokenLiteralString();
      TExpTokenTreePtr node = GetNewExpToken();
      node->SetTokenType(etCONST);
      int64_t integer = 0;
      // The narrowest type is tried first: 32 bits, then 64, then floating point. The 32-bit cast
      // relies on IsIntegerText, so this test must stay ahead of the wider one.
      if (FToken == kIntegerNumber && IsIntegerText(text) && TryTextToInt64(text, integer)) {
        node->SetDataType(dtInteger);
        node->SetInt32Value(int32_t(integer));
      } else if (FToken == kIntegerNumber && TryTextToInt64(text, integer)) {
        node->SetDataType(dtLargeInt);
        node->SetInt64Value(integer);
      } else if (IsAnsiFloatText(text)) {
        node->SetDataType(dtFloat);
        node->SetFloatValue(ParseAnsiFloat(text));
      } else {
        ExpectedExpressionError("numeric expression", false);
      }
      NextToken();
      return node;
    }
    case '(': {
      NextToken();
      // Starts again at the loosest level. The brackets add no node and show only in the shape of
      // the tree.
      TExpTokenTreePtr node = ParseExpression1(o.Without(pmAllowAllFields));
      ErrorIfNotSkipToken(')');
      return node;
    }
    case '*': {
      if (!o.Contains(pmAllowAllFields)) InvalidExpressionError(false);
      TExpTokenTreePtr node = GetNewExpToken();
      node->SetTokenType(etFIELD);
      node->SetFieldName("*");
      NextToken();
      return node;
    }
    case '?': {
      if (!o.Contains(pmAllowParameters)) InvalidExpressionError(false);
      TExpTokenTreePtr node = GetNewExpToken();
      node->SetTokenType(etCONST);
      node->SetIsNull(true);
      // The owner gets a bare pointer while the tree keeps the node, so the pointer is good only
      // as long as that node lives.
      if (FOwner) FOwner->AddConstantParameter(node.get());
      NextToken();
      return node;
    }
    case kBracketedName:
    case kQuotedName:
      return ParseColumnName(o);
    case kIdentifier:
      return ParseIdentifier(o);
    default:
      ExpectedExpressionError("expression", false);
  }
}

// The order of tests decides what a bare word means: built-in function, TRUE or FALSE, NULL,
// custom function, then column. A column named like one of the earlier kinds must be bracketed or
// quoted, since those tokens go straight to ParseColumnName.
TExpTokenTreePtr TExpressionParser::ParseIdentifier(TParseOptions o) {
  const std::string name = TokenLiteralString();
  if (const TFunctionEntry* f = FindFunction(name)) return ParseFunction(*f, o);
  const bool is_true = strcasecmp(name.c_str(), "TRUE") == 0;
  if (is_true || strcasecmp(name.c_str(), "FALSE") == 0) {
    TExpTokenTreePtr node = GetNewExpToken();
    node->SetTokenType(etCONST);
    node->SetDataType(dtBoolean);
    node->SetBooleanValue(is_true);
    NextToken();
    return node;
  }
  if (strcasecmp(name.c_str(), "NULL") == 0) {
    TExpTokenTreePtr node = GetNewExpToken();
    node->SetTokenType(etCONST);
    node->SetIsNull(true);
    NextToken();
    return node;
  }
  TCustomFunctionInfo info;
  if (FFunctionLookup && FFunctionLookup(FFunctionClientData, name, info))
    return ParseCustomFunction(info, o);
  return ParseColumnName(o);
}

// The first name is stored as the field and turns into the source alias only when a dot follows.
TExpTokenTreePtr TExpressionParser::ParseColumnName(TParseOptions o) {
  TExpTokenTreePtr node = GetNewExpToken();
  node->SetTokenType(etFIELD);
  node->SetFieldName(TrimBlanks(TokenAsString()));
  NextToken();
  if (!CheckToken('.')) return node;
  if (!o.Contains(pmAllowTableQualifier)) InvalidExpressionError(false);
  NextToken();
  std::string field;
  if (CheckToken('*')) {
    if (!o.Contains(pmAllowAllFields)) InvalidExpressionError(false);
    field = "*";
  } else if (TokenIsSymbol()) {
    field = TrimBlanks(TokenAsString());
  } else {
    ExpectedExpressionError("identifier", false);
  }
  std::string alias = node->FieldName();
  // The qualifier may be a table path: with the extension .tbl, data\orders.tbl is cut to orders.
  // A name no longer than the extension is left whole.
  const size_t delimiter = alias.find_last_of("\\/");
  if (delimiter != std::string::npos) alias.erase(0, delimiter + 1);
  const size_t ext = FTableFileExtension.size();
  if (ext && alias.size() > ext &&
      strcasecmp(alias.c_str() + alias.size() - ext, FTableFileExtension.c_str()) == 0)
    alias.resize(alias.size() - ext);
  node->SetSourceAlias(alias);
  node->SetFieldName(field);
  // Taken while still on the last token, so that the literal spans qualifier, dot and field.
  node->SetTokenLiteral(SaveTokenLiteralString());
  NextToken();
  return node;
}

// Reads exactly ParamCount arguments, and the brackets are required even for none.
// VerifyCustomFunction looks the function up again by the token literal, so that literal must
// remain its name.
TExpTokenTreePtr TExpressionParser::ParseCustomFunction(const TCustomFunctionInfo& info, TParseOptions o) {
  TExpTokenTreePtr node = GetNewExpToken();
  node->SetTokenType(etFUNC);
  node->SetTokenOperator(eoCUSTOMFUNC);
  node->SetFieldName(node->TokenLiteral());
  node->SetDataType(info.ResultType);
  node->SetSubType(info.ResultSubType);
  node->SetDataSize(int32_t(DataTypeValueSize(info.ResultType, info.ResultSubType)));
  node->SetFunctionDefinition(info.Definition);
  NextToken();
  ErrorIfNotSkipToken('(');
  const TParseOptions ao = o.Without(pmAllowAllFields);
  for (int i = 0; i < info.ParamCount; ++i) {
    if (i > 0) ErrorIfNotSkipToken(',');
    AppendArgument(*node, ParseExpression1(ao));
  }
  ErrorIfNotSkipToken(')');
  return node;
}

}  // namespace corvane
