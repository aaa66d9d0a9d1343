/*
 * Adds enciphering and typed prefix access to TBuffer, with the byte layout left to the
 * record_image.h helpers.
 */
#include "engine/storage/record.h"

#include "engine/storage/data_file.h"
#include "engine/storage/record_image.h"

namespace corvane {

TRecord::TRecord(TDataFile& owner) : TBuffer(owner) {}

TDataFile& TRecord::DataFile() const { return static_cast<TDataFile&>(FBufferedFile); }

void TRecord::Read(const uint8_t* read_buffer) {
  // Worked out before the base call, which clears the read flag. Deciphering a record that was
  // kept would garble its plain bytes.
  const bool fills = UseCount() == 0 && !IsDirty() && !ReadFlag();
  TBuffer::Read(read_buffer);
  if (fills) DataFile().DecipherBytes(Data(), Size());
}

void TRecord::Write(uint8_t* write_buffer) {
  TBuffer::Write(write_buffer);
  // Works on the block image and not on Data(), so the cached record stays plain.
  DataFile().EncipherBytes(write_buffer, Size());
}

uint8_t TRecord::Status() const { return GetRecordStatus(Data()); }

void TRecord::SetStatus(uint8_t value) {
  SetRecordStatus(Data(), value);
  SetDirty(true);
}

uint32_t TRecord::NextFreeNumber() const { return GetRecordNextFree(Data()); }

void TRecord::SetNextFreeNumber(uint32_t value) {
  // The status is not checked: NextFreeNumber answers 0 until the status is rsFree.
  SetRecordNumberWord(Data(), value);
  SetDirty(true);
}

uint32_t TRecord::OriginalNumber() const { return GetRecordNumberWord(Data()); }

// Overwrites the same word that holds a free record's chain link.
void TRecord::SetOriginalNumber(uint32_t value) { SetRecordNumberWord(Data(), value); }

int32_t TRecord::ID() const { return GetRecordID(Data()); }

void TRecord::SetID(int32_t value) {
  SetRecordID(Data(), value);
  SetDirty(true);
}

TMD5Digest TRecord::Hash() const { return MD5DigestFromBytes(RecordHashBytes(Data())); }

void TRecord::SetHash(const TMD5Digest& value) {
  uint8_t bytes[16];
  MD5DigestToBytes(value, bytes);
  SetRecordHashBytes(Data(), bytes);
  SetDirty(true);
}

}  // namespace corvane
