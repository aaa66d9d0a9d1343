// Type rules of TExpressionVerifier: the class checks, which operand types
// each operator, argument and cast accepts, and the binary result types.
#include "engine/sql/expression/expression_verifier.h"
#include "engine/sql/expression/pending_type_codes.h"

namespace corvane {
namespace {

using namespace exptype;
using TSet = TTypeCodeSet;

// kBoolean does not count as an integer here, so BinaryResultType finds no numeric result for it,
// and rules that accept it beside integers list it by name.
bool IsIntLike(uint8_t t) { return t == kSmallInt || t == kInteger || t == kWord || t == kLargeInt; }
bool IsNumeric(uint8_t t) { return IsIntLike(t) || t == kFloat || t == kBCD; }
bool IsDateTime(uint8_t t) { return t == kDate || t == kTime || t == kTimestamp; }
bool IsStringOrBlob(uint8_t t) { return t == kString || t == kBlob; }
bool IsMemo(const TExpToken* t) { return t->DataType() == kBlob && t->SubType() == kSubMemo; }

// Sets named after the tables they come from.
const TSet& AnyTypes() {
  // kUnknown is 0 and outside this range, so even the widest set rejects an untyped operand unless
  // the caller passes allow.
  static const TSet s = TSet::Range(1, 12, {kVarBytes, kLargeInt});
  return s;
}
const TSet& AnySubTypes() {
  static const TSet s = {kSubNone, kSubMoney, kSubMemo, kSubGraphic, kSubAutoInc, kSubFixedChar, kSubGUID};
  return s;
}
const TSet& NumericTypes() {
  static const TSet s = {kSmallInt, kInteger, kFloat, kBCD, kWord, kLargeInt};
  return s;
}
const TSet& NumericSubTypes() {
  static const TSet s = {kSubNone, kSubMoney, kSubAutoInc};
  return s;
}
const TSet& IntegerTypes() {
  static const TSet s = {kSmallInt, kInteger, kWord, kLargeInt};
  return s;
}
const TSet& IntegerSubTypes() {
  static const TSet s = {kSubNone, kSubAutoInc};
  return s;
}
const TSet& PlainSubType() {
  static const TSet s = {kSubNone};
  return s;
}
const TSet& NoTypes() {
  static const TSet s;
  return s;
}

}  // namespace

// Type and subtype are looked up separately, so a pair of sets admits every combination of its
// members. CheckStringTypes makes two calls for this reason: one call with both types and all
// their subtypes would also accept a kBlob with kSubNone. With allow, kUnknown passes whatever the
// sets hold, even empty ones.
void TExpressionVerifier::CheckTypes(const TExpToken* t, const TDataTypeSet& types, const TSubTypeSet& subtypes,
                                     bool allow) const {
  if (t->DataType() == kUnknown && allow) return;
  if (types.Contains(t->DataType()) && subtypes.Contains(t->SubType())) return;
  ExpectedTypesError(t, types, subtypes);
}

// An operand that is neither string nor blob lands in the memo branch, where kUnknown can still
// pass under allow and an integer is reported with the memo sets as the expected ones.
void TExpressionVerifier::CheckStringTypes(const TExpToken* t, bool allow) const {
  if (t->DataType() == kString) {
    CheckTypes(t, {kString}, {kSubNone, kSubFixedChar, kSubGUID}, allow);
  } else {
    CheckTypes(t, {kBlob}, {kSubMemo}, allow);
  }
}

void TExpressionVerifier::CheckBlobTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {kBlob}, {kSubNone, kSubMemo, kSubGraphic}, allow);
}

void TExpressionVerifier::CheckStringNumericDateTimeTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {kString, kDate, kSmallInt, kInteger, kFloat, kBCD, kTime, kTimestamp, kWord, kLargeInt},
             {kSubNone, kSubMoney, kSubAutoInc, kSubFixedChar, kSubGUID}, allow);
}

// Accepts integers as truth values, unlike the checks for NOT, AND and OR, which take kBoolean
// alone.
void TExpressionVerifier::CheckBooleanTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {kBoolean, kSmallInt, kInteger, kWord, kLargeInt}, IntegerSubTypes(), allow);
}

void TExpressionVerifier::CheckNumericTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, NumericTypes(), NumericSubTypes(), allow);
}

void TExpressionVerifier::CheckNumericDateTimeTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {kDate, kSmallInt, kInteger, kFloat, kBCD, kTime, kTimestamp, kWord, kLargeInt},
             NumericSubTypes(), allow);
}

void TExpressionVerifier::CheckIntegerTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, IntegerTypes(), IntegerSubTypes(), allow);
}

void TExpressionVerifier::CheckDateTimeTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {kDate, kTime, kTimestamp}, PlainSubType(), allow);
}

void TExpressionVerifier::CheckUnaryTypes(const TExpToken* t, bool allow) const {
  const TExpToken* operand = t->LeftExpToken();
  if (t->TokenOperator() == eoNOT) {
    CheckTypes(operand, {kBoolean}, PlainSubType(), allow);
  } else {
    CheckNumericTypes(operand, allow);
  }
}

namespace {

// Right operand of = and <> (and the string rule of the others) for a
// string or memo left operand.
void CheckStringRight(const TExpressionVerifier& v, const TExpToken* right, bool allow) {
  // Strings are judged apart so that kSubMemo is not accepted on one. In the other branch the
  // operand is never a string, so kString in that set matters only for the expected types passed
  // to the error.
  if (right->DataType() == kString) {
    v.CheckTypes(right, {kString}, {kSubNone, kSubFixedChar, kSubGUID}, allow);
  } else {
    v.CheckTypes(right, {kString, kBlob}, {kSubNone, kSubMemo, kSubFixedChar, kSubGUID}, allow);
  }
}

// Right operands shared by = and the ordering comparisons: date and
// timestamp, BLOB, string or memo and time left operands. False when the
// left type is none of these.
bool CheckSharedComparisonRight(const TExpressionVerifier& v, const TExpToken* left, const TExpToken* right,
                                bool allow) {
  // The return value tells whether the left type has a rule here, not whether the right operand
  // passed; a mismatch is reported through CheckTypes. On false the caller goes on to its own
  // rules.
  const uint8_t lt = left->DataType();
  if (lt == kDate || lt == kTimestamp) {
    v.CheckTypes(right, {kDate, kTimestamp}, PlainSubType(), allow);
  } else if (lt == kBlob && !IsMemo(left)) {
    v.CheckTypes(right, NoTypes(), NoTypes(), allow);  // nothing passes
  } else if (lt == kString || IsMemo(left)) {
    CheckStringRight(v, right, allow);
  } else if (lt == kTime) {
    v.CheckTypes(right, {kTime}, PlainSubType(), allow);
  } else {
    return false;
  }
  return true;
}

// Right operands of = (and of argument pairs) for boolean, numeric, bytes
// and time left operands.
void CheckScalarRight(const TExpressionVerifier& v, uint8_t lt, const TExpToken* right, bool allow) {
  // Booleans and integers accept each other, but a boolean pairs with kFloat or kBCD on neither
  // side. A left type outside these branches gets no check, so callers deal with strings, dates
  // and blobs first.
  if (lt == kBoolean) {
    v.CheckTypes(right, {kBoolean, kSmallInt, kInteger, kWord, kLargeInt}, IntegerSubTypes(), allow);
  } else if (IsIntLike(lt)) {
    v.CheckTypes(right, {kBoolean, kSmallInt, kInteger, kFloat, kBCD, kWord, kLargeInt}, NumericSubTypes(), allow);
  } else if (lt == kFloat || lt == kBCD) {
    v.CheckNumericTypes(right, allow);
  } else if (lt == kBytes || lt == kVarBytes) {
    v.CheckTypes(right, {kBytes, kVarBytes}, PlainSubType(), allow);
  } else if (lt == kTime) {
    // Reached only from CheckArgumentTypes, since for = and <> the shared comparison rule has
    // already handled a kTime left operand.
    v.CheckTypes(right, {kTime}, PlainSubType(), allow);
  }
}

}  // namespace

// Works in two passes. The first holds the left operand against the operator's set; the second
// picks the set for the right operand from the left type. The rules therefore depend on operand
// order: a date plus an integer passes, a date plus a float does not. Operators missing from the
// first switch, such as eoCONCAT, return without a check.
void TExpressionVerifier::CheckBinaryTypes(TExpOperator op, const TExpToken* left, const TExpToken* right,
                                           bool allow) const {
  const uint8_t lt = left->DataType();
  switch (op) {
    case eoEQ:
    case eoNE:
      CheckTypes(left, AnyTypes(), AnySubTypes(), allow);
      break;
    case eoGT:
    case eoLT:
    case eoGE:
    case eoLE:
      // kBoolean, code 4, lies below the range, so booleans can be tested for equality but not
      // ordered.
      CheckTypes(left, TSet::Range(5, 12, {kString, kDate, kBlob, kVarBytes, kLargeInt}),
                 {kSubNone, kSubMoney, kSubMemo, kSubAutoInc, kSubFixedChar, kSubGUID}, allow);
      break;
    case eoAND:
    case eoOR:
      CheckTypes(left, {kBoolean}, PlainSubType(), allow);
      break;
    case eoADD:
      CheckTypes(left,
                 {kString, kDate, kBlob, kSmallInt, kInteger, kFloat, kBCD, kTime, kTimestamp, kWord, kLargeInt},
                 {kSubNone, kSubMoney, kSubMemo, kSubAutoInc, kSubFixedChar, kSubGUID}, allow);
      break;
    case eoSUB:
      CheckTypes(left, {kDate, kSmallInt, kInteger, kFloat, kBCD, kTime, kTimestamp, kWord, kLargeInt},
                 NumericSubTypes(), allow);
      break;
    case eoMUL:
    case eoDIV:
      CheckNumericTypes(left, allow);
      break;
    case eoMOD:
      CheckIntegerTypes(left, allow);
      break;
    default:
      return;
  }
  if (lt == kUnknown) return;  // unknown and allowed: the right side is not checked

  const bool blob_not_memo = lt == kBlob && !IsMemo(left);
  const bool string_or_memo = lt == kString || IsMemo(left);
  switch (op) {
    case eoEQ:
    case eoNE:
      if (!CheckSharedComparisonRight(*this, left, right, allow)) CheckScalarRight(*this, lt, right, allow);
      break;
    case eoGT:
    case eoLT:
    case eoGE:
    case eoLE:
      // The shared check must stay first in this condition. It does the checking for dates, times
      // and strings, and IsNumeric is false for those, so the reverse order would skip it.
      if (!CheckSharedComparisonRight(*this, left, right, allow) && IsNumeric(lt)) CheckNumericTypes(right, allow);
      break;
    case eoAND:
    case eoOR:
      CheckTypes(right, {kBoolean}, PlainSubType(), allow);
      break;
    case eoADD:
      if (IsDateTime(lt)) {
        CheckIntegerTypes(right, allow);
      } else if (blob_not_memo) {
        CheckTypes(right, NoTypes(), NoTypes(), allow);
      } else if (string_or_memo) {
        CheckStringRight(*this, right, allow);
      } else if (IsIntLike(lt)) {
        // Dates and times are accepted on the right so that 1 + d works like d + 1. A float on the
        // left has no such case.
        CheckTypes(right, {kDate, kSmallInt, kInteger, kFloat, kBCD, kTime, kTimestamp, kWord, kLargeInt},
                   NumericSubTypes(), allow);
      } else if (lt == kFloat || lt == kBCD) {
        CheckNumericTypes(right, allow);
      }
      break;
    case eoSUB:
      if (lt == kDate) {
        CheckTypes(right, {kDate, kSmallInt, kInteger, kWord, kLargeInt}, IntegerSubTypes(), allow);
      } else if (IsNumeric(lt)) {
        CheckNumericTypes(right, allow);
      } else if (lt == kTime) {
        CheckTypes(right, {kSmallInt, kInteger, kTime, kWord, kLargeInt}, IntegerSubTypes(), allow);
      } else if (lt == kTimestamp) {
        CheckTypes(right, {kDate, kSmallInt, kInteger, kTime, kTimestamp, kWord, kLargeInt}, IntegerSubTypes(),
                   allow);
      }
      break;
    case eoMUL:
    case eoDIV:
      CheckNumericTypes(right, allow);
      break;
    case eoMOD:
      CheckIntegerTypes(right, allow);
      break;
    default:
      break;
  }
}

// Follows the rules of = except for blobs: a non-memo blob accepts plain, memo and graphic blobs
// instead of nothing, and a memo accepts only strings and memos.
void TExpressionVerifier::CheckArgumentTypes(const TExpToken* left, const TExpToken* right, bool allow) const {
  CheckTypes(left, AnyTypes(), AnySubTypes(), allow);
  const uint8_t lt = left->DataType();
  if (lt == kUnknown) return;
  if (lt == kString) {
    CheckStringRight(*this, right, allow);
  } else if (lt == kDate || lt == kTimestamp) {
    CheckTypes(right, {kDate, kTimestamp}, PlainSubType(), allow);
  } else if (lt == kBlob && !IsMemo(left)) {
    CheckBlobTypes(right, allow);
  } else if (lt == kBlob) {
    if (right->DataType() == kString) {
      CheckTypes(right, {kString}, {kSubNone, kSubFixedChar, kSubGUID}, allow);
    } else {
      CheckTypes(right, {kBlob}, {kSubMemo}, allow);
    }
  } else {
    CheckScalarRight(*this, lt, right, allow);
  }
}

void TExpressionVerifier::CheckCastTypes(const TExpToken* source, const TExpToken* target, bool allow) const {
  // Any declared type, wide characters included (the parser accepts WIDECHAR).
  static const TSet target_subtypes = {kSubNone,     kSubMoney,     kSubMemo,    kSubGraphic,
                                       kSubAutoInc,  kSubFixedChar, kSubWideChar, kSubGUID};
  // The target type selects the source set below. None of those sets holds kBlob or kSubGUID, so a
  // memo or a GUID string cannot be cast to a number, boolean, date or time. String, blob and
  // bytes targets put no limit on the source here.
  CheckTypes(target, AnyTypes(), target_subtypes, allow);
  const uint8_t tt = target->DataType();
  if (tt == kDate) {
    CheckTypes(source, {kString, kDate, kBytes, kTimestamp, kVarBytes}, {kSubNone, kSubFixedChar}, allow);
  } else if (tt == kBoolean || IsNumeric(tt)) {
    CheckTypes(source, {kString, kBoolean, kSmallInt, kInteger, kFloat, kBCD, kBytes, kWord, kVarBytes, kLargeInt},
               {kSubNone, kSubMoney, kSubAutoInc, kSubFixedChar}, allow);
  } else if (tt == kTime) {
    CheckTypes(source, {kString, kBytes, kTime, kTimestamp, kVarBytes}, {kSubNone, kSubFixedChar}, allow);
  } else if (tt == kTimestamp) {
    CheckTypes(source, {kString, kDate, kBytes, kTime, kTimestamp, kVarBytes}, {kSubNone, kSubFixedChar}, allow);
  }
}

// kUnknown means that the pair has no result type. Comparisons, AND and OR give kBoolean without
// looking at the operands, so whether those fit together is for CheckBinaryTypes to decide.
uint8_t BinaryResultType(TExpOperator op, uint8_t l, uint8_t r) {
  switch (op) {
    case eoEQ: case eoNE: case eoLT: case eoGT: case eoLE: case eoGE: case eoAND: case eoOR:
      return kBoolean;
    default:
      break;
  }
  const auto numbers = [&]() -> uint8_t {  // + - * over two numeric types
    // Narrow operands widen: kSmallInt with kWord gives kInteger, and one kLargeInt makes the
    // result kLargeInt.
    if (IsIntLike(l) && IsIntLike(r)) return l == kLargeInt || r == kLargeInt ? kLargeInt : kInteger;
    if ((l == kFloat && IsNumeric(r)) || (r == kFloat && IsNumeric(l))) return kFloat;
    if ((l == kBCD && (IsIntLike(r) || r == kBCD)) || (r == kBCD && IsIntLike(l))) return kBCD;
    return kUnknown;
  };
  switch (op) {
    case eoADD:
      // Must come before the next test, which is also true for two strings and would turn their
      // result into a kBlob.
      if (l == kString && r == kString) return kString;
      if (IsStringOrBlob(l) && IsStringOrBlob(r)) return kBlob;
      if (IsDateTime(l) && IsIntLike(r)) return l;
      if (IsDateTime(r) && IsIntLike(l)) return r;
      return numbers();
    case eoSUB:
      if (IsDateTime(l) && IsIntLike(r)) return l;
      if ((l == kDate && r == kDate) || (l == kTime && r == kTime)) return kInteger;
      // Timestamps count milliseconds, so a difference soon outgrows 32 bits: 25 days are
      // 2160000000, above the kInteger limit of 2147483647. Hence kFloat here, where two dates or
      // two times give kInteger.
      if ((l == kTimestamp && (r == kTimestamp || r == kDate || r == kTime)) ||
          (r == kTimestamp && (l == kDate || l == kTime)))
        return kFloat;
      return numbers();
    case eoMUL:
      return numbers();
    case eoDIV:
      if ((l == kBCD && (IsIntLike(r) || r == kBCD)) || (r == kBCD && IsIntLike(l))) return kBCD;
      // Two integers divide as floats, so 7 / 2 gives 3.5, while eoMOD stays in integers.
      return IsNumeric(l) && IsNumeric(r) ? kFloat : kUnknown;
    case eoMOD:
      if (IsIntLike(l) && IsIntLike(r)) return l == kLargeInt || r == kLargeInt ? kLargeInt : kInteger;
      return kUnknown;
    default:
      return kUnknown;
  }
}

// Only memo and money carry over to a result; an AutoInc column plus 1 gets kSubNone. The memo
// tests apply to + and concatenation and come first, then money on either side decides, for
// division as well. Comparisons and eoMOD have no subtype.
uint8_t BinaryResultSubType(TExpOperator op, const TExpToken& left, const TExpToken& right) {
  if (op != eoADD && op != eoSUB && op != eoMUL && op != eoDIV && op != eoCONCAT) return kSubNone;
  if (op == eoADD || op == eoCONCAT) {
    if (left.DataType() == kBlob) return kSubMemo;
    if (left.DataType() == kString && right.DataType() == kBlob) return kSubMemo;
  }
  if (left.SubType() == kSubMoney || right.SubType() == kSubMoney) return kSubMoney;
  return kSubNone;
}

}  // namespace corvane
