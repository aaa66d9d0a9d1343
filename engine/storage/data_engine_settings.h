// The settings of the engine with their defaults. The engine component
// writes them while the engine is not initialised; every part of the engine
// reads them through TDataEngine::Settings(). A plain value.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct TDataEngineSettings {
  // Selects the large-file limits and lock layout (data_engine_lock_layout.h).
  bool LargeFileSupport = false;
  // Name of the lock file in every database directory; Initialize replaces it.
  std::string LockFileName = "corvane.lck";

  std::string DataExtension = ".dat";
  std::string IndexExtension = ".idx";
  std::string BlobExtension = ".blb";
  // A table's previous files when maintenance replaces them; the index one
  // also names the temporary index backup.
  std::string DataBackupExtension = ".dbk";
  std::string IndexBackupExtension = ".ibk";
  std::string BlobBackupExtension = ".bbk";
  // Files of a table being upgraded from an older format.
  std::string DataUpgradeExtension = ".dup";
  std::string IndexUpgradeExtension = ".iup";
  std::string BlobUpgradeExtension = ".bup";
  // Temporary tables.
  std::string DataTempExtension = ".dat";
  std::string IndexTempExtension = ".idx";
  std::string BlobTempExtension = ".blb";
  // Temporary tables go to the database directory instead of the session's
  // private directory.
  bool TempTablesInDataDirectory = false;

  // Buffer-cache limits per file kind.
  int32_t MaxDataBufferSize = 32768;
  int32_t MaxDataBufferCount = 8192;
  int32_t MaxIndexBufferSize = 65536;
  int32_t MaxIndexBufferCount = 8192;
  int32_t MaxBlobBufferSize = 32768;
  int32_t MaxBlobBufferCount = 8192;

  // Percentage of records below which a filter collects keys.
  uint8_t FilterIndexThreshhold = 1;

  // Wait between tries (milliseconds) and number of tries of the lock-file locks.
  uint16_t ReadLockWaitTime = 3;
  uint16_t ReadLockRetries = 32768;
  uint16_t WriteLockWaitTime = 3;
  uint16_t WriteLockRetries = 32768;
  uint16_t TransLockWaitTime = 3;
  uint16_t TransLockRetries = 32768;
  // A filter scan over n candidates releases its table read lock after every
  // max(1, n / MaxReadLockCount) records (not with strict change detection).
  uint16_t MaxReadLockCount = 100;
};

}  // namespace corvane
