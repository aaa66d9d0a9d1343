/*
 * Checks that values turned into index keys sort correctly as plain unsigned bytes, and that the
 * field helpers agree on sizes and accepted texts. The simple encoders write into a caller's
 * buffer, which Encode wraps. FieldValueToKey works one level up: it picks the encoding from a
 * TFieldDefinition and writes behind a flag byte that the caller owns. The last test sorts whole
 * keys through the comparer each one points to.
 */
#include "engine/storage/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/storage/bcd.h"
#include "engine/storage/date_time.h"
#include "engine/storage/field_value.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/numbers.h"

namespace corvane {
namespace {

using Bytes = std::vector<uint8_t>;

template <size_t N, typename F>
Bytes Encode(F encode) {
  Bytes out(N);
  encode(out.data());
  return out;
}

// Signed integers are stored high byte first with the sign bit flipped, so -1 (FF FF FF FF)
// becomes 7F FF FF FF and sorts below 0 (80 00 00 00). Unsigned words need no flip. Positive
// floats get the sign bit set, while negative ones have all bits inverted: -1.0 starts with BF F0
// and its key with 40 0F. Both zeros share one key. The date is day 738886 (0x0B4646), counting 1
// January of year 1 as day 1.
TEST(KeyEncoding, ExamplesByteForByte) {
  struct Case {
    const char* what;
    Bytes got, want;
  } cases[] = {
      {"int 1", Encode<4>([](uint8_t* d) { IntegerToKey(1, d); }), {0x80, 0, 0, 1}},
      {"int 0", Encode<4>([](uint8_t* d) { IntegerToKey(0, d); }), {0x80, 0, 0, 0}},
      {"int -1", Encode<4>([](uint8_t* d) { IntegerToKey(-1, d); }), {0x7F, 0xFF, 0xFF, 0xFF}},
      {"smallint -2", Encode<2>([](uint8_t* d) { SmallIntToKey(-2, d); }), {0x7F, 0xFE}},
      {"word 258", Encode<2>([](uint8_t* d) { WordToKey(258, d); }), {0x01, 0x02}},
      {"float 1", Encode<8>([](uint8_t* d) { FloatToKey(1.0, d); }), {0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"float -1", Encode<8>([](uint8_t* d) { FloatToKey(-1.0, d); }),
       {0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"float 0", Encode<8>([](uint8_t* d) { FloatToKey(0.0, d); }), {0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"float -0", Encode<8>([](uint8_t* d) { FloatToKey(-0.0, d); }), {0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"date 2024-01-01", Encode<4>([](uint8_t* d) { IntegerToKey(DateToDayNumber(2024, 1, 1), d); }),
       {0x80, 0x0B, 0x46, 0x46}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(KeyEncoding, SignedEncodersSortAsUnsignedBytes) {
  // Currency is scaled by 10000 for its four decimal places. The vectors compare byte by byte as
  // unsigned values, which is the order memcmp gives for keys of one length.
  const std::vector<std::function<Bytes(int)>> encoders = {
      [](int v) { return Encode<4>([v](uint8_t* d) { IntegerToKey(v, d); }); },
      [](int v) { return Encode<2>([v](uint8_t* d) { SmallIntToKey(static_cast<int16_t>(v), d); }); },
      [](int v) { return Encode<8>([v](uint8_t* d) { LargeIntToKey(v, d); }); },
      [](int v) { return Encode<8>([v](uint8_t* d) { CurrencyToKey(v * 10000LL, d); }); },
  };
  for (const auto& encode : encoders) {
    EXPECT_LT(encode(-1), encode(0));
    EXPECT_LT(encode(0), encode(1));
    EXPECT_LT(encode(-32768), encode(-1));
  }
  const double values[] = {-2.0, -1.0, -0.0, 0.0, 1.0};
  for (size_t i = 0; i + 1 < std::size(values); ++i) {
    const Bytes a = Encode<8>([&](uint8_t* d) { FloatToKey(values[i], d); });
    const Bytes b = Encode<8>([&](uint8_t* d) { FloatToKey(values[i + 1], d); });
    // -0.0 == 0.0 holds in C++, so this pair must produce identical bytes.
    if (values[i] == values[i + 1])
      EXPECT_EQ(a, b);
    else
      EXPECT_LT(a, b) << values[i];
  }
}

TFieldDefinition Field(uint8_t type, uint16_t length = 0, uint8_t sub_type = 0) {
  TFieldDefinition f;
  f.DataType = type;
  f.SubType = sub_type;
  f.Length = length;
  // Runs last because the data size depends on the type, subtype and length set above.
  SetFieldDataSize(f);
  return f;
}

TEST(KeyEncoding, FieldValuesGoAfterTheFlagByte) {
  const TFieldDefinition text = Field(dtString, 10);
  uint8_t value[11] = {'a', 'b', 'c', 0};
  Bytes key(1 + FieldKeySize(text), 0);
  key[0] = 0xAA;  // the caller's flag byte stays untouched
  FieldValueToKey(text, value, key.data(), 0, true);
  EXPECT_EQ(key, (Bytes{0xAA, 'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0}));

  // A value without its NUL stays inside the field and keeps a NUL at the end.
  std::memset(value, 'z', sizeof value);
  std::fill(key.begin(), key.end(), 0);
  FieldValueToKey(text, value, key.data(), 0, false);
  EXPECT_EQ(key.back(), 0);
  EXPECT_EQ(key[10], 'z');

  const TFieldDefinition bcd = Field(dtBCD);
  uint8_t packed[34];
  CurrencyToEngineBCD(4, packed, 125000);  // 12.5
  Bytes bcd_key(9, 0);
  FieldValueToKey(bcd, packed, bcd_key.data(), 0, false);
  // 12.5 scaled by 10000 is 125000, or 0x01E848, written as a currency key after the flag byte.
  EXPECT_EQ(bcd_key, (Bytes{0, 0x80, 0, 0, 0, 0, 0x01, 0xE8, 0x48}));

  const TFieldDefinition word = Field(dtBoolean);
  uint8_t flag[2] = {1, 0};
  Bytes bool_key(3, 0);
  FieldValueToKey(word, flag, bool_key.data(), 0, false);
  EXPECT_EQ(bool_key, (Bytes{0, 0, 1}));
}

TEST(KeyEncoding, BcdKeysRoundToFourDecimals) {
  const TFieldDefinition bcd = Field(dtBCD);
  auto key_of = [&](const uint8_t* packed) {
    Bytes key(9, 0);
    FieldValueToKey(bcd, packed, key.data(), 0, false);
    return Bytes(key.begin() + 1, key.end());
  };
  Bytes want(8);
  // 1.23456 as a packed decimal of precision 6 with 5 places.
  uint8_t packed[34] = {6, 5, 0x12, 0x34, 0x56};
  CurrencyToKey(12346, want.data());
  EXPECT_EQ(key_of(packed), want);
  packed[1] |= 0x80;
  CurrencyToKey(-12346, want.data());
  EXPECT_EQ(key_of(packed), want);
  // A precision of 0 reads as zero, whatever the sign bit and digits still hold.
  packed[0] = 0;
  CurrencyToKey(0, want.data());
  EXPECT_EQ(key_of(packed), want);

  // A damaged value (a digit above 9) sorts at the end of its sign.
  uint8_t damaged[34] = {2, 0, 0x1F};
  CurrencyToKey(MaxCurrency, want.data());
  EXPECT_EQ(key_of(damaged), want);
  damaged[1] = 0x80;
  CurrencyToKey(MinCurrency, want.data());
  EXPECT_EQ(key_of(damaged), want);
}

TEST(FieldValue, DataSizesAndKeySizes) {
  // A string adds one byte for its NUL, so length 20 gives 21, or 2 * 20 + 1 = 41 when wide. BCD
  // takes 34 bytes as a value but 8 in the key, where it is stored as currency.
  struct Case {
    uint8_t type, sub_type;
    uint16_t length, data_size, key_size;
  } cases[] = {
      {dtString, 0, 20, 21, 21},   {dtString, stWideChar, 20, 41, 41}, {dtBytes, 0, 16, 16, 16},
      {dtBCD, 0, 0, 34, 8},        {dtDate, 0, 0, 4, 4},               {dtBlob, stMemo, 0, 8, 8},
      {dtBoolean, 0, 0, 2, 2},     {dtTimeStamp, 0, 0, 8, 8},          {dtVarBytes, 0, 30, 30, 30},
  };
  for (const Case& c : cases) {
    const TFieldDefinition f = Field(c.type, c.length, c.sub_type);
    EXPECT_EQ(f.DataSize, c.data_size) << int(c.type);
    EXPECT_EQ(FieldKeySize(f), c.key_size) << int(c.type);
  }
  EXPECT_EQ(DataTypeValueSize(dtString, stWideChar), 256u);
  EXPECT_EQ(DataTypeValueSize(dtString, stGUID), 39u);
  EXPECT_EQ(DataTypeValueSize(dtString, 0), 513u);
  EXPECT_EQ(DataTypeValueSize(dtBCD, 0), 34u);
  EXPECT_EQ(DataTypeValueSize(13, 0), 0u);
}

TEST(FieldValue, ConstantTexts) {
  // Range limits are tried right at the edge: 2147483647 passes as an integer and 2147483648 does
  // not.
  struct Case {
    const char* text;
    uint8_t type;
    bool valid;
  } cases[] = {
      {"", dtBlob, true},           {"x", dtBlob, false},             {"current_date", dtDate, true},
      {"current_date", dtTimeStamp, true}, {"current_date", dtTime, false}, {"CURRENT_TIME", dtTime, true},
      {"2024-02-29", dtDate, true}, {"2023-02-29", dtDate, false},    {"true", dtBoolean, true},
      {"yes", dtBoolean, false},    {"-32768", dtSmallInt, true},     {"32768", dtSmallInt, false},
      {"65535", dtWord, true},      {"-1", dtWord, false},            {"2147483647", dtInteger, true},
      {"2147483648", dtInteger, false}, {"9223372036854775807", dtLargeInt, true},
      {"12.5", dtFloat, true},      {"12,5", dtFloat, false},         {"12.5", dtBCD, true},
      {"14:05:09.5", dtTime, true}, {"1:2:3.4 pm", dtTime, true},     {"25:00", dtTime, false},
      {"2024-03-05 14:05", dtTimeStamp, true}, {"anything", dtString, true}, {"anything", 13, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidFieldValueText(c.text, c.type), c.valid) << c.text << " type " << int(c.type);
}

class ByteComparer : public TKeyImageComparer {
 public:
  int CompareKeys(const uint8_t* a, const uint8_t* b, uint32_t length) const override {
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    const int r = std::memcmp(a, b, length);
    return (r > 0) - (r < 0);
  }
  uint32_t FullKeySize() const override { return 4; }
};

TEST(KeyEncoding, CollectedKeysSortWithTheirCursorsComparison) {
  ByteComparer cursor;
  std::vector<TCollectedKey> keys(3);
  const int values[] = {5, -3, 0};
  for (size_t i = 0; i < keys.size(); ++i) {
    IntegerToKey(values[i], keys[i].Key.data());
    // Marks each key's starting place, so the expected order 1, 2, 0 reads as the values -3, 0, 5.
    keys[i].Key[10] = static_cast<uint8_t>(i);  // beyond the key size: ignored
    keys[i].Cursor = &cursor;
  }
  std::sort(keys.begin(), keys.end(),
            [](const TCollectedKey& a, const TCollectedKey& b) { return CompareCursorKeys(a, b) < 0; });
  EXPECT_EQ(keys[0].Key[10], 1);
  EXPECT_EQ(keys[1].Key[10], 2);
  EXPECT_EQ(keys[2].Key[10], 0);
}

}  // namespace
}  // namespace corvane
