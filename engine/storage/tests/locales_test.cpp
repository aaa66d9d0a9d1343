/*
 * Checks the locale table: names and ids, character orders, formatting settings and the scoped
 * switch between settings. The fixture fills a TLocaleList through PopulateLocales before each
 * test, and the lookups by name or id go through it. Settings exist on two levels: defaults are
 * asked for by id, while the current ones are read without an id and are what FloatToAnsiText
 * follows.
 */
#include "engine/storage/locales.h"

#include <gtest/gtest.h>

#include "engine/storage/date_format.h"
#include "engine/storage/string_list.h"

namespace corvane {
namespace {

constexpr int32_t kItalian = 0x0410;

class LocalesTest : public testing::Test {
 protected:
  void SetUp() override { list_.PopulateLocales(); }
  TLocaleList list_;
};

TEST_F(LocalesTest, AnsiStandardComesFirstThenNamesInOrder) {
  ASSERT_GT(list_.Count(), 2);
  EXPECT_EQ(list_.Locale(0).FID, 0);
  EXPECT_EQ(list_.Locale(0).FName, "ANSI Standard");
  EXPECT_EQ(list_.Locale(0).FShortName, "ANSI");
  // Starts at 2 because entry 0, the ANSI one, is outside the name order.
  for (int i = 2; i < list_.Count(); ++i)
    EXPECT_LT(list_.Locale(i - 1).FName, list_.Locale(i).FName);
  TStringList names;
  names.Add("stale");
  list_.GetLocaleNames(names);
  ASSERT_EQ(names.Count(), list_.Count());
  EXPECT_EQ(names[0], "ANSI Standard");
  // The object slot carries the locale id itself cast to a pointer, so it must never be
  // dereferenced.
  EXPECT_EQ(reinterpret_cast<intptr_t>(names.Objects(names.IndexOf("Italian (Italy)"))), kItalian);
}

TEST_F(LocalesTest, NamesAndIdsConvertBothWays) {
  EXPECT_EQ(list_.ConvertLocaleConstantToID("ansi standard"), 0);
  EXPECT_EQ(list_.ConvertLocaleConstantToID("italian (ITALY)"), kItalian);
  // An unknown name gives 0, the same id as ANSI, so IsValidLocaleConstant is needed to tell the
  // two apart.
  EXPECT_EQ(list_.ConvertLocaleConstantToID("Klingon"), 0);
  EXPECT_TRUE(list_.IsValidLocaleConstant("ansi standard"));
  EXPECT_FALSE(list_.IsValidLocaleConstant("Klingon"));
  EXPECT_EQ(list_.ConvertIDToLocaleConstant(kItalian), "Italian (Italy)");
  EXPECT_EQ(list_.ConvertIDToLocaleConstant(0), "ANSI Standard");
  EXPECT_EQ(list_.ConvertIDToLocaleConstant(0x7777), "");
  // The bits above the low 16 select a sort order within the language: 0x10407 is 0x0407 with
  // order 1.
  EXPECT_EQ(list_.ConvertIDToLocaleConstant(0x10407), "German (German Phone Book)");
  int german = list_.ConvertLocaleConstantToID("German (Germany)") ? 1 : 0;
  EXPECT_EQ(german, 1);
  EXPECT_TRUE(TLocaleList::IsValidLocale(0));
  EXPECT_TRUE(TLocaleList::IsValidLocale(kItalian));
  EXPECT_FALSE(TLocaleList::IsValidLocale(0x7777));
}

TEST_F(LocalesTest, CharMapsListCharactersInCollatingOrder) {
  const TLocaleCharMap& ansi = list_.GetLocaleCharMap(0);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(ansi[size_t(c)], c);
  EXPECT_EQ(&list_.GetLocaleCharMap(0x7777), &ansi);  // unknown ids get the ANSI map

  const TLocaleCharMap& it = list_.GetLocaleCharMap(kItalian);
  for (int c = 0; c < 32; ++c) EXPECT_EQ(it[size_t(c)], c);
  // Inverts the map, which goes from rank to character: the result is the character's place in the
  // order.
  auto pos = [&](uint8_t c) {
    for (int i = 0; i < 256; ++i)
      if (it[size_t(i)] == c) return i;
    return -1;
  };
  // Every byte appears once.
  for (int c = 0; c < 256; ++c) EXPECT_GE(pos(uint8_t(c)), 0);
  // "à" sorts next to "a": after it, before "b", with only a-like letters between.
  int a = pos('a'), a_grave = pos(0xE0), b = pos('b');
  EXPECT_LT(a, a_grave);
  EXPECT_LT(a_grave, b);
  EXPECT_LT(pos('1'), a);
  EXPECT_LT(pos('y'), pos(0xFF));
  EXPECT_LT(pos(0xFF), pos('z'));
}

TEST_F(LocalesTest, DefaultSettingsOfAnsiAndItalian) {
  TLocaleSettings s;
  TLocaleList::GetDefaultLocaleSettings(0, s);
  EXPECT_EQ(s.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(s.ShortTimeFormat, "hh:mm");
  EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss");
  EXPECT_EQ(s.DecimalSeparator, '.');
  EXPECT_EQ(s.LongMonthNames[11], "December");
  EXPECT_EQ(s.ShortDayNames[0], "Sun");

  // The same object is used again, so values left over from the ANSI call would show up here.
  TLocaleList::GetDefaultLocaleSettings(kItalian, s);
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, '.');
  EXPECT_EQ(s.DateSeparator, '/');
  EXPECT_EQ(s.ShortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(s.ShortTimeFormat, "hh:mm");
  // This is the euro sign in Windows-1252.
  EXPECT_EQ(s.CurrencyString, "\x80");
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(s.LongMonthNames[0], "gennaio");
  EXPECT_EQ(s.LongDayNames[0], "domenica");

  TLocaleList::GetDefaultLocaleSettings(0x0409, s);
  EXPECT_EQ(s.ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(s.ShortTimeFormat, "h:mm AMPM");
  EXPECT_EQ(s.LongDateFormat, "dddd, MMMM d, yyyy");
}

TEST_F(LocalesTest, SettingsSwitchRestoresOnEveryPath) {
  TLocaleSettings before;
  TLocaleList::GetLocaleSettings(before);
  try {
    // The guard's destructor runs while the exception unwinds, before the handler is entered, so
    // the earlier settings are back by the time they are read again.
    TLocaleSettingsSwitch guard(list_, kItalian);
    TLocaleSettings now;
    TLocaleList::GetLocaleSettings(now);
    EXPECT_EQ(now.DecimalSeparator, ',');
    EXPECT_EQ(FloatToAnsiText(2.5), "2,5");
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  TLocaleSettings after;
  TLocaleList::GetLocaleSettings(after);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace corvane
