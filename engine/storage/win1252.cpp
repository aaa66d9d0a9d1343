/*
 * Converts between Windows-1252 bytes, UTF-16 and UTF-8, and maps letter case. All conversions go
 * through Unicode code points: one 32-entry table covers bytes 0x80 to 0x9F, and outside that
 * range byte and code point are equal. The case tables are built at compile time, so there is no
 * start-up order to respect and no state to lock.
 */
#include "engine/storage/win1252.h"

#include <array>

namespace corvane {
namespace {

// Indexed by byte minus 0x80, so the order of the entries is the mapping itself.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct TCaseTables {
  std::array<uint8_t, 256> Upper{}, Lower{};
  constexpr TCaseTables() {
    // Each byte first maps to itself; the pairs below then overwrite only letters that have both
    // cases, so digits, signs and 0xDF stay unchanged.
    for (int c = 0; c < 256; ++c) Upper[c] = Lower[c] = uint8_t(c);
    auto pair = [this](int lower, int upper) {
      Upper[lower] = uint8_t(upper);
      Lower[upper] = uint8_t(lower);
    };
    for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
    for (int c = 0xE0; c <= 0xFE; ++c)
      if (c != 0xF7) pair(c, c - 32);
    pair(0x9A, 0x8A);
    pair(0x9C, 0x8C);
    pair(0x9E, 0x8E);
    pair(0xFF, 0x9F);
  }
};

constexpr TCaseTables kCase;

}  // namespace

char16_t Win1252ToUnicode(uint8_t c) {
  return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : char16_t(c);
}

int UnicodeToWin1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  // Controls 0x80 to 0x9F also end up here: 0x81 is in the table and maps to itself, while 0x80 is
  // not and gives -1.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

uint8_t AnsiUpperChar(uint8_t c) { return kCase.Upper[c]; }
uint8_t AnsiLowerChar(uint8_t c) { return kCase.Lower[c]; }

std::u16string Win1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(Win1252ToUnicode(uint8_t(c)));
  return out;
}

std::string Utf16ToWin1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) {
      ++i;  // a surrogate pair is never in the code page
      out.push_back('?');
      continue;
    }
    int b = UnicodeToWin1252(cp);
    out.push_back(b < 0 ? '?' : char(b));
  }
  return out;
}

std::string Win1252ToUtf8(std::string_view text) {
  // The ASCII bytes before the first other one are the same in UTF-8.
  size_t ascii = 0;
  while (ascii < text.size() && uint8_t(text[ascii]) < 0x80) ++ascii;
  if (ascii == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  out.append(text.data(), ascii);
  for (char c : text.substr(ascii)) {
    const char32_t cp = Win1252ToUnicode(uint8_t(c));
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      // Two bytes carry 5 and 6 bits: 0xE9 becomes 0xC3 0xA9.
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      // Three bytes carry 4, 6 and 6 bits: the euro sign 0x20AC becomes 0xE2 0x82 0xAC. The code
      // page has nothing above 0xFFFF, so no four-byte form is needed.
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string Utf8ToWin1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = uint8_t(text[i]);
    if (lead < 0x80) {
      out.push_back(char(lead));
      ++i;
      continue;
    }
    // Length and smallest code point of the sequence a lead byte opens.
    size_t length = 0;
    char32_t cp = 0, minimum = 0;
    // Continuation bytes, 0xC0, 0xC1 and those above 0xF4 can't open a valid sequence; they leave
    // length at 0 and become one '?'.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    size_t taken = 1;
    while (length != 0 && taken < length && i + taken < text.size() &&
           (uint8_t(text[i + taken]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (uint8_t(text[i + taken]) & 0x3F);
      ++taken;
    }
    const bool valid = length != 0 && taken == length && cp >= minimum && cp <= 0x10FFFF &&
                       !(cp >= 0xD800 && cp <= 0xDFFF);
    if (valid) {
      const int b = UnicodeToWin1252(cp);
      out.push_back(b < 0 ? '?' : char(b));
      i += length;
    } else {
      // A malformed sequence: one '?' per byte read, resuming at the next
      // byte that can start a character.
      out.append(taken, '?');
      // taken is at least 1, so the loop moves on; 0xE2 followed by "A" gives "?A".
      i += taken;
    }
  }
  return out;
}

}  // namespace corvane
