/*
 * Derives the definitions for a new table from an existing one in a pass over the fields and a
 * pass over the indexes, leaving the source unchanged.
 */
#include "engine/cursor/table_copy_definitions.h"

#include "engine/storage/data_table.h"

namespace corvane {

TTableCopyDefinitions CopyTableDefinitions(const TDataTable& Source, bool CopyIndexes) {
  TTableCopyDefinitions copy;
  for (const TFieldDefinition& f : Source.DataFile().FieldDefinitions()) {
    if (f.Hidden) continue;
    TFieldDefinition field = f;
    field.ExpressionField = false;
    field.ExpressionTokens = nullptr;
    copy.Fields.push_back(field);
  }
  if (!CopyIndexes) return copy;
  const uint16_t field_count = uint16_t(Source.DataFile().FieldDefinitions().size());
  bool have_primary = false;
  for (uint8_t pos = 0; pos <= Source.IndexCount(); ++pos) {
    const TIndexDefinition& d = Source.GetIndexDefinition(pos);
    bool usable = true;
    for (size_t i = 0; i < kMaxKeyFields && d.KeyFields[i] != 0; ++i) {
      const uint16_t n = d.KeyFields[i];
      if (n != kRecordIDFieldNum && n != kRecordHashFieldNum && n > field_count) usable = false;
    }
    if (!usable) continue;
    if (!have_primary) {
      // Usable indexes close up without gaps: if slot 0 is unusable, the index of slot 1 becomes
      // the primary one, slot 2 moves to slot 1 and SecondaryCount is 1.
      copy.Indexes[0] = d;
      have_primary = true;
    } else {
      copy.Indexes[++copy.SecondaryCount] = d;
    }
  }
  copy.Indexes[kTextIndexPos] = Source.GetIndexDefinition(kTextIndexPos);
  return copy;
}

}  // namespace corvane
