// Temporary stand-ins for the base-library routines the record layouts and
// key encodings call that are not on main yet (rounding to a multiple,
// wrapped ids, packed decimal to currency, trimming). They live in the
// nested namespace corvane::seam so that nothing clashes with the base
// library, and go away when its numbers, packed-decimal and text headers
// are on main. Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::seam {

int64_t RoundUpToMultiple(int64_t value, int64_t multiple);
int32_t NextWrappedID(int32_t n);
std::string TrimText(std::string_view text);

// The currency value (ten-thousandths) of a 34-byte packed decimal, rounded
// to four places; 0 when its precision byte is 0.
int64_t EngineBCDToCurrency(const uint8_t* bcd);
// Writes C as a 34-byte packed decimal of precision 32 with Decimals places.
void CurrencyToEngineBCD(int decimals, uint8_t* dest, int64_t c);

}  // namespace corvane::seam
