// A cursor field and key layer over a field list of the test's own, named
// like a table "Orders" in the directory "/data".
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cursor/cursor_keys.h"
#include "engine/storage/record_image.h"
#include "engine/storage/tests/table_fields.h"

namespace corvane {

class TTestCursorFields : public TCursorKeys {
 public:
  explicit TTestCursorFields(std::vector<TFieldDefinition> fields, int32_t locale_id = 0)
      : FFields(Layout(std::move(fields))) {
    uint16_t size = kRecordPrefixSize;
    for (const TFieldDefinition& f : FFields) size = uint16_t(f.Offset + 1 + f.DataSize);
    LoadFieldDefinitions(FFields, size, locale_id, TFieldOriginKind::foTable, "Orders", "/data");
  }

  std::vector<uint8_t> NewRecord() const { return std::vector<uint8_t>(RecordSize(), 0); }

  // Field access by position with a plain value.
  template <typename T>
  void Put(uint16_t pos, std::vector<uint8_t>& record, T value) {
    PutField(pos, record.data(), &value);
  }
  void PutText(uint16_t pos, std::vector<uint8_t>& record, const char* text) {
    PutField(pos, record.data(), text);
  }
  std::string Text(uint16_t pos, const std::vector<uint8_t>& record) {
    const TFieldDefinition& f = *GetFieldDefinitionByPos(pos);
    return reinterpret_cast<const char*>(record.data() + f.Offset + 1);
  }
  bool IsNull(uint16_t pos, const std::vector<uint8_t>& record) {
    bool blank;
    GetField(pos, record.data(), nullptr, blank);
    return blank;
  }

  std::vector<TFieldDefinition> FFields;

 protected:
  TErrorContext CursorErrorContext() const override {
    return {.DatabaseName = "/data", .TableName = "Orders"};
  }
};

}  // namespace corvane
