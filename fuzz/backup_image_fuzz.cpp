// Feeds arbitrary bytes to the readers of backup files: the header reader
// behind BackupInfo, and a whole restore of every table the header names
// into the in-memory directory. Every outcome must be a restore, or false
// with a logged error; never a crash, an overrun, a hang or an unbounded
// allocation. Restored in-memory files are deleted after each input.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/tests/test_folder.h"

using namespace corvane;

namespace {

struct TFuzzWorld {
  TFuzzWorld() {
    TDataEngineSettings settings = Engine.Settings();
    settings.ReadLockRetries = settings.WriteLockRetries = settings.TransLockRetries = 1;
    Engine.SetSettings(settings);
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Memory", "", false, false, false));
    BackupName = Folder.Path() + "/input.bkp";
  }
  TTestFolder Folder;  // removed after the engine is gone
  TDataEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
  std::string BackupName;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzWorld world;
  if (size > (1u << 20)) return 0;
  {
    std::ofstream out(world.BackupName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  std::string description;
  double created = 0;
  std::vector<std::string> tables;
  if (world.Directory->BackupInfo(world.BackupName, description, created, tables)) {
    if (tables.size() > size) __builtin_trap();
    world.Directory->Restore(world.BackupName, tables, false, false);
  }
  TFileRegistry& registry = world.Engine.FileRegistry();
  std::vector<std::string> names;
  registry.GetFileNames(true, "*", true, true, names);
  for (const std::string& name : names)
    if (name != "corvane.lck") registry.DeleteFile(name, true);
  return 0;
}
