/*
 * Checks two pattern matchers against tables of text, pattern and expected answer.
 * MatchLikePattern follows SQL LIKE, with % and _ as wildcards, an optional escape character and
 * equality decided by a locale. MatchWildcard chooses between SQL wildcards and * by a flag and
 * can ignore case.
 */
#include "engine/storage/like_match.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

struct LikeCase {
  const char* Text;
  const char* Pattern;
  char Escape;
  bool Expected;
};

// An Escape of 0 means there is none. "abcbd" LIKE "%b_" needs a second try: after the first b, _
// takes c and "bd" is left over, so % must stretch to the second b. A pattern that ends in its
// escape character does not match, and with % as escape, %% stands for one literal percent sign.
TEST(MatchLikePattern, Cases) {
  const LikeCase cases[] = {LikeCase{"a", "a%", 0, true}, LikeCase{"abc", "a%", 0, true},
                    LikeCase{"abc", "%b%", 0, true}, LikeCase{"abc", "a_c", 0, true},
                    LikeCase{"ac", "a_c", 0, false}, LikeCase{"10%", "10\\%", '\\', true},
                    LikeCase{"100", "10\\%", '\\', false}, LikeCase{"", "%a", 0, false},
                    LikeCase{"", "%", 0, true}, LikeCase{"ab", "ab%%", 0, true},
                    LikeCase{"ab", "a%%b", 0, true}, LikeCase{"", "%%", 0, true},
                    LikeCase{"abcbd", "%b_", 0, true}, LikeCase{"abcbd", "a%bd", 0, true},
                    LikeCase{"abcbe", "a%bd", 0, false}, LikeCase{"a_b", "a\\_b", '\\', true},
                    LikeCase{"axb", "a\\_b", '\\', false}, LikeCase{"a\\b", "a\\\\b", '\\', true},
                    LikeCase{"abc", "ABC", 0, false}, LikeCase{"abc", "abc\\", '\\', false},
                    LikeCase{"x", "", 0, false}, LikeCase{"", "", 0, true},
                    LikeCase{"a%", "a%%", '%', true}, LikeCase{"ab", "a%%", '%', false}};
  for (const LikeCase& c : cases)
    EXPECT_EQ(MatchLikePattern(0, c.Text, c.Pattern, c.Escape), c.Expected)
        << "'" << c.Text << "' LIKE '" << c.Pattern << "'";
}

// Italian collation treats the accented and the plain a as equal but still separates case; locale
// 0 does not.
TEST(MatchLikePattern, LocaleCollationDecidesEquality) {
  EXPECT_TRUE(MatchLikePattern(0x0410, "citt\xE0", "citta"));
  EXPECT_FALSE(MatchLikePattern(0, "citt\xE0", "citta"));
  EXPECT_FALSE(MatchLikePattern(0x0410, "CITTA", "citta"));
}

// Trying every way of sharing 5000 letters among the wildcards would not finish in reasonable
// time.
TEST(MatchLikePattern, LongTextWithManyWildcardsEnds) {
  std::string text(5000, 'a');
  std::string pattern = std::string(40, '%') + "a%a%a%a%a%b";
  EXPECT_FALSE(MatchLikePattern(0, text, pattern));
  text.back() = 'b';
  EXPECT_TRUE(MatchLikePattern(0, text, pattern));
}

struct WildcardCase {
  const char* Text;
  const char* Pattern;
  bool SQLStyle;
  bool CaseSensitive;
  bool Expected;
};

// _ is an ordinary character without SQLStyle, and * is one with it. So is ? in the first style,
// which is why T1.IDX fails against t?.idx although case is ignored.
TEST(MatchWildcard, Cases) {
  const WildcardCase cases[] = {WildcardCase{"CUSTOMERS.DAT", "*.dat", false, false, true},
                    WildcardCase{"CUSTOMERS.DAT", "*.dat", false, true, false},
                    WildcardCase{"a_b", "a_b", false, true, true},
                    WildcardCase{"axb", "a_b", false, true, false},
                    WildcardCase{"axb", "a_b", true, true, true},
                    WildcardCase{"a*b", "a\\*b", false, true, true},
                    WildcardCase{"axb", "a\\*b", false, true, false},
                    WildcardCase{"", "*", false, true, true},
                    WildcardCase{"", "**", false, true, true},
                    WildcardCase{"", "a", false, true, false},
                    WildcardCase{"x", "", false, true, false},
                    WildcardCase{"abc", "%", true, true, true},
                    WildcardCase{"abc", "*", true, true, false},
                    WildcardCase{"T1.IDX", "t?.idx", false, false, false}};
  for (const WildcardCase& c : cases)
    EXPECT_EQ(MatchWildcard(c.Text, c.Pattern, c.SQLStyle, c.CaseSensitive, '\\'), c.Expected)
        << c.Text << " ~ " << c.Pattern;
}

}  // namespace
}  // namespace corvane
