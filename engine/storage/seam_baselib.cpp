#include "engine/storage/seam_baselib.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace corvane::seam {

bool IsIdentStartChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || (b >= 128 && b <= 254);
}

int64_t RoundUpToMultiple(int64_t value, int64_t multiple) {
  return value % multiple == 0 ? value : (value / multiple + 1) * multiple;
}

int32_t NextWrappedID(int32_t n) {
  return n == std::numeric_limits<int32_t>::max() ? 1 : n + 1;
}

static unsigned char UpperChar(unsigned char b) {
  if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) return b - 0x20;
  switch (b) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return b;
  }
}

void LocaleUpperText(int32_t, char* text) {
  for (; *text != 0; ++text) *text = static_cast<char>(UpperChar(static_cast<unsigned char>(*text)));
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpperChar(static_cast<unsigned char>(c)));
  return out;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return UpperText(a) == UpperText(b);
}

std::string TrimText(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

static bool ParseInt64(std::string_view text, int64_t& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

static bool IntegerInRange(std::string_view text, int64_t low, int64_t high) {
  int64_t v = 0;
  return ParseInt64(text, v) && v >= low && v <= high;
}

bool IsSmallIntText(std::string_view t) { return IntegerInRange(t, -32768, 32767); }
bool IsIntegerText(std::string_view t) {
  return IntegerInRange(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
bool IsWordText(std::string_view t) { return IntegerInRange(t, 0, 65535); }
bool IsLargeIntText(std::string_view t) {
  int64_t v = 0;
  return ParseInt64(t, v);
}

bool IsAnsiBooleanText(std::string_view t) {
  const std::string u = UpperText(t);
  return u == "TRUE" || u == "FALSE";
}

static bool ParseAnsiFloat(std::string_view text, double& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(value);
}

bool IsAnsiFloatText(std::string_view t) {
  double v = 0;
  return ParseAnsiFloat(t, v);
}

bool IsAnsiCurrencyText(std::string_view t) {
  double v = 0;
  return ParseAnsiFloat(t, v) && std::fabs(v) <= 922337203685477.5807;
}

static bool ParseSmallNumber(std::string_view text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool IsAnsiDateText(std::string_view t) {
  const size_t first = t.find('-', 1);
  if (first == std::string_view::npos) return false;
  const size_t second = t.find('-', first + 1);
  if (second == std::string_view::npos) return false;
  int y = 0, m = 0, d = 0;
  if (!ParseSmallNumber(t.substr(0, first), y) ||
      !ParseSmallNumber(t.substr(first + 1, second - first - 1), m) ||
      !ParseSmallNumber(t.substr(second + 1), d))
    return false;
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

bool IsAnsiTimeText(std::string_view t) {
  std::string text(t);
  const std::string upper = UpperText(text);
  bool twelve = false, pm = false;
  size_t at = upper.find("AM");
  if (at == std::string::npos) {
    at = upper.find("PM");
    pm = at != std::string::npos;
  }
  if (at != std::string::npos) {
    twelve = true;
    text.erase(at, 2);
  }
  text = TrimText(text);
  const size_t c1 = text.find(':');
  if (c1 == std::string::npos) return false;
  std::string_view rest = std::string_view(text).substr(c1 + 1);
  int h = 0, m = 0, s = 0, ms = 0;
  if (!ParseSmallNumber(std::string_view(text).substr(0, c1), h)) return false;
  const size_t c2 = rest.find(':');
  if (!ParseSmallNumber(rest.substr(0, c2), m)) return false;
  if (c2 != std::string_view::npos) {
    rest = rest.substr(c2 + 1);
    const size_t dot = rest.find('.');
    if (!ParseSmallNumber(rest.substr(0, dot), s)) return false;
    if (dot != std::string_view::npos && !ParseSmallNumber(rest.substr(dot + 1), ms)) return false;
  }
  if (twelve) {
    if (h < 1 || h > 12) return false;
    h = (h == 12 ? 0 : h) + (pm ? 12 : 0);
  }
  return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59 && ms >= 0 && ms <= 999;
}

bool IsAnsiDateTimeText(std::string_view t) {
  const size_t blank = t.find(' ');
  if (blank != std::string_view::npos)
    return IsAnsiDateText(t.substr(0, blank)) && IsAnsiTimeText(t.substr(blank + 1));
  if (t.find(':') != std::string_view::npos) return IsAnsiTimeText(t);
  return IsAnsiDateText(t);
}

int64_t EngineBCDToCurrency(const uint8_t* bcd) {
  const int precision = bcd[0] > 64 ? 64 : bcd[0];
  if (precision == 0) return 0;
  const bool negative = (bcd[1] & 0x80) != 0;
  int places = bcd[1] & 0x3F;
  if (places > precision) places = precision;
  // Digits with four decimals, saturating far above the currency range.
  constexpr __int128 kLimit = static_cast<__int128>(1) << 100;
  __int128 value = 0;
  int kept_places = 0;
  bool round_up = false;
  for (int i = 0; i < precision; ++i) {
    const uint8_t byte = bcd[2 + i / 2];
    int digit = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
    if (digit > 9) digit = 9;
    const int place_of_digit = i - (precision - places) + 1;  // > 0: a decimal
    if (place_of_digit > 4) {
      if (place_of_digit == 5) round_up = digit >= 5;
      continue;
    }
    if (place_of_digit > 0) kept_places = place_of_digit;
    if (value < kLimit) value = value * 10 + digit;
  }
  for (; kept_places < 4; ++kept_places)
    if (value < kLimit) value *= 10;
  if (round_up) value += 1;
  const __int128 max = std::numeric_limits<int64_t>::max();
  if (value > max) value = max;
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

void CurrencyToEngineBCD(int decimals, uint8_t* dest, int64_t c) {
  std::memset(dest, 0, 34);
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  const bool negative = c < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
  for (int i = decimals; i < 4; ++i) magnitude /= 10;
  dest[0] = 32;
  dest[1] = static_cast<uint8_t>((negative ? 0x80 : 0) | decimals);
  for (int i = 31; i >= 0 && magnitude != 0; --i) {
    const uint8_t digit = static_cast<uint8_t>(magnitude % 10);
    magnitude /= 10;
    dest[2 + i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(digit << 4) : digit;
  }
}

}  // namespace corvane::seam

namespace corvane::seam {

std::string DataTypeToSQLText(uint8_t data_type, uint8_t sub_type, uint32_t size, uint8_t decimals) {
  const std::string n = std::to_string(size == 0 ? 0 : size - 1);
  switch (data_type) {
    case 1:
      return sub_type == 31 ? "CHAR(" + n + ")"
             : sub_type == 32 ? "WIDECHAR(" + std::to_string(size == 0 ? 0 : (size - 1) / 2) + ")"
             : sub_type == 50 ? std::string("GUID")
                              : "VARCHAR(" + n + ")";
    case 2: return "DATE";
    case 3: return sub_type == 22 ? "MEMO" : sub_type == 26 ? "GRAPHIC" : "BLOB";
    case 4: return "BOOLEAN";
    case 5: return "SMALLINT";
    case 6: return sub_type == 29 ? "AUTOINC" : "INTEGER";
    case 7: return sub_type == 21 ? "MONEY" : "FLOAT";
    case 8: return "DECIMAL(0," + std::to_string(decimals) + ")";
    case 9: return "BYTES(" + std::to_string(size) + ")";
    case 10: return "TIME";
    case 11: return "TIMESTAMP";
    case 12: return "WORD";
    case 15: return "VARBYTES(" + std::to_string(size) + ")";
    case 18: return "LARGEINT";
    default: return "";
  }
}

}  // namespace corvane::seam
