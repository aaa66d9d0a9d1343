#include "engine/storage/corvane_engine_instance.h"

#include "engine/storage/engine_error.h"

namespace corvane {

TCorvaneEngineInstance::TCorvaneEngineInstance()
    : FEngine(std::make_unique<TDataEngine>()) {
  FHandle = FEngine.get();
}

TCorvaneEngineInstance::~TCorvaneEngineInstance() = default;

void TCorvaneEngineInstance::SetActive(bool value) {
  if (value == Active()) return;
  if (value) {
    // Outside server mode there is no administration or main server to start.
    FHandle->Initialize(FLockFileName);
  } else {
    FHandle->Reset();
  }
}

void TCorvaneEngineInstance::SetLockFileName(const std::string& value) {
  CheckInactive();
  FLockFileName = value;
}

void TCorvaneEngineInstance::CheckInactive() const {
  if (Active()) throw EDatabaseError(kEngineActiveMessage);
}

void TCorvaneEngineInstance::CheckActive() const {
  if (!Active()) throw EDatabaseError(kEngineNotActiveMessage);
}

TCorvaneEngineInstance& GetEngineInstance() {
  static TCorvaneEngineInstance instance;
  return instance;
}

TDataEngine* CurrentDataEngine() { return GetEngineInstance().FHandle; }

}  // namespace corvane
