// TLocaleSettings: the number, date and time formats of a locale, and the
// process's current format settings (the user's regional settings) that
// local-format parsing and printing read.
//
// The current settings are guarded by a section of their own, so reads and
// writes are safe from any thread; a caller that switches them for a while
// holds the engine's locale section around the switch (TLocaleList).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane {

struct TLocaleSettings {
  std::string CurrencyString;
  int32_t CurrencyFormat = 0;
  int32_t NegCurrFormat = 0;
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  int32_t CurrencyDecimals = 2;
  char DateSeparator = '-';
  std::string ShortDateFormat, LongDateFormat;
  char TimeSeparator = ':';
  std::string TimeAMString, TimePMString, ShortTimeFormat, LongTimeFormat;
  std::array<std::string, 12> ShortMonthNames, LongMonthNames;  // January first
  std::array<std::string, 7> ShortDayNames, LongDayNames;       // Sunday first
  bool operator==(const TLocaleSettings&) const = default;
};

// The fixed formats of locale 0 ("ANSI Standard").
TLocaleSettings AnsiLocaleSettings();

// The process's current format settings; they start as the ANSI ones.
TLocaleSettings CurrentLocaleSettings();
void SetCurrentLocaleSettings(const TLocaleSettings& Settings);

// Two-digit years are read within this many years before the current year
// (0: in the current century). Starts at 50.
int TwoDigitYearCenturyWindow();
void SetTwoDigitYearCenturyWindow(int Years);

}  // namespace corvane
