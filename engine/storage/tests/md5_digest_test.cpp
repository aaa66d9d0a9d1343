/*
 * Checks the MD5 routines against published digests and against each other. A digest comes either
 * from one call over a string or buffer, or from a TMD5Context that Update feeds piece by piece
 * and Final closes; both ways must give the same four 32-bit words. Those words convert to 16 raw
 * bytes and back, and to upper-case hex, the form the published values take.
 */
#include "engine/storage/md5_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

struct DigestCase {
  const char* Text;
  const char* Hex;
};

// The test suite of RFC 1321, appendix A.5.
const DigestCase kRfc1321Suite[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(MD5Digest, MatchesPublishedSuite) {
  for (const auto& c : kRfc1321Suite) {
    // The quotes keep the empty text visible in a failure message.
    EXPECT_EQ(MD5DigestToHex(MD5DigestOfString(c.Text)), c.Hex) << '"' << c.Text << '"';
  }
}

TEST(MD5Digest, CompressedCopyMarker) {
  EXPECT_EQ(MD5DigestToHex(MD5DigestOfString("CORVANE_COMP")),
            "CFB529061315D3279C99FD4DDB391932");
}

TEST(MD5Digest, WordsAreLittleEndianDigestBytes) {
  const TMD5Digest d = MD5DigestOfString("");
  // The hex form starts D4 1D 8C D9; read low byte first, that is 0xD98C1DD4.
  EXPECT_EQ(d.A, 0xD98C1DD4u);
  EXPECT_EQ(d.D, 0x7E42F8ECu);
  uint8_t bytes[MD5_DIGEST_BYTES];
  MD5DigestToBytes(d, bytes);
  EXPECT_EQ(bytes[0], 0xD4);
  EXPECT_EQ(bytes[15], 0x7E);
  EXPECT_EQ(MD5DigestFromBytes(bytes), d);
}

TEST(MD5Digest, HexIsUpperCaseInByteOrder) {
  const uint8_t bytes[MD5_DIGEST_BYTES] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                           0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  EXPECT_EQ(MD5DigestToHex(MD5DigestFromBytes(bytes)), "0123456789ABCDEFFEDCBA9876543210");
}

TEST(MD5Digest, SameDigestComparesAllWords) {
  const TMD5Digest base = MD5DigestOfString("abc");
  EXPECT_TRUE(SameMD5Digest(base, MD5DigestOfBuffer("abc", 3)));
  // Flips the lowest bit of one word at a time, so a comparison that skips a word fails here.
  for (int word = 0; word < 4; ++word) {
    TMD5Digest other = base;
    (&other.A)[word] ^= 1;
    EXPECT_FALSE(SameMD5Digest(base, other)) << word;
  }
}

// A million 'a' (the long vector of the published suites), fed in uneven runs
// so that runs end inside, at and across the 64-byte block boundaries.
TEST(MD5Digest, IncrementalMillionA) {
  const std::string chunk(1000, 'a');
  TMD5Context context;
  size_t fed = 0;
  // Runs go 1, 2 and so on to 131, then start again at 1. The longest exceeds two 64-byte blocks
  // and still fits the 1000-byte chunk.
  for (size_t run = 1; fed < 1000000; run = run % 131 + 1) {
    const size_t n = std::min(run, 1000000 - fed);
    context.Update(chunk.data(), n);
    fed += n;
  }
  EXPECT_EQ(MD5DigestToHex(context.Final()), "7707D6AE4E027C70EEA2A935C2296F21");
  // Final starts the context over.
  context.Update(nullptr, 0);
  EXPECT_EQ(context.Final(), MD5DigestOfString(""));
}

TEST(MD5Digest, PaddingBoundaryLengthsSplitAnywhere) {
  // MD5 padding adds at least one byte and an 8-byte length: 55 + 9 fills a 64-byte block exactly,
  // while 56 needs another block. 119 and 120 repeat this after one full block.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u}) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = uint8_t(i * 37 + 11);
    const TMD5Digest whole = MD5DigestOfBuffer(data.data(), length);
    for (size_t split = 0; split <= length; ++split) {
      TMD5Context context;
      context.Update(data.data(), split);
      context.Update(data.data() + split, length - split);
      ASSERT_EQ(context.Final(), whole) << length << " split at " << split;
    }
  }
}

}  // namespace
}  // namespace corvane
