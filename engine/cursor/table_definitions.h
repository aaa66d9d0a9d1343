// The checks a table's field and index definitions pass before the table
// is created, and the index page size a set of definitions needs.
//
// The checks normalise the definitions in place (names trimmed, lengths,
// sizes, offsets and key sizes computed, the automatic primary index and
// the full-text definition installed) and raise the first failed rule with
// the caller's table and directory names; a failed check leaves them
// partly normalised. The cursor's CreateTable and the SQL engine call them.
//
// Pure functions over the caller's definitions; safe from any thread.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/data_header.h"
#include "engine/storage/data_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"

namespace corvane {

// The header settings of a new table that the checks look at.
struct TTableDefinitionSettings {
  int32_t LocaleID = 0;
  bool Encrypted = false;
  std::string Password;
  int32_t IndexPageSize = 4096;
  int32_t BlobBlockSize = 512;
};

// Whether a locale other than 0 is available.
using TLocaleAvailable = std::function<bool(int32_t)>;

// Page and block sizes are multiples of 8: Value rounded up, at most INT32_MAX.
inline int32_t RoundUpTo8(int32_t Value) {
  const int64_t rounded = (int64_t(Value) + 7) / 8 * 8;
  return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}

// Longest table password.
constexpr size_t kMaxPasswordLength = 128;
constexpr size_t kMaxTableFields = 1024;

// Password (10015), locale (15878), field count (9492), page size and index
// count (9487), BLOB block size (9498), then the fields with offsets and
// without expression fields, then the indexes 0 to IndexCount and 31.
void CheckTableDefinition(const TTableDefinitionSettings& Settings, std::vector<TFieldDefinition>& Fields,
                          uint8_t IndexCount, TIndexDefinitions& Indexes, const TLocaleAvailable& LocaleAvailable,
                          const TErrorContext& Context);
// Names (10038), numbers, types, lengths, compression and expression fields
// (10000), constants (10006); Decimals, DataSize, DataDecimals and, with
// AssignOffsets, the running offsets from 25.
void CheckFieldDefinitions(bool AssignOffsets, std::vector<TFieldDefinition>& Fields, bool ExpressionFieldsAllowed,
                           const TErrorContext& Context);
// Names (10022, 10027), key-field lists (10023, 12292), key sizes (10026);
// KeySize and KeyFieldCount stored; slot 31 becomes the full-text index.
void CheckIndexDefinitions(int32_t IndexPageSize, uint8_t IndexCount, TIndexDefinitions& Indexes,
                           const std::vector<TFieldDefinition>& Fields, const TErrorContext& Context);
// 4,096, 8,192 or 16,384 for the largest key of slots 0 to IndexCount (the
// automatic primary index installed in slot 0 when it has no key fields).
// Unknown key fields count nothing; the list ends at its first 0.
int32_t GetMaxPageSize(std::vector<TFieldDefinition> Fields, uint8_t IndexCount, TIndexDefinitions& Indexes);

// Installs the automatic primary index when slot 0 names no key field.
void InstallDefaultPrimaryIndex(TIndexDefinition& Primary);
// The name of an index in errors: "Primary" for slot 0.
std::string IndexErrorName(uint8_t Pos, const TIndexDefinition& Definition);
// The first character of a field or index name is a letter, "_" or a byte
// 128 to 254.
bool ValidNameStart(const std::string& Name);
// Leading and trailing blanks removed, at most 60 characters kept.
std::string TrimDefinitionName(const std::string& Name);
// Bytes a new index's key takes (the 4-byte tail of a non-unique index
// included) and its key-field count; Fields look up by FieldNum. Unknown
// key fields count 0.
uint32_t IndexKeySize(const TIndexDefinition& Definition, const TFieldLookup& FieldByNumber,
                      uint8_t* FieldCount = nullptr);
// The largest key an index page of PageSize bytes can hold.
inline uint32_t MaxKeySizeForPage(int32_t PageSize) {
  const int32_t third = (PageSize - 13) / 3;
  return third < 0 ? 0u : uint32_t(third) < kMaxComputedKeySize ? uint32_t(third) : kMaxComputedKeySize;
}

}  // namespace corvane
