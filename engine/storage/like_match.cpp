/*
 * Runs both public matchers through one greedy loop, which differs between them only in the
 * wildcard set and the equality test handed to it. The test compares plain bytes, ANSI upper-case
 * forms or characters under a locale's collation. Wildcards and the escape are recognised by byte
 * value before the test is asked, so collation decides literal characters only.
 */
#include "engine/storage/like_match.h"

#include "engine/storage/locale_collation.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

struct TWildcards {
  char AnyRun;
  char One;  // NUL when there is no single-character wildcard
  char Escape;
};

// True when every remaining pattern character is the any-run wildcard.
bool OnlyAnyRunLeft(const char* p, const TWildcards& w) {
  // When the escape is the any-run character itself, two in a row mean one literal character, so
  // the tail must not be skipped as wildcards.
  if (w.Escape == w.AnyRun || *p != w.AnyRun) return false;
  while (*p == w.AnyRun) ++p;
  return *p == '\0';
}

template <typename Equal>
bool Match(const char* t, const char* p, const TWildcards& w, Equal equal) {
  const char* star_p = nullptr;
  const char* star_t = nullptr;
  for (;;) {
    if ((*t == '\0' && *p == '\0') || OnlyAnyRunLeft(p, w)) return true;
    if (*t != '\0' && *p != '\0') {
      if (w.Escape != '\0' && *p == w.Escape) {
        // An escape that ends the pattern matches nothing and drops to the mismatch step below.
        if (p[1] != '\0' && equal(p[1], *t)) {
          p += 2;
          ++t;
          continue;
        }
      } else if (*p == w.AnyRun) {
        star_p = p;
        star_t = t;
        ++p;
        continue;
      } else if ((w.One != '\0' && *p == w.One) || equal(*p, *t)) {
        ++p;
        ++t;
        continue;
      }
    }
    // Mismatch: let the last any-run wildcard take one more character.
    if (!star_p || *star_t == '\0') return false;
    // Text "aab" against "%ab": 'b' fails on the second 'a', so the text restarts at that 'a' and
    // "ab" then matches to the end.
    p = star_p + 1;
    t = ++star_t;
  }
}

}  // namespace

bool MatchLikePattern(int32_t LocaleID, const char* Text, const char* Pattern, char EscapeChar) {
  TWildcards w{'%', '_', EscapeChar};
  const TLocaleCollation* c = LocaleCollation(LocaleID);
  if (!c) return Match(Text, Pattern, w, [](char a, char b) { return a == b; });
  return Match(Text, Pattern, w, [c](char a, char b) {
    return c->CompareChars(uint8_t(a), uint8_t(b), TCollationKind::LocaleCaseSensitive) == 0;
  });
}

bool MatchWildcard(const std::string& Text, const std::string& Pattern, bool SQLStyle,
                   bool CaseSensitive, char EscapeChar) {
  TWildcards w{SQLStyle ? '%' : '*', SQLStyle ? '_' : '\0', EscapeChar};
  if (CaseSensitive) return Match(Text.c_str(), Pattern.c_str(), w, [](char a, char b) { return a == b; });
  const TLocaleCollation* c = LocaleCollation(UserLocaleID());
  if (!c)
    return Match(Text.c_str(), Pattern.c_str(), w,
                 [](char a, char b) { return AnsiUpperChar(uint8_t(a)) == AnsiUpperChar(uint8_t(b)); });
  return Match(Text.c_str(), Pattern.c_str(), w, [c](char a, char b) {
    return c->CompareChars(uint8_t(a), uint8_t(b), TCollationKind::UserCaseInsensitive) == 0;
  });
}

}  // namespace corvane
