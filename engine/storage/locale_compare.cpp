/*
 * Sends each comparison, case mapping and key request to the locale's ICU collation, or to byte
 * order and the Windows-1252 case tables when LocaleCollation gives nullptr. The locale routines
 * take an id from the caller; the user comparisons and TextAnsiKey read the process-wide id in
 * g_user_locale at each call. Both routes must agree on the result's form, so comparisons are
 * reduced to -1, 0 or 1.
 */
#include "engine/storage/locale_compare.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "engine/storage/locale_collation.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Relaxed access is enough because only the number itself is shared; the collation it selects is
// published by LocaleCollation's own once-flag.
std::atomic<int32_t> g_user_locale{0x0409};

size_t BoundedLength(const char* s, int32_t max_length) {
  return max_length > 0 ? strnlen(s, size_t(max_length)) : strlen(s);
}

// Byte order over the texts and their terminating NUL, stopping at the
// first difference or at a NUL both share; upper-cased first when asked.
int CompareAnsi(const char* s1, const char* s2, bool case_insensitive, int32_t max_length) {
  // Bytes are compared unsigned, so 0xE9 sorts above "z" (0x7A) even where char is signed.
  const auto* a = reinterpret_cast<const uint8_t*>(s1);
  const auto* b = reinterpret_cast<const uint8_t*>(s2);
  size_t limit = max_length > 0 ? size_t(max_length) : SIZE_MAX;
  for (size_t i = 0; i < limit; ++i) {
    uint8_t x = a[i], y = b[i];
    if (case_insensitive) {
      x = AnsiUpperChar(x);
      y = AnsiUpperChar(y);
    }
    // Testing for a difference before the NUL keeps reads inside both texts: "ab" against "abc"
    // stops at index 2 with 0 < "c" and gives -1.
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

int CompareUser(const std::string& s1, const std::string& s2, TCollationKind kind) {
  const TLocaleCollation* c = LocaleCollation(UserLocaleID());
  if (!c) return CompareAnsi(s1.c_str(), s2.c_str(), kind == TCollationKind::UserCaseInsensitive, 0);
  int r = c->Compare(s1, s2, kind);
  return (r > 0) - (r < 0);
}

void MapCase(int32_t locale_id, char* text, bool upper) {
  const TLocaleCollation* c = LocaleCollation(locale_id);
  // Mapping is one byte to one byte, so the text keeps its length and can be changed in place.
  for (; *text; ++text) {
    auto x = uint8_t(*text);
    *text = char(c ? (upper ? c->Upper(x) : c->Lower(x)) : (upper ? AnsiUpperChar(x) : AnsiLowerChar(x)));
  }
}

}  // namespace

int CompareLocaleText(int32_t LocaleID, const char* S1, const char* S2, bool CaseInsensitive,
                      int32_t MaxLength) {
  const TLocaleCollation* c = LocaleCollation(LocaleID);
  if (!c) return CompareAnsi(S1, S2, CaseInsensitive, MaxLength);
  // Both texts are cut before collation: with MaxLength 3, "abcdef" and "abcxyz" compare equal. A
  // letter group that the locale sorts as a unit is split if the cut falls inside it.
  int r = c->Compare(std::string_view(S1, BoundedLength(S1, MaxLength)),
                     std::string_view(S2, BoundedLength(S2, MaxLength)),
                     CaseInsensitive ? TCollationKind::LocaleCaseInsensitive
                                     : TCollationKind::LocaleCaseSensitive);
  return (r > 0) - (r < 0);
}

int CompareBytes(const void* A, const void* B, size_t Count, bool Descending) {
  // An absent A gives 1 before Descending is looked at, so its result is not negated. B must be
  // present when A is and Count is above 0.
  if (!A) return 1;
  int r = Count ? std::memcmp(A, B, Count) : 0;
  r = (r > 0) - (r < 0);
  return Descending ? -r : r;
}

int CompareLocaleChars(int32_t LocaleID, char C1, char C2) {
  const TLocaleCollation* c = LocaleCollation(LocaleID);
  if (!c) return uint8_t(C1) == uint8_t(C2) ? 0 : (uint8_t(C1) < uint8_t(C2) ? -1 : 1);
  return c->CompareChars(uint8_t(C1), uint8_t(C2), TCollationKind::LocaleCaseSensitive);
}

int CompareLocaleCharAt(int32_t LocaleID, const char* P1, const char* P2) {
  return CompareLocaleChars(LocaleID, *P1, *P2);
}

void NextLocaleChar(int32_t LocaleID, const char*& P) {
  if (*P) ++P;
}

char LocaleUpperChar(int32_t LocaleID, char C) {
  const TLocaleCollation* c = LocaleCollation(LocaleID);
  return char(c ? c->Upper(uint8_t(C)) : AnsiUpperChar(uint8_t(C)));
}

void LocaleUpperText(int32_t LocaleID, char* Text) { MapCase(LocaleID, Text, true); }
void LocaleLowerText(int32_t LocaleID, char* Text) { MapCase(LocaleID, Text, false); }

// The string overloads also stop at the first NUL, leaving characters after it unmapped.
void LocaleUpperText(int32_t LocaleID, std::string& Text) { LocaleUpperText(LocaleID, Text.data()); }
void LocaleLowerText(int32_t LocaleID, std::string& Text) { LocaleLowerText(LocaleID, Text.data()); }

int CompareTextAnsi(const std::string& S1, const std::string& S2) {
  return CompareUser(S1, S2, TCollationKind::UserCaseInsensitive);
}

int CompareStrAnsi(const std::string& S1, const std::string& S2) {
  return CompareUser(S1, S2, TCollationKind::UserCaseSensitive);
}

bool SameTextAnsi(const std::string& S1, const std::string& S2) { return CompareTextAnsi(S1, S2) == 0; }

std::string TextAnsiKey(const std::string& S) {
  // Both branches must mirror CompareUser, or equal keys would stop meaning equal texts. Keys made
  // under one user locale cannot be matched with keys made under another, so they must be rebuilt
  // after SetUserLocaleID changes it.
  if (const TLocaleCollation* c = LocaleCollation(UserLocaleID())) return c->SortKey(S, TCollationKind::UserCaseInsensitive);
  // Byte order compares up to the first NUL, upper-cased.
  std::string key(S.c_str());
  for (char& x : key) x = char(AnsiUpperChar(uint8_t(x)));
  return key;
}

int32_t UserLocaleID() { return g_user_locale.load(std::memory_order_relaxed); }
void SetUserLocaleID(int32_t LocaleID) { g_user_locale.store(LocaleID, std::memory_order_relaxed); }

}  // namespace corvane
