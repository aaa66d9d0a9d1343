// Pieces of the lock tests: an engine with lowered lock retries, one party
// (session, directory and its lock object) on a folder, the bytes of a
// lock file, and a count of the byte-range lock calls that reach the OS.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/os_file.h"

namespace corvane {

inline constexpr uint16_t kTestLockRetries = 3;

// An initialised engine whose lock-file locks make kTestLockRetries + 1 tries.
class TLockEngine {
 public:
  explicit TLockEngine(bool large_file_support = false) {
    TDataEngineSettings settings = Engine.Settings();
    settings.LargeFileSupport = large_file_support;
    settings.ReadLockRetries = settings.WriteLockRetries = settings.TransLockRetries = kTestLockRetries;
    settings.ReadLockWaitTime = settings.WriteLockWaitTime = settings.TransLockWaitTime = 1;
    Engine.SetSettings(settings);
    Engine.Initialize("corvane.lck");
  }
  TDataEngine Engine;
};

// A session of the engine with a directory on folder (or "Memory" when the
// folder is empty) and its opened lock object.
class TLockParty {
 public:
  TLockParty(TLockEngine& engine, const std::string& folder) {
    Session = engine.Engine.StartDataSession();
    const bool memory = folder.empty();
    Directory = std::make_unique<TDataDirectoryBase>(*Session, memory ? "Memory" : "Tables",
                                                     memory ? "" : folder + "/");
    Locks = std::make_unique<TDataDirectoryLocks>(*Directory);
    Locks->SetOpenRetries(2, 1);
    Locks->Open();
  }
  TDataTableLocks& Table(const std::string& name) { return *Locks->AddDataTable(name); }

  TDataSession* Session = nullptr;
  std::unique_ptr<TDataDirectoryBase> Directory;
  std::unique_ptr<TDataDirectoryLocks> Locks;
};

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PutFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Counts the byte-range lock calls that reach the OS while it lives.
class TLockCallCounter {
 public:
  TLockCallCounter() {
    Calls() = 0;
    SetOSFaultHook(&Hook);
  }
  ~TLockCallCounter() { SetOSFaultHook(nullptr); }
  int Count() const { return Calls(); }

 private:
  static std::atomic<int>& Calls() {
    static std::atomic<int> calls{0};
    return calls;
  }
  static int Hook(TOSFileOperation operation, TOSHandle, int32_t&) {
    if (operation == foLock) ++Calls();
    return 0;
  }
};

}  // namespace corvane
