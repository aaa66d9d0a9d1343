/*
 * Reads and writes the pieces of a backup: a header, section starts, and file entries made of an
 * optional name, a size and the image. Everything passes through one file at its current position,
 * so a reader must ask for the pieces in exactly the order they were written. Numbers are stored
 * in little-endian order.
 */
#include "engine/storage/backup_file.h"

#include <bit>
#include <limits>

#include "engine/storage/engine_error.h"
#include "engine/storage/engine_file.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

TBackupFile::TBackupFile(TEngineFile& file) : FFile(file) {}

void TBackupFile::RaiseNotValid() const {
  RaiseError(CORVANE_BADSIGNATURE, {.TableName = FFile.ErrorFileName()});
}

uint32_t TBackupFile::ReadU32() {
  uint8_t bytes[4];
  FFile.Read(bytes, 4);
  return GetLE32(bytes);
}

uint64_t TBackupFile::ReadU64() {
  uint8_t bytes[8];
  FFile.Read(bytes, 8);
  return GetLE64(bytes);
}

void TBackupFile::WriteHeader(const TBackupHeader& header) {
  // Bytes 0 to 15 hold the signature, 16 to 23 the version and 24 to 31 the bits of the creation
  // time as a double; ReadHeader uses the same offsets.
  uint8_t fixed[32];
  MD5DigestToBytes(header.Signature, fixed);
  PutLE64(fixed + 16, uint64_t(header.Version));
  PutLE64(fixed + 24, std::bit_cast<uint64_t>(header.Created));
  FFile.Write(fixed, sizeof(fixed));
  FFile.WriteString(header.Description);
  uint8_t count[4];
  PutLE32(count, uint32_t(header.TableNames.size()));
  FFile.Write(count, 4);
  for (const std::string& name : header.TableNames) FFile.WriteString(name);
}

void TBackupFile::ReadHeader(const TAcceptedSignatures& accepted, TBackupHeader& header) {
  uint8_t fixed[32];
  FFile.Read(fixed, sizeof(fixed));
  // Filled locally and moved out at the end, so a header that fails halfway leaves the caller's
  // one unchanged.
  TBackupHeader result;
  result.Signature = MD5DigestFromBytes(fixed);
  if (!SameMD5Digest(result.Signature, accepted.EngineDigest) &&
      !SameMD5Digest(result.Signature, accepted.DefaultDigest))
    RaiseNotValid();
  result.Version = GetLEInt64(fixed + 16);
  result.Created = GetLEFloat64(fixed + 24);
  FFile.ReadString(result.Description);
  const uint32_t count = ReadU32();
  // Each name takes at least its length byte.
  const int64_t left = FFile.GetSize() - FFile.GetPos();
  // Checked before the resize, so a damaged count cannot cause a huge allocation: 1,000 names with
  // 200 bytes left are refused.
  if (count > kMaxBackupTables || int64_t(count) > left) RaiseNotValid();
  result.TableNames.resize(count);
  for (std::string& name : result.TableNames) FFile.ReadString(name);
  header = std::move(result);
}

void TBackupFile::WriteSectionStart(const TBackupSection& section) {
  FFile.WriteString(section.DataFileName);
  uint8_t count[4];
  PutLE32(count, section.BlobFieldCount);
  FFile.Write(count, 4);
}

void TBackupFile::ReadSectionStart(TBackupSection& section) {
  FFile.ReadString(section.DataFileName);
  section.BlobFieldCount = ReadU32();
}

void TBackupFile::WriteFileEntry(const std::string* file_name, TEngineFile& source,
                                 uint8_t compression, const TCopyProgress& progress) {
  // Nothing marks a missing name in the file, so the reader has to know when to call ReadFileName.
  if (file_name != nullptr) FFile.WriteString(*file_name);
  uint8_t size[8];
  PutLE64(size, uint64_t(source.GetSize()));
  FFile.Write(size, 8);
  source.CopyTo(FFile, compression, progress);
}

std::string TBackupFile::ReadFileName() {
  std::string name;
  FFile.ReadString(name);
  return name;
}

int64_t TBackupFile::ReadFileSize() {
  const uint64_t size = ReadU64();
  // A larger value would turn negative in the cast.
  if (size > uint64_t(std::numeric_limits<int64_t>::max())) RaiseNotValid();
  return int64_t(size);
}

// The image must be consumed, here or by SkipImage, before the next piece is read.
void TBackupFile::CopyImage(TEngineFile& target, int64_t size, const TCopyProgress& progress) {
  target.CopyFrom(FFile, size, progress);
}

void TBackupFile::SkipImage(int64_t size) { FFile.SkipFrom(FFile, size); }

}  // namespace corvane
