// Engine data-type and subtype codes as the expression code uses them.
//
// Temporary: these belong to the record layer's field definitions; once
// they are available this header is replaced by theirs. Plain constants.
#pragma once

#include <cstdint>

namespace corvane::exptype {

inline constexpr uint8_t kUnknown = 0;
inline constexpr uint8_t kString = 1;
inline constexpr uint8_t kDate = 2;
inline constexpr uint8_t kBlob = 3;
inline constexpr uint8_t kBoolean = 4;
inline constexpr uint8_t kSmallInt = 5;
inline constexpr uint8_t kInteger = 6;
inline constexpr uint8_t kFloat = 7;
inline constexpr uint8_t kBCD = 8;
inline constexpr uint8_t kBytes = 9;
inline constexpr uint8_t kTime = 10;
inline constexpr uint8_t kTimestamp = 11;
inline constexpr uint8_t kWord = 12;
inline constexpr uint8_t kVarBytes = 15;
inline constexpr uint8_t kLargeInt = 18;

inline constexpr uint8_t kSubNone = 0;
inline constexpr uint8_t kSubMoney = 21;
inline constexpr uint8_t kSubMemo = 22;
inline constexpr uint8_t kSubGraphic = 26;
inline constexpr uint8_t kSubAutoInc = 29;
inline constexpr uint8_t kSubFixedChar = 31;
inline constexpr uint8_t kSubWideChar = 32;
inline constexpr uint8_t kSubGUID = 50;

// Bytes an expression value of the type needs.
constexpr int32_t DataTypeValueSize(uint8_t DataType, uint8_t SubType) {
  switch (DataType) {
    case kString: return SubType == kSubWideChar ? 256 : SubType == kSubGUID ? 39 : 513;
    case kBlob: case kBytes: case kVarBytes: return 513;
    case kDate: case kInteger: case kTime: return 4;
    case kBoolean: case kSmallInt: case kWord: return 2;
    case kFloat: case kTimestamp: case kLargeInt: return 8;
    case kBCD: return 34;
    default: return 0;
  }
}

}  // namespace corvane::exptype
