// TStreamImageWriter: builds a table stream image in a caller's block. The
// caller (SaveToStream of the cursor) hands it the header data and then the
// record buffers it visits; the writer composes each record's information,
// flags and values in place in a staging buffer (64 KB, or one record's
// fixed part if larger), appends that to the block in large runs, and reads
// BLOB contents straight into their place in the block through
// TStreamImageSource.
//
// The block belongs to the caller, also after a failure (it then holds what
// was appended so far). Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cursor/delimited_text_progress.h"
#include "engine/cursor/stream_image.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/md5_digest.h"

namespace corvane {

// Field values and BLOB contents of the records being saved.
class TStreamImageSource {
 public:
  virtual ~TStreamImageSource() = default;
  // Copies the stored value (DataSize bytes) into Value and answers true, or
  // false for a blank value. The default reads the flag and value at the
  // field's offset.
  // REQUIRES: Value has room for DataSize bytes.
  virtual bool GetField(const TFieldDefinition& Field, const uint8_t* Record, uint8_t* Value);
  // Opens the record's BLOB for reading and answers its size.
  virtual uint32_t OpenBlob(const TFieldDefinition& Field, const uint8_t* Record) = 0;
  // Up to Count bytes from offset 0 into Dest; answers the bytes read.
  virtual uint32_t GetBlob(const TFieldDefinition& Field, const uint8_t* Record, uint8_t* Dest,
                           uint32_t Count) = 0;
  virtual void FreeBlob(const TFieldDefinition& Field, const uint8_t* Record) = 0;
};

class TStreamImageWriter {
 public:
  // Output is emptied. Progress reports the records visited.
  // REQUIRES: Mode is 0, 1 or 2.
  TStreamImageWriter(std::vector<uint8_t>& Output, uint8_t Mode, TStreamImageSource& Source,
                     uint16_t ProgressStep = 100, TProgressRoutine Progress = {});

  // Names put into the error of an image that outgrows 32-bit sizes.
  void SetErrorNames(const std::string& DatabaseName, const std::string& TableName) {
    FDatabaseName = DatabaseName;
    FTableName = TableName;
  }

  // Signature, version, field count and one descriptor per field, in the
  // order given (the cursor's position order).
  // REQUIRES: at most 1,024 fields.
  void WriteHeader(const TMD5Digest& Signature, const std::vector<TFieldDefinition>& Fields);
  // Records to visit, for progress; the output is sized for that many
  // records of the fields' fixed parts (up to 256 MiB) at once.
  void SetRecordTotal(uint32_t Total);
  // One visited record: written unless the mode is 2 and its status is 0.
  // Modes 0 and 1 expect the physical record number in the prefix.
  void WriteRecord(const uint8_t* Record);
  // Appends the staged rest and reports 100.
  void Finish();

 private:
  void Stage(const void* Data, size_t Count);
  void StageU8(uint8_t v) { Stage(&v, 1); }
  void StageLE16(uint16_t v);
  void StageLE32(uint32_t v);
  void AppendStaged();
  // The bytes composed in the staging buffer up to End are kept, once the
  // room for them is checked.
  void KeepComposed(size_t End);
  void WriteBlob(const TFieldDefinition& Field, const uint8_t* Record);
  // Raises 11313 when the block would pass 4 GiB - 1 bytes.
  void CheckRoom(uint64_t Count) const;

  std::vector<uint8_t>& FOutput;
  uint8_t FMode;
  TStreamImageSource& FSource;
  TPercentProgress FProgress;
  std::vector<TFieldDefinition> FFields;
  std::vector<uint8_t> FStaging;
  size_t FStaged = 0;
  // The most a record's information, flags and values take.
  size_t FFixedRecordSize = 0;
  uint32_t FTotal = 0;
  uint32_t FVisited = 0;
  std::string FDatabaseName;
  std::string FTableName;
};

}  // namespace corvane
