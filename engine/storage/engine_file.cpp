/*
 * Binds one file name to one registry handle and turns the negated codes and short counts of the
 * layers below into raised engine errors. Opening or creating asks the registry for a shared file
 * object plus a handle; reads, writes, seeks and copies then pass both on until the close gives
 * them back. While closed the file object pointer is null, which the transfers answer with an
 * error and the seek, lock and flush calls with 0, false or nothing.
 */
#include "engine/storage/engine_file.h"

#include <algorithm>

#include "engine/storage/base_file.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/engine_error.h"

namespace corvane {

TEngineFile::TEngineFile(TDataEngine& owner) : FDataEngine(owner) {}

TEngineFile::~TEngineFile() {
  // Virtual calls no longer reach a derived class here, so a derived CloseFile does not run; a
  // class that overrides it has to finish its own work in its own destructor.
  if (FIsOpen) TEngineFile::CloseFile();
}

std::string TEngineFile::ErrorFileName() const { return FFileName; }

void TEngineFile::RaiseFileError(uint16_t code) const {
  RaiseError(code, {.TableName = ErrorFileName()});
}

void TEngineFile::CheckResult(int32_t result, const std::string& table_name) const {
  // For example -11010 from the registry is raised as 11010; 0 and positive results pass, since an
  // open answers its handle this way.
  if (result < 0) RaiseError(uint16_t(-result), {.TableName = table_name});
}

void TEngineFile::OpenFile() {
  if (FIsOpen) return;
  if (!Exists()) RaiseFileError(CORVANE_OSENOENT);
  FMarkedReadOnly = false;
  // A local copy takes the actual mode, so a failed open leaves the requested FReadOnly in place
  // for another try.
  bool read_only = FReadOnly;
  TBaseFile* file = nullptr;
  int32_t result = FDataEngine.FileRegistry().OpenFile(FFileName, FInMemory, file, FMarkedReadOnly,
                                                       read_only, FExclusive, FTemporary, FHidden);
  // Stored before the check, so that Handle() holds the negated code after a failure; FBaseFile
  // stays null and FIsOpen false.
  FHandle = result;
  CheckResult(result, ErrorFileName());
  FReadOnly = read_only;
  FBaseFile = file;
  FIsOpen = true;
}

void TEngineFile::CloseFile() {
  // A negative FHandle is the code of a failed open and not a handle, so the registry is not told
  // of it.
  if (FHandle > 0 && FBaseFile != nullptr)
    FDataEngine.FileRegistry().CloseFile(FBaseFile, FInMemory, FHandle);
  FBaseFile = nullptr;
  FHandle = 0;
  FIsOpen = false;
}

void TEngineFile::CreateFile() {
  if (FIsOpen) CloseFile();
  TBaseFile* file = nullptr;
  int32_t result =
      FDataEngine.FileRegistry().CreateFile(FFileName, FInMemory, file, FTemporary, FHidden);
  FHandle = result;
  CheckResult(result, ErrorFileName());
  FBaseFile = file;
  FReadOnly = false;
  FMarkedReadOnly = false;
  FIsOpen = true;
}

void TEngineFile::DeleteFile() {
  CheckResult(FDataEngine.FileRegistry().DeleteFile(FFileName, FInMemory), ErrorFileName());
}

void TEngineFile::RenameFile(const std::string& new_name) {
  CheckResult(FDataEngine.FileRegistry().RenameFile(FFileName, FInMemory, new_name),
              ErrorFileName());
  // Only after the registry agreed: a refused rename raises above and the old name stays.
  FFileName = new_name;
}

void TEngineFile::CopyToFile(const std::string& new_name, uint8_t compression,
                             const TCopyProgress& progress) {
  if (FBaseFile == nullptr) RaiseFileError(CORVANE_READERR);
  CheckResult(
      FDataEngine.CopyToFile(*FBaseFile, FHandle, FInMemory, new_name, compression, progress),
      ErrorFileName());
}

void TEngineFile::CopyFromFile(const std::string& from_name, const TCopyProgress& progress) {
  if (FBaseFile == nullptr) RaiseFileError(CORVANE_WRITEERR);
  CheckResult(FDataEngine.CopyFromFile(*FBaseFile, FHandle, FInMemory, from_name, progress),
              FFileName);
}

void TEngineFile::CopyTo(TEngineFile& target, uint8_t compression, const TCopyProgress& progress) {
  if (FBaseFile == nullptr) RaiseFileError(CORVANE_READERR);
  // Raised through the target, so the message names the file that cannot be written.
  if (target.FBaseFile == nullptr) target.RaiseFileError(CORVANE_WRITEERR);
  CheckResult(FDataEngine.CopyToHandle(*FBaseFile, FHandle, *target.FBaseFile, target.FHandle,
                                       compression, progress),
              ErrorFileName());
}

void TEngineFile::CopyFrom(TEngineFile& source, int64_t total_bytes,
                           const TCopyProgress& progress) {
  if (FBaseFile == nullptr) RaiseFileError(CORVANE_WRITEERR);
  if (source.FBaseFile == nullptr) source.RaiseFileError(CORVANE_READERR);
  CheckResult(FDataEngine.CopyFromHandle(*FBaseFile, FHandle, *source.FBaseFile, source.FHandle,
                                         total_bytes, progress),
              ErrorFileName());
}

void TEngineFile::SkipFrom(TEngineFile& source, int64_t total_bytes) {
  if (source.FBaseFile == nullptr) source.RaiseFileError(CORVANE_READERR);
  // Only the source moves, so this file may be closed, and errors carry the source's name.
  CheckResult(FDataEngine.SkipFromHandle(*source.FBaseFile, source.FHandle, total_bytes),
              source.ErrorFileName());
}

int32_t TEngineFile::Read(void* buffer, int32_t num_bytes, bool ignore_less_bytes) {
  if (FBaseFile == nullptr) RaiseFileError(CORVANE_READERR);
  int32_t count = FBaseFile->Read(FHandle, buffer, num_bytes);
  // With 10 bytes asked and 7 left, count is 7: this raises, or answers 7 with ignore_less_bytes.
  if (count != num_bytes && !ignore_less_bytes) RaiseFileError(CORVANE_READERR);
  return count;
}

int32_t TEngineFile::ReadString(std::string& buffer, bool ignore_less_bytes) {
  uint8_t length = 0;
  if (Read(&length, 1, true) != 1) RaiseFileError(CORVANE_READERR);
  buffer.assign(length, '\0');
  int32_t count = Read(buffer.data(), length, ignore_less_bytes);
  // count can be -1 after an OS failure, which clamps to an empty text; a length byte of 5 with 3
  // bytes left gives a text of 3.
  buffer.resize(size_t(std::clamp<int32_t>(count, 0, length)));
  return count;
}

void TEngineFile::Write(const void* buffer, int32_t num_bytes) {
  if (FBaseFile == nullptr) RaiseFileError(CORVANE_WRITEERR);
  if (FBaseFile->Write(FHandle, buffer, num_bytes) != num_bytes) RaiseFileError(CORVANE_WRITEERR);
}

int32_t TEngineFile::ReadAt(int64_t position, void* buffer, int32_t num_bytes,
                            bool ignore_less_bytes) {
  if (FBaseFile == nullptr || position < 0) RaiseFileError(CORVANE_READERR);
  int32_t count = FBaseFile->ReadAt(FHandle, buffer, num_bytes, position);
  if (count != num_bytes && !ignore_less_bytes) RaiseFileError(CORVANE_READERR);
  return count;
}

void TEngineFile::WriteAt(int64_t position, const void* buffer, int32_t num_bytes) {
  if (FBaseFile == nullptr || position < 0) RaiseFileError(CORVANE_WRITEERR);
  if (FBaseFile->WriteAt(FHandle, buffer, num_bytes, position) != num_bytes)
    RaiseFileError(CORVANE_WRITEERR);
}

bool TEngineFile::Flush() { return FBaseFile != nullptr && FBaseFile->Flush(FHandle); }

void TEngineFile::WriteString(const std::string& buffer) {
  // A text of 300 bytes is cut to 255 and goes out as 256 bytes, length byte included.
  size_t length = std::min(buffer.size(), kMaxShortStringLength);
  uint8_t image[1 + kMaxShortStringLength];
  image[0] = uint8_t(length);
  std::copy_n(buffer.data(), length, image + 1);
  Write(image, int32_t(1 + length));
}

int64_t TEngineFile::Seek(int64_t position, int32_t from) {
  return FBaseFile == nullptr ? 0 : FBaseFile->Seek(FHandle, position, from);
}

int64_t TEngineFile::GetPos() { return Seek(0, kSeekFromCurrent); }

int64_t TEngineFile::GetSize() {
  if (FBaseFile == nullptr) return 0;
  // Held across all three seeks: another handle moving the shared position in between would make
  // the size or the restored position wrong.
  TEngineFileLock lock(*this);
  int64_t position = GetPos();
  int64_t size = Seek(0, kSeekFromEnd);
  Seek(position, kSeekFromStart);
  return size;
}

bool TEngineFile::Exists() {
  return FDataEngine.FileRegistry().FileExists(FFileName, FInMemory, FHidden);
}

void TEngineFile::LockFile() {
  if (FBaseFile != nullptr) FBaseFile->FileSection().Enter();
}

// Must run while the file is still open: after a close FBaseFile is null and the section entered
// by LockFile is not left.
void TEngineFile::UnlockFile() {
  if (FBaseFile != nullptr) FBaseFile->FileSection().Leave();
}

bool TEngineFile::LockRegion(int64_t offset, int64_t lock_length, bool lock_it) {
  if (FBaseFile == nullptr) return false;
  return lock_it ? FBaseFile->Lock(offset, lock_length) : FBaseFile->Unlock(offset, lock_length);
}

bool TEngineFile::LockRegionCovering(int64_t offset, int64_t lock_length,
                                     const std::function<bool(int64_t, int64_t)>& held) {
  return FBaseFile != nullptr && FBaseFile->LockCovering(offset, lock_length, held);
}

bool TEngineFile::UnlockRegionsWithin(int64_t offset, int64_t lock_length) {
  return FBaseFile != nullptr && FBaseFile->UnlockWithin(offset, lock_length);
}

TEngineFileLock::TEngineFileLock(TEngineFile& file) : FBaseFile(file.BaseFile()) {
  if (FBaseFile != nullptr) FBaseFile->FileSection().Enter();
}

TEngineFileLock::~TEngineFileLock() {
  if (FBaseFile != nullptr) FBaseFile->FileSection().Leave();
}

}  // namespace corvane
