// TBuffer: one cached block of a buffered file.
//
// A buffer is free (unused and clean), held (use count above 0), dirty
// (changed since it was read or written), queued for writing (WriteFlag) or
// flagged (ReadFlag: a flush wrote it while a read-ahead covering its block
// was being distributed, so the stale bytes of that read must not replace
// it). The record, page and block kinds override Copy, Initialize, Read and
// Write to translate between the block image and their own layout.
//
// Threads: used under the serialisation of the owning file's table.
#pragma once

#include <cstdint>
#include <memory>

namespace corvane {

class TBufferedFile;

class TBuffer {
 public:
  // Sized to the owner's BufferDataSize.
  explicit TBuffer(TBufferedFile& owner);
  virtual ~TBuffer() = default;
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  // Takes the other's dirty flag, number and min(both sizes) bytes.
  virtual void Copy(const TBuffer& to_copy);
  // Takes Size() bytes and marks the buffer dirty.
  virtual void CopyBuffer(const void* source);
  // Gives Size() bytes.
  virtual void CopyToBuffer(void* target) const;
  // Zeroes the data and clears the dirty, write and read flags.
  // definition_pos selects the index a page belongs to (index kind).
  virtual void Initialize(int32_t definition_pos);
  // Fills from one block image, unless the buffer is held, dirty or
  // flagged: then its contents stay and only the read flag is cleared.
  virtual void Read(const uint8_t* read_buffer);
  // Writes the block image; clears the write flag and the dirty flag.
  virtual void Write(uint8_t* write_buffer);
  // Byte-wise equality of the first Size() bytes.
  virtual bool IsEqualTo(const TBuffer& other) const;
  virtual bool IsEqualToBuffer(const void* bytes) const;

  // A new size grows the area with zero bytes; it shrinks only to nothing.
  void SetSize(int32_t value);
  int32_t Size() const { return FSize; }
  uint8_t* Data() {
    if (FFreshZeros) FFreshZeros = false;  // written only while the buffer is new, never by readers
    return FBuffer.get();
  }
  const uint8_t* Data() const { return FBuffer.get(); }

  int32_t Number() const { return FNumber; }
  bool IsDirty() const { return FIsDirty; }
  // Marking a buffer dirty counts as a change of its contents (Stamp).
  void SetDirty(bool value) {
    FIsDirty = value;
    if (value) Changed();
  }
  void SetNumber(int32_t value) {
    FNumber = value;
    Changed();
  }

  // A number new for every contents the buffer takes (a read, a change, a
  // copy, another block), unique in the process.
  uint64_t Stamp() const { return FStamp; }
  // Whether this buffer was filled by Copy from source, neither has
  // changed since and nobody but the caller holds source: then the copy
  // is still exact and need not be made again.
  bool IsUnchangedCopyOf(const TBuffer& source) const {
    return FCopiedFrom == &source && FCopiedStamp == source.FStamp && source.FUseCount <= 1;
  }
  bool WriteFlag() const { return FWriteFlag; }
  bool ReadFlag() const { return FReadFlag; }

  uint16_t UseCount() const { return FUseCount; }
  void IncUseCount() { ++FUseCount; }
  // Never below 0.
  void DecUseCount() {
    if (FUseCount > 0) --FUseCount;
  }
  void ClearUseCount() { FUseCount = 0; }

  TBufferedFile& BufferedFile() const { return FBufferedFile; }
  // The next less recently used buffer, or nullptr.
  TBuffer* NextBuffer() const { return FNextBuffer; }
  TBuffer* PrevBuffer() const { return FPrevBuffer; }

 protected:
  // The contents changed: a new stamp, and no longer a copy of anything.
  void Changed();

  TBufferedFile& FBufferedFile;
  bool FIsDirty = false;
  bool FWriteFlag = false;
  bool FReadFlag = false;
  uint16_t FUseCount = 0;
  int32_t FNumber = 0;
  std::unique_ptr<uint8_t[]> FBuffer;
  int32_t FBufferSize = 0;
  int32_t FSize = 0;

 private:
  friend class TBufferedFile;  // the MRU links and the write and read flags
  uint64_t FStamp = 0;
  // The area was just allocated (all zeros) and nobody has had a pointer
  // to write through since: the first Initialize need not clear it again.
  bool FFreshZeros = false;
  // The buffer and its stamp that Copy last took the contents of.
  const TBuffer* FCopiedFrom = nullptr;
  uint64_t FCopiedStamp = 0;
  TBuffer* FNextBuffer = nullptr;
  TBuffer* FPrevBuffer = nullptr;
};

}  // namespace corvane
