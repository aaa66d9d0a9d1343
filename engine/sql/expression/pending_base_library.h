// Literal checks and conversions the expression code needs from the base
// library: integer and float texts, ANSI date and time literals, quote
// reduction.
//
// Temporary: the base library provides these routines; once it is available
// this header is replaced by its own. All routines are re-entrant.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::expbase {

bool IsIntegerText(const std::string& Text);   // 32-bit signed
bool IsLargeIntText(const std::string& Text);  // 64-bit signed
bool IsAnsiFloatText(const std::string& Text);  // "." as the separator
// REQUIRES: IsAnsiFloatText(Text).
double ParseAnsiFloat(const std::string& Text);
int64_t ParseLargeInt(const std::string& Text);

// Buffer holds a NUL-terminated literal; for type 2 it is replaced by the
// day number, for 10 by the milliseconds since midnight, for 11 by the
// timestamp. Other types: unchanged and true. A text that does not parse
// gives false and stores the value of date-time 0.
// REQUIRES: Buffer has at least 8 bytes.
bool ConvertDateTimeLiteral(uint8_t* Buffer, uint8_t DataType);

// Halves doubled quote characters: with QuoteChar ' or " pairs of that
// character, with any other pairs of either.
std::string UnquoteText(char QuoteChar, const std::string& Text);

}  // namespace corvane::expbase
