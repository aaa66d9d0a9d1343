// TEngineParty: one process's engine, session and directory on a folder,
// for the durability tests.
//
// Every process (the test itself and each forked child) makes its own
// party after the fork and drops it before the next one, so no byte-range
// lock, open file description or in-process lock table is shared across a
// fork. Threads: one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"

namespace corvane {

class TEngineParty {
 public:
  // RecordLockRetries and RecordLockWait (ms) go to the session; the
  // lock-file locks keep the engine's generous defaults, so that writers of
  // other processes are waited for rather than reported.
  TEngineParty(const std::string& Folder, uint8_t RecordLockRetries, uint32_t RecordLockWait);
  ~TEngineParty();
  TEngineParty(const TEngineParty&) = delete;
  TEngineParty& operator=(const TEngineParty&) = delete;

  TDataDirectory& Directory() const { return *FDirectory; }
  TDataSession& Session() const { return *FSession; }

 private:
  std::unique_ptr<TDataEngine> FEngine;
  TDataSession* FSession = nullptr;
  TDataDirectory* FDirectory = nullptr;
};

}  // namespace corvane
