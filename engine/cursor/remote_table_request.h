// The values a remote table creation (REQUEST_CREATETABLE) or alteration
// (REQUEST_ALTERTABLE) packs after the cursor's handle: the table's
// settings and full-text parameters, the request's flags, then the field
// definitions and the index definitions 0 to NumberOfIndexes and 31, each
// as its 768-byte image.
//
// Threads: the calling cursor's, inside its request.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"
#include "engine/storage/text_utils.h"

namespace corvane {

class TRemoteClient;

struct TRemoteTableSettings {
  std::string TableName;
  std::optional<bool> Temporary;  // a creation's only
  int32_t LocaleID = 0;
  uint16_t UserMajorVersion = 0;
  uint16_t UserMinorVersion = 0;
  bool Encrypted = false;
  std::string Password;
  std::string Description;
  int32_t IndexPageSize = 0;
  int32_t BlobBlockSize = 0;
  int32_t LastAutoIncID = 0;
  // Absent: a count of -1 and no words.
  std::optional<std::vector<std::string>> StopWords;
  TCharSet SpaceChars;
  TCharSet IncludeChars;
  // One byte each, after the character sets.
  std::vector<bool> Flags;
};

void PackRemoteTableRequest(TRemoteClient& Client, const TRemoteTableSettings& Settings,
                            const std::vector<TFieldDefinition>& Fields, uint8_t NumberOfIndexes,
                            const std::array<TIndexDefinition, kIndexPositions>& Indexes);

}  // namespace corvane
