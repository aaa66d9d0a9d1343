/*
 * Checks how the engine turns values into literal text and reads them back, and the error it
 * raises for unreadable text. Each test starts from reset engine defaults and calls the engine
 * returned by GetEngine. Expected times are encoded from numbers by Time, so a parsing mistake
 * cannot hide in the expected value.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/convert_error.h"
#include "engine/storage/date_time.h"
#include "engine/storage/tests/comma_locale.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

// Uses EXPECT_TRUE because a fatal ASSERT cannot stand in a function that returns a value; a
// refused time is reported and the test goes on.
TDateTime Time(int h, int m, int s, int ms) {
  TDateTime t = 0;
  EXPECT_TRUE(TryEncodeTime(h, m, s, ms, t));
  return t;
}

TEST_F(EngineTest, QuotedSQLStrDoublesQuotesAndWritesControlsOutside) {
  TCorvaneEngine& engine = *GetEngine();
  EXPECT_EQ(engine.QuotedSQLStr("it's"), "'it''s'");
  // A control character closes the quotes and is joined on as # and its decimal code, with no
  // empty quotes after it when it ends the text.
  EXPECT_EQ(engine.QuotedSQLStr("x\n"), "'x'+#10");
  EXPECT_EQ(engine.QuotedSQLStr(""), "''");
  EXPECT_EQ(engine.QuotedSQLStr("a\r\nb"), "'a'+#13+#10+'b'");
  EXPECT_EQ(engine.QuotedSQLStr("Città"), "'Città'");
  // Ł and ź each become a single question mark, while ó is kept.
  EXPECT_EQ(engine.QuotedSQLStr("Łódź"), "'?ód?'");
}

struct TimeCase {
  int H, M, S, MS;
  bool Military;
  const char* Expected;
};

TEST_F(EngineTest, TimeToAnsiStrForms) {
  // Zero seconds are left out and take the milliseconds with them, so 13:05:00.250 gives 13:05.
  // Milliseconds are not padded: 5 gives .5 and 250 gives .250.
  const TimeCase cases[] = {
      {0, 0, 30, 0, false, "12:00:30 AM"},   {7, 8, 9, 10, true, "07:08:09.10"},
      {13, 5, 0, 0, false, "01:05 PM"},       {0, 30, 0, 0, false, "12:30 AM"},
      {12, 0, 0, 0, false, "12:00 PM"},       {13, 5, 7, 250, true, "13:05:07.250"},
      {13, 5, 7, 5, true, "13:05:07.5"},      {13, 5, 0, 250, true, "13:05"}};
  TCorvaneEngine& engine = *GetEngine();
  for (const TimeCase& c : cases)
    EXPECT_EQ(engine.TimeToAnsiStr(Time(c.H, c.M, c.S, c.MS), c.Military), c.Expected) << c.Expected;
}

TEST_F(EngineTest, AnsiStrToTimeReadsTheTwelveHourClock) {
  TCorvaneEngine& engine = *GetEngine();
  // Hour 12 is the special case: 12:45 am is 0:45 and 12:10 PM stays 12:10, while 1:05 pm gains
  // twelve hours.
  EXPECT_DOUBLE_EQ(engine.AnsiStrToTime("12:45 am"), Time(0, 45, 0, 0));
  EXPECT_DOUBLE_EQ(engine.AnsiStrToTime("1:05 pm"), Time(13, 5, 0, 0));
  EXPECT_DOUBLE_EQ(engine.AnsiStrToTime("12:10 PM"), Time(12, 10, 0, 0));
}

TEST_F(EngineTest, LiteralsRoundTrip) {
  TCorvaneEngine& engine = *GetEngine();
  const TDateTime date = engine.AnsiStrToDate("2021-03-04");
  EXPECT_EQ(engine.DateToAnsiStr(date), "2021-03-04");
  EXPECT_EQ(engine.DateTimeToAnsiStr(date + Time(14, 5, 9, 0), true), "2021-03-04 14:05:09");
  EXPECT_EQ(engine.BooleanToAnsiStr(true), "True");
  EXPECT_TRUE(engine.AnsiStrToBoolean("tRuE"));
  EXPECT_FALSE(engine.AnsiStrToBoolean("FALSE"));
  EXPECT_EQ(engine.CurrToAnsiStr(engine.AnsiStrToCurr("1234.5")), "1234.5");
}

TEST_F(EngineTest, FloatToAnsiStrWritesAPointInAnyLocale) {
  TCommaDecimalLocale italian;
  // Stops here without such a locale, since the checks below would prove nothing under a decimal
  // point.
  ASSERT_TRUE(italian.Ready()) << "no locale with a decimal comma could be made";
  TCorvaneEngine& engine = *GetEngine();
  EXPECT_EQ(engine.FloatToAnsiStr(1.5), "1.5");
  EXPECT_EQ(engine.FloatToAnsiStr(-1234.0625), "-1234.0625");
  EXPECT_EQ(engine.FloatToAnsiStr(1.5e-7), "1.5E-7");
  EXPECT_DOUBLE_EQ(engine.AnsiStrToFloat("1234.25"), 1234.25);
  EXPECT_EQ(engine.CurrToAnsiStr(engine.AnsiStrToCurr("12.34")), "12.34");
}

TEST_F(EngineTest, UnreadableLiteralsRaiseTheConversionError) {
  TCorvaneEngine& engine = *GetEngine();
  // Catches only EConvertError, so an exception of another type escapes and fails the test.
  const auto message = [](auto run) {
    try {
      run();
    } catch (const EConvertError& e) {
      return std::string(e.what());
    }
    return std::string("nothing raised");
  };
  EXPECT_EQ(message([&] { engine.AnsiStrToBoolean("forse"); }), "'forse' is not a valid boolean");
  // The text is well formed, but February has no day 30.
  EXPECT_EQ(message([&] { engine.AnsiStrToDate("2021-02-30"); }), "'2021-02-30' is not a valid date");
  EXPECT_EQ(message([&] { engine.AnsiStrToTime("25:00"); }), "'25:00' is not a valid time");
  EXPECT_EQ(message([&] { engine.AnsiStrToBoolean("però"); }), "'però' is not a valid boolean");
}

}  // namespace
}  // namespace corvane
