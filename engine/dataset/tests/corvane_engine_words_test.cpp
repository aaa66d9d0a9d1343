/*
 * Exercises the engine component's text services: splitting a text into words, giving out the
 * default text index settings and looking up locales. Callers pass UTF-8, while the resulting word
 * list holds the engine's single-byte Windows-1252 text, so expected words are written with byte
 * escapes such as \xE0. One test runs under a memory limit to check that a failed allocation is
 * reported as an engine error and that the next call still works.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/storage/text_utils.h"
#include "engine/storage/win1252.h"
#include "engine/storage/word_splitter.h"
#include "engine_fixture.h"
#include "tests/fixtures/address_space_limit.h"

namespace corvane {
namespace {

// The word occurs as "Città" and "CITTÀ", which are one entry with count 2. With "e" and "perché"
// that makes three entries. The comma is in neither character list and does not become part of a
// word.
TEST_F(EngineTest, BuildWordListTakesUtf8AndCountsEachWordOnce) {
  TCorvaneEngine& engine = *GetEngine();
  TCorvaneStringList words(0x0410);
  // Put in beforehand to show that the call replaces the list's contents and does not add to them.
  words.Add("vecchia");
  engine.BuildWordList("NOTE", "TESTO", "Città e CITTÀ, perché", words, " ",
                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZàèéÀ", true, false);
  ASSERT_EQ(words.Count(), 3);
  int index = -1;
  ASSERT_TRUE(words.Find("citt\xE0", index));  // engine text, found in any case
  // The object slot holds a plain number in place of a pointer, so it is cast and must not be
  // dereferenced.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(words.Objects(index)), 2u);
  ASSERT_TRUE(words.Find("perch\xE9", index));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(words.Objects(index)), 1u);
  EXPECT_FALSE(words.Find("vecchia", index));

  // Offsets instead of counts: the first place of each word.
  engine.BuildWordList("NOTE", "TESTO", "uno due uno", words, " ", "abcdefghijklmnopqrstuvwxyz",
                       false, false);
  ASSERT_TRUE(words.Find("due", index));
  // Offsets count from zero: "uno " fills places 0 to 3, so "due" starts at 4.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(words.Objects(index)), 4u);
}

TEST_F(EngineTest, AWordListTooLargeForMemoryRaisesTheEnginesMemoryErrorAndTheEngineGoesOn) {
  if (kAddressSanitizerActive) GTEST_SKIP() << "an address-space limit does not combine with the address sanitizer";
  TCorvaneEngine& engine = *GetEngine();
  // The limit is 1.5 GiB and the text alone takes 1 GiB, so a second buffer of that size cannot
  // fit. The returned number tells which step failed: 10 for no error at all, 11 for a different
  // error code, 12 for a wrong word list afterwards.
  const int status = RunUnderAddressSpaceLimit(size_t(3) << 29, [&] {
    TCorvaneStringList words(0);
    try {
      const std::string text(size_t(1) << 30, 'a');
      engine.BuildWordList("NOTE", "TESTO", text, words, " ", "a", true, false);
      return 10;
    } catch (const ECorvaneEngineError& e) {
      if (e.ErrorCode != CORVANE_OSENOMEM) return 11;
    }
    // Uses the same engine and the same list after the failure, so leftovers of the broken call
    // would show in the count.
    engine.BuildWordList("NOTE", "TESTO", "uno due", words, " ", "abcdefghijklmnopqrstuvwxyz", true, false);
    return words.Count() == 2 ? 0 : 12;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(EngineTest, DefaultTextIndexParamsAreAddedAsTexts) {
  TCorvaneEngine& engine = *GetEngine();
  std::vector<std::string> stop_words{"mio"};
  std::string space, include;
  engine.GetDefaultTextIndexParams(stop_words, space, include);
  const TTextIndexParams defaults = DefaultTextIndexParams();
  ASSERT_EQ(stop_words.size(), defaults.StopWords.size() + 1);
  EXPECT_EQ(stop_words.front(), "mio");
  // The zero character is masked out of the defaults, since the text form does not carry it.
  EXPECT_EQ(TextToCharSet(Utf8ToWin1252(space)), defaults.SpaceChars & ~TCharSet(1));
  EXPECT_EQ(TextToCharSet(Utf8ToWin1252(include)), defaults.IncludeChars & ~TCharSet(1));
  // Members in ascending code order, each once.
  const std::string engine_include = Utf8ToWin1252(include);
  EXPECT_TRUE(std::is_sorted(engine_include.begin(), engine_include.end(),
                             [](char a, char b) { return uint8_t(a) <= uint8_t(b); }));
}

TEST_F(EngineTest, LocalesComeFromTheEngineOnceItIsOn) {
  TCorvaneEngine& engine = *GetEngine();
  // The locale list is empty until activation, so callers have to switch the engine on before they
  // ask for names.
  EXPECT_TRUE(engine.GetLocaleNames().empty());
  engine.SetActive(true);
  const std::vector<std::string> names = engine.GetLocaleNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Italian (Italy)"), names.end());
  EXPECT_TRUE(engine.IsValidLocaleConstant("italian (italy)"));
  EXPECT_EQ(engine.ConvertLocaleConstantToID("Italian (Italy)"), 0x0410);
  EXPECT_EQ(engine.ConvertIDToLocaleConstant(0x0410), "Italian (Italy)");
  EXPECT_TRUE(engine.IsValidLocale(0x0410));
  EXPECT_FALSE(engine.IsValidLocale(0x7FFF));
  // An unknown name gives 0 and raises nothing.
  EXPECT_EQ(engine.ConvertLocaleConstantToID("Klingon"), 0);
}

}  // namespace
}  // namespace corvane
