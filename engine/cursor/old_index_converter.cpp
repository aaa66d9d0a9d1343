/*
 * Builds the new index file's header and definitions in memory, from the old index file or, if
 * there is none, from an automatic primary index. Key pages are not carried over; the one thing
 * copied page by page is the text index's parameter chain of version 3.00. Convert drives the
 * work: it reads the definitions, copies that chain, and writes the header area last, once the
 * page numbers are known and the checks have passed. Field numbers are resolved against the new
 * field definitions, so the data conversion must have produced those first.
 */
#include "engine/cursor/old_index_converter.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/cursor/old_table_file.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/index_page.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

namespace {

constexpr size_t kOldHeaderSizeA = 2560, kOldHeaderSizeB = 4096;
constexpr size_t kOldPageSize = 4096;
constexpr int32_t kNewPageSize = 4096;
constexpr size_t kIndexCountOffset = 13, kDefinitionsOffset = 14;
constexpr size_t kTextKeyFieldCount = 3891, kTextKeyFields = 3908, kTextParamPage = 3950, kReplacePrimary = 3978;
constexpr size_t kOldKeyFields = 16;
constexpr size_t kOldIndexNameLength = 30;

struct TOldIndexOffsets {
  size_t Size, KeySize, KeySizeBytes, Descending, CaseInsensitive, Unique, Compression, KeyFieldCount, KeyFields;
};
// Compression is 0 in the older layout because it has no such byte; ReadDefinitions then uses no
// compression instead of reading it.
constexpr TOldIndexOffsets kIndexA{76, 31, 1, 32, 33, 34, 0, 35, 36};
constexpr TOldIndexOffsets kIndexB{120, 31, 2, 33, 34, 35, 36, 37, 54};
static_assert(kIndexA.KeyFields + 2 * kOldKeyFields <= kIndexA.Size);
static_assert(kIndexB.KeyFields + 2 * kOldKeyFields <= kIndexB.Size);
// Room for 31 definitions: 14 + 31 * 120 = 3734, which ends before the text index data at 3891.
static_assert(kDefinitionsOffset + 31 * kIndexB.Size <= kTextKeyFieldCount);
// The same for the smaller header: 14 + 31 * 76 = 2370 of 2560 bytes.
static_assert(kDefinitionsOffset + 31 * kIndexA.Size <= kOldHeaderSizeA);

}  // namespace

// The returned function keeps a pointer to this converter and must not outlive it. An unknown
// field number gives null.
TFieldLookup TOldIndexConverter::FieldLookup() const {
  return [this](uint16_t number) -> const TFieldDefinition* {
    for (const TFieldDefinition& f : FState.Fields)
      if (f.FieldNum == number) return &f;
    return nullptr;
  };
}

// The key size is worked out anew from the converted fields, not taken from the old file. A result
// of 0 or one above the limit is refused before it is narrowed to 16 bits.
void TOldIndexConverter::FinishDefinition(TIndexDefinition& D) const {
  const uint32_t size = ComputeIndexKeySize(D, FieldLookup());
  if (size == 0 || size > kMaxComputedKeySize) {
    TErrorContext context = FState.Context;
    context.IndexName = D.IndexName;
    RaiseError(CORVANE_HEADERCORRUPT, context);
  }
  D.KeySize = uint16_t(size);
}

// The caller must have checked IndexCount and read the full old header, as definitions are located
// by position alone. Position 0 is the primary index, which is why the loop includes IndexCount
// itself.
void TOldIndexConverter::ReadDefinitions(const uint8_t* h, TIndexHeaderArea& Area) const {
  const bool large = FState.Version >= kVersion108;
  const TOldIndexOffsets& o = large ? kIndexB : kIndexA;
  for (uint8_t pos = 0; pos <= Area.Header.IndexCount; ++pos) {
    const uint8_t* d = h + kDefinitionsOffset + size_t(pos) * o.Size;
    TIndexDefinition D;
    D.IndexName = ReadOldShortText(d, kOldIndexNameLength);
    D.KeyDescending = GetBool(d + o.Descending);
    D.KeyCaseInsensitive = GetBool(d + o.CaseInsensitive);
    // The primary index is unique whatever its stored flag says.
    D.KeyUnique = pos == 0 || GetBool(d + o.Unique);
    D.KeyCompressionType = large ? GetU8(d + o.Compression) : uint8_t(kcNone);
    D.KeyFieldCount = GetU8(d + o.KeyFieldCount);
    // Must come before the fill below, which uses KeyFieldCount as a position in the array.
    if (D.KeyFieldCount == 0 || D.KeyFieldCount > kOldKeyFields || D.KeyCompressionType > kcFull) {
      TErrorContext context = FState.Context;
      context.IndexName = D.IndexName;
      RaiseError(CORVANE_HEADERCORRUPT, context);
    }
    for (size_t j = 0; j < kOldKeyFields; ++j) D.KeyFields[j] = GetLE16(d + o.KeyFields + 2 * j);
    // Clears numbers left behind the last key field, so that unused entries are zero.
    std::fill(D.KeyFields.begin() + D.KeyFieldCount, D.KeyFields.end(), uint16_t(0));
    // The old format has one direction for the whole key; the current one keeps it per field, so
    // each gets the same.
    D.KeyDescendingFields.fill(D.KeyDescending);
    // The current format keeps no name for the primary index.
    if (pos == 0) D.IndexName.clear();
    // The stored primary definition has been checked by now, so a damaged one is refused even
    // where the automatic one takes its place.
    if (pos == 0 && large && GetBool(h + kReplacePrimary)) D = AutoPrimaryIndexDefinition();
    FinishDefinition(D);
    Area.Definitions[pos] = D;
  }
  // For versions other than 3.00 the text index keeps its default definition.
  TIndexDefinition text = NewTextIndexDefinition();
  if (FState.Version == kVersion300) {
    const uint8_t count = GetU8(h + kTextKeyFieldCount);
    if (count > kOldKeyFields) RaiseError(CORVANE_HEADERCORRUPT, FState.Context);
    text.KeyFieldCount = count;
    for (size_t j = 0; j < count; ++j) {
      const uint16_t number = GetLE16(h + kTextKeyFields + 2 * j);
      if (number == 0 || number > FState.Fields.size()) RaiseError(CORVANE_HEADERCORRUPT, FState.Context);
      text.KeyFields[j] = number;
    }
  }
  Area.Definitions[kTextIndexPos] = text;
}

// Renumbers the chain in the order it is walked: old pages 7, 4, 9 become 1, 2, 3, with left links
// 0, 1, 2 and right links 2, 3, 0. Returns the number of pages copied.
int32_t TOldIndexConverter::CopyParamPages(TOldTableFile& Old, TOldTableFile& New, int32_t First) const {
  const int64_t old_pages = Old.GetSize() / int64_t(kOldPageSize);
  std::set<int32_t> seen;
  std::vector<uint8_t> page(kOldPageSize);
  int32_t copied = 0;
  for (int32_t number = First; number != 0;) {
    // Page 0 is the old header, so a link to it ends the chain. A repeated page means a loop,
    // which would otherwise keep the copy running forever.
    if (number < 1 || number >= old_pages || !seen.insert(number).second)
      RaiseError(CORVANE_INDEXCORRUPT, FState.Context);
    Old.ReadAt(int64_t(number) * int64_t(kOldPageSize), page.data(), page.size());
    // The old link must be read before the page's own links are overwritten.
    const int32_t next = GetLEInt32(page.data() + page_header_offsets::RightNumber);
    ++copied;
    // The chain's links name the new page numbers, which follow each other.
    PutLEInt32(page.data() + page_header_offsets::LeftNumber, copied - 1);
    PutLEInt32(page.data() + page_header_offsets::RightNumber, next != 0 ? copied + 1 : 0);
    New.WriteAt(int64_t(kIndexHeaderAreaSize) + int64_t(copied - 1) * kNewPageSize, page.data(), page.size());
    number = next;
  }
  return copied;
}

void TOldIndexConverter::Convert(TOldTableFile* Old, TOldTableFile& New) {
  TIndexHeaderArea area;
  area.Create(FEngine.SignatureDigest());
  area.Header.VersionNum = kCurrentVersion;
  area.Header.NextFreePage = 0;
  area.Header.NextEndingPage = 1;
  area.Header.IsDirty = false;
  std::vector<uint8_t> old_header;
  FReporter.BeginPhase("Upgrading index definitions for " + FState.TableName);
  if (Old != nullptr) {
    old_header.resize(FState.Version >= kVersion108 ? kOldHeaderSizeB : kOldHeaderSizeA);
    Old->ReadAt(0, old_header.data(), old_header.size());
    area.Header.UpdateStamp = GetLEInt32(old_header.data());
    area.Header.IndexCount = GetU8(old_header.data() + kIndexCountOffset);
    // Must precede ReadDefinitions, which trusts the count when it steps through the header and
    // fills the area.
    if (area.Header.IndexCount > kMaxSecondaryIndexes) RaiseError(CORVANE_HEADERCORRUPT, FState.Context);
    ReadDefinitions(old_header.data(), area);
  } else {
    // Without an old index file the stamp comes from the data header.
    area.Header.UpdateStamp = FState.OldHeader.UpdateStamp;
    area.Definitions[0] = AutoPrimaryIndexDefinition();
    area.Definitions[kTextIndexPos] = NewTextIndexDefinition();
  }
  FReporter.EndPhase();

  int32_t copied = 0;
  if (Old != nullptr && FState.Version == kVersion300) {
    const int32_t first = GetLEInt32(old_header.data() + kTextParamPage);
    if (first != 0) copied = CopyParamPages(*Old, New, first);
  }
  // Copied pages are numbered from 1, so a chain, if there is one, starts at page 1; 0 means none.
  area.Header.DataRootPages[kTextIndexPos] = copied > 0 ? 1 : 0;
  // One past the last page, so three copied pages give 4 and an empty file 1.
  area.Header.NextEndingPage = copied + 1;
  // What the current engine would refuse to open is refused now, before
  // anything is swapped.
  area.CheckHeader(FieldLookup(), kNewPageSize, FState.Context);
  const auto header = area.HeaderBytes({});
  New.WriteAt(0, header.data(), header.size());
  const auto definitions = area.DefinitionBytes({});
  New.WriteAt(int64_t(kIndexHeaderSize), definitions.data(), definitions.size());
  FReporter.Log("Index definitions of " + FState.TableName + UpgradedToLatestText());
}

}  // namespace corvane
