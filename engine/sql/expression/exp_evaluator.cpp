/*
 * Computes the value of an expression tree, leaving each result in the node it belongs to.
 * EvaluateExpToken switches on the node's type, evaluates the operands by calling itself, and
 * passes them to the operator or function routines, which write into the node. Field nodes get
 * their value from the context's callback, and node types without a case keep the value they hold.
 * The context is passed down unchanged, so the whole tree sees the same record and locale. As
 * results live in the nodes, a tree holds one evaluation at a time.
 */
#include "engine/sql/expression/exp_evaluator.h"

#include "engine/sql/expression/exp_operators.h"
#include "engine/sql/expression/exp_value.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/like_match.h"

namespace corvane {
namespace {

// A link the parser always sets; a damaged tree raises instead of crashing.
TExpToken& Required(TExpToken* Token) {
  if (!Token) RaiseError(CORVANE_SQLEXEC, {.Message = "Incomplete expression"});
  return *Token;
}

void EvaluateLike(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& value = Required(Token.GetArgumentExpToken(0));
  TExpToken& pattern = Required(Token.GetArgumentExpToken(1));
  EvaluateExpToken(value, c);
  EvaluateExpToken(pattern, c);
  char escape = '\0';
  // The third argument is the optional ESCAPE character. Its stored value is read directly,
  // without evaluating the node; a zero character stands for no escape.
  if (TExpToken* e = Token.GetArgumentExpToken(2); e && e->ValueBufferSize() > 0) escape = char(e->Value()[0]);
  bool match = false;
  if (!value.IsNull() && !pattern.IsNull()) match = MatchLikePattern(c.LocaleID, TextValue(value), TextValue(pattern), escape);
  SetBooleanWord(Token, Token.TokenOperator() == eoNOTLIKE ? !match : match);
}

void EvaluateIn(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& value = Required(Token.GetArgumentExpToken(0));
  EvaluateExpToken(value, c);
  const int32_t count = Token.ArgumentCount();
  if (count > 1) {
    for (int32_t i = 1; i < count; ++i) {
      TExpToken& item = Required(Token.GetArgumentExpToken(i));
      EvaluateExpToken(item, c);
      EvaluateBinaryOperator(eoEQ, value, item, c.LocaleID, Token);
      // The loop stops at the first match, since the next comparison would overwrite the result in
      // Token. For 5 IN (3, 5, 7) the 7 is never evaluated.
      if (BooleanWord(Token)) break;
    }
  }
  if (Token.TokenOperator() == eoNOTIN) SetBooleanWord(Token, !BooleanWord(Token));
}

// The left value is not evaluated here. Token goes to the context's Sources with the sub-query,
// which is the source object of the second argument.
void EvaluateSubSelectIn(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& reference = Required(Token.GetArgumentExpToken(1));
  if (!c.Sources) RaiseError(CORVANE_SQLEXEC, {.Message = "Sub-select evaluated without its query"});
  const bool found = c.Sources->SubSelectHasRecords(Token, reference.SourceObject());
  SetBooleanWord(Token, Token.TokenOperator() == eoNOTSUBIN ? !found : found);
}

void EvaluateBetween(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& value = Required(Token.GetArgumentExpToken(0));
  TExpToken& low = Required(Token.GetArgumentExpToken(1));
  TExpToken& high = Required(Token.GetArgumentExpToken(2));
  EvaluateExpToken(value, c);
  EvaluateExpToken(low, c);
  EvaluateExpToken(high, c);
  EvaluateBinaryOperator(eoGE, value, low, c.LocaleID, Token);
  // Both bounds are inclusive. Token holds the intermediate result, so the second comparison may
  // run only after the first was true; otherwise it would overwrite a false one.
  if (BooleanWord(Token)) EvaluateBinaryOperator(eoLE, value, high, c.LocaleID, Token);
  if (Token.TokenOperator() == eoNOTBETWEEN) SetBooleanWord(Token, !BooleanWord(Token));
}

void EvaluateExtBinary(TExpToken& Token, const TEvaluateContext& c) {
  switch (Token.TokenOperator()) {
    case eoLIKE: case eoNOTLIKE: return EvaluateLike(Token, c);
    case eoIN: case eoNOTIN: return EvaluateIn(Token, c);
    case eoSUBIN: case eoNOTSUBIN: return EvaluateSubSelectIn(Token, c);
    case eoBETWEEN: case eoNOTBETWEEN: return EvaluateBetween(Token, c);
    default: return;
  }
}

void EvaluateBinary(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& left = Required(Token.LeftExpToken());
  const TExpOperator op = Token.TokenOperator();
  EvaluateExpToken(left, c);
  if (op == eoAND || op == eoOR) {
    // A false left side settles AND and a true one settles OR. The right side is then not
    // evaluated, so it cannot raise an error either.
    const bool decided = op == eoAND ? !BooleanWord(left) : BooleanWord(left);
    if (decided) {
      SetBooleanWord(Token, BooleanWord(left));
      return;
    }
    TExpToken& right = Required(Token.RightExpToken());
    EvaluateExpToken(right, c);
    EvaluateBinaryOperator(op, left, right, c.LocaleID, Token);
    return;
  }
  TExpToken& right = Required(Token.RightExpToken());
  EvaluateExpToken(right, c);
  if (op == eoADD && IsTextType(left.DataType()) && IsTextType(right.DataType())) {
    // Both sizes count a terminator and the result needs only one: "abc" (4) and "de" (3) give 6.
    // The size must be set before the operator writes the joined text.
    Token.SetDataSize(left.DataSize() + right.DataSize() - 1);
    Token.SetDataDecimals(0);
  }
  EvaluateBinaryOperator(op, left, right, c.LocaleID, Token);
}

}  // namespace

// The invalid mark is cleared for each node, and the null mark for each node that is computed, so
// nothing of an earlier record's evaluation remains.
void EvaluateExpToken(TExpToken& Token, const TEvaluateContext& c) {
  Token.SetInvalidValue(false);
  switch (Token.TokenType()) {
    case etUNARY: {
      Token.SetIsNull(false);
      TExpToken& operand = Required(Token.LeftExpToken());
      EvaluateExpToken(operand, c);
      EvaluateUnaryOperator(Token.TokenOperator(), operand, Token);
      break;
    }
    case etBINARY:
      Token.SetIsNull(false);
      EvaluateBinary(Token, c);
      break;
    case etCOMPARE: {
      Token.SetIsNull(false);
      TExpToken& left = Required(Token.LeftExpToken());
      TExpToken& right = Required(Token.RightExpToken());
      EvaluateExpToken(left, c);
      EvaluateExpToken(right, c);
      // The left operand's type picks the comparison. EvaluateStringComparison takes right before
      // left, the reverse of EvaluateBinaryOperator.
      if (IsTextType(left.DataType()))
        EvaluateStringComparison(Token.TokenOperator(), Token.PartialLength(), Token.CaseInsensitive(), c.LocaleID,
                                 Token, right, left);
      else
        EvaluateBinaryOperator(Token.TokenOperator(), left, right, c.LocaleID, Token);
      break;
    }
    case etEXTBINARY:
      Token.SetIsNull(false);
      EvaluateExtBinary(Token, c);
      break;
    case etFIELD:
      Token.SetIsNull(false);
      if (!c.FieldCallback)
        RaiseError(CORVANE_SQLPARSE, {.Message = "Internal error: Column \"" + Token.FieldName() + "\" specified illegally",
                                      .Line = uint32_t(Token.Line()), .Column = uint32_t(Token.Column())});
      // The callback delivers the value, and the return skips the boolean normalization that
      // computed nodes get below.
      c.FieldCallback(c.ClientData, c.RecordData, &Token);
      return;
    case etFUNC:
      Token.SetIsNull(false);
      EvaluateFunction(Token, c);
      break;
    default:
      return;
  }
  if (Token.DataType() == dtBoolean) NormalizeBooleanValue(Token);
}

// Wraps the single arguments in a context for callers that have none. Sources is not filled in
// from here.
void EvaluateExpToken(TExpToken& Token, const uint8_t* RecordData, void* ClientData, int32_t LocaleID,
                      pEvaluateFieldCallback FieldCallback) {
  TEvaluateContext c;
  c.RecordData = RecordData;
  c.ClientData = ClientData;
  c.LocaleID = LocaleID;
  c.FieldCallback = FieldCallback;
  EvaluateExpToken(Token, c);
}

void RaiseFloatingPointError() {
  RaiseError(CORVANE_SQLEXEC, {.Message = "Invalid floating point operation"});
}

void RaiseIntegerOverflowError() { RaiseError(CORVANE_SQLEXEC, {.Message = "Integer overflow"}); }

}  // namespace corvane
