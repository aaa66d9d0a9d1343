// TBackupFile: reads and writes the layout of a backup file over an open
// engine file; the directory's Backup, BackupInfo and Restore drive it.
//
// Layout (little-endian; "text" is one length byte and at most 255 bytes):
//   header:  16-byte signature digest, int64 version (44400), double
//            creation time (days since 1899-12-30), text description,
//            uint32 table count N, N texts (table names, no extension);
//   N table sections: text data file name, uint32 BLOB field count, then
//            per file (data, index, and BLOB only with BLOB fields) a text
//            file name (not for the data file: it came first), a uint64
//            size and the file image of the file copy routine (file_copy.h).
// Every number read is checked before it is used: a table count above
// kMaxBackupTables or beyond the bytes left, a size above INT64_MAX or an
// image that ends early raise 12036 or 9217 naming the backup file.
//
// Threads: one owner at a time, like the engine file under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/file_copy.h"
#include "engine/storage/file_identity.h"
#include "engine/storage/md5_digest.h"

namespace corvane {

class TEngineFile;

// The engine version 4.44 as a fixed-point number with four decimals.
inline constexpr int64_t kBackupVersion = 44400;
// A directory holds at most this many tables; a backup names no more.
inline constexpr uint32_t kMaxBackupTables = 4096;

struct TBackupHeader {
  TMD5Digest Signature{};
  int64_t Version = kBackupVersion;
  double Created = 0;
  std::string Description;
  std::vector<std::string> TableNames;
};

// The start of one table section.
struct TBackupSection {
  std::string DataFileName;
  uint32_t BlobFieldCount = 0;
};

class TBackupFile {
 public:
  // REQUIRES: file is open and stays open while this object is used.
  explicit TBackupFile(TEngineFile& file);

  // Writes the header at the file's position.
  void WriteHeader(const TBackupHeader& header);
  // Reads the header from the file's position. Raises 12036 when the
  // signature is not accepted or the table count cannot be right, 9217
  // when the file ends early. The version is read but not judged.
  void ReadHeader(const TAcceptedSignatures& accepted, TBackupHeader& header);

  void WriteSectionStart(const TBackupSection& section);
  void ReadSectionStart(TBackupSection& section);

  // A file entry: the file name (omitted for the data file, whose name
  // opens the section), the source's size and its image.
  void WriteFileEntry(const std::string* file_name, TEngineFile& source, uint8_t compression,
                      const TCopyProgress& progress = {});
  // The name of a file entry other than the data file's.
  std::string ReadFileName();
  // The size of a file entry; 12036 above INT64_MAX.
  int64_t ReadFileSize();
  // One image of size bytes into target (from its start; it then ends
  // there), or past it.
  void CopyImage(TEngineFile& target, int64_t size, const TCopyProgress& progress = {});
  void SkipImage(int64_t size);

 private:
  [[noreturn]] void RaiseNotValid() const;
  uint32_t ReadU32();
  uint64_t ReadU64();

  TEngineFile& FFile;
};

}  // namespace corvane
