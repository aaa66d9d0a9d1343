/*
 * Exercises the field layer of a cursor on plain byte buffers, with no table behind it. Each test
 * builds its own field list, from which the helper class lays out a record: a 25-byte prefix, then
 * for each field a NULL flag followed by its value. Values go in through the put methods,
 * defaults, counters or hashing are applied, and the result is read back through the getters or
 * straight from the bytes. Counters for record IDs and auto-increment values belong to the caller
 * and are passed by reference.
 */
#include "engine/cursor/cursor_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#include "cursor_fields_support.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/convert_error.h"
#include "engine/storage/date_time.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/tests/raised_code.h"

namespace corvane {
namespace {

TEST(CursorFields, LoadingCopiesDefinitionsWithOriginsAndSummaries) {
  TFieldDefinition id = Field(1, "ID", dtInteger, 0, stAutoInc);
  TFieldDefinition name = Field(2, "Name", dtString, 10);
  name.Required = true;
  TFieldDefinition when = Field(3, "When", dtDate);
  when.Default = "CURRENT_DATE";
  // Validity checks and defaults are reported for the whole list as soon as one field has them:
  // here Name is required and When has a default.
  TTestCursorFields c({id, name, when});
  EXPECT_EQ(c.FieldCount(), 3);
  EXPECT_TRUE(c.HasAutoIncFields());
  EXPECT_TRUE(c.HasValidityChecks());
  EXPECT_TRUE(c.HasDefaultValues());
  EXPECT_FALSE(c.HasExpressionFields());
  const TFieldDefinition* f = c.GetFieldDefinitionByPos(2);
  EXPECT_EQ(f->FieldOrigin, "Orders.Name");
  EXPECT_EQ(f->OriginFieldNum, 2);
  EXPECT_EQ(f->FieldDatabaseOrigin, "/data");
  // The copies are the cursor's own.
  EXPECT_TRUE(c.FFields[1].FieldOrigin.empty());
}

TEST(CursorFields, DefinitionGettersRaise9985) {
  TTestCursorFields c({Field(1, "ID", dtInteger), Field(2, "Name", dtString, 10)});
  EXPECT_EQ(c.GetFieldDefinitionByName("name")->FieldNum, 2);
  EXPECT_TRUE(c.FieldExists("NAME"));
  EXPECT_FALSE(c.FieldExists("Other"));
  // The record ID is a system field outside the list, yet its name resolves to a number, again in
  // any letter case.
  EXPECT_EQ(c.GetPhysicalFieldNumber("recordid"), kRecordIDFieldNum);
  EXPECT_EQ(c.GetPhysicalFieldDefinitionForFieldName("Name")->FieldName, "Name");
  // The list has two fields, so position 3 is just past the end. The error carries the requested
  // position as text, while the table and directory come from the helper's error context.
  try {
    c.GetFieldDefinitionByPos(3);
    // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_OUTOFRANGE);
    EXPECT_EQ(e.ErrorIndexName, "3");
    EXPECT_EQ(e.ErrorTableName, "Orders");
    EXPECT_EQ(e.ErrorDatabaseName, "/data");
  }
  try {
    c.GetFieldDefinitionByName("Missing");
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_STREQ(e.what(),
                 "Corvane Engine Error # 9985 Invalid field number or name 'Missing' specified for the "
                 "table 'Orders'");
  }
  EXPECT_EQ(RaisedCode([&] { c.GetFieldDefinitionByNumber(7); }), CORVANE_OUTOFRANGE);
  EXPECT_EQ(RaisedCode([&] { c.GetPhysicalFieldDefinitionByNumber(7); }), CORVANE_OUTOFRANGE);
}

struct TStringCase {
  const char* Name;
  uint8_t SubType;
  uint8_t CharCase;
  const char* Input;
  const char* Stored;
  bool IsNull;
};

class CursorStringPut : public testing::TestWithParam<TStringCase> {};

TEST_P(CursorStringPut, TrimsCasesAndStoresEmptyAsNull) {
  const TStringCase& t = GetParam();
  TFieldDefinition f = Field(1, "S", dtString, 6, t.SubType);
  f.CharCase = t.CharCase;
  TTestCursorFields c({f});
  std::vector<uint8_t> r = c.NewRecord();
  // Byte 25 is the field's flag and the text starts at 26. Filling both with junk shows that a put
  // rewrites the flag and clears the tail: after "ab", bytes 28 onward must be zero.
  std::memset(r.data() + 25, 0x55, r.size() - 25);  // old contents
  c.PutText(1, r, t.Input);
  EXPECT_EQ(c.Text(1, r), t.Stored);
  EXPECT_EQ(c.IsNull(1, r), t.IsNull);
  // The rest of the region is zeroed.
  for (size_t i = 26 + std::strlen(t.Stored); i < r.size(); ++i) EXPECT_EQ(r[i], 0) << i;
}

// Only the fixed-length subtype keeps trailing blanks; elsewhere a text of blanks trims to empty
// and becomes NULL. Character case 1 lowers and 2 raises, including the letters above 127 (C4 and
// E4). Eight characters are cut to the field length of six.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorStringPut,
    testing::Values(TStringCase{"TrailingBlanks", stNone, 0, "ab  ", "ab", false},
                    TStringCase{"FixedKeepsBlanks", stFixedChar, 0, "ab  ", "ab  ", false},
                    TStringCase{"Empty", stNone, 0, "", "", true},
                    TStringCase{"OnlyBlanks", stNone, 0, "   ", "", true},
                    TStringCase{"CutToLength", stNone, 0, "abcdefgh", "abcdef", false},
                    TStringCase{"Lower", stNone, 1, "AbC\xC4", "abc\xE4", false},
                    TStringCase{"Upper", stNone, 2, "aBc\xE4", "ABC\xC4", false}),
    [](const testing::TestParamInfo<TStringCase>& i) { return std::string(i.param.Name); });

TEST(CursorFields, PutFieldOtherTypesAndNull) {
  TTestCursorFields c({Field(1, "B", dtBoolean), Field(2, "I", dtInteger), Field(3, "Blob", dtBlob)});
  std::vector<uint8_t> r = c.NewRecord();
  // A boolean is normalised when stored: 7 becomes 1.
  c.Put<uint16_t>(1, r, 7);
  const TFieldDefinition& b = *c.GetFieldDefinitionByPos(1);
  EXPECT_EQ(GetLE16(r.data() + b.Offset + 1), 1);
  EXPECT_FALSE(c.IsNull(1, r));
  c.Put<int32_t>(2, r, -9);
  int32_t v = 0;
  bool blank = true;
  c.GetField(2, r.data(), &v, blank);
  EXPECT_EQ(v, -9);
  EXPECT_FALSE(blank);
  c.PutField(2, r.data(), nullptr);
  EXPECT_TRUE(c.IsNull(2, r));
  // The variable still holds -9 from the earlier read, so the 0 shows that reading a NULL
  // overwrites the output too.
  c.GetField(2, r.data(), &v, blank);
  EXPECT_EQ(v, 0);

  // A BLOB: an open buffer's handle is negative and sets the flag from
  // BlobEmpty; a stored one leaves the flag; NULL keeps the handle bytes.
  const TFieldDefinition& blob = *c.GetFieldDefinitionByPos(3);
  int32_t handle = -3;
  c.PutField(3, r.data(), &handle, false, false);
  EXPECT_FALSE(c.IsNull(3, r));
  c.PutField(3, r.data(), &handle, false, true);
  EXPECT_TRUE(c.IsNull(3, r));
  // The flag is still NULL from the previous put, and a non-negative handle leaves it so, although
  // 12 itself is stored.
  handle = 12;
  c.PutField(3, r.data(), &handle);
  EXPECT_TRUE(c.IsNull(3, r));
  // Sets the flag by hand, because putting a stored handle does not; otherwise the NULL put below
  // would have nothing to clear.
  r[blob.Offset] = 1;
  c.PutField(3, r.data(), nullptr);
  EXPECT_TRUE(c.IsNull(3, r));
  EXPECT_EQ(GetLEInt32(r.data() + blob.Offset + 1), 12);
}

TEST(CursorFields, NumbersAreStoredExactlyOrRefused) {
  TTestCursorFields c({Field(1, "S", dtSmallInt), Field(2, "W", dtWord), Field(3, "I", dtInteger),
                       Field(4, "L", dtLargeInt), Field(5, "D", dtBCD)});
  std::vector<uint8_t> r = c.NewRecord();
  // The extremes of every width read back as written.
  for (int16_t v : {int16_t(INT16_MIN), int16_t(INT16_MAX)}) {
    c.Put<int16_t>(1, r, v);
    int16_t back = 0;
    bool blank = true;
    c.GetField(1, r.data(), &back, blank);
    EXPECT_EQ(back, v);
  }
  for (int64_t v : {INT64_MIN, INT64_MAX}) {
    c.Put<int64_t>(4, r, v);
    int64_t back = 0;
    bool blank = true;
    c.GetField(4, r.data(), &back, blank);
    EXPECT_EQ(back, v);
  }
  uint8_t decimal[ENGINE_BCD_SIZE];
  for (TCurrency v : {TCurrency(INT64_MIN), TCurrency(INT64_MAX), TCurrency(-12345678)}) {
    // A currency value is an integer count of ten-thousandths, so -12345678 means -1234.5678 and
    // four decimals are enough to carry it without loss.
    CurrencyToEngineBCD(4, decimal, v);
    c.PutField(5, r.data(), decimal);
    uint8_t back[ENGINE_BCD_SIZE] = {};
    bool blank = true;
    c.GetField(5, r.data(), back, blank);
    EXPECT_EQ(EngineBCDToCurrency(back), v);
  }
  // A decimal beyond the currency range, or with a digit above 9, is
  // refused and the stored one stays.
  const std::vector<uint8_t> before = r;
  uint8_t huge[ENGINE_BCD_SIZE] = {32, 0};
  huge[2] = 0x99;  // 99 followed by 30 zero digits
  EXPECT_EQ(RaisedCode([&] { c.PutField(5, r.data(), huge); }), CORVANE_MAXVALERR);
  // Turns the same digits negative, so the refusal changes from the maximum error to the minimum
  // error.
  huge[1] = 0x80;
  EXPECT_EQ(RaisedCode([&] { c.PutField(5, r.data(), huge); }), CORVANE_MINVALERR);
  // The low half of 0x1A is 10, which is no decimal digit. The number is small, but it is still
  // reported with the maximum error.
  uint8_t bad_digit[ENGINE_BCD_SIZE] = {4, 0, 0x1A};
  EXPECT_EQ(RaisedCode([&] { c.PutField(5, r.data(), bad_digit); }), CORVANE_MAXVALERR);
  EXPECT_EQ(r, before);
}

TEST(CursorFields, SystemFieldsReadFromThePrefixAndAreNeverWritten) {
  TTestCursorFields c({Field(1, "I", dtInteger)});
  std::vector<uint8_t> r = c.NewRecord();
  SetRecordID(r.data(), 77);
  int32_t id = 0;
  bool blank = true;
  c.GetField(kRecordIDFieldNum, r.data(), &id, blank);
  EXPECT_EQ(id, 77);
  EXPECT_FALSE(blank);
  int32_t other = 5;
  // Writing a system field is ignored without an error, so the ID stays 77.
  c.PutField(kRecordIDFieldNum, r.data(), &other);
  EXPECT_EQ(GetRecordID(r.data()), 77);
  uint8_t hash[16];
  // The hash fills bytes 9 to 24, the last sixteen of the prefix.
  for (int i = 0; i < 16; ++i) r[9 + i] = uint8_t(i);
  c.GetField(kRecordHashFieldNum, r.data(), hash, blank);
  EXPECT_EQ(std::memcmp(hash, r.data() + 9, 16), 0);
}

TEST(CursorFields, InitRecordFillsEveryTypedDefault) {
  auto def = [](uint16_t n, uint8_t type, const char* text, uint16_t length = 0, uint8_t sub = 0) {
    TFieldDefinition f = Field(n, "F" + std::to_string(n), type, length, sub);
    f.Default = text;
    return f;
  };
  TFieldDefinition bcd = def(9, dtBCD, "12.345");
  bcd.Decimals = bcd.DataDecimals = 2;
  TTestCursorFields c({def(1, dtString, "hello  ", 10), def(2, dtString, "current_guid", 38, stGUID),
                       def(3, dtDate, "CURRENT_DATE"), def(4, dtDate, "2024-03-05"),
                       def(5, dtBoolean, "TRUE"), def(6, dtSmallInt, "-5"), def(7, dtInteger, "42"),
                       def(8, dtFloat, "12.5"), bcd, def(10, dtTime, "14:05"),
                       def(11, dtTimeStamp, "2024-03-05 14:05:09"), def(12, dtWord, "65535"),
                       def(13, dtLargeInt, "-9000000000"), def(14, dtBytes, "x", 4),
                       def(15, dtBlob, "ignored"), Field(16, "Plain", dtInteger)});
  std::vector<uint8_t> r = c.NewRecord();
  // Starts from junk, so that every zero, NULL flag and value checked below must have been written
  // by InitRecord.
  std::memset(r.data(), 0x77, r.size());
  // The date is sampled before the defaults are filled in. If midnight passes in between, the
  // stored day is one later, which is why two days are accepted below.
  const double today = std::floor(Now());
  c.InitRecord(r.data());
  // Points past the NULL flag to the first value byte.
  auto value = [&](uint16_t n) { return r.data() + c.GetFieldDefinitionByPos(n)->Offset + 1; };
  EXPECT_EQ(GetRecordID(r.data()), 0);
  EXPECT_EQ(c.Text(1, r), "hello");
  const std::string guid = c.Text(2, r);
  // The text has 36 characters plus two braces. After the opening brace and eight digits, the
  // first dash falls at index 9. The default is written in lower case, so the keyword is matched
  // in any case.
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');
  EXPECT_EQ(guid.back(), '}');
  EXPECT_EQ(guid[9], '-');
  const int32_t day = GetLEInt32(value(3));
  EXPECT_TRUE(day == DateTimeToDayNumber(today) || day == DateTimeToDayNumber(today + 1));
  EXPECT_EQ(GetLEInt32(value(4)), DateToDayNumber(2024, 3, 5));
  EXPECT_EQ(GetLE16(value(5)), 1);
  EXPECT_EQ(GetLEInt16(value(6)), -5);
  EXPECT_EQ(GetLEInt32(value(7)), 42);
  EXPECT_EQ(GetLEFloat64(value(8)), 12.5);
  EXPECT_EQ(EngineBCDToCurrency(value(9)), 123500);  // 12.35 kept with 2 decimals
  // A time is kept as milliseconds since midnight: 14:05 is 845 minutes, or 50,700,000.
  EXPECT_EQ(GetLEInt32(value(10)), (14 * 60 + 5) * 60000);
  // A timestamp joins both parts in one floating-point number: the day number times the
  // milliseconds of a day, plus 50,709,000 for 14:05:09.
  EXPECT_EQ(GetLEFloat64(value(11)),
            double(DateToDayNumber(2024, 3, 5)) * MSECS_PER_DAY + (14 * 3600 + 5 * 60 + 9) * 1000.0);
  EXPECT_EQ(GetLE16(value(12)), 65535);
  EXPECT_EQ(GetLEInt64(value(13)), -9000000000LL);
  // The default text of a bytes field is not copied: the four bytes are zero, yet the field counts
  // as set.
  EXPECT_EQ(GetLE32(value(14)), 0u);
  for (uint16_t n = 1; n <= 14; ++n) EXPECT_FALSE(c.IsNull(n, r)) << n;
  // A default on a BLOB is passed over and the field stays NULL, just like a field with no
  // default.
  EXPECT_TRUE(c.IsNull(15, r));
  EXPECT_TRUE(c.IsNull(16, r));
}

TEST(CursorFields, InitRecordRaisesTheConverterErrorForABadDefault) {
  TFieldDefinition f = Field(1, "B", dtBoolean);
  f.Default = "yes";
  TTestCursorFields c({f});
  std::vector<uint8_t> r = c.NewRecord();
  try {
    c.InitRecord(r.data());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'yes' is not a valid boolean");
  }
}

struct TValidityCase {
  const char* Name;
  TFieldDefinition Field;
  bool Null;
  std::vector<uint8_t> Value;  // stored value bytes (a string: its text)
  uint16_t Code;               // 0: valid
};

std::vector<uint8_t> Int32Bytes(int32_t v) {
  std::vector<uint8_t> b(4);
  PutLEInt32(b.data(), v);
  return b;
}
// Keeps the terminating zero, because PutField is given only a pointer and finds the end of a
// string by it.
std::vector<uint8_t> TextBytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s) + 1); }
std::vector<uint8_t> DayBytes(int y, int m, int d) { return Int32Bytes(DateToDayNumber(y, m, d)); }
// The amount is in ten-thousandths and is stored with two decimals, so 14900 becomes 1.49.
std::vector<uint8_t> BcdBytes(TCurrency c) {
  std::vector<uint8_t> b(34);
  CurrencyToEngineBCD(2, b.data(), c);
  return b;
}

// An empty minimum or maximum means that side is not bounded. Decimal fields get two decimals to
// match bounds such as 1.50.
TFieldDefinition Bounded(uint8_t type, const char* min, const char* max, bool required = false,
                         uint16_t length = 0) {
  TFieldDefinition f = Field(1, "Amount", type, length);
  f.Minimum = min;
  f.Maximum = max;
  f.Required = required;
  if (type == dtBCD) f.Decimals = f.DataDecimals = 2;
  return f;
}

class CursorValidity : public testing::TestWithParam<TValidityCase> {};

TEST_P(CursorValidity, RaisesWithTheFieldAndTableNamed) {
  const TValidityCase& t = GetParam();
  TTestCursorFields c({t.Field});
  std::vector<uint8_t> r = c.NewRecord();
  // For a NULL case nothing is put: a new record is all zeros, and a zero flag means NULL.
  if (!t.Null) c.PutField(1, r.data(), t.Value.data());
  static const std::map<uint16_t, std::string> texts = {
      {CORVANE_MINVALERR,
       "Corvane Engine Error # 9730 The value for the field 'Amount' in the table 'Orders' is below the "
       "minimum allowable value"},
      {CORVANE_MAXVALERR,
       "Corvane Engine Error # 9731 The value for the field 'Amount' in the table 'Orders' is above the "
       "maximum allowable value"},
      {CORVANE_REQDERR,
       "Corvane Engine Error # 9732 A value must be provided for the field 'Amount' in the table "
       "'Orders'"}};
  try {
    c.CheckRecordValidity(r.data());
    // Reached when nothing was raised, which is right only for the cases with code 0. Refused
    // cases jump to the handler.
    EXPECT_EQ(t.Code, 0);
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, t.Code);
    EXPECT_EQ(e.what(), texts.at(e.ErrorCode));
    EXPECT_EQ(e.ErrorFieldName, "Amount");
  }
}

// Bounds are inclusive, so 10 passes a minimum of 10. A NULL integer skips them, but a NULL string
// is compared as empty text and falls below "B". Strings compare by case, which puts "b" above
// "D". Noon is 43,200,000 milliseconds, so one more is already too late.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorValidity,
    testing::Values(
        TValidityCase{"RequiredNull", Bounded(dtInteger, "", "", true), true, {}, CORVANE_REQDERR},
        TValidityCase{"RequiredSet", Bounded(dtInteger, "", "", true), false, Int32Bytes(0), 0},
        TValidityCase{"IntegerBelow", Bounded(dtInteger, "10", "20"), false, Int32Bytes(9), CORVANE_MINVALERR},
        TValidityCase{"IntegerAtMinimum", Bounded(dtInteger, "10", "20"), false, Int32Bytes(10), 0},
        TValidityCase{"IntegerAbove", Bounded(dtInteger, "10", "20"), false, Int32Bytes(21), CORVANE_MAXVALERR},
        TValidityCase{"IntegerNullNotChecked", Bounded(dtInteger, "10", "20"), true, {}, 0},
        TValidityCase{"NullStringAgainstMinimumB", Bounded(dtString, "B", "", false, 10), true, {},
                      CORVANE_MINVALERR},
        TValidityCase{"StringCaseSensitive", Bounded(dtString, "B", "D", false, 10), false, TextBytes("b"),
                      CORVANE_MAXVALERR},
        TValidityCase{"StringInside", Bounded(dtString, "B", "D", false, 10), false, TextBytes("Cat"), 0},
        TValidityCase{"DateBelow", Bounded(dtDate, "2024-01-01", ""), false, DayBytes(2023, 12, 31),
                      CORVANE_MINVALERR},
        TValidityCase{"DateAbove", Bounded(dtDate, "", "2024-01-01"), false, DayBytes(2024, 1, 2),
                      CORVANE_MAXVALERR},
        TValidityCase{"TimeAbove", Bounded(dtTime, "", "12:00"), false, Int32Bytes(12 * 3600000 + 1),
                      CORVANE_MAXVALERR},
        TValidityCase{"BcdBelow", Bounded(dtBCD, "1.50", ""), false, BcdBytes(14900), CORVANE_MINVALERR},
        TValidityCase{"BcdAtMaximum", Bounded(dtBCD, "", "1.50"), false, BcdBytes(15000), 0},
        TValidityCase{"BooleanBelowTrue", Bounded(dtBoolean, "TRUE", ""), false, std::vector<uint8_t>{0, 0},
                      CORVANE_MINVALERR}),
    [](const testing::TestParamInfo<TValidityCase>& i) { return std::string(i.param.Name); });

TEST(CursorFields, BoundThatDoesNotConvertRaisesTheConverterError) {
  TTestCursorFields c({Bounded(dtInteger, "ten", "")});
  std::vector<uint8_t> r = c.NewRecord();
  // A value is needed here, since bounds are not checked for a NULL integer. The bad bound did no
  // harm when the fields were loaded; it is converted during the check.
  c.Put<int32_t>(1, r, 5);
  EXPECT_THROW(c.CheckRecordValidity(r.data()), EConvertError);
}

// Increment selects one of two steps. False fills a NULL field from the counter and leaves the
// counter alone; true leaves the record alone and moves the counter up to its value.
struct TAutoIncCase {
  const char* Name;
  int32_t Last;
  bool Null;
  int32_t Value;
  bool Increment;
  int32_t ExpectedValue;
  int32_t ExpectedLast;
};

class CursorAutoInc : public testing::TestWithParam<TAutoIncCase> {};

TEST_P(CursorAutoInc, AssignsAndRaisesTheCounter) {
  const TAutoIncCase& t = GetParam();
  TTestCursorFields c({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "N", dtInteger)});
  std::vector<uint8_t> r = c.NewRecord();
  if (!t.Null) c.Put<int32_t>(1, r, t.Value);
  int32_t last = t.Last;
  c.SetAutoIncFields(r.data(), t.Increment, last);
  int32_t v = 0;
  bool blank = true;
  c.GetField(1, r.data(), &v, blank);
  // The field can stay NULL only in the counter step, because the other step fills it.
  EXPECT_EQ(blank, t.Null && t.Increment);
  EXPECT_EQ(v, t.ExpectedValue);
  EXPECT_EQ(last, t.ExpectedLast);
  EXPECT_TRUE(c.IsNull(2, r));
}

// With the counter at 5, a NULL becomes 6 while the counter stays 5 until the second step. Past
// the largest integer the next value is 1, and the counter then accepts that 1 although it is
// smaller; otherwise it would stay stuck at the maximum. Any other smaller value, such as 3
// against 5, leaves it unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorAutoInc,
    testing::Values(TAutoIncCase{"NullGetsNext", 5, true, 0, false, 6, 5},
                    TAutoIncCase{"ExplicitKept", 5, false, 3, false, 3, 5},
                    TAutoIncCase{"AfterLargestComesOne", INT32_MAX, true, 0, false, 1, INT32_MAX},
                    TAutoIncCase{"LargerRaisesCounter", 5, false, 10, true, 10, 10},
                    TAutoIncCase{"SmallerLeavesCounter", 5, false, 3, true, 3, 5},
                    TAutoIncCase{"WrappedValueFollowsLargest", INT32_MAX, false, 1, true, 1, 1},
                    TAutoIncCase{"NullLeavesCounter", 5, true, 0, true, 0, 5}),
    [](const testing::TestParamInfo<TAutoIncCase>& i) { return std::string(i.param.Name); });

TEST(CursorFields, RecordIDsFollowTheLastAndWrap) {
  TTestCursorFields c({Field(1, "N", dtInteger)});
  std::vector<uint8_t> r = c.NewRecord();
  int32_t last = 41;
  // The same two steps as for auto-increment fields: this call writes 42 into the record, and the
  // call with true then moves the counter from 41 to 42.
  c.SetRecordID(r.data(), false, false, last);
  EXPECT_EQ(GetRecordID(r.data()), 42);
  EXPECT_EQ(last, 41);
  c.SetRecordID(r.data(), true, false, last);
  EXPECT_EQ(last, 42);
  last = INT32_MAX;
  c.SetRecordID(r.data(), false, false, last);
  EXPECT_EQ(GetRecordID(r.data()), 1);
  SetRecordID(r.data(), 7);
  c.SetRecordID(r.data(), false, true, last);  // suppressed: kept
  EXPECT_EQ(GetRecordID(r.data()), 7);
  // The record still holds 7, which is below the counter and is not the wrapped value 1, so the
  // counter stays.
  c.SetRecordID(r.data(), true, false, last);
  EXPECT_EQ(last, INT32_MAX);
}

TEST(CursorFields, RecordHashOfATableWithoutBlobsIsTheMd5OfTheFieldBytes) {
  TTestCursorFields c({Field(1, "N", dtInteger), Field(2, "S", dtString, 8)});
  std::vector<uint8_t> r = c.NewRecord();
  c.Put<int32_t>(1, r, 12);
  c.PutText(2, r, "abc");
  TMD5Digest d;
  c.CalcRecordHash(r.data(), d);
  // Without BLOB fields, everything behind the prefix is hashed as it lies, NULL flags and unused
  // string bytes included. Strings must therefore have zeroed tails for equal records to hash
  // alike.
  EXPECT_EQ(d, MD5DigestOfBuffer(r.data() + 25, r.size() - 25));
  // The prefix takes no part.
  SetRecordID(r.data(), 99);
  TMD5Digest again;
  c.CalcRecordHash(r.data(), again);
  EXPECT_EQ(again, d);
}

TEST(CursorFields, RecordHashWithBlobsLeavesOutBlobAndHiddenFields) {
  TFieldDefinition hidden = Field(3, "H", dtInteger);
  hidden.Hidden = true;
  TTestCursorFields c({Field(1, "N", dtInteger), Field(2, "Memo", dtBlob, 0, stMemo), hidden});
  std::vector<uint8_t> r = c.NewRecord();
  c.Put<int32_t>(1, r, 12);
  c.Put<int32_t>(2, r, -1);
  c.Put<int32_t>(3, r, 5);
  TMD5Digest d;
  c.CalcRecordHash(r.data(), d);
  // The work image: prefix and the BLOB and hidden regions zero.
  std::vector<uint8_t> work(r.size(), 0);
  // Only the flag and value of N are copied, so the other two fields count as zeros in the
  // expected hash.
  const TFieldDefinition& n = *c.GetFieldDefinitionByPos(1);
  std::memcpy(work.data() + n.Offset, r.data() + n.Offset, 1 + n.DataSize);
  EXPECT_EQ(d, MD5DigestOfBuffer(work.data() + 25, work.size() - 25));
  // Makes sure the record really differs from the work image; otherwise the match above would
  // prove nothing.
  EXPECT_NE(d, MD5DigestOfBuffer(r.data() + 25, r.size() - 25));
  // New values in the BLOB and hidden fields must not change the hash.
  c.Put<int32_t>(2, r, -7);
  c.Put<int32_t>(3, r, 6);
  TMD5Digest again;
  c.CalcRecordHash(r.data(), again);
  EXPECT_EQ(again, d);
}

}  // namespace
}  // namespace corvane
