/*
 * Keeps the process's format settings behind a mutex and the century window in an atomic. Settings
 * are copied whole under the lock, so a reader never sees a half-written set. Changing one field
 * means reading, editing and writing back under two separate locks, so another writer can come in
 * between.
 */
#include "engine/storage/locale_settings.h"

#include <atomic>
#include <mutex>

namespace corvane {
namespace {

std::mutex& Section() {
  static std::mutex section;
  return section;
}

// Built on first use, so it also works during static initialisation. The reference may be used
// only while Section() is held.
TLocaleSettings& Current() {
  static TLocaleSettings current = AnsiLocaleSettings();
  return current;
}

std::atomic<int> g_century_window{50};

}  // namespace

TLocaleSettings AnsiLocaleSettings() {
  TLocaleSettings s;
  s.CurrencyString = "";
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 0;
  s.ThousandSeparator = ',';
  s.DecimalSeparator = '.';
  s.CurrencyDecimals = 2;
  s.DateSeparator = '-';
  s.ShortDateFormat = "yyyy-mm-dd";
  s.LongDateFormat = "dddd, mmmm dd, yyyy";
  s.TimeSeparator = ':';
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.ShortTimeFormat = "hh:mm";
  s.LongTimeFormat = "hh:mm:ss";
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return s;
}

TLocaleSettings CurrentLocaleSettings() {
  std::lock_guard<std::mutex> guard(Section());
  return Current();
}

void SetCurrentLocaleSettings(const TLocaleSettings& Settings) {
  std::lock_guard<std::mutex> guard(Section());
  Current() = Settings;
}

int TwoDigitYearCenturyWindow() { return g_century_window.load(std::memory_order_relaxed); }
void SetTwoDigitYearCenturyWindow(int Years) { g_century_window.store(Years, std::memory_order_relaxed); }

}  // namespace corvane
