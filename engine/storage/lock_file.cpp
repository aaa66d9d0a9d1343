#include "engine/storage/lock_file.h"

#include <algorithm>

#include "engine/storage/base_file.h"
#include "engine/storage/critical_section.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/os_system.h"

namespace corvane {

TLockFile::TLockFile(TDataEngine& engine, const std::string& file_name, bool in_memory)
    : FEngine(engine), FFileName(file_name), FInMemory(in_memory) {}

TLockFile::~TLockFile() { Close(); }

void TLockFile::RaiseFileError(uint16_t code) const {
  RaiseError(code, {.TableName = FFileName});
}

bool TLockFile::Exists() { return FEngine.FileRegistry().FileExists(FFileName, FInMemory, true); }

std::string TLockFile::TemporaryName() const {
  return FFileName + "." + std::to_string(CurrentProcessID()) + "." +
         std::to_string(CurrentThreadID()) + ".new";
}

bool TLockFile::CreateIfAbsent(const std::vector<uint8_t>& image) {
  TFileRegistry& registry = FEngine.FileRegistry();
  const std::string temporary = TemporaryName();
  TBaseFile* file = nullptr;
  int32_t handle = registry.CreateFile(temporary, FInMemory, file, false, true);
  if (handle <= 0) RaiseError(uint16_t(-handle), {.TableName = temporary});
  bool written = false;
  {
    TSectionGuard guard(file->FileSection());
    written = file->Seek(handle, 0, kSeekFromStart) == 0 &&
              file->Write(handle, image.data(), int32_t(image.size())) == int32_t(image.size()) &&
              (FInMemory || file->Flush(handle));
  }
  registry.CloseFile(file, FInMemory, handle);
  if (!written) {
    registry.DeleteFile(temporary, FInMemory);
    RaiseError(CORVANE_WRITEERR, {.TableName = temporary});
  }
  int32_t result = registry.RenameFile(temporary, FInMemory, FFileName);
  if (result == 0) return true;
  registry.DeleteFile(temporary, FInMemory);
  if (Exists()) return false;
  RaiseFileError(uint16_t(-result));
}

void TLockFile::Open() {
  if (IsOpen()) return;
  bool marked_read_only = false;
  bool read_only = false;
  TBaseFile* file = nullptr;
  int32_t handle = FEngine.FileRegistry().OpenFile(FFileName, FInMemory, file, marked_read_only,
                                                   read_only, false, false, true);
  if (handle <= 0) RaiseFileError(uint16_t(-handle));
  FFile = file;
  FHandle = handle;
  FReadOnly = read_only || marked_read_only;
}

void TLockFile::Close() {
  if (!IsOpen()) return;
  FEngine.FileRegistry().CloseFile(FFile, FInMemory, FHandle);
  FFile = nullptr;
  FHandle = 0;
}

TCriticalSection& TLockFile::FileSection() { return FFile->FileSection(); }

int64_t TLockFile::GetSize() {
  TSectionGuard guard(FFile->FileSection());
  return FFile->Seek(FHandle, 0, kSeekFromEnd);
}

void TLockFile::ReadAt(int64_t offset, void* buffer, int32_t count) {
  if (FFile->Seek(FHandle, offset, kSeekFromStart) != offset ||
      FFile->Read(FHandle, buffer, count) != count)
    RaiseFileError(CORVANE_READERR);
}

uint32_t TLockFile::ReadUpdateCount() {
  TSectionGuard guard(FFile->FileSection());
  if (GetSize() < kLockFileHeaderSize) RaiseFileError(CORVANE_HEADERCORRUPT);
  uint8_t bytes[4];
  ReadAt(0, bytes, 4);
  return GetLE32(bytes);
}

std::vector<uint8_t> TLockFile::ReadNameBlock() {
  TSectionGuard guard(FFile->FileSection());
  const int64_t size = GetSize();
  if (size < kLockFileHeaderSize) RaiseFileError(CORVANE_HEADERCORRUPT);
  uint8_t bytes[4];
  ReadAt(4, bytes, 4);
  const uint32_t block_size = GetLE32(bytes);
  if (block_size < 4 || block_size > kMaxLockFileNameBlock ||
      int64_t(block_size) - 4 > size - kLockFileHeaderSize)
    RaiseFileError(CORVANE_HEADERCORRUPT);
  std::vector<uint8_t> block(block_size - 4);
  if (!block.empty()) ReadAt(kLockFileHeaderSize, block.data(), int32_t(block.size()));
  return block;
}

void TLockFile::WriteImage(const std::vector<uint8_t>& image) {
  TSectionGuard guard(FFile->FileSection());
  if (FFile->Seek(FHandle, 0, kSeekFromStart) != 0 ||
      FFile->Write(FHandle, image.data(), int32_t(image.size())) != int32_t(image.size()) ||
      (!FInMemory && !FFile->Flush(FHandle)))
    RaiseFileError(CORVANE_WRITEERR);
}

bool TLockFile::LockRegion(const TLockRegion& region) {
  return FFile->Lock(region.Start, region.Length);
}

bool TLockFile::UnlockRegion(const TLockRegion& region) {
  return FFile->Unlock(region.Start, region.Length);
}

std::vector<uint8_t> LockFileImage(uint32_t update_count, const std::vector<uint8_t>& entries) {
  std::vector<uint8_t> image(size_t(kLockFileHeaderSize) + entries.size());
  PutLE32(image.data(), update_count);
  PutLE32(image.data() + 4, uint32_t(4 + entries.size()));
  std::copy(entries.begin(), entries.end(), image.begin() + kLockFileHeaderSize);
  return image;
}

}  // namespace corvane
