/*
 * Implements a value that carries its own type, with conversions to numbers, text, dates and
 * booleans. FType says how FValue is to be read: integers, booleans and scaled currency share the
 * int64_t alternative, doubles and dates the double one, and text, BCD and bytes the string. The
 * As methods choose by FType and hand text to the Text functions further down. A kind without a
 * conversion raises EInvalidCast, and a value that is malformed or out of range raises
 * EConvertError.
 */
#include "engine/dataset/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/dataset/dataset_errors.h"
#include "engine/storage/date_time.h"

namespace corvane {
namespace {

// Indexed directly by FType, so the names must stand in the order of TVarType's values. A new type
// needs its name at the same position.
constexpr const char* kTypeNames[] = {"Empty",   "Null",     "ShortInt", "Byte",    "Smallint", "Word",
                                      "Integer", "LongWord", "Int64",    "Double",  "Currency", "BCD",
                                      "Date",    "Boolean",  "String",   "Bytes",   "Array"};

// Relies on the integer types lying side by side in TVarType. Boolean is outside the range,
// although it is stored as an integer too.
bool IsIntegerKind(TVarType t) { return t >= varShortInt && t <= varInt64; }

constexpr int64_t kMsPerDay = MSECS_PER_DAY;

[[noreturn]] void NotValid(const std::string& text, const char* what) {
  throw EConvertError("'" + text + "' is not a valid " + what);
}

// The range is checked before the call because llround has no defined result for a value that
// doesn't fit. The limits are plus and minus two to the 63rd, both refused, as are infinities and
// NaN. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAway(double v) {
  if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v <= -9.2233720368547758e18)
    throw EConvertError("Floating point value " + FloatToText(v) + " is out of range");
  return int64_t(std::llround(v));
}

// The whole of text, blanks around and a leading '+' aside, read as T.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  // from_chars doesn't accept a leading '+'.
  if (b < e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, out);
  // Parsing must reach the end, so "12a" fails at the 'a'. Text of blanks alone leaves nothing to
  // read and fails as well.
  return ec == std::errc() && p == e && b < e;
}

bool ParseInt(const std::string& text, int64_t& out) { return ParseNumber(text, out); }
// from_chars also reads "inf" and "nan", which the finite test refuses.
bool ParseFloat(const std::string& text, double& out) { return ParseNumber(text, out) && std::isfinite(out); }

}  // namespace

TVariant TVariant::Null() { return TVariant(varNull, std::monostate{}); }
// Every integer width is widened to int64_t, and only the tag remembers the original one. The
// conversions can then read a single alternative.
TVariant::TVariant(int8_t v) : FType(varShortInt), FValue(int64_t(v)) {}
TVariant::TVariant(uint8_t v) : FType(varByte), FValue(int64_t(v)) {}
TVariant::TVariant(int16_t v) : FType(varSmallint), FValue(int64_t(v)) {}
TVariant::TVariant(uint16_t v) : FType(varWord), FValue(int64_t(v)) {}
TVariant::TVariant(int32_t v) : FType(varInteger), FValue(int64_t(v)) {}
TVariant::TVariant(uint32_t v) : FType(varLongWord), FValue(int64_t(v)) {}
TVariant::TVariant(int64_t v) : FType(varInt64), FValue(v) {}
TVariant::TVariant(double v) : FType(varDouble), FValue(v) {}
// Kept in ten-thousandths, so 1.5 is stored as 15000. The tag must be looked at before the number
// is used as an integer.
TVariant::TVariant(TCurrency v) : FType(varCurrency), FValue(v.Scaled) {}
TVariant::TVariant(bool v) : FType(varBoolean), FValue(int64_t(v ? 1 : 0)) {}
// The pointer must not be null, since std::string is built from it.
TVariant::TVariant(const char* v) : FType(varString), FValue(std::string(v)) {}
TVariant::TVariant(std::string v) : FType(varString), FValue(std::move(v)) {}
TVariant::TVariant(std::vector<TVariant> v) : FType(varArray), FValue(std::move(v)) {}
TVariant TVariant::FromDateTime(double days) { return TVariant(varDate, days); }
// The text is stored unchecked and parsed when a number is asked for, so a malformed one raises
// only then.
TVariant TVariant::FromBCD(const std::string& text) { return TVariant(varBCD, text); }
TVariant TVariant::FromBytes(std::string bytes) { return TVariant(varBytes, std::move(bytes)); }

void TVariant::CastError(const char* to) const {
  throw EInvalidCast(std::string("Could not convert variant of type (") + kTypeNames[FType] +
                     ") into type (" + to + ")");
}

int64_t TVariant::AsInt64() const {
  switch (FType) {
    case varEmpty: return 0;
    case varDouble:
    case varDate: return RoundHalfAway(std::get<double>(FValue));
    case varCurrency: {
      const int64_t s = std::get<int64_t>(FValue);
      // Division truncates towards zero, and the remainder then decides the rounding. For -25000
      // the quotient is -2 and the remainder -5000, which gives -3; 24999 gives 2.
      return s / 10000 + (s % 10000 >= 5000 ? 1 : 0) - (s % 10000 <= -5000 ? 1 : 0);
    }
    case varBCD: return RoundHalfAway(TextToFloat(std::get<std::string>(FValue)));
    case varString: {
      const std::string& text = std::get<std::string>(FValue);
      int64_t v;
      // Tried as an integer first, so long values keep digits that a double would lose. "12.6"
      // fails here and is rounded to 13 below; an integer too long for 64 bits also gets that far
      // and is then refused as out of range.
      if (ParseInt(text, v)) return v;
      double d;
      if (ParseFloat(text, d)) return RoundHalfAway(d);
      NotValid(text, "integer value");
    }
    case varNull:
    case varBytes:
    case varArray: CastError("Int64");
    // The remaining kinds are the integers and Boolean, all held as int64_t.
    default: return std::get<int64_t>(FValue);
  }
}

int32_t TVariant::AsInteger() const {
  const int64_t v = AsInt64();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + std::to_string(v) + "' is not a valid integer value");
  return int32_t(v);
}

double TVariant::AsDouble() const {
  switch (FType) {
    case varEmpty: return 0;
    case varDouble:
    case varDate: return std::get<double>(FValue);
    case varCurrency: return double(std::get<int64_t>(FValue)) / 10000.0;
    case varBCD:
    case varString: return TextToFloat(std::get<std::string>(FValue));
    case varNull:
    case varBytes:
    case varArray: CastError("Double");
    default: return double(std::get<int64_t>(FValue));
  }
}

TCurrency TVariant::AsCurrency() const {
  switch (FType) {
    case varCurrency: return {std::get<int64_t>(FValue)};
    case varBCD:
    case varString: return TextToCurrency(std::get<std::string>(FValue));
    case varDouble:
    case varDate: return {RoundHalfAway(std::get<double>(FValue) * 10000.0)};
    default:
      if (IsIntegerKind(FType) || FType == varBoolean) {
        const int64_t v = std::get<int64_t>(FValue);
        // Checked before multiplying, because signed overflow is undefined. The largest whole
        // amount that passes is 922337203685477.
        if (v > INT64_MAX / 10000 || v < INT64_MIN / 10000)
          throw EConvertError("'" + std::to_string(v) + "' is not a valid currency value");
        return {v * 10000};
      }
      if (FType == varEmpty) return {};
      CastError("Currency");
  }
}

double TVariant::AsDateTime() const {
  if (FType == varString) return TextToDateTime(std::get<std::string>(FValue));
  if (FType == varNull || FType == varBytes || FType == varArray) CastError("Date");
  // Numbers are taken as a count of days with the time as the fraction, and Empty becomes 0.
  return AsDouble();
}

bool TVariant::AsBoolean() const {
  switch (FType) {
    case varEmpty: return false;
    // Text has to spell true or false, so "1" raises even though the number 1 is true.
    case varString: return TextToBoolean(std::get<std::string>(FValue));
    case varNull:
    case varBytes:
    case varArray: CastError("Boolean");
    default: return AsDouble() != 0;
  }
}

std::string TVariant::AsString() const {
  switch (FType) {
    case varEmpty: return "";
    // Null raises, whereas Empty reads as "".
    case varNull: CastError("String");
    case varDouble: return FloatToText(std::get<double>(FValue));
    case varDate: return DateTimeToText(std::get<double>(FValue));
    case varCurrency: return CurrencyToText({std::get<int64_t>(FValue)});
    case varBoolean: return std::get<int64_t>(FValue) ? "True" : "False";
    case varBCD:
    case varString:
    case varBytes: return std::get<std::string>(FValue);
    case varArray: CastError("String");
    default: return std::to_string(std::get<int64_t>(FValue));
  }
}

const std::vector<TVariant>& TVariant::AsArray() const {
  if (FType != varArray) CastError("Array");
  return std::get<std::vector<TVariant>>(FValue);
}

bool TVariant::operator==(const TVariant& other) const {
  // Needs Empty and Null to be the lowest tags. Neither equals anything but its own kind, and no
  // conversion is tried on them.
  if (FType <= varNull || other.FType <= varNull) return FType == other.FType;
  if (FType == varArray || other.FType == varArray) return FType == other.FType && FValue == other.FValue;
  // With text or bytes on either side the texts are compared, so "5" equals the integer 5 but
  // "5.0" does not.
  if (FType == varString || FType == varBytes || other.FType == varString || other.FType == varBytes)
    return AsString() == other.AsString();
  // Large integers are compared exactly here. The kinds below go through double, so BCD "12.30"
  // equals 12.3, and a malformed BCD raises during the comparison.
  if (IsIntegerKind(FType) && IsIntegerKind(other.FType)) return AsInt64() == other.AsInt64();
  return AsDouble() == other.AsDouble();
}

std::string FloatToText(double value) {
  char buf[32];
  // Takes the first precision that reads back as the same number: 0.1 is done at 15 digits and
  // prints "0.1", not a longer expansion. Seventeen digits are enough for any finite double.
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  return buf;
}

std::string CurrencyToText(TCurrency value) {
  const bool negative = value.Scaled < 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value.Scaled) : uint64_t(value.Scaled);
  std::string text = std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    char buf[8];
    // Padded to four digits so that leading zeros survive: 10500 gives "0500", is trimmed to "05"
    // and reads "1.05". The trimming loop ends because the fraction is not zero.
    std::snprintf(buf, sizeof buf, "%04u", unsigned(fraction));
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return negative ? "-" + text : text;
}

std::string DateToText(double days) {
  int y, m, d;
  // Floor, not truncation, puts a negative value on the earlier day: -0.25 belongs to day -1, at
  // 18:00.
  DayNumberToDate(int32_t(std::floor(days)) + DATE_DELTA, y, m, d);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  return buf;
}

std::string TimeToText(double days) {
  // The remainder turns a time that rounds up to a full day into 00:00:00, so "24:00:00" can't
  // appear. Milliseconds are then cut off, not rounded into the seconds.
  const int64_t ms = std::llround((days - std::floor(days)) * double(kMsPerDay)) % kMsPerDay;
  const int64_t s = ms / 1000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
  return buf;
}

std::string DateTimeToText(double days) {
  if (days == std::floor(days)) return DateToText(days);
  // A fraction within day zero is shown as a time alone. A whole 0 has already been printed as a
  // date, and -0.25 has floor -1 and gets both parts.
  if (days > -1 && days < 1 && std::floor(days) == 0) return TimeToText(days);
  return DateToText(days) + " " + TimeToText(days);
}

int64_t TextToInt64(const std::string& text) {
  int64_t v;
  if (!ParseInt(text, v)) NotValid(text, "integer value");
  return v;
}

double TextToFloat(const std::string& text) {
  double v;
  if (!ParseFloat(text, v)) NotValid(text, "floating point value");
  return v;
}

TCurrency TextToCurrency(const std::string& text) {
  // Exact: whole part and up to four decimals, rounded on the fifth.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t whole = 0, fraction = 0;
  int digits = 0, decimals = 0;
  bool round_up = false, ok = true;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Leaves room for the scaling: at the limit of 92233720368546, another digit gives at most
    // 922337203685469, which times 10000 still fits with the fraction and the rounding added.
    if (whole > (INT64_MAX / 10000 - 9) / 10) ok = false;
    whole = whole * 10 + (text[i] - '0');
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      // Four decimals are kept, the fifth only decides the rounding, and later ones are read but
      // ignored.
      if (decimals < 4) fraction = fraction * 10 + (text[i] - '0');
      else if (decimals == 4) round_up = text[i] >= '5';
      ++decimals;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // Digits are counted on both sides of the point, so ".5" and "5." pass while "." or a lone sign
  // fails.
  if (!ok || digits == 0 || i != text.size()) NotValid(text, "currency value");
  // Brings a short fraction to ten-thousandths: "1.5" has fraction 5, which becomes 5000.
  for (int d = std::min(decimals, 4); d < 4; ++d) fraction *= 10;
  // Rounding is applied before the sign, so "-0.00005" becomes -1, away from zero.
  int64_t scaled = whole * 10000 + fraction + (round_up ? 1 : 0);
  return {negative ? -scaled : scaled};
}

bool TextToBoolean(const std::string& text) {
  std::string t;
  // Only a to z are raised and blanks are not removed, so " true" is refused.
  for (char c : text) t += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (t == "TRUE") return true;
  if (t == "FALSE") return false;
  NotValid(text, "boolean value");
}

// Reads a date, a time, or a date followed by a time, and returns days with the time as the
// fraction. The date may be written year first with dashes or day first with slashes.
double TextToDateTime(const std::string& text) {
  int a = 0, b = 0, c = 0, h = 0, n = 0, s = 0, used = 0;
  double date = 0;
  const char* rest = text.c_str();
  // "04/03/2021" stops the first pattern at the slash, and the second then overwrites whatever the
  // first had stored. used is set only when a pattern matches to its end.
  if (std::sscanf(rest, "%4d-%2d-%2d%n", &a, &b, &c, &used) == 3 ||
      std::sscanf(rest, "%2d/%2d/%4d%n", &c, &b, &a, &used) == 3) {
    if (!TryEncodeDate(a, b, c, date)) NotValid(text, "date");
    rest += used;
    while (*rest == ' ' || *rest == 'T') ++rest;
    if (*rest == '\0') return date;
  }
  // Cleared because it still holds the length of the date. Seconds are optional: "18:00" sets it
  // to 5 at the first %n, and a full "18:00:00" moves it to 8. In "18:00:" it stays at 5, where
  // the colon is found instead of the end, and the text is refused.
  used = 0;
  const int got = std::sscanf(rest, "%2d:%2d%n:%2d%n", &h, &n, &used, &s, &used);
  if (got < 2 || rest[used] != '\0' || h > 23 || n > 59 || s > 59 || h < 0 || n < 0 || s < 0)
    NotValid(text, date != 0 ? "date and time" : "time");
  TDateTime time = 0;
  TryEncodeTime(h, n, s, 0, time);
  return date + time;
}

}  // namespace corvane
