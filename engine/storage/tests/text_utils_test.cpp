/*
 * Pins down the string, path, buffer and byte helpers with fixed inputs and expected results, with
 * much of the weight on edges such as counts past the end, empty text, mixed delimiters and
 * shrinking buffers. The tests share no state and can run in any order. Several helpers change
 * their argument in place, so within those tests the steps build on one another.
 */
#include "engine/storage/text_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "engine/storage/string_list.h"

namespace corvane {
namespace {

TEST(TextUtils, CopiesPadsAndFinds) {
  EXPECT_EQ(PadLeftChars("7", 3, '0'), "007");
  EXPECT_EQ(PadRightChars("abcd", 3, ' '), "abcd");
  EXPECT_EQ(RepeatText("ab", 3), "ababab");
  EXPECT_EQ(RepeatText("ab", -1), "");
  EXPECT_EQ(RepeatChars("ab", 0), "ab");
  EXPECT_EQ(CopyLeftText("abc", 5), "abc");
  EXPECT_EQ(CopyLastText("abc", 2), "bc");
  // Too large a count gives an empty text here, whereas CopyLeftText above gives the whole text.
  EXPECT_EQ(CopyLastChars("abc", 4), "");
  EXPECT_EQ(CopyMidText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(CopyMidText("abc", 9, 3), "");
  // Positions count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(PosOf("b", "abcb"), 2u);
  EXPECT_EQ(LastPosOf("b", "abcb"), 4u);
  EXPECT_EQ(PosOfChars("x", "abc"), 0u);
  // Matches do not overlap: "aa" is taken at 1 and 3 and the fifth letter is left over. The
  // replaced length is therefore 5 - 2*2 + 2*1 = 3, the size of "bba".
  EXPECT_EQ(CountOccurrences("aa", "aaaaa"), 2u);
  EXPECT_EQ(ReplacedLength("aa", "b", "aaaaa"), 3u);
  EXPECT_EQ(ReplaceAllChars("aa", "b", "aaaaa"), "bba");
  EXPECT_EQ(ReplaceAllChars("a", "a", "banana"), "banana");
  EXPECT_EQ(RemoveLineBreaks("a\r\nb\n"), "ab");
}

TEST(TextUtils, TrimsBuffersInPlace) {
  char buf[16];
  std::strcpy(buf, "xxabcxx");
  TrimLeadingChar(buf, 'x');
  EXPECT_STREQ(buf, "abcxx");
  TrimTrailingChar(buf, 'x');
  EXPECT_STREQ(buf, "abc");
  std::strcpy(buf, "--a-b--");
  TrimCharBothEnds(buf, '-');
  EXPECT_STREQ(buf, "a-b");
  std::strcpy(buf, "xxx");
  TrimCharBothEnds(buf, 'x');
  EXPECT_STREQ(buf, "");
}

TEST(TextUtils, SplitsTokens) {
  std::string text = "a;;b";
  EXPECT_EQ(SplitFirstToken(text, ";"), "a");
  // One delimiter goes with the token; the second stays at the front of the rest.
  EXPECT_EQ(text, ";b");
  std::string none = "abc";
  EXPECT_EQ(SplitFirstToken(none, ","), "abc");
  EXPECT_EQ(none, "");
  TStringList list;
  list.Add("old");
  SplitToStrings("x, y, z", ", ", list);
  // Three and not four: the split replaces what the list held, so "old" is gone.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[2], "z");
}

TEST(TextUtils, CharSetsRoundTripThroughText) {
  TCharSet set;
  set.set(' ');
  set.set('-');
  set.set(0xE0);
  set.set(0);  // byte 0 has no text form
  EXPECT_EQ(CharSetToText(set), " -\xE0");
  TCharSet back = TextToCharSet(" -\xE0");
  // The text could not carry byte 0, so it has to leave the original set before the two can match.
  set.reset(0);
  EXPECT_EQ(back, set);
}

TEST(TextUtils, PathsAndNames) {
  // Despite the name, both kinds of delimiter come out as forward slashes.
  EXPECT_EQ(ForwardToBackslashes("a\\b/c"), "a/b/c");
  EXPECT_EQ(StripFileExt("dir.x/name.dat"), "dir.x/name");
  EXPECT_EQ(StripFileExt("dir.x/name"), "dir.x/name");
  EXPECT_EQ(StripFileExt("name.DAT", ".dat"), "name");
  EXPECT_EQ(StripFileExt("name.idx", ".dat"), "name.idx");
  // Outer blanks go and the old extension matches in either case; an extension other than the old
  // one is kept and the new one added after it, as the next check shows.
  EXPECT_EQ(ForceFileExt(" name.DAT ", ".dat", ".idx"), "name.idx");
  EXPECT_EQ(ForceFileExt("name.txt", ".dat", ".idx"), "name.txt.idx");
  EXPECT_EQ(AddTrailingBackslash(" /tmp/x "), "/tmp/x/");
  EXPECT_EQ(AddTrailingBackslash("c:\\data\\"), "c:\\data\\");
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(DropTrailingBackslash("a//"), "a/");
  EXPECT_EQ(DropLeadingBackslash("\\\\a"), "\\a");
  EXPECT_EQ(DropTrailingBackslashes("a/\\/"), "a");
  EXPECT_EQ(DropLeadingBackslashes("//a/"), "a/");
  EXPECT_EQ(DropOuterBackslashes(" \\Memory\\ "), "Memory");
  EXPECT_TRUE(IsMemoryDatabaseName("\\memory\\"));
  EXPECT_FALSE(IsMemoryDatabaseName("memory1"));
  EXPECT_TRUE(IsPathName("c:data"));
  EXPECT_TRUE(IsPathName("a/b"));
  EXPECT_TRUE(IsPathName("..\\b"));
  EXPECT_FALSE(IsPathName("Customers"));
  EXPECT_EQ(ExtractFileNameNoExt("/w/t\\CUST.DAT", ".dat"), "CUST");
}

TEST(TextUtils, ResizeBufferGrowsZeroFilledAndFrees) {
  void* buffer = nullptr;
  int64_t size = 0;
  ResizeBuffer(8, buffer, size, false);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 8);
  static_cast<uint8_t*>(buffer)[0] = 7;
  ResizeBuffer(16, buffer, size, false);
  EXPECT_EQ(static_cast<uint8_t*>(buffer)[0], 7);
  EXPECT_EQ(static_cast<uint8_t*>(buffer)[15], 0);
  // With the last argument false a smaller request leaves the 16 bytes alone; with true it shrinks
  // them to 4. A size of 0 frees the buffer even with false.
  ResizeBuffer(4, buffer, size, false);
  EXPECT_EQ(size, 16);
  ResizeBuffer(4, buffer, size, true);
  EXPECT_EQ(size, 4);
  ResizeBuffer(0, buffer, size, false);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0);
  void* other = std::malloc(4);
  FreeMemAndNil(other);
  EXPECT_EQ(other, nullptr);
}

TEST(TextUtils, ScrambleIsItsOwnInverse) {
  uint8_t data[300];
  for (int i = 0; i < 300; ++i) data[i] = uint8_t(i * 7);
  uint8_t copy[300];
  std::memcpy(copy, data, sizeof data);
  ScrambleBytes(data, sizeof data, 0x5A, 0xC3);
  EXPECT_NE(std::memcmp(copy, data, sizeof data), 0);
  // Both keys are XORed into the first byte: 0 ^ 0xC3 ^ 0x5A = 0x99.
  EXPECT_EQ(data[0], uint8_t(copy[0] ^ 0xC3 ^ 0x5A));
  ScrambleBytes(data, sizeof data, 0x5A, 0xC3);
  EXPECT_EQ(std::memcmp(copy, data, sizeof data), 0);
}

TEST(TextUtils, GuidTextsAreWellFormedAndFresh) {
  std::string a = NewGUIDText(), b = NewGUIDText();
  // The fixed 4 and the [89AB] digit are the version and variant marks of a random GUID. The 38
  // characters are 32 digits, 4 hyphens and 2 braces.
  std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_EQ(a.size(), 38u);
  EXPECT_NE(a, b);
}

TEST(TextUtils, CopyPointerListKeepsCapacity) {
  int x = 1, y = 2;
  std::vector<void*> source{&x, &y};
  source.reserve(10);
  std::vector<void*> dest{&y};
  CopyPointerList(source, dest);
  EXPECT_EQ(dest, source);
  // Plain vector assignment promises nothing about capacity, so equal contents alone would not
  // prove this.
  EXPECT_GE(dest.capacity(), 10u);
}

}  // namespace
}  // namespace corvane
