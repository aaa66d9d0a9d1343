// The field list a result set or a cached copy exposes over its physical
// record: the mapped fields keep their places in the physical record, the
// expression fields are computed into slots behind it.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/cursor/cursor_fields.h"
#include "engine/cursor/table_definitions.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record_image.h"

namespace corvane {

// Each expression field gets a slot of one flag byte plus DataSize, laid end to end behind the
// physical record. With a physical size of 100 and expression fields of 4 and 20 bytes, the
// offsets are 100 and 105 and the record size is 126.
void TCursorFields::PlaceExpressionFields() {
  uint32_t size = FPhysicalRecordSize;
  for (TFieldDefinition& f : FFieldDefinitions) {
    if (!f.ExpressionField) continue;
    if (size + 1u + f.DataSize > std::numeric_limits<uint16_t>::max()) RaiseFieldError(CORVANE_RECTOOBIG, "");
    f.Offset = uint16_t(size);
    size += 1u + f.DataSize;
  }
  FRecordSize = uint16_t(size);
  FHashWorkBuffer.assign(FRecordSize, 0);
}

void TCursorFields::SetDefaultFieldMapping(TFieldOriginKind Origin, const std::string& TableName,
                                           const std::string& DatabaseOrigin) try {
  // Origins and sizes are worked out on a copy, so an oversized record raises before the cursor's
  // own list changes.
  std::vector<TFieldDefinition> fields = FFieldDefinitions;
  const uint16_t physical = FPhysicalRecordSize;
  uint32_t size = physical;
  for (TFieldDefinition& f : fields) {
    SetFieldOrigin(f, Origin, TableName, DatabaseOrigin);
    if (f.ExpressionField) size += 1u + f.DataSize;
  }
  if (size > std::numeric_limits<uint16_t>::max()) RaiseFieldError(CORVANE_RECTOOBIG, "");
  FFieldDefinitions = std::move(fields);
  SummariseFields();
  PlaceExpressionFields();
} CORVANE_MEMORY_ERRORS

void TCursorFields::SetFieldMapping(uint16_t NewNumberOfFields, const TFieldDefinition* NewFieldDefinitions) try {
  // The count is checked before the array is read, as the copy below trusts it.
  if (NewNumberOfFields == 0 || NewNumberOfFields > kMaxTableFields || NewFieldDefinitions == nullptr)
    RaiseFieldError(CORVANE_FLDLIMIT, "");
  std::vector<TFieldDefinition> fields(NewFieldDefinitions, NewFieldDefinitions + NewNumberOfFields);
  CheckFieldDefinitions(false, fields, true, CursorErrorContext());
  uint32_t size = FPhysicalRecordSize;
  for (const TFieldDefinition& f : fields) {
    if (f.ExpressionField) {
      size += 1u + f.DataSize;
      continue;
    }
    // A mapped field reads the physical record at its own place.
    const uint32_t start = f.Offset, end = start + (IsPseudoField(f) ? 0u : 1u) + f.DataSize;
    // An ordinary field needs its flag byte and value behind the record prefix and inside the
    // physical record; a pseudo field has no flag byte and may lie in the prefix. At offset 30
    // with 4 data bytes, an ordinary field ends at 35.
    if ((!IsPseudoField(f) && start < kRecordPrefixSize) || end > FPhysicalRecordSize)
      RaiseFieldError(CORVANE_INVALIDFLDTYPE, f.FieldName);
  }
  if (size > std::numeric_limits<uint16_t>::max()) RaiseFieldError(CORVANE_RECTOOBIG, "");
  FFieldDefinitions = std::move(fields);
  // Positions are checked against FFieldCount, so it must change together with the list.
  FFieldCount = NewNumberOfFields;
  // The summary flags must follow the new list, since expression fields are calculated only when
  // FHasExpressionFields is set.
  SummariseFields();
  PlaceExpressionFields();
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
