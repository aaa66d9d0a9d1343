/*
 * Renders query values as text and compares them with what a record expects. FormatSltRows formats
 * each value by its column's letter first and sorts afterwards, so the order is that of the text;
 * SltResultMatches then compares the list directly or through its count and MD5. SltResultLines
 * produces the hashed or plain form for display.
 */
#include "tests/sqllogictest/slt_result_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/storage/md5_digest.h"

namespace corvane {

namespace {

// Saturates, because converting an out-of-range double to an integer is undefined. The upper
// literal rounds to 2^63 as a double, so ">=" also catches that first value too large for int64_t.
int64_t RealToInteger(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return int64_t(v);
}

// Text of a real as a text column shows it: 15 significant digits, and a
// whole number keeps ".0".
std::string RealAsText(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  std::string text = buffer;
  // 3 prints as "3" and becomes "3.0", while 0.5 and 1e+20 already show a point or an exponent.
  // Infinities and NaN are left as printed.
  if (std::isfinite(v) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Works byte by byte, so a two-byte UTF-8 character becomes "@@".
std::string Printable(std::string Text) {
  if (Text.empty()) return "(empty)";
  for (char& c : Text)
    if (c < ' ' || c > '~') c = '@';
  return Text;
}

}  // namespace

std::string FormatSltValue(const TSltValue& Value, char Type) {
  if (Value.Kind == TSltValue::vkNull) return "NULL";
  // The largest double has 309 digits before the point; with sign, point and three decimals it
  // still fits.
  char buffer[400];
  switch (Type) {
    case 'I': {
      int64_t v = Value.Integer;
      if (Value.Kind == TSltValue::vkReal) v = RealToInteger(Value.Real);
      // Text gives its leading number: "12abc" becomes 12 and "abc" becomes 0.
      if (Value.Kind == TSltValue::vkText) v = std::strtoll(Value.Text.c_str(), nullptr, 10);
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
      return buffer;
    }
    case 'R': {
      double v = Value.Real;
      if (Value.Kind == TSltValue::vkInteger) v = double(Value.Integer);
      if (Value.Kind == TSltValue::vkText) v = std::strtod(Value.Text.c_str(), nullptr);
      std::snprintf(buffer, sizeof buffer, "%.3f", v);
      return buffer;
    }
    default:
      if (Value.Kind == TSltValue::vkInteger) return std::to_string(Value.Integer);
      if (Value.Kind == TSltValue::vkReal) return RealAsText(Value.Real);
      return Printable(Value.Text);
  }
}

std::vector<std::string> FormatSltRows(const TSltRows& Rows, const std::string& Types, TSltSortMode Mode) {
  const size_t columns = Rows.ColumnCount;
  std::vector<std::string> values;
  values.reserve(Rows.Values.size());
  // Values lie row after row, so i % columns is the column. Without values the loop does not run,
  // and a column count of zero is not divided by.
  for (size_t i = 0; i < Rows.Values.size(); ++i) values.push_back(FormatSltValue(Rows.Values[i], Types[i % columns]));

  if (Mode == TSltSortMode::smValueSort) {
    // Text order puts "10" before "9".
    std::sort(values.begin(), values.end());
  } else if (Mode == TSltSortMode::smRowSort && columns > 0) {
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < values.size(); i += columns)
      rows.emplace_back(values.begin() + long(i), values.begin() + long(std::min(i + columns, values.size())));
    std::sort(rows.begin(), rows.end());
    values.clear();
    for (auto& row : rows)
      for (auto& v : row) values.push_back(std::move(v));
  }
  return values;
}

std::string SltValuesHash(const std::vector<std::string>& Values) {
  TMD5Context context;
  for (const std::string& v : Values) {
    context.Update(v.data(), v.size());
    context.Update("\n", 1);
  }
  std::string hex = MD5DigestToHex(context.Final());
  // ParseSltHashLine accepts lower-case digits only.
  for (char& c : hex) c = char(std::tolower(static_cast<unsigned char>(c)));
  return hex;
}

std::string SltHashLine(size_t Count, const std::string& Hash) {
  return std::to_string(Count) + " values hashing to " + Hash;
}

bool ParseSltHashLine(const std::string& Line, size_t& Count, std::string& Hash) {
  static const std::string kMiddle = " values hashing to ";
  const size_t middle = Line.find(kMiddle);
  // At most 18 digits, so std::stoull cannot overflow.
  if (middle == std::string::npos || middle == 0 || middle > 18) return false;
  const std::string count = Line.substr(0, middle);
  if (count.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::string hash = Line.substr(middle + kMiddle.size());
  if (hash.size() != 32 || hash.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
  Count = std::stoull(count);
  Hash = hash;
  return true;
}

std::vector<std::string> SltResultLines(const std::vector<std::string>& Values, int Threshold) {
  // With a threshold of 8, eight values are listed and nine are hashed.
  if (Threshold > 0 && Values.size() > size_t(Threshold)) return {SltHashLine(Values.size(), SltValuesHash(Values))};
  return Values;
}

bool SltResultMatches(const std::vector<std::string>& Values, const std::vector<std::string>& Expected) {
  size_t count = 0;
  std::string hash;
  if (Expected.size() == 1 && ParseSltHashLine(Expected[0], count, hash))
    return count == Values.size() && hash == SltValuesHash(Values);
  return Values == Expected;
}

}  // namespace corvane
