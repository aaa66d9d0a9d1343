// Little-endian get/put helpers for the engine's on-disk records.
//
// Every header, definition and page header is read and written field by
// field at its byte offset through these helpers; no record is ever copied
// as a struct. Short texts are one length byte followed by the characters.
// Pure functions; safe from any thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace corvane {

inline uint8_t GetU8(const uint8_t* p) { return p[0]; }
inline uint16_t GetLE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetLE64(const uint8_t* p) {
  return static_cast<uint64_t>(GetLE32(p)) | (static_cast<uint64_t>(GetLE32(p + 4)) << 32);
}
inline int16_t GetLEInt16(const uint8_t* p) { return static_cast<int16_t>(GetLE16(p)); }
inline int32_t GetLEInt32(const uint8_t* p) { return static_cast<int32_t>(GetLE32(p)); }
inline int64_t GetLEInt64(const uint8_t* p) { return static_cast<int64_t>(GetLE64(p)); }
inline double GetLEFloat64(const uint8_t* p) { return std::bit_cast<double>(GetLE64(p)); }
inline bool GetBool(const uint8_t* p) { return p[0] != 0; }

inline void PutU8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLEInt16(uint8_t* p, int16_t v) { PutLE16(p, static_cast<uint16_t>(v)); }
inline void PutLEInt32(uint8_t* p, int32_t v) { PutLE32(p, static_cast<uint32_t>(v)); }
inline void PutLEInt64(uint8_t* p, int64_t v) { PutLE64(p, static_cast<uint64_t>(v)); }
inline void PutLEFloat64(uint8_t* p, double v) { PutLE64(p, std::bit_cast<uint64_t>(v)); }
inline void PutBool(uint8_t* p, bool v) { p[0] = v ? 1 : 0; }

// Reads the short text whose length byte is at Record[Offset]. A length byte
// larger than the field's room is honoured only up to the end of the record
// (RecordSize bytes), so a damaged length never reads outside the record but
// still shows up as a text longer than the field allows.
// REQUIRES: Offset < RecordSize.
inline std::string GetShortText(const uint8_t* record, size_t offset, size_t record_size) {
  size_t length = record[offset];
  const size_t room = record_size - offset - 1;
  if (length > room) length = room;
  return std::string(reinterpret_cast<const char*>(record + offset + 1), length);
}

// Writes Text as a short text of at most MaxChars characters (longer texts are
// cut); the rest of the field's MaxChars + 1 bytes is zeroed.
inline void PutShortText(uint8_t* p, const std::string& text, size_t max_chars) {
  const size_t length = text.size() < max_chars ? text.size() : max_chars;
  std::memset(p, 0, max_chars + 1);
  p[0] = static_cast<uint8_t>(length);
  if (length != 0) std::memcpy(p + 1, text.data(), length);
}

}  // namespace corvane
