/*
 * Checks the variant's conversions to text, numbers, currency and dates, its equality, and the
 * exception hook. Text results run as a table of cases, while failures are compared by message
 * through RaisedMessage, which gives "" when nothing is raised. Expected messages are therefore
 * part of the tested behaviour, down to the quoted input.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/variant.h"
#include "engine/storage/date_time.h"
#include "raised_message.h"

namespace corvane {
namespace {

using testing_support::RaisedMessage;

struct TextCase {
  TVariant Value;
  const char* Text;
};

class VariantTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(VariantTextTest, ReadsAsText) { EXPECT_EQ(GetParam().Value.AsString(), GetParam().Text); }

// The long negative integer is one beyond what a double holds exactly, so it proves that integers
// are not printed through a double. Currency counts ten-thousandths: -12345 reads "-1.2345" and
// 50000 reads "5". BCD keeps its trailing zero because it is stored as text. A date of 2.5 is two
// days and a half after 30/12/1899, while 0.75 lies within day zero and shows the time alone.
INSTANTIATE_TEST_SUITE_P(
    Variant, VariantTextTest,
    testing::Values(TextCase{TVariant(), ""}, TextCase{TVariant(true), "True"}, TextCase{TVariant(false), "False"},
                    TextCase{TVariant(int16_t(-7)), "-7"}, TextCase{TVariant(uint32_t(4000000000u)), "4000000000"},
                    TextCase{TVariant(int64_t(-9007199254740993)), "-9007199254740993"},
                    TextCase{TVariant(0.1), "0.1"}, TextCase{TVariant(1e21), "1e+21"},
                    TextCase{TVariant(TCurrency{-12345}), "-1.2345"}, TextCase{TVariant(TCurrency{50000}), "5"},
                    TextCase{TVariant::FromBCD("12.30"), "12.30"},
                    TextCase{TVariant::FromDateTime(2.5), "01/01/1900 12:00:00"},
                    TextCase{TVariant::FromDateTime(0.75), "18:00:00"},
                    TextCase{TVariant(std::string("già")), "già"}));

TEST(VariantTest, NumbersConvertAmongThemselves) {
  // Halves round away from zero on both sides, for doubles and for currency alike.
  EXPECT_EQ(TVariant(2.5).AsInt64(), 3);
  EXPECT_EQ(TVariant(-2.5).AsInt64(), -3);
  EXPECT_EQ(TVariant(TCurrency{25000}).AsInt64(), 3);
  EXPECT_EQ(TVariant(TCurrency{-25000}).AsInt64(), -3);
  // Scaled by 10000 this is 12345.6, which rounds to 12346.
  EXPECT_EQ(TVariant(1.23456).AsCurrency().Scaled, 12346);
  EXPECT_EQ(TVariant(int32_t(7)).AsCurrency().Scaled, 70000);
  // The fifth decimal is a 5, so it rounds up to one ten-thousandth.
  EXPECT_EQ(TVariant("0.00005").AsCurrency().Scaled, 1);
  EXPECT_EQ(TVariant("-3.14").AsCurrency().Scaled, -31400);
  EXPECT_DOUBLE_EQ(TVariant(TCurrency{15000}).AsDouble(), 1.5);
  EXPECT_TRUE(TVariant(int8_t(3)).AsBoolean());
  EXPECT_EQ(TVariant(true).AsInt64(), 1);
  // Not an integer as written, so it is read as a floating point number and rounded.
  EXPECT_EQ(TVariant("12.6").AsInt64(), 13);
}

TEST(VariantTest, BadConversionsRaise) {
  EXPECT_EQ(RaisedMessage([] { TVariant("12a").AsInt64(); }), "'12a' is not a valid integer value");
  EXPECT_EQ(RaisedMessage([] { TVariant("x").AsDouble(); }), "'x' is not a valid floating point value");
  // Two to the fortieth fits in 64 bits, so the failure comes from the narrowing to 32.
  EXPECT_EQ(RaisedMessage([] { TVariant(int64_t(1) << 40).AsInteger(); }),
            "'1099511627776' is not a valid integer value");
  EXPECT_EQ(RaisedMessage([] { TVariant(1e30).AsInt64(); }), "Floating point value 1e+30 is out of range");
  EXPECT_EQ(RaisedMessage([] { TVariant("922337203685478").AsCurrency(); }),
            "'922337203685478' is not a valid currency value");
  // Caught by hand because the exception's type matters here, which RaisedMessage doesn't report.
  bool invalid_cast = false;
  try {
    TVariant::Null().AsInt64();
  } catch (const EInvalidCast& e) {
    invalid_cast = true;
    EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Int64)");
  }
  EXPECT_TRUE(invalid_cast);
}

TEST(VariantTest, DatesReadInBothForms) {
  TDateTime day = 0;
  ASSERT_TRUE(TryEncodeDate(2021, 3, 4, day));
  EXPECT_EQ(TextToDateTime("04/03/2021"), day);
  EXPECT_EQ(TextToDateTime("2021-03-04"), day);
  EXPECT_DOUBLE_EQ(TextToDateTime("2021-03-04 06:00"), day + 0.25);
  EXPECT_DOUBLE_EQ(TextToDateTime("18:00:00"), 0.75);
  EXPECT_EQ(RaisedMessage([] { TextToDateTime("29/02/2021"); }), "'29/02/2021' is not a valid date");
  // The date part is accepted and the hour is not, so the message names both parts. Text without a
  // readable date is reported as a time.
  EXPECT_EQ(RaisedMessage([] { TextToDateTime("04/03/2021 25:00"); }),
            "'04/03/2021 25:00' is not a valid date and time");
  EXPECT_EQ(RaisedMessage([] { TextToDateTime("mezzogiorno"); }), "'mezzogiorno' is not a valid time");
}

TEST(VariantTest, EqualityAndArrays) {
  EXPECT_EQ(TVariant(int16_t(5)), TVariant(int64_t(5)));
  EXPECT_EQ(TVariant(5.0), TVariant(int32_t(5)));
  EXPECT_EQ(TVariant::Null(), TVariant::Null());
  // Null and Empty are different values, although each equals itself.
  EXPECT_FALSE(TVariant::Null() == TVariant());
  const TVariant list(std::vector<TVariant>{TVariant(int32_t(1)), TVariant("a")});
  ASSERT_EQ(list.VarType(), varArray);
  EXPECT_EQ(list.AsArray()[1].AsString(), "a");
  EXPECT_EQ(RaisedMessage([&] { list.AsString(); }), "Could not convert variant of type (Array) into type (String)");
}

TEST(ExceptionHookTest, HookHearsEachReportOnceAndNeverAnAbort) {
  int heard = 0;
  std::string last;
  // The previous hook is kept and put back at the end. The lambda refers to locals of this test,
  // so it must not stay installed after them.
  TExceptionHook old = SetExceptionHook([&](const std::exception& e) {
    ++heard;
    last = e.what();
  });
  HandleException(EAbort());
  EXPECT_EQ(heard, 0);
  HandleException(EConvertError("bad"));
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(last, "bad");
  EXPECT_EQ(RaisedMessage([] { Abort(); }), "Operation aborted");
  SetExceptionHook(old);
}

}  // namespace
}  // namespace corvane
