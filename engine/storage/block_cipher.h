// The cipher seam: the four routines every encrypted table, BLOB and password
// proof goes through, and the buffer transforms built on them.
//
// The engine object derives from TBlockCipher and dispatches each routine to
// an installed hook or to the built-in Blowfish-CBC routines; until then,
// DefaultBlockCipher() serves the built-in ones. Encrypt and Decrypt always
// finish with CryptoReset, so every call starts a fresh chain. The cipher
// object holds no state of its own; a key-schedule context (Data) carries the
// chain and is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

class TBlockCipher {
 public:
  virtual ~TBlockCipher() = default;

  // Builds a key schedule from KeyLen bytes of Key. The context is allocated
  // with std::malloc or std::calloc and released by its owner with std::free;
  // OutDataBytes is its size.
  virtual void CryptoInit(const void* Key, int32_t KeyLen, void*& OutData,
                          int32_t& OutDataBytes) = 0;
  // One 8-byte block in place, continuing the context's chain.
  virtual void EncryptBlock(void* Data, void* BlockBuffer) = 0;
  virtual void DecryptBlock(void* Data, void* BlockBuffer) = 0;
  // Sets the context's chain back to its initial vector.
  virtual void CryptoReset(void* Data) = 0;

  // Transforms BufferSize div 8 consecutive blocks in place, in order; a
  // remainder of 1 to 7 bytes stays as it is. Resets the chain afterwards,
  // also when a block routine throws.
  // REQUIRES: Buffer points to BufferSize bytes (may be null when BufferSize < 8).
  void Encrypt(void* Data, void* Buffer, int64_t BufferSize);
  void Decrypt(void* Data, void* Buffer, int64_t BufferSize);
};

// The built-in Blowfish-CBC cipher (the Blowfish* routines of blowfish.h).
TBlockCipher& DefaultBlockCipher();

}  // namespace corvane
