// TLocaleList::GetDefaultLocaleSettings: the formats of locale 0 are fixed;
// those of other locales come from ICU's locale data (never the user's
// overrides), with the engine's fallbacks where ICU gives nothing usable in
// the code page. ICU patterns are rewritten in the picture letters the
// engine's formatter reads (d, M, yyyy, dddd, h, mm, AMPM).
#include <unicode/udat.h>
#include <unicode/unum.h>

#include <string>

#include "engine/storage/locale_table.h"
#include "engine/storage/locales.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Copies by ICU's length rather than up to a NUL, because a result that exactly fills the buffer
// counts as success but has no terminator.
std::u16string Trimmed(const UChar* s, int32_t n) { return std::u16string(s, size_t(n > 0 ? n : 0)); }

// One code-page character, or the fallback.
char SingleChar(const std::u16string& s, char fallback) {
  if (s.size() != 1) return fallback;
  // Zero is refused along with negative results, so a NUL never becomes a separator. An empty
  // symbol or one of several units has already taken the fallback.
  int b = UnicodeToWin1252(s[0]);
  return b <= 0 ? fallback : char(b);
}

std::string TextOr(const std::u16string& s, const char* fallback) {
  return s.empty() ? fallback : Utf16ToWin1252(s);
}

std::u16string NumberSymbol(UNumberFormat* f, UNumberFormatSymbol symbol) {
  UChar buf[32];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = unum_getSymbol(f, symbol, buf, 32, &status);
  // A symbol too long for the buffer is a failure status and comes back empty, which the callers
  // turn into their fallback.
  return U_SUCCESS(status) ? Trimmed(buf, n) : u"";
}

std::u16string NumberPattern(UNumberFormat* f) {
  UChar buf[128];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = unum_toPattern(f, false, buf, 128, &status);
  return U_SUCCESS(status) ? Trimmed(buf, n) : u"";
}

std::u16string DatePattern(const char* locale, UDateFormatStyle time, UDateFormatStyle date) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes the time style before the date style; UDAT_NONE leaves that half out of the pattern.
  UDateFormat* f = udat_open(time, date, locale, nullptr, 0, nullptr, 0, &status);
  if (U_FAILURE(status)) return u"";
  UChar buf[128];
  int32_t n = udat_toPattern(f, false, buf, 128, &status);
  // Closing before the status is tested releases the formatter on success and failure alike.
  udat_close(f);
  return U_SUCCESS(status) ? Trimmed(buf, n) : u"";
}

std::u16string DateSymbol(UDateFormat* f, UDateFormatSymbolType type, int32_t index) {
  UChar buf[64];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = udat_getSymbols(f, type, index, buf, 64, &status);
  return U_SUCCESS(status) ? Trimmed(buf, n) : u"";
}

// An ICU date pattern in picture letters: years as yyyy, weekdays as
// ddd/dddd, months and days as they are, quoted text kept, other fields
// dropped.
std::string PictureFromPattern(const std::u16string& p) {
  // Works through runs of one repeated character. "EEEE, d MMMM y" becomes "dddd, d MMMM yyyy":
  // the run of four E gives dddd, the comma and spaces are copied, and the single y widens to
  // yyyy.
  std::string out;
  for (size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    // Quoted text is copied with its quotes and skipped as a whole, so the letters of 'de' in a
    // Spanish long date are not read as a day field. An unclosed quote runs to the end of the
    // pattern.
    if (c == u'\'') {
      size_t end = p.find(u'\'', i + 1);
      if (end == std::u16string::npos) end = p.size() - 1;
      out += Utf16ToWin1252(p.substr(i, end - i + 1));
      i = end + 1;
      continue;
    }
    switch (c) {
      case u'y': case u'Y': case u'u': out += "yyyy"; break;
      // Runs are capped at the longest picture the formatter has: a five-letter month becomes
      // MMMM, and a day run above two becomes dd.
      case u'M': case u'L': out += std::string(run > 4 ? 4 : run, 'M'); break;
      case u'd': out += std::string(run > 2 ? 2 : run, 'd'); break;
      case u'E': case u'c': case u'e': out += run >= 4 ? "dddd" : "ddd"; break;
      default:
        // Letters of other fields, such as an era, add nothing, but the punctuation around them is
        // still copied.
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) break;
        out += Utf16ToWin1252(p.substr(i, run));
    }
    i += run;
  }
  return out;
}

// The first separator between fields of a pattern, or the fallback.
char FirstSeparator(const std::u16string& p, char fallback) {
  // Waiting for a field skips leading punctuation; spaces and quotes are passed over. "d.M.yy"
  // gives "." and "h:mm a" gives ":". A separator outside the code page ends the search with the
  // fallback.
  bool seen_field = false;
  for (char16_t c : p) {
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (letter) seen_field = true;
    else if (seen_field && c != u' ' && c != u'\'') return SingleChar(std::u16string(1, c), fallback);
  }
  return fallback;
}

void CurrencyFormats(const std::u16string& pattern, int32_t& positive, int32_t& negative) {
  // Only the part before ";" is examined, so a separate negative pattern has no effect.
  // "¤#,##0.00" has the sign first and no space, giving 0 and 1; "#,##0.00 ¤" has it last with a
  // space, giving 3 and 8. Without a currency sign both values stay as the caller set them.
  std::u16string p = pattern.substr(0, pattern.find(u';'));
  size_t sym = p.find(u'\u00A4');
  if (sym == std::u16string::npos) return;
  size_t digit = p.find_first_of(u"#0");
  bool before = digit != std::u16string::npos && sym < digit;
  bool spaced = p.find_first_of(u" \u00A0\u202F") != std::u16string::npos;
  positive = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
  negative = before ? (spaced ? 9 : 1) : (spaced ? 8 : 5);
}

}  // namespace

void TLocaleList::GetDefaultLocaleSettings(int32_t LocaleID, TLocaleSettings& S) {
  // Starting from the complete ANSI settings means each part ICU cannot supply still holds a
  // usable value. An id that is not in the table is then formatted as en_US.
  S = AnsiLocaleSettings();
  if (LocaleID == 0) return;
  const TLocaleTableEntry* entry = FindLocaleTableEntry(LocaleID);
  const char* locale = entry ? entry->IcuName : "en_US";

  // The ANSI currency text is empty, so "$" is set before ICU is asked and remains if the currency
  // formatter cannot be opened.
  S.CurrencyString = std::string(1, '$');
  S.CurrencyFormat = 0;
  S.NegCurrFormat = 0;
  S.CurrencyDecimals = 2;
  UErrorCode status = U_ZERO_ERROR;
  if (UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status); U_SUCCESS(status)) {
    S.ThousandSeparator = SingleChar(NumberSymbol(f, UNUM_GROUPING_SEPARATOR_SYMBOL), ',');
    S.DecimalSeparator = SingleChar(NumberSymbol(f, UNUM_DECIMAL_SEPARATOR_SYMBOL), '.');
    unum_close(f);
  }
  // ICU calls return at once when status already holds a failure, so it is cleared before each
  // open; otherwise one failed formatter would disable the next.
  status = U_ZERO_ERROR;
  if (UNumberFormat* f = unum_open(UNUM_CURRENCY, nullptr, 0, locale, nullptr, &status); U_SUCCESS(status)) {
    S.CurrencyString = TextOr(NumberSymbol(f, UNUM_CURRENCY_SYMBOL), "$");
    // Taken from the currency itself: one without minor units gives 0 instead of 2.
    S.CurrencyDecimals = unum_getAttribute(f, UNUM_MAX_FRACTION_DIGITS);
    CurrencyFormats(NumberPattern(f), S.CurrencyFormat, S.NegCurrFormat);
    unum_close(f);
  }

  std::u16string short_date = DatePattern(locale, UDAT_NONE, UDAT_SHORT);
  std::u16string long_date = DatePattern(locale, UDAT_NONE, UDAT_FULL);
  std::u16string short_time = DatePattern(locale, UDAT_SHORT, UDAT_NONE);
  S.DateSeparator = FirstSeparator(short_date, '/');
  S.ShortDateFormat = short_date.empty() ? "M/d/yyyy" : PictureFromPattern(short_date);
  S.LongDateFormat = long_date.empty() ? "dddd, MMMM dd, yyyy" : PictureFromPattern(long_date);
  S.TimeSeparator = FirstSeparator(short_time, ':');
  // Time formats are assembled from two facts about the pattern. "h:mm a" gives "h:mm AMPM" and
  // "h:mm:ss AMPM"; "HH:mm" gives "hh:mm" and "hh:mm:ss". They are written with ":" in every
  // locale, whose own separator is kept in TimeSeparator.
  bool twelve_hour = short_time.find(u'a') != std::u16string::npos;
  bool leading_zero = short_time.find(u"HH") != std::u16string::npos || short_time.find(u"hh") != std::u16string::npos;
  std::string hour = leading_zero ? "hh" : "h", suffix = twelve_hour ? " AMPM" : "";
  S.ShortTimeFormat = hour + ":mm" + suffix;
  S.LongTimeFormat = hour + ":mm:ss" + suffix;

  status = U_ZERO_ERROR;
  UDateFormat* f = udat_open(UDAT_SHORT, UDAT_SHORT, locale, nullptr, 0, nullptr, 0, &status);
  // Returning here leaves the English names and AM/PM texts from the ANSI settings in place.
  if (U_FAILURE(status)) return;
  S.TimeAMString = TextOr(DateSymbol(f, UDAT_AM_PMS, 0), "AM");
  S.TimePMString = TextOr(DateSymbol(f, UDAT_AM_PMS, 1), "PM");
  // The fallback works name by name, so a single missing month or day is filled in English without
  // discarding the others.
  const TLocaleSettings english = AnsiLocaleSettings();
  for (int i = 0; i < 12; ++i) {
    S.ShortMonthNames[size_t(i)] = TextOr(DateSymbol(f, UDAT_SHORT_MONTHS, i), english.ShortMonthNames[size_t(i)].c_str());
    S.LongMonthNames[size_t(i)] = TextOr(DateSymbol(f, UDAT_MONTHS, i), english.LongMonthNames[size_t(i)].c_str());
  }
  for (int i = 0; i < 7; ++i) {  // ICU numbers weekdays from 1 = Sunday
    S.ShortDayNames[size_t(i)] = TextOr(DateSymbol(f, UDAT_SHORT_WEEKDAYS, i + 1), english.ShortDayNames[size_t(i)].c_str());
    S.LongDayNames[size_t(i)] = TextOr(DateSymbol(f, UDAT_WEEKDAYS, i + 1), english.LongDayNames[size_t(i)].c_str());
  }
  udat_close(f);
}

}  // namespace corvane
