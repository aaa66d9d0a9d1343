// TCursorFieldPositions: the position of each of a cursor's fields by the
// offset of its value in the cursor's record image, for code that holds
// copies of the cursor's field definitions (the import and stream image
// readers) and calls the cursor's field routines, which take positions.
//
// Threads: the cursor's thread; valid while the cursor's fields stay.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cursor/data_cursor.h"

namespace corvane {

class TCursorFieldPositions {
 public:
  explicit TCursorFieldPositions(TDataCursor& Cursor) : FByOffset(size_t(Cursor.RecordSize()) + 1, 0) {
    for (uint16_t pos = 1; pos <= Cursor.FieldCount(); ++pos) {
      const uint16_t offset = Cursor.GetFieldDefinitionByPos(pos)->Offset;
      if (offset < FByOffset.size()) FByOffset[offset] = pos;
    }
  }
  // The position of the cursor's field that Field copies; 0 for none.
  uint16_t Position(const TFieldDefinition& Field) const {
    return Field.Offset < FByOffset.size() ? FByOffset[Field.Offset] : 0;
  }

 private:
  std::vector<uint16_t> FByOffset;
};

}  // namespace corvane
