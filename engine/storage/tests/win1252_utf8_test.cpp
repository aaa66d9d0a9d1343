#include <gtest/gtest.h>

#include <string>

#include "engine/storage/win1252.h"

namespace corvane {
namespace {

struct TextCase {
  const char* Utf8;
  const char* Engine;
  const char* Back;
};

TEST(Win1252Utf8, Utf8BecomesWindows1252AndBack) {
  const TextCase cases[] = {
      {"Società", "Societ\xE0", "Società"},
      {"€", "\x80", "€"},
      {"Łódź", "?\xF3" "d?", "?ód?"},
      {"perché è così", "perch\xE9 \xE8 cos\xEC", "perché è così"},
      {"“virgolette” – …", "\x93virgolette\x94 \x96 \x85", "“virgolette” – …"},
      {"😀", "?", "?"},
      {"a\xFF" "b", "a?b", "a?b"},          // a byte that starts nothing
      {"a\xC3", "a?", "a?"},                // a sequence cut short at the end
      {"\xC3(", "?(", "?("},                // a lead byte without its continuation
      {"\xC0\xAF", "??", "??"},             // an overlong form
      {"\xED\xA0\x80", "???", "???"},       // an encoded surrogate
      {"", "", ""},
      {"plain ASCII text", "plain ASCII text", "plain ASCII text"},
  };
  for (const TextCase& c : cases) {
    const std::string engine = Utf8ToWin1252(c.Utf8);
    EXPECT_EQ(engine, c.Engine) << c.Utf8;
    EXPECT_EQ(Win1252ToUtf8(engine), c.Back) << c.Utf8;
  }
}

TEST(Win1252Utf8, EveryEngineByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(char(b));
  EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
}

}  // namespace
}  // namespace corvane
