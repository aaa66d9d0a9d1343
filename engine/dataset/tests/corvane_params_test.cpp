/*
 * Tests the parameter collection without a database. ParseSQL cuts one statement from a script and
 * creates an item per named placeholder, values are set by name or index, and
 * BuildParamDefinitions turns them into an engine record that ReadParamDefinitions can read back.
 * The record holds a flag byte before each value, and for a BLOB a length and an address into
 * separate memory. Items with the same name act as one value, though each keeps its own place in
 * the order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dataset/corvane_params.h"
#include "engine/dataset/stream.h"
#include "engine/storage/date_time.h"
#include "engine/storage/field_definition.h"
#include "raised_message.h"

namespace corvane {
namespace {

using testing_support::RaisedMessage;

// Keeps the order of the placeholders and the spelling of each, so "v" and "V" appear as two
// names.
std::vector<std::string> Names(const TCorvaneParams& Params) {
  std::vector<std::string> names;
  for (int i = 0; i < Params.Count(); ++i) names.push_back(Params.Items(i)->Name());
  return names;
}

// One cut from the start of SQL with DoCreate.
std::string Cut(TCorvaneParams& Params, const std::string& SQL) {
  // Position, line and column all count from 1, so the first character of the text is at position
  // 1.
  int pos = 1, line = 1, column = 1, last_line = 0, last_column = 0;
  std::string statement;
  Params.ParseSQL(SQL, pos, line, column, last_line, last_column, true, statement);
  return statement;
}

// Statement is the text after the cut, with a question mark for each placeholder. Params are the
// names expected in order.
struct CutCase {
  const char* Name;
  const char* SQL;
  const char* Statement;
  std::vector<std::string> Params;
};

class ParseSQLTest : public testing::TestWithParam<CutCase> {};

TEST_P(ParseSQLTest, PlaceholdersAndItems) {
  TCorvaneParams params;
  EXPECT_EQ(Cut(params, GetParam().SQL), GetParam().Statement);
  EXPECT_EQ(Names(params), GetParam().Params);
}

// A colon inside quotes, brackets or a comment is plain text, and so is a semicolon in a comment.
// A name may itself be quoted or bracketed, which permits blanks, and a doubled quote in it stands
// for one. In ":a_1$@!x+1" the name ends at the plus sign. When a semicolon ends the statement it
// is dropped, but the blank after it stays.
INSTANTIATE_TEST_SUITE_P(
    Cuts, ParseSQLTest,
    testing::Values(
        CutCase{"NamesAndComment", "UPDATE T SET A = :v, B = :V WHERE C = 'x:y' -- :z",
                "UPDATE T SET A = ?, B = ? WHERE C = 'x:y' -- :z", {"v", "V"}},
        CutCase{"QuotedName", "SELECT * FROM T WHERE N = :\"nome cliente\"", "SELECT * FROM T WHERE N = ?",
                {"nome cliente"}},
        CutCase{"BracketedName", "SELECT * FROM T WHERE D > :[data inizio]", "SELECT * FROM T WHERE D > ?",
                {"data inizio"}},
        CutCase{"ColonInBrackets", "SELECT [a:b] FROM T", "SELECT [a:b] FROM T", {}},
        CutCase{"DoubledQuoteInLiteral", "SELECT 'it''s :x' FROM T", "SELECT 'it''s :x' FROM T", {}},
        CutCase{"TwoColons", "SELECT ::x FROM T", "SELECT ?? FROM T", {"x"}},
        CutCase{"BlockComment", "SELECT /* :a; */ :b", "SELECT /* :a; */ ?", {"b"}},
        CutCase{"NameCharacters", "SELECT :a_1$@!x+1", "SELECT ?+1", {"a_1$@!x"}},
        CutCase{"DoubledQuoteInName", "SELECT :\"a\"\"b\"", "SELECT ?", {"a\"b"}},
        CutCase{"SemicolonEnds", "UPDATE A SET X=1; UPDATE B SET Y=2", "UPDATE A SET X=1 ", {}}),
    [](const testing::TestParamInfo<CutCase>& info) { return info.param.Name; });

TEST(CorvaneParamsTest, AScriptIsCutWithItsLinesAndColumns) {
  const std::string script = "UPDATE A SET X=1;\r\n-- next\r\nUPDATE B\nSET Y=2; ;\n  SELECT 1";
  TCorvaneParams params;
  int pos = 1, line = 1, column = 1, last_line = 0, last_column = 0;
  std::string statement;
  // The position variables are both input and output: each call goes on where the last one
  // stopped, so they must be passed on unchanged.
  params.ParseSQL(script, pos, line, column, last_line, last_column, true, statement);
  // The cut goes past the semicolon and takes along the line break and the comment that follow, so
  // the next call starts directly at a statement.
  EXPECT_EQ(statement, "UPDATE A SET X=1\r\n-- next\r\n");
  // This output holds the line on which the call began, while line has moved on to the start of
  // the next statement: 1 against 3 here.
  EXPECT_EQ(last_line, 1);
  EXPECT_EQ(script[size_t(pos - 1)], 'U');
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, 1);
  params.ParseSQL(script, pos, line, column, last_line, last_column, true, statement);
  EXPECT_EQ(statement, "UPDATE B\nSET Y=2 ");
  EXPECT_EQ(last_line, 3);
  EXPECT_EQ(line, 4);
  // In "SET Y=2; ;" the second semicolon is the tenth character. The blank before it was taken
  // into the statement just cut.
  EXPECT_EQ(column, 10);
  params.ParseSQL(script, pos, line, column, last_line, last_column, true, statement);
  // The lone semicolon yields a statement with nothing but the blanks that follow it, so a caller
  // has to expect cuts without any SQL.
  EXPECT_EQ(statement, "\n  ");
  EXPECT_EQ(line, 5);
  EXPECT_EQ(column, 3);
  params.ParseSQL(script, pos, line, column, last_line, last_column, true, statement);
  EXPECT_EQ(statement, "SELECT 1");
  // One past the last character marks the end of the script.
  EXPECT_EQ(pos, int(script.size()) + 1);
}

TEST(CorvaneParamsTest, ARepeatedNameIsOneValue) {
  TCorvaneParams params;
  Cut(params, "SELECT * FROM T WHERE A = :X OR B = :x");
  ASSERT_EQ(params.Count(), 2);
  // Written through the second item and read through the first, to show that the value is shared
  // in spite of the difference in case.
  params.Items(1)->SetAsInteger(7);
  EXPECT_EQ(params.Items(0)->AsInteger(), 7);
  // The index operator leads from a repeated item to the first one of that name, whereas Items
  // gives the item at the place itself.
  EXPECT_EQ(params[1], params.Items(0));
  EXPECT_TRUE(params.Items(0)->Bound());
  EXPECT_EQ(params.Items(0)->DataType(), ftInteger);
}

TEST(CorvaneParamsTest, ValuesTypesAndLookups) {
  TCorvaneParams params;
  Cut(params, "SELECT :X, :A, :B");
  EXPECT_EQ(params.ParamByName("x"), params.Items(0));
  EXPECT_EQ(RaisedMessage([&] { params.ParamByName("Q"); }), "Parameter 'Q' not found");
  TCorvaneParam& x = *params.ParamByName("X");
  EXPECT_TRUE(x.IsNull());
  EXPECT_FALSE(x.Bound());
  // Reading an unset parameter gives 0 or an empty text without an error, so callers who care must
  // ask IsNull.
  EXPECT_EQ(x.AsInteger(), 0);
  EXPECT_EQ(x.AsString(), "");
  x.SetValue(TVariant("testo"));
  EXPECT_EQ(x.DataType(), ftString);
  // Changing the type drops the value: the text set just before is gone and not converted.
  x.SetDataType(ftInteger);
  EXPECT_TRUE(x.IsNull());
  x.SetAsBoolean(true);
  EXPECT_EQ(x.AsString(), "True");
  x.SetValue(TVariant::Null());
  // Bound and null are separate states: an explicit null counts as set, an untouched parameter
  // does not.
  EXPECT_TRUE(x.Bound());
  EXPECT_TRUE(x.IsNull());
  params.SetParamValues("A;B", TVariant(std::vector<TVariant>{TVariant(1), TVariant("due")}));
  // Names joined by semicolons give an array in the same order, while a single name gives its
  // plain value.
  const TVariant both = params.ParamValues("A;B");
  ASSERT_EQ(both.AsArray().size(), 2u);
  EXPECT_EQ(both.AsArray()[0].AsInteger(), 1);
  EXPECT_EQ(both.AsArray()[1].AsString(), "due");
  EXPECT_EQ(params.ParamValues("B").AsString(), "due");
}

TEST(CorvaneParamsTest, MoreItemsThanTheEngineHoldsAreRefused) {
  TCorvaneParams params;
  std::string sql = "SELECT 1";
  // Brings the collection exactly to its limit, which must still be accepted. One more name then
  // has to raise.
  for (int i = 0; i < kMaxParams; ++i) sql += ", :p" + std::to_string(i);
  Cut(params, sql);
  EXPECT_EQ(params.Count(), kMaxParams);
  EXPECT_EQ(RaisedMessage([&] { Cut(params, sql + ", :ultimo"); }), "Too many parameters (at most 1024)");
}

TEST(CorvaneParamsTest, AssignEqualityAndCopies) {
  TCorvaneParams a, b;
  Cut(a, "SELECT :N, :M");
  a.ParamByName("N")->SetAsString("nome");
  b.Assign(a);
  EXPECT_TRUE(a.IsEqual(b));
  // Names and types alone do not make collections equal: a value set in one of them is enough to
  // tell them apart.
  b.ParamByName("M")->SetAsInteger(3);
  EXPECT_FALSE(a.IsEqual(b));
  TCorvaneParams c;
  Cut(c, "SELECT :M, :Z");
  // Values are matched by name. M receives 3, while Z has no partner in the source and stays null.
  c.AssignValues(b);
  EXPECT_EQ(c.ParamByName("M")->AsInteger(), 3);
  EXPECT_TRUE(c.ParamByName("Z")->IsNull());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

int32_t Int32At(const TParamRecords& Records, int Item) {
  int32_t value = 0;
  // The value starts one byte after the offset, behind the flag byte, and is copied with memcpy
  // because that address need not be aligned for an int32_t.
  std::memcpy(&value, Records.Record.data() + Records.Definitions[size_t(Item)].Offset + 1, sizeof(value));
  return value;
}
bool HasValue(const TParamRecords& Records, int Item) {
  // A flag byte of zero means NULL.
  return Records.Record[Records.Definitions[size_t(Item)].Offset] != 0;
}

// Covers the conversions with an edge. A date becomes a day number in which 1 January of year 1 is
// day 1, so 2000-01-01 is 730120. A time becomes milliseconds since midnight: 3,600,000 for the
// hour plus 500. A text of blanks only is written as NULL. Up to 512 bytes a text stays a string,
// and from 513 it is passed as a memo BLOB.
TEST(CorvaneParamRecordsTest, ValuesInTheEnginesLayout) {
  TCorvaneParams params;
  Cut(params, "SELECT :D, :T, :BLANK, :LONG, :EDGE, :I");
  double date = 0, time = 0;
  ASSERT_TRUE(TryEncodeDate(2000, 1, 1, date));
  ASSERT_TRUE(TryEncodeTime(1, 0, 0, 500, time));
  params.ParamByName("D")->SetAsDate(date);
  params.ParamByName("T")->SetAsTime(time);
  params.ParamByName("BLANK")->SetAsString("   ");
  params.ParamByName("LONG")->SetAsString(std::string(513, 'x'));
  params.ParamByName("EDGE")->SetAsString(std::string(512, 'y'));
  params.ParamByName("I")->SetAsInteger(-5);
  TParamRecords records;
  params.BuildParamDefinitions(records);
  ASSERT_EQ(records.Definitions.size(), 6u);
  EXPECT_EQ(Int32At(records, 0), 730120);
  EXPECT_EQ(Int32At(records, 1), 3600500);
  EXPECT_FALSE(HasValue(records, 2));
  const TFieldDefinition& long_text = records.Definitions[3];
  EXPECT_EQ(long_text.DataType, 3);
  EXPECT_EQ(long_text.SubType, 22);
  EXPECT_EQ(Int32At(records, 3), 513);
  ASSERT_EQ(records.Blobs.size(), 1u);
  const uint8_t* address = nullptr;
  // The address follows the flag byte and the four-byte length. It must point into records.Blobs,
  // so the record is usable only while that object lives.
  std::memcpy(&address, records.Record.data() + long_text.Offset + 1 + sizeof(int32_t), sizeof(address));
  EXPECT_EQ(address, reinterpret_cast<const uint8_t*>(records.Blobs[0]->data()));
  EXPECT_EQ(records.Definitions[4].DataType, 1);
  // The size is one more than the 512 bytes of text.
  EXPECT_EQ(records.Definitions[4].DataSize, 513);
  EXPECT_EQ(Int32At(records, 5), -5);
  // Field numbers count from 1, so the item at index 5 has number 6.
  EXPECT_EQ(records.Definitions[5].FieldNum, 6);
  EXPECT_EQ(records.Definitions[5].FieldName, "I");
}

// Values written in the engine's layout and read back into a new
// collection keep their names, types and values.
TEST(CorvaneParamRecordsTest, RecordsReadBackIntoACollection) {
  TCorvaneParams params;
  Cut(params, "SELECT :S, :I, :B, :F, :L, :D, :T, :DT, :BCD, :M, :BLOB, :NULLO, :W");
  double date = 0, time = 0, stamp = 0;
  ASSERT_TRUE(TryEncodeDate(2021, 3, 4, date));
  ASSERT_TRUE(TryEncodeTime(13, 45, 30, 250, time));
  // The day is the whole part and the time of day the fraction, so adding them gives a full
  // timestamp.
  stamp = date + time;
  std::string bytes;
  // Takes in all 256 byte values, zero among them, so a copy that stopped at a zero byte or
  // converted the text would be noticed.
  for (int c = 0; c < 256; ++c) bytes += char(c);
  params.ParamByName("S")->SetAsString("città");
  params.ParamByName("I")->SetAsInteger(-123456);
  params.ParamByName("B")->SetAsBoolean(true);
  params.ParamByName("F")->SetAsFloat(2.75);
  // Two to the power of 40 does not fit in 32 bits, so a narrowed copy would lose it.
  params.ParamByName("L")->SetAsLargeInt(int64_t(1) << 40);
  params.ParamByName("D")->SetAsDate(date);
  params.ParamByName("T")->SetAsTime(time);
  params.ParamByName("DT")->SetAsDateTime(stamp);
  params.ParamByName("BCD")->SetAsBCD(TCurrency{-1234567});
  params.ParamByName("M")->SetAsMemo("perché");
  params.ParamByName("BLOB")->SetAsBlob(bytes);
  // Has a type but no value, which is enough to build the record and comes back as a null of the
  // same type.
  params.ParamByName("NULLO")->SetDataType(ftInteger);
  params.ParamByName("W")->SetAsWord(65535);
  TParamRecords records;
  params.BuildParamDefinitions(records);
  // The bytes of a binary BLOB reach the engine as they are.
  const TFieldDefinition& blob = records.Definitions[10];
  const char* address = nullptr;
  std::memcpy(&address, records.Record.data() + blob.Offset + 1 + sizeof(int32_t), sizeof(address));
  EXPECT_EQ(Int32At(records, 10), 256);
  EXPECT_EQ(std::string(address, 256), bytes);

  TCorvaneParams back;
  // The record's size is passed along so that the reader can check each definition against it.
  back.ReadParamDefinitions(int(records.Definitions.size()), records.Definitions.data(), records.Record.data(),
                            records.Record.size());
  EXPECT_EQ(Names(back), Names(params));
  struct Expect {
    const char* Name;
    TFieldType Type;
    std::string Text;
  } expected[] = {
      {"S", ftString, "città"}, {"I", ftInteger, "-123456"}, {"B", ftBoolean, "True"}, {"F", ftFloat, "2.75"},
      {"L", ftLargeint, "1099511627776"}, {"M", ftMemo, "perché"}, {"W", ftWord, "65535"},
  };
  // The values are compared as text, and the names in the messages tell which item failed.
  for (const Expect& e : expected) {
    EXPECT_EQ(back.ParamByName(e.Name)->DataType(), e.Type) << e.Name;
    EXPECT_EQ(back.ParamByName(e.Name)->AsString(), e.Text) << e.Name;
  }
  EXPECT_DOUBLE_EQ(back.ParamByName("D")->AsDateTime(), date);
  // Times pass through whole milliseconds, so the fraction may differ in its last digits. A
  // millisecond is about 1.2e-8 of a day, so the tolerance of 1e-9 still catches an error of one.
  EXPECT_NEAR(back.ParamByName("T")->AsDateTime(), time, 1e-9);
  EXPECT_NEAR(back.ParamByName("DT")->AsDateTime(), stamp, 1e-9);
  EXPECT_EQ(back.ParamByName("BCD")->AsCurrency().Scaled, -1234567);
  EXPECT_EQ(back.ParamByName("BLOB")->DataType(), ftBlob);
  EXPECT_EQ(back.ParamByName("BLOB")->AsString(), bytes);
  EXPECT_TRUE(back.ParamByName("NULLO")->IsNull());
  EXPECT_EQ(back.ParamByName("NULLO")->DataType(), ftInteger);
}

// A definition that reaches past the record is refused, not read.
TEST(CorvaneParamRecordsTest, ARecordTooShortForItsDefinitionIsRefused) {
  TCorvaneParams params;
  Cut(params, "SELECT :N");
  params.ParamByName("N")->SetAsFloat(1.5);
  TParamRecords records;
  params.BuildParamDefinitions(records);
  TCorvaneParams back;
  EXPECT_EQ(RaisedMessage([&] {
              // The size is given as one byte less than was built, so the end of the float would
              // lie outside the record.
              back.ReadParamDefinitions(1, records.Definitions.data(), records.Record.data(), records.Record.size() - 1);
            }),
            "Field 'N' is of an unsupported type");
}

TEST(CorvaneParamsTest, AValueComesFromAndGoesToAStream) {
  TCorvaneParams params;
  Cut(params, "SELECT :G");
  TCorvaneParam& g = *params.ParamByName("G");
  // The length is given explicitly because the data contains a zero byte, at which the text would
  // otherwise end.
  std::string bytes("\x89PNG\0\xff", 6);
  TMemoryStream source(bytes);
  // The stream is left at position 3, yet all six bytes are expected: loading starts from the
  // beginning, wherever the stream stands.
  source.Seek(3, soBeginning);
  g.LoadFromStream(source, ftGraphic);
  EXPECT_EQ(g.DataType(), ftGraphic);
  EXPECT_EQ(g.AsString(), bytes);
  TMemoryStream dest;
  g.SaveToStream(dest);
  EXPECT_EQ(dest.Data(), bytes);
}

// A placeholder has no type until a value or a type is set, and the engine's record cannot be laid
// out without one.
TEST(CorvaneParamRecordsTest, AnItemWithoutATypeIsRefused) {
  TCorvaneParams params;
  Cut(params, "SELECT :P");
  TParamRecords records;
  EXPECT_EQ(RaisedMessage([&] { params.BuildParamDefinitions(records); }), "Field 'P' is of an unknown type");
}

}  // namespace
}  // namespace corvane
