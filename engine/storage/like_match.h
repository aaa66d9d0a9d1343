// SQL LIKE and file-name wildcard matching of 8-bit texts.
//
// Both matchers walk text and pattern once, remembering only the last
// any-run wildcard as the restart point, so their time is bounded by the
// product of the two lengths and they use no recursion. A run of any-run
// wildcards matches like a single one ("ab%%" matches "ab").
// Re-entrant; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// SQL LIKE: "%" any run of characters (also none), "_" exactly one, and
// EscapeChar (when not NUL) makes the next pattern character literal.
// Characters compare by the locale's collation, case-sensitively; callers
// upper-case both sides for a case-insensitive match.
// REQUIRES: Text and Pattern are NUL-terminated.
bool MatchLikePattern(int32_t LocaleID, const char* Text, const char* Pattern, char EscapeChar = '\0');
inline bool MatchLikePattern(int32_t LocaleID, const std::string& Text, const std::string& Pattern,
                             char EscapeChar = '\0') {
  return MatchLikePattern(LocaleID, Text.c_str(), Pattern.c_str(), EscapeChar);
}

// File-name style: with SQLStyle "%" is the any-run wildcard and "_" matches
// one character; otherwise only "*" is a wildcard. Literal characters compare
// byte for byte, or ignoring case under the user's locale.
bool MatchWildcard(const std::string& Text, const std::string& Pattern, bool SQLStyle,
                   bool CaseSensitive, char EscapeChar = '\0');

}  // namespace corvane
