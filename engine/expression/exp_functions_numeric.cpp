// Numeric and date functions of the evaluation walk: ABS, ROUND, TRUNCATE,
// MOD, the trigonometric and logarithmic functions, CEILING, FLOOR, PI,
// RAND, SIGN, EXTRACT, the interval parts and the current date and time.
#include <cmath>
#include <random>

#include "engine/expression/exp_functions_internal.h"
#include "engine/expression/exp_operators.h"
#include "engine/expression/exp_value.h"
#include "engine/expression/exp_value_internal.h"
#include "engine/storage/bcd.h"
#include "engine/storage/date_time.h"
#include "engine/storage/numbers.h"
#include "engine/storage/text_utils.h"

namespace corvane {
namespace {

void EvaluateAbs(TExpToken& Token, TExpToken& x) {
  switch (x.DataType()) {
    case dtSmallInt: case dtInteger: case dtLargeInt: {
      const int64_t v = LargeIntValueOf(x.DataType(), x.Value());
      // The lowest 64-bit integer has no positive counterpart, and plain negation of it would be
      // undefined; WrapNeg64 is used in place of the minus operator for that reason.
      return StoreLargeInt(Token, v < 0 ? WrapNeg64(v) : v);
    }
    case dtFloat: return StoreFloat(Token, std::fabs(ReadDouble(x.Value())));
    case dtBCD: {
      // BCD is worked on as a scaled integer, so no binary fraction enters the result.
      const TCurrency v = BCDValueAsCurrency(x.Value());
      return StoreCurrency(Token, v < 0 ? WrapNeg64(v) : v, x.DataDecimals());
    }
    case dtWord: return StoreLargeInt(Token, ReadWord(x.Value()));
    default: return;
  }
}

void EvaluateRoundOrTruncate(TExpToken& Token, TExpToken& x, int Decimals) {
  const bool round = Token.TokenOperator() == eoROUND;
  switch (x.DataType()) {
    case dtFloat: {
      const double v = ReadDouble(x.Value());
      return StoreFloat(Token, round ? RoundFloat(Decimals, v) : TruncateFloat(Decimals, v));
    }
    case dtBCD: {
      const TCurrency v = BCDValueAsCurrency(x.Value());
      // ROUND stores with the decimals of the function's node, TRUNCATE with those of the
      // argument.
      if (round) return StoreCurrency(Token, RoundCurrency(Decimals, v), Token.DataDecimals());
      return StoreCurrency(Token, TruncateCurrency(Decimals, v), x.DataDecimals());
    }
    case dtSmallInt: case dtInteger: case dtWord: case dtLargeInt:
      // Integers have no fraction, so they pass through unchanged and Decimals plays no part.
      return StoreLargeInt(Token, LargeIntValueOf(x.DataType(), x.Value()));
    default: return;
  }
}

// Functions whose arithmetic errors give NULL.
bool SoftMath(TExpOperator op, double x, double& r) {
  // Returns false for an operator outside this group, which sends the caller on to HardMath.
  // Errors are left in r as NaN or infinity for the caller to test: ACOS(2) gives NaN, COT(0)
  // infinity, and both end as NULL.
  switch (op) {
    case eoACOS: r = std::acos(x); break;
    case eoASIN: r = std::asin(x); break;
    case eoCOT: r = 1.0 / std::tan(x); break;
    case eoEXP: r = std::exp(x); break;
    // Testing x first turns LOG(0) into NaN instead of negative infinity; the caller treats both
    // alike.
    case eoLOG: r = x > 0 ? std::log(x) : NAN; break;
    case eoLOG10: r = x > 0 ? std::log10(x) : NAN; break;
    default: return false;
  }
  return true;
}

// Functions whose arithmetic errors are raised.
bool HardMath(TExpOperator op, double x, double& r) {
  constexpr double kPi = 3.141592653589793;
  switch (op) {
    case eoATAN: r = std::atan(x); break;
    case eoCOS: r = std::cos(x); break;
    case eoSIN: r = std::sin(x); break;
    case eoTAN: r = std::tan(x); break;
    // SQRT(-1) leaves NaN in r, which the caller raises as a floating-point error.
    case eoSQRT: r = x >= 0 ? std::sqrt(x) : NAN; break;
    case eoDEGREES: r = x * (180.0 / kPi); break;
    case eoRADIANS: r = x * (kPi / 180.0); break;
    default: return false;
  }
  return true;
}

// CEILING and FLOOR in 64 bits: integers keep their exact value.
void EvaluateCeilingFloor(TExpToken& Token, TExpToken& x) {
  // Integers skip the path through double, which cannot hold every value beyond 2^53:
  // 9007199254740993 would lose its last digit.
  if (IsIntegerType(x.DataType())) return StoreLargeInt(Token, LargeIntValueOf(x.DataType(), x.Value()));
  if (x.DataType() == dtBCD) {
    const TCurrency v = BCDValueAsCurrency(x.Value());
    // Integer division cuts toward zero, so only a remainder on the far side needs a step. At a
    // scale of 10000, -1.5 is -15000 with q = -1 and r = -5000: FLOOR steps down to -2 and CEILING
    // stays at -1. For 1.5 it is CEILING that steps, from 1 to 2.
    int64_t q = v / CURRENCY_SCALE;
    const int64_t r = v % CURRENCY_SCALE;
    if (Token.TokenOperator() == eoCEILING && r > 0) ++q;
    if (Token.TokenOperator() == eoFLOOR && r < 0) --q;
    return StoreLargeInt(Token, q);
  }
  const double v = NumericValueAsFloat(x.DataType(), x.Value());
  const double r = Token.TokenOperator() == eoCEILING ? std::ceil(v) : std::floor(v);
  // Checked before the cast, since converting a double outside the 64-bit range is undefined. The
  // upper bound is 2^63 itself and therefore excluded. Written as a negated condition, the test
  // also catches NaN, for which every comparison is false.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseFloatingPointError();
  StoreLargeInt(Token, int64_t(r));
}

std::mt19937_64& RandomGenerator() {
  // Each thread has its own generator, seeded at its first use, so no lock is needed.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

// With an argument n the result is a whole number from 0 to n - 1, stored as a double: RAND(10)
// gives 0 to 9. An n of zero or less gives 0. Without an argument, or with NULL, it is a fraction
// from 0 up to but not including 1.
void EvaluateRand(TExpToken& Token, const TEvaluateContext& c) {
  if (Token.ArgumentCount() > 0) {
    TExpToken& range = EvaluatedArgument(Token, 0, c);
    if (!range.IsNull()) {
      const int32_t n = IntegerValueOf(range.DataType(), range.Value());
      int64_t r = 0;
      if (n > 0) r = int64_t(std::uniform_int_distribution<int32_t>(0, n - 1)(RandomGenerator()));
      return StoreFloat(Token, double(r));
    }
  }
  StoreFloat(Token, std::uniform_real_distribution<double>(0.0, 1.0)(RandomGenerator()));
}

}  // namespace

// Returns false for a foreign operator before it evaluates any argument, so the group tried next
// does not compute them a second time. An operator handled below must also be listed in the first
// switch, or it never gets there.
bool EvaluateNumericFunction(TExpToken& Token, const TEvaluateContext& c) {
  const TExpOperator op = Token.TokenOperator();
  switch (op) {
    case eoPI: StoreFloat(Token, 3.141592653589793); return true;
    case eoRAND: EvaluateRand(Token, c); return true;
    case eoMOD: {
      TExpToken& x = EvaluatedArgument(Token, 0, c);
      TExpToken& y = EvaluatedArgument(Token, 1, c);
      // NULL operands are not tested here but left to the operator, which writes straight into
      // Token.
      EvaluateBinaryOperator(eoMOD, x, y, c.LocaleID, Token);
      return true;
    }
    case eoATAN2: case eoPOWER: {
      TExpToken& a = EvaluatedArgument(Token, 0, c);
      TExpToken& b = EvaluatedArgument(Token, 1, c);
      if (a.IsNull() || b.IsNull()) return SetNullValue(Token), true;
      const double x = NumericValueAsFloat(a.DataType(), a.Value());
      const double y = NumericValueAsFloat(b.DataType(), b.Value());
      const double r = op == eoATAN2 ? std::atan2(x, y) : std::pow(x, y);
      // Overflow and undefined powers are raised, not turned into NULL: POWER(0, -1) is infinite
      // and ends here.
      if (!std::isfinite(r)) RaiseFloatingPointError();
      StoreFloat(Token, r);
      return true;
    }
    case eoABS: case eoROUND: case eoTRUNCATE: case eoCEILING: case eoFLOOR: case eoSIGN:
    case eoACOS: case eoASIN: case eoCOT: case eoEXP: case eoLOG: case eoLOG10:
    case eoATAN: case eoCOS: case eoSIN: case eoTAN: case eoSQRT: case eoDEGREES: case eoRADIANS:
      break;
    default:
      return false;
  }
  TExpToken& x = EvaluatedArgument(Token, 0, c);
  int decimals = 0;
  // The number of decimals is evaluated before the NULL test of x, so an error in it is raised
  // even when the result would be NULL. Left out, it is 0.
  if ((op == eoROUND || op == eoTRUNCATE) && Token.ArgumentCount() > 1) {
    TExpToken& n = EvaluatedArgument(Token, 1, c);
    decimals = uint8_t(IntegerValueOf(n.DataType(), n.Value()));
  }
  if (x.IsNull()) return SetNullValue(Token), true;
  // Used by SIGN and the functions on doubles. ABS, ROUND, TRUNCATE, CEILING and FLOOR read x
  // again in its own type, so that large integers and BCD values do not pass through this double.
  const double v = NumericValueAsFloat(x.DataType(), x.Value());
  double r = 0;
  switch (op) {
    case eoABS: EvaluateAbs(Token, x); break;
    case eoROUND: case eoTRUNCATE: EvaluateRoundOrTruncate(Token, x, decimals); break;
    case eoCEILING: case eoFLOOR: EvaluateCeilingFloor(Token, x); break;
    case eoSIGN: StoreLargeInt(Token, v < 0 ? -1 : v > 0 ? 1 : 0); break;
    default:
      // The two groups differ only in how they treat a result that is not finite: the first gives
      // NULL, the second raises.
      if (SoftMath(op, v, r)) {
        if (!std::isfinite(r)) return SetNullValue(Token), true;
      } else if (HardMath(op, v, r)) {
        if (!std::isfinite(r)) RaiseFloatingPointError();
      }
      StoreFloat(Token, r);
      break;
  }
  return true;
}

// Splits the argument into a day number and milliseconds of the day, then computes the part asked
// for. A part the argument does not have, such as the hour of a date, gives 0; only a NULL
// argument gives NULL.
void EvaluateExtract(TExpToken& Argument, TExpToken& Function) {
  if (Argument.IsNull()) return SetNullValue(Function);
  bool has_date = false, has_time = false;
  int32_t day = 0, msecs = 0;
  switch (Argument.DataType()) {
    case dtDate: has_date = true; day = ReadInt32(Argument.Value()); break;
    case dtTime: has_time = true; msecs = ReadInt32(Argument.Value()); break;
    case dtTimeStamp: {
      // A timestamp is a count of milliseconds: 90061000 is day 1 and 3661000 ms, which is
      // 01:01:01. A value that is negative, NaN or 4.0e14 and above sets neither flag and so gives
      // 0; the upper limit also keeps the day number within 32 bits.
      const double ms = std::round(ReadDouble(Argument.Value()));
      if (ms >= 0 && ms < 4.0e14) {
        has_date = has_time = true;
        day = int32_t(int64_t(ms) / MSECS_PER_DAY);
        msecs = int32_t(int64_t(ms) % MSECS_PER_DAY);
      }
      break;
    }
    default: break;
  }
  int64_t v = 0;
  // Relies on the order of the operators: the six date parts must come first, from eoEXTRACTYEAR
  // on, with the time parts after them.
  const int part = Function.TokenOperator() - eoEXTRACTYEAR;
  if (part <= 5 && has_date) {
    int y = 0, m = 0, d = 0;
    DayNumberToDate(day, y, m, d);
    const TDateTime date = DayNumberToDateTime(day);
    switch (Function.TokenOperator()) {
      case eoEXTRACTYEAR: v = y; break;
      case eoEXTRACTMONTH: v = m; break;
      case eoEXTRACTWEEK: v = IsoWeekNumber(date); break;
      case eoEXTRACTDAY: v = d; break;
      case eoEXTRACTDAYOFWEEK: v = IsoDayOfWeek(date); break;
      case eoEXTRACTDAYOFYEAR: v = DayOfYearNumber(date); break;
      default: break;
    }
  } else if (part > 5 && has_time) {
    switch (Function.TokenOperator()) {
      // Each part is cut by division and then reduced to its unit: 45296789 ms gives hour 12,
      // minute 34, second 56 and millisecond 789.
      case eoEXTRACTHOUR: v = msecs / 3600000; break;
      case eoEXTRACTMINUTE: v = msecs / 60000 % 60; break;
      case eoEXTRACTSECOND: v = msecs / 1000 % 60; break;
      case eoEXTRACTMSECOND: v = msecs % 1000; break;
      default: break;
    }
  }
  StoreLargeInt(Function, v);
}

bool EvaluateDateFunction(TExpToken& Token, const TEvaluateContext& c) {
  const TExpOperator op = Token.TokenOperator();
  // The range tests here and below need the operators of each group to be adjacent in the
  // enumeration; one inserted between them would be taken for a member of the group.
  if (op >= eoEXTRACTYEAR && op <= eoEXTRACTMSECOND) {
    EvaluateExtract(EvaluatedArgument(Token, 0, c), Token);
    return true;
  }
  if (op >= eoMSECSYEARS && op <= eoMSECSMSECS) {
    TExpToken& x = EvaluatedArgument(Token, 0, c);
    if (x.IsNull()) return SetNullValue(Token), true;
    // The interval becomes an integer first, so the parts are all computed from a 64-bit count of
    // milliseconds.
    const int64_t ms = TruncateToInt64(NumericValueAsFloat(x.DataType(), x.Value()), nullptr);
    int64_t v = 0;
    switch (op) {
      case eoMSECSYEARS: v = YearsFromMSecs(ms); break;
      case eoMSECSDAYS: v = DaysFromMSecs(ms); break;
      case eoMSECSHOURS: v = HoursFromMSecs(ms); break;
      case eoMSECSMINS: v = MinutesFromMSecs(ms); break;
      case eoMSECSSECS: v = SecondsFromMSecs(ms); break;
      default: v = MSecsFromMSecs(ms); break;
    }
    StoreLargeInt(Token, v);
    return true;
  }
  switch (op) {
    // The widths follow the stored forms that EvaluateExtract reads: a 32-bit day number, 32-bit
    // milliseconds of the day and a double of milliseconds.
    case eoCURDATE: WriteInt32(ValueBuffer(Token, 4), DateTimeToDayNumber(Now())); return true;
    case eoCURTIME: WriteInt32(ValueBuffer(Token, 4), DateTimeToMSecs(Now())); return true;
    case eoCURTIMESTAMP: WriteDouble(ValueBuffer(Token, 8), DateTimeToTimeStamp(Now())); return true;
    case eoCURGUID: Token.SetStringValue(NewGUIDText()); return true;
    default: return false;
  }
}

}  // namespace corvane
