// Type rules of TExpressionVerifier: the class checks, which operand types
// each operator, argument and cast accepts, and the binary result types.
#include "engine/expression/expression_verifier.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"

namespace corvane {
namespace {

using TSet = TTypeCodeSet;

bool IsIntLike(uint8_t t) { return t == dtSmallInt || t == dtInteger || t == dtWord || t == dtLargeInt; }
// Booleans are not numeric here; where they may mix with integers, the rules list dtBoolean by
// name.
bool IsNumeric(uint8_t t) { return IsIntLike(t) || t == dtFloat || t == dtBCD; }
bool IsDateTime(uint8_t t) { return t == dtDate || t == dtTime || t == dtTimeStamp; }
bool IsStringOrBlob(uint8_t t) { return t == dtString || t == dtBlob; }
// Needs the token and not just its type code, because a memo is a dtBlob that differs from other
// BLOBs in its subtype alone.
bool IsMemo(const TExpToken* t) { return t->DataType() == dtBlob && t->SubType() == stMemo; }

// Sets named after the tables they come from.
const TSet& AnyTypes() {
  // Function-local statics are built on the first call, so these sets do not depend on the
  // initialization order of other globals.
  static const TSet s = TSet::Range(1, 12, {dtVarBytes, dtLargeInt});
  return s;
}
const TSet& AnySubTypes() {
  // stWideChar is not among these, so CheckCastTypes keeps a list of its own that includes it.
  static const TSet s = {stNone, stMoney, stMemo, stGraphic, stAutoInc, stFixedChar, stGUID};
  return s;
}
const TSet& NumericTypes() {
  static const TSet s = {dtSmallInt, dtInteger, dtFloat, dtBCD, dtWord, dtLargeInt};
  return s;
}
const TSet& NumericSubTypes() {
  static const TSet s = {stNone, stMoney, stAutoInc};
  return s;
}
const TSet& IntegerTypes() {
  static const TSet s = {dtSmallInt, dtInteger, dtWord, dtLargeInt};
  return s;
}
const TSet& IntegerSubTypes() {
  static const TSet s = {stNone, stAutoInc};
  return s;
}
const TSet& PlainSubType() {
  static const TSet s = {stNone};
  return s;
}
const TSet& NoTypes() {
  // An empty set matches no type, which turns a check into a refusal; an unknown type still passes
  // when the caller allows it.
  static const TSet s;
  return s;
}

}  // namespace

// Type and subtype are tested separately, not as pairs. Allowing dtString and dtBlob together with
// stNone and stMemo would thus let in a BLOB of subtype stNone. Callers that need a pair rule must
// split the call by type, as CheckStringTypes does.
void TExpressionVerifier::CheckTypes(const TExpToken* t, const TDataTypeSet& types, const TSubTypeSet& subtypes,
                                     bool allow) const {
  // Comes first, so an allowed unknown type passes whatever the sets hold.
  if (t->DataType() == kUnknownDataType && allow) return;
  if (types.Contains(t->DataType()) && subtypes.Contains(t->SubType())) return;
  ExpectedTypesError(t, types, subtypes);
}

void TExpressionVerifier::CheckStringTypes(const TExpToken* t, bool allow) const {
  // Splitting by type ties stMemo to dtBlob; one combined call would accept BLOBs that hold no
  // text.
  if (t->DataType() == dtString) {
    CheckTypes(t, {dtString}, {stNone, stFixedChar, stGUID}, allow);
  } else {
    CheckTypes(t, {dtBlob}, {stMemo}, allow);
  }
}

void TExpressionVerifier::CheckBlobTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {dtBlob}, {stNone, stMemo, stGraphic}, allow);
}

void TExpressionVerifier::CheckStringNumericDateTimeTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {dtString, dtDate, dtSmallInt, dtInteger, dtFloat, dtBCD, dtTime, dtTimeStamp, dtWord, dtLargeInt},
             {stNone, stMoney, stAutoInc, stFixedChar, stGUID}, allow);
}

// Wider than the rule for NOT, AND and OR, which take dtBoolean alone: integers pass here as truth
// values.
void TExpressionVerifier::CheckBooleanTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {dtBoolean, dtSmallInt, dtInteger, dtWord, dtLargeInt}, IntegerSubTypes(), allow);
}

void TExpressionVerifier::CheckNumericTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, NumericTypes(), NumericSubTypes(), allow);
}

void TExpressionVerifier::CheckNumericDateTimeTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {dtDate, dtSmallInt, dtInteger, dtFloat, dtBCD, dtTime, dtTimeStamp, dtWord, dtLargeInt},
             NumericSubTypes(), allow);
}

void TExpressionVerifier::CheckIntegerTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, IntegerTypes(), IntegerSubTypes(), allow);
}

void TExpressionVerifier::CheckDateTimeTypes(const TExpToken* t, bool allow) const {
  CheckTypes(t, {dtDate, dtTime, dtTimeStamp}, PlainSubType(), allow);
}

void TExpressionVerifier::CheckUnaryTypes(const TExpToken* t, bool allow) const {
  const TExpToken* operand = t->LeftExpToken();
  if (t->TokenOperator() == eoNOT) {
    // An integer operand gets past this only after TransformBoolean has turned it into a
    // comparison, which is why VerifyUnary walks the operand first.
    CheckTypes(operand, {dtBoolean}, PlainSubType(), allow);
  } else {
    CheckNumericTypes(operand, allow);
  }
}

namespace {

// Right operand of = and <> (and the string rule of the others) for a
// string or memo left operand.
void CheckStringRight(const TExpressionVerifier& v, const TExpToken* right, bool allow) {
  // Handled apart so that stMemo is not accepted as the subtype of a string.
  if (right->DataType() == dtString) {
    v.CheckTypes(right, {dtString}, {stNone, stFixedChar, stGUID}, allow);
  } else {
    v.CheckTypes(right, {dtString, dtBlob}, {stNone, stMemo, stFixedChar, stGUID}, allow);
  }
}

// Right operands shared by = and the ordering comparisons: date and
// timestamp, BLOB, string or memo and time left operands. False when the
// left type is none of these.
bool CheckSharedComparisonRight(const TExpressionVerifier& v, const TExpToken* left, const TExpToken* right,
                                bool allow) {
  // Returning false means that the right side has not been checked and the caller must apply its
  // own rule; true means that it was checked and accepted, since a mismatch raises.
  const uint8_t lt = left->DataType();
  if (lt == dtDate || lt == dtTimeStamp) {
    // Dates and timestamps compare with each other in both directions, but neither compares with a
    // time.
    v.CheckTypes(right, {dtDate, dtTimeStamp}, PlainSubType(), allow);
  } else if (lt == dtBlob && !IsMemo(left)) {
    v.CheckTypes(right, NoTypes(), NoTypes(), allow);  // nothing passes
  } else if (lt == dtString || IsMemo(left)) {
    CheckStringRight(v, right, allow);
  } else if (lt == dtTime) {
    // A time goes with another time only; a timestamp on the right is refused.
    v.CheckTypes(right, {dtTime}, PlainSubType(), allow);
  } else {
    return false;
  }
  return true;
}

// Right operands of = (and of argument pairs) for boolean, numeric, bytes
// and time left operands.
void CheckScalarRight(const TExpressionVerifier& v, uint8_t lt, const TExpToken* right, bool allow) {
  // The rules depend on the side: a boolean on the left takes integers but no dtFloat or dtBCD on
  // the right.
  if (lt == dtBoolean) {
    v.CheckTypes(right, {dtBoolean, dtSmallInt, dtInteger, dtWord, dtLargeInt}, IntegerSubTypes(), allow);
  } else if (IsIntLike(lt)) {
    // An integer on the left also takes a boolean, so Qty = TRUE passes. The branch below uses
    // CheckNumericTypes, so the same comparison with a dtFloat column raises.
    v.CheckTypes(right, {dtBoolean, dtSmallInt, dtInteger, dtFloat, dtBCD, dtWord, dtLargeInt}, NumericSubTypes(), allow);
  } else if (lt == dtFloat || lt == dtBCD) {
    v.CheckNumericTypes(right, allow);
  } else if (lt == dtBytes || lt == dtVarBytes) {
    v.CheckTypes(right, {dtBytes, dtVarBytes}, PlainSubType(), allow);
  } else if (lt == dtTime) {
    v.CheckTypes(right, {dtTime}, PlainSubType(), allow);
  }
}

}  // namespace

// Works in two passes. The first asks whether the operator accepts the left type at all, the
// second picks the types allowed on the right from the left one. If both sides are wrong, the
// error names the left. Operators without a case pass unchecked.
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
      // Unlike =, ordering does not take the subtype stGraphic on the left.
      CheckTypes(left, TSet::Range(5, 12, {dtString, dtDate, dtBlob, dtVarBytes, dtLargeInt}),
                 {stNone, stMoney, stMemo, stAutoInc, stFixedChar, stGUID}, allow);
      break;
    case eoAND:
    case eoOR:
      // Integers are refused here, so a bare integer column beside AND needs the rewrite in
      // TransformBoolean before this check runs.
      CheckTypes(left, {dtBoolean}, PlainSubType(), allow);
      break;
    case eoADD:
      CheckTypes(left,
                 {dtString, dtDate, dtBlob, dtSmallInt, dtInteger, dtFloat, dtBCD, dtTime, dtTimeStamp, dtWord, dtLargeInt},
                 {stNone, stMoney, stMemo, stAutoInc, stFixedChar, stGUID}, allow);
      break;
    case eoSUB:
      CheckTypes(left, {dtDate, dtSmallInt, dtInteger, dtFloat, dtBCD, dtTime, dtTimeStamp, dtWord, dtLargeInt},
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
  if (lt == kUnknownDataType) return;  // unknown and allowed: the right side is not checked

  // Memos follow the string rules, while other BLOBs have rules of their own; the two flags keep
  // that split the same for the operators below.
  const bool blob_not_memo = lt == dtBlob && !IsMemo(left);
  const bool string_or_memo = lt == dtString || IsMemo(left);
  switch (op) {
    case eoEQ:
    case eoNE:
      // The shared rule has to go first, and the scalar rule runs only when the left type was not
      // settled there.
      if (!CheckSharedComparisonRight(*this, left, right, allow)) CheckScalarRight(*this, lt, right, allow);
      break;
    case eoGT:
    case eoLT:
    case eoGE:
    case eoLE:
      // Stricter than = for numbers: the right side must be numeric, so Qty = TRUE passes but Qty
      // > TRUE raises.
      if (!CheckSharedComparisonRight(*this, left, right, allow) && IsNumeric(lt)) CheckNumericTypes(right, allow);
      break;
    case eoAND:
    case eoOR:
      CheckTypes(right, {dtBoolean}, PlainSubType(), allow);
      break;
    case eoADD:
      if (IsDateTime(lt)) {
        // A date, time or timestamp can be moved by a whole number, but two of them cannot be
        // added.
        CheckIntegerTypes(right, allow);
      } else if (blob_not_memo) {
        CheckTypes(right, NoTypes(), NoTypes(), allow);
      } else if (string_or_memo) {
        CheckStringRight(*this, right, allow);
      } else if (IsIntLike(lt)) {
        // Addition works in either order, so 5 + OrderDate is accepted. Subtraction is not
        // symmetric: 5 - OrderDate ends in CheckNumericTypes and raises.
        CheckTypes(right, {dtDate, dtSmallInt, dtInteger, dtFloat, dtBCD, dtTime, dtTimeStamp, dtWord, dtLargeInt},
                   NumericSubTypes(), allow);
      } else if (lt == dtFloat || lt == dtBCD) {
        CheckNumericTypes(right, allow);
      }
      break;
    case eoSUB:
      if (lt == dtDate) {
        // A date minus a date is allowed beside a date minus an integer; BinaryResultType makes
        // the first a dtInteger and leaves the second a date.
        CheckTypes(right, {dtDate, dtSmallInt, dtInteger, dtWord, dtLargeInt}, IntegerSubTypes(), allow);
      } else if (IsNumeric(lt)) {
        CheckNumericTypes(right, allow);
      } else if (lt == dtTime) {
        CheckTypes(right, {dtSmallInt, dtInteger, dtTime, dtWord, dtLargeInt}, IntegerSubTypes(), allow);
      } else if (lt == dtTimeStamp) {
        // The widest of the three: a timestamp accepts a date, a time or another timestamp, as
        // well as an integer.
        CheckTypes(right, {dtDate, dtSmallInt, dtInteger, dtTime, dtTimeStamp, dtWord, dtLargeInt}, IntegerSubTypes(),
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

// Close to the rule for = but not the same: two BLOBs that are not memos form a valid pair here,
// while = refuses any typed right side for them.
void TExpressionVerifier::CheckArgumentTypes(const TExpToken* left, const TExpToken* right, bool allow) const {
  CheckTypes(left, AnyTypes(), AnySubTypes(), allow);
  const uint8_t lt = left->DataType();
  // With an unknown left type there is nothing to measure the right side against, so it is not
  // checked.
  if (lt == kUnknownDataType) return;
  if (lt == dtString) {
    CheckStringRight(*this, right, allow);
  } else if (lt == dtDate || lt == dtTimeStamp) {
    CheckTypes(right, {dtDate, dtTimeStamp}, PlainSubType(), allow);
  } else if (lt == dtBlob && !IsMemo(left)) {
    CheckBlobTypes(right, allow);
  } else if (lt == dtBlob) {
    // Two calls instead of one, because the separate tests in CheckTypes would let a BLOB of
    // subtype stNone through if both types shared a set.
    if (right->DataType() == dtString) {
      CheckTypes(right, {dtString}, {stNone, stFixedChar, stGUID}, allow);
    } else {
      CheckTypes(right, {dtBlob}, {stMemo}, allow);
    }
  } else {
    CheckScalarRight(*this, lt, right, allow);
  }
}

void TExpressionVerifier::CheckCastTypes(const TExpToken* source, const TExpToken* target, bool allow) const {
  // Any declared type, wide characters included (the parser accepts WIDECHAR).
  static const TSet target_subtypes = {stNone,     stMoney,     stMemo,    stGraphic,
                                       stAutoInc,  stFixedChar, stWideChar, stGUID};
  // The declared type is checked first, as it selects the rule for the source.
  CheckTypes(target, AnyTypes(), target_subtypes, allow);
  const uint8_t tt = target->DataType();
  if (tt == dtDate) {
    // Numbers cannot become dates. Of the strings, those of subtype stGUID are refused as a
    // source, here and for the other targets below.
    CheckTypes(source, {dtString, dtDate, dtBytes, dtTimeStamp, dtVarBytes}, {stNone, stFixedChar}, allow);
  } else if (tt == dtBoolean || IsNumeric(tt)) {
    // Dates, times and timestamps are missing from the list, so they cannot be cast to a number or
    // a boolean. Targets without a branch in this chain, such as dtString, put no limit on the
    // source here.
    CheckTypes(source, {dtString, dtBoolean, dtSmallInt, dtInteger, dtFloat, dtBCD, dtBytes, dtWord, dtVarBytes, dtLargeInt},
               {stNone, stMoney, stAutoInc, stFixedChar}, allow);
  } else if (tt == dtTime) {
    CheckTypes(source, {dtString, dtBytes, dtTime, dtTimeStamp, dtVarBytes}, {stNone, stFixedChar}, allow);
  } else if (tt == dtTimeStamp) {
    CheckTypes(source, {dtString, dtDate, dtBytes, dtTime, dtTimeStamp, dtVarBytes}, {stNone, stFixedChar}, allow);
  }
}

// Assumes that CheckBinaryTypes has accepted the pair; a pair without a rule gives the unknown
// type and raises nothing.
uint8_t BinaryResultType(TExpOperator op, uint8_t l, uint8_t r) {
  switch (op) {
    case eoEQ: case eoNE: case eoLT: case eoGT: case eoLE: case eoGE: case eoAND: case eoOR:
      return dtBoolean;
    default:
      break;
  }
  const auto numbers = [&]() -> uint8_t {  // + - * over two numeric types
    // Small types are widened: two dtSmallInt operands give dtInteger, and one dtLargeInt makes
    // the result dtLargeInt.
    if (IsIntLike(l) && IsIntLike(r)) return l == dtLargeInt || r == dtLargeInt ? dtLargeInt : dtInteger;
    // Float wins over BCD, so dtBCD * dtFloat is dtFloat; BCD survives only beside integers and
    // other BCD values.
    if ((l == dtFloat && IsNumeric(r)) || (r == dtFloat && IsNumeric(l))) return dtFloat;
    if ((l == dtBCD && (IsIntLike(r) || r == dtBCD)) || (r == dtBCD && IsIntLike(l))) return dtBCD;
    return kUnknownDataType;
  };
  switch (op) {
    case eoADD:
      // Must precede the next test, which two strings would also pass. After it, at least one side
      // is a BLOB and the joined result is one too.
      if (l == dtString && r == dtString) return dtString;
      if (IsStringOrBlob(l) && IsStringOrBlob(r)) return dtBlob;
      if (IsDateTime(l) && IsIntLike(r)) return l;
      if (IsDateTime(r) && IsIntLike(l)) return r;
      return numbers();
    case eoSUB:
      // Moving by an integer keeps the type, whereas the difference of two such values below is a
      // number: dtInteger for two dates or two times, dtFloat once a timestamp is involved.
      if (IsDateTime(l) && IsIntLike(r)) return l;
      if ((l == dtDate && r == dtDate) || (l == dtTime && r == dtTime)) return dtInteger;
      if ((l == dtTimeStamp && (r == dtTimeStamp || r == dtDate || r == dtTime)) ||
          (r == dtTimeStamp && (l == dtDate || l == dtTime)))
        return dtFloat;
      return numbers();
    case eoMUL:
      return numbers();
    case eoDIV:
      // Division does not use the shared number rule because two integers give dtFloat: 7 / 2 is
      // typed as a float and not as an integer. BCD with an integer or BCD stays BCD, and BCD with
      // a float becomes dtFloat.
      if ((l == dtBCD && (IsIntLike(r) || r == dtBCD)) || (r == dtBCD && IsIntLike(l))) return dtBCD;
      return IsNumeric(l) && IsNumeric(r) ? uint8_t(dtFloat) : kUnknownDataType;
    case eoMOD:
      if (IsIntLike(l) && IsIntLike(r)) return l == dtLargeInt || r == dtLargeInt ? dtLargeInt : dtInteger;
      return kUnknownDataType;
    default:
      return kUnknownDataType;
  }
}

// Types alone do not tell a memo from other BLOBs or currency from a plain float, so this result
// is worked out from the whole tokens.
uint8_t BinaryResultSubType(TExpOperator op, const TExpToken& left, const TExpToken& right) {
  if (op != eoADD && op != eoSUB && op != eoMUL && op != eoDIV && op != eoCONCAT) return stNone;
  if (op == eoADD || op == eoCONCAT) {
    // Joining text with a BLOB on either side gives a memo, which matches the dtBlob that
    // BinaryResultType returns for the same operands of +.
    if (left.DataType() == dtBlob) return stMemo;
    if (left.DataType() == dtString && right.DataType() == dtBlob) return stMemo;
  }
  // Currency carries over from either side: a dtFloat with stMoney times an integer is still
  // stMoney. stAutoInc does not carry over, so an AutoInc column + 1 has the subtype stNone.
  if (left.SubType() == stMoney || right.SubType() == stMoney) return stMoney;
  return stNone;
}

}  // namespace corvane
