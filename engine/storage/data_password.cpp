/*
 * Turns a password text into an MD5 digest and a cipher key schedule, then uses that schedule to
 * encipher buffers and to make or test the stored proof of a password. Initialize or Copy must run
 * before anything is enciphered or deciphered. Copies share one reference-counted schedule.
 */
#include "engine/storage/data_password.h"

#include <cstdlib>

namespace corvane {

TDataPassword::TDataPassword(TDataSession* Owner, TBlockCipher& Cipher)
    : FDataSession(Owner), FCipher(&Cipher) {}

void TDataPassword::Initialize(std::string_view Password) {
  const TMD5Digest digest = MD5DigestOfString(Password);
  uint8_t key[MD5_DIGEST_BYTES];
  MD5DigestToBytes(digest, key);
  void* data = nullptr;
  int32_t data_size = 0;
  FCipher->CryptoInit(key, int32_t(sizeof key), data, data_size);
  // The schedule gets its owner before the string copy below, which can throw; the members change
  // only after that.
  std::shared_ptr<void> schedule(data, [](void* p) { std::free(p); });
  FPassword = std::string(Password);
  FDigest = digest;
  FData = std::move(schedule);
  FDataSize = data_size;
}

bool TDataPassword::CompareDigest(const TMD5Digest& Value) {
  if (!FData) return false;
  uint8_t bytes[MD5_DIGEST_BYTES];
  MD5DigestToBytes(Value, bytes);
  FCipher->Decrypt(FData.get(), bytes, sizeof bytes);
  return SameMD5Digest(MD5DigestFromBytes(bytes), FDigest);
}

bool TDataPassword::ComparePassword(std::string_view Value) const {
  // A password belongs to no table, so its case-sensitive locale comparison
  // is that of the default locale 0, which compares bytes; every byte
  // counts, also after an embedded NUL.
  return FPassword == Value;
}

void TDataPassword::Copy(const TDataPassword& Value) {
  if (&Value == this) return;
  FPassword = Value.FPassword;
  FDigest = Value.FDigest;
  FCipher = Value.FCipher;
  // When both already share one schedule, the size is kept, so the object that built it still
  // reports its bytes.
  if (FData != Value.FData) {
    FData = Value.FData;
    FDataSize = 0;
  }
}

TMD5Digest TDataPassword::EncryptedDigest() {
  uint8_t bytes[MD5_DIGEST_BYTES];
  MD5DigestToBytes(FDigest, bytes);
  FCipher->Encrypt(FData.get(), bytes, sizeof bytes);
  return MD5DigestFromBytes(bytes);
}

void TDataPassword::Encrypt(void* Buffer, int64_t BufferSize) {
  FCipher->Encrypt(FData.get(), Buffer, BufferSize);
}

void TDataPassword::Decrypt(void* Buffer, int64_t BufferSize) {
  FCipher->Decrypt(FData.get(), Buffer, BufferSize);
}

}  // namespace corvane
