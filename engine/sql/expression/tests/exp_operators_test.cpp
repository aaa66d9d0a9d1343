/*
 * Checks operator evaluation and value conversion. Most operator cases are expression texts run by
 * Evaluate against a small row, with the result compared as printed text; two tables of such cases
 * feed the parameterized suites for NULL handling and arithmetic. The remaining tests call the
 * comparison, conversion and assignment functions directly on tokens and raw buffers, where they
 * can also look at flags and stored bytes.
 */
#include "engine/sql/expression/exp_operators.h"

#include <gtest/gtest.h>

#include <climits>

#include "evaluation_test_support.h"

namespace corvane {
namespace {

using testing::Evaluate;
using testing::TTestRow;

struct TCase {
  const char* Text;
  const char* Expected;
};

// GoogleTest prints parameters with this operator, so a failed case shows its expression.
std::ostream& operator<<(std::ostream& os, const TCase& c) { return os << c.Text; }

// i, name, d are NULL in the row of these cases.
const TCase kNullCases[] = {
    {"NULL = NULL", "True"},           {"NULL <> NULL", "False"},         {"5 = NULL", "False"},
    {"5 <> NULL", "True"},             {"i = NULL", "True"},              {"'a' > name", "True"},
    {"name < 'a'", "True"},            {"i > 0", "False"},                {"i <= 0", "False"},
    {"NOT (i > NULL)", "True"},        {"NULL IN (1, NULL)", "True"},     {"i IN (1, NULL)", "True"},
    {"i NOT IN (1, 2)", "True"},       {"i IN (1, 2)", "False"},          {"name LIKE 'a%'", "False"},
    {"name NOT LIKE 'a%'", "True"},    {"i BETWEEN 1 AND 2", "False"},    {"i NOT BETWEEN 1 AND 2", "True"},
    {"1 + NULL", "NULL"},              {"1 + i", "NULL"},                 {"'abc' + name", "abc"},
    {"i * 2 = NULL", "True"},          {"d + 1", "NULL"},
};

// The table pins a two-valued logic: NULL equals NULL, and i > 0 and i <= 0 are both False for a
// NULL i, so NOT over such a comparison gives True. Texts differ, as a NULL name sorts below 'a'
// and adds nothing to 'abc', while 1 + NULL is NULL.
class NullRules : public ::testing::TestWithParam<TCase> {};

TEST_P(NullRules, FollowTheDialect) {
  EXPECT_EQ(Evaluate(GetParam().Text, TTestRow().Int("i2", 3)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NullRules, ::testing::ValuesIn(kNullCases));

// The integer columns sit at the limits of their widths, so one more step overflows. Currency
// takes units of 1/10000, and the timestamp's last argument is milliseconds into the day, here
// noon.
TTestRow ArithmeticRow() {
  return TTestRow()
      .Int("i", INT32_MAX)
      .Int("i2", INT32_MIN)
      .Int("s", -7)
      .Int("l", INT64_MAX)
      .Currency("bc", 12500)  // 1.25
      .Currency("p", 15)      // 0.0015
      .Currency("q", 5000)    // 0.5
      .Date("d", 2024, 3, 1)
      .Date("d2", 2024, 2, 1)
      .TimeStamp("ts", 2024, 3, 1, 43200000)
      .Text("name", "ab")
      .Float("f", 2.5);
}

// Division and MOD by zero give NULL instead of raising. The i2 MOD -1 case matters because
// INT32_MIN % -1 is undefined in C++, so it cannot be left to the plain operator. The date cases
// cross the leap day 2024-02-29, and a date compares with a timestamp as its midnight.
const TCase kArithmeticCases[] = {
    {"7 / 2", "3.5"},
    {"7 MOD 2", "1"},
    {"-7 MOD 2", "-1"},
    {"s MOD 2", "-1"},
    {"7 / 0", "NULL"},
    {"7 MOD 0", "NULL"},
    {"f / 0", "NULL"},
    {"bc / 0", "NULL"},
    {"2147483646 + 1", "2147483647"},
    {"i + 0", "2147483647"},
    {"i2 + 0", "-2147483648"},
    {"-i", "-2147483647"},
    {"i2 MOD -1", "0"},
    {"l - 1", "9223372036854775806"},
    {"i + 1.0", "2147483648"},
    {"i + s", "2147483640"},
    {"name + 'c'", "abc"},
    {"f * 2", "5"},
    {"i2 + f", "-2147483645.5"},
    {"p * q", "0.0008"},         // 0.00075 rounds to even
    {"p * q + q * 0", "0.0008"},
    {"q * p", "0.0008"},
    {"bc + 1", "2.25"},          // keeps two decimals
    {"bc * 2", "2.50"},
    {"bc - p", "1.2485"},        // exact in 1/10000
    {"q / 3", "0.1667"},
    {"d - d2", "29"},
    {"d + 1", "2024-03-02"},
    {"1 + d", "2024-03-02"},
    {"d - 1", "2024-02-29"},
    {"ts - d", "43200000"},
    {"ts - ts", "0"},
    {"ts + 1000 > ts", "True"},
    {"d < ts", "True"},
    {"d = ts - 43200000", "True"},
};

class Arithmetic : public ::testing::TestWithParam<TCase> {};

TEST_P(Arithmetic, Computes) { EXPECT_EQ(Evaluate(GetParam().Text, ArithmeticRow()), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(Table, Arithmetic, ::testing::ValuesIn(kArithmeticCases));

// Integer results that leave their width raise instead of wrapping.
TEST(IntegerArithmetic, OverflowRaisesInsteadOfWrapping) {
  // The result width follows the operand types, not the value: i * 2 raises although 64 bits could
  // hold it. -l - 2 ends one below INT64_MIN, and -i2 fails because 2147483648 is one above
  // INT32_MAX.
  for (const char* text : {"2147483647 + 1", "i + 1", "i2 - 1", "i * 2", "-i2", "l + 1", "i + l", "l * 2",
                           "-l - 2"}) {
    try {
      Evaluate(text, ArithmeticRow());
      ADD_FAILURE() << text << " did not raise";
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, CORVANE_SQLEXEC) << text;
      EXPECT_EQ(e.ErrorMessage, "Integer overflow") << text;
    }
  }
}

TEST(BCDArithmetic, ProductsRoundToEvenAtTheFourthPlace) {
  // 0.0005 x 0.5 = 0.00025: the tie goes to the even 0.0002.
  EXPECT_EQ(Evaluate("p * q", TTestRow().Currency("p", 5).Currency("q", 5000)), "0.0002");
  // The tie rule also holds below zero: -0.00075 lies midway between -0.0007 and -0.0008, and the
  // even digit wins.
  EXPECT_EQ(Evaluate("p * q", TTestRow().Currency("p", -15).Currency("q", 5000)), "-0.0008");
}

TEST(Comparisons, MixedNumericTypesCompareByValue) {
  const TTestRow row = TTestRow().Int("i", 2).Float("f", 2.5).Currency("bc", 25000).Int("l", 2);
  EXPECT_EQ(Evaluate("i < f", row), "True");
  EXPECT_EQ(Evaluate("f = bc", row), "True");
  EXPECT_EQ(Evaluate("i = l", row), "True");
  EXPECT_EQ(Evaluate("bc > i", row), "True");
  EXPECT_EQ(Evaluate("active = 1", TTestRow().Int("active", 1)), "True");
  EXPECT_EQ(Evaluate("active = 0", TTestRow().Int("active", 1)), "False");
}

TEST(Comparisons, TextsUseTheLocaleAndCompareNodesTheirCaseFlag) {
  TExpToken left, right, result;
  left.SetDataType(dtString);
  left.SetStringValue("ABCD");
  right.SetDataType(dtString);
  right.SetStringValue("abx");
  result.SetDataType(dtBoolean);
  result.SetDataSize(2);
  // The right token is passed before the left one. With a length of 2 and the case flag set, only
  // AB and ab are compared, so the texts match; clearing the flag or passing 0, which compares the
  // whole texts, makes them differ.
  EvaluateStringComparison(eoEQ, 2, true, 0, result, right, left);
  EXPECT_TRUE(BooleanWord(result));
  EvaluateStringComparison(eoEQ, 2, false, 0, result, right, left);
  EXPECT_FALSE(BooleanWord(result));
  EvaluateStringComparison(eoEQ, 0, true, 0, result, right, left);
  EXPECT_FALSE(BooleanWord(result));
  right.SetIsNull(true);
  EvaluateStringComparison(eoNE, 0, false, 0, result, right, left);
  EXPECT_TRUE(BooleanWord(result));
}

TEST(Conversions, BadTextGivesZeroAndFalse) {
  uint8_t buffer[kConvertBufferSize] = "x12";
  EXPECT_FALSE(ConvertFieldValue(dtString, 4, 0, buffer, 0, 4, dtInteger));
  EXPECT_EQ(ReadInt32(buffer), 0);
  // February 30 has the right form but is no real day. The buffer must then hold 0, not the day
  // number 693594 that ConvertDateTimeLiteral stores on failure.
  uint8_t date[kConvertBufferSize] = "2024-02-30";
  EXPECT_FALSE(ConvertFieldValue(dtString, 11, 0, date, 0, 4, dtDate));
  EXPECT_EQ(ReadInt32(date), 0);
}

TEST(Conversions, RoundTripThroughText) {
  struct {
    uint8_t Type;
    const char* Text;
  } cases[] = {{dtInteger, "-42"}, {dtDate, "2024-06-02"}, {dtTime, "13:45:10"}, {dtBoolean, "True"},
               {dtFloat, "2.5"},   {dtTimeStamp, "2024-06-02 13:45:10"}};
  for (const auto& c : cases) {
    uint8_t buffer[kConvertBufferSize] = {};
    std::memcpy(buffer, c.Text, strlen(c.Text) + 1);
    // ASSERT is used because the way back to text reads what this call left in the same buffer.
    ASSERT_TRUE(ConvertFieldValue(dtString, int32_t(strlen(c.Text) + 1), 0, buffer, 0, 8, c.Type)) << c.Text;
    ASSERT_TRUE(ConvertFieldValue(c.Type, 8, 0, buffer, 0, 100, dtString)) << c.Text;
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), c.Text);
  }
}

TEST(Conversions, ConstantsClampAndFlag) {
  uint8_t source[8];
  uint8_t target[kConvertBufferSize] = {};
  bool clamped = false;
  WriteDouble(source, 100000.5);
  ConvertConstantValue(dtFloat, source, dtSmallInt, clamped, target, 0);
  EXPECT_EQ(ReadSmallInt(target), 32767);
  EXPECT_TRUE(clamped);
  WriteInt32(source, -5);
  ConvertConstantValue(dtInteger, source, dtWord, clamped, target, 0);
  EXPECT_EQ(ReadWord(target), 0);
  EXPECT_TRUE(clamped);
  WriteDouble(source, 1e300);
  ConvertConstantValue(dtFloat, source, dtLargeInt, clamped, target, 0);
  EXPECT_EQ(ReadInt64(target), INT64_MAX);
  EXPECT_TRUE(clamped);
  WriteInt32(source, 7);
  // clamped is still true from the 1e300 case, so the check below shows that a fitting value
  // resets the flag.
  ConvertConstantValue(dtInteger, source, dtLargeInt, clamped, target, 0);
  EXPECT_EQ(ReadInt64(target), 7);
  EXPECT_FALSE(clamped);
}

TEST(Assignment, NullAndFailedConversionsGiveNull) {
  TExpToken target, source;
  target.SetDataType(dtInteger);
  target.SetDataSize(4);
  source.SetDataType(dtString);
  source.SetStringValue("12");
  AssignExpTokenValue(target, source);
  EXPECT_FALSE(target.IsNull());
  EXPECT_EQ(ReadInt32(target.Value()), 12);
  source.SetStringValue("twelve");
  AssignExpTokenValue(target, source);
  EXPECT_TRUE(target.IsNull());
  source.SetStringValue("5");
  // The NULL flag outweighs the text 5 still stored in the source: the target becomes NULL and its
  // value bytes read as 0.
  source.SetIsNull(true);
  AssignExpTokenValue(target, source);
  EXPECT_TRUE(target.IsNull());
  EXPECT_EQ(ReadInt32(target.Value()), 0);
}

}  // namespace
}  // namespace corvane
