// The process-wide engine component: it creates the one TDataEngine of the
// process, activates it (Initialize) and deactivates it (Reset).
// CurrentDataEngine() is how every part of the engine reaches the engine.
//
// Threads: GetEngineInstance and CurrentDataEngine may be called from any
// thread; SetActive and the settings are changed by the thread that starts
// and stops the engine, while no other thread uses it.
#pragma once

#include <memory>
#include <string>

#include "engine/storage/data_engine.h"

namespace corvane {

class TCorvaneEngineInstance {
 public:
  TCorvaneEngineInstance();
  ~TCorvaneEngineInstance();
  TCorvaneEngineInstance(const TCorvaneEngineInstance&) = delete;
  TCorvaneEngineInstance& operator=(const TCorvaneEngineInstance&) = delete;

  bool Active() const { return FHandle->Initialized(); }
  // Nothing when value equals the current state. Activating initialises the
  // engine with LockFileName; deactivating resets it (every session goes).
  void SetActive(bool value);

  // Refused while active, as every setting of the engine is.
  const std::string& LockFileName() const { return FLockFileName; }
  void SetLockFileName(const std::string& value);

  // Raise EDatabaseError "Cannot perform this operation when the engine is
  // active" / "... is not active".
  void CheckInactive() const;
  void CheckActive() const;

  // The engine; never nullptr.
  TDataEngine* FHandle;

 private:
  std::unique_ptr<TDataEngine> FEngine;
  std::string FLockFileName = "corvane.lck";
};

// The engine component of the process, created on first use.
TCorvaneEngineInstance& GetEngineInstance();

// The one engine of the process: GetEngineInstance().FHandle.
TDataEngine* CurrentDataEngine();

}  // namespace corvane
