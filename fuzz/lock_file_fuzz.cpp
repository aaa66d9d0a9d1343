// Reads fuzzed bytes as the lock file of an in-memory database: the
// directory's lock object opens it, loads its name block, adds an entry
// (written back) and looks names up again. A damaged file must raise an
// engine error and never read past its end or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_file.h"

using namespace corvane;

namespace {

struct TFuzzEngine {
  TFuzzEngine() {
    TDataEngineSettings settings = Engine.Settings();
    settings.ReadLockRetries = settings.WriteLockRetries = settings.TransLockRetries = 1;
    settings.ReadLockWaitTime = settings.WriteLockWaitTime = settings.TransLockWaitTime = 1;
    Engine.SetSettings(settings);
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
  }
  TDataEngine Engine;
  TDataSession* Session = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzEngine fuzz;
  TFileRegistry& registry = fuzz.Engine.FileRegistry();
  const std::string name = "corvane.lck";
  registry.DeleteFile(name, true);
  {
    TEngineFile file(fuzz.Engine);
    file.SetFileName(name);
    file.SetInMemory(true);
    file.SetHidden(true);
    file.CreateFile();
    if (size > 0) file.Write(data, static_cast<int32_t>(size));
  }
  TDataDirectoryBase directory(*fuzz.Session, "Memory", "");
  try {
    TDataDirectoryLocks locks(directory);
    locks.SetOpenRetries(0, 1);
    locks.Open();
    locks.AddDataTable("FUZZ");
    for (const auto& entry : locks.DataTableLocksList()) locks.FindDataTable(entry->TableName());
  } catch (const ECorvaneEngineError&) {
  }
  registry.DeleteFile(name, true);
  return 0;
}
