// The MRU list: loading a stored text, adding, moving, dropping and
// removing entries, and the text it is stored as.
#include <gtest/gtest.h>

#include "app/shell/mru_list.h"

namespace arv {
namespace {

// One run of the list: load Stored, add the paths of Added one after the other, then compare the
// entries, newest first.
struct MruCase {
  const char* Name;
  const char* Stored;          // the text loaded first
  std::vector<const char*> Added;
  const char* Expected;        // the entries after, joined by "|"
};

class MruListTest : public testing::TestWithParam<MruCase> {};

TEST_P(MruListTest, KeepsTheEntriesInTheirOrder) {
  MruList list;
  list.Load(QString::fromUtf8(GetParam().Stored));
  for (const char* path : GetParam().Added) list.Add(QString::fromUtf8(path));
  EXPECT_EQ(list.Entries().join(u'|'), QString::fromUtf8(GetParam().Expected));
  // The stored form has one path per line with CR LF between them, the same separator that Load
  // splits at.
  EXPECT_EQ(list.Joined(), list.Entries().join(QStringLiteral("\r\n")));
}

// The list holds five entries, newest first, so cutting the tail drops the oldest. Paths that
// differ only in letter case are one entry, and the newly added spelling replaces the old one.
const MruCase kMruCases[] = {
    {"EmptyText", "", {}, ""},
    {"EmptyLinesDropped", "p1\r\n\r\np2", {}, "p1|p2"},
    {"TrailingSeparatorDropped", "p1\r\n", {}, "p1"},
    {"NewestFirst", "", {"a", "b", "c"}, "c|b|a"},
    {"SixthDropsTheOldest", "", {"a", "b", "c", "d", "e", "f"}, "f|e|d|c|b"},
    {"ALongStoredListIsCut", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", {}, "1|2|3|4|5"},
    {"ReopeningMovesFirst", "a\r\nb\r\nc", {"c"}, "c|a|b"},
    {"OtherLetterCaseMovesFirst", "/d/Uno.KQ7\r\n/d/Due.KQ7", {"/D/DUE.kq7"}, "/D/DUE.kq7|/d/Uno.KQ7"},
    {"EmptyPathIgnored", "a", {""}, "a"},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MruListTest, testing::ValuesIn(kMruCases),
                         [](const testing::TestParamInfo<MruCase>& info) { return std::string(info.param.Name); });

TEST(MruListRemoveTest, RemovesWithoutRegardToCase) {
  MruList list;
  list.Load(QStringLiteral("/a/X.KQ7\r\n/a/y.KQ7"));
  EXPECT_TRUE(list.Remove(QStringLiteral("/A/x.kq7")));
  // The result tells whether an entry was found; a path not in the list leaves it unchanged.
  EXPECT_FALSE(list.Remove(QStringLiteral("/a/z.KQ7")));
  EXPECT_EQ(list.Joined(), QStringLiteral("/a/y.KQ7"));
}

}  // namespace
}  // namespace arv
