// Values of remote request and reply frames as the request cycle carries
// them (each a text of bytes; the frame adds its 32-bit length): fixed-width
// little-endian integers, flags, floating point, and name lists. Pure
// functions; safe from any thread.
#pragma once

#include <cstdint>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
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

// A name list: a 4-byte count, then that many texts.
inline void AppendNames(std::vector<std::string>& values, const std::vector<std::string>& names) {
  values.push_back(Int32Value(uint32_t(names.size())));
  values.insert(values.end(), names.begin(), names.end());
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

// The values of a reply, read in order at their widths; a value missing or
// of another width raises 15002.
class TRemoteReply {
 public:
  explicit TRemoteReply(std::vector<std::string> values) : FValues(std::move(values)) {}

  const std::string& Text() {
    if (FAt >= FValues.size()) RaiseError(CORVANE_UNCOMPRESS);
    return FValues[FAt++];
  }
  const std::string& Fixed(size_t width) {
    const std::string& value = Text();
    if (value.size() != width) RaiseError(CORVANE_UNCOMPRESS);
    return value;
  }
  uint8_t Byte() { return uint8_t(Fixed(1)[0]); }
  bool Flag() { return Byte() != 0; }
  uint16_t Int16() { return GetLE16(Bytes(Fixed(2))); }
  uint32_t Int32() { return GetLE32(Bytes(Fixed(4))); }
  int64_t Int64() { return GetLEInt64(Bytes(Fixed(8))); }
  double Double() {
    double value = 0;
    ReadDoubleValue(Fixed(8), value);
    return value;
  }
  // A 4-byte count, then that many texts.
  std::vector<std::string> Names() {
    const uint32_t count = Int32();
    if (count > FValues.size() - FAt) RaiseError(CORVANE_UNCOMPRESS);
    std::vector<std::string> names;
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) names.push_back(Text());
    return names;
  }
  // The values not read yet.
  size_t Remaining() const { return FValues.size() - FAt; }
  template <size_t N>
  std::array<bool, N> Flags() {
    const std::string& value = Fixed(N);
    std::array<bool, N> flags{};
    for (size_t i = 0; i < N; ++i) flags[i] = value[i] != 0;
    return flags;
  }

 private:
  static const uint8_t* Bytes(const std::string& value) { return reinterpret_cast<const uint8_t*>(value.data()); }
  std::vector<std::string> FValues;
  size_t FAt = 0;
};

}  // namespace corvane
