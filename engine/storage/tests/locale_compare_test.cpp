/*
 * Checks text comparison, case mapping and key building for single-byte Windows-1252 text. Locale
 * 0 orders by byte value, while other known ids follow the collation of their language. Pairwise
 * comparison is the reference for the keys: two texts must get equal keys in exactly the cases
 * where it calls them the same. Some functions take no locale and use the user locale, shared
 * state that a test has to put back after changing it.
 */
#include "engine/storage/locale_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/table_names.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

constexpr int32_t kItalian = 0x0410;

struct CompareCase {
  int32_t Locale;
  const char* A;
  const char* B;
  bool CaseInsensitive;
  int32_t MaxLength;
  int Expected;
};

TEST(CompareLocaleText, OrdersUnderAnsiAndIcuLocales) {
  // MaxLength 0 means no limit, while 3 makes abcX and abcY equal. Literals such as "\xE0" "bc"
  // are split because b and c are hex digits and would otherwise be read as part of the escape.
  const CompareCase cases[] = {
      CompareCase{0, "ab", "abc", false, 0, -1},            // a prefix sorts first
      CompareCase{0, "ABC", "abc", true, 0, 0},
      CompareCase{0, "ABC", "abc", false, 0, -1},           // byte order: upper case first
      CompareCase{0, "\xE0" "bc", "\xC0" "BC", true, 0, 0},  // àbc = ÀBC ignoring case
      CompareCase{0, "\xE0", "b", false, 0, 1},             // bytes, not letters
      CompareCase{0, "abcX", "abcY", false, 3, 0},
      CompareCase{0, "ab", "abc", false, 2, 0},
      CompareCase{0, "", "", false, 0, 0},
      CompareCase{kItalian, "\xE0", "b", false, 0, -1},     // à before b
      CompareCase{kItalian, "a", "\xE0", false, 0, 0},      // accents ignored
      CompareCase{kItalian, "a", "A", false, 0, -1},        // case counts ...
      CompareCase{kItalian, "abc", "ABC", true, 0, 0},      // ... unless ignored
      CompareCase{kItalian, "ab", "abc", false, 0, -1},
      CompareCase{kItalian, "abcX", "abcY", false, 3, 0},
      CompareCase{0x0409, "apple", "Banana", true, 0, -1},
      CompareCase{0x123456, "b", "a", false, 0, 1}};        // unknown id: byte order
  for (const CompareCase& c : cases) {
    EXPECT_EQ(CompareLocaleText(c.Locale, c.A, c.B, c.CaseInsensitive, c.MaxLength), c.Expected)
        << c.Locale << ": " << c.A << " vs " << c.B;
    // Swapping the texts must flip the sign, as sorting relies on.
    EXPECT_EQ(CompareLocaleText(c.Locale, c.B, c.A, c.CaseInsensitive, c.MaxLength), -c.Expected);
  }
}

// 0x80 against 0x7F gives 1 only if bytes are read as unsigned. The fourth argument reverses the
// order, and an absent first value sorts after a present one.
TEST(CompareBytes, UnsignedDescendingAndAbsent) {
  const uint8_t a[] = {1, 0x80}, b[] = {1, 0x7F};
  EXPECT_EQ(CompareBytes(a, b, 2), 1);
  EXPECT_EQ(CompareBytes(a, b, 2, true), -1);
  EXPECT_EQ(CompareBytes(a, b, 1), 0);
  EXPECT_EQ(CompareBytes(nullptr, b, 2), 1);
}

// No fixed offset fits these pairs: 0xE0 and 0xC0 lie 0x20 apart, 0x9A and 0x8A only 0x10, and
// 0xFF maps to 0x9F.
TEST(LocaleCase, AnsiTableMapsTheCodePageLetters) {
  struct {
    uint8_t Lower, Upper;
  } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xFE, 0xDE}, {0x9A, 0x8A},
               {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
  for (auto p : pairs) {
    EXPECT_EQ(AnsiUpperChar(p.Lower), p.Upper);
    EXPECT_EQ(AnsiLowerChar(p.Upper), p.Lower);
  }
  // The division sign 0xF7 and the multiplication sign 0xD7 also lie 0x20 apart and must not be
  // taken for a letter pair.
  for (uint8_t kept : {uint8_t(0xF7), uint8_t(0xD7), uint8_t(0xDF), uint8_t(0xB5), uint8_t('1')}) {
    EXPECT_EQ(AnsiUpperChar(kept), kept);
    EXPECT_EQ(AnsiLowerChar(kept), kept);
  }
}

TEST(LocaleCase, UpperAndLowerTextInPlace) {
  std::string s = "ab\xE0\xFF\xF7z";
  LocaleUpperText(0, s);
  EXPECT_EQ(s, "AB\xC0\x9F\xF7Z");
  LocaleLowerText(0, s);
  EXPECT_EQ(s, "ab\xE0\xFF\xF7z");

  char buf[] = "citt\xE0 \x9C";
  LocaleUpperText(kItalian, buf);
  EXPECT_STREQ(buf, "CITT\xC0 \x8C");
  LocaleLowerText(kItalian, buf);
  EXPECT_STREQ(buf, "citt\xE0 \x9C");
  // Sharp s has no one-character upper case in the code page: it stays.
  EXPECT_EQ(LocaleUpperChar(kItalian, '\xDF'), '\xDF');
}

TEST(LocaleChars, CompareOneCharacterAndStepAlong) {
  EXPECT_EQ(CompareLocaleChars(0, 'a', 'b'), -1);
  EXPECT_EQ(CompareLocaleChars(0, '\xE0', 'a'), 1);
  EXPECT_EQ(CompareLocaleChars(kItalian, '\xE0', 'a'), 0);
  EXPECT_EQ(CompareLocaleChars(kItalian, '\xE0', 'b'), -1);
  const char* text = "ab";
  const char* p = text;
  NextLocaleChar(0, p);
  EXPECT_EQ(CompareLocaleCharAt(0, p, "b"), 0);
  NextLocaleChar(kItalian, p);
  NextLocaleChar(kItalian, p);  // never past the NUL
  EXPECT_EQ(p, text + 2);
}

TEST(UserLocale, CompareTextAnsiIgnoresCaseButNotAccents) {
  EXPECT_EQ(CompareTextAnsi("Customers", "CUSTOMERS"), 0);
  EXPECT_NE(CompareTextAnsi("citta", "citt\xE0"), 0);
  EXPECT_EQ(CompareTextAnsi("a", "B"), -1);
  // Collation puts lower case first; by byte value a (0x61) would come after A (0x41).
  EXPECT_EQ(CompareStrAnsi("a", "A"), -1);
}

// Keys stand in for pairwise comparison: over every pair of a set of
// names that differ in case, accents, ligatures, spaces and NULs, equal keys
// exactly when the comparison says the texts are the same.
TEST(TextKeys, EqualExactlyWhenTheComparisonSaysSame) {
  // The explicit length of 4 keeps the text after the embedded NUL, so names that differ only
  // there are covered.
  const std::vector<std::string> names = {
      "Importo", "IMPORTO", "importo", "Import", "Importo ", " Importo", "Citta", "Citt\xE0", "CITT\xC0",
      "citt\xE1", "Stra\xDF" "e", "STRASSE", "strasse", "\xC6on", "AEon", "\xE6on", "\x9A" "ala", "\x8A" "ALA",
      "Sala", std::string("Ab\0x", 4), std::string("Ab\0y", 4), "Ab", "AB", "a-b", "ab", "a b", "", "_x", "_X",
      "\xFF", "\x9F", "y"};
  const int32_t restore = UserLocaleID();
  for (int32_t locale : {0, 0x0409, 0x0407, kItalian}) {
    SetUserLocaleID(locale);
    for (const std::string& a : names) {
      for (const std::string& b : names) {
        // Comparing the two answers tests both directions: same texts must share a key, and
        // different texts must not.
        EXPECT_EQ(TextAnsiKey(a) == TextAnsiKey(b), SameTextAnsi(a, b)) << locale << ": " << a << " / " << b;
        EXPECT_EQ(NameKeyIgnoringCase(a) == NameKeyIgnoringCase(b), SameNameIgnoringCase(a, b)) << a << " / " << b;
      }
    }
  }
  SetUserLocaleID(restore);
}

TEST(Win1252, RoundTripsThroughUtf16) {
  std::string all;
  // Takes in code page positions without a character too, such as 0x81, which must survive the
  // trip unchanged.
  for (int c = 1; c < 256; ++c) all += char(c);
  EXPECT_EQ(Utf16ToWin1252(Win1252ToUtf16(all)), all);
  EXPECT_EQ(Win1252ToUnicode(0x80), u'\u20AC');
  EXPECT_EQ(UnicodeToWin1252(U'\u0178'), 0x9F);
  EXPECT_EQ(UnicodeToWin1252(U'\u0100'), -1);
}

}  // namespace
}  // namespace corvane
