/*
 * Turns records into delimited lines, gathers them in FPending and passes them on in larger
 * pieces. WriteHeaders and WriteRecord build a line from ValueText and Put, and Put calls Flush
 * when the next text would overfill the block. WriteHeaders has to come before the first
 * WriteRecord to give the first line. Finish must come last, since nothing else writes out the
 * remaining text.
 */
#include "engine/cursor/delimited_text_writer.h"

#include <cstring>
#include <vector>

#include "engine/expression/exp_value.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/import_export.h"
#include "engine/storage/record_image.h"

namespace corvane {

// Value is left untouched for NULL, so the caller must look at the answer before using it.
bool TDelimitedExportSource::GetField(const TFieldDefinition& Field, const uint8_t* Record, uint8_t* Value) {
  if (FieldIsNull(Record, Field)) return false;
  std::memcpy(Value, FieldValue(Record, Field), Field.DataSize);
  return true;
}

std::string QuoteDelimitedString(const std::string& Text) {
  std::string quoted = "\"";
  for (char c : Text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

TDelimitedTextWriter::TDelimitedTextWriter(TDelimitedTextOptions Options, TDelimitedExportSource& Source,
                                           TDelimitedTextOutput& Output)
    : FOptions(std::move(Options)),
      FSource(Source),
      FOutput(Output),
      FProgress(FOptions.ProgressStep, FOptions.Progress) {
  // Refusing an empty list here means that the line loops below have at least one field.
  if (FOptions.FieldDefinitions.empty())
    RaiseError(CORVANE_EXPORTERROR, {.DatabaseName = FOptions.DatabaseName,
                                     .TableName = FOptions.TableName,
                                     .Message = "No fields specified for export data"});
  FPending.reserve(kDelimitedBlockSize);
}

void TDelimitedTextWriter::Put(const std::string& Text) {
  // Flushes before adding, so one text is not split between two writes: with 65530 bytes pending,
  // a 10-byte text sends the 65530 and then waits alone.
  if (FPending.size() + Text.size() > kDelimitedBlockSize) Flush();
  FPending += Text;
}

void TDelimitedTextWriter::Flush() {
  if (!FPending.empty()) FOutput.Write(FPending.data(), FPending.size());
  FPending.clear();
}

void TDelimitedTextWriter::WriteHeaders() {
  if (!FOptions.Headers) return;
  const auto& fields = FOptions.FieldDefinitions;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) Put(std::string(1, FOptions.Format.Delimiter));
    Put(fields[i].FieldName);
  }
  Put("\r\n");
}

// The delimiter is written even around empty values, which keeps each value in its column. The
// header line is not counted in FWritten.
void TDelimitedTextWriter::WriteRecord(const uint8_t* Record) {
  const auto& fields = FOptions.FieldDefinitions;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) Put(std::string(1, FOptions.Format.Delimiter));
    Put(ValueText(fields[i], Record));
  }
  Put("\r\n");
  ++FWritten;
  FProgress.ReportFraction(FWritten, FTotal);
}

uint32_t TDelimitedTextWriter::Finish() {
  Flush();
  FProgress.Finish();
  return FWritten;
}

std::string TDelimitedTextWriter::ValueText(const TFieldDefinition& Field, const uint8_t* Record) {
  // Skipped types and BLOBs give an empty text, but their column stays in the line.
  if (Field.DataType == 0 || Field.DataType == dtBlob) return {};
  std::vector<uint8_t> value(std::max<size_t>(kConvertBufferSize, size_t(Field.DataSize) + 1), 0);
  // NULL gives nothing at all, while an empty string gives a pair of double quotes, so the two
  // differ in the output.
  if (!FSource.GetField(Field, Record, value.data())) return {};
  const TDelimitedTextFormat& format = FOptions.Format;
  std::string text;
  bool converted = true;
  switch (Field.DataType) {
    case dtString: {
      const char* p = reinterpret_cast<const char*>(value.data());
      // A string that fills its field has no terminator, so the length is bounded by DataSize.
      return QuoteDelimitedString(std::string(p, strnlen(p, Field.DataSize)));
    }
    case dtFloat: case dtBCD:
      converted = ExportNumberValue(value.data(), Field.DataType, format.DecSeparator, text);
      break;
    case dtDate: case dtTime: case dtTimeStamp:
      converted = ExportDateTimeValue(value.data(), Field.DataType, format.DateFormat, format.TimeFormat, text);
      break;
    default: {
      // The value is converted to text in the same buffer, overwriting the stored form. The limit
      // of 513 bytes leaves 512 for the text and one for the terminator.
      converted = ConvertFieldValue(Field.DataType, Field.DataSize, Field.DataDecimals, value.data(), 0,
                                    int32_t(kMaxDelimitedValueLength + 1), dtString);
      const char* p = reinterpret_cast<const char*>(value.data());
      text.assign(p, strnlen(p, kMaxDelimitedValueLength));
      break;
    }
  }
  if (!converted)
    RaiseError(CORVANE_EXPORTERROR, {.DatabaseName = FOptions.DatabaseName,
                                     .TableName = FOptions.TableName,
                                     .FieldName = Field.FieldName,
                                     .Message = "Error exporting data value"});
  return text;
}

}  // namespace corvane
