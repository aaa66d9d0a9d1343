// The engine's fixed list of locale ids (language id in the low 16 bits,
// sort id above) with their display names, three-letter short names and the
// ICU locale that supplies their collation, casing and formats. Id 0 is not
// in the table: it is the built-in "ANSI Standard" byte-order locale.
//
// Constant data; safe from any thread.
#pragma once

#include <cstdint>
#include <span>

namespace corvane {

struct TLocaleTableEntry {
  int32_t ID;
  const char* Name;
  const char* ShortName;
  const char* IcuName;
};

inline constexpr int32_t ANSI_STANDARD_LOCALE_ID = 0;
inline constexpr const char* ANSI_STANDARD_LOCALE_NAME = "ANSI Standard";
inline constexpr const char* ANSI_STANDARD_LOCALE_SHORT_NAME = "ANSI";

// German (Germany) in phone-book order: listed right after German (Germany).
inline constexpr int32_t GERMAN_PHONE_BOOK_LOCALE_ID = 0x10407;

// The locales that enumeration offers, without sort-order variants.
std::span<const TLocaleTableEntry> EnumerableLocales();

// The phone-book variant of German (Germany).
const TLocaleTableEntry& GermanPhoneBookLocale();

// The entry of an id, sort-order variants included; nullptr when unknown.
const TLocaleTableEntry* FindLocaleTableEntry(int32_t id);

// Number of ids in the table (variants included), and the dense position
// 0 to kLocaleTableSize - 1 of an id, or -1 when unknown.
inline constexpr int kLocaleTableSize = 37;
int LocaleTableIndex(int32_t id);

}  // namespace corvane
