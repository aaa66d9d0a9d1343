/*
 * Stateless helpers that take literal text apart and convert date and time values to and from
 * their stored little-endian form. Case folding here covers ASCII letters only, without a locale.
 */
#include "engine/storage/literal_parts.h"

#include <limits>

#include "engine/storage/number_text.h"
#include "engine/storage/stored_value.h"

namespace corvane {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

}  // namespace

bool TryPartToInt(std::string_view Part, int& Value) {
  int64_t v;
  // Value keeps its old content on failure; the range test stops a 64-bit result from being cut to
  // int.
  if (!TryTextToInt64(Part, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  Value = int(v);
  return true;
}

size_t FindNoCase(std::string_view Haystack, std::string_view Needle) {
  if (Needle.size() > Haystack.size()) return std::string_view::npos;
  // An empty Needle is found at 0, even in an empty Haystack.
  for (size_t i = 0; i + Needle.size() <= Haystack.size(); ++i)
    if (EqualsNoCase(Haystack.substr(i, Needle.size()), Needle)) return i;
  return std::string_view::npos;
}

bool EqualsNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiUpper(A[i]) != AsciiUpper(B[i])) return false;
  return true;
}

// The unsigned casts keep bytes above 127, which a signed char would make negative and so trim.
std::string_view TrimControls(std::string_view S) {
  while (!S.empty() && uint8_t(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && uint8_t(S.back()) <= ' ') S.remove_suffix(1);
  return S;
}

bool AdjustTwelveHour(int& Hour, bool TwelveHour, bool Afternoon) {
  if (!TwelveHour) return true;
  if (Hour < 0 || Hour > 12) return false;
  // Twelve becomes 0 before the afternoon shift: 12 gives 0 in the morning and 12 in the
  // afternoon, while 1 in the afternoon gives 13.
  if (Hour == 12) Hour = 0;
  if (Afternoon) Hour += 12;
  return true;
}

void StoreDateTimeValue(void* Dest, int DataType, TDateTime Value) {
  switch (DataType) {
    case 2: PutInt32LE(Dest, DateTimeToDayNumber(Value)); break;
    case 10: PutInt32LE(Dest, DateTimeToMSecs(Value)); break;
    case 11: PutDoubleLE(Dest, DateTimeToTimeStamp(Value)); break;
    // Dest stays untouched for other types, and LoadDateTimeValue returns false for them.
    default: break;
  }
}

bool LoadDateTimeValue(const void* Source, int DataType, TDateTime& Value) {
  switch (DataType) {
    case 2: Value = DayNumberToDateTime(GetInt32LE(Source)); return true;
    case 10: Value = MSecsToDateTime(GetInt32LE(Source)); return true;
    case 11: Value = TimeStampToDateTime(GetDoubleLE(Source)); return true;
    default: return false;
  }
}

}  // namespace corvane
