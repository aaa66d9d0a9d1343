/*
 * Computes MD5 digests incrementally and converts them to and from bytes and hexadecimal text.
 * Update cuts the input into 64-byte blocks for Transform, which mixes each into four state words,
 * and keeps a partial block in FPending until more arrives. Final feeds the padding and the length
 * through the same Update, then resets the context for reuse. The buffer and string functions wrap
 * one such pass.
 */
#include "engine/storage/md5_digest.h"

#include <bit>
#include <cstring>

namespace corvane {
namespace {

// The sine-derived additive constants of RFC 1321.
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

// n must lie in 1 to 31, as a shift by 32 is undefined; the steps use 4 to 23.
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
  // FPending needs no clearing: a length of 0 means none of it is in use.
  FLength = 0;
}

// The four rounds written out step by step, so that shifts and message
// indices are constants the compiler folds.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);           \
  a = RotateLeft(a, s) + b

// Picks the bits of y where x is 1 and those of z where x is 0: z ^ (y ^ z) gives y. MD5_G chooses
// the same way with z as the selector.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

void TMD5Context::Transform(const uint8_t* Block) {
  uint32_t m[16];
  // On a little-endian host the copy already yields the message words, and it works for an
  // unaligned Block; other hosts reload them bytewise.
  std::memcpy(m, Block, sizeof m);
  if constexpr (std::endian::native != std::endian::little)
    for (int i = 0; i < 16; ++i) m[i] = LoadLE32(Block + 4 * i);
  uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
#pragma GCC unroll 4
  for (int i = 0; i < 16; i += 4) {
    // The variables change roles from step to step instead of being moved, so after four steps
    // each has been updated once and the names line up again.
    MD5_STEP(MD5_F, a, b, c, d, m[i], kSine[i], 7);
    MD5_STEP(MD5_F, d, a, b, c, m[i + 1], kSine[i + 1], 12);
    MD5_STEP(MD5_F, c, d, a, b, m[i + 2], kSine[i + 2], 17);
    MD5_STEP(MD5_F, b, c, d, a, m[i + 3], kSine[i + 3], 22);
  }
#pragma GCC unroll 4
  for (int i = 16; i < 32; i += 4) {
    // The second round takes every fifth word: i = 16 gives 81 & 15 = 1, then 6, 11 and 0.
    MD5_STEP(MD5_G, a, b, c, d, m[(5 * i + 1) & 15], kSine[i], 5);
    MD5_STEP(MD5_G, d, a, b, c, m[(5 * i + 6) & 15], kSine[i + 1], 9);
    MD5_STEP(MD5_G, c, d, a, b, m[(5 * i + 11) & 15], kSine[i + 2], 14);
    MD5_STEP(MD5_G, b, c, d, a, m[(5 * i + 16) & 15], kSine[i + 3], 20);
  }
#pragma GCC unroll 4
  for (int i = 32; i < 48; i += 4) {
    // Here the stride is three: i = 32 gives words 5, 8, 11 and 14.
    MD5_STEP(MD5_H, a, b, c, d, m[(3 * i + 5) & 15], kSine[i], 4);
    MD5_STEP(MD5_H, d, a, b, c, m[(3 * i + 8) & 15], kSine[i + 1], 11);
    MD5_STEP(MD5_H, c, d, a, b, m[(3 * i + 11) & 15], kSine[i + 2], 16);
    MD5_STEP(MD5_H, b, c, d, a, m[(3 * i + 14) & 15], kSine[i + 3], 23);
  }
#pragma GCC unroll 4
  for (int i = 48; i < 64; i += 4) {
    // The stride is seven: i = 48 gives words 0, 7, 14 and 5.
    MD5_STEP(MD5_I, a, b, c, d, m[(7 * i) & 15], kSine[i], 6);
    MD5_STEP(MD5_I, d, a, b, c, m[(7 * i + 7) & 15], kSine[i + 1], 10);
    MD5_STEP(MD5_I, c, d, a, b, m[(7 * i + 14) & 15], kSine[i + 2], 15);
    MD5_STEP(MD5_I, b, c, d, a, m[(7 * i + 21) & 15], kSine[i + 3], 21);
  }
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

void TMD5Context::Update(const void* Buffer, size_t Count) {
  if (Count == 0) return;
  const auto* in = static_cast<const uint8_t*>(Buffer);
  // The low six bits of the length are the fill of FPending, so no separate counter has to be kept
  // in step.
  size_t used = size_t(FLength & 63);
  FLength += Count;
  if (used > 0) {
    // With 60 bytes pending and 10 arriving, 4 complete the block and the other 6 start the next
    // one.
    const size_t take = Count < 64 - used ? Count : 64 - used;
    std::memcpy(FPending + used, in, take);
    in += take;
    Count -= take;
    used += take;
    if (used < 64) return;
    Transform(FPending);
  }
  // Whole blocks are hashed straight from the caller's buffer. FPending is empty by now, so the
  // rest goes to its start.
  for (; Count >= 64; in += 64, Count -= 64) Transform(in);
  if (Count > 0) std::memcpy(FPending, in, Count);
}

TMD5Digest TMD5Context::Final() {
  // Taken before padding, because Update advances FLength for the padding bytes too.
  const uint64_t bit_length = FLength * 8;
  static constexpr uint8_t kPadding[64] = {0x80};
  const size_t used = size_t(FLength & 63);
  // Pads to 56 bytes modulo 64, leaving room for the length. With 3 bytes used it adds 53; with 60
  // it adds 60 and runs into another block. The count runs from 1 to 64, so the 0x80 marker always
  // goes in and kPadding is never overrun.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  uint8_t length_bytes[8];
  for (int i = 0; i < 8; ++i) length_bytes[i] = uint8_t(bit_length >> (8 * i));
  // These 8 bytes complete the last block, so the state is final once this returns.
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

// Bytes must have room for 16 bytes; the order is the same on every host, and MD5DigestFromBytes
// reverses it.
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
