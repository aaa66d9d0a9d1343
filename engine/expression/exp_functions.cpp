// The function branch of the evaluation walk: dispatch, aggregates inside
// the walk, conditional functions and CAST. Text, numeric, date and source
// functions live in the exp_functions_*.cpp files beside this one.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/expression/exp_functions_internal.h"
#include "engine/expression/exp_operators.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/expression/exp_value.h"
#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

// Inside the walk an aggregate yields its argument's current value.
void EvaluateAggregate(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken* argument = Token.GetArgumentExpToken(0);
  // COUNT(*) has no value to take over, so the node is left as it stands.
  if (!argument || (argument->TokenType() == etFIELD && argument->FieldName() == "*")) return;
  EvaluateExpToken(*argument, c);
  Token.CopyValue(*argument);
  // The separator is evaluated into its own node only; the value of LIST stays that of the first
  // argument.
  if (Token.TokenOperator() == eoLIST)
    if (TExpToken* separator = Token.GetArgumentExpToken(1)) EvaluateExpToken(*separator, c);
}

void EvaluateIf(TExpToken& Token, const TEvaluateContext& c) {
  const bool condition = BooleanWord(EvaluatedArgument(Token, 0, c));
  // Only the chosen branch is evaluated, so an error in the other one, such as a division by zero
  // the condition guards against, is not raised.
  AssignExpTokenValue(Token, EvaluatedArgument(Token, condition ? 1 : 2, c));
}

void EvaluateIfNull(TExpToken& Token, const TEvaluateContext& c) {
  // Argument 0 is only tested and never becomes the result: NULL selects argument 1, a value
  // selects argument 2.
  const bool null = EvaluatedArgument(Token, 0, c).IsNull();
  AssignExpTokenValue(Token, EvaluatedArgument(Token, null ? 1 : 2, c));
}

// Stops at the first argument that is not NULL; those after it are not evaluated.
void EvaluateCoalesce(TExpToken& Token, const TEvaluateContext& c) {
  for (int32_t i = 0; i < Token.ArgumentCount(); ++i) {
    TExpToken& argument = EvaluatedArgument(Token, i, c);
    if (!argument.IsNull()) return AssignExpTokenValue(Token, argument);
  }
  SetNullValue(Token);
}

void EvaluateNullIf(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& a = EvaluatedArgument(Token, 0, c);
  TExpToken& b = EvaluatedArgument(Token, 1, c);
  TExpToken scratch;
  // The comparison needs a node of its own, because its two-byte Boolean must not overwrite Token,
  // which is to receive the value of the first argument. A third argument, when present, serves as
  // that node.
  TExpToken* slot = Token.GetArgumentExpToken(2);
  if (!slot) slot = &scratch;  // a tree the verifier has not seen
  slot->SetDataType(dtBoolean);
  slot->SetDataSize(2);
  EvaluateBinaryOperator(eoEQ, a, b, c.LocaleID, *slot);
  if (BooleanWord(*slot)) return SetNullValue(Token);
  Token.CopyValue(a);
}

// Conditions and results are two parallel lists: condition i belongs to result i, and the first
// true one ends the search. One result more than there are conditions is the ELSE value: with 2
// conditions and 3 results, result 2 is used when neither holds. Without it the outcome is NULL.
void EvaluateCase(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken* conditions = Token.GetArgumentExpToken(0);
  TExpToken* results = Token.GetArgumentExpToken(1);
  if (!conditions || !results) RaiseError(CORVANE_SQLEXEC, {.Message = "Incomplete expression"});
  const int32_t count = conditions->ArgumentCount();
  for (int32_t i = 0; i < count; ++i) {
    if (BooleanWord(EvaluatedArgument(*conditions, i, c)))
      return AssignExpTokenValue(Token, EvaluatedArgument(*results, i, c));
  }
  if (results->ArgumentCount() > count) return AssignExpTokenValue(Token, EvaluatedArgument(*results, count, c));
  SetNullValue(Token);
}

void EvaluateAllArguments(TExpToken& Token, const TEvaluateContext& c) {
  for (int32_t i = 0; i < Token.ArgumentCount(); ++i) EvaluatedArgument(Token, i, c);
}

}  // namespace

// Evaluates anew at each call, so callers keep the returned reference instead of asking twice for
// the same argument.
TExpToken& EvaluatedArgument(TExpToken& Token, int32_t Index, const TEvaluateContext& Context) {
  TExpToken* argument = Token.GetArgumentExpToken(Index);
  if (!argument) RaiseError(CORVANE_SQLEXEC, {.Message = "Missing argument of " + Token.TokenLiteral()});
  EvaluateExpToken(*argument, Context);
  return *argument;
}

void SetNullValue(TExpToken& Token) {
  // The smaller of the declared size and the buffer size keeps the fill inside the buffer; a size
  // of zero or less writes nothing.
  const int32_t n = std::min(Token.DataSize(), Token.ValueBufferSize());
  if (n > 0) std::memset(Token.Value(), 0, size_t(n));
  Token.SetIsNull(true);
}

void EvaluateFunction(TExpToken& Token, const TEvaluateContext& c) {
  const TExpOperator op = Token.TokenOperator();
  if (IsAggregateOperator(op)) return EvaluateAggregate(Token, c);
  switch (op) {
    case eoCAST: return AssignExpTokenValue(Token, EvaluatedArgument(Token, 0, c));
    case eoIF: return EvaluateIf(Token, c);
    case eoIFNULL: return EvaluateIfNull(Token, c);
    case eoCOALESCE: return EvaluateCoalesce(Token, c);
    case eoNULLIF: return EvaluateNullIf(Token, c);
    case eoCASE: return EvaluateCase(Token, c);
    // EvaluateCase reaches into these two lists itself and does not evaluate the list nodes, which
    // would compute every branch.
    case eoCASEOPTION: case eoCASERESULT: return EvaluateAllArguments(Token, c);
    case eoCUSTOMFUNC: return EvaluateCustomFunction(Token, c);
    default: break;
  }
  // Each group returns false for an operator that is not its own, which passes the node on to the
  // next group.
  if (EvaluateTextFunction(Token, c) || EvaluateNumericFunction(Token, c) || EvaluateDateFunction(Token, c))
    return;
  EvaluateSourceFunction(Token, c);
}

// Compares without regard to case; eoNOTDEFINED tells the caller that the name is not an
// aggregate.
TExpOperator AggregateOperatorByName(const std::string& Name) {
  static const struct {
    const char* Name;
    TExpOperator Operator;
  } kAggregates[] = {{"SUM", eoSUM}, {"RUNSUM", eoRUNSUM}, {"AVG", eoAVG},     {"STDDEV", eoSTDDEV},
                     {"MIN", eoMIN}, {"MAX", eoMAX},       {"COUNT", eoCOUNT}, {"LIST", eoLIST}};
  for (const auto& a : kAggregates)
    if (strcasecmp(Name.c_str(), a.Name) == 0) return a.Operator;
  return eoNOTDEFINED;
}

}  // namespace corvane
