/*
 * Computes one operator from operand nodes that already hold their values and writes the outcome
 * into a result node. Comparisons are reduced to a sign by CompareExpValues, which ComparisonHolds
 * then tests against the operator; arithmetic is routed by operand type, with dates and times
 * first, then floats, BCD and plain integers. NULL is settled before values are read, by rules
 * that differ between equality, ordering, text and arithmetic. A combination of types that no
 * branch handles leaves the result's value as it was, and results that leave their range mostly
 * raise an engine error.
 */
#include "engine/sql/expression/exp_operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/sql/expression/exp_evaluator.h"
#include "engine/sql/expression/exp_value.h"
#include "engine/sql/expression/exp_value_internal.h"
#include "engine/storage/bcd.h"
#include "engine/storage/date_time.h"
#include "engine/storage/locale_compare.h"

namespace corvane {
namespace {

// DATE values count days and TIMESTAMP values milliseconds held in a double, so a date is
// multiplied by this before the two meet.
constexpr double kMSecsPerDay = double(MSECS_PER_DAY);

template <typename T>
int Sign3(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;  // equal when neither is smaller (floats)
}

// Relies on eoEQ through eoLE being contiguous in the enumeration, as does the filter builder's
// test for comparisons.
bool IsComparison(TExpOperator op) { return op >= eoEQ && op <= eoLE; }

bool ComparisonHolds(TExpOperator op, int sign) {
  switch (op) {
    case eoEQ: return sign == 0;
    case eoNE: return sign != 0;
    case eoGT: return sign > 0;
    case eoLT: return sign < 0;
    case eoGE: return sign >= 0;
    case eoLE: return sign <= 0;
    default: return false;
  }
}

// Numeric comparison of two numeric operands.
int CompareNumbers(uint8_t lt, const uint8_t* lv, uint8_t rt, const uint8_t* rv) {
  if (lt == dtBCD || rt == dtBCD) {
    // Both as currency-scaled values.
    if (lt == dtFloat || rt == dtFloat) {
      // The float is scaled up rather than the BCD value down, so 1.5 on either side becomes
      // 15000.
      const double a = lt == dtBCD ? double(BCDValueAsCurrency(lv)) : ReadDouble(lv) * double(CURRENCY_SCALE);
      const double b = rt == dtBCD ? double(BCDValueAsCurrency(rv)) : ReadDouble(rv) * double(CURRENCY_SCALE);
      return Sign3(a, b);
    }
    // A 64-bit integer multiplied by the currency scale can exceed 64 bits, hence the 128-bit
    // operands.
    const __int128 a = lt == dtBCD ? __int128(BCDValueAsCurrency(lv)) : __int128(LargeIntValueOf(lt, lv)) * CURRENCY_SCALE;
    const __int128 b = rt == dtBCD ? __int128(BCDValueAsCurrency(rv)) : __int128(LargeIntValueOf(rt, rv)) * CURRENCY_SCALE;
    return Sign3(a, b);
  }
  if (lt == dtFloat || rt == dtFloat) return Sign3(NumericValueAsFloat(lt, lv), NumericValueAsFloat(rt, rv));
  return Sign3(LargeIntValueOf(lt, lv), LargeIntValueOf(rt, rv));
}

void SetNullResult(TExpToken& Result) {
  // Clears no more than both the declared size and the real buffer allow, so a declared size
  // larger than the buffer cannot cause an overrun.
  const int32_t n = std::min(Result.DataSize(), Result.ValueBufferSize());
  if (n > 0) std::memset(Result.Value(), 0, size_t(n));
  Result.SetIsNull(true);
}

bool IsZero(const TExpToken& t) {
  switch (t.DataType()) {
    case dtFloat: return ReadDouble(t.Value()) == 0.0;
    case dtBCD: return BCDValueAsCurrency(t.Value()) == 0;
    default: return LargeIntValueOf(t.DataType(), t.Value()) == 0;
  }
}

void Concatenate(TExpToken& Left, TExpToken& Right, TExpToken& Result) {
  // A NULL operand joins as empty text, so NULL + 'a' gives 'a'. The result needs room for both
  // texts and the terminator: 'ab' + 'cde' takes 6 bytes.
  const char* a = Left.IsNull() ? "" : TextValue(Left);
  const char* b = Right.IsNull() ? "" : TextValue(Right);
  const size_t la = strlen(a), lb = strlen(b);
  const int32_t need = int32_t(la + lb + 1);
  uint8_t* p = ValueBuffer(Result, std::max(need, Result.DataSize()));
  std::memmove(p, a, la);
  std::memmove(p + la, b, lb);
  p[la + lb] = 0;
}

// Floating-point results never hold NaN or infinity.
void StoreFiniteFloat(TExpToken& Result, double v) {
  if (!std::isfinite(v)) RaiseFloatingPointError();
  StoreFloat(Result, v);
}

void FloatArithmetic(TExpOperator op, TExpToken& L, TExpToken& R, TExpToken& Result) {
  const double a = NumericValueAsFloat(L.DataType(), L.Value());
  const double b = NumericValueAsFloat(R.DataType(), R.Value());
  switch (op) {
    case eoADD: StoreFiniteFloat(Result, a + b); break;
    case eoSUB: StoreFiniteFloat(Result, a - b); break;
    case eoMUL: StoreFiniteFloat(Result, a * b); break;
    case eoDIV:
      // Tested before dividing, because the infinity from a zero divisor would make
      // StoreFiniteFloat raise instead of giving NULL.
      if (b == 0) return Result.SetIsNull(true);
      StoreFiniteFloat(Result, a / b);
      break;
    default: break;
  }
}

void CurrencyArithmetic(TExpOperator op, TExpToken& L, TExpToken& R, TExpToken& Result) {
  const bool lb = L.DataType() == dtBCD, rb = R.DataType() == dtBCD;
  const __int128 a = lb ? __int128(BCDValueAsCurrency(L.Value())) : __int128(LargeIntValueOf(L.DataType(), L.Value()));
  const __int128 b = rb ? __int128(BCDValueAsCurrency(R.Value())) : __int128(LargeIntValueOf(R.DataType(), R.Value()));
  const __int128 scale = CURRENCY_SCALE;
  // Counts of 1/10000 for sums; integers take part by value.
  const __int128 ca = lb ? a : a * scale, cb = rb ? b : b * scale;
  __int128 c = 0;
  switch (op) {
    case eoADD: c = ca + cb; break;
    case eoSUB: c = ca - cb; break;
    // Two scaled factors carry the scale twice, so one is divided out: 1.5 * 2.5 is 15000 * 25000
    // / 10000 = 37500, or 3.75. An integer factor is unscaled and needs no division: 3 * 1.5 is 3
    // * 15000 = 45000, or 4.5.
    case eoMUL: c = (lb && rb) ? DivideRoundHalfEven(a * b, scale) : a * b; break;
    case eoDIV:
      if (cb == 0) return Result.SetIsNull(true);
      // Dividing cancels the scale, so the dividend is scaled once more: 1.5 / 2 is 15000 * 10000
      // / 20000 = 7500, or 0.75.
      c = DivideRoundHalfEven(ca * scale, cb);
      break;
    default: return;
  }
  // Written with the larger scale of the BCD operands, so that sums stay exact.
  const uint8_t s = lb && rb ? std::max(L.DataDecimals(), R.DataDecimals()) : lb ? L.DataDecimals() : R.DataDecimals();
  // The range is checked while the value still has 128 bits; after the cast an overflow could no
  // longer be seen.
  if (c < __int128(INT64_MIN) || c > __int128(INT64_MAX)) RaiseIntegerOverflowError();
  StoreCurrency(Result, TCurrency(c), s);
}

void IntegerArithmetic(TExpOperator op, TExpToken& L, TExpToken& R, TExpToken& Result) {
  // One 64-bit operand widens the whole operation. 2147483647 + 1 raises an overflow between two
  // INTEGER values but gives 2147483648 when either is a LARGEINT.
  const bool wide = L.DataType() == dtLargeInt || R.DataType() == dtLargeInt;
  const int64_t a = LargeIntValueOf(L.DataType(), L.Value());
  const int64_t b = LargeIntValueOf(R.DataType(), R.Value());
  if (op == eoDIV) {
    if (b == 0) return Result.SetIsNull(true);
    // Integer division gives a float, so 7 / 2 is 3.5 and not 3.
    return StoreFloat(Result, double(a) / double(b));
  }
  if (op == eoMOD) {
    if (b == 0) return Result.SetIsNull(true);
    // Any remainder by -1 is 0, and INT64_MIN % -1 must not reach the processor, as its quotient
    // does not fit and the operation is undefined.
    if (b == -1) return StoreLargeInt(Result, 0);
    if (wide) return StoreLargeInt(Result, a % b);
    const int32_t a32 = CutToInt32(a), b32 = CutToInt32(b);
    return StoreLargeInt(Result, b32 == -1 ? 0 : a32 % b32);
  }
  // A sum, difference or product that leaves the width it is computed in
  // is an error, never a wrapped value.
  int64_t r = 0;
  bool overflow = false;
  if (wide) {
    switch (op) {
      case eoADD: overflow = __builtin_add_overflow(a, b, &r); break;
      case eoSUB: overflow = __builtin_sub_overflow(a, b, &r); break;
      case eoMUL: overflow = __builtin_mul_overflow(a, b, &r); break;
      default: return;
    }
  } else {
    const int32_t a32 = CutToInt32(a), b32 = CutToInt32(b);
    int32_t r32 = 0;
    switch (op) {
      case eoADD: overflow = __builtin_add_overflow(a32, b32, &r32); break;
      case eoSUB: overflow = __builtin_sub_overflow(a32, b32, &r32); break;
      case eoMUL: overflow = __builtin_mul_overflow(a32, b32, &r32); break;
      default: return;
    }
    r = r32;
  }
  if (overflow) RaiseIntegerOverflowError();
  StoreLargeInt(Result, r);
}

bool IsDateTimeType(uint8_t t) { return t == dtDate || t == dtTime || t == dtTimeStamp; }

// An integer operand counts in the unit of the other side: days for a DATE, milliseconds for a
// TIMESTAMP. Subtracting two dates therefore gives days and two timestamps milliseconds. An
// integer may stand on the left only in a sum.
void DateTimeArithmetic(TExpOperator op, TExpToken& L, TExpToken& R, TExpToken& Result) {
  const uint8_t lt = L.DataType(), rt = R.DataType();
  if (op != eoADD && op != eoSUB) return;
  const bool add = op == eoADD;
  if ((lt == dtDate || lt == dtTime) && IsIntegerType(rt)) {
    const int32_t v = ReadInt32(L.Value()), n = IntegerValueOf(rt, R.Value());
    return StoreLargeInt(Result, add ? WrapAdd32(v, n) : WrapSub32(v, n));
  }
  if (add && IsIntegerType(lt) && (rt == dtDate || rt == dtTime))
    return StoreLargeInt(Result, WrapAdd32(ReadInt32(R.Value()), IntegerValueOf(lt, L.Value())));
  if (!add && lt == rt && (lt == dtDate || lt == dtTime))
    return StoreLargeInt(Result, WrapSub32(ReadInt32(L.Value()), ReadInt32(R.Value())));
  if (lt == dtTimeStamp && IsIntegerType(rt)) {
    const double v = ReadDouble(L.Value()), n = double(LargeIntValueOf(rt, R.Value()));
    return StoreFiniteFloat(Result, add ? v + n : v - n);
  }
  if (add && IsIntegerType(lt) && rt == dtTimeStamp)
    return StoreFiniteFloat(Result, ReadDouble(R.Value()) + double(LargeIntValueOf(lt, L.Value())));
  if (!add && lt == dtTimeStamp) {
    const double v = ReadDouble(L.Value());
    switch (rt) {
      // The date is brought to milliseconds first: a timestamp at 01:00 on day 3 minus the date of
      // day 3 leaves 3600000.
      case dtDate: return StoreFiniteFloat(Result, v - double(ReadInt32(R.Value())) * kMSecsPerDay);
      case dtTime: return StoreFiniteFloat(Result, v - double(ReadInt32(R.Value())));
      case dtTimeStamp: return StoreFiniteFloat(Result, v - ReadDouble(R.Value()));
      default: return;
    }
  }
}

void Arithmetic(TExpOperator op, TExpToken& L, TExpToken& R, TExpToken& Result) {
  const uint8_t lt = L.DataType(), rt = R.DataType();
  // Has to precede the NULL test, since text concatenation treats NULL as empty while other
  // arithmetic gives NULL.
  if (op == eoADD && IsTextType(lt) && IsTextType(rt)) return Concatenate(L, R, Result);
  if (L.IsNull() || R.IsNull()) return SetNullResult(Result);
  if (IsDateTimeType(lt) || IsDateTimeType(rt)) return DateTimeArithmetic(op, L, R, Result);
  if (!IsNumericType(lt) || !IsNumericType(rt)) return;
  // IsZero reads the divisor by its numeric type, so this test must stay behind the type check
  // above.
  if ((op == eoDIV || op == eoMOD) && IsZero(R)) return Result.SetIsNull(true);
  if (lt == dtFloat || rt == dtFloat) return FloatArithmetic(op, L, R, Result);
  if (lt == dtBCD || rt == dtBCD) return CurrencyArithmetic(op, L, R, Result);
  IntegerArithmetic(op, L, R, Result);
}

}  // namespace

// Returns false, with Sign untouched, when the two types have no comparison. Except for texts,
// values are read without regard to NULL, so callers must deal with NULL first, as
// EvaluateBinaryOperator and FoldedInexactly do.
bool CompareExpValues(TExpToken& Left, TExpToken& Right, int32_t LocaleID, bool EqualityOnly, int& Sign) {
  const uint8_t lt = Left.DataType(), rt = Right.DataType();
  const uint8_t* lv = Left.Value();
  const uint8_t* rv = Right.Value();
  if (IsTextType(lt) && IsTextType(rt)) {
    const char* a = Left.IsNull() ? "" : TextValue(Left);
    const char* b = Right.IsNull() ? "" : TextValue(Right);
    Sign = CompareLocaleText(LocaleID, a, b, false);
    return true;
  }
  if ((lt == dtBytes || lt == dtVarBytes) && (rt == dtBytes || rt == dtVarBytes)) {
    // Byte values can be tested for equality only. At most Left's declared size is compared, and
    // never beyond the shorter buffer.
    if (!EqualityOnly) return false;
    const int32_t n = std::max(0, std::min({Left.DataSize(), Left.ValueBufferSize(), Right.ValueBufferSize()}));
    Sign = n ? CompareBytes(lv, rv, size_t(n)) : 0;
    return true;
  }
  if (lt == dtDate && rt == dtDate) return Sign = Sign3(ReadInt32(lv), ReadInt32(rv)), true;
  if (lt == dtTime && rt == dtTime) return Sign = Sign3(ReadInt32(lv), ReadInt32(rv)), true;
  if ((lt == dtDate || lt == dtTimeStamp) && (rt == dtDate || rt == dtTimeStamp)) {
    const double a = lt == dtDate ? double(ReadInt32(lv)) * kMSecsPerDay : ReadDouble(lv);
    const double b = rt == dtDate ? double(ReadInt32(rv)) * kMSecsPerDay : ReadDouble(rv);
    return Sign = Sign3(a, b), true;
  }
  if (lt == dtBoolean && (rt == dtBoolean || IsIntegerType(rt))) {
    if (!EqualityOnly) return false;
    // Both sides are reduced to zero or non-zero, so TRUE equals the integer 5 as well as 1.
    const bool a = ReadWord(lv) != 0;
    const bool b = rt == dtBoolean ? ReadWord(rv) != 0 : LargeIntValueOf(rt, rv) != 0;
    return Sign = Sign3(int(a), int(b)), true;
  }
  if (IsNumericType(lt) && IsNumericType(rt)) return Sign = CompareNumbers(lt, lv, rt, rv), true;
  return false;
}

void EvaluateBinaryOperator(TExpOperator Operator, TExpToken& Left, TExpToken& Right, int32_t LocaleID,
                            TExpToken& Result) {
  const TExpOperator op = TExpOperator(Operator & 0x7F);
  if (op == eoAND || op == eoOR) {
    const bool a = BooleanWord(Left), b = BooleanWord(Right);
    SetBooleanWord(Result, op == eoAND ? (a && b) : (a || b));
    return;
  }
  if (IsComparison(op)) {
    const bool equality = op == eoEQ || op == eoNE;
    if (equality) {
      // NULL equals NULL and nothing else: NULL = 5 is false and NULL <> 5 true. Texts follow this
      // too, so NULL = '' is false.
      if (Left.IsNull() || Right.IsNull()) {
        const bool same = Left.IsNull() && Right.IsNull();
        SetBooleanWord(Result, op == eoEQ ? same : !same);
        return;
      }
      if (Left.DataType() == 0 || Right.DataType() == 0) {
        SetBooleanWord(Result, op == eoNE);
        return;
      }
    } else if (!(IsTextType(Left.DataType()) && IsTextType(Right.DataType())) && (Left.IsNull() || Right.IsNull())) {
      // Ordering against NULL is false unless both sides are text; those go on to
      // CompareExpValues, where NULL counts as '' and NULL >= '' therefore holds.
      SetBooleanWord(Result, false);
      return;
    }
    int sign = 0;
    if (CompareExpValues(Left, Right, LocaleID, equality, sign)) SetBooleanWord(Result, ComparisonHolds(op, sign));
    return;
  }
  switch (op) {
    case eoADD: case eoSUB: case eoMUL: case eoDIV: case eoMOD:
      Arithmetic(op, Left, Right, Result);
      return;
    default:
      return;
  }
}

void EvaluateUnaryOperator(TExpOperator Operator, TExpToken& Operand, TExpToken& Result) {
  const TExpOperator op = TExpOperator(Operator & 0x7F);
  if (op == eoNOT) {
    SetBooleanWord(Result, !BooleanWord(Operand));
    return;
  }
  if (op != eoMINUS && op != eoPLUS) return;
  if (Operand.IsNull()) return SetNullResult(Result);
  const uint8_t t = Operand.DataType();
  const uint8_t* v = Operand.Value();
  // At least ENGINE_BCD_SIZE bytes are requested, so the buffer has room for a BCD result even if
  // the operand declares a smaller size.
  uint8_t* r = ValueBuffer(Result, std::max(Operand.DataSize(), int32_t(ENGINE_BCD_SIZE)));
  if (op == eoPLUS) {
    // When operand and result are the same node the value is already in place, and memcpy must not
    // be given overlapping ranges.
    if (&Result != &Operand) std::memcpy(r, v, size_t(std::max(0, std::min(Operand.DataSize(), Operand.ValueBufferSize()))));
    return;
  }
  // The most negative integer of a signed width has no negation in it.
  switch (t) {
    case dtInteger:
      if (ReadInt32(v) == INT32_MIN) RaiseIntegerOverflowError();
      WriteInt32(r, -ReadInt32(v));
      break;
    case dtDate: case dtTime: WriteInt32(r, WrapNeg32(ReadInt32(v))); break;
    case dtSmallInt:
      // ReadWord returns the bits unsigned, so -32768 shows up as 0x8000. For other values the
      // unsigned subtraction gives the right signed pattern: 5 becomes 0xFFFB, which is -5.
      if (ReadWord(v) == 0x8000) RaiseIntegerOverflowError();
      WriteWord(r, uint16_t(0u - ReadWord(v)));
      break;
    case dtWord: WriteWord(r, uint16_t(0u - ReadWord(v))); break;
    case dtFloat: case dtTimeStamp: WriteDouble(r, -ReadDouble(v)); break;
    case dtLargeInt:
      if (ReadInt64(v) == INT64_MIN) RaiseIntegerOverflowError();
      WriteInt64(r, -ReadInt64(v));
      break;
    case dtBCD: CurrencyToEngineBCD(Operand.DataDecimals(), r, WrapNeg64(BCDValueAsCurrency(v))); break;
    default: break;
  }
}

// The parameters run Result, Right, Left, unlike in EvaluateBinaryOperator, so a call is easily
// written with swapped nodes. NULL is treated as in the equality branch there, and operators other
// than = and <> leave Result untouched.
void EvaluateStringComparison(TExpOperator Operator, int32_t PartialLength, bool CaseInsensitive,
                              int32_t LocaleID, TExpToken& Result, TExpToken& Right, TExpToken& Left) {
  const TExpOperator op = TExpOperator(Operator & 0x7F);
  if (op != eoEQ && op != eoNE) return;
  bool equal;
  if (Left.IsNull() || Right.IsNull()) {
    equal = Left.IsNull() && Right.IsNull();
  } else if (Right.DataType() == 0) {
    equal = false;
  } else {
    // For a filter built from 'Sm*', Right holds 'Sm' and PartialLength is 2.
    equal = CompareLocaleText(LocaleID, TextValue(Left), TextValue(Right), CaseInsensitive, PartialLength) == 0;
  }
  SetBooleanWord(Result, op == eoEQ ? equal : !equal);
}

}  // namespace corvane
