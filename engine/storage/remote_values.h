// Values of remote request and reply frames as the request cycle carries
// them (each a text of bytes; the frame adds its 32-bit length): fixed-width
// little-endian integers, flags, floating point, and name lists. Pure
// functions; safe from any thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/le_bytes.h"

namespace corvane {

inline std::string ByteValue(uint8_t value) { return std::string(1, char(value)); }
inline std::string FlagValue(bool value) { return ByteValue(value ? 1 : 0); }

inline std::string Int16Value(uint16_t value) {
  std::string bytes(2, '\0');
  PutLE16(reinterpret_cast<uint8_t*>(bytes.data()), value);
  return bytes;
}

inline std::string Int32Value(uint32_t value) {
  std::string bytes(4, '\0');
  PutLE32(reinterpret_cast<uint8_t*>(bytes.data()), value);
  return bytes;
}

inline std::string Int64Value(int64_t value) {
  std::string bytes(8, '\0');
  PutLEInt64(reinterpret_cast<uint8_t*>(bytes.data()), value);
  return bytes;
}

inline std::string DoubleValue(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return Int64Value(int64_t(bits));
}

// The readers of a reply value; false when its width is not the expected one.
inline bool ReadByteValue(const std::string& value, uint8_t& out) {
  if (value.size() != 1) return false;
  out = uint8_t(value[0]);
  return true;
}

inline bool ReadInt16Value(const std::string& value, uint16_t& out) {
  if (value.size() != 2) return false;
  out = GetLE16(reinterpret_cast<const uint8_t*>(value.data()));
  return true;
}

inline bool ReadInt32Value(const std::string& value, uint32_t& out) {
  if (value.size() != 4) return false;
  out = GetLE32(reinterpret_cast<const uint8_t*>(value.data()));
  return true;
}

inline bool ReadInt64Value(const std::string& value, int64_t& out) {
  if (value.size() != 8) return false;
  out = GetLEInt64(reinterpret_cast<const uint8_t*>(value.data()));
  return true;
}

inline bool ReadDoubleValue(const std::string& value, double& out) {
  int64_t bits = 0;
  if (!ReadInt64Value(value, bits)) return false;
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

}  // namespace corvane
