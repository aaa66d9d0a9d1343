// A small field list for the cursor-level fuzz targets: definitions laid
// out after the record prefix, the record length and a look-up by name.
#pragma once

#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/field_value.h"
#include "engine/storage/record_image.h"

namespace corvane {

struct TFuzzFieldSpec {
  const char* Name;
  uint8_t Type;
  uint16_t Length;
};

class TFuzzFieldList {
 public:
  explicit TFuzzFieldList(std::initializer_list<TFuzzFieldSpec> specs) {
    Length = kRecordPrefixSize;
    for (const auto& s : specs) {
      TFieldDefinition d;
      d.FieldNum = uint16_t(Fields.size() + 1);
      d.FieldName = s.Name;
      d.DataType = s.Type;
      d.Length = s.Length;
      SetFieldDataSize(d);
      d.Offset = Length;
      Length = uint16_t(Length + 1 + d.DataSize);
      Fields.push_back(d);
    }
  }
  const TFieldDefinition* ByName(const std::string& name) const {
    for (const auto& f : Fields)
      if (strcasecmp(f.FieldName.c_str(), name.c_str()) == 0) return &f;
    return nullptr;
  }

  std::vector<TFieldDefinition> Fields;
  uint16_t Length = 0;
};

}  // namespace corvane
