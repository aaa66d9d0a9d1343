/*
 * Checks two string lists. TLocaleStringList keeps itself sorted under a locale, ignoring case,
 * and its duplicate policy decides what Add does with an equal item. TStringList keeps insertion
 * order until SetSorted is called. The Find calls return a flag and put the position in their
 * index argument.
 */
#include "engine/storage/locale_string_list.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(TLocaleStringList, SortsIgnoringCaseAndSkipsDuplicates) {
  TLocaleStringList list(0);
  for (const char* s : {"delta", "Alpha", "charlie", "ALPHA", "bravo"}) list.Add(s);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[0], "Alpha");
  EXPECT_EQ(list[3], "delta");
  int index = -1;
  EXPECT_TRUE(list.Find("CHARLIE", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find("b", index));
  // On a miss the index is where the text would be inserted: b goes between Alpha and bravo.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.IndexOf("echo"), -1);
}

TEST(TLocaleStringList, FindsTheFirstOfEqualItemsWhenDuplicatesAreAccepted) {
  TLocaleStringList list(0);
  list.SetDuplicates(dupAccept);
  for (const char* s : {"b", "a", "B", "b", "c"}) list.Add(s);
  int index = -1;
  EXPECT_TRUE(list.Find("b", index));
  // Three equal items fill positions 1 to 3, and a plain binary search could stop at any of them;
  // the first is required.
  EXPECT_EQ(index, 1);
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add("C"), EStringListError);
}

TEST(TLocaleStringList, ItalianOrderPutsAccentedLettersWithTheirBase) {
  TLocaleStringList list(0x0410);
  for (const char* s : {"zeta", "\xE0ncora", "bene", "alfa"}) list.Add(s);
  EXPECT_EQ(list[0], "alfa");
  EXPECT_EQ(list[1], "\xE0ncora");
  // Changing the locale sorts the existing items again.
  list.SetLocaleID(0);  // bytes: the accented letter sorts last
  EXPECT_EQ(list[3], "\xE0ncora");
}

TEST(TLocaleStringList, FindsStoredPartialWords) {
  TLocaleStringList list(0);
  for (const char* s : {"DATA", "INFORM*", "ZONE"}) list.Add(s);
  int index = -1;
  // The star in the stored item stands for the rest of the word; plain Find does not expand it.
  EXPECT_TRUE(list.FindUsingPartials("information", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.FindUsingPartials("infer", index));
  EXPECT_FALSE(list.Find("information", index));
}

TEST(TLocaleStringList, FindsByPrefixFromALowerBound) {
  TLocaleStringList list(0);
  for (const char* s : {"apple", "apricot", "banana", "berry"}) list.Add(s);
  int index = 0;
  // The index goes in as the lowest position to search and comes out as the hit. With length 1
  // only the b counts, so bxx finds banana.
  EXPECT_TRUE(list.FindPartial("bxx", index, 1));
  EXPECT_EQ(index, 2);
  index = 3;
  EXPECT_TRUE(list.FindPartial("be", index, 2));
  EXPECT_EQ(index, 3);
  index = 0;
  EXPECT_FALSE(list.FindPartial("c", index, 1));
}

TEST(SameLocaleStringLists, ComparesByPositionIgnoringCase) {
  TLocaleStringList a(0), b(0);
  a.Add("one");
  b.Add("ONE");
  EXPECT_TRUE(SameLocaleStringLists(0, &a, &b));
  EXPECT_TRUE(SameLocaleStringLists(0, nullptr, nullptr));
  EXPECT_FALSE(SameLocaleStringLists(0, &a, nullptr));
  b.Add("two");
  EXPECT_FALSE(SameLocaleStringLists(0, &a, &b));
}

TEST(TStringList, KeepsInsertionOrderUnlessSorted) {
  TStringList list;
  list.Add("b");
  list.AddObject("a", &list);
  list.Insert(0, "c");
  EXPECT_EQ(list[0], "c");
  EXPECT_EQ(list.Objects(2), &list);
  EXPECT_EQ(list.IndexOf("A"), 2);
  list.SetSorted(true);
  EXPECT_EQ(list[0], "a");
  // A sorted list chooses positions itself, so Insert is refused.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Delete(5), EStringListError);
}

}  // namespace
}  // namespace corvane
