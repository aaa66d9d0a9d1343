/*
 * Tests the object that turns a password into an MD5 digest and a Blowfish key schedule, then uses
 * both to encipher data and to prove knowledge of the password. Initialize must run before proofs
 * or enciphering mean anything. EncryptedDigest yields the proof, and CompareDigest checks a proof
 * from another object against its own password. Copies share the schedule of their source, so
 * several tests deal with who releases it and when.
 */
#include "engine/storage/data_password.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/storage/blowfish.h"

namespace corvane {
namespace {

TEST(DataPassword, InitializeTakesTextDigestAndOwnSchedule) {
  TDataPassword password(nullptr);
  password.Initialize("secret");
  EXPECT_EQ(password.Password(), "secret");
  EXPECT_EQ(password.Digest(), MD5DigestOfString("secret"));
  EXPECT_NE(password.Data(), nullptr);
  // A size other than 0 marks a schedule this object built itself; a copy reports 0.
  EXPECT_EQ(password.DataSize(), BLOWFISH_CONTEXT_SIZE);
}

TEST(DataPassword, ProofOfKnownPassword) {
  TDataPassword password(nullptr);
  password.Initialize("secret");
  const TMD5Digest proof = password.EncryptedDigest();
  EXPECT_EQ(MD5DigestToHex(proof), "107B18C8346CAF981D2D2EC5975C51EA");
  // Every call restarts from the zero vector.
  EXPECT_EQ(password.EncryptedDigest(), proof);
  // Checked twice because comparing must leave no chaining state behind that would spoil the next
  // call.
  EXPECT_TRUE(password.CompareDigest(proof));
  EXPECT_TRUE(password.CompareDigest(proof));
}

TEST(DataPassword, CompareDigestRefusesOtherProofs) {
  TDataPassword secret(nullptr), other(nullptr);
  secret.Initialize("secret");
  other.Initialize("Secret");
  EXPECT_FALSE(secret.CompareDigest(other.EncryptedDigest()));
  EXPECT_FALSE(other.CompareDigest(secret.EncryptedDigest()));
  // The bare digest is no proof.
  EXPECT_FALSE(secret.CompareDigest(secret.Digest()));
  TMD5Digest damaged = secret.EncryptedDigest();
  // A single flipped bit has to be enough for refusal.
  damaged.D ^= 0x80000000u;
  EXPECT_FALSE(secret.CompareDigest(damaged));
}

TEST(DataPassword, WithoutScheduleNothingMatches) {
  // Never initialised, so there is no schedule to encipher with, and the comparison has to answer
  // false by itself.
  TDataPassword empty(nullptr);
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_FALSE(empty.CompareDigest(TMD5Digest{}));
}

TEST(DataPassword, EncryptDecryptRoundTripWholeBlocks) {
  TDataPassword password(nullptr);
  password.Initialize("Arvenia 2024");
  // 20 bytes are two cipher blocks of 8 and a rest of 4. The rest stays as it was, which the
  // checks on 16 and on the last 4 bytes show.
  uint8_t plain[20], data[20], again[20];
  for (int i = 0; i < 20; ++i) plain[i] = uint8_t(0xA0 + i);
  std::memcpy(data, plain, 20);
  std::memcpy(again, plain, 20);
  password.Encrypt(data, 20);
  // The same input gives the same output a second time, so each call starts its chaining afresh.
  password.Encrypt(again, 20);
  EXPECT_EQ(std::memcmp(data, again, 20), 0);
  EXPECT_NE(std::memcmp(data, plain, 16), 0);
  EXPECT_EQ(std::memcmp(data + 16, plain + 16, 4), 0);
  password.Decrypt(data, 20);
  EXPECT_EQ(std::memcmp(data, plain, 20), 0);
}

TEST(DataPassword, ComparePasswordIsCaseSensitive) {
  TDataPassword password(nullptr);
  password.Initialize("Secret");
  EXPECT_TRUE(password.ComparePassword("Secret"));
  EXPECT_FALSE(password.ComparePassword("secret"));
  EXPECT_FALSE(password.ComparePassword("SECRET"));
  EXPECT_FALSE(password.ComparePassword("Secret "));
  EXPECT_FALSE(password.ComparePassword("Secr\xE8t"));
  // Nothing after an embedded NUL is ignored.
  TDataPassword with_nul(nullptr);
  // The explicit length keeps the NUL and what follows it; built from the bare literal, the string
  // would end after "ab".
  with_nul.Initialize(std::string("ab\0c", 4));
  EXPECT_TRUE(with_nul.ComparePassword(std::string("ab\0c", 4)));
  EXPECT_FALSE(with_nul.ComparePassword(std::string("ab\0d", 4)));
  EXPECT_FALSE(with_nul.ComparePassword("ab"));
}

TEST(DataPassword, FreedCopyLeavesOriginalUsable) {
  TDataPassword original(nullptr);
  original.Initialize("secret");
  const TMD5Digest proof = original.EncryptedDigest();
  {
    // The inner scope destroys the copy before the original is used again below.
    TDataPassword copy(nullptr);
    copy.Copy(original);
    EXPECT_EQ(copy.Password(), "secret");
    EXPECT_EQ(copy.Digest(), original.Digest());
    // The same pointer, not an equal schedule: copying shares it and builds nothing.
    EXPECT_EQ(copy.Data(), original.Data());
    EXPECT_EQ(copy.DataSize(), 0);
    EXPECT_TRUE(copy.CompareDigest(proof));
  }
  EXPECT_TRUE(original.CompareDigest(proof));
}

TEST(DataPassword, CopyOutlivesOriginal) {
  auto original = std::make_unique<TDataPassword>(nullptr);
  original->Initialize("secret");
  const TMD5Digest proof = original->EncryptedDigest();
  TDataPassword copy(nullptr);
  copy.Copy(*original);
  // The shared schedule must stay alive for as long as a copy still uses it.
  original.reset();
  EXPECT_TRUE(copy.CompareDigest(proof));
}

// Copying over an object that built its own schedule, and initialising again,
// release the old schedule exactly once (the sanitizer build checks).
TEST(DataPassword, CopyOverOwnedScheduleAndReinitialize) {
  TDataPassword first(nullptr), second(nullptr);
  first.Initialize("one");
  second.Initialize("two");
  second.Copy(first);
  EXPECT_EQ(second.DataSize(), 0);
  EXPECT_TRUE(second.CompareDigest(first.EncryptedDigest()));
  second.Initialize("three");
  EXPECT_EQ(second.DataSize(), BLOWFISH_CONTEXT_SIZE);
  EXPECT_NE(second.Data(), first.Data());
  EXPECT_TRUE(first.CompareDigest(first.EncryptedDigest()));
  // Copying onto itself must change nothing: treated like another source, it would drop its own
  // schedule and report size 0.
  first.Copy(first);
  EXPECT_EQ(first.DataSize(), BLOWFISH_CONTEXT_SIZE);
}

// The schedule is built through the cipher the object was given.
class CountingCipher : public TBlockCipher {
 public:
  void CryptoInit(const void* Key, int32_t KeyLen, void*& OutData, int32_t& Size) override {
    ++FInits;
    EXPECT_EQ(KeyLen, 16);
    EXPECT_EQ(std::memcmp(Key, FExpectedKey, 16), 0);
    BlowfishCryptoInit(Key, KeyLen, OutData, Size);
  }
  void EncryptBlock(void* Data, void* Block) override {
    ++FBlocks;
    BlowfishEncryptBlock(Data, Block);
  }
  void DecryptBlock(void* Data, void* Block) override {
    ++FBlocks;
    BlowfishDecryptBlock(Data, Block);
  }
  void CryptoReset(void* Data) override { BlowfishCryptoReset(Data); }
  uint8_t FExpectedKey[16] = {};
  int FInits = 0;
  int FBlocks = 0;
};

TEST(DataPassword, UsesTheGivenCipherKeyedByTheDigestBytes) {
  // Declared first so that it is destroyed last; both password objects keep referring to it.
  CountingCipher cipher;
  MD5DigestToBytes(MD5DigestOfString("secret"), cipher.FExpectedKey);
  TDataPassword password(nullptr, cipher);
  password.Initialize("secret");
  EXPECT_EQ(cipher.FInits, 1);
  EXPECT_EQ(MD5DigestToHex(password.EncryptedDigest()), "107B18C8346CAF981D2D2EC5975C51EA");
  TDataPassword copy(nullptr);
  copy.Copy(password);
  EXPECT_EQ(&copy.Cipher(), &cipher);
  EXPECT_TRUE(copy.CompareDigest(password.EncryptedDigest()));
  // The 16 digest bytes are two blocks, and they pass through the cipher three times: for the
  // proof in hex, for the proof handed to the copy, and inside the copy's comparison.
  EXPECT_EQ(cipher.FBlocks, 6);
}

}  // namespace
}  // namespace corvane
