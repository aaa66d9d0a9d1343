// TDelimitedTextWriter: the export half of delimited text. The caller hands
// it the records it sees one by one; it writes one CR LF line per record
// (an optional header line of field names first), strings in double quotes
// with inner double quotes doubled, other values bare in the text form of
// the options, NULLs and BLOBs as nothing. Output goes to a
// TDelimitedTextOutput in pieces of at most 64 KB.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cursor/delimited_text_reader.h"

namespace corvane {

class TDelimitedTextOutput {
 public:
  virtual ~TDelimitedTextOutput() = default;
  virtual void Write(const char* Data, size_t Count) = 0;
};

// Where exported values come from.
class TDelimitedExportSource {
 public:
  virtual ~TDelimitedExportSource() = default;
  // Copies the field's stored value (DataSize bytes) into Value and answers
  // true, or answers false for NULL. The default reads the field's flag and
  // value at its offset.
  // REQUIRES: Value has room for DataSize bytes.
  virtual bool GetField(const TFieldDefinition& Field, const uint8_t* Record, uint8_t* Value);
};

class TDelimitedTextWriter {
 public:
  // Raises 11310 "No fields specified for export data" for an empty field list.
  TDelimitedTextWriter(TDelimitedTextOptions Options, TDelimitedExportSource& Source,
                       TDelimitedTextOutput& Output);

  // Records expected, for progress (0: no progress until Finish).
  void SetRecordTotal(uint32_t Total) { FTotal = Total; }
  // The header line, when the options ask for it.
  void WriteHeaders();
  // One line for Record.
  // REQUIRES: Record is a whole record buffer of the fields' table.
  void WriteRecord(const uint8_t* Record);
  // Writes what is buffered and reports 100; answers the records written.
  uint32_t Finish();

  uint32_t RecordsWritten() const { return FWritten; }

 private:
  std::string ValueText(const TFieldDefinition& Field, const uint8_t* Record);
  void Put(const std::string& Text);
  void Flush();

  TDelimitedTextOptions FOptions;
  TDelimitedExportSource& FSource;
  TDelimitedTextOutput& FOutput;
  TPercentProgress FProgress;
  std::string FPending;
  uint32_t FTotal = 0;
  uint32_t FWritten = 0;
};

// Field text of a string value in export form: in double quotes, inner
// double quotes doubled.
std::string QuoteDelimitedString(const std::string& Text);

}  // namespace corvane
