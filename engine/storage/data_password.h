// One table password of a session: the text, its MD5 digest and the ready
// key schedule with which encrypted tables opened under it are enciphered.
//
// The session creates and initialises a password object when a password is
// added; an encrypted table keeps a Copy that refers to the same schedule.
// The schedule is shared: a copy stays usable after the object it was copied
// from is gone. The schedule carries the cipher chain, so the objects that
// share one are used by one thread at a time (the session's thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/storage/block_cipher.h"
#include "engine/storage/md5_digest.h"

namespace corvane {

class TDataSession;

class TDataPassword {
 public:
  // Cipher gives the key-schedule routines; the engine passes itself so that
  // installed cipher hooks apply.
  // REQUIRES: Cipher outlives this object and every copy taken from it.
  explicit TDataPassword(TDataSession* Owner, TBlockCipher& Cipher = DefaultBlockCipher());
  ~TDataPassword() = default;
  TDataPassword(const TDataPassword&) = delete;
  TDataPassword& operator=(const TDataPassword&) = delete;

  // Takes Password, its digest, and a new key schedule keyed by the 16 digest
  // bytes. On an exception of the cipher the object is left unchanged.
  void Initialize(std::string_view Password);

  // Value (a stored proof) deciphered with this password's schedule equals
  // this password's digest. False while there is no schedule.
  bool CompareDigest(const TMD5Digest& Value);
  // The texts are equal byte for byte: the case-sensitive comparison of the
  // default locale, accents and letter case included.
  bool ComparePassword(std::string_view Value) const;
  // Takes Value's text, digest, cipher and a reference to its schedule; the
  // copy owns no schedule bytes of its own (DataSize 0).
  void Copy(const TDataPassword& Value);

  // The proof kept in an encrypted table's header: the digest enciphered as
  // two CBC blocks from the initial vector under this password's schedule.
  // REQUIRES: a schedule (Initialize or Copy done).
  TMD5Digest EncryptedDigest();
  // Whole 8-byte blocks of Buffer in place, each call a fresh chain.
  // REQUIRES: a schedule (Initialize or Copy done).
  void Encrypt(void* Buffer, int64_t BufferSize);
  void Decrypt(void* Buffer, int64_t BufferSize);

  TDataSession* DataSession() const { return FDataSession; }
  const std::string& Password() const { return FPassword; }
  const TMD5Digest& Digest() const { return FDigest; }
  void* Data() const { return FData.get(); }
  // Bytes of the key schedule this object built itself; 0 for a copy.
  int32_t DataSize() const { return FDataSize; }
  TBlockCipher& Cipher() const { return *FCipher; }

 private:
  TDataSession* FDataSession;
  TBlockCipher* FCipher;
  std::string FPassword;
  TMD5Digest FDigest;
  std::shared_ptr<void> FData;  // released with std::free by its last holder
  int32_t FDataSize = 0;
};

}  // namespace corvane
