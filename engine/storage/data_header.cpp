/*
 * Translates the data file's header and field-definition area between bytes and structs, and
 * enforces the limits that both must keep. On opening, the header is read first and checked,
 * because its FieldCount and RecordLength then govern how the definition area is read and judged.
 * For a new table the path runs the other way: NewDataHeader gives a start, DefineFieldLayout
 * derives the record length, and the write routines produce the bytes. The functions keep no state
 * of their own; they work on the structs and buffers passed in.
 */
#include "engine/storage/data_header.h"

#include <cstring>

#include "engine/storage/field_value.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/record_image.h"
#include "engine/storage/numbers.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace ho = data_header_offsets;

// Reads each member at its explicit offset, as the image is packed: NextFreeRecord, for one,
// starts at the odd offset 25. Every member is overwritten, so a used header may be passed. Values
// are not judged here; that is left to CheckDataHeaderOnOpen.
void ReadDataHeader(const uint8_t* p, TDataHeader& h) {
  h.UpdateStamp = GetLEInt32(p + ho::UpdateStamp);
  h.VersionNum = GetU8(p + ho::VersionNum);
  h.FileSignature = MD5DigestFromBytes(p + ho::FileSignature);
  h.NextFreeRecord = GetLEInt32(p + ho::NextFreeRecord);
  h.NextEndingRecord = GetLEInt32(p + ho::NextEndingRecord);
  h.LastRecordID = GetLEInt32(p + ho::LastRecordID);
  h.LastAutoIncID = GetLEInt32(p + ho::LastAutoIncID);
  h.RecordCount = GetLEInt32(p + ho::RecordCount);
  h.RecordLength = GetLE16(p + ho::RecordLength);
  h.FieldCount = GetLE16(p + ho::FieldCount);
  h.BlobFieldCount = GetLE16(p + ho::BlobFieldCount);
  h.BlobBlockSize = GetLEInt32(p + ho::BlobBlockSize);
  h.LastBlobSignature = GetLEInt32(p + ho::LastBlobSignature);
  h.IndexPageSize = GetLEInt32(p + ho::IndexPageSize);
  // Stays in stored form, with the bias still subtracted; LastUpdatedDateTime adds it back.
  h.LastUpdated = GetLEFloat64(p + ho::LastUpdated);
  // The description may not run into the Encrypted byte.
  h.Description = GetShortText(p, ho::Description, ho::Encrypted);
  h.Encrypted = GetBool(p + ho::Encrypted);
  h.Digest = MD5DigestFromBytes(p + ho::Digest);
  h.LocaleID = GetLEInt32(p + ho::LocaleID);
  h.UserMajorVersion = GetLE16(p + ho::UserMajorVersion);
  h.UserMinorVersion = GetLE16(p + ho::UserMinorVersion);
  h.IsDirty = GetBool(p + ho::IsDirty);
}

void WriteDataHeader(const TDataHeader& h, uint8_t* p) {
  // Clears the bytes no field covers, 4 to 7 and 198 to 511, which would otherwise carry whatever
  // the buffer held before.
  std::memset(p, 0, kDataHeaderSize);
  PutLEInt32(p + ho::UpdateStamp, h.UpdateStamp);
  PutU8(p + ho::VersionNum, h.VersionNum);
  MD5DigestToBytes(h.FileSignature, p + ho::FileSignature);
  PutLEInt32(p + ho::NextFreeRecord, h.NextFreeRecord);
  PutLEInt32(p + ho::NextEndingRecord, h.NextEndingRecord);
  PutLEInt32(p + ho::LastRecordID, h.LastRecordID);
  PutLEInt32(p + ho::LastAutoIncID, h.LastAutoIncID);
  PutLEInt32(p + ho::RecordCount, h.RecordCount);
  PutLE16(p + ho::RecordLength, h.RecordLength);
  PutLE16(p + ho::FieldCount, h.FieldCount);
  PutLE16(p + ho::BlobFieldCount, h.BlobFieldCount);
  PutLEInt32(p + ho::BlobBlockSize, h.BlobBlockSize);
  PutLEInt32(p + ho::LastBlobSignature, h.LastBlobSignature);
  PutLEInt32(p + ho::IndexPageSize, h.IndexPageSize);
  PutLEFloat64(p + ho::LastUpdated, h.LastUpdated);
  PutShortText(p + ho::Description, h.Description, kMaxTableDescriptionLength);
  PutBool(p + ho::Encrypted, h.Encrypted);
  MD5DigestToBytes(h.Digest, p + ho::Digest);
  PutLEInt32(p + ho::LocaleID, h.LocaleID);
  PutLE16(p + ho::UserMajorVersion, h.UserMajorVersion);
  PutLE16(p + ho::UserMinorVersion, h.UserMinorVersion);
  PutBool(p + ho::IsDirty, h.IsDirty);
}

TDataHeader NewDataHeader(const TMD5Digest& engine_digest) {
  // Page size, block size and record length stay 0, which CheckDataHeaderOnOpen refuses. They must
  // be filled in before the file can be opened again.
  TDataHeader h;
  h.VersionNum = kCurrentVersionNum;
  h.FileSignature = engine_digest;
  h.NextEndingRecord = 1;
  h.IsDirty = true;
  return h;
}

int32_t NextRecordID(TDataHeader& h) {
  // The header holds the last id given out, not the next one: with 41 stored, the call stores and
  // returns 42.
  h.LastRecordID = NextWrappedID(h.LastRecordID);
  h.IsDirty = true;
  return h.LastRecordID;
}

int32_t NextBlobSignature(TDataHeader& h) {
  h.LastBlobSignature = NextWrappedID(h.LastBlobSignature);
  h.IsDirty = true;
  return h.LastBlobSignature;
}

void CheckDataHeaderOnOpen(const TDataHeader& h, const TAcceptedSignatures& accepted,
                           const TErrorContext& context) {
  // Comes first so that a file of another kind or version gets its own error; the fields below
  // mean little until the identity is settled.
  CheckFileIdentity(h.VersionNum, h.FileSignature, accepted, context);
  // A record must be longer than its prefix: length 25 is refused, 26 passes.
  const bool corrupt = h.FieldCount > kMaxFieldCount || h.RecordLength <= kRecordPrefixSize ||
                       h.RecordLength > kMaxRecordLength || h.NextEndingRecord < 1 ||
                       h.IndexPageSize < kMinIndexPageSize || h.IndexPageSize > kMaxIndexPageSize ||
                       h.BlobBlockSize < kMinBlobBlockSize || h.BlobBlockSize > kMaxBlobBlockSize;
  if (corrupt) RaiseError(CORVANE_HEADERCORRUPT, context);
}

namespace {

// The DataSize every value of a fixed-size type has; 0 for the sized types.
uint16_t FixedValueSize(uint8_t data_type) {
  switch (data_type) {
    case dtString: case dtBytes: case dtVarBytes:
      // 0 tells ReadFieldDefinitionArea to skip the comparison, since these types take their size
      // from the definition.
      return 0;
    default:
      return FieldDataSizeOf(data_type, 0, 0);
  }
}

}  // namespace

std::vector<TFieldDefinition> ReadFieldDefinitionArea(const TDataHeader& h, const uint8_t* area,
                                                      size_t area_size, const TAreaCipher& decipher,
                                                      const TErrorContext& context) {
  const size_t needed = kFieldDefinitionSize * h.FieldCount;
  if (h.FieldCount > kMaxFieldCount || area_size < needed) RaiseError(CORVANE_HEADERCORRUPT, context);
  // Working on a copy leaves the caller's bytes as they were read.
  std::vector<uint8_t> plain(area, area + needed);
  // Deciphered in one call over the whole area, because CBC chains each block to the one before;
  // going definition by definition would break the chain.
  if (decipher && needed != 0) decipher(plain.data(), plain.size());
  std::vector<TFieldDefinition> fields(h.FieldCount);
  for (size_t i = 0; i < fields.size(); ++i) {
    TFieldDefinition& f = fields[i];
    ReadFieldDefinition(plain.data() + i * kFieldDefinitionSize, f);
    const uint16_t fixed = FixedValueSize(f.DataType);
    // A field takes DataSize + 1 bytes from its offset. With record length 40 and offset 25, a
    // DataSize of 14 ends exactly at 40 and passes, while 15 fails. The 32-bit sum keeps large
    // 16-bit values from wrapping back into range.
    const bool inside = f.Offset >= kRecordPrefixSize &&
                        static_cast<uint32_t>(f.Offset) + 1u + f.DataSize <= h.RecordLength;
    // An empty string size needs its own test, because FixedValueSize gives 0 for strings and so
    // switches off the size comparison.
    if (!inside || (fixed != 0 && f.DataSize != fixed) || (f.DataType == dtString && f.DataSize == 0))
      RaiseError(CORVANE_HEADERCORRUPT, context);
  }
  return fields;
}

std::vector<uint8_t> WriteFieldDefinitionArea(const std::vector<TFieldDefinition>& fields,
                                              const TAreaCipher& encipher) {
  std::vector<uint8_t> area(kFieldDefinitionSize * fields.size());
  for (size_t i = 0; i < fields.size(); ++i)
    WriteFieldDefinition(fields[i], area.data() + i * kFieldDefinitionSize);
  // Enciphered only once all definitions are in place, in a single run that mirrors the reading
  // side.
  if (encipher && !area.empty()) encipher(area.data(), area.size());
  return area;
}

uint16_t FieldNumberByName(const std::vector<TFieldDefinition>& fields, const std::string& name) {
  // The pseudo names win over the table's fields, so a field that is itself called RecordID cannot
  // be found by name.
  if (SameNameIgnoringCase(name, "RecordID")) return kRecordIDFieldNum;
  if (SameNameIgnoringCase(name, "RecordHash")) return kRecordHashFieldNum;
  // The bound of 1024 keeps a position within 16 bits and clear of the two pseudo numbers.
  for (size_t i = 0; i < fields.size() && i < kMaxFieldCount; ++i)
    if (SameNameIgnoringCase(fields[i].FieldName, name)) return static_cast<uint16_t>(i + 1);
  return 0;
}

void DefineFieldLayout(TDataHeader& h, const std::vector<TFieldDefinition>& fields,
                       const TErrorContext& context) {
  if (fields.size() > kMaxFieldCount) RaiseError(CORVANE_FLDLIMIT, context);
  uint32_t blob_fields = 0;
  uint32_t running = kRecordPrefixSize;
  for (const TFieldDefinition& f : fields) {
    // The count rises only for BLOB fields and before the comparison, so the 256th passes and the
    // 257th raises.
    if (f.DataType == dtBlob && ++blob_fields > kMaxBlobFieldCount) RaiseError(CORVANE_BLOBLIMIT, context);
    // Expression fields take no room in the record but still count towards FieldCount.
    if (!f.ExpressionField) running += f.DataSize + 1u;
  }
  // Example: prefix 25 and fields of 4 and 20 bytes give 25 + 5 + 21 = 51, rounded up to 56.
  const int64_t length = RoundUpToMultiple(running, 8);
  // Lengths are multiples of 8, so 65,528 is the largest that passes, and the 16-bit cast below
  // loses nothing.
  if (length > kMaxRecordLength) RaiseError(CORVANE_RECTOOBIG, context);
  // The header is touched only after the last check, so an error leaves it unchanged; DefineFields
  // relies on this.
  h.FieldCount = static_cast<uint16_t>(fields.size());
  h.BlobFieldCount = static_cast<uint16_t>(blob_fields);
  h.RecordLength = static_cast<uint16_t>(length);
  h.IsDirty = true;
}

}  // namespace corvane
