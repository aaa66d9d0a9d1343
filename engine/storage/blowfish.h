// Blowfish block cipher (16 rounds, initial P-array and S-boxes from the
// hexadecimal digits of pi) in CBC mode, the engine's built-in table cipher.
//
// TBlowfishContext is the key-schedule context handed around as an opaque
// pointer by the cipher routines: initial vector, chaining value, S-boxes and
// P-array, 4,184 bytes. The Blowfish* functions below are the built-in cipher
// routines the engine uses when no cipher hook is installed. A context carries
// the chaining state, so one context is used by one thread at a time; the
// key setup itself touches only the context it fills.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

constexpr size_t BLOWFISH_BLOCK_SIZE = 8;
constexpr int BLOWFISH_ROUNDS = 16;

struct TBlowfishContext {
  uint8_t InitialVector[BLOWFISH_BLOCK_SIZE];
  uint8_t ChainValue[BLOWFISH_BLOCK_SIZE];
  uint32_t S[4][256];
  uint32_t P[BLOWFISH_ROUNDS + 2];
};
static_assert(sizeof(TBlowfishContext) == 4184);
constexpr int32_t BLOWFISH_CONTEXT_SIZE = int32_t(sizeof(TBlowfishContext));

// Loads the standard tables, sets the initial vector and the chaining value
// to IV (all zero when IV is null) and mixes in the key: the key bytes are
// taken as a cyclic stream of big-endian 32-bit words. A key of length 0
// leaves the tables as loaded before the schedule runs.
// REQUIRES: Key points to KeyLen bytes (may be null when KeyLen <= 0);
//           IV is null or points to 8 bytes.
void BlowfishKeySetup(TBlowfishContext& Context, const void* Key, int32_t KeyLen,
                      const void* IV = nullptr);

// One raw (ECB) encipherment / decipherment of the halves Left and Right.
void BlowfishEncipher(const TBlowfishContext& Context, uint32_t& Left, uint32_t& Right);
void BlowfishDecipher(const TBlowfishContext& Context, uint32_t& Left, uint32_t& Right);

// Raw (ECB) transform of one 8-byte block in place, halves read big-endian.
void BlowfishEncipherBlock(const TBlowfishContext& Context, uint8_t* Block);
void BlowfishDecipherBlock(const TBlowfishContext& Context, uint8_t* Block);

// Built-in cipher routines, in the shape of the engine's cipher hooks.
//
// BlowfishCryptoInit allocates a zeroed context with std::calloc, builds the
// schedule from Key with an all-zero initial vector and hands it out with its
// size; the owner releases it with std::free. A failed allocation throws
// std::bad_alloc.
void BlowfishCryptoInit(const void* Key, int32_t KeyLen, void*& OutData, int32_t& OutDataBytes);
// CBC on one 8-byte block in place; Data is a context from BlowfishCryptoInit.
void BlowfishEncryptBlock(void* Data, void* BlockBuffer);
void BlowfishDecryptBlock(void* Data, void* BlockBuffer);
// Sets the chaining value back to the initial vector.
void BlowfishCryptoReset(void* Data);

}  // namespace corvane
