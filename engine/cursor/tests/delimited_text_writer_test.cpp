// Export of delimited text: quoting, text forms of the options, buffering,
// and the round trip through the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delimited_text_test_table.h"
#include "engine/cursor/delimited_text_reader.h"
#include "engine/cursor/delimited_text_writer.h"
#include "engine/storage/bcd.h"
#include "engine/storage/date_time.h"

namespace corvane::testing {
namespace {

// Collects the exported text and, beside it, the size of each Write call, so a test can check both
// the content and how the writer cut it up.
class TStringOutput : public TDelimitedTextOutput {
 public:
  void Write(const char* data, size_t count) override {
    Pieces.push_back(count);
    Text.append(data, count);
  }
  std::string Text;
  std::vector<size_t> Pieces;
};

class TRecordTarget : public TDelimitedImportTarget {
 public:
  explicit TRecordTarget(TTestTable& table) : FTable(table) {}
  uint16_t RecordLength() const override { return FTable.Length; }
  const TFieldDefinition* FieldByName(const std::string& name) override { return FTable.Field(name); }
  // Starts from zero bytes, which read as NULL in every field, and leaves the table's Defaults
  // out. A round trip then shows only what the text carried.
  void InitRecord(uint8_t* record) override { std::fill(record, record + FTable.Length, 0); }
  void AppendRecord(uint8_t* record) override { FTable.Records.emplace_back(record, record + FTable.Length); }

 private:
  TTestTable& FTable;
};

// Takes the columns from the table and leaves headers, format and progress at the option defaults,
// which the tests change as needed.
TDelimitedTextOptions OptionsFor(const TTestTable& table) {
  TDelimitedTextOptions o;
  o.FieldDefinitions = table.Fields;
  o.TableName = "t";
  return o;
}

std::string Export(const TTestTable& table, const TDelimitedTextOptions& options,
                   const std::vector<std::vector<uint8_t>>& records) {
  TDelimitedExportSource source;
  TStringOutput output;
  TDelimitedTextWriter writer(options, source, output);
  writer.SetRecordTotal(uint32_t(records.size()));
  // Called for each export; whether a header line appears depends on the Headers option, as the
  // first test's text without one shows.
  writer.WriteHeaders();
  for (const auto& r : records) writer.WriteRecord(r.data());
  // Finish must come before Text is read, because the writer buffers and the tail of the output
  // may still be waiting. Its result is the number of records written.
  EXPECT_EQ(writer.Finish(), records.size());
  return output.Text;
}

TEST(DelimitedExport, QuotedStringThenNumberRoundTrips) {
  TTestTable table({{"S", dtString, 20}, {"N", dtInteger}});
  auto r = table.NewRecord();
  table.PutString(r.data(), "S", "a\"b,c");
  table.PutInt(r.data(), "N", 5);
  const std::string text = Export(table, OptionsFor(table), {r});
  // The quote inside the value is doubled and the comma is kept by the surrounding quotes, while
  // the number is written bare.
  EXPECT_EQ(text, "\"a\"\"b,c\",5\r\n");

  TMemoryTextSource source(text);
  TRecordTarget target(table);
  EXPECT_EQ(TDelimitedTextReader(OptionsFor(table)).Import(source, target), 1u);
  EXPECT_EQ(table.String(table.Records[0].data(), "S"), "a\"b,c");
  EXPECT_EQ(table.Int(table.Records[0].data(), "N"), 5);
  // Comparing whole records also covers the NULL bytes and the unused tail of S. It works because
  // both records start from zeros.
  EXPECT_EQ(table.Records[0], r);
}

TEST(DelimitedExport, FormatsOfTheOptionsAndEmptyValues) {
  TTestTable table({{"D", dtDate}, {"T", dtTime}, {"F", dtFloat}, {"B", dtBlob, 0}, {"I", dtInteger},
                    {"S", dtString, 5}});
  auto r = table.NewRecord();
  table.PutInt(r.data(), "D", DateToDayNumber(2024, 3, 5));
  // Times are stored as milliseconds since midnight: 13 * 60 + 45 = 825 minutes, 49,510 seconds
  // with the 10 added, hence 49,510,000.
  table.PutInt(r.data(), "T", ((13 * 60 + 45) * 60 + 10) * 1000);
  table.PutFloat(r.data(), "F", 2.5);
  // The record does hold BLOB content, which makes the empty B in the expected text a property of
  // the export and not of the data.
  table.PutBlobContent(r.data(), "B", "never written");
  auto options = OptionsFor(table);
  // The semicolon as delimiter is what lets the decimal comma in 2,5 stand unquoted.
  options.Format = {';', "dd.mm.yyyy", "hh:mm:ss", ','};
  options.Headers = true;
  const std::string text = Export(table, options, {r});
  EXPECT_EQ(text, "D;T;F;B;I;S\r\n05.03.2024;13:45:10;2,5;;;\r\n");

  // Read back with the same options: the same stored values.
  TTestTable back({{"D", dtDate}, {"T", dtTime}, {"F", dtFloat}, {"B", dtBlob, 0}, {"I", dtInteger},
                   {"S", dtString, 5}});
  TMemoryTextSource source(text);
  TRecordTarget target(back);
  // The count of 1 shows that the header line was taken as names and not imported as a record,
  // although the options also carry definitions.
  ASSERT_EQ(TDelimitedTextReader(options).Import(source, target), 1u);
  const uint8_t* got = back.Records[0].data();
  EXPECT_EQ(back.Int(got, "D"), table.Int(r.data(), "D"));
  EXPECT_EQ(back.Int(got, "T"), table.Int(r.data(), "T"));
  EXPECT_EQ(back.Float(got, "F"), 2.5);
  EXPECT_TRUE(back.IsNull(got, "B"));
  EXPECT_TRUE(back.IsNull(got, "I"));
}

TEST(DelimitedExport, NoFieldsIsRefused) {
  TDelimitedTextOptions options;
  options.TableName = "t";
  TDelimitedExportSource source;
  TStringOutput output;
  // The lambda only constructs the writer, so the check for missing fields has to happen in the
  // constructor, before any output.
  const auto e = CatchEngineError([&] { TDelimitedTextWriter(options, source, output); });
  EXPECT_EQ(e.ErrorCode, CORVANE_EXPORTERROR);
  EXPECT_EQ(e.ErrorMessage, "No fields specified for export data");
  EXPECT_NE(std::string(e.what()).find("from the table 't' - No fields specified for export data"),
            std::string::npos);
}

TEST(DelimitedExport, UnwritableValueNamesTheField) {
  TTestTable table({{"F", dtFloat}});
  auto r = table.NewRecord();
  // Infinity has no decimal text form, so the writer must raise, and the error has to name the
  // field and not only the table.
  table.PutFloat(r.data(), "F", std::numeric_limits<double>::infinity());
  const auto e = CatchEngineError([&] { Export(table, OptionsFor(table), {r}); });
  EXPECT_EQ(e.ErrorCode, CORVANE_EXPORTERROR);
  EXPECT_EQ(e.ErrorMessage, "Error exporting data value");
  EXPECT_EQ(e.ErrorFieldName, "F");
}

TEST(DelimitedExport, OutputGoesInPiecesOfAtMost64KB) {
  TTestTable table({{"S", dtString, 100}, {"N", dtInteger}});
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 3000; ++i) {
    auto r = table.NewRecord();
    // The letter changes with each record, so a piece written twice or out of order would show in
    // the comparison at the end. Each line takes 96 to 99 bytes, which makes about 296 KB and
    // forces several pieces.
    table.PutString(r.data(), "S", std::string(90, char('a' + i % 26)));
    table.PutInt(r.data(), "N", i);
    records.push_back(r);
  }
  TDelimitedExportSource source;
  TStringOutput output;
  std::vector<uint16_t> progress;
  auto options = OptionsFor(table);
  options.ProgressStep = 25;
  options.Progress = [&](uint16_t p) { progress.push_back(p); };
  TDelimitedTextWriter writer(options, source, output);
  // Without headers the test drives the writer directly, since it needs the output pieces that
  // Export does not return. The total gives the progress its 100 percent.
  writer.SetRecordTotal(3000);
  for (const auto& r : records) writer.WriteRecord(r.data());
  writer.Finish();
  EXPECT_GT(output.Pieces.size(), 1u);
  for (size_t n : output.Pieces) EXPECT_LE(n, kDelimitedBlockSize);
  // With 3,000 records a step of 25 falls every 750 records. The list must hold 100 once, so
  // Finish may not repeat it.
  EXPECT_EQ(progress, (std::vector<uint16_t>{25, 50, 75, 100}));

  TTestTable back({{"S", dtString, 100}, {"N", dtInteger}});
  TMemoryTextSource text(output.Text);
  TRecordTarget target(back);
  ASSERT_EQ(TDelimitedTextReader(OptionsFor(back)).Import(text, target), 3000u);
  // Byte equality of all records shows that lines cut at a piece boundary were joined again
  // without loss.
  EXPECT_EQ(back.Records, records);
}

}  // namespace
}  // namespace corvane::testing
