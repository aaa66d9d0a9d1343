#include "engine/storage/md5_digest.h"

#include <cstring>

namespace corvane {
namespace {

// Per-step shift amounts and the sine-derived additive constants of RFC 1321.
constexpr uint8_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613,
    0xFD469501, 0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193,
    0xA679438E, 0x49B40821, 0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D,
    0x02441453, 0xD8A1E681, 0xE7D3FBC8, 0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED,
    0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A, 0xFFFA3942, 0x8771F681, 0x6D9D6122,
    0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70, 0x289B7EC6, 0xEAA127FA,
    0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665, 0xF4292244,
    0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB,
    0xEB86D391};

inline uint32_t RotateLeft(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

void TMD5Context::Reset() {
  FState[0] = 0x67452301;
  FState[1] = 0xEFCDAB89;
  FState[2] = 0x98BADCFE;
  FState[3] = 0x10325476;
  FLength = 0;
}

void TMD5Context::Transform(const uint8_t* Block) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLE32(Block + 4 * i);
  uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    switch (i >> 4) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) & 15; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
      default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
    }
    const uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
}

void TMD5Context::Update(const void* Buffer, size_t Count) {
  if (Count == 0) return;
  const auto* in = static_cast<const uint8_t*>(Buffer);
  size_t used = size_t(FLength & 63);
  FLength += Count;
  if (used > 0) {
    const size_t take = Count < 64 - used ? Count : 64 - used;
    std::memcpy(FPending + used, in, take);
    in += take;
    Count -= take;
    used += take;
    if (used < 64) return;
    Transform(FPending);
  }
  for (; Count >= 64; in += 64, Count -= 64) Transform(in);
  if (Count > 0) std::memcpy(FPending, in, Count);
}

TMD5Digest TMD5Context::Final() {
  const uint64_t bit_length = FLength * 8;
  static constexpr uint8_t kPadding[64] = {0x80};
  const size_t used = size_t(FLength & 63);
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  uint8_t length_bytes[8];
  for (int i = 0; i < 8; ++i) length_bytes[i] = uint8_t(bit_length >> (8 * i));
  Update(length_bytes, 8);
  const TMD5Digest result{FState[0], FState[1], FState[2], FState[3]};
  Reset();
  return result;
}

TMD5Digest MD5DigestOfBuffer(const void* Buffer, size_t Count) {
  TMD5Context context;
  context.Update(Buffer, Count);
  return context.Final();
}

TMD5Digest MD5DigestOfString(std::string_view Text) {
  return MD5DigestOfBuffer(Text.data(), Text.size());
}

std::string MD5DigestToHex(const TMD5Digest& Digest) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  uint8_t bytes[MD5_DIGEST_BYTES];
  MD5DigestToBytes(Digest, bytes);
  std::string text(2 * MD5_DIGEST_BYTES, '0');
  for (size_t i = 0; i < MD5_DIGEST_BYTES; ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 15];
  }
  return text;
}

bool SameMD5Digest(const TMD5Digest& Left, const TMD5Digest& Right) { return Left == Right; }

void MD5DigestToBytes(const TMD5Digest& Digest, uint8_t* Bytes) {
  StoreLE32(Bytes, Digest.A);
  StoreLE32(Bytes + 4, Digest.B);
  StoreLE32(Bytes + 8, Digest.C);
  StoreLE32(Bytes + 12, Digest.D);
}

TMD5Digest MD5DigestFromBytes(const uint8_t* Bytes) {
  return {LoadLE32(Bytes), LoadLE32(Bytes + 4), LoadLE32(Bytes + 8), LoadLE32(Bytes + 12)};
}

}  // namespace corvane
