/*
 * Checks the system queries and the arithmetic on tick counts and locale ids, partly against fixed
 * values and partly against bounds that hold on any machine.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/storage/os_system.h"

namespace corvane {
namespace {

TEST(OSSystem, TicksBetweenWrapsOnce) {
  // 296 ticks remain up to 2^32 and 500 follow the wrap, which makes 796.
  EXPECT_EQ(TicksBetween(4294967000u, 500u), 796u);
  EXPECT_EQ(TicksBetween(100u, 350u), 250u);
  uint32_t start = GetTicks();
  EXPECT_LT(TicksBetween(start, GetTicks()), 0x80000000u);
}

TEST(OSSystem, LocaleIdArithmetic) {
  // The sublanguage sits above the low ten bits: (1 << 10) | 0x10 is 0x0410.
  EXPECT_EQ(MakeLangID(0x10, 1), 0x0410);  // Italian, Italy
  EXPECT_EQ(MakeLocaleID(0x0410, 1), 0x00010410u);
  EXPECT_EQ(PrimaryLangID(0x00010410u), 0x10u);
  EXPECT_EQ(SubLangID(0x0810), 2u);
  // Only the low eight bits of each argument count, so 0x1FF acts as 0xFF and 0x101 as 1.
  EXPECT_EQ(MakeLangID(0x1FF, 0x101), MakeLangID(0xFF, 1));
  EXPECT_TRUE(IsInstalledLocale(0x0409));
  EXPECT_TRUE(IsInstalledLocale(0x0410));
  EXPECT_FALSE(IsInstalledLocale(0));
  EXPECT_FALSE(IsInstalledLocale(0x03FF));
}

TEST(OSSystem, Queries) {
  EXPECT_LE(GetComputerNameText().size(), 15u);
  std::string temp = GetTempPathText();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
  EXPECT_FALSE(GetCurrentDirText().empty());
  EXPECT_EQ(CurrentProcessID(), uint32_t(getpid()));
  EXPECT_NE(CurrentThreadID(), 0u);
  EXPECT_GE(OSVersionNumber(), 2.0);
  EXPECT_EQ(OSPlatformID(), 2u);
}

}  // namespace
}  // namespace corvane
