/*
 * Exercises single expression nodes: how the value buffer is sized, what copying and comparing
 * cover, and how a node is written to and read from a flat record. Nodes link to each other by
 * plain pointers, so several cases use nodes on the stack, while whole trees are copied and freed
 * by separate functions. The record cases first write a good record with CopyToBuffer, then change
 * single bytes at computed offsets and expect CopyFromBuffer to return -1.
 */
#include "engine/expression/exp_token.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/expression/exp_token_tree.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "expression_test_support.h"

namespace corvane {
namespace {

TEST(ExpToken, StartsWithZeroedBufferAndEmptyArguments) {
  TExpToken t;
  // The buffer exists before any data size is set, so a new node has 1024 usable bytes although
  // its DataSize is 0.
  EXPECT_EQ(t.ValueBufferSize(), 1024);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(t.Value()[i], 0);
  EXPECT_EQ(t.ArgumentCount(), 0);
  EXPECT_EQ(t.TokenType(), etNULL);
  EXPECT_EQ(t.DataSize(), 0);
}

TEST(ExpToken, ValueBufferFollowsTheResizeRule) {
  TExpToken t;
  t.SetDataSize(2000);
  EXPECT_EQ(t.ValueBufferSize(), 2000);
  for (int i = 0; i < 2000; ++i) t.Value()[i] = uint8_t(i);
  // A size of 1024 or less brings a larger buffer back to 1024 bytes, and the bytes that still fit
  // are kept.
  t.SetDataSize(10);
  ASSERT_EQ(t.ValueBufferSize(), 1024);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(t.Value()[i], uint8_t(i));
  t.SetDataSize(3000);
  EXPECT_EQ(t.ValueBufferSize(), 3000);
  EXPECT_EQ(t.Value()[2500], 0);  // growth zero-fills
  t.SetDataSize(1500);
  EXPECT_EQ(t.ValueBufferSize(), 3000);  // never shrinks above 1024
  // An explicit size of zero gives the buffer up entirely, unlike a new node, which reports size 0
  // but holds 1024 bytes.
  t.SetDataSize(0);
  EXPECT_EQ(t.ValueBufferSize(), 0);
}

TEST(ExpToken, SetArgumentGrowsTheListWithEmptyEntries) {
  TExpToken t, a;
  // Setting index 3 makes the list four entries long, with null in the gaps. Reading index 4, past
  // the end, gives null as well.
  t.SetArgumentExpToken(3, &a);
  ASSERT_EQ(t.ArgumentCount(), 4);
  EXPECT_EQ(t.GetArgumentExpToken(0), nullptr);
  EXPECT_EQ(t.GetArgumentExpToken(2), nullptr);
  EXPECT_EQ(t.GetArgumentExpToken(3), &a);
  EXPECT_EQ(t.GetArgumentExpToken(4), nullptr);
}

TEST(ExpToken, CopySharesLinksButNotPositions) {
  // Both source and copy end up pointing at left, which lives on the stack. This works because a
  // node does not free the nodes it links to.
  TExpToken left, source, copy;
  source.SetTokenType(etBINARY);
  source.SetTokenLiteral("=");
  source.SetLeftExpToken(&left);
  source.SetArgumentExpToken(0, &left);
  source.SetLine(3);
  source.SetColumn(9);
  source.SetDataSize(5000);
  source.Value()[4999] = 7;
  copy.Copy(source);
  EXPECT_EQ(copy.LeftExpToken(), &left);
  EXPECT_EQ(copy.GetArgumentExpToken(0), &left);
  EXPECT_EQ(copy.TokenLiteral(), "=");
  EXPECT_EQ(copy.Line(), 0);
  EXPECT_EQ(copy.Column(), 0);
  EXPECT_EQ(copy.ValueBufferSize(), 5000);
  EXPECT_EQ(copy.Value()[4999], 7);
  // The copy's line and column are 0 while the source has 3 and 9, so equality here shows that
  // Compare ignores positions.
  EXPECT_TRUE(copy.Compare(source));
}

TEST(ExpToken, NullConstantsWithDifferentLeftoverBytesDiffer) {
  TExpToken a, b;
  for (TExpToken* t : {&a, &b}) {
    t->SetTokenType(etCONST);
    t->SetDataType(dtInteger);
    t->SetDataSize(4);
    t->SetIsNull(true);
  }
  EXPECT_TRUE(a.Compare(b));
  // Byte 1 lies within the 4 data bytes. The null flag does not stop Compare from looking at them,
  // so leftover bytes must be cleared where two nulls should match.
  b.Value()[1] = 9;
  EXPECT_FALSE(a.Compare(b));
  // Field nodes compare by name ignoring case, not by value bytes.
  TExpToken f, g;
  f.SetTokenType(etFIELD);
  g.SetTokenType(etFIELD);
  f.SetFieldName("Name");
  g.SetFieldName("NAME");
  g.Value()[0] = 1;
  EXPECT_TRUE(f.Compare(g));
}

TEST(ExpToken, PackOfTheParsedConstantFiveIs116Bytes) {
  TExpTokenTreePtr five = testing::Parse("5");
  EXPECT_EQ(five->GetTotalPackSize(), 116);
  std::vector<uint8_t> buffer;
  // CopyToBuffer returns the position after the record, which equals the record's size only
  // because writing started at 0.
  EXPECT_EQ(five->CopyToBuffer(buffer, 0), 116);
  EXPECT_EQ(buffer.size(), 116u);

  TExpToken back;
  ASSERT_EQ(back.CopyFromBuffer(buffer.data(), int32_t(buffer.size()), 0), 116);
  EXPECT_TRUE(back.Compare(*five));
  EXPECT_EQ(back.TokenLiteral(), "5");
  int32_t v = 0;
  std::memcpy(&v, back.Value(), 4);
  EXPECT_EQ(v, 5);
}

TEST(ExpToken, PackWritesEmptyTextsAndNullValueBytes) {
  TExpToken t;
  t.SetTokenType(etCONST);
  t.SetIsNull(true);
  t.SetDataType(dtInteger);
  t.SetDataSize(4);
  std::vector<uint8_t> buffer(8, 0xEE);  // the record goes after these bytes
  const int32_t end = t.CopyToBuffer(buffer, 8);
  EXPECT_EQ(end, 8 + t.GetTotalPackSize());
  EXPECT_EQ(buffer[0], 0xEE);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(buffer[i], 0) << "literal length";
  // literal(4) type(5) operator(5) level(5), then the field name's length.
  for (int i = 8 + 19; i < 8 + 23; ++i) EXPECT_EQ(buffer[i], 0) << "field name length";
  // field number (4 + 2), data size (4 + 4), then the value item of 4 bytes.
  EXPECT_EQ(buffer[8 + 23 + 6 + 8], 4);
}

TEST(ExpToken, MalformedPackRecordsAreRejected) {
  TExpTokenTreePtr node = testing::Parse("'abc'");
  std::vector<uint8_t> good;
  const int32_t size = node->CopyToBuffer(good, 0);
  // Each case overwrites one byte at Offset and passes Length as the buffer size. Offset and Byte
  // both zero mean the record stays intact, and just its length is cut.
  struct TCase {
    const char* Name;
    size_t Offset;
    uint8_t Byte;
    int32_t Length;
  };
  // A 4-byte length precedes the 5 characters of the literal, quotes included, so the type item
  // starts at 9. Its own length comes first, which puts the type byte at 13.
  const size_t literal = 4 + 5;   // "'abc'"
  const size_t type_item = literal;
  const TCase cases[] = {
      {"truncated", 0, 0, size - 1},
      {"type item wider than one byte", type_item, 2, size},
      {"literal longer than the buffer", 0, 0xFF, size},
      {"unknown token type", type_item + 4, 99, size},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.Offset || c.Byte) bad[c.Offset] = c.Byte;
    TExpToken t;
    EXPECT_EQ(t.CopyFromBuffer(bad.data(), c.Length, 0), -1) << c.Name;
  }
  // A value item that disagrees with the announced data size.
  TExpToken t;
  std::vector<uint8_t> bad = good;
  // Works out to 9 + 15 + 4 + 6 = 34, so the announced size itself is at 38. The true size is 4,
  // for abc and its terminating zero.
  const size_t size_item = literal + 3 * 5 + 4 + 6;  // after the field name and number
  bad[size_item + 4] = 3;  // announces 3 bytes, the value item holds 4
  EXPECT_EQ(t.CopyFromBuffer(bad.data(), size, 0), -1);
  // An argument count that cannot fit the rest of the buffer.
  bad = good;
  // Gives a count of at least 2130706432, which is still positive, so a test for negative counts
  // would not catch it.
  bad[size_t(size) - 9] = 0x7F;  // high byte of the count
  EXPECT_EQ(t.CopyFromBuffer(bad.data(), size, 0), -1);
  // Reuses the node that has just failed twice, showing that a rejected record does not spoil it
  // for a good one.
  EXPECT_EQ(t.CopyFromBuffer(good.data(), size, 0), size);
  EXPECT_EQ(t.StringValue(), "abc");
}

TEST(ExpToken, LongStringsReachCustomFunctionsAsMemoReferences) {
  TExpToken t;
  t.SetDataType(dtString);
  t.SetStringValue(std::string(600, 'x'));
  EXPECT_EQ(t.ParamDataType(), dtBlob);
  EXPECT_EQ(t.ParamSubType(), stMemo);
  EXPECT_EQ(t.ParamDataSize(), TExpToken::kParamBlobRefSize);
  uint8_t ref[TExpToken::kParamBlobRefSize];
  t.CopyParamValue(ref);
  int32_t length = 0;
  const uint8_t* address = nullptr;
  // The reference is a 4-byte length followed directly by an address. memcpy is used because the
  // address at offset 4 may be misaligned. It points into the node's own buffer, so it holds only
  // while that buffer stays in place.
  std::memcpy(&length, ref, 4);
  std::memcpy(&address, ref + 4, sizeof(address));
  EXPECT_EQ(length, 601);
  EXPECT_EQ(address, t.Value());

  TExpToken s;
  s.SetDataType(dtString);
  s.SetStringValue("ab");
  EXPECT_EQ(s.ParamDataType(), dtString);
  EXPECT_EQ(s.ParamDataSize(), 3);
}

TEST(ExpTokenTree, CopyIsDeepAndFreeClearsTheReference) {
  TExpTokenTreePtr tree = testing::Parse("IF(a > 1 THEN LEFT(b FOR 2) ELSE c)");
  TExpToken* copy = CopyExpTokenTree(tree.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ArgumentCount(), 3);
  EXPECT_NE(copy->GetArgumentExpToken(0), tree->GetArgumentExpToken(0));
  EXPECT_NE(copy->GetArgumentExpToken(0)->LeftExpToken(), tree->GetArgumentExpToken(0)->LeftExpToken());
  EXPECT_EQ(copy->GetArgumentExpToken(0)->LeftExpToken()->FieldName(), "a");
  // A tree copy keeps source positions, whereas TExpToken::Copy leaves them at zero.
  EXPECT_EQ(copy->GetArgumentExpToken(1)->Column(), tree->GetArgumentExpToken(1)->Column());
  FreeExpTokenTree(copy);
  EXPECT_EQ(copy, nullptr);
  FreeExpTokenTree(copy);  // nothing happens for an absent tree
  EXPECT_EQ(CopyExpTokenTree(nullptr), nullptr);
}

}  // namespace
}  // namespace corvane
