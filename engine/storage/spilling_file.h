// TSpillingFile: a temporary disk file that lives in memory while it is
// small. The registry makes one for each temporary file it creates on disk
// (result tables, cached updates, work copies) when its temporary-memory
// limit is above 0. Nothing is written to the operating system until a
// write would make the file larger than the limit: then the OS file is
// created under the file's name (exclusive, as TPhysicalFile creates it),
// the bytes so far are written to it and freed, and every later transfer
// goes to the OS file by position. A file that is renamed, or whose last
// handle closes while it is no longer temporary, is written out first, so
// that it then exists on disk as any other file would.
//
// Byte-range locks stay the in-process list on both sides: nothing of
// another process can open the file (it is unknown to the OS while small,
// and under an exclusive share lock once written out).
//
// Threads: as TBaseFile; every operation runs under the file section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/memory_file.h"

namespace corvane {

class TPhysicalFile;

class TSpillingFile : public TMemoryFile {
 public:
  // REQUIRES: memory_limit > 0.
  TSpillingFile(const std::string& file_name, int64_t memory_limit);
  ~TSpillingFile() override;

  // True once the contents are in the OS file.
  bool OnDisk() const;

  int32_t CreateNew() override;
  void Close(int32_t file_handle) override;
  int32_t Rename(const std::string& new_name) override;
  int32_t Delete() override;
  int32_t Read(int32_t file_handle, void* buffer, int32_t num_bytes) override;
  int32_t Write(int32_t file_handle, const void* buffer, int32_t num_bytes) override;
  bool Flush(int32_t file_handle) override;

 private:
  // Creates the OS file and moves the contents there; 0 or the negated
  // engine code of the failure (the file then stays in memory, unchanged).
  // REQUIRES: the caller holds the file section; not on disk yet.
  int32_t Spill();
  // Closes and deletes the OS file; 0 or a negated engine code.
  int32_t DropDiskFile();

  int64_t FMemoryLimit;
  std::unique_ptr<TPhysicalFile> FDisk;
  int32_t FDiskHandle = 0;
};

}  // namespace corvane
