/*
 * Builds a key schedule and runs 8-byte blocks through it, chaining each block to the one before.
 * Key setup has to come first, because every transform reads the P and S tables it fills. The
 * chained routines wrap the raw block transforms and move ChainValue on with each call, so blocks
 * must be decrypted in the order they were encrypted, starting from the same chaining value.
 */
#include "engine/storage/blowfish.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/storage/blowfish_tables.h"

namespace corvane {
namespace {

inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Each byte of x picks an entry from its own S-box: 0x01020304 uses S[0][1], S[1][2], S[2][3] and
// S[3][4]. The additions wrap modulo 2^32, and mixing them with XOR makes the grouping
// significant.
inline uint32_t Feistel(const TBlowfishContext& c, uint32_t x) {
  return ((c.S[0][x >> 24] + c.S[1][(x >> 16) & 0xFF]) ^ c.S[2][(x >> 8) & 0xFF]) +
         c.S[3][x & 0xFF];
}

inline TBlowfishContext& ContextOf(void* Data) { return *static_cast<TBlowfishContext*>(Data); }

}  // namespace

void BlowfishEncipher(const TBlowfishContext& Context, uint32_t& Left, uint32_t& Right) {
  uint32_t l = Left, r = Right;
  // Two rounds per pass let l and r trade roles, so no swap is needed; eight passes use P[0] to
  // P[15].
  for (int i = 0; i < BLOWFISH_ROUNDS; i += 2) {
    l ^= Context.P[i];
    r ^= Feistel(Context, l);
    r ^= Context.P[i + 1];
    l ^= Feistel(Context, r);
  }
  // The halves leave crossed over, which lets decipherment run the same structure with P reversed.
  Left = r ^ Context.P[BLOWFISH_ROUNDS + 1];
  Right = l ^ Context.P[BLOWFISH_ROUNDS];
}

void BlowfishDecipher(const TBlowfishContext& Context, uint32_t& Left, uint32_t& Right) {
  uint32_t l = Left, r = Right;
  // i takes 17, 15, ... 3, using P[17] down to P[2]; P[1] and P[0] remain for the final step.
  for (int i = BLOWFISH_ROUNDS + 1; i > 1; i -= 2) {
    l ^= Context.P[i];
    r ^= Feistel(Context, l);
    r ^= Context.P[i - 1];
    l ^= Feistel(Context, r);
  }
  Left = r ^ Context.P[0];
  Right = l ^ Context.P[1];
}

void BlowfishEncipherBlock(const TBlowfishContext& Context, uint8_t* Block) {
  uint32_t l = LoadBE32(Block), r = LoadBE32(Block + 4);
  BlowfishEncipher(Context, l, r);
  StoreBE32(Block, l);
  StoreBE32(Block + 4, r);
}

void BlowfishDecipherBlock(const TBlowfishContext& Context, uint8_t* Block) {
  uint32_t l = LoadBE32(Block), r = LoadBE32(Block + 4);
  BlowfishDecipher(Context, l, r);
  StoreBE32(Block, l);
  StoreBE32(Block + 4, r);
}

void BlowfishKeySetup(TBlowfishContext& Context, const void* Key, int32_t KeyLen,
                      const void* IV) {
  std::memcpy(Context.P, kBlowfishInitialP, sizeof Context.P);
  std::memcpy(Context.S, kBlowfishInitialS, sizeof Context.S);
  if (IV != nullptr)
    std::memcpy(Context.InitialVector, IV, BLOWFISH_BLOCK_SIZE);
  else
    std::memset(Context.InitialVector, 0, BLOWFISH_BLOCK_SIZE);
  std::memcpy(Context.ChainValue, Context.InitialVector, BLOWFISH_BLOCK_SIZE);

  if (KeyLen > 0) {
    const auto* key = static_cast<const uint8_t*>(Key);
    int32_t k = 0;
    for (uint32_t& p : Context.P) {
      uint32_t word = 0;
      for (int b = 0; b < 4; ++b) {
        word = (word << 8) | key[k];
        // The key wraps in mid-word: bytes A B C give the words ABCA, BCAB, CABC. The 18 words
        // take 72 bytes, so key bytes beyond that have no effect.
        if (++k == KeyLen) k = 0;
      }
      p ^= word;
    }
  }

  // l and r carry over from one step to the next, and each encipherment already uses the entries
  // replaced before it. The order, P first and then the S-boxes, is therefore part of the result.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < BLOWFISH_ROUNDS + 2; i += 2) {
    BlowfishEncipher(Context, l, r);
    Context.P[i] = l;
    Context.P[i + 1] = r;
  }
  for (auto& box : Context.S) {
    for (int i = 0; i < 256; i += 2) {
      BlowfishEncipher(Context, l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

void BlowfishCryptoInit(const void* Key, int32_t KeyLen, void*& OutData, int32_t& OutDataBytes) {
  auto* context = static_cast<TBlowfishContext*>(std::calloc(1, sizeof(TBlowfishContext)));
  if (context == nullptr) throw std::bad_alloc();
  BlowfishKeySetup(*context, Key, KeyLen);
  OutData = context;
  OutDataBytes = BLOWFISH_CONTEXT_SIZE;
}

void BlowfishEncryptBlock(void* Data, void* BlockBuffer) {
  TBlowfishContext& context = ContextOf(Data);
  auto* block = static_cast<uint8_t*>(BlockBuffer);
  for (size_t i = 0; i < BLOWFISH_BLOCK_SIZE; ++i) block[i] ^= context.ChainValue[i];
  BlowfishEncipherBlock(context, block);
  std::memcpy(context.ChainValue, block, BLOWFISH_BLOCK_SIZE);
}

void BlowfishDecryptBlock(void* Data, void* BlockBuffer) {
  TBlowfishContext& context = ContextOf(Data);
  auto* block = static_cast<uint8_t*>(BlockBuffer);
  // Decipherment overwrites the block in place, yet its ciphertext is the chaining value for the
  // next block, so it is saved first.
  uint8_t cipher_text[BLOWFISH_BLOCK_SIZE];
  std::memcpy(cipher_text, block, BLOWFISH_BLOCK_SIZE);
  BlowfishDecipherBlock(context, block);
  for (size_t i = 0; i < BLOWFISH_BLOCK_SIZE; ++i) block[i] ^= context.ChainValue[i];
  std::memcpy(context.ChainValue, cipher_text, BLOWFISH_BLOCK_SIZE);
}

// Keeps the key schedule, so a new chain can start without another key setup.
void BlowfishCryptoReset(void* Data) {
  TBlowfishContext& context = ContextOf(Data);
  std::memcpy(context.ChainValue, context.InitialVector, BLOWFISH_BLOCK_SIZE);
}

}  // namespace corvane
