// The definitions a copy of a table is created with (a table copy, the
// cache of cached updates): the visible fields as plain stored fields, in
// order, and optionally the indexes whose key fields all lie within the
// table's fields (or are RecordID or RecordHash), the first of them
// becoming the primary index, with the full-text definition.
//
// Threads: any; reads the table's definitions only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"

namespace corvane {

class TDataTable;

struct TTableCopyDefinitions {
  std::vector<TFieldDefinition> Fields;
  std::array<TIndexDefinition, kIndexPositions> Indexes{};
  uint8_t SecondaryCount = 0;
};

TTableCopyDefinitions CopyTableDefinitions(const TDataTable& Source, bool CopyIndexes);

}  // namespace corvane
