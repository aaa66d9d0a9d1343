/*
 * Converts index definitions and the index file header between structs and their fixed byte
 * layouts, and carries out the rules for adding, changing and deleting indexes in memory. Position
 * 0 is the primary index, the positions from 1 to IndexCount are the secondary ones without gaps,
 * and the text index has its own fixed position. Root pages live in the header while definitions
 * live in a separate area, so each has a dirty flag and a change may have to set both. No method
 * here touches the disk: the caller passes in bytes that it has read, or takes bytes to write,
 * with an optional cipher applied in between.
 */
#include "engine/storage/field_value.h"

#include <cstring>

#include "engine/storage/index_header.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/text_utils.h"
#include "engine/storage/sql_text.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace io = index_definition_offsets;
namespace hdr = index_header_offsets;

// The offset of the following field is passed as the end of each text's slot. Fields must stay in
// step with WriteIndexDefinition, or a value written will not be read back.
void ReadIndexDefinition(const uint8_t* p, TIndexDefinition& d) {
  d.IndexName = GetShortText(p, io::IndexName, io::KeySize);
  d.KeySize = GetLE16(p + io::KeySize);
  d.KeyForeign = GetBool(p + io::KeyForeign);
  d.KeyForeignRule = GetU8(p + io::KeyForeignRule);
  d.KeyForeignTable = GetShortText(p, io::KeyForeignTable, io::KeyDescending);
  d.KeyDescending = GetBool(p + io::KeyDescending);
  d.KeyCaseInsensitive = GetBool(p + io::KeyCaseInsensitive);
  d.KeyUnique = GetBool(p + io::KeyUnique);
  d.KeyCompressionType = GetU8(p + io::KeyCompressionType);
  d.KeyFieldCount = GetU8(p + io::KeyFieldCount);
  // Flags take one byte and field numbers two, so for i = 3 they lie 3 and 6 bytes into their
  // arrays.
  for (size_t i = 0; i < kMaxKeyFields; ++i) {
    d.KeyDescendingFields[i] = GetBool(p + io::KeyDescendingFields + i);
    d.KeyFields[i] = GetLE16(p + io::KeyFields + 2 * i);
  }
  d.NoKeyStatistics = GetBool(p + io::NoKeyStatistics);
  d.IndexChanged = GetBool(p + io::IndexChanged);
  d.RemoveIndex = GetBool(p + io::RemoveIndex);
}

void WriteIndexDefinition(const TIndexDefinition& d, uint8_t* p) {
  // Clearing first gives the unused bytes and the tails of short names a fixed value, so no old
  // memory reaches the file.
  std::memset(p, 0, kIndexDefinitionSize);
  PutShortText(p + io::IndexName, d.IndexName, kMaxIndexNameLength);
  PutLE16(p + io::KeySize, d.KeySize);
  PutBool(p + io::KeyForeign, d.KeyForeign);
  PutU8(p + io::KeyForeignRule, d.KeyForeignRule);
  PutShortText(p + io::KeyForeignTable, d.KeyForeignTable, kMaxIndexNameLength);
  PutBool(p + io::KeyDescending, d.KeyDescending);
  PutBool(p + io::KeyCaseInsensitive, d.KeyCaseInsensitive);
  PutBool(p + io::KeyUnique, d.KeyUnique);
  PutU8(p + io::KeyCompressionType, d.KeyCompressionType);
  PutU8(p + io::KeyFieldCount, d.KeyFieldCount);
  for (size_t i = 0; i < kMaxKeyFields; ++i) {
    PutBool(p + io::KeyDescendingFields + i, d.KeyDescendingFields[i]);
    PutLE16(p + io::KeyFields + 2 * i, d.KeyFields[i]);
  }
  PutBool(p + io::NoKeyStatistics, d.NoKeyStatistics);
  PutBool(p + io::IndexChanged, d.IndexChanged);
  PutBool(p + io::RemoveIndex, d.RemoveIndex);
}

void ReadIndexHeader(const uint8_t* p, TIndexHeader& h) {
  h.UpdateStamp = GetLEInt32(p + hdr::UpdateStamp);
  h.VersionNum = GetU8(p + hdr::VersionNum);
  h.FileSignature = MD5DigestFromBytes(p + hdr::FileSignature);
  h.NextFreePage = GetLEInt32(p + hdr::NextFreePage);
  h.NextEndingPage = GetLEInt32(p + hdr::NextEndingPage);
  h.IndexCount = GetU8(p + hdr::IndexCount);
  // Each page number takes four bytes: position 5 starts 20 bytes into its array.
  for (size_t i = 0; i < kIndexPositions; ++i) {
    h.RootPages[i] = GetLEInt32(p + hdr::RootPages + 4 * i);
    h.DataRootPages[i] = GetLEInt32(p + hdr::DataRootPages + 4 * i);
  }
  h.IsDirty = GetBool(p + hdr::IsDirty);
}

void WriteIndexHeader(const TIndexHeader& h, uint8_t* p) {
  std::memset(p, 0, kIndexHeaderSize);
  PutLEInt32(p + hdr::UpdateStamp, h.UpdateStamp);
  PutU8(p + hdr::VersionNum, h.VersionNum);
  MD5DigestToBytes(h.FileSignature, p + hdr::FileSignature);
  PutLEInt32(p + hdr::NextFreePage, h.NextFreePage);
  PutLEInt32(p + hdr::NextEndingPage, h.NextEndingPage);
  PutU8(p + hdr::IndexCount, h.IndexCount);
  for (size_t i = 0; i < kIndexPositions; ++i) {
    PutLEInt32(p + hdr::RootPages + 4 * i, h.RootPages[i]);
    PutLEInt32(p + hdr::DataRootPages + 4 * i, h.DataRootPages[i]);
  }
  PutBool(p + hdr::IsDirty, h.IsDirty);
}

// The primary index of a table without a declared primary key: the record ID alone, which makes
// the key unique. AddPrimaryIndex may replace it, and deleting a declared primary index brings it
// back.
TIndexDefinition AutoPrimaryIndexDefinition() {
  TIndexDefinition d;
  d.KeySize = kAutoPrimaryKeySize;
  d.KeyUnique = true;
  d.KeyFieldCount = 1;
  d.KeyFields[0] = kRecordIDFieldNum;
  return d;
}

// No key fields are set, so the key size is a constant and not a sum from ComputeIndexKeySize.
TIndexDefinition NewTextIndexDefinition() {
  TIndexDefinition d;
  d.IndexName = kTextIndexName;
  d.KeySize = kTextIndexKeySize;
  d.KeyCompressionType = kcFull;
  d.NoKeyStatistics = true;
  return d;
}

// Adds up the key fields to the first zero field number, without regard to KeyFieldCount. A record
// ID counts 5 bytes, a record hash 17 and an ordinary field its key size plus 1; an index that is
// not unique gets 4 more. One field of key size 10 thus gives 11 when unique and 15 otherwise.
uint32_t ComputeIndexKeySize(const TIndexDefinition& d, const TFieldLookup& field_by_number) {
  uint32_t size = 0;
  for (size_t i = 0; i < kMaxKeyFields && d.KeyFields[i] != 0; ++i) {
    const uint16_t number = d.KeyFields[i];
    if (number == kRecordIDFieldNum) {
      size += 5;
    } else if (number == kRecordHashFieldNum) {
      size += 17;
    } else {
      const TFieldDefinition* field = field_by_number ? field_by_number(number) : nullptr;
      // One unknown field makes the whole size 0, rather than a sum that is too small.
      if (field == nullptr) return 0;
      size += FieldKeySize(*field) + 1u;
    }
  }
  return d.KeyUnique ? size : size + 4;
}

// Leaves the header and DefinitionsDirty as they are; callers set the flag themselves where they
// need to.
void TIndexHeaderArea::ClearDefinitions() {
  for (TIndexDefinition& d : Definitions) {
    d.IndexName.clear();
    d.KeySize = 0;
    d.KeyForeign = false;
    d.KeyForeignRule = 0;
    d.KeyForeignTable.clear();
    d.KeyDescending = d.KeyCaseInsensitive = d.KeyUnique = false;
    d.KeyCompressionType = kcNone;
    d.KeyFieldCount = 0;
    d.KeyDescendingFields.fill(false);
    d.KeyFields.fill(0);
    d.NoKeyStatistics = d.IndexChanged = d.RemoveIndex = false;
  }
}

void TIndexHeaderArea::Clear() {
  Header = TIndexHeader{};
  ClearDefinitions();
  DefinitionsDirty = false;
}

// Pages are numbered from 1, so NextEndingPage 1 stands for a file without pages. Only the header
// is marked dirty here.
void TIndexHeaderArea::Create(const TMD5Digest& engine_digest) {
  Header = TIndexHeader{};
  ClearDefinitions();
  Header.VersionNum = kCurrentVersionNum;
  Header.FileSignature = engine_digest;
  Header.NextEndingPage = 1;
  Header.IsDirty = true;
}

// Unlike Create, this keeps the file signature, the index count and the definitions: the indexes
// still exist but have lost their pages, hence the zero roots.
void TIndexHeaderArea::ClearHeader() {
  Header.VersionNum = kCurrentVersionNum;
  Header.UpdateStamp = 0;
  Header.NextEndingPage = 1;
  Header.NextFreePage = 0;
  Header.RootPages = {};
  Header.DataRootPages = {};
  Header.IsDirty = true;
}

void TIndexHeaderArea::ReadHeaderBytes(const uint8_t* image, const TIndexCipher& decipher) {
  // The cipher works in place and the image is const, so a copy is deciphered.
  std::array<uint8_t, kIndexHeaderSize> plain;
  std::memcpy(plain.data(), image, plain.size());
  if (decipher) decipher(plain.data(), plain.size());
  ReadIndexHeader(plain.data(), Header);
  // Overrides the flag stored in the file: the header just read matches the disk, whatever that
  // byte says.
  Header.IsDirty = false;
}

void TIndexHeaderArea::CheckOnOpen(const TAcceptedSignatures& accepted,
                                   const TErrorContext& context) const {
  CheckFileIdentity(Header.VersionNum, Header.FileSignature, accepted, context);
  // Positions up to IndexCount are used as array subscripts, so a count above the limit must be
  // stopped before the definitions are used.
  if (Header.IndexCount > kMaxSecondaryIndexes) RaiseError(CORVANE_HEADERCORRUPT, context);
}

std::array<uint8_t, kIndexHeaderSize> TIndexHeaderArea::HeaderBytes(const TIndexCipher& encipher) const {
  std::array<uint8_t, kIndexHeaderSize> image;
  WriteIndexHeader(Header, image.data());
  if (encipher) encipher(image.data(), image.size());
  return image;
}

// Needs the header to be read already. The whole area is deciphered as one buffer, even though
// only some positions are then taken.
void TIndexHeaderArea::ReadDefinitionBytes(const uint8_t* area, const TIndexCipher& decipher) {
  std::array<uint8_t, kIndexDefinitionAreaSize> plain;
  std::memcpy(plain.data(), area, plain.size());
  if (decipher) decipher(plain.data(), plain.size());
  // Positions that are not read below must not keep definitions from an earlier state.
  ClearDefinitions();
  // With IndexCount 3 the positions 0 to 3 are read, then the text index. The cap keeps a bad
  // count from running into the text index's position or past the array.
  const size_t last = Header.IndexCount <= kMaxSecondaryIndexes ? Header.IndexCount : kMaxSecondaryIndexes;
  for (size_t pos = 0; pos <= last; ++pos)
    ReadIndexDefinition(plain.data() + pos * kIndexDefinitionSize, Definitions[pos]);
  ReadIndexDefinition(plain.data() + kTextIndexPos * kIndexDefinitionSize, Definitions[kTextIndexPos]);
  DefinitionsDirty = false;
}

std::array<uint8_t, kIndexDefinitionAreaSize> TIndexHeaderArea::DefinitionBytes(
    const TIndexCipher& encipher) const {
  // Positions above the last index stay zero, so a deleted index leaves nothing behind in the
  // file.
  std::array<uint8_t, kIndexDefinitionAreaSize> area{};
  const size_t last = Header.IndexCount <= kMaxSecondaryIndexes ? Header.IndexCount : kMaxSecondaryIndexes;
  for (size_t pos = 0; pos <= last; ++pos)
    WriteIndexDefinition(Definitions[pos], area.data() + pos * kIndexDefinitionSize);
  WriteIndexDefinition(Definitions[kTextIndexPos], area.data() + kTextIndexPos * kIndexDefinitionSize);
  // Must come after all positions are filled, because the cipher covers the area as one buffer.
  if (encipher) encipher(area.data(), area.size());
  return area;
}

// Compares names without trimming them, unlike AddSecondaryIndex. The primary position is
// searched, the text index is not.
bool TIndexHeaderArea::IndexExists(const std::string& name) const {
  for (size_t pos = 0; pos <= Header.IndexCount && pos <= kMaxSecondaryIndexes; ++pos)
    if (SameNameIgnoringCase(Definitions[pos].IndexName, name)) return true;
  return false;
}

// Gives the position a new key layout, so its old tree no longer applies and the root page becomes
// 0. The caller must have dealt with the old pages first. The data root is not touched here; the
// Add methods reset it themselves.
void TIndexHeaderArea::SetIndexDefinition(uint8_t pos, const TIndexDefinition& from) {
  TIndexDefinition& d = Definitions[pos];
  d.IndexName = from.IndexName.substr(0, kMaxIndexNameLength);
  d.KeySize = from.KeySize;
  d.KeyDescending = from.KeyDescending;
  d.KeyCaseInsensitive = from.KeyCaseInsensitive;
  d.KeyUnique = from.KeyUnique;
  d.KeyCompressionType = from.KeyCompressionType;
  d.NoKeyStatistics = from.NoKeyStatistics;
  d.KeyFieldCount = from.KeyFieldCount;
  d.KeyFields = from.KeyFields;
  d.KeyDescendingFields = from.KeyDescendingFields;
  d.IndexChanged = false;
  Header.RootPages[pos] = 0;
  // The root page is part of the header and the rest part of the definition area, so both have to
  // be written.
  Header.IsDirty = true;
  DefinitionsDirty = true;
}

// Changes names and field numbers while the tree stays in use, so the root page is kept and the
// header stays clean. Key size and field count are not copied; the new fields must therefore fit
// the existing keys.
void TIndexHeaderArea::UpdateIndexDefinition(uint8_t pos, const TIndexDefinition& from) {
  TIndexDefinition& d = Definitions[pos];
  d.IndexName = from.IndexName.substr(0, kMaxIndexNameLength);
  d.KeyFields = from.KeyFields;
  d.KeyDescendingFields = from.KeyDescendingFields;
  DefinitionsDirty = true;
}

namespace {

// 12292 for the first key field that is a BLOB.
void CheckNoBlobKeyField(const TIndexDefinition& d, const TFieldLookup& field_by_number,
                         TErrorContext& context) {
  // The count is capped because it indexes a fixed array.
  const size_t count = d.KeyFieldCount < kMaxKeyFields ? d.KeyFieldCount : kMaxKeyFields;
  for (size_t i = 0; i < count; ++i) {
    const TFieldDefinition* field = field_by_number ? field_by_number(d.KeyFields[i]) : nullptr;
    // Numbers that the lookup does not know are passed over; only a known BLOB field is refused.
    // Its name goes into the context so that the error can show it.
    if (field != nullptr && field->DataType == dtBlob) {
      context.FieldName = field->FieldName;
      RaiseError(CORVANE_SEARCHCOLREQD, context);
    }
  }
}

}  // namespace

// All checks come before the first change, so a raise leaves the definitions as they were. The
// context is a copy, and naming the index in it does not affect the caller.
void TIndexHeaderArea::AddPrimaryIndex(const TIndexDefinition& definition,
                                       const TFieldLookup& field_by_number, TErrorContext context) {
  context.IndexName = "Primary";
  // A key size other than 0 means that a primary index is defined; only the automatic one may be
  // replaced.
  if (Definitions[0].KeySize != 0 && !AutoPrimaryIndex()) RaiseError(CORVANE_PRIMARYKEYREDEFINE, context);
  if (definition.KeyFieldCount > kMaxKeyFields) RaiseError(CORVANE_INDEXLIMIT, context);
  CheckNoBlobKeyField(definition, field_by_number, context);
  SetIndexDefinition(0, definition);
  // The primary index is stored without a name and as unique, whatever the given definition says.
  Definitions[0].IndexName.clear();
  Definitions[0].KeyUnique = true;
  Header.DataRootPages[0] = 0;
}

// Appends the index behind the existing ones, after checks that change nothing. When several rules
// are broken, the limit is reported first, then a missing name, a bad first character, a duplicate
// and last a BLOB key field.
void TIndexHeaderArea::AddSecondaryIndex(const TIndexDefinition& definition,
                                         const TFieldLookup& field_by_number, TErrorContext context) {
  context.IndexName = definition.IndexName;
  if (Header.IndexCount >= kMaxSecondaryIndexes || definition.KeyFieldCount > kMaxKeyFields)
    RaiseError(CORVANE_INDEXLIMIT, context);
  if (definition.IndexName.empty()) RaiseError(CORVANE_INDEXNAMEREQUIRED, context);
  if (!IsIdentStartChar(definition.IndexName[0])) RaiseError(CORVANE_INVALIDINDEXNAME, context);
  const std::string trimmed = TrimText(definition.IndexName);
  // Starts at 1 to leave out the primary index. Trimming and ignoring case make "ByName " and
  // "byname" duplicates.
  for (size_t pos = 1; pos <= Header.IndexCount; ++pos)
    if (SameNameIgnoringCase(TrimText(Definitions[pos].IndexName), trimmed))
      RaiseError(CORVANE_INDEXEXISTS, context);
  CheckNoBlobKeyField(definition, field_by_number, context);
  // With two secondary indexes the new one gets position 3. SetIndexDefinition marks the header
  // dirty, which covers the raised count too.
  const uint8_t pos = ++Header.IndexCount;
  SetIndexDefinition(pos, definition);
  Header.DataRootPages[pos] = 0;
}

void TIndexHeaderArea::DeleteIndex(uint8_t pos, bool adjust_index_definitions) {
  // Closes the gap: deleting position 2 of 4 moves 3 to 2 and 4 to 3 and leaves a count of 3.
  // Roots must move together with their definitions, and any position above the deleted one that a
  // caller remembers is off by one afterwards.
  if (adjust_index_definitions && pos >= 1 && pos <= kMaxSecondaryIndexes) {
    for (size_t p = pos; p < kMaxSecondaryIndexes; ++p) {
      Definitions[p] = Definitions[p + 1];
      Header.RootPages[p] = Header.RootPages[p + 1];
      Header.DataRootPages[p] = Header.DataRootPages[p + 1];
    }
    Definitions[kMaxSecondaryIndexes] = TIndexDefinition{};
    Header.RootPages[kMaxSecondaryIndexes] = 0;
    Header.DataRootPages[kMaxSecondaryIndexes] = 0;
    if (Header.IndexCount > 0) --Header.IndexCount;
  } else if (pos != 0 || !AutoPrimaryIndex()) {
    Header.RootPages[pos] = 0;
    if (pos == 0) Definitions[0] = AutoPrimaryIndexDefinition();
  }
  Header.IsDirty = true;
  DefinitionsDirty = true;
}

// Writing the same value again leaves the header clean, which saves a header write and a new
// update stamp. The position is not checked and must be inside the array.
void TIndexHeaderArea::SetRootPageNumber(uint8_t pos, int32_t value) {
  if (Header.RootPages[pos] == value) return;
  Header.RootPages[pos] = value;
  Header.IsDirty = true;
}

void TIndexHeaderArea::SetDataRootPageNumber(uint8_t pos, int32_t value) {
  if (Header.DataRootPages[pos] == value) return;
  Header.DataRootPages[pos] = value;
  Header.IsDirty = true;
}

void TIndexHeaderArea::SetNextFreePageNumber(int32_t value) {
  if (Header.NextFreePage == value) return;
  Header.NextFreePage = value;
  Header.IsDirty = true;
}

bool TIndexHeaderArea::IsValidPageNumber(int32_t number) const {
  // Page 0 means no page, as in an empty root, and is accepted even in a file without pages. The
  // number just past the last page is refused here, although GetPage accepts it to append a page.
  if (number == 0) return true;
  if (Header.NextEndingPage <= 1) return false;
  return number >= 1 && number <= BlocksInUse();
}

}  // namespace corvane
