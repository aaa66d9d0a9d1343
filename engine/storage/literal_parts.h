// Small helpers shared by the literal and import parsers: bounded integer
// parts, case-insensitive search, trimming, 12-hour adjustment and the
// stored form of a date-time value. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "engine/storage/date_time.h"

namespace corvane {

// A part of a date or time: an integer that fits in int.
bool TryPartToInt(std::string_view Part, int& Value);

// Position of Needle in Haystack ignoring ASCII case, or npos.
size_t FindNoCase(std::string_view Haystack, std::string_view Needle);
bool EqualsNoCase(std::string_view A, std::string_view B);

// Without leading and trailing characters up to the blank.
std::string_view TrimControls(std::string_view S);

// 12-hour reading: 12 AM is hour 0, PM adds 12 to other hours; an hour
// above 12 fails.
bool AdjustTwelveHour(int& Hour, bool TwelveHour, bool Afternoon);

// Writes the stored value of a date (2: day number), time (10: milliseconds)
// or timestamp (11) field; other types are not written.
// REQUIRES: Dest holds at least 8 bytes.
void StoreDateTimeValue(void* Dest, int DataType, TDateTime Value);
// Reads it back; false for other types.
bool LoadDateTimeValue(const void* Source, int DataType, TDateTime& Value);

}  // namespace corvane
