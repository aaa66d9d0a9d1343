// Feeds arbitrary text to the delimited-text import, with and without a
// header line, into a small table of a string, an integer, a float and a
// date. Any engine error is a valid answer; a crash or overread is not.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cursor/delimited_text_reader.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/record_image.h"
#include "fuzz/cursor_fuzz_fields.h"

using namespace corvane;

namespace {

class TFuzzTarget : public TDelimitedImportTarget {
 public:
  explicit TFuzzTarget(const TFuzzFieldList& fields) : FFields(fields), FLength(fields.Length) {}
  uint16_t RecordLength() const override { return FLength; }
  const TFieldDefinition* FieldByName(const std::string& name) override { return FFields.ByName(name); }
  void InitRecord(uint8_t* record) override { std::memset(record, 0, FLength); }
  void AppendRecord(uint8_t*) override { ++Appended; }
  uint32_t Appended = 0;

 private:
  const TFuzzFieldList& FFields;
  uint16_t FLength;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TFuzzFieldList fields{{"S", dtString, 12}, {"N", dtInteger, 0}, {"F", dtFloat, 0}, {"D", dtDate, 0}};
  if (size < 1) return 0;
  const uint8_t control = data[0];
  TDelimitedTextOptions options;
  options.Headers = control & 1;
  if (!options.Headers) options.FieldDefinitions = fields.Fields;
  options.Format.Delimiter = (control & 2) ? ';' : ',';
  TFuzzTarget target(fields);
  TMemoryTextSource source(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    TDelimitedTextReader(options).Import(source, target);
  } catch (const ECorvaneEngineError&) {
  }
  return 0;
}
