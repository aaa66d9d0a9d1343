// Function rules of TExpressionVerifier: argument checks and result types
// of built-in and custom functions, CASE and the alternatives of COALESCE,
// IF, IFNULL, NULLIF and CASE.
#include <algorithm>
#include <cstring>

#include "engine/sql/expression/exp_token_tree.h"
#include "engine/sql/expression/expression_verifier.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "engine/storage/sql_text.h"

namespace corvane {
namespace {


// Leaving out decimals resets them to 0, so a scale left on the node by earlier work does not
// survive.
void SetResult(TExpToken* t, uint8_t type, uint8_t subtype, int32_t size, uint8_t decimals = 0) {
  t->SetDataType(type);
  t->SetSubType(subtype);
  t->SetDataSize(size);
  t->SetDataDecimals(decimals);
}

// Copies the subtype as well, including stAutoInc, which MIN and MAX then remove.
void SetResultAs(TExpToken* t, const TExpToken* a) {
  SetResult(t, a->DataType(), a->SubType(), a->DataSize(), a->DataDecimals());
}

// Type and subtype of a string argument; a BLOB becomes memo.
void SetStringResultOf(TExpToken* t, const TExpToken* a) {
  if (a->DataType() == dtBlob) {
    SetResult(t, dtBlob, stMemo, a->DataSize());
  } else {
    SetResult(t, a->DataType(), a->SubType(), a->DataSize());
  }
}

// SUM, RUNSUM and AVG.
void SetSumResult(TExpToken* t, const TExpToken* a) {
  // Whole-number sums move up one width to leave room for the total: 16-bit types to dtInteger,
  // dtInteger to dtLargeInt. An argument of unknown type is treated as floating point.
  switch (a->DataType()) {
    case dtSmallInt: case dtWord: SetResult(t, dtInteger, stNone, 4); break;
    case dtInteger: SetResult(t, dtLargeInt, stNone, 8); break;
    case kUnknownDataType: SetResult(t, dtFloat, stNone, 8); break;
    default: SetResultAs(t, a); break;
  }
}

// Room for REPLACE's longest result: every possible occurrence of the
// search text in x grown to the replacement's length. Constants count with
// their own lengths; a column's search text may be one character long.
int32_t ReplaceResultSize(const TExpToken* search, const TExpToken* replacement, const TExpToken* x) {
  const auto length = [](const TExpToken* a, int64_t unknown) -> int64_t {
    if (a->TokenType() != etCONST) return unknown;
    return a->IsNull() ? 0 : int64_t(a->StringValue().size());
  };
  // DataSize counts the terminating zero, so the text is one shorter; max covers a size of 0.
  const int64_t lx = std::max<int64_t>(x->DataSize() - 1, 0);
  const int64_t ls = length(search, 1);
  const int64_t lr = length(replacement, std::max<int64_t>(replacement->DataSize() - 1, 0));
  // With nothing to search for, or a replacement no longer than the search text, the result cannot
  // outgrow x.
  if (ls == 0 || lr <= ls) return x->DataSize();
  // For a 10-character x, a search text of 2 and a replacement of 4 this is 10 + 5 * 2 + 1 = 21.
  // The sum stays in 64 bits until it has been capped below.
  const int64_t size = lx + (lx / ls) * (lr - ls) + 1;
  return int32_t(std::min<int64_t>(size, TExpressionVerifier::kMaxRepeatResultSize + 1));
}

// REPEAT's count: a smallint, integer, word or the low 32 bits of a large integer.
int64_t RepeatCount(const TExpToken* n) {
  return int32_t(uint32_t(uint64_t(TExpressionVerifier::ConstantInteger(n))));
}

}  // namespace

// Verifies the arguments first, because the rules below read their settled types, then checks them
// per operator and writes the result type into t. Custom functions branch off before that loop, as
// VerifyCustomFunction verifies its own arguments.
void TExpressionVerifier::VerifyFunction(TExpToken* t) {
  const bool allow = FAllowUnknownTypes;
  const TExpOperator op = t->TokenOperator();
  if (op == eoCUSTOMFUNC) return VerifyCustomFunction(t);
  for (int32_t i = 0; i < t->ArgumentCount(); ++i)
    if (TExpToken* a = t->GetArgumentExpToken(i)) VerifyToken(a, t);
  // Required arguments; the parser always writes them, a tree from elsewhere may not.
  const auto arg = [&](int32_t i) {
    // The slot is read afresh on each call, so a rule sees the node that is there now, even if
    // verification has put another one in place.
    TExpToken* a = t->GetArgumentExpToken(i);
    if (!a) ExpectedExpressionError(t, "expression");
    return a;
  };
  const auto optional = [&](int32_t i) { return t->GetArgumentExpToken(i); };

  switch (op) {
    case eoSUM:
    case eoRUNSUM:
      CheckNumericTypes(arg(0), allow);
      SetSumResult(t, arg(0));
      break;
    case eoAVG:
      CheckNumericDateTimeTypes(arg(0), allow);
      SetSumResult(t, arg(0));
      break;
    case eoCOUNT:
      SetResult(t, dtInteger, stNone, 4);
      break;
    case eoMIN:
    case eoMAX: {
      const TExpToken* a = arg(0);
      CheckStringNumericDateTimeTypes(a, allow);
      if (a->DataType() == kUnknownDataType) {
        SetResult(t, dtFloat, stNone, 8);
      } else {
        SetResultAs(t, a);
        if (a->SubType() == stAutoInc) t->SetSubType(stNone);
      }
      break;
    }
    case eoSTDDEV:
      CheckNumericTypes(arg(0), allow);
      SetResult(t, dtFloat, stNone, 8);
      break;
    case eoLIST:
      CheckStringTypes(arg(0), allow);
      if (optional(1)) CheckStringTypes(optional(1), allow);
      SetResult(t, dtBlob, stMemo, 8);
      break;
    case eoUPPER:
    case eoLOWER:
      CheckStringTypes(arg(0), allow);
      SetStringResultOf(t, arg(0));
      break;
    case eoSUBSTRING:
      CheckStringTypes(arg(0), allow);
      CheckIntegerTypes(arg(1), allow);
      if (optional(2)) CheckIntegerTypes(optional(2), allow);
      SetStringResultOf(t, arg(0));
      break;
    case eoREPLACE:
      for (int32_t i = 0; i < 3; ++i) CheckStringTypes(arg(i), allow);
      SetStringResultOf(t, arg(2));
      // Only a plain string needs room for the longer text; a memo keeps the size taken from its
      // argument.
      if (t->DataType() == dtString) t->SetDataSize(ReplaceResultSize(arg(0), arg(1), arg(2)));
      break;
    case eoPOS:
    case eoOCCURS:
      CheckStringTypes(arg(0), allow);
      CheckStringTypes(arg(1), allow);
      SetResult(t, dtInteger, stNone, 4);
      break;
    case eoTRIMLEADING:
    case eoTRIMTRAILING:
    case eoTRIMBOTH:
      CheckStringTypes(arg(0), allow);
      // The first argument holds the characters to trim and the second the text, so the result
      // follows the second.
      CheckStringTypes(arg(1), allow);
      SetStringResultOf(t, arg(1));
      break;
    case eoLENGTH:
      CheckStringTypes(arg(0), allow);
      SetResult(t, dtInteger, stNone, 4);
      break;
    case eoLEFT:
    case eoRIGHT:
      CheckStringTypes(arg(0), allow);
      CheckIntegerTypes(arg(1), allow);
      SetStringResultOf(t, arg(0));
      break;
    case eoREPEAT: {
      const TExpToken* text = arg(0);
      CheckStringTypes(text, allow);
      CheckIntegerTypes(arg(1), allow);
      SetStringResultOf(t, text);
      if (arg(1)->TokenType() == etCONST) {
        const int64_t count = RepeatCount(arg(1));
        // One is taken off for the terminating zero and added back once: 'abc' has size 4, so
        // three repeats need 3 * 3 + 1 = 10. Both factors fit in 32 bits, so the 64-bit product
        // cannot overflow.
        const int64_t size = (int64_t(text->DataSize()) - 1) * count + 1;
        if (size > kMaxRepeatResultSize)
          GeneralError("Result of REPEAT must not be longer than " + std::to_string(kMaxRepeatResultSize) +
                           " characters",
                       arg(1));
        // A count of zero or less leaves an empty result, which still needs its terminating zero.
        t->SetDataSize(int32_t(size < 1 ? 1 : size));
      }
      break;
    }
    case eoCONCAT: {
      const TExpToken* a = arg(0);
      const TExpToken* b = arg(1);
      CheckStringTypes(a, allow);
      CheckStringTypes(b, allow);
      // Both sizes include a terminating zero and the result needs one: sizes 4 and 3 give 6.
      SetResult(t, BinaryResultType(eoADD, a->DataType(), b->DataType()), BinaryResultSubType(eoCONCAT, *a, *b),
                a->DataSize() + b->DataSize() - 1);
      break;
    }
    case eoCAST: {
      const TExpToken* source = arg(0);
      // The target type is already on t, so no result is set here. A NULL constant skips the check
      // because there is no value to convert.
      if (!(source->TokenType() == etCONST && source->IsNull())) CheckCastTypes(source, t, allow);
      VerifyDataTypeToken(t);
      TransformBoolean(t);
      break;
    }
    case eoEXTRACTYEAR: case eoEXTRACTMONTH: case eoEXTRACTWEEK: case eoEXTRACTDAY:
    case eoEXTRACTDAYOFWEEK: case eoEXTRACTDAYOFYEAR: case eoEXTRACTHOUR: case eoEXTRACTMINUTE:
    case eoEXTRACTSECOND: case eoEXTRACTMSECOND:
      // Must run before the type check, as it turns a date or time literal from a string into a
      // real date type that the check accepts.
      VerifyExtractArgument(arg(0));
      CheckDateTimeTypes(arg(0), allow);
      SetResult(t, dtInteger, stNone, 4);
      break;
    case eoMSECSYEARS: case eoMSECSDAYS: case eoMSECSHOURS: case eoMSECSMINS: case eoMSECSSECS:
    case eoMSECSMSECS:
    case eoSIGN:
      CheckNumericTypes(arg(0), allow);
      SetResult(t, dtInteger, stNone, 4);
      break;
    case eoIF:
      CheckBooleanTypes(arg(0), allow);
      // Called only for its error when the third argument is missing. The alternatives start at 1,
      // so the condition takes no part in the result type.
      arg(2);
      VerifyAlternatives(t, 1, "IF");
      break;
    case eoIFNULL:
      arg(2);
      VerifyAlternatives(t, 1, "IFNULL");
      break;
    case eoCOALESCE:
      arg(0);
      VerifyAlternatives(t, 0, "COALESCE");
      break;
    case eoNULLIF: {
      arg(1);
      // A tree verified before already has the work slot. It is dropped first, or it would be
      // taken for a third alternative and a second slot would be added behind it.
      if (TExpToken* old = optional(2)) {
        FreeExpTokenTree(old);
        t->SetArgumentExpToken(2, nullptr);
        t->ArgumentExpTokens().resize(2);
      }
      VerifyAlternatives(t, 0, "NULLIF");
      TExpTokenTreePtr slot(new TExpToken);  // work slot of the evaluation
      slot->SetTokenType(etCONST);
      slot->SetDataType(dtBoolean);
      slot->SetDataSize(2);
      slot->SetUpperExpToken(t);
      // Room is made before release, so that push_back cannot fail once the slot has no owner.
      t->ArgumentExpTokens().reserve(3);
      t->ArgumentExpTokens().push_back(slot.release());
      break;
    }
    case eoABS:
      CheckNumericTypes(arg(0), allow);
      SetResultAs(t, arg(0));
      break;
    case eoROUND:
    case eoTRUNCATE:
      CheckNumericTypes(arg(0), allow);
      if (optional(1)) CheckIntegerTypes(optional(1), allow);
      SetResultAs(t, arg(0));
      break;
    case eoMOD: {
      CheckIntegerTypes(arg(0), allow);
      CheckIntegerTypes(arg(1), allow);
      const uint8_t type = BinaryResultType(eoMOD, arg(0)->DataType(), arg(1)->DataType());
      // Types other than the two integer ones, such as an unknown type, get size 0.
      SetResult(t, type, stNone, type == dtLargeInt ? 8 : type == dtInteger ? 4 : 0);
      break;
    }
    case eoACOS: case eoASIN: case eoATAN: case eoCOS: case eoCOT: case eoDEGREES: case eoEXP:
    case eoLOG: case eoLOG10: case eoRADIANS: case eoSIN: case eoSQRT: case eoTAN:
      CheckNumericTypes(arg(0), allow);
      SetResult(t, dtFloat, stNone, 8);
      break;
    case eoATAN2:
    case eoPOWER:
      CheckNumericTypes(arg(0), allow);
      CheckNumericTypes(arg(1), allow);
      SetResult(t, dtFloat, stNone, 8);
      break;
    case eoCEILING:
    case eoFLOOR:
      CheckNumericTypes(arg(0), allow);
      SetResult(t, dtLargeInt, stNone, 8);
      break;
    case eoPI:
      SetResult(t, dtFloat, stNone, 8);
      break;
    case eoRAND:
      if (optional(0)) CheckIntegerTypes(optional(0), allow);
      SetResult(t, dtFloat, stNone, 8);
      break;
    case eoTEXTSEARCH:
    case eoTEXTOCCURS:
      CheckStringTypes(arg(0), allow);
      CheckStringTypes(arg(1), allow);
      CheckFieldTokenType(arg(1));
      if (op == eoTEXTSEARCH) {
        SetResult(t, dtBoolean, stNone, 2);
        TransformBoolean(t);
      } else {
        SetResult(t, dtInteger, stNone, 4);
      }
      break;
    case eoLASTAUTOINC:
    case eoIDENTCURRENT: {
      TExpToken* name = arg(0);
      CheckStringTypes(name, allow);
      // The name is read right here during verification, so it has to be a constant.
      CheckConstantTokenType(name);
      SetResult(t, dtInteger, stNone, 4);
      // A data source that is already set is kept, so verifying again does not call back for it.
      if (!t->DataSource() && FSourceCallback)
        t->SetDataSource(FSourceCallback(FSourceClientData, t, name->StringValue()));
      break;
    }
    case eoCASE:
      // The second argument holds the THEN results. It was verified in the loop above, where the
      // eoCASERESULT rule gave it the common type of its alternatives.
      SetResultAs(t, arg(1));
      break;
    case eoCASEOPTION:
      for (int32_t i = 0; i < t->ArgumentCount(); ++i) CheckBooleanTypes(arg(i), allow);
      break;
    case eoCASERESULT:
      arg(0);
      VerifyAlternatives(t, 0, "CASE..THEN");
      break;
    default:  // CURRENT_DATE, CURRENT_TIME, CURRENT_TIMESTAMP, CURRENT_GUID
      break;
  }
}

void TExpressionVerifier::VerifyExtractArgument(TExpToken* a) const {
  // Other types pass through untouched; the caller's CheckDateTimeTypes judges them.
  if (a->DataType() != dtString) return;
  if (a->TokenType() == etCONST && !a->IsNull()) {
    const std::string text = a->StringValue();
    static const std::pair<uint8_t, int32_t> kKinds[] = {{dtDate, 4}, {dtTime, 4}, {dtTimeStamp, 8}};
    // The kinds are tried in this order and the first that converts wins. Each try uses a fresh
    // token because the conversion works in place on the text.
    for (const auto& [type, size] : kKinds) {
      TExpToken attempt;
      attempt.SetStringValue(text);
      if (!ConvertDateTimeLiteral(reinterpret_cast<char*>(attempt.Value()), type)) continue;
      a->SetDataSize(size);
      std::memcpy(a->Value(), attempt.Value(), size_t(size));
      a->SetDataType(type);
      a->SetSubType(stNone);
      return;
    }
  }
  // String columns and other strings that are not constants end here too, since they have no text
  // to convert yet.
  ExpectedTypesError(a, {dtDate, dtTime, dtTimeStamp}, {stNone});
}

// Finds one result type for the arguments from start onwards. Callers make sure that an argument
// exists at start, because its node is used for the error position and as the first candidate for
// the result.
void TExpressionVerifier::VerifyAlternatives(TExpToken* t, int32_t start, const char* name) {
  const int32_t count = t->ArgumentCount();
  bool any_value = false;
  for (int32_t i = start; i < count; ++i) {
    const TExpToken* a = t->GetArgumentExpToken(i);
    if (!a) ExpectedExpressionError(t, "expression");
    if (!a->IsNull()) any_value = true;
  }
  if (!any_value)
    GeneralError(std::string("At least one of the ") + name + " expression " +
                     "arguments must be a non-NULL value",
                 t->GetArgumentExpToken(start));
  // Neighbours are compared pairwise, after literals have been converted towards each other. The
  // conversion has to come before the result type is chosen, as it may change the types.
  for (int32_t k = start; k + 1 < count; ++k) {
    ConvertLiteralsBothWays(t->GetArgumentExpToken(k), t->GetArgumentExpToken(k + 1));
    CheckArgumentTypes(t->GetArgumentExpToken(k), t->GetArgumentExpToken(k + 1), true);
  }
  // The first alternative sets the type, and a wider one replaces it whole: dtInteger of size 4
  // followed by dtLargeInt of size 8 gives dtLargeInt.
  SetResultAs(t, t->GetArgumentExpToken(start));
  for (int32_t i = start + 1; i < count; ++i) {
    const TExpToken* a = t->GetArgumentExpToken(i);
    if (a->DataSize() > t->DataSize() || a->DataDecimals() > t->DataDecimals()) SetResultAs(t, a);
  }
  TransformBoolean(t);
}

void TExpressionVerifier::VerifyCustomFunction(TExpToken* t) {
  TCustomFunctionInfo info;
  if (!FFunctionLookup || !FFunctionLookup(FFunctionClientData, t->TokenLiteral(), info))
    ExpectedTokenTypesError(t, {etFUNC});
  // With the count equal to ParamCount, the reads from ParamDefinitions below stay within the
  // declared parameters.
  if (t->ArgumentCount() != info.ParamCount) ExpectedExpressionError(t, "expression");
  for (int32_t i = 0; i < t->ArgumentCount(); ++i) {
    TExpToken* a = t->GetArgumentExpToken(i);
    if (!a) ExpectedExpressionError(t, "expression");
    VerifyToken(a, t);
    // Fetched again so that the check uses the node now in the slot, should VerifyToken have
    // replaced it.
    a = t->GetArgumentExpToken(i);
    TExpToken probe;
    // ParamDefinitions is a flat list of type and subtype pairs: parameter 0 uses entries 0 and 1,
    // parameter 1 entries 2 and 3. The probe stands in for the declared parameter and borrows the
    // argument's position, so an error points at the argument.
    probe.SetDataType(info.ParamDefinitions[2 * i]);
    probe.SetSubType(info.ParamDefinitions[2 * i + 1]);
    probe.SetLine(a->Line());
    probe.SetColumn(a->Column());
    CheckArgumentTypes(&probe, a, FAllowUnknownTypes);
  }
  // Taken from the fresh lookup, so it replaces the definition stored by the parser.
  t->SetFunctionDefinition(info.Definition);
  SetResult(t, info.ResultType, info.ResultSubType, int32_t(DataTypeValueSize(info.ResultType, info.ResultSubType)));
  TransformBoolean(t);
}

}  // namespace corvane
