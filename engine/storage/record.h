// TRecord: the cache buffer of one record of a data file, RecordLength
// bytes: the 25-byte prefix (status, next-free or original number,
// RecordID, RecordHash), then the stored fields (record_image.h).
//
// Reading from and writing to the block image deciphers and enciphers the
// whole record for an encrypted table, so a cached record is always plain.
//
// Threads: used under the serialisation of the owning file's table.
#pragma once

#include <cstdint>

#include "engine/storage/buffer.h"
#include "engine/storage/md5_digest.h"

namespace corvane {

class TDataFile;

class TRecord : public TBuffer {
 public:
  explicit TRecord(TDataFile& owner);

  // Fills from the block image (deciphered), unless the record is held,
  // dirty or flagged: then it stays and only the read flag is cleared.
  void Read(const uint8_t* read_buffer) override;
  // Writes the block image (enciphered); clears the write and dirty flags.
  void Write(uint8_t* write_buffer) override;

  // Prefix accessors; each setter but SetOriginalNumber marks the record
  // dirty.
  uint8_t Status() const;
  void SetStatus(uint8_t value);
  // The next record of the free chain; 0 unless the record is free.
  uint32_t NextFreeNumber() const;
  void SetNextFreeNumber(uint32_t value);
  // The record's own number, kept in the same word while it is in use.
  uint32_t OriginalNumber() const;
  void SetOriginalNumber(uint32_t value);
  int32_t ID() const;
  void SetID(int32_t value);
  TMD5Digest Hash() const;
  void SetHash(const TMD5Digest& value);

  TDataFile& DataFile() const;
};

}  // namespace corvane
