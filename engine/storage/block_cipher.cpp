/*
 * Supplies the built-in cipher by forwarding to the Blowfish routines, and the buffer transforms
 * shared by all ciphers. Encrypt and Decrypt run the same loop, which calls the chosen block
 * routine virtually, so a derived cipher's own version is used.
 */
#include "engine/storage/block_cipher.h"

#include "engine/storage/blowfish.h"

namespace corvane {
namespace {

class TBlowfishBlockCipher final : public TBlockCipher {
 public:
  void CryptoInit(const void* Key, int32_t KeyLen, void*& OutData,
                  int32_t& OutDataBytes) override {
    BlowfishCryptoInit(Key, KeyLen, OutData, OutDataBytes);
  }
  void EncryptBlock(void* Data, void* BlockBuffer) override {
    BlowfishEncryptBlock(Data, BlockBuffer);
  }
  void DecryptBlock(void* Data, void* BlockBuffer) override {
    BlowfishDecryptBlock(Data, BlockBuffer);
  }
  void CryptoReset(void* Data) override { BlowfishCryptoReset(Data); }
};

template <void (TBlockCipher::*Block)(void*, void*)>
void TransformBlocks(TBlockCipher& cipher, void* data, void* buffer, int64_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  try {
    // Whole blocks only: 20 bytes make two 8-byte blocks, and the last 4 stay unchanged.
    for (int64_t blocks = size / int64_t(BLOWFISH_BLOCK_SIZE); blocks > 0; --blocks) {
      (cipher.*Block)(data, bytes);
      bytes += BLOWFISH_BLOCK_SIZE;
    }
  } catch (...) {
    // Without this, the next call on the context would continue the broken-off chain.
    cipher.CryptoReset(data);
    throw;
  }
  cipher.CryptoReset(data);
}

}  // namespace

void TBlockCipher::Encrypt(void* Data, void* Buffer, int64_t BufferSize) {
  TransformBlocks<&TBlockCipher::EncryptBlock>(*this, Data, Buffer, BufferSize);
}

void TBlockCipher::Decrypt(void* Data, void* Buffer, int64_t BufferSize) {
  TransformBlocks<&TBlockCipher::DecryptBlock>(*this, Data, Buffer, BufferSize);
}

TBlockCipher& DefaultBlockCipher() {
  // Built on the first call and shared by all callers, which works because the chain lives in the
  // context.
  static TBlowfishBlockCipher cipher;
  return cipher;
}

}  // namespace corvane
