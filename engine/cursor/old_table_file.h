// TOldTableFile: one file of a table being upgraded, read or written at
// absolute offsets. It is either an old table file opened exclusively for
// reading, or a new work file created exclusively; errors name the table.
//
// Every read must return the whole count (9217 otherwise), so a truncated
// old file stops the upgrade with a clear error. Used by the upgrade's
// converters on the caller's thread; one owner at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/storage/engine_file.h"

namespace corvane {

class TOldTableFile : public TEngineFile {
 public:
  TOldTableFile(TDataEngine& Engine, std::string TableName, const std::string& FileName, bool InMemory);

  std::string ErrorFileName() const override { return FTableName; }

  // Opens the existing file exclusively (11010 when missing).
  void OpenExisting();
  // Creates (or empties) the file exclusively.
  void CreateNew();

  // REQUIRES (both): open; Count fits in 32 bits.
  void ReadAt(int64_t Offset, void* Buffer, size_t Count);
  void WriteAt(int64_t Offset, const void* Buffer, size_t Count);

 private:
  std::string FTableName;
};

}  // namespace corvane
