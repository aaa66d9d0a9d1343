// Import of delimited text: quoting, line ends, headers, blocks and the
// errors with their lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delimited_text_test_table.h"
#include "engine/cursor/delimited_text_reader.h"
#include "engine/cursor/delimited_text_writer.h"

namespace corvane::testing {
namespace {

// Feeds imported records into a test table. The reader fills one buffer between InitRecord and
// AppendRecord, so what InitRecord puts there is what a field keeps when its text is empty.
class TTableImportTarget : public TDelimitedImportTarget {
 public:
  explicit TTableImportTarget(TTestTable& table) : FTable(table) {}
  uint16_t RecordLength() const override { return FTable.Length; }
  const TFieldDefinition* FieldByName(const std::string& name) override { return FTable.Field(name); }
  void InitRecord(uint8_t* record) override {
    // Goes through NewRecord so that the table's Defaults reach the imported record. The copy
    // covers the full Length bytes, so nothing of a previously imported record stays in the
    // buffer.
    const auto fresh = FTable.NewRecord();
    std::copy(fresh.begin(), fresh.end(), record);
  }
  // Copies the bytes into a vector of their own, so the stored record does not depend on the
  // buffer after the call.
  void AppendRecord(uint8_t* record) override { FTable.Records.emplace_back(record, record + FTable.Length); }

 private:
  TTestTable& FTable;
};

// Table of a string field S (20) and an integer field N.
struct ImportFixture {
  TTestTable Table{{{"S", dtString, 20}, {"N", dtInteger}}};
  std::vector<uint16_t> Progress;

  // With headers the definitions stay empty and the columns come from the first line through
  // FieldByName. Without them every table field is taken in table order. The progress callback
  // captures this fixture, so the options must not outlive it.
  TDelimitedTextOptions Options(bool headers = false) {
    TDelimitedTextOptions o;
    if (!headers) o.FieldDefinitions = Table.Fields;
    o.Headers = headers;
    o.TableName = "people";
    o.ProgressStep = 20;
    o.Progress = [this](uint16_t p) { Progress.push_back(p); };
    return o;
  }
  // Source and target live only for this call, while the records land in Table. When Import
  // raises, the records appended before the error remain there for the test to count.
  uint32_t Import(const std::string& text, const TDelimitedTextOptions& options) {
    TMemoryTextSource source(text);
    TTableImportTarget target(Table);
    return TDelimitedTextReader(options).Import(source, target);
  }
  // "S|N" per record, "~" for NULL.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const auto& r : Table.Records) {
      const std::string s = Table.IsNull(r.data(), "S") ? "~" : Table.String(r.data(), "S");
      const std::string n = Table.IsNull(r.data(), "N") ? "~" : std::to_string(Table.Int(r.data(), "N"));
      rows.push_back(s + "|" + n);
    }
    return rows;
  }
};

struct ParseCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Rows;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.Name; }

class DelimitedImportParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DelimitedImportParse, ReadsTheRecords) {
  ImportFixture f;
  // Makes an empty field distinguishable from a NULL one: N falls back to 42, while S has no
  // default and reads back as "~".
  f.Table.Defaults["N"] = 42;
  const ParseCase& c = GetParam();
  EXPECT_EQ(f.Import(c.Text, f.Options()), c.Rows.size());
  EXPECT_EQ(f.Rows(), c.Rows);
}

// The expected rows fix several rules. Leading blanks go but trailing ones stay in a bare value,
// so "  x ,  4" gives "x |4", whereas blanks after a closing quote are dropped. A line feed
// without a carriage return does not end the record, so "x,\n2" is still one row, x and 2. Doubled
// quotes collapse to one even in a bare value. With N defaulting to 42, "x," gives 42, and ",3"
// leaves S NULL.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelimitedImportParse,
    ::testing::Values(
        ParseCase{"DoubleQuotedWithDelimiter", "\"a\"\"b,c\",5\r\n", {"a\"b,c|5"}},
        ParseCase{"SingleQuotedDoubledQuote", "'it''s',7\r\n", {"it's|7"}},
        ParseCase{"BareDoubledQuotesCollapse", "a\"\"b,1\r\nc''d,2\r\n", {"a\"b|1", "c'd|2"}},
        ParseCase{"EmptyLinesSkipped", "\r\nx,1\r\n\r\n\r\ny,2\r\n", {"x|1", "y|2"}},
        ParseCase{"LastLineWithoutLineEnd", "x,1\r\ny,2", {"x|1", "y|2"}},
        ParseCase{"EmptyFieldKeepsDefault", "x,\r\n,3\r\n", {"x|42", "~|3"}},
        ParseCase{"LeadingBlanksSkipped", "  x ,  4\r\n", {"x |4"}},
        ParseCase{"QuotedThenBlanks", "\"q\"  ,9\r\n", {"q|9"}},
        ParseCase{"LoneLineFeedIsNoLineEnd", "x,\n2\r\n", {"x|2"}},
        ParseCase{"EmptyText", "", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct ErrorCase {
  const char* Name;
  std::string Text;
  bool Headers;
  uint16_t Code;
  std::string Message;  // ErrorMessage of the error
  // Line and Column count from 1 and are compared only when Code is CORVANE_IMPORTERROR; other
  // codes put 0 here as filler.
  uint32_t Line;
  uint32_t Column;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.Name; }

class DelimitedImportError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DelimitedImportError, RaisesWithLineAndColumn) {
  ImportFixture f;
  const ErrorCase& c = GetParam();
  // The catch helper hands back a copy of the error, so its fields can be checked after the source
  // and target inside Import are gone.
  const auto e = CatchEngineError([&] { f.Import(c.Text, f.Options(c.Headers)); });
  EXPECT_EQ(e.ErrorCode, c.Code);
  EXPECT_EQ(e.ErrorMessage, c.Message);
  EXPECT_EQ(e.ErrorTableName, "people");
  if (c.Code == CORVANE_IMPORTERROR) {
    EXPECT_EQ(e.ErrorLine, c.Line);
    EXPECT_EQ(e.ErrorColumn, c.Column);
  }
}

// The column is that of the offending character or of the start of the value. In "a\rb" the b at
// column 3 is reported, not the carriage return at 2; in "b,x7" it is 3, where x7 begins; an
// unterminated quote is reported at the opening quote. A text that ends after a carriage return
// reports one past its end, so the four characters of "a,1\r" give 5. The NUL case passes the
// length 12 because a plain literal would be cut at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelimitedImportError,
    ::testing::Values(
        ErrorCase{"UnterminatedQuote", "x,1\r\n\"abc\r\n", false, CORVANE_IMPORTERROR,
                  "Expected \" but instead found \"abc in import data", 2, 1},
        ErrorCase{"CarriageReturnWithoutLineFeed", "a\rb,1\r\n", false, CORVANE_IMPORTERROR,
                  "Expected \n but instead found b in import data", 1, 3},
        ErrorCase{"CarriageReturnAtEnd", "a,1\r", false, CORVANE_IMPORTERROR, "Missing \n in import data", 1, 5},
        ErrorCase{"EmbeddedNul", std::string("a,1\r\nb\0c,2\r\n", 12), false, CORVANE_IMPORTERROR,
                  "Invalid expression NUL found  in import data", 2, 2},
        ErrorCase{"TooManyFields", "a,1,2\r\n", false, CORVANE_IMPORTERROR,
                  "Invalid number of fields in import data", 1, 5},
        ErrorCase{"UnconvertibleValue", "a,1\r\nb,x7\r\n", false, CORVANE_IMPORTERROR,
                  "Invalid expression x7 found  in import data", 2, 3},
        ErrorCase{"EmptyHeaderLine", "\r\na,1\r\n", true, CORVANE_IMPORTERROR,
                  "No fields specified in import data", 1, 2},
        ErrorCase{"UnknownHeaderName", "S,Age\r\na,1\r\n", true, CORVANE_OUTOFRANGE, "", 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The text of what() wraps ErrorMessage with the table name, so this looks for the joined phrase,
// while the cases above compare the bare ErrorMessage.
TEST(DelimitedImport, MessageOfTheCodeCarriesTheContext) {
  ImportFixture f;
  const auto e = CatchEngineError([&] { f.Import("\r\n", f.Options(true)); });
  EXPECT_NE(std::string(e.what()).find("into the table 'people' - No fields specified in import data"),
            std::string::npos)
      << e.what();
}

TEST(DelimitedImport, NoFieldsAndNoHeadersIsRefused) {
  ImportFixture f;
  auto options = f.Options();
  // With headers off and no definitions, nothing says which field a value belongs to, so the
  // import must stop instead of guessing.
  options.FieldDefinitions.clear();
  const auto e = CatchEngineError([&] { f.Import("a,1\r\n", options); });
  EXPECT_EQ(e.ErrorCode, CORVANE_IMPORTERROR);
  EXPECT_EQ(e.ErrorMessage, "No fields specified in import data");
}

// The header lists n before s, the reverse of the table, so "5,abc" must store 5 in N and abc in
// S. The names differ in case from the fields and one is quoted; the table's lookup ignores case.
TEST(DelimitedImport, HeaderNamesChooseTheColumnsInFileOrder) {
  ImportFixture f;
  EXPECT_EQ(f.Import("n,\"s\"\r\n5,abc\r\n6,'d'\r\n", f.Options(true)), 2u);
  EXPECT_EQ(f.Rows(), (std::vector<std::string>{"abc|5", "d|6"}));
}

TEST(DelimitedImport, UnknownHeaderNameAppendsNothing) {
  ImportFixture f;
  const auto e = CatchEngineError([&] { f.Import("S,Age\r\na,1\r\n", f.Options(true)); });
  EXPECT_EQ(e.ErrorCode, CORVANE_OUTOFRANGE);
  EXPECT_EQ(e.ErrorFieldName, "Age");
  // The header is resolved in full before a data line is stored, so the valid S column does not
  // let the record "a,1" through.
  EXPECT_TRUE(f.Table.Records.empty());
}

TEST(DelimitedImport, MissingDefinitionSkipsTheColumn) {
  ImportFixture f;
  auto options = f.Options();
  // A default-constructed definition holds the place of a column to ignore. Its value is still
  // consumed, which keeps 8 lined up with N, and S stays NULL.
  options.FieldDefinitions[0] = TFieldDefinition{};
  EXPECT_EQ(f.Import("skipped,8\r\n", options), 1u);
  EXPECT_EQ(f.Rows(), (std::vector<std::string>{"~|8"}));
}

TEST(DelimitedImport, EmptyTextReportsOnlyOneHundred) {
  ImportFixture f;
  EXPECT_EQ(f.Import("", f.Options()), 0u);
  // The closing 100 is reported even when there is nothing to read, so a caller can rely on it as
  // the end signal.
  EXPECT_EQ(f.Progress, (std::vector<uint16_t>{100}));
}

// 6,000 lines of 40 bytes: the bad value on line 4,000 lies in the third
// 64 KB block.
std::string NumberedLines(int count, int bad_line) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::string n = i == bad_line ? "bad" : std::to_string(i);
    std::string line = "\"row\"," + n;
    // Pads to 38 characters, and the line end makes 40. The line must not be longer than 38 before
    // this, since the unsigned difference would wrap. For "bad" the text has 9 characters, so 29
    // blanks precede it and the value starts at column 29 + 6 + 1 = 36.
    line.insert(0, 38 - line.size(), ' ');
    text += line + "\r\n";
  }
  return text;
}

TEST(DelimitedImport, ErrorInTheThirdBlockNamesItsLine) {
  ImportFixture f;
  const std::string text = NumberedLines(6000, 4000);
  ASSERT_GT(text.find("bad"), 2 * kDelimitedBlockSize);
  ASSERT_LT(text.find("bad"), 3 * kDelimitedBlockSize);
  const auto e = CatchEngineError([&] { f.Import(text, f.Options()); });
  EXPECT_EQ(e.ErrorMessage, "Invalid expression bad found  in import data");
  EXPECT_EQ(e.ErrorLine, 4000u);
  EXPECT_EQ(e.ErrorColumn, 36u);
  // The 3,999 records before the bad line stay in the table; the reader takes nothing back after
  // an error.
  EXPECT_EQ(f.Table.Records.size(), 3999u);
}

TEST(DelimitedImport, LinesAcrossBlocksAllArriveWithStepProgress) {
  ImportFixture f;
  EXPECT_EQ(f.Import(NumberedLines(6000, 0), f.Options()), 6000u);
  // Checking each N against its position shows that no line was lost, doubled or reordered where a
  // block ends inside it. The bad line number 0 matches none, as lines count from 1.
  for (size_t i = 0; i < f.Table.Records.size(); ++i)
    ASSERT_EQ(f.Table.Int(f.Table.Records[i].data(), "N"), int64_t(i + 1));
  ASSERT_FALSE(f.Progress.empty());
  EXPECT_EQ(f.Progress.back(), 100);
  // Leaves out the last entry: the final 100 may follow the previous report by less than a full
  // step of 20.
  for (size_t i = 1; i + 1 < f.Progress.size(); ++i) EXPECT_GE(f.Progress[i], f.Progress[i - 1] + 20);
}

TEST(DelimitedImport, LineLongerThanABlockIsRefused) {
  ImportFixture f;
  const std::string text = "a,1\r\n" + std::string(kDelimitedBlockSize + 10, 'x') + ",2\r\nb,3\r\n";
  const auto e = CatchEngineError([&] { f.Import(text, f.Options()); });
  EXPECT_EQ(e.ErrorCode, CORVANE_IMPORTERROR);
  // A find from the back limited to position 0 tests for a prefix, so the test does not depend on
  // how much of the long value the message quotes.
  EXPECT_EQ(e.ErrorMessage.rfind("Invalid expression", 0), 0u) << e.ErrorMessage;
  EXPECT_EQ(e.ErrorLine, 2u);
}

}  // namespace
}  // namespace corvane::testing
