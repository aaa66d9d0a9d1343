// Locale-aware comparison and case mapping of the engine's 8-bit texts.
//
// Locale 0 ("ANSI Standard") and ids the engine does not know compare bytes
// and case-map with the fixed Windows-1252 table; every other id compares
// through its ICU collation at primary strength (accents ignored) with the
// case level on unless case is ignored. Texts are NUL-terminated.
// All routines are re-entrant and safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// -1, 0 or 1. MaxLength 0 compares the whole texts, otherwise at most
// MaxLength characters of each.
// REQUIRES: S1 and S2 point to NUL-terminated texts.
int CompareLocaleText(int32_t LocaleID, const char* S1, const char* S2, bool CaseInsensitive,
                      int32_t MaxLength = 0);
inline int CompareLocaleText(int32_t LocaleID, const std::string& S1, const std::string& S2,
                             bool CaseInsensitive, int32_t MaxLength = 0) {
  return CompareLocaleText(LocaleID, S1.c_str(), S2.c_str(), CaseInsensitive, MaxLength);
}

// Unsigned byte comparison of Count bytes, negated when Descending; an
// absent A gives 1.
int CompareBytes(const void* A, const void* B, size_t Count, bool Descending = false);

// One character against one, case-sensitive.
int CompareLocaleChars(int32_t LocaleID, char C1, char C2);

// The characters at two text positions. The code page has no double-byte
// characters, so this is CompareLocaleChars of the two bytes.
int CompareLocaleCharAt(int32_t LocaleID, const char* P1, const char* P2);

// Advances P by one character, never past the terminating NUL.
void NextLocaleChar(int32_t LocaleID, const char*& P);

// Case mapping in place of a NUL-terminated text, and of a string.
void LocaleUpperText(int32_t LocaleID, char* Text);
void LocaleLowerText(int32_t LocaleID, char* Text);
void LocaleUpperText(int32_t LocaleID, std::string& Text);
void LocaleLowerText(int32_t LocaleID, std::string& Text);
char LocaleUpperChar(int32_t LocaleID, char C);

// Comparisons under the user's locale (accents count): ignoring case, and
// case-sensitive. Clamped to -1, 0, 1.
int CompareTextAnsi(const std::string& S1, const std::string& S2);
int CompareStrAnsi(const std::string& S1, const std::string& S2);
bool SameTextAnsi(const std::string& S1, const std::string& S2);

// A key of the text under the user's locale, case ignored: two keys are
// equal exactly when SameTextAnsi holds for their texts. Lets a caller find
// equal texts among many by sorting or hashing instead of comparing pairs.
std::string TextAnsiKey(const std::string& S);

// True when the locale id is in the engine's locale table and ICU has its
// collation (id 0 is not an installed locale: it is built in).
bool IsLocaleInstalled(int32_t LocaleID);

// The locale standing for the user's regional settings (0x0409 English
// (United States) until the program sets another; 0 means byte order).
int32_t UserLocaleID();
void SetUserLocaleID(int32_t LocaleID);

}  // namespace corvane
