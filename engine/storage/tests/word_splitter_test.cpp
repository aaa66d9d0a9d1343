/*
 * Pins down how text is cut into words and how word lists are filled from it. The first test feeds
 * literals straight to SplitWords through the Words helper, and the second fixes the default
 * parameters that the other tests split with. The last one goes through
 * TEngineHooks::BuildWordList into a TPlainWordList and checks words, counts and offsets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/engine_hooks.h"
#include "engine/storage/word_splitter.h"

namespace corvane {
namespace {

std::vector<std::string> Words(const std::string& text, bool partial = false) {
  TTextIndexParams params = DefaultTextIndexParams();
  std::vector<std::string> words;
  SplitWords(text.data(), text.size(), params.SpaceChars, params.IncludeChars, partial,
             [&](const std::string& w, uint32_t) { words.push_back(w); });
  return words;
}

struct TSplitCase {
  const char* Text;
  bool Partial;
  std::vector<std::string> Expected;
};

TEST(WordSplitter, DefaultRules) {
  const std::string seventy(70, 'k');
  // Quotes, "!" and bytes 0x7F and 0xFF are in neither default set, so they vanish without ending
  // the word: "o'clock" gives "oclock", while "-" in "e-mail" is a space character and splits it.
  const TSplitCase cases[] = {
      {"e-mail", false, {"e", "mail"}},
      {"o'clock", false, {"oclock"}},
      {"data*", true, {"data*"}},
      {"data*", false, {"data"}},
      {"The quick, brown fox.", false, {"The", "quick", "brown", "fox"}},
      {"a!b\"c#d(e?f@g[h{i\x7Fj\xFFk", false, {"abcdefghijk"}},
      {"x+y/z:w;v<u=t>s\\r`q", false, {"x", "y", "z", "w", "v", "u", "t", "s", "r", "q"}},
      {"caf\xE9 na\xEFve_1", false, {"caf\xE9", "na\xEFve_1"}},
      {"  \t\r\n ", false, {}},
      {"", false, {}},
  };
  for (const TSplitCase& c : cases) EXPECT_EQ(Words(c.Text, c.Partial), c.Expected) << c.Text;
  EXPECT_EQ(Words(seventy + " end"), (std::vector<std::string>{std::string(61, 'k'), "end"}));
}

TEST(WordSplitter, TwentyTwoDefaultStopWords) {
  TTextIndexParams params = TEngineHooks::GetDefaultTextIndexParams();
  EXPECT_EQ(params.StopWords,
            (std::vector<std::string>{"A", "AN", "AND", "BE", "FOR", "HOW", "IN", "IS", "IT", "OF",
                                      "ON", "OR", "THAT", "THE", "THIS", "TO", "WAS", "WHAT",
                                      "WHEN", "WHICH", "WHY", "WILL"}));
  // 32 is bytes 1 to 32 and 13 the punctuation marks. The include count below is digits, letters,
  // "_" and bytes 128 to 254.
  EXPECT_EQ(params.SpaceChars.count(), 32u + 13u);
  EXPECT_EQ(params.IncludeChars.count(), 10u + 52u + 1u + 127u);
  EXPECT_FALSE(params.SpaceChars.test(0) || params.IncludeChars.test(0));
}

TEST(WordSplitter, BuildWordListCountsOrRecordsOffsets) {
  TEngineHooks hooks;
  TTextIndexParams p = DefaultTextIndexParams();
  const std::string text = "The quick, brown fox. The fox!";
  TPlainWordList counted(true);
  // Here the value is an occurrence count. "fox!" counts with "fox" because "!" is dropped, so six
  // words make four entries.
  hooks.BuildWordList("T", "F", text.data(), int32_t(text.size()), counted, p.SpaceChars,
                      p.IncludeChars, true, false);
  ASSERT_EQ(counted.Entries().size(), 4u);
  EXPECT_EQ(counted.Entries()[0].Word, "The");
  EXPECT_EQ(counted.Entries()[0].Value, 2u);
  EXPECT_EQ(counted.Entries()[1].Value, 1u);
  EXPECT_EQ(counted.Entries()[3].Value, 2u);

  TPlainWordList offsets(false);
  hooks.BuildWordList("T", "F", text.data(), int32_t(text.size()), offsets, p.SpaceChars,
                      p.IncludeChars, false, false);
  // Without duplicate checking each occurrence has its own entry, with the zero-based offset of
  // its first character: "quick" at 4, the second "fox" at 26.
  ASSERT_EQ(offsets.Entries().size(), 6u);
  EXPECT_EQ(offsets.Entries()[1].Word, "quick");
  EXPECT_EQ(offsets.Entries()[1].Value, 4u);
  EXPECT_EQ(offsets.Entries()[5].Value, 26u);

  // A list that ignores duplicates keeps the first offset.
  TPlainWordList first(true);
  hooks.BuildWordList("T", "F", text.data(), int32_t(text.size()), first, p.SpaceChars,
                      p.IncludeChars, false, false);
  ASSERT_EQ(first.Entries().size(), 4u);
  EXPECT_EQ(first.Entries()[3].Value, 17u);

  // Counts stop at 65,535.
  std::string many;
  for (int i = 0; i < 65540; ++i) many += "w ";
  // The list still holds four entries from the first call; a size of 1 afterwards shows that
  // BuildWordList starts from an emptied list.
  hooks.BuildWordList("T", "F", many.data(), int32_t(many.size()), counted, p.SpaceChars,
                      p.IncludeChars, true, false);
  ASSERT_EQ(counted.Entries().size(), 1u);
  EXPECT_EQ(counted.Entries()[0].Value, 65535u);
}

}  // namespace
}  // namespace corvane
