// TDelimitedTextReader: the import half of delimited text. It reads a text
// of CR LF lines in 64 KB blocks, splits each line into values with
// TImportParser, converts each value to its column's field type and hands
// one record per line to a TDelimitedImportTarget (the cursor appends it).
//
// Line numbers in errors count from the first line of the text, across
// blocks. Records appended before an error stay appended.
//
// Threads: one thread at a time; the source and target are used only
// during Import.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cursor/delimited_text_parser.h"
#include "engine/cursor/delimited_text_progress.h"
#include "engine/storage/field_definition.h"

namespace corvane {

constexpr size_t kDelimitedBlockSize = 65536;
constexpr size_t kMaxDelimitedValueLength = 512;

// The text form of values on both sides.
struct TDelimitedTextFormat {
  char Delimiter = ',';
  std::string DateFormat = "yyyy-mm-dd";
  std::string TimeFormat = "hh:mm:ss";
  char DecSeparator = '.';
};

// Columns and names of an import or export; a column whose definition has
// DataType 0 is skipped on import.
struct TDelimitedTextOptions {
  TDelimitedTextFormat Format;
  std::vector<TFieldDefinition> FieldDefinitions;
  bool Headers = false;  // the first line holds the field names
  std::string DatabaseName;
  std::string TableName;
  uint16_t ProgressStep = 100;
  TProgressRoutine Progress;
};

// The bytes to import (a file of the file layer, or memory).
class TDelimitedTextSource {
 public:
  virtual ~TDelimitedTextSource() = default;
  // Total bytes, for progress; 0 when unknown.
  virtual int64_t Size() = 0;
  // Up to Count bytes into Buffer; fewer than Count means the end.
  virtual size_t Read(char* Buffer, size_t Count) = 0;
};

class TMemoryTextSource : public TDelimitedTextSource {
 public:
  explicit TMemoryTextSource(std::string Text) : FText(std::move(Text)) {}
  int64_t Size() override { return int64_t(FText.size()); }
  size_t Read(char* Buffer, size_t Count) override;

 private:
  std::string FText;
  size_t FPos = 0;
};

// Where imported records go.
class TDelimitedImportTarget {
 public:
  virtual ~TDelimitedImportTarget() = default;
  virtual uint16_t RecordLength() const = 0;
  // The table's field of that name (any letter case), or nullptr.
  virtual const TFieldDefinition* FieldByName(const std::string& Name) = 0;
  // Record := the table's defaults.
  virtual void InitRecord(uint8_t* Record) = 0;
  // Stores the stored value at Value (DataSize bytes; nullptr for NULL).
  // The default writes the flag and value at the field's offset.
  virtual void PutField(const TFieldDefinition& Field, uint8_t* Record, const uint8_t* Value);
  virtual void AppendRecord(uint8_t* Record) = 0;
};

class TDelimitedTextReader {
 public:
  explicit TDelimitedTextReader(TDelimitedTextOptions Options);

  // Answers the number of records appended.
  uint32_t Import(TDelimitedTextSource& Source, TDelimitedImportTarget& Target);

 private:
  // Handles the tokens of the block of Length bytes. Answers the bytes to
  // carry into the next block, or -1 when the text has ended.
  ptrdiff_t ParseBlock(bool LastBlock, size_t Length);
  void HeaderValue();
  void DataValue();
  void StoreValue(const TFieldDefinition& Field, std::string Text);
  void AppendLine();

  TDelimitedTextOptions FOptions;
  TImportParser FParser;
  TDelimitedImportTarget* FTarget = nullptr;
  std::vector<char> FBuffer;
  std::vector<uint8_t> FRecord;
  std::vector<TFieldDefinition> FColumns;  // by column; DataType 0 skips
  bool FHeaderPending = false;
  bool FLineHasData = false;
  size_t FColumn = 0;
  uint32_t FAppended = 0;
};

}  // namespace corvane
