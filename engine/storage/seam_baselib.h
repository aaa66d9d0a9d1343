// Temporary stand-ins for the few base-library routines the record layouts
// and key encodings call (identifier characters, rounding, wrapped ids,
// locale-0 case mapping, literal validators, packed-decimal to currency).
// The base library lands on its own branch; until then these live in the
// nested namespace corvane::seam so that nothing clashes with it, and they
// go away when its header is on main. Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::seam {

bool IsIdentStartChar(char c);
int64_t RoundUpToMultiple(int64_t value, int64_t multiple);
int32_t NextWrappedID(int32_t n);

// Locale 0 upper-casing of a NUL-terminated text in place (Windows-1252).
void LocaleUpperText(int32_t locale_id, char* text);
std::string UpperText(std::string_view text);
// Equal ignoring case under locale 0.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
std::string TrimText(std::string_view text);

bool IsSmallIntText(std::string_view text);
bool IsIntegerText(std::string_view text);
bool IsWordText(std::string_view text);
bool IsLargeIntText(std::string_view text);
bool IsAnsiBooleanText(std::string_view text);
bool IsAnsiFloatText(std::string_view text);
bool IsAnsiCurrencyText(std::string_view text);
bool IsAnsiDateText(std::string_view text);
bool IsAnsiTimeText(std::string_view text);
bool IsAnsiDateTimeText(std::string_view text);

// The currency value (ten-thousandths) of a 34-byte packed decimal; 0 when
// its precision byte is 0.
int64_t EngineBCDToCurrency(const uint8_t* bcd);
// Writes C as a 34-byte packed decimal of precision 32 with Decimals places.
void CurrencyToEngineBCD(int decimals, uint8_t* dest, int64_t c);

}  // namespace corvane::seam

namespace corvane::seam {
// SQL name of an engine data type; Size is the field's DataSize.
std::string DataTypeToSQLText(uint8_t data_type, uint8_t sub_type, uint32_t size, uint8_t decimals);
}  // namespace corvane::seam
