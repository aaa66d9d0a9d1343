// MD5 message digest (RFC 1321) and the digest value the engine stores.
//
// The engine identifies its own files by the digest of its signature text,
// marks compressed copies, fingerprints records and derives table cipher keys
// from passwords with MD5. TMD5Digest holds the final MD5 state words; its
// 16 bytes are the words in little-endian order, the usual MD5 output order.
//
// All functions are pure and safe from any thread. A TMD5Context is used by
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

struct TMD5Digest {
  uint32_t A = 0, B = 0, C = 0, D = 0;
  friend bool operator==(const TMD5Digest&, const TMD5Digest&) = default;
};
static_assert(sizeof(TMD5Digest) == 16);

constexpr size_t MD5_DIGEST_BYTES = 16;

// Incremental MD5 over any number of byte runs.
class TMD5Context {
 public:
  TMD5Context() { Reset(); }

  void Reset();
  // REQUIRES: Buffer points to Count readable bytes (may be null when Count is 0).
  void Update(const void* Buffer, size_t Count);
  // Pads, finishes and returns the digest; the context starts over afterwards.
  TMD5Digest Final();

 private:
  void Transform(const uint8_t* Block);

  uint32_t FState[4];
  uint64_t FLength;  // bytes hashed so far
  uint8_t FPending[64];
};

// Digest of the text's bytes, with no terminator.
TMD5Digest MD5DigestOfString(std::string_view Text);
// REQUIRES: Buffer points to Count readable bytes (may be null when Count is 0).
TMD5Digest MD5DigestOfBuffer(const void* Buffer, size_t Count);
// 32 upper-case hexadecimal digits, two per byte, in byte order.
std::string MD5DigestToHex(const TMD5Digest& Digest);
bool SameMD5Digest(const TMD5Digest& Left, const TMD5Digest& Right);

// The 16 digest bytes (words little-endian) and back.
void MD5DigestToBytes(const TMD5Digest& Digest, uint8_t* Bytes);
TMD5Digest MD5DigestFromBytes(const uint8_t* Bytes);

}  // namespace corvane
