// The first 25,088 bytes of a table's index file: the 512-byte TIndexHeader
// and 32 positions of 768-byte TIndexDefinition records (0 the primary index,
// 1 to IndexCount the secondary ones, 31 the full-text index "Sys Text").
//
// TIndexHeaderArea holds both in memory with the routines that need only
// them: reading and writing the bytes, adding, setting and deleting index
// definitions, root-page bookkeeping, and the verification check and repair.
// The index file class owns one and calls it under its own section; nothing
// here locks. Pages follow at 25,088, IndexPageSize bytes each, from page 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/file_identity.h"

namespace corvane {

constexpr size_t kIndexHeaderSize = 512;
constexpr size_t kIndexDefinitionSize = 768;
constexpr size_t kIndexPositions = 32;
constexpr size_t kIndexDefinitionAreaSize = kIndexPositions * kIndexDefinitionSize;  // 24,576
constexpr size_t kIndexHeaderAreaSize = kIndexHeaderSize + kIndexDefinitionAreaSize;  // 25,088
constexpr uint8_t kMaxSecondaryIndexes = 30;
constexpr uint8_t kTextIndexPos = 31;
constexpr uint8_t kPhysicalOrderPos = 255;
constexpr size_t kMaxKeyFields = 128;
constexpr size_t kMaxIndexNameLength = 60;
constexpr uint16_t kMaxComputedKeySize = 4106;
constexpr uint16_t kAutoPrimaryKeySize = 5;
constexpr uint16_t kTextIndexKeySize = 68;
inline constexpr const char* kTextIndexName = "Sys Text";

// Leaf key compression of an index.
enum TKeyCompressionType : uint8_t {
  kcNone = 0,      // "NONE"
  kcLeading = 1,   // "DUPBYTE"
  kcTrailing = 2,  // "TRAILBYTE"
  kcFull = 3,      // "FULL"
};

using TDescendingKeyFields = std::array<bool, kMaxKeyFields>;
using TKeyFields = std::array<uint16_t, kMaxKeyFields>;

struct TIndexDefinition {
  std::string IndexName;
  uint16_t KeySize = 0;
  bool KeyForeign = false;
  uint8_t KeyForeignRule = 0;
  std::string KeyForeignTable;
  bool KeyDescending = false;
  bool KeyCaseInsensitive = false;
  bool KeyUnique = false;
  uint8_t KeyCompressionType = kcNone;
  uint8_t KeyFieldCount = 0;
  TDescendingKeyFields KeyDescendingFields{};
  TKeyFields KeyFields{};
  bool NoKeyStatistics = false;
  bool IndexChanged = false;
  bool RemoveIndex = false;
};

namespace index_definition_offsets {
constexpr size_t IndexName = 0, KeySize = 61, KeyForeign = 63, KeyForeignRule = 64,
                 KeyForeignTable = 65, KeyDescending = 126, KeyCaseInsensitive = 127,
                 KeyUnique = 128, KeyCompressionType = 129, KeyFieldCount = 130,
                 KeyDescendingFields = 131, KeyFields = 259, NoKeyStatistics = 515,
                 IndexChanged = 516, RemoveIndex = 517, EmptySpace = 518;
constexpr size_t EmptySpaceSize = 250;
}  // namespace index_definition_offsets
static_assert(index_definition_offsets::EmptySpace + index_definition_offsets::EmptySpaceSize ==
              kIndexDefinitionSize);
static_assert(index_definition_offsets::KeyFields + 2 * kMaxKeyFields ==
              index_definition_offsets::NoKeyStatistics);

struct TIndexHeader {
  int32_t UpdateStamp = 0;
  uint8_t VersionNum = 0;
  TMD5Digest FileSignature;
  int32_t NextFreePage = 0;
  int32_t NextEndingPage = 0;
  uint8_t IndexCount = 0;
  std::array<int32_t, kIndexPositions> RootPages{};
  std::array<int32_t, kIndexPositions> DataRootPages{};
  bool IsDirty = false;
};

namespace index_header_offsets {
constexpr size_t UpdateStamp = 0, EmptySpace1 = 4, VersionNum = 8, FileSignature = 9,
                 NextFreePage = 25, NextEndingPage = 29, IndexCount = 33, RootPages = 34,
                 DataRootPages = 162, IsDirty = 290, EmptySpace2 = 291;
constexpr size_t EmptySpace2Size = 221;
}  // namespace index_header_offsets
static_assert(index_header_offsets::EmptySpace2 + index_header_offsets::EmptySpace2Size ==
              kIndexHeaderSize);
static_assert(index_header_offsets::RootPages + 4 * kIndexPositions ==
              index_header_offsets::DataRootPages);

void ReadIndexDefinition(const uint8_t* image, TIndexDefinition& definition);
void WriteIndexDefinition(const TIndexDefinition& definition, uint8_t* image);
void ReadIndexHeader(const uint8_t* image, TIndexHeader& header);
void WriteIndexHeader(const TIndexHeader& header, uint8_t* image);

// The automatic primary index on the RecordID, and the full-text definition
// of a new table (no key fields yet).
TIndexDefinition AutoPrimaryIndexDefinition();
TIndexDefinition NewTextIndexDefinition();

// Finds a table field by its FieldNum; nullptr when no field has it.
using TFieldLookup = std::function<const TFieldDefinition*(uint16_t field_num)>;

// Key-image size an index's key fields make (RecordID 5, RecordHash 17, a
// field its key size + 1), plus the 4-byte RecordID tail when not unique.
// Entries after the first 0 are not counted. 0 when a field is missing.
uint32_t ComputeIndexKeySize(const TIndexDefinition& definition, const TFieldLookup& field_by_number);

// Applied in place to a whole definition area or index header (the table's
// cipher); empty for a plain table.
using TIndexCipher = std::function<void(uint8_t* data, size_t size)>;

class TIndexHeaderArea {
 public:
  TIndexHeader Header;
  std::array<TIndexDefinition, kIndexPositions> Definitions;
  bool DefinitionsDirty = false;  // FIndexesAreDirty of the file

  // Every definition back to its empty state, in place (no temporary array
  // of 32 definitions); DefinitionsDirty stays.
  void ClearDefinitions();
  // Header and definitions as a new object has them.
  void Clear();
  // CreateFile: zero header and definitions, version 6, the signature,
  // NextEndingPage 1, dirty.
  void Create(const TMD5Digest& engine_digest);
  // ClearHeader: version 6, stamp 0, NextEndingPage 1, no free page, every
  // root and data root page 0, dirty; the definitions stay.
  void ClearHeader();

  // The 512 header bytes (deciphered first when Decipher is set; IsDirty is
  // cleared), then the open checks: version and signature (12035, 12036) and
  // IndexCount above 30 (8961).
  void ReadHeaderBytes(const uint8_t* image, const TIndexCipher& decipher);
  void CheckOnOpen(const TAcceptedSignatures& accepted, const TErrorContext& context) const;
  // WriteHeader's image: the header, enciphered when Encipher is set.
  std::array<uint8_t, kIndexHeaderSize> HeaderBytes(const TIndexCipher& encipher) const;

  // The 24,576 definition bytes: positions 0 to IndexCount and 31 are taken.
  // REQUIRES: Header.IndexCount <= 30 (CheckOnOpen passed).
  void ReadDefinitionBytes(const uint8_t* area, const TIndexCipher& decipher);
  std::array<uint8_t, kIndexDefinitionAreaSize> DefinitionBytes(const TIndexCipher& encipher) const;

  bool AutoPrimaryIndex() const { return Definitions[0].KeyFields[0] == kRecordIDFieldNum; }
  bool IndexExists(const std::string& name) const;

  // REQUIRES: Pos < 32 for every position argument below.
  void SetIndexDefinition(uint8_t pos, const TIndexDefinition& definition);
  void UpdateIndexDefinition(uint8_t pos, const TIndexDefinition& definition);
  // Raise 9993, 9487, 12292 (primary) and 9487, 10010, 10022, 10027, 12292
  // (secondary), naming the index in Context.IndexName.
  void AddPrimaryIndex(const TIndexDefinition& definition, const TFieldLookup& field_by_number,
                       TErrorContext context);
  void AddSecondaryIndex(const TIndexDefinition& definition, const TFieldLookup& field_by_number,
                         TErrorContext context);
  void DeleteIndex(uint8_t pos, bool adjust_index_definitions);

  int32_t RootPageNumber(uint8_t pos) const { return Header.RootPages[pos]; }
  void SetRootPageNumber(uint8_t pos, int32_t value);
  int32_t DataRootPageNumber(uint8_t pos) const { return Header.DataRootPages[pos]; }
  void SetDataRootPageNumber(uint8_t pos, int32_t value);
  int32_t NextFreePageNumber() const {
    return Header.NextFreePage != 0 ? Header.NextFreePage : Header.NextEndingPage;
  }
  void SetNextFreePageNumber(int32_t value);
  // 0 for a damaged NextEndingPage below 1 (the header check raises then).
  int32_t BlocksInUse() const { return Header.NextEndingPage > 0 ? Header.NextEndingPage - 1 : 0; }
  bool IsValidPageNumber(int32_t number) const;

  // CheckHeader of verification: 8961 at the first failed rule.
  void CheckHeader(const TFieldLookup& field_by_number, int32_t index_page_size,
                   const TErrorContext& context) const;
  // RepairHeader: true when nothing was wrong; one log line per finding.
  bool RepairHeader(const TFieldLookup& field_by_number, int32_t index_page_size, bool verify_only,
                    const std::function<void(const std::string&)>& log);
};

}  // namespace corvane
