/*
 * Checks the Blowfish routines against published vectors and then the TBlockCipher layer that
 * applies them to whole buffers. Key setup fills a context; the Encipher and Decipher calls work
 * on one 8-byte block alone, while the Encrypt and Decrypt calls also use and update the chain
 * value kept in that context. A run of chained blocks therefore has to end with a reset before the
 * context serves the next run.
 */
#include "engine/storage/blowfish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/block_cipher.h"

namespace corvane {
namespace {

// Takes two digits a byte; an odd last digit is dropped, and stoul throws on a pair with no
// leading hex digit.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Gives upper-case digits, high half first, because the results are compared as text with the
// vectors.
std::string ToHex(const uint8_t* bytes, size_t count) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

struct EcbCase {
  const char* Key;
  const char* Plain;
  const char* Cipher;
};

// The published Blowfish ECB test vectors (8-byte keys).
const EcbCase kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(Blowfish, PublishedEcbVectors) {
  // One context serves all vectors, so each key setup must fully replace the schedule left by the
  // key before.
  TBlowfishContext context;
  for (const auto& c : kEcbVectors) {
    const auto key = FromHex(c.Key);
    BlowfishKeySetup(context, key.data(), int32_t(key.size()));
    auto block = FromHex(c.Plain);
    BlowfishEncipherBlock(context, block.data());
    EXPECT_EQ(ToHex(block.data(), 8), c.Cipher) << "key " << c.Key;
    // The block still holds the cipher text, so this undoes the call above in place.
    BlowfishDecipherBlock(context, block.data());
    EXPECT_EQ(ToHex(block.data(), 8), c.Plain) << "key " << c.Key;
  }
}

// The published CBC vector: a 16-byte key, an initial vector and the text
// "7654321 Now is the time for " with its terminator, zero-padded to 32 bytes.
TEST(Blowfish, PublishedCbcVector) {
  const auto key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
  const auto iv = FromHex("FEDCBA9876543210");
  TBlowfishContext context;
  BlowfishKeySetup(context, key.data(), int32_t(key.size()), iv.data());
  uint8_t data[32] = {};
  // 28 characters and the terminator; the last 3 of the 32 bytes stay zero, which fills four
  // blocks.
  std::memcpy(data, "7654321 Now is the time for ", 29);
  for (size_t i = 0; i < sizeof data; i += 8) BlowfishEncryptBlock(&context, data + i);
  EXPECT_EQ(ToHex(data, 32),
            "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
  // Puts the chain back to the initial vector. Without it the first block would be combined with
  // the last cipher block and come out wrong.
  BlowfishCryptoReset(&context);
  for (size_t i = 0; i < sizeof data; i += 8) BlowfishDecryptBlock(&context, data + i);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data)), "7654321 Now is the time for ");
}

TEST(Blowfish, KeyBytesCycleOverThePArray) {
  // A key and the same key repeated schedule identically.
  const uint8_t key[5] = {1, 2, 3, 4, 5};
  // The schedule takes key bytes in a circle: after 5 it goes on with 1, which is the same byte
  // stream as the 10-byte key gives.
  const uint8_t twice[10] = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5};
  TBlowfishContext a, b;
  BlowfishKeySetup(a, key, 5);
  BlowfishKeySetup(b, twice, 10);
  EXPECT_EQ(std::memcmp(a.P, b.P, sizeof a.P), 0);
  EXPECT_EQ(std::memcmp(a.S, b.S, sizeof a.S), 0);
}

TEST(Blowfish, CryptoInitGivesZeroVectorContext) {
  void* data = nullptr;
  int32_t size = 0;
  const uint8_t key[16] = {7};
  BlowfishCryptoInit(key, 16, data, size);
  ASSERT_NE(data, nullptr);
  // 18 words of P (72 bytes), four S tables of 256 words (4096) and two 8-byte vectors: 72 + 4096
  // + 16 = 4184.
  EXPECT_EQ(size, 4184);
  const auto& context = *static_cast<const TBlowfishContext*>(data);
  const uint8_t zero[8] = {};
  EXPECT_EQ(std::memcmp(context.InitialVector, zero, 8), 0);
  EXPECT_EQ(std::memcmp(context.ChainValue, zero, 8), 0);
  // The first CBC block from a zero vector is the plain ECB encipherment.
  uint8_t cbc[8] = {1, 2, 3, 4, 5, 6, 7, 8}, ecb[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BlowfishEncryptBlock(data, cbc);
  BlowfishEncipherBlock(context, ecb);
  EXPECT_EQ(std::memcmp(cbc, ecb, 8), 0);
  // The cipher block becomes the chain value for the next block.
  EXPECT_EQ(std::memcmp(context.ChainValue, cbc, 8), 0);
  BlowfishCryptoReset(data);
  EXPECT_EQ(std::memcmp(context.ChainValue, zero, 8), 0);
  // The context was allocated by the init call and belongs to the caller, who releases it with
  // free.
  std::free(data);
}

// Gives each test its own keyed context from the default cipher. Tests that cast FData to
// TBlowfishContext, or hand it to another cipher, rely on that default being Blowfish.
class BlockCipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const uint8_t key[16] = {0x42, 0x13};
    DefaultBlockCipher().CryptoInit(key, 16, FData, FSize);
  }
  void TearDown() override { std::free(FData); }

  void* FData = nullptr;
  int32_t FSize = 0;
};

TEST_F(BlockCipherTest, WholeBlocksOnlyAndEveryCallAFreshChain) {
  TBlockCipher& cipher = DefaultBlockCipher();
  struct Case {
    size_t Size;
    // Size rounded down to a multiple of 8: of 20 bytes, 16 are enciphered and the last 4 stay as
    // they were.
    size_t Changed;
  };
  for (const Case c : {Case{0, 0}, Case{7, 0}, Case{12, 8}, Case{16, 16}, Case{20, 16}}) {
    std::vector<uint8_t> plain(c.Size);
    for (size_t i = 0; i < c.Size; ++i) plain[i] = uint8_t(i + 1);
    std::vector<uint8_t> first = plain, second = plain;
    cipher.Encrypt(FData, first.data(), int64_t(c.Size));
    cipher.Encrypt(FData, second.data(), int64_t(c.Size));
    // Equal results show that the first call left no chain behind for the second.
    EXPECT_EQ(first, second) << c.Size;
    for (size_t i = 0; i < c.Changed; i += 8) {
      EXPECT_NE(std::memcmp(&first[i], &plain[i], 8), 0) << c.Size;
    }
    EXPECT_TRUE(std::equal(first.begin() + c.Changed, first.end(), plain.begin() + c.Changed))
        << c.Size;
    cipher.Decrypt(FData, first.data(), int64_t(c.Size));
    EXPECT_EQ(first, plain) << c.Size;
  }
}

TEST_F(BlockCipherTest, ChainedBlocksDifferForEqualPlainBlocks) {
  // Both blocks are zero; the second is combined with the first cipher block, so equal input gives
  // different output.
  uint8_t data[16] = {};
  DefaultBlockCipher().Encrypt(FData, data, 16);
  EXPECT_NE(std::memcmp(data, data + 8, 8), 0);
}

// A cipher whose block routine fails on the second block: the chain is
// still reset afterwards.
class FailingCipher : public TBlockCipher {
 public:
  void CryptoInit(const void* Key, int32_t KeyLen, void*& OutData, int32_t& Size) override {
    BlowfishCryptoInit(Key, KeyLen, OutData, Size);
  }
  void EncryptBlock(void* Data, void* Block) override {
    // Throws on the second block this object sees; the count is never set back, so each test needs
    // a new object.
    if (++FBlocks == 2) throw std::runtime_error("block failed");
    BlowfishEncryptBlock(Data, Block);
  }
  void DecryptBlock(void* Data, void* Block) override { BlowfishDecryptBlock(Data, Block); }
  void CryptoReset(void* Data) override {
    ++FResets;
    BlowfishCryptoReset(Data);
  }
  int FBlocks = 0;
  int FResets = 0;
};

TEST_F(BlockCipherTest, FailingBlockStillResetsTheChain) {
  FailingCipher cipher;
  // Three blocks: the first is enciphered and moves the chain, the second throws, the third is not
  // reached.
  uint8_t data[24] = {};
  EXPECT_THROW(cipher.Encrypt(FData, data, 24), std::runtime_error);
  EXPECT_EQ(cipher.FResets, 1);
  const auto& context = *static_cast<const TBlowfishContext*>(FData);
  EXPECT_EQ(std::memcmp(context.ChainValue, context.InitialVector, 8), 0);
}

}  // namespace
}  // namespace corvane
