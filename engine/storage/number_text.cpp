/*
 * Converts between text and 64-bit integers, doubles and ten-thousandth currency counts. The float
 * and currency parsers share one splitter that yields a sign, a run of digits, a point position
 * and an exponent; each then builds its own value from those pieces, so the chosen separator
 * matters only while splitting. A parser writes its output parameter only when it answers true.
 * The two formatters trim trailing fraction zeros before they place the separator.
 */
#include "engine/storage/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace corvane {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The pieces of a decimal number text.
struct TDecimalText {
  bool Negative = false;
  std::string Digits;     // integer then fraction digits, no separator
  int64_t PointPos = 0;   // digits before the decimal point
  int64_t Exponent = 0;
};

// Digits are appended and Exponent is set only when the text has one, so d must be freshly
// constructed. "-12.5e3" gives Negative, Digits "125", PointPos 2 and Exponent 3.
bool SplitDecimal(std::string_view s, char sep, bool allow_exponent, TDecimalText& d) {
  s = TrimBlanks(s);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.Negative = s[i++] == '-';
  size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && IsDigit(s[i])) d.Digits += s[i++], ++int_digits;
  if (i < s.size() && s[i] == sep) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) d.Digits += s[i++], ++frac_digits;
  }
  // "5." and ".5" pass, but a lone sign or separator has no digits and fails.
  if (int_digits + frac_digits == 0) return false;
  d.PointPos = int64_t(int_digits);
  if (allow_exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size() || !IsDigit(s[i])) return false;
    int64_t e = 0;
    while (i < s.size() && IsDigit(s[i])) {
      // The exponent stops growing at 999999 at most, so a long one cannot overflow; its further
      // digits are still consumed.
      if (e < 100000) e = e * 10 + (s[i] - '0');
      ++i;
    }
    d.Exponent = neg ? -e : e;
  }
  // Leftover characters, such as an inner blank, reject the whole text.
  return i == s.size();
}

}  // namespace

bool TryTextToInt64(std::string_view Text, int64_t& Value) {
  std::string_view s = TrimBlanks(Text);
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return false;
  uint64_t v = 0;
  // The magnitude of a negative number may be one larger than that of a positive one.
  const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    uint64_t digit = uint64_t(s[i] - '0');
    // Tests v * 10 + digit against the limit before computing it, so the product never wraps.
    if (v > (limit - digit) / 10) return false;
    v = v * 10 + digit;
  }
  // Negating in unsigned arithmetic lets a magnitude of 2^63 become the smallest int64_t.
  Value = negative ? int64_t(0 - v) : int64_t(v);
  return true;
}

bool TryTextToFloat(std::string_view Text, char DecimalSeparator, double& Value) {
  TDecimalText d;
  if (!SplitDecimal(Text, DecimalSeparator, true, d)) return false;
  // Writes the digits as an integer with an adjusted exponent, so no separator is needed: "12.5e3"
  // gives 3 - 3 + 2 = 2, hence "125e2".
  std::string canonical = d.Digits + "e" + std::to_string(d.Exponent - int64_t(d.Digits.size()) + d.PointPos);
  double v = 0;
  auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is no number.
    if (d.Exponent - int64_t(d.Digits.size()) + d.PointPos > 0) return false;
    v = 0;
  } else if (ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  Value = d.Negative ? -v : v;
  return true;
}

bool TryTextToCurrency(std::string_view Text, char DecimalSeparator, TCurrency& Value) {
  TDecimalText d;
  if (!SplitDecimal(Text, DecimalSeparator, true, d)) return false;
  // Position of the decimal point within the digits after the exponent.
  int64_t point = d.PointPos + d.Exponent;
  __int128 v = 0;
  const __int128 limit = __int128(std::numeric_limits<int64_t>::max()) + 1;
  int64_t n = int64_t(d.Digits.size());
  // Integer and four decimals: digits [0, point + 4); the next digit rounds.
  for (int64_t k = 0; k < point + 4; ++k) {
    // Positions past the last digit count as zeros: "2e1" has point 2, so six steps give 200000,
    // which is 20.
    int digit = (k >= 0 && k < n) ? d.Digits[size_t(k)] - '0' : 0;
    v = v * 10 + digit;
    // Leaving as soon as the limit is passed also keeps the 128-bit value from overflowing on long
    // input.
    if (v > limit) return false;
  }
  // One digit decides, since halves go away from zero: "1.23455" collects 12345, and the next 5
  // makes it 12346.
  int64_t next = point + 4;
  if (next >= 0 && next < n && d.Digits[size_t(next)] >= '5') v += 1;
  // Checked again because rounding may have added one; only a negative value may have magnitude
  // 2^63.
  if (v > limit || (!d.Negative && v == limit)) return false;
  Value = d.Negative ? TCurrency(-v) : TCurrency(v);
  return true;
}

std::string FloatToText(double Value, char DecimalSeparator) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  // to_chars writes as printf's "%.15g" in the "C" locale, whatever the
  // process locale's decimal separator.
  char buf[40];
  const auto written = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
  std::string s(buf, written.ptr);
  size_t e = s.find('e');
  std::string mantissa = s.substr(0, e), exponent;
  if (e != std::string::npos) {
    // Going through an integer drops the plus sign and the zero padding: "e-07" becomes "E-7".
    int x = std::stoi(s.substr(e + 1));
    exponent = "E" + std::to_string(x);
  }
  size_t dot = mantissa.find('.');
  if (dot != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    else mantissa[dot] = DecimalSeparator;
  }
  if (mantissa == "-0") mantissa = "0";
  return mantissa + exponent;
}

std::string CurrencyToText(TCurrency Value, char DecimalSeparator) {
  // Taken in unsigned arithmetic because the smallest value has no positive counterpart in
  // int64_t.
  uint64_t magnitude = Value < 0 ? 0 - uint64_t(Value) : uint64_t(Value);
  std::string s = std::to_string(magnitude / CURRENCY_SCALE);
  uint64_t frac = magnitude % CURRENCY_SCALE;
  if (frac) {
    char buf[8];
    // Padding keeps the leading zeros of the fraction: 10500 leaves 500, written "0500" and
    // trimmed to "05", giving 1.05 with a point.
    std::snprintf(buf, sizeof buf, "%04u", unsigned(frac));
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    s += DecimalSeparator + f;
  }
  return Value < 0 ? "-" + s : s;
}

}  // namespace corvane
