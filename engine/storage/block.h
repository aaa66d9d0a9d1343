// TBlock: the cache buffer of one BLOB block: its 18-byte header
// (blob_header.h) and its data area of BlobBlockSize - 18 bytes.
//
// The logical size follows Length; the data area is always allocated
// whole. Reading from the block image deciphers it, writing enciphers it,
// so a cached block is always plain. The header is taken as read; the
// BLOB file checks it against the file (TBlobFile::GetBlock) every time a
// block is handed out, so a damaged Length or chain number raises 8963
// before anyone uses it.
//
// Threads: used under the serialisation of the owning file's table.
#pragma once

#include <cstdint>

#include "engine/storage/blob_header.h"
#include "engine/storage/buffer.h"

namespace corvane {

class TBlobFile;

class TBlock : public TBuffer {
 public:
  explicit TBlock(TBlobFile& owner);

  // The other block's data, dirty flag, number and header.
  void Copy(const TBuffer& to_copy) override;
  // Zero data and header.
  void Initialize(int32_t definition_pos) override;
  // Unless held, dirty or flagged: the deciphered header and data area.
  void Read(const uint8_t* read_buffer) override;
  // Header and data area into the block image, enciphered; clean after.
  void Write(uint8_t* write_buffer) override;

  // Copies min(length_to_get, Length - offset) bytes from data offset
  // offset; the count. 10029 for a length or offset beyond the data area.
  int32_t GetBlockData(int32_t offset, int32_t length_to_get, uint8_t* blob_buffer) const;
  // Length := offset + length_to_set, the bytes copied in; dirty. 10029
  // beyond the data area.
  int32_t PutBlockData(int32_t offset, int32_t length_to_set, const uint8_t* blob_buffer);
  // Length := offset, the rest of the data area zeroed; dirty. 10029 when
  // offset is not inside the data area.
  void TruncateBlockData(int32_t offset);

  // The setters mark the block dirty only when the value changes.
  int32_t PrevNumber() const { return FHeader.PrevNumber; }
  void SetPrevNumber(int32_t value);
  int32_t NextNumber() const { return FHeader.NextNumber; }
  void SetNextNumber(int32_t value);
  uint16_t Length() const { return FHeader.Length; }
  // REQUIRES: value <= the data area's size.
  void SetLength(uint16_t value);
  int32_t Signature() const { return FHeader.Signature; }
  void SetSignature(int32_t value);
  int32_t TotalLength() const { return FHeader.TotalLength; }
  void SetTotalLength(int32_t value);
  const TBlockHeader& Header() const { return FHeader; }

  TBlobFile& BlobFile() const;

 private:
  // Size() follows Length, never beyond the allocated data area.
  void FollowLength();

  TBlockHeader FHeader;
};

}  // namespace corvane
