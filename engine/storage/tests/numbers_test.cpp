/*
 * Tests the small numeric helpers and the packed-decimal form of currency values. A currency is an
 * integer count of ten-thousandths, so 25000 is 2.5, and halves round away from zero. The packed
 * form has a precision byte, a byte with the decimal places and the sign in bit 0x80, then two
 * digits per byte, high nibble first. CurrencyToEngineBCD writes it and EngineBCDToCurrency reads
 * it back; both throw EConvertError on what they cannot convert, where TryEngineBCDToCurrency
 * returns false.
 */
#include "engine/storage/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/storage/bcd.h"
#include "engine/storage/convert_error.h"

namespace corvane {
namespace {

TEST(Numbers, IdentifiersWrapAndNegationNeverOverflows) {
  // The sequence restarts at 1 after the largest value and from a negative one, so 0 is not handed
  // out.
  EXPECT_EQ(NextWrappedID(2147483647), 1);
  EXPECT_EQ(NextWrappedID(0), 1);
  EXPECT_EQ(NextWrappedID(41), 42);
  EXPECT_EQ(NextWrappedID(-5), 1);
  EXPECT_EQ(NegateInteger(5), -5);
  // The smallest integer has no positive counterpart and comes back unchanged.
  EXPECT_EQ(NegateInteger(MinInteger), MinInteger);
  EXPECT_EQ(RoundUpToMultiple(30, 8), 32);
  EXPECT_EQ(RoundUpToMultiple(32, 8), 32);
  EXPECT_EQ(RoundUpToMultiple(0, 8), 0);
}

TEST(Numbers, RoundAndTruncateFloats) {
  struct {
    int Decimals;
    double X, Rounded, Truncated;
  } cases[] = {
      {1, -2.25, -2.3, -2.2}, {1, -2.29, -2.3, -2.2}, {1, 2.25, 2.3, 2.2}, {0, 0.5, 1, 0},
      {2, 0, 0, 0},           {25, 1.5, 1.5, 1.5},     {-3, 7.6, 8, 7},     {2, 1e300, 1e300, 1e300},
  };
  // Negative decimals act as 0, so 7.6 with -3 gives 8 and 7. Truncation goes toward zero: -2.29
  // becomes -2.2.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(RoundFloat(c.Decimals, c.X), c.Rounded) << c.X;
    EXPECT_DOUBLE_EQ(TruncateFloat(c.Decimals, c.X), c.Truncated) << c.X;
  }
  EXPECT_TRUE(std::isnan(RoundFloat(2, std::nan(""))));
}

TEST(Numbers, RoundAndTruncateCurrency) {
  EXPECT_EQ(RoundCurrency(0, 25000), 30000);   // 2.5 -> 3
  EXPECT_EQ(RoundCurrency(0, -25000), -30000);
  EXPECT_EQ(RoundCurrency(2, 12345), 12300);
  EXPECT_EQ(RoundCurrency(2, 12350), 12400);
  // Only four places are stored, so asking for nine changes nothing.
  EXPECT_EQ(RoundCurrency(9, 12345), 12345);
  EXPECT_EQ(TruncateCurrency(0, -29999), -20000);
  EXPECT_EQ(TruncateCurrency(1, 12999), 12000);
  // At both extremes the fraction is dropped toward zero, because a step away from zero would
  // leave the range.
  EXPECT_EQ(RoundCurrency(0, MaxCurrency), MaxCurrency - MaxCurrency % 10000);
  EXPECT_EQ(RoundCurrency(0, MinCurrency), MinCurrency - MinCurrency % 10000);
}

TEST(Numbers, BitSetsUseBitNModulo32) {
  uint32_t set = 0;
  ChangeBitInSet(set, 3, true);
  ChangeBitInSet(set, 35, true);
  // 35 modulo 32 is 3, so both calls set the same bit, 1 << 3.
  EXPECT_EQ(set, 8u);
  EXPECT_TRUE(IsBitInSet(set, 67));
  ChangeBitInSet(set, 3, false);
  EXPECT_FALSE(IsBitInSet(set, 3));
  ChangeBitInSet(set, 31, true);
  EXPECT_TRUE(IsBitInSet(set, -1));
}

TEST(Numbers, TablesOrderByLockIDWithUnlockedFirst) {
  uint32_t one = 1, two = 2;
  EXPECT_EQ(CompareTablesByLockID(&one, &two), -1);
  EXPECT_EQ(CompareTablesByLockID(&two, &one), 1);
  EXPECT_EQ(CompareTablesByLockID(&one, &one), 0);
  // A null pointer stands for an unlocked table; two of them tie, as sorting requires.
  EXPECT_EQ(CompareTablesByLockID(nullptr, &one), -1);
  EXPECT_EQ(CompareTablesByLockID(&one, nullptr), 1);
  EXPECT_EQ(CompareTablesByLockID(nullptr, nullptr), 0);
}

TEST(Numbers, IntegerText) {
  EXPECT_EQ(IntToAnsiText(-12), "-12");
  EXPECT_EQ(Int64ToAnsiText(MinLargeInt), "-9223372036854775808");
  EXPECT_EQ(AnsiTextToInt(" 42"), 42);
  try {
    AnsiTextToInt("4x2");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'4x2' is not a valid integer value");
  }
  // One above the 32-bit maximum: refused, not wrapped.
  EXPECT_THROW(AnsiTextToInt("2147483648"), EConvertError);
}

TEST(EngineBCD, WritesPrecision32AndReadsBack) {
  uint8_t bcd[ENGINE_BCD_SIZE];
  CurrencyToEngineBCD(2, bcd, 125000);  // 12.5
  EXPECT_EQ(bcd[0], 32);
  EXPECT_EQ(bcd[1], 2);
  // 30 integer digits ...0012, then 50.
  for (int i = 2; i < 16; ++i) EXPECT_EQ(bcd[i], 0) << i;
  // Precision 32 with 2 places leaves 30 integer digits in bytes 2 to 16, so 12 ends at byte 16
  // and the places start at byte 17.
  EXPECT_EQ(bcd[16], 0x12);
  EXPECT_EQ(bcd[17], 0x50);
  for (int i = 18; i < 34; ++i) EXPECT_EQ(bcd[i], 0);
  EXPECT_EQ(EngineBCDToCurrency(bcd), 125000);

  struct {
    int Decimals;
    TCurrency In, Out;
  } cases[] = {
      {4, -12345678, -12345678}, {0, 25000, 30000}, {0, -25000, -30000}, {6, 10001, 10001},
      {4, MaxCurrency, MaxCurrency}, {4, MinCurrency, MinCurrency}, {2, 0, 0}, {17, 1, 1},
  };
  for (const auto& c : cases) {
    CurrencyToEngineBCD(c.Decimals, bcd, c.In);
    EXPECT_EQ(EngineBCDToCurrency(bcd), c.Out) << c.In << " with " << c.Decimals;
    EXPECT_EQ((bcd[1] & 0x80) != 0, c.Out < 0);
  }
  // 20 places leave 32 - 20 = 12 integer digits, too few for the largest currency.
  EXPECT_THROW(CurrencyToEngineBCD(20, bcd, MaxCurrency), EConvertError);
}

TEST(EngineBCD, ReadsOtherScalesAndRefusesDamage) {
  uint8_t bcd[ENGINE_BCD_SIZE] = {};
  EXPECT_EQ(EngineBCDToCurrency(bcd), 0);  // precision 0
  // 6 digits 123456 with 5 places: 1.23456 -> 1.2346
  bcd[0] = 6;
  bcd[1] = 5 | 0x80;
  bcd[2] = 0x12;
  bcd[3] = 0x34;
  bcd[4] = 0x56;
  EXPECT_EQ(EngineBCDToCurrency(bcd), -12346);
  bcd[3] = 0x3A;
  EXPECT_THROW(EngineBCDToCurrency(bcd), EConvertError);
  bcd[3] = 0x34;
  bcd[1] = 7;  // more places than digits
  EXPECT_THROW(EngineBCDToCurrency(bcd), EConvertError);
  uint8_t big[ENGINE_BCD_SIZE] = {64, 0};
  for (int i = 2; i < 34; ++i) big[i] = 0x99;
  TCurrency c;
  // 64 nines exceed the currency range; this form reports it without throwing.
  EXPECT_FALSE(TryEngineBCDToCurrency(big, c));
}

// Values with leading zero digits, in short and odd precisions.
TEST(EngineBCD, ReadsLeadingZeroDigits) {
  const struct {
    uint8_t Precision, ScaleAndSign;
    std::vector<uint8_t> Digits;
    bool Valid;
    TCurrency Value;
  } cases[] = {
      {5, 1, {0x00, 0x12, 0x30}, true, 123000},        // 0012.3
      {5, 1, {0x00, 0x1A, 0x30}, false, 0},            // a damaged digit after the zeros
      {5, 1, {0x00, 0xF0, 0x30}, false, 0},            // a damaged digit in a zero's place
      {3, 0, {0x00, 0x70}, true, 70000},               // odd precision: the last digit alone
      {3, 0, {0x00, 0xA0}, false, 0},                  // damaged last digit of an odd precision
      {3, 0, {0x00, 0x0A}, true, 0},                   // a nibble past the precision is not read
      {4, 4, {0x00, 0x05}, true, 5},                   // 0.0005
      {6, 5 | 0x80, {0x00, 0x00, 0x06}, true, -1},     // -0.00006 rounds to -0.0001
      {32, 2, std::vector<uint8_t>(16, 0), true, 0},   // every digit zero
      {32, 0, [] { std::vector<uint8_t> d(16, 0); d[15] = 0x09; return d; }(), true, 90000},
  };
  // Leading zeros do not end the digit check: the A in 0x1A and the F in 0xF0 lie within the
  // precision and are refused.
  for (const auto& c : cases) {
    uint8_t bcd[ENGINE_BCD_SIZE] = {};
    bcd[0] = c.Precision;
    bcd[1] = c.ScaleAndSign;
    std::copy(c.Digits.begin(), c.Digits.end(), bcd + 2);
    TCurrency value = 0;
    EXPECT_EQ(TryEngineBCDToCurrency(bcd, value), c.Valid) << int(c.Precision) << "/" << int(c.ScaleAndSign);
    if (c.Valid) EXPECT_EQ(value, c.Value) << int(c.Precision) << "/" << int(c.ScaleAndSign);
  }
}

TEST(EngineBCD, ConvertsTheOlderIntegerForm) {
  struct {
    int64_t V;
    TCurrency Expected;
  } cases[] = {
      {12502, 125000}, {52, 500}, {-52, -500}, {3, 0}, {0, 0}, {1230, 1230000}, {1234567, 123},
      {INT64_MIN, -92233720368548}, {INT64_MAX, 922337203685478}, {9223372036854775800, 0},
  };
  // The last decimal digit is the number of places and the rest the value: 12502 is 1250 with 2
  // places, 12.50, so 125000. 1234567 is 123456 with 7 places, 0.0123456, which rounds to 123. A
  // value too large to scale gives 0: 9223372036854775800 has no places, and the rest times 10000
  // does not fit.
  for (const auto& c : cases) EXPECT_EQ(ConvertOldBCDValue(c.V), c.Expected) << c.V;
}

}  // namespace
}  // namespace corvane
