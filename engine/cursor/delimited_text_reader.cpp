/*
 * Imports delimited text block by block through one buffer and one record image. Import reads a
 * block and ParseBlock runs the tokens: HeaderValue maps columns to fields, DataValue and
 * StoreValue fill the record, and AppendLine hands it to the target at the line end. The
 * unfinished line at a block's tail is carried to the front of the next, so a line must fit in one
 * block. FColumn and FLineHasData describe the current line and start afresh with it.
 */
#include "engine/cursor/delimited_text_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/expression/exp_value.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/import_export.h"
#include "engine/storage/record_image.h"

namespace corvane {

size_t TMemoryTextSource::Read(char* Buffer, size_t Count) {
  const size_t n = std::min(Count, FText.size() - FPos);
  std::memcpy(Buffer, FText.data() + FPos, n);
  FPos += n;
  return n;
}

void TDelimitedImportTarget::PutField(const TFieldDefinition& Field, uint8_t* Record,
                                      const uint8_t* Value) {
  // The extra 1 is the NULL flag byte ahead of the value: offset 10 with 4 data bytes needs a
  // record of at least 15 bytes.
  if (size_t(Field.Offset) + 1 + Field.DataSize > RecordLength())
    RaiseError(CORVANE_OUTOFRANGE, {.FieldName = Field.FieldName});
  SetFieldNull(Record, Field, Value == nullptr);
  if (Value) std::memcpy(FieldValue(Record, Field), Value, Field.DataSize);
}

namespace {

// Characters that cannot separate values: they end lines or text, start
// quotes or are skipped as blanks, or share a code with a token kind.
bool UsableDelimiter(char c) {
  switch (c) {
    case 0: case itValue: case itSingleQuoted: case itDoubleQuoted:
    case '\n': case '\r': case ' ': case '"': case '\'':
      return false;
    default:
      return true;
  }
}

// A CR LF lies between P and End.
bool HoldsLineEnd(const char* P, const char* End) {
  // A CR in the last byte does not count, since its LF would come with the next block; that line
  // is carried over whole.
  for (; P + 1 < End; ++P)
    if (P[0] == '\r' && P[1] == '\n') return true;
  return false;
}

}  // namespace

TDelimitedTextReader::TDelimitedTextReader(TDelimitedTextOptions Options)
    : FOptions(std::move(Options)) {
  FParser.SetFieldDelimiter(FOptions.Format.Delimiter);
  FParser.SetErrorDBName(FOptions.DatabaseName);
  FParser.SetErrorTableName(FOptions.TableName);
}

uint32_t TDelimitedTextReader::Import(TDelimitedTextSource& Source, TDelimitedImportTarget& Target) {
  FTarget = &Target;
  FAppended = 0;
  FHeaderPending = FOptions.Headers;
  // With headers the columns come from the first line of the text, and the given definitions are
  // not used for the mapping.
  FColumns = FOptions.Headers ? std::vector<TFieldDefinition>{} : FOptions.FieldDefinitions;
  FBuffer.assign(kDelimitedBlockSize + 1, 0);
  FRecord.assign(Target.RecordLength(), 0);
  Target.InitRecord(FRecord.data());

  TPercentProgress progress(FOptions.ProgressStep, FOptions.Progress);
  const int64_t size = Source.Size();
  uint64_t bytes_read = 0;
  uint32_t first_line = 1;
  size_t held = 0;
  for (bool last = false; !last;) {
    // A carried line start takes up part of the buffer. With 36 bytes held, 65500 are asked for.
    // ParseBlock consumes at least one CR LF before it carries anything, so ask does not reach 0.
    const size_t ask = kDelimitedBlockSize - held;
    const size_t got = std::min(Source.Read(FBuffer.data() + held, ask), ask);
    bytes_read += got;
    // A text that exactly fills the block is not yet known to be over; the next read then answers
    // 0 bytes and ends the loop.
    last = got < ask;
    const size_t length = held + got;
    // Supplies the 0 byte the parser requires after the data and wipes what a longer earlier block
    // left behind.
    std::memset(FBuffer.data() + length, 0, FBuffer.size() - length);

    FParser.SetExpression(FBuffer.data(), length, first_line);
    // Scanned before the option checks so that their errors have a current token to take line and
    // column from.
    FParser.NextToken();
    if (FOptions.FieldDefinitions.empty() && !FOptions.Headers) FParser.InvalidError("No fields specified");
    if (!UsableDelimiter(FOptions.Format.Delimiter)) FParser.InvalidError("Invalid delimiter");
    const ptrdiff_t carry = ParseBlock(last, length);
    if (size > 0) progress.ReportFraction(bytes_read, uint64_t(size));
    if (carry < 0) break;
    held = size_t(carry);
    // Source and destination can overlap when the carried part is longer than half the block,
    // hence memmove.
    std::memmove(FBuffer.data(), FBuffer.data() + (length - held), held);
    first_line = FParser.CurLine();
  }
  progress.Finish();
  return FAppended;
}

// Entered with the first token already scanned and the buffer starting at the beginning of a line.
// Each turn handles the current token and then scans the next.
ptrdiff_t TDelimitedTextReader::ParseBlock(bool LastBlock, size_t Length) {
  const char* end = FBuffer.data() + Length;
  FColumn = 0;
  FLineHasData = false;
  for (;;) {
    const uint8_t token = FParser.Token();
    if (token == itCR) {
      if (FParser.NextToken() != itLF) FParser.ExpectedTokenError('\n');
      if (FHeaderPending) {
        if (!FLineHasData) FParser.InvalidError("No fields specified");
        FHeaderPending = false;
      } else if (FLineHasData) {
        // A line without data, such as an empty one, is passed over and adds no record.
        AppendLine();
      }
      FParser.IncLine();
      FTarget->InitRecord(FRecord.data());
      FColumn = 0;
      FLineHasData = false;
      // Stops while the rest is still untouched if it holds no complete line. When the last CR LF
      // ends at byte 65500 of a full block, 36 bytes are carried.
      if (!LastBlock && !HoldsLineEnd(FParser.Ptr(), end)) return end - FParser.Ptr();
    } else if (token == itEnd) {
      // Before the last block a line did not fit the buffer.
      if (!LastBlock) FParser.InvalidExpressionError();
      // A last line without CR LF still counts as a record, but a header line without one adds
      // nothing.
      if (FLineHasData && !FHeaderPending) AppendLine();
      return -1;
    } else if (token == uint8_t(FOptions.Format.Delimiter)) {
      // A delimiter alone makes the line count. In 1,,3 the middle column gets no value and keeps
      // what InitRecord put there.
      FLineHasData = true;
      ++FColumn;
    } else if (token == itValue || token == itSingleQuoted || token == itDoubleQuoted) {
      if (FHeaderPending)
        HeaderValue();
      else
        DataValue();
    }
    // An LF alone ends no line and is passed over.
    FParser.NextToken();
  }
}

void TDelimitedTextReader::AppendLine() {
  FTarget->AppendRecord(FRecord.data());
  ++FAppended;
}

void TDelimitedTextReader::HeaderValue() {
  FLineHasData = true;
  const std::string name = FParser.TokenAsString();
  const TFieldDefinition* field = FTarget->FieldByName(name);
  if (!field)
    RaiseError(CORVANE_OUTOFRANGE,
               {.DatabaseName = FOptions.DatabaseName, .TableName = FOptions.TableName, .FieldName = name});
  // An empty header name leaves a default definition in its place, so the later columns keep their
  // positions.
  if (FColumns.size() <= FColumn) FColumns.resize(FColumn + 1);
  FColumns[FColumn] = *field;
}

void TDelimitedTextReader::DataValue() {
  // Checked when a value arrives, not at the delimiter, so a trailing delimiter after the last
  // column raises nothing.
  if (FColumn >= FColumns.size()) FParser.InvalidError("Invalid number of fields");
  const TFieldDefinition& field = FColumns[FColumn];
  // Returns before FLineHasData is set: a line holding just one value for a skipped column is not
  // appended.
  if (field.DataType == 0) return;
  FLineHasData = true;
  StoreValue(field, FParser.TokenAsString());
}

// Converts in place: the buffer starts with the text and ends with the stored value, so it is
// sized for the larger of the two uses. It must run while the value is still the current token,
// because a failed conversion is reported at that token.
void TDelimitedTextReader::StoreValue(const TFieldDefinition& Field, std::string Text) {
  if (Field.DataType == dtBlob) {
    FTarget->PutField(Field, FRecord.data(), nullptr);
    return;
  }
  if (Text.size() > kMaxDelimitedValueLength) Text.resize(kMaxDelimitedValueLength);
  std::vector<uint8_t> value(std::max<size_t>(kConvertBufferSize, size_t(Field.DataSize) + 1), 0);
  std::memcpy(value.data(), Text.data(), Text.size());
  char* text = reinterpret_cast<char*>(value.data());
  const TDelimitedTextFormat& format = FOptions.Format;
  bool converted;
  switch (Field.DataType) {
    case dtDate: case dtTime: case dtTimeStamp:
      converted = ImportDateTimeValue(text, Field.DataType, format.DateFormat, format.TimeFormat);
      break;
    case dtFloat: case dtBCD:
      converted = ImportNumberValue(text, Field.DataType, format.DecSeparator, Field.DataDecimals);
      break;
    default:
      converted = ConvertFieldValue(dtString, int32_t(Text.size() + 1), 0, value.data(), Field.DataDecimals,
                                    Field.DataSize, Field.DataType);
      break;
  }
  if (!converted) FParser.InvalidExpressionError();
  FTarget->PutField(Field, FRecord.data(), value.data());
}

}  // namespace corvane
