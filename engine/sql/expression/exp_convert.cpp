// Conversions of values between data types: in place (ConvertFieldValue),
// of constants with clamping (ConvertConstantValue) and between nodes
// (AssignExpTokenValue).
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/sql/expression/exp_value.h"
#include "engine/sql/expression/exp_value_internal.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/date_time.h"
#include "engine/storage/locale_settings.h"

namespace corvane {
namespace {

constexpr double kMSecsPerDay = double(MSECS_PER_DAY);

// A value read from a buffer, by kind.
struct TReadValue {
  // Kind tells which of the fields below is valid. It stays vkNone for type codes that ReadValue
  // does not handle.
  enum TKind { vkNone, vkText, vkInteger, vkFloat, vkCurrency, vkBoolean, vkDate, vkTime, vkTimestamp } Kind = vkNone;
  std::string Text;
  int64_t Integer = 0;  // integers, booleans, dates, times
  double Float = 0;     // floats, timestamps
  TCurrency Currency = 0;
  // Set for BCD values only: the number of places ValueText shows.
  uint8_t Decimals = 0;
};

// Copies the value out of Buffer, so ConvertFieldValue may overwrite the same memory with the
// result afterwards.
TReadValue ReadValue(uint8_t Type, int32_t Size, uint8_t Decimals, const uint8_t* Buffer) {
  TReadValue v;
  switch (Type) {
    case dtString: {
      const auto* p = reinterpret_cast<const char*>(Buffer);
      v.Kind = TReadValue::vkText;
      // The text ends at the first zero byte or at Size, whichever comes first, so an unterminated
      // field is not read past its end. A negative Size gives an empty text.
      v.Text.assign(p, strnlen(p, size_t(std::max(Size, 0))));
      break;
    }
    case dtSmallInt: case dtWord: case dtInteger: case dtLargeInt:
      v.Kind = TReadValue::vkInteger;
      v.Integer = LargeIntValueOf(Type, Buffer);
      break;
    case dtBoolean:
      v.Kind = TReadValue::vkBoolean;
      v.Integer = ReadWord(Buffer) != 0;
      break;
    case dtFloat:
      v.Kind = TReadValue::vkFloat;
      v.Float = ReadDouble(Buffer);
      break;
    case dtBCD:
      v.Kind = TReadValue::vkCurrency;
      v.Currency = BCDValueAsCurrency(Buffer);
      v.Decimals = Decimals;
      break;
    case dtDate:
      v.Kind = TReadValue::vkDate;
      v.Integer = ReadInt32(Buffer);
      break;
    case dtTime:
      v.Kind = TReadValue::vkTime;
      v.Integer = ReadInt32(Buffer);
      break;
    case dtTimeStamp:
      v.Kind = TReadValue::vkTimestamp;
      v.Float = ReadDouble(Buffer);
      break;
    default:
      break;
  }
  return v;
}

// Fixed-point text of a currency value with Decimals places.
std::string CurrencyFixedText(TCurrency Value, uint8_t Decimals, char Separator) {
  const bool negative = Value < 0;
  // Negating in unsigned arithmetic also gives the right magnitude for the smallest 64-bit value,
  // whose signed negation would overflow.
  const uint64_t magnitude = negative ? 0 - uint64_t(Value) : uint64_t(Value);
  uint64_t whole = magnitude / uint64_t(CURRENCY_SCALE);
  uint64_t fraction = magnitude % uint64_t(CURRENCY_SCALE);
  std::string digits;
  // The arithmetic relies on four implied places in the currency value. With Value 129996 and two
  // Decimals, whole is 12, fraction 9996 and unit 100; rounding gives 100, which reaches limit, so
  // the carry turns the result into 13.00.
  if (Decimals < 4) {
    // Half away from zero to the shown places.
    uint64_t unit = 1;
    for (int i = Decimals; i < 4; ++i) unit *= 10;
    const uint64_t rounded = (fraction + unit / 2) / unit;
    fraction = rounded;
    const uint64_t limit = uint64_t(CURRENCY_SCALE) / unit;
    if (fraction >= limit) {
      fraction -= limit;
      ++whole;
    }
    digits = std::to_string(fraction);
    // Restores the leading zeros that to_string drops: fraction 5 with two places becomes "05".
    // The min keeps the unsigned difference from wrapping when Decimals is 0.
    digits.insert(0, Decimals - std::min<size_t>(digits.size(), Decimals), '0');
  } else {
    digits = std::to_string(fraction);
    digits.insert(0, 4 - digits.size(), '0');
    // Places beyond the fourth are filled with zeros: fraction 50 with six Decimals gives
    // "005000".
    digits.append(size_t(Decimals - 4), '0');
  }
  // The sign is chosen after rounding, so a value of -40 (-0.0040) shown with two places reads
  // "0.00" and not "-0.00".
  std::string text = (negative && (whole || fraction)) ? "-" : "";
  text += std::to_string(whole);
  if (Decimals > 0) {
    text += Separator;
    text += digits;
  }
  return text;
}

// The result is terminated whenever anything is written: at most TargetSize - 1 characters are
// copied and the rest is zeroed, which also removes remains of the old value. "abcdef" into 5
// bytes becomes "abcd".
void WriteText(uint8_t* Buffer, int32_t TargetSize, const std::string& Text) {
  if (TargetSize <= 0) return;
  const size_t n = std::min(Text.size(), size_t(TargetSize - 1));
  std::memcpy(Buffer, Text.data(), n);
  std::memset(Buffer + n, 0, size_t(TargetSize) - n);
}

// Only BCD values use the decimal separator of the locale; floats, dates and times get their ANSI
// form. Text does not come here, since string to string is settled earlier in ConvertFieldValue.
std::string ValueText(const TReadValue& v) {
  switch (v.Kind) {
    case TReadValue::vkInteger: return std::to_string(v.Integer);
    case TReadValue::vkBoolean: return v.Integer ? "True" : "False";
    case TReadValue::vkFloat: return FormatAnsiFloat(v.Float);
    case TReadValue::vkCurrency:
      return CurrencyFixedText(v.Currency, v.Decimals, CurrentLocaleSettings().DecimalSeparator);
    case TReadValue::vkDate: return FormatAnsiDate(DayNumberToDateTime(int32_t(v.Integer)));
    case TReadValue::vkTime: return FormatAnsiTime(true, MSecsToDateTime(int32_t(v.Integer)));
    case TReadValue::vkTimestamp: return FormatAnsiDateTime(true, TimeStampToDateTime(v.Float));
    default: return "";
  }
}

// Day and milliseconds of a timestamp's rounded millisecond count.
bool SplitTimestamp(double Value, int32_t& Day, int32_t& MSecs) {
  const double ms = std::round(Value);
  // The range is checked before the cast, because converting a NaN or an oversized double to an
  // integer is undefined. On false, Day and MSecs keep the caller's values.
  if (!std::isfinite(ms) || ms < 0 || ms > 3652059.0 * kMSecsPerDay + kMSecsPerDay) return false;
  const int64_t count = int64_t(ms);
  // A count of two days and 1500 milliseconds splits into Day 2 and MSecs 1500.
  Day = int32_t(count / MSECS_PER_DAY);
  MSecs = int32_t(count % MSECS_PER_DAY);
  return true;
}

// True when V lies in the range of the integer type.
bool FitsIntegerType(int64_t V, uint8_t Type) {
  switch (Type) {
    case dtSmallInt: return V >= INT16_MIN && V <= INT16_MAX;
    case dtWord: return V >= 0 && V <= UINT16_MAX;
    case dtInteger: return V >= INT32_MIN && V <= INT32_MAX;
    default: return true;
  }
}

// Text to the target type; false when it does not convert.
bool ConvertText(const std::string& Text, uint8_t* Buffer, uint8_t TargetDecimals, uint8_t TargetType) {
  switch (TargetType) {
    case dtDate: case dtTime: case dtTimeStamp: {
      // ConvertDateTimeLiteral replaces the literal by its binary value in the same buffer. The
      // nine spare bytes make room for an 8-byte result even when the text is empty, and keep the
      // text terminated.
      std::vector<char> scratch(Text.size() + 9, 0);
      std::memcpy(scratch.data(), Text.data(), Text.size());
      if (!ConvertDateTimeLiteral(scratch.data(), TargetType)) return false;
      std::memcpy(Buffer, scratch.data(), TargetType == dtTimeStamp ? 8 : 4);
      return true;
    }
    case dtBoolean:
      if (strcasecmp(Text.c_str(), "TRUE") == 0) return WriteWord(Buffer, 1), true;
      if (strcasecmp(Text.c_str(), "FALSE") == 0) return WriteWord(Buffer, 0), true;
      return false;
    case dtSmallInt: case dtWord: case dtInteger: case dtLargeInt: {
      int64_t v = 0;
      if (!TryTextToInt64(Text, v)) return false;
      // A number that parses but does not fit is refused: "70000" fails for dtSmallInt.
      if (!FitsIntegerType(v, TargetType)) return false;
      WriteByType(TargetType, Buffer, v);
      return true;
    }
    case dtFloat: {
      double v = 0;
      // Float text takes a point whatever the locale says, while BCD text below takes the locale's
      // separator, the same one ValueText writes.
      if (!TryTextToFloat(Text, '.', v)) return false;
      WriteDouble(Buffer, v);
      return true;
    }
    case dtBCD: {
      TCurrency c = 0;
      if (!TryTextToCurrency(Text, CurrentLocaleSettings().DecimalSeparator, c)) return false;
      CurrencyToEngineBCD(TargetDecimals, Buffer, c);
      return true;
    }
    default:
      return false;
  }
}

// A non-text value to a non-text target; false for a pair without a rule
// and for a number outside the target's range (never stored cut).
bool ConvertValue(const TReadValue& v, uint8_t* Buffer, uint8_t TargetDecimals, uint8_t TargetType) {
  using K = TReadValue;
  const bool target_integer = IsIntegerType(TargetType);
  switch (v.Kind) {
    // A boolean was read as 0 or 1, so it can share the integer rules.
    case K::vkBoolean:
    case K::vkInteger:
      if (TargetType == dtBoolean) return WriteWord(Buffer, v.Integer != 0), true;
      if (target_integer) {
        if (!FitsIntegerType(v.Integer, TargetType)) return false;
        return WriteByType(TargetType, Buffer, v.Integer), true;
      }
      if (TargetType == dtFloat) return WriteDouble(Buffer, double(v.Integer)), true;
      if (TargetType == dtBCD) {
        TCurrency c = 0;
        if (!LargeIntToCurrency(v.Integer, c)) return false;
        CurrencyToEngineBCD(TargetDecimals, Buffer, c);
        return true;
      }
      return false;
    case K::vkFloat:
      if (TargetType == dtBoolean) return WriteWord(Buffer, v.Float != 0), true;
      if (target_integer) {
        const double whole = std::trunc(v.Float);
        // The cast to int64_t is defined only inside this range. The upper bound is exclusive
        // because 2^63 exists as a double but not as an int64_t, and the negated form also refuses
        // NaN. The fraction is already cut toward zero: -2.9 becomes -2.
        if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return false;
        if (!FitsIntegerType(int64_t(whole), TargetType)) return false;
        return WriteByType(TargetType, Buffer, int64_t(whole)), true;
      }
      if (TargetType == dtBCD) {
        TCurrency c = 0;
        if (!FloatToCurrency(v.Float, c)) return false;
        CurrencyToEngineBCD(TargetDecimals, Buffer, c);
        return true;
      }
      return false;
    case K::vkCurrency:
      if (TargetType == dtBoolean) return WriteWord(Buffer, v.Currency != 0), true;
      if (target_integer) {
        // Integer division drops the fraction toward zero, so 2.75 is stored as 2 and -2.75 as -2.
        if (!FitsIntegerType(v.Currency / CURRENCY_SCALE, TargetType)) return false;
        return WriteByType(TargetType, Buffer, v.Currency / CURRENCY_SCALE), true;
      }
      if (TargetType == dtFloat) return WriteDouble(Buffer, double(v.Currency) / double(CURRENCY_SCALE)), true;
      return false;
    case K::vkDate:
      if (TargetType == dtTimeStamp) return WriteDouble(Buffer, double(v.Integer) * kMSecsPerDay), true;
      return false;
    case K::vkTime:
      if (TargetType == dtTimeStamp) {
        // A time has no day of its own, so the current day is added; the same time converts to
        // another timestamp tomorrow.
        const double today = double(DateTimeToDayNumber(Now()));
        return WriteDouble(Buffer, today * kMSecsPerDay + double(v.Integer)), true;
      }
      return false;
    case K::vkTimestamp: {
      int32_t day = 0, msecs = 0;
      if (TargetType != dtDate && TargetType != dtTime) return false;
      if (!SplitTimestamp(v.Float, day, msecs)) return false;
      WriteInt32(Buffer, TargetType == dtDate ? day : msecs);
      return true;
    }
    default:
      return false;
  }
}

// Bytes taken by a fixed-size value. Strings, byte fields and BLOBs give 0, which
// ConvertFieldValue uses to tell source types it does not convert.
int32_t ValueSizeOf(uint8_t Type) {
  switch (Type) {
    case dtBoolean: case dtSmallInt: case dtWord: return 2;
    case dtDate: case dtInteger: case dtTime: return 4;
    case dtFloat: case dtTimeStamp: case dtLargeInt: return 8;
    case dtBCD: return ENGINE_BCD_SIZE;
    default: return 0;
  }
}

}  // namespace

// Converts in place, so Buffer must have room for the source as well as for the larger of
// TargetSize and the target type's fixed size. The order of the tests matters: equal types, byte
// sources and byte targets are settled before any value is read. When a value does not convert,
// false is returned and the old content has already been cleared.
bool ConvertFieldValue(uint8_t SourceType, int32_t SourceSize, uint8_t SourceDecimals,
                       uint8_t* Buffer, uint8_t TargetDecimals, int32_t TargetSize,
                       uint8_t TargetType) {
  if (SourceType == TargetType) {
    // A shorter string target is cut by moving the terminator: with TargetSize 6 the byte at
    // offset 5 becomes zero, leaving at most five characters.
    if (SourceType == dtString && TargetSize > 0 && TargetSize < SourceSize) Buffer[TargetSize - 1] = 0;
    return true;
  }
  const bool source_bytes = SourceType == dtBytes || SourceType == dtVarBytes;
  const bool known_source = SourceType == dtString || source_bytes || ValueSizeOf(SourceType) > 0;
  if (!known_source) return true;  // BLOBs and other codes stay as they are
  // Bytes are passed on without being interpreted, whatever the target type, except that a BLOB
  // target is refused.
  if (source_bytes) {
    if (TargetType == dtBlob) return false;
    if (TargetSize > 0 && TargetSize < SourceSize) Buffer[TargetSize - 1] = 0;
    return true;
  }
  if (TargetType == dtBytes || TargetType == dtVarBytes) {
    // The bytes stay where they are; what lies past them is cleared.
    if (TargetSize > SourceSize && SourceSize >= 0)
      std::memset(Buffer + SourceSize, 0, size_t(TargetSize - SourceSize));
    return true;
  }
  // This must come before the buffer is cleared or written, since source and result share it.
  const TReadValue v = ReadValue(SourceType, SourceSize, SourceDecimals, Buffer);
  const int32_t clear = std::max(TargetSize, ValueSizeOf(TargetType));
  if (TargetType == dtString) {
    WriteText(Buffer, TargetSize, ValueText(v));
    return true;
  }
  std::memset(Buffer, 0, size_t(std::max(clear, 0)));
  if (v.Kind == TReadValue::vkText) return ConvertText(v.Text, Buffer, TargetDecimals, TargetType);
  return ConvertValue(v, Buffer, TargetDecimals, TargetType);
}

// Writes to a separate buffer and, unlike ConvertFieldValue, brings an integer or BCD result that
// is out of range to the nearest bound and sets Clamped. For a pair without a rule nothing is
// written and Clamped stays false, so the caller cannot tell from the flag that TargetBuffer is
// unchanged.
void ConvertConstantValue(uint8_t SourceType, const uint8_t* SourceBuffer, uint8_t TargetType,
                          bool& Clamped, uint8_t* TargetBuffer, uint8_t TargetDecimals) {
  Clamped = false;
  const bool source_integer = IsIntegerType(SourceType);
  // The source's value as a 64-bit integer truncated toward zero (floats and
  // BCD), with the clamp flag for a float beyond the 64-bit range.
  auto truncated = [&](int64_t& v) {
    if (source_integer) {
      v = LargeIntValueOf(SourceType, SourceBuffer);
    } else if (SourceType == dtFloat) {
      v = TruncateToInt64(ReadDouble(SourceBuffer), &Clamped);
    } else if (SourceType == dtBCD) {
      v = BCDValueAsCurrency(SourceBuffer) / CURRENCY_SCALE;
    } else if (SourceType == dtBoolean) {
      v = ReadWord(SourceBuffer) != 0;
    } else {
      return false;
    }
    return true;
  };
  // Only ever raises the flag, so one already set by truncated survives. For dtSmallInt, 40000
  // becomes 32767 with Clamped set.
  auto clamp = [&](int64_t v, int64_t lo, int64_t hi) {
    if (v < lo) return Clamped = true, lo;
    if (v > hi) return Clamped = true, hi;
    return v;
  };
  int64_t v = 0;
  switch (TargetType) {
    case dtDate:
      if (SourceType == dtTimeStamp) {
        int32_t day = 0, msecs = 0;
        // When the split fails, day is still 0, and that is what gets written together with the
        // flag.
        if (!SplitTimestamp(ReadDouble(SourceBuffer), day, msecs)) Clamped = true;
        WriteInt32(TargetBuffer, day);
      }
      return;
    case dtTimeStamp:
      if (SourceType == dtDate) WriteDouble(TargetBuffer, double(ReadInt32(SourceBuffer)) * kMSecsPerDay);
      return;
    case dtBoolean:
      // The whole value decides: 65536 is true like any other non-zero value.
      if (source_integer) WriteWord(TargetBuffer, LargeIntValueOf(SourceType, SourceBuffer) != 0);
      return;
    case dtSmallInt:
      if ((source_integer || SourceType == dtFloat || SourceType == dtBCD || SourceType == dtBoolean) && truncated(v))
        WriteWord(TargetBuffer, uint16_t(clamp(v, -32768, 32767)));
      return;
    case dtInteger:
      if ((source_integer || SourceType == dtFloat || SourceType == dtBCD || SourceType == dtBoolean) && truncated(v))
        WriteInt32(TargetBuffer, int32_t(clamp(v, INT32_MIN, INT32_MAX)));
      return;
    case dtWord:
      if (SourceType == dtSmallInt) {
        // A small integer cannot exceed 32767, so only the lower bound has an effect here: -5
        // becomes 0.
        WriteWord(TargetBuffer, uint16_t(clamp(ReadSmallInt(SourceBuffer), 0, 32767)));
      } else if ((source_integer || SourceType == dtFloat || SourceType == dtBCD || SourceType == dtBoolean) &&
                 truncated(v)) {
        WriteWord(TargetBuffer, uint16_t(clamp(v, 0, 65535)));
      }
      return;
    case dtLargeInt:
      // Each 64-bit value fits, so there is no clamp; only a float beyond that range can raise the
      // flag, inside truncated.
      if ((source_integer || SourceType == dtFloat || SourceType == dtBCD || SourceType == dtBoolean) && truncated(v))
        WriteInt64(TargetBuffer, v);
      return;
    case dtFloat:
      if (source_integer || SourceType == dtBCD) WriteDouble(TargetBuffer, NumericValueAsFloat(SourceType, SourceBuffer));
      return;
    case dtBCD: {
      TCurrency c = 0;
      if (source_integer) {
        // Currency is a scaled 64-bit value, so large integers do not fit it; the sign of the
        // source picks the end of the range.
        if (!LargeIntToCurrency(LargeIntValueOf(SourceType, SourceBuffer), c)) {
          Clamped = true;
          c = LargeIntValueOf(SourceType, SourceBuffer) < 0 ? INT64_MIN : INT64_MAX;
        }
      } else if (SourceType == dtFloat) {
        const double f = ReadDouble(SourceBuffer);
        if (!FloatToCurrency(f, c)) {
          Clamped = true;
          // A NaN is neither below nor above zero and ends as 0, with the flag set.
          c = f < 0 ? INT64_MIN : f > 0 ? INT64_MAX : 0;
        }
      } else {
        return;
      }
      CurrencyToEngineBCD(TargetDecimals, TargetBuffer, c);
      return;
    }
    default:
      return;
  }
}

// Null is settled first. Two non-BLOB nodes go through ConvertFieldValue, a string target takes
// the leading bytes of a BLOB, and the remaining pairs copy raw bytes and resize the target.
void AssignExpTokenValue(TExpToken& Target, const TExpToken& Source) {
  const bool target_memo = Target.DataType() == dtBlob && Target.SubType() == stMemo;
  if (Source.IsNull()) {
    // A null memo still keeps one byte, for its terminator.
    if (target_memo) Target.SetDataSize(1);
    Target.SetIsNull(true);
    if (Target.DataSize() > 0) std::memset(Target.Value(), 0, size_t(std::min(Target.DataSize(), Target.ValueBufferSize())));
    return;
  }
  const int32_t source_bytes = std::min(Source.DataSize(), Source.ValueBufferSize());
  if (Source.DataType() != dtBlob && Target.DataType() != dtBlob) {
    // ConvertFieldValue works in place, so the scratch copy must hold both the source and the
    // target, and it leaves Source unchanged.
    const int32_t scratch_size = std::max({kConvertBufferSize, source_bytes, Target.DataSize()}) + 1;
    std::vector<uint8_t> scratch(size_t(scratch_size), 0);
    if (source_bytes > 0) std::memcpy(scratch.data(), Source.Value(), size_t(source_bytes));
    const bool ok = ConvertFieldValue(Source.DataType(), Source.DataSize(), Source.DataDecimals(), scratch.data(),
                                      Target.DataDecimals(), Target.DataSize(), Target.DataType());
    uint8_t* p = ValueBuffer(Target, Target.DataSize());
    const size_t n = size_t(std::max(Target.DataSize(), 0));
    // A value that does not convert makes the target null instead of raising an error.
    if (!ok) {
      std::memset(p, 0, n);
      Target.SetIsNull(true);
      return;
    }
    std::memcpy(p, scratch.data(), n);
    if (Target.DataType() == dtString && n > 0) p[n - 1] = 0;
    if (Target.DataType() == dtBoolean) NormalizeBooleanValue(Target);
    Target.SetIsNull(false);
    return;
  }
  if (Target.DataType() == dtString) {
    // The target keeps its declared size: a longer BLOB is cut and the last byte is given to the
    // terminator.
    const int32_t n = std::min(source_bytes, Target.DataSize());
    uint8_t* p = ValueBuffer(Target, Target.DataSize());
    if (n > 0) std::memcpy(p, Source.Value(), size_t(n));
    if (Target.DataSize() > 0) p[Target.DataSize() - 1] = 0;
    Target.SetIsNull(false);
    return;
  }
  // A BLOB that is not a memo carries no terminator, so the memo gets one byte more: 10 source
  // bytes give a DataSize of 11 with a zero at offset 10. A memo source is copied at its own size,
  // and its last byte is set to zero.
  const bool add_terminator = target_memo && Source.DataType() == dtBlob && Source.SubType() != stMemo;
  Target.SetDataSize(source_bytes + (add_terminator ? 1 : 0));
  if (source_bytes > 0) std::memcpy(Target.Value(), Source.Value(), size_t(source_bytes));
  if (target_memo && Target.DataSize() > 0) Target.Value()[Target.DataSize() - 1] = 0;
  Target.SetIsNull(false);
}

}  // namespace corvane
