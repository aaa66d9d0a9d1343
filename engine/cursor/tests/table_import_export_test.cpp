// Delimited-text import and export through a cursor on a real table: round
// trips through a file, header lines, progress, and errors naming the line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cursor_table_support.h"

namespace corvane {
namespace {

// Items: Name string of 20, Qty integer with default 5, Price float.
class TableImportExport : public CursorTableTest {
 protected:
  // Every test starts with an empty Items table and C open on it.
  void SetUp() override {
    MakeItems("Items");
    C = Open("Items");
  }
  void MakeItems(const std::string& name) {
    TDataTableCreateParams p;
    auto fields = Layout({Field(1, "Name", dtString, 20), Field(2, "Qty", dtInteger), Field(3, "Price", dtFloat)});
    // The EmptyFieldKeepsTheDefault case depends on this value: an empty Qty in the text must come
    // out as 5.
    fields[1].Default = "5";
    p.FieldDefinitions = fields;
    MakeTable(name, p);
  }
  // Each cursor opened here reports into the one Progress vector, so a test with two cursors has
  // to look at the first one's progress before the second starts work.
  std::unique_ptr<TDataCursor> Open(const std::string& name) {
    auto c = NewCursor(name);
    c->OpenCursor();
    c->SetProgressCallback(&Progress, [](void* data, uint16_t percent) {
      static_cast<std::vector<uint16_t>*>(data)->push_back(percent);
    });
    return c;
  }
  // An empty name gives a blank definition, which tells the import to skip that column. Other
  // names must exist in the table, because the lookup result is dereferenced at once.
  std::vector<TFieldDefinition> Columns(TDataCursor& c, const std::vector<std::string>& names) {
    std::vector<TFieldDefinition> columns;
    for (const std::string& n : names) columns.push_back(n.empty() ? TFieldDefinition{} : *c.GetFieldDefinitionByName(n));
    return columns;
  }
  std::string Path(const std::string& file) { return Folder.Path() + "/" + file; }
  // Binary mode keeps the line ends exactly as the test wrote them, and the temporary stream
  // closes the file at the end of the statement, before an import opens it.
  void WriteFile(const std::string& file, const std::string& text) {
    std::ofstream(Path(file), std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& file) {
    std::ifstream in(Path(file), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Overwrites in.txt on each call, imports it into C with commas, and returns the number of
  // records the import reports. An empty list of names goes with headers set, when the columns
  // come from the first line.
  uint32_t Import(const std::string& text, const std::vector<std::string>& names, bool headers = false) {
    WriteFile("in.txt", text);
    return C->ImportTable(Path("in.txt"), ',', Columns(*C, names), "yyyy-mm-dd", "hh:mm:ss", '.', headers, false);
  }
  // Price is not set, so tests that use this helper export or compare only Name and Qty.
  void Add(const std::string& name, int32_t qty) {
    std::vector<uint8_t> r(C->RecordSize());
    C->InitRecord(r.data());
    C->PutField(1, r.data(), name.c_str());
    C->PutField(2, r.data(), &qty);
    C->AppendRecord(r.data());
  }
  struct TRow {
    std::string Name;
    int32_t Qty;
    bool operator==(const TRow&) const = default;
  };
  // Physical order gives the records as they were appended, whatever index was active. The cursor
  // stays in that order afterwards. A null shows up as "<null>" or -1, so a wrong null differs
  // visibly from an empty string or a zero.
  std::vector<TRow> Rows(TDataCursor& c) {
    std::vector<TRow> rows;
    std::vector<uint8_t> r(c.RecordSize());
    // Twenty characters of Name and the terminating zero.
    char name[21] = {};
    c.SetIndexPos(kPhysicalOrderPos);
    c.SetToBegin();
    while (c.GetNextRecord(r.data()) == 0) {
      bool blank = false;
      int32_t qty = 0;
      c.GetField(1, r.data(), name, blank);
      std::string n = blank ? "<null>" : name;
      c.GetField(2, r.data(), &qty, blank);
      rows.push_back({n, blank ? -1 : qty});
    }
    return rows;
  }

  // Declared before C and so destroyed after it, because the cursor holds a pointer to this
  // vector.
  std::vector<uint16_t> Progress;
  std::unique_ptr<TDataCursor> C;
};

// The value holds both a quote and the separator: the quote is doubled and the whole string is
// wrapped in quotes. Importing the same file into a second table must give the original text back.
TEST_F(TableImportExport, QuotedStringAndNumberRoundTripThroughAFile) {
  Add("a\"b,c", 5);
  const uint32_t written = C->ExportTable(Path("out.csv"), ',', Columns(*C, {"Name", "Qty"}), "yyyy-mm-dd",
                                          "hh:mm:ss", '.', false, false);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(ReadFile("out.csv"), "\"a\"\"b,c\",5\r\n");
  EXPECT_EQ(Progress.back(), 100);

  MakeItems("Copy");
  auto copy = Open("Copy");
  EXPECT_EQ(copy->ImportTable(Path("out.csv"), ',', Columns(*copy, {"Name", "Qty"}), "yyyy-mm-dd", "hh:mm:ss", '.',
                              false, false),
            1u);
  EXPECT_EQ(Rows(*copy), (std::vector<TRow>{{"a\"b,c", 5}}));
}

// The fields are exported in the order asked for, Qty before Name, and not in table order. Header
// names are written bare while string values are quoted.
TEST_F(TableImportExport, HeaderLineWrittenAndReadBack) {
  Add("x", 1);
  Add("y", 2);
  C->ExportTable(Path("out.csv"), ';', Columns(*C, {"Qty", "Name"}), "yyyy-mm-dd", "hh:mm:ss", '.', true, false);
  EXPECT_EQ(ReadFile("out.csv"), "Qty;Name\r\n1;\"x\"\r\n2;\"y\"\r\n");

  MakeItems("Copy");
  auto copy = Open("Copy");
  // No field list: the columns come from the header's names, any case.
  WriteFile("h.csv", "qty;NAME\r\n1;\"x\"\r\n2;\"y\"\r\n");
  EXPECT_EQ(copy->ImportTable(Path("h.csv"), ';', {}, "yyyy-mm-dd", "hh:mm:ss", '.', true, false), 2u);
  EXPECT_EQ(Rows(*copy), (std::vector<TRow>{{"x", 1}, {"y", 2}}));
}

// An empty entry in Columns skips that value. Rows holds plain pairs because TRow is a protected
// member of the fixture and cannot be named here.
struct TImportCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Columns;
  std::vector<std::pair<std::string, int32_t>> Rows;
};

// Uses WithParamInterface and not TestWithParam, since the fixture already brings in the test base
// class and a second copy would be ambiguous.
class TableImportCases : public TableImportExport, public testing::WithParamInterface<TImportCase> {};

TEST_P(TableImportCases, AppendsTheLines) {
  const TImportCase& c = GetParam();
  EXPECT_EQ(Import(c.Text, c.Columns), c.Rows.size());
  std::vector<TRow> expected;
  for (const auto& [name, qty] : c.Rows) expected.push_back({name, qty});
  EXPECT_EQ(Rows(*C), expected);
  EXPECT_EQ(C->RecordCount(), int32_t(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TableImportCases,
    testing::Values(
        TImportCase{"EmptyFieldKeepsTheDefault", "\"a\",,1.5\r\n", {"Name", "Qty", "Price"}, {{"a", 5}}},
        TImportCase{"SingleQuotesWithADoubledQuote", "'it''s',7\r\n", {"Name", "Qty"}, {{"it's", 7}}},
        TImportCase{"DoubledQuotesCollapseInBareValues", "a\"\"b,8\r\nc''d,9\r\n", {"Name", "Qty"},
                    {{"a\"b", 8}, {"c'd", 9}}},
        TImportCase{"EmptyLinesAreSkipped", "\r\n\"y\",9\r\n\r\n\r\n\"z\",1\r\n", {"Name", "Qty"},
                    {{"y", 9}, {"z", 1}}},
        TImportCase{"LastLineWithoutLineEnd", "\"y\",9\r\n\"z\",10", {"Name", "Qty"}, {{"y", 9}, {"z", 10}}},
        TImportCase{"SkippedColumn", "\"y\",99,3\r\n", {"Name", "", "Qty"}, {{"y", 3}}},
        TImportCase{"BlanksBeforeBareValues", "  w,   4\r\n", {"Name", "Qty"}, {{"w", 4}}}),
    [](const testing::TestParamInfo<TImportCase>& info) { return std::string(info.param.Name); });

TEST_F(TableImportExport, EmptyFileGivesNoRecordAndProgress100) {
  EXPECT_EQ(Import("", {"Name", "Qty"}), 0u);
  EXPECT_EQ(C->RecordCount(), 0);
  EXPECT_EQ(Progress, std::vector<uint16_t>{100});
}

// RecordsKept counts the lines imported before the failing one, which stay in the table. Line is 0
// where the error's line number is not checked.
struct TImportErrorCase {
  const char* Name;
  std::string Text;
  bool Headers;
  uint16_t Code;
  std::string Message;  // part of the message
  uint32_t Line;
  int32_t RecordsKept;
};

class TableImportErrors : public TableImportExport, public testing::WithParamInterface<TImportErrorCase> {};

TEST_P(TableImportErrors, RaiseNamingTheLine) {
  const TImportErrorCase& c = GetParam();
  try {
    // With headers the field list stays empty, so the names on the first line are what the import
    // has to resolve.
    Import(c.Text, c.Headers ? std::vector<std::string>{} : std::vector<std::string>{"Name", "Qty"}, c.Headers);
    ADD_FAILURE() << "no error";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, c.Code);
    EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    if (c.Line) {
      EXPECT_EQ(e.ErrorLine, c.Line);
    }
    EXPECT_EQ(e.ErrorTableName, "Items");
  }
  EXPECT_EQ(C->RecordCount(), c.RecordsKept);
}

// The embedded zero byte needs an explicit length, or the string would end there: 7 bytes for the
// first line and 7 for the second make 14.
INSTANTIATE_TEST_SUITE_P(
    Import, TableImportErrors,
    testing::Values(
        TImportErrorCase{"UnknownHeaderName", "Name,Bogus\r\n\"a\",1\r\n", true, CORVANE_OUTOFRANGE, "'Bogus'", 0, 0},
        TImportErrorCase{"EmptyHeaderLine", "\r\n\"a\",1\r\n", true, CORVANE_IMPORTERROR,
                         "No fields specified in import data", 1, 0},
        TImportErrorCase{"CarriageReturnWithoutLineFeed", "\"a\",1\r\n\"b\",2\rx\r\n", false, CORVANE_IMPORTERROR,
                         "Expected ", 2, 1},
        TImportErrorCase{"EmbeddedNul", std::string("\"a\",1\r\nb\0c,2\r\n", 14), false, CORVANE_IMPORTERROR,
                         "Invalid expression", 2, 1},
        TImportErrorCase{"TooManyValues", "\"a\",1,2\r\n", false, CORVANE_IMPORTERROR, "Invalid number of fields",
                         1, 0},
        TImportErrorCase{"UnconvertibleValue", "\"a\",1\r\n\"b\",x2\r\n", false, CORVANE_IMPORTERROR,
                         "Invalid expression x2", 2, 1}),
    [](const testing::TestParamInfo<TImportErrorCase>& info) { return std::string(info.param.Name); });

TEST_F(TableImportExport, ErrorInTheThirdBlockNamesItsLine) {
  // Lines of 16 bytes: line 8500 starts past 128 KB, in the third block.
  std::string text;
  const uint32_t bad_line = 8500;
  for (uint32_t line = 1; line <= 9000; ++line) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "\"n%05u\",%05u\r\n", line, line);
    std::string l = buffer;
    if (line == bad_line) l = "\"bad\",12x45\r\n";
    // The position worked out below counts 16 bytes for each line, so another length would move
    // the bad line out of its block.
    ASSERT_TRUE(line == bad_line || l.size() == 16);
    text += l;
  }
  ASSERT_GT((bad_line - 1) * 16, 2u * 65536);
  try {
    Import(text, {"Name", "Qty"});
    ADD_FAILURE() << "no error";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_IMPORTERROR);
    EXPECT_EQ(e.ErrorLine, bad_line);
    // Columns count from 1: the quoted name and its comma take six, so the bad number begins at 7.
    EXPECT_EQ(e.ErrorColumn, 7u);
  }
  EXPECT_EQ(C->RecordCount(), int32_t(bad_line - 1));
}

// The text is about 209,000 bytes, enough for several 64 KB blocks. Each report must be higher
// than the one before, so a repeated percentage fails as well.
TEST_F(TableImportExport, LargeImportReportsRisingProgressEndingAt100) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "\"r\"," + std::to_string(i) + "\r\n";
  EXPECT_EQ(Import(text, {"Name", "Qty"}), 20000u);
  ASSERT_GE(Progress.size(), 2u);
  for (size_t i = 1; i < Progress.size(); ++i) EXPECT_GT(Progress[i], Progress[i - 1]);
  EXPECT_EQ(Progress.back(), 100);
  EXPECT_EQ(C->RecordCount(), 20000);
}

// The table has a record, so the refusal is due to the empty field list alone, and no file may be
// left behind.
TEST_F(TableImportExport, ExportWithoutFieldsIsRefusedBeforeTheFile) {
  Add("x", 1);
  try {
    C->ExportTable(Path("none.csv"), ',', {}, "yyyy-mm-dd", "hh:mm:ss", '.', false, false);
    ADD_FAILURE() << "no error";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_EXPORTERROR);
    EXPECT_NE(std::string(e.what()).find("No fields specified for export data"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(Path("none.csv")));
}

TEST_F(TableImportExport, ExportFollowsTheCursorOrderAndReplacesTheFile) {
  TIndexDefinition by_qty = IntegerIndex("ByQty", 2, false);
  // The cursor is closed and reopened because exclusive use, wanted here for adding the index, is
  // set before opening.
  C->CloseCursor(false);
  C->SetExclusive(true);
  C->OpenCursor();
  C->AddSecondaryIndex(by_qty, false, false, false);
  for (int q : {3, 1, 2}) Add("q" + std::to_string(q), q);
  // Far longer than the 9 bytes exported, so any part of the old content left in the file would
  // show.
  WriteFile("out.csv", std::string(100000, 'z'));
  C->SetIndexName("ByQty");
  EXPECT_EQ(C->ExportTable(Path("out.csv"), ',', Columns(*C, {"Qty"}), "yyyy-mm-dd", "hh:mm:ss", '.', false, false),
            3u);
  EXPECT_EQ(ReadFile("out.csv"), "1\r\n2\r\n3\r\n");
}

TEST_F(TableImportExport, MissingFileAndUnknownColumnAreRefused) {
  EXPECT_EQ(RaisedCode([&] {
              C->ImportTable(Path("absent.csv"), ',', Columns(*C, {"Name"}), "", "", '.', false, false);
            }),
            CORVANE_OSENOENT);
  // Only the name differs from a real field, so the refusal shows that the import looks columns up
  // by name and does not rely on the rest of the definition.
  TFieldDefinition stranger = *C->GetFieldDefinitionByName("Name");
  stranger.FieldName = "Stranger";
  WriteFile("in.txt", "\"a\"\r\n");
  EXPECT_EQ(RaisedCode([&] { C->ImportTable(Path("in.txt"), ',', {stranger}, "", "", '.', false, false); }),
            CORVANE_OUTOFRANGE);
  EXPECT_EQ(C->RecordCount(), 0);
}

}  // namespace
}  // namespace corvane
