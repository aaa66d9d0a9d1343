// Little-endian reads and writes of the fixed-size values kept in record
// buffers (dates and times as 32-bit integers, floats and timestamps as
// 64-bit IEEE doubles). Pure inline functions; safe from any thread.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace corvane {

inline void PutUInt32LE(void* dest, uint32_t v) {
  auto* p = static_cast<uint8_t*>(dest);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint32_t GetUInt32LE(const void* src) {
  auto* p = static_cast<const uint8_t*>(src);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
inline void PutUInt64LE(void* dest, uint64_t v) {
  auto* p = static_cast<uint8_t*>(dest);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint64_t GetUInt64LE(const void* src) {
  auto* p = static_cast<const uint8_t*>(src);
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}
inline void PutInt32LE(void* dest, int32_t v) { PutUInt32LE(dest, uint32_t(v)); }
inline int32_t GetInt32LE(const void* src) { return int32_t(GetUInt32LE(src)); }
inline void PutInt64LE(void* dest, int64_t v) { PutUInt64LE(dest, uint64_t(v)); }
inline int64_t GetInt64LE(const void* src) { return int64_t(GetUInt64LE(src)); }
inline void PutDoubleLE(void* dest, double v) { PutUInt64LE(dest, std::bit_cast<uint64_t>(v)); }
inline double GetDoubleLE(const void* src) { return std::bit_cast<double>(GetUInt64LE(src)); }

}  // namespace corvane
