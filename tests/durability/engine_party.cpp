/*
 * Sets up an engine, a session and an open directory in that order, each made from the one before.
 * The settings go in ahead of Initialize, and the directory is closed before the engine goes.
 */
#include "tests/durability/engine_party.h"

namespace corvane {

TEngineParty::TEngineParty(const std::string& Folder, uint8_t RecordLockRetries, uint32_t RecordLockWait)
    : FEngine(std::make_unique<TDataEngine>()) {
  TDataEngineSettings settings = FEngine->Settings();
  // Lock-file locks: up to about 30 s of 1 ms tries.
  settings.ReadLockRetries = settings.WriteLockRetries = settings.TransLockRetries = 30000;
  settings.ReadLockWaitTime = settings.WriteLockWaitTime = settings.TransLockWaitTime = 1;
  FEngine->SetSettings(settings);
  FEngine->Initialize("corvane.lck");
  FSession = FEngine->StartDataSession();
  FSession->SetLockProtocol(lpPessimistic);
  FSession->SetLockRetries(RecordLockRetries);
  FSession->SetLockWait(RecordLockWait);
  FDirectory = static_cast<TDataDirectory*>(FSession->OpenDataDirectory("Tables", Folder, false, false, false));
}

TEngineParty::~TEngineParty() {
  // The destructor body runs before the member FEngine is destroyed, so the session pointer is
  // still good here.
  if (FDirectory != nullptr) FSession->CloseDataDirectory(FDirectory, false);
}

}  // namespace corvane
