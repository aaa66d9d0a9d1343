// Feeds arbitrary text to the delimited-text import, with and without a
// header line, into a small table of a string, an integer, a float and a
// date. Any engine error is a valid answer; a crash or overread is not.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cursor/delimited_text_reader.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_value.h"
#include "engine/storage/record_image.h"

using namespace corvane;

namespace {

std::vector<TFieldDefinition> Fields() {
  const struct { const char* Name; uint8_t Type; uint16_t Length; } spec[] = {
      {"S", dtString, 12}, {"N", dtInteger, 0}, {"F", dtFloat, 0}, {"D", dtDate, 0}};
  std::vector<TFieldDefinition> defs;
  uint16_t offset = kRecordPrefixSize;
  for (const auto& s : spec) {
    TFieldDefinition d;
    d.FieldNum = uint16_t(defs.size() + 1);
    d.FieldName = s.Name;
    d.DataType = s.Type;
    d.Length = s.Length;
    SetFieldDataSize(d);
    d.Offset = offset;
    offset = uint16_t(offset + 1 + d.DataSize);
    defs.push_back(d);
  }
  return defs;
}

class TFuzzTarget : public TDelimitedImportTarget {
 public:
  explicit TFuzzTarget(const std::vector<TFieldDefinition>& fields) : FFields(fields) {
    FLength = kRecordPrefixSize;
    for (const auto& f : fields) FLength = uint16_t(FLength + 1 + f.DataSize);
  }
  uint16_t RecordLength() const override { return FLength; }
  const TFieldDefinition* FieldByName(const std::string& name) override {
    for (const auto& f : FFields)
      if (strcasecmp(f.FieldName.c_str(), name.c_str()) == 0) return &f;
    return nullptr;
  }
  void InitRecord(uint8_t* record) override { std::memset(record, 0, FLength); }
  void AppendRecord(uint8_t*) override { ++Appended; }
  uint32_t Appended = 0;

 private:
  const std::vector<TFieldDefinition>& FFields;
  uint16_t FLength;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<TFieldDefinition> fields = Fields();
  if (size < 1) return 0;
  const uint8_t control = data[0];
  TDelimitedTextOptions options;
  options.Headers = control & 1;
  if (!options.Headers) options.FieldDefinitions = fields;
  options.Format.Delimiter = (control & 2) ? ';' : ',';
  TFuzzTarget target(fields);
  TMemoryTextSource source(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    TDelimitedTextReader(options).Import(source, target);
  } catch (const ECorvaneEngineError&) {
  }
  return 0;
}
