// The engine-side steps of a custom function's result, kept apart from
// the variant layer: the packed decimal of a currency value and the
// conversion of a written value to the declared result type.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>

namespace corvane {

// The room of a custom function's result buffer for every type but BLOB.
inline constexpr int32_t kCustomResultRoom = 513;

// The 34-byte packed decimal (4 decimals) of a scaled currency value.
void ScaledCurrencyToEngineBCD(int64_t Scaled, uint8_t* Dest);

// Converts the value in Buffer (kCustomResultRoom bytes) in place from
// WrittenType to DeclaredType; answers the converted value's size (a
// text's length with its zero, else the declared type's value size), or
// -1 when the value does not convert.
int32_t ConvertCustomResultValue(uint8_t WrittenType, int32_t WrittenSize, uint8_t* Buffer, uint8_t DeclaredType,
                                 uint8_t DeclaredSubType);

}  // namespace corvane
