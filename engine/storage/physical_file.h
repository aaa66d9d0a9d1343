// TPhysicalFile: a file of the operating system under the shared file
// object. All engine handles of the object share the one OS handle and its
// one position, so a caller holds FileSection() across each seek and the
// transfer that follows. The OS handle is open exactly while the use count
// is above 0; the open that finds it closed opens it with the flags then in
// force. Byte-range locks are the OS's non-waiting locks (which also keep
// the handles of this process apart, see os_file.h).
//
// Threads: every operation runs under the file section.
#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/base_file.h"
#include "engine/storage/os_file.h"

namespace corvane {

class TPhysicalFile : public TBaseFile {
 public:
  explicit TPhysicalFile(const std::string& file_name) : TBaseFile(file_name) {}
  // Closes the OS handle if it is still open.
  ~TPhysicalFile() override;

  // Seeks the shared position to the end and answers it.
  int64_t CurrentSize() override;
  // Creates or empties the OS file, read-write and unshared.
  int32_t CreateNew() override;
  // While closed: reads the read-only attribute (FReadOnly and
  // FMarkedReadOnly), opens read-only when FReadOnly, else read-write and,
  // when the OS refuses writing, read-only (FReadOnly only). While open,
  // the handle stays as it is, and FReadOnly is also set when it is a
  // read-only handle.
  int32_t Open() override;
  void Close(int32_t file_handle) override;
  int32_t Rename(const std::string& new_name) override;
  int32_t Delete() override;
  int32_t Read(int32_t file_handle, void* buffer, int32_t num_bytes) override;
  int32_t Write(int32_t file_handle, const void* buffer, int32_t num_bytes) override;
  bool Flush(int32_t file_handle) override;
  int32_t ReadAt(int32_t file_handle, void* buffer, int32_t num_bytes, int64_t position) override;
  int32_t WriteAt(int32_t file_handle, const void* buffer, int32_t num_bytes, int64_t position) override;
  // From the start, the current position or the end by a signed distance;
  // -1 when the OS refuses.
  int64_t Seek(int32_t file_handle, int64_t position, int32_t from) override;
  bool Lock(int64_t offset, int64_t lock_length) override;
  bool LockCovering(int64_t offset, int64_t lock_length,
                    const std::function<bool(int64_t, int64_t)>& held) override;
  bool Unlock(int64_t offset, int64_t lock_length) override;
  bool UnlockWithin(int64_t offset, int64_t lock_length) override;

  bool IsOSOpen() const;

 private:
  // The negated engine code of the last OS failure of this thread.
  static int32_t LastOSFailure();

  TOSHandle FPhysicalHandle = kInvalidOSHandle;
  bool FHandleReadOnly = false;
};

}  // namespace corvane
