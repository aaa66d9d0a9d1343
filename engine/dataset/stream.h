// TStream: the byte stream that BLOB fields load from and save to, and
// TMemoryStream, a growable stream in memory.
//
// Threads: a stream belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  // Bytes read or written; fewer than Count only at the end of the data.
  virtual size_t Read(void* Buffer, size_t Count) = 0;
  virtual size_t Write(const void* Buffer, size_t Count) = 0;
  // The new position; a position before the start is taken as 0.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size() = 0;
  // Cuts or extends (with zero bytes) the data.
  virtual void SetSize(int64_t NewSize) = 0;

  // The stream tells its dataset of the changes written through it, so
  // that a field writing through it need not.
  virtual bool AnnouncesChanges() const { return false; }

  int64_t Position() { return Seek(0, soCurrent); }
  // The bytes from the current position to the end.
  std::string ReadRest();
  void WriteText(const std::string& Data) { Write(Data.data(), Data.size()); }
  // Copies Count bytes (all from the start when Count is 0) of Source.
  void CopyFrom(TStream& Source, int64_t Count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string Data) : FData(std::move(Data)) {}
  size_t Read(void* Buffer, size_t Count) override;
  size_t Write(const void* Buffer, size_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return int64_t(FData.size()); }
  void SetSize(int64_t NewSize) override;
  const std::string& Data() const { return FData; }

 private:
  std::string FData;
  size_t FPosition = 0;
};

}  // namespace corvane
