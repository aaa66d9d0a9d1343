/*
 * Turns a custom function's written result into its declared type within one fixed buffer and
 * answers the size of what stands there.
 */
#include "engine/dataset/custom_function_value.h"

#include <cstring>

#include "engine/expression/exp_value.h"
#include "engine/storage/bcd.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"

namespace corvane {

void ScaledCurrencyToEngineBCD(int64_t Scaled, uint8_t* Dest) { CurrencyToEngineBCD(4, Dest, TCurrency(Scaled)); }

int32_t ConvertCustomResultValue(uint8_t WrittenType, int32_t WrittenSize, uint8_t* Buffer, uint8_t DeclaredType,
                                 uint8_t DeclaredSubType) {
  if (WrittenType != DeclaredType) {
    const int32_t target = int32_t(DataTypeValueSize(DeclaredType, DeclaredSubType));
    // A type without a value size, or one larger than the buffer, is refused before anything is
    // converted.
    if (target <= 0 || target > kCustomResultRoom) return -1;
    if (!ConvertFieldValue(WrittenType, WrittenSize, 4, Buffer, 4, target, DeclaredType)) return -1;
    if (DeclaredType != dtString) return target;
  } else if (DeclaredType != dtString) {
    return WrittenSize;
  }
  // The forced zero stops strlen inside the buffer: a text that fills it is cut to 512 characters
  // and answers 513.
  Buffer[kCustomResultRoom - 1] = 0;
  return int32_t(std::strlen(reinterpret_cast<const char*>(Buffer))) + 1;
}

}  // namespace corvane
