// TDataHeader: the 512-byte header at the start of a table's data file, and
// the routines on it that need only bytes: reading and writing the header and
// the field-definition area, the checks made when the file opens, the record
// layout of a set of definitions, and the verification check and repair.
//
// The data file class holds a TDataHeader and calls these under its own
// section; nothing here locks. File layout: header at 0, FieldCount 768-byte
// definitions at 512, then records of RecordLength bytes numbered from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/file_identity.h"

namespace corvane {

constexpr size_t kDataHeaderSize = 512;
constexpr uint16_t kMaxFieldCount = 1024;
constexpr uint16_t kMaxBlobFieldCount = 256;
constexpr size_t kMaxTableDescriptionLength = 100;
// LastUpdated is stored as the date-time value minus this bias.
constexpr double kLastUpdatedBias = 693594.0;
// Page and block sizes a table may have.
constexpr int32_t kMinIndexPageSize = 1024, kMaxIndexPageSize = 16384;
constexpr int32_t kMinBlobBlockSize = 64, kMaxBlobBlockSize = 65536;

struct TDataHeader {
  int32_t UpdateStamp = 0;
  uint8_t VersionNum = 0;
  TMD5Digest FileSignature;
  int32_t NextFreeRecord = 0;
  int32_t NextEndingRecord = 0;
  int32_t LastRecordID = 0;
  int32_t LastAutoIncID = 0;
  int32_t RecordCount = 0;
  uint16_t RecordLength = 0;
  uint16_t FieldCount = 0;
  uint16_t BlobFieldCount = 0;
  int32_t BlobBlockSize = 0;
  int32_t LastBlobSignature = 0;
  int32_t IndexPageSize = 0;
  double LastUpdated = 0;  // date-time value - kLastUpdatedBias
  std::string Description;
  bool Encrypted = false;
  TMD5Digest Digest;  // password proof
  int32_t LocaleID = 0;
  uint16_t UserMajorVersion = 0;
  uint16_t UserMinorVersion = 0;
  bool IsDirty = false;
};

namespace data_header_offsets {
constexpr size_t UpdateStamp = 0, EmptySpace1 = 4, VersionNum = 8, FileSignature = 9,
                 NextFreeRecord = 25, NextEndingRecord = 29, LastRecordID = 33,
                 LastAutoIncID = 37, RecordCount = 41, RecordLength = 45, FieldCount = 47,
                 BlobFieldCount = 49, BlobBlockSize = 51, LastBlobSignature = 55,
                 IndexPageSize = 59, LastUpdated = 63, Description = 71, Encrypted = 172,
                 Digest = 173, LocaleID = 189, UserMajorVersion = 193, UserMinorVersion = 195,
                 IsDirty = 197, EmptySpace2 = 198;
constexpr size_t EmptySpace2Size = 314;
}  // namespace data_header_offsets
static_assert(data_header_offsets::EmptySpace2 + data_header_offsets::EmptySpace2Size ==
              kDataHeaderSize);
static_assert(data_header_offsets::Description + 1 + kMaxTableDescriptionLength ==
              data_header_offsets::Encrypted);

// IsDirty is read as it was written; the file class clears it after a read.
void ReadDataHeader(const uint8_t* image, TDataHeader& header);
void WriteDataHeader(const TDataHeader& header, uint8_t* image);

// The new header of CreateFile: version 6, the signature, NextEndingRecord 1,
// dirty; everything else zero.
TDataHeader NewDataHeader(const TMD5Digest& engine_digest);

// Bytes before record 1, and the file offset of record N (N >= 1).
inline int64_t DataHeaderAreaSize(uint16_t field_count) {
  return static_cast<int64_t>(kDataHeaderSize) + static_cast<int64_t>(kFieldDefinitionSize) * field_count;
}
inline int64_t RecordFileOffset(const TDataHeader& header, int64_t record_number) {
  return DataHeaderAreaSize(header.FieldCount) + (record_number - 1) * header.RecordLength;
}

// LastUpdated as a date-time value and back.
inline double LastUpdatedDateTime(const TDataHeader& h) { return h.LastUpdated + kLastUpdatedBias; }
inline void SetLastUpdatedDateTime(TDataHeader& h, double date_time) {
  h.LastUpdated = date_time - kLastUpdatedBias;
}

// The counters that hand out ids: increment (the largest 32-bit integer is
// followed by 1), mark the header dirty, return the new value.
int32_t NextRecordID(TDataHeader& header);
int32_t NextBlobSignature(TDataHeader& header);

// Checks made when the data file opens, in this order: version and signature
// (12035, 12036), then 8961 for a field count above 1024, a record length
// that cannot hold a record (below 26 or above 65,534), NextEndingRecord
// below 1, or an index page or BLOB block size outside the table limits.
void CheckDataHeaderOnOpen(const TDataHeader& header, const TAcceptedSignatures& accepted,
                           const TErrorContext& context);

// Cipher applied in place to a whole definition area (Blowfish CBC of the
// table's password, supplied by the table); empty for a plain table.
using TAreaCipher = std::function<void(uint8_t* data, size_t size)>;

// Reads FieldCount definitions from the area (768 x FieldCount bytes read at
// offset 512), deciphering a copy of it first when Decipher is set; then
// checks that every stored field lies inside the record and that the value
// sizes of the fixed-size types are theirs (8961 otherwise), so no field
// access can leave a record buffer.
// REQUIRES: AreaSize >= 768 x Header.FieldCount.
std::vector<TFieldDefinition> ReadFieldDefinitionArea(const TDataHeader& header, const uint8_t* area,
                                                      size_t area_size, const TAreaCipher& decipher,
                                                      const TErrorContext& context);
// The 768 x Fields.size() bytes of the area, enciphered when Encipher is set.
std::vector<uint8_t> WriteFieldDefinitionArea(const std::vector<TFieldDefinition>& fields,
                                              const TAreaCipher& encipher);

// GetFieldNumber: 65535 for "RecordID", 65534 for "RecordHash" (any case),
// else the 1-based position of the field of that name ignoring case, 0 when
// no field has it.
uint16_t FieldNumberByName(const std::vector<TFieldDefinition>& fields, const std::string& name);

// DefineFields: sets FieldCount, BlobFieldCount and RecordLength of Header
// from definitions that already carry FieldNum, Offset and DataSize, and marks
// it dirty. Raises 9492 for more than 1024 fields, 9498 at a 257th BLOB
// field, 9477 when the record would exceed 65,534 bytes.
void DefineFieldLayout(TDataHeader& header, const std::vector<TFieldDefinition>& fields,
                       const TErrorContext& context);

// CheckHeader of verification: raises 15878 when the locale is not installed,
// else 8961 at the first header or definition rule that fails.
// IsInstalledLocale answers for a non-zero locale id.
void CheckDataHeader(const TDataHeader& header, const std::vector<TFieldDefinition>& fields,
                     int64_t file_size, const std::function<bool(int32_t)>& is_installed_locale,
                     const TErrorContext& context);

struct TDataHeaderRepair {
  bool Valid = true;             // nothing was wrong
  int64_t TruncateFileTo = -1;   // when >= 0, the file must be cut to this size
};

// RepairHeader: logs one line per finding through Log; unless VerifyOnly the
// header and definitions are corrected in place (and finally VersionNum 6,
// NextFreeRecord 0, dirty). The caller performs the truncation it is told of
// and writes the definitions.
TDataHeaderRepair RepairDataHeader(TDataHeader& header, std::vector<TFieldDefinition>& fields,
                                   int64_t file_size, bool verify_only,
                                   const std::function<void(const std::string&)>& log);

}  // namespace corvane
