// The engine's 8-bit character set: Windows-1252 bytes, their UTF-16 code
// units (for ICU), and the fixed case table of the "ANSI Standard" locale.
//
// Pure tables; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The UTF-16 code unit of a Windows-1252 byte. The five bytes that the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// of the same number.
char16_t Win1252ToUnicode(uint8_t c);

// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
int UnicodeToWin1252(char32_t c);

// Fixed case mapping of locale 0: a-z, 0xE0-0xFE except 0xF7, and 0x9A,
// 0x9C, 0x9E, 0xFF to 0x8A, 0x8C, 0x8E, 0x9F; lower-casing is the inverse.
uint8_t AnsiUpperChar(uint8_t c);
uint8_t AnsiLowerChar(uint8_t c);

// UTF-16 form of 8-bit text, and back (characters outside the code page
// become '?').
std::u16string Win1252ToUtf16(std::string_view text);
std::string Utf16ToWin1252(std::u16string_view text);

// UTF-8 form of 8-bit text, and back: a character outside the code page and
// every byte of a malformed UTF-8 sequence become '?'.
std::string Win1252ToUtf8(std::string_view text);
std::string Utf8ToWin1252(std::string_view text);

}  // namespace corvane
