// Date and time texts in a locale's formats: the picture-letter formatter
// used for exports and user-facing texts, and the readers of texts in the
// user's (current) short date and time formats.
//
// Picture letters, any case: d dd ddd dddd (day, weekday name), ddddd
// dddddd (short, long date), m mm mmm mmmm (month; minutes right after an
// hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt (short, long time), c,
// am/pm a/p ampm, "/" and ":" (the separators), and '...' or "..." literal.
// Re-entrant; safe from any thread.
#pragma once

#include <string>

#include "engine/storage/date_time.h"
#include "engine/storage/locale_settings.h"

namespace corvane {

std::string FormatDateTimeText(const std::string& Format, TDateTime Value, const TLocaleSettings& Settings);

// A year of at most two digits placed in the century window: the century of
// (current year - window) + year, plus 100 when still below (current year -
// window) and the window is not 0.
int ExpandTwoDigitYear(int Year, int CurrentYear, int Window);

// Readers of the user's regional formats (the current settings).
bool TryParseLocalDate(const std::string& Text, const TLocaleSettings& Settings, TDateTime& Value);
bool TryParseLocalTime(const std::string& Text, const TLocaleSettings& Settings, TDateTime& Value);
bool TryParseLocalDateTime(const std::string& Text, const TLocaleSettings& Settings, TDateTime& Value);
bool IsLocalDateText(const std::string& Text);
bool IsLocalTimeText(const std::string& Text);
bool IsLocalDateTimeText(const std::string& Text);

// The user's regional number text of a float (shortest form, the current
// decimal separator).
std::string FloatToAnsiText(double Value);

}  // namespace corvane
