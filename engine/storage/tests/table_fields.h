// Field definitions for tests, laid out in a record as table creation does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"

namespace corvane {

inline TFieldDefinition Field(uint16_t number, const std::string& name, uint8_t type,
                              uint16_t length = 0, uint8_t sub_type = 0) {
  TFieldDefinition f;
  f.FieldNum = number;
  f.FieldName = name;
  f.DataType = type;
  f.SubType = sub_type;
  f.Length = length;
  SetFieldDataSize(f);
  return f;
}

// Running offsets from 25, each field after the previous one's flag and value.
inline std::vector<TFieldDefinition> Layout(std::vector<TFieldDefinition> fields) {
  uint16_t offset = 25;
  for (TFieldDefinition& f : fields) {
    f.Offset = offset;
    offset = static_cast<uint16_t>(offset + f.DataSize + 1);
  }
  return fields;
}

}  // namespace corvane
