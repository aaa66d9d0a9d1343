/*
 * Keeps the process-wide engine alive through its components and tracks the sessions registered
 * with it. The first TCorvaneEngine built installs a TCorvaneEngineComponents on the instance, and
 * the last one destroyed frees the instance. GetEngine makes such a component on demand, adds a
 * session if no default is found and hooks FreeEngine to program exit. The session list and the
 * session numbers share one re-entrant lock, since closing or deleting a session can call back
 * into the list.
 */
#include "engine/dataset/corvane_engine.h"

#include <algorithm>
#include <cstdlib>

#include "engine/dataset/corvane_session.h"
#include "engine/dataset/engine_events.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Counts every live TCorvaneEngine, whoever made it, while gEngine points only at the one
// GetEngine made.
int gEngineComponentCount = 0;
TCorvaneEngine* gEngine = nullptr;

void FreeEngineAtExit() { FreeEngine(); }

}  // namespace

// --- TCorvaneEngineComponents ---

TCorvaneEngineComponents::TCorvaneEngineComponents()
    : FEvents(std::make_unique<TCorvaneEngineEvents>(GetEngineInstance(), *GetEngineInstance().FHandle)) {}

// Defined here because the header only forward-declares TCorvaneEngineEvents, and destroying
// FEvents needs the complete type.
TCorvaneEngineComponents::~TCorvaneEngineComponents() = default;

void TCorvaneEngineComponents::AddSession(TCorvaneSession* session) {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  // Only a session that finds the list empty gets the mark, so once the list has emptied the next
  // one added becomes the default.
  if (FSessions.empty()) session->FDefault = true;
  FSessions.push_back(session);
}

void TCorvaneEngineComponents::RemoveSession(TCorvaneSession* session) {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  FSessions.erase(std::remove(FSessions.begin(), FSessions.end(), session), FSessions.end());
}

TCorvaneSession* TCorvaneEngineComponents::FindSession(const std::string& session_name) {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  for (TCorvaneSession* s : FSessions) {
    if (session_name.empty() ? s->IsDefault() : SameText(s->SessionName(), session_name))
      return s;
  }
  return nullptr;
}

TCorvaneSession* TCorvaneEngineComponents::SessionList(const std::string& session_name) {
  TCorvaneSession* session = FindSession(session_name);
  if (session == nullptr) DatabaseErrorFmt(SInvalidSessionName, session_name);
  return session;
}

TCorvaneSession* TCorvaneEngineComponents::Sessions(size_t index) {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  return FSessions.at(index);
}

size_t TCorvaneEngineComponents::SessionCount() {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  return FSessions.size();
}

std::vector<std::string> TCorvaneEngineComponents::GetSessionNames() {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  std::vector<std::string> names;
  for (TCorvaneSession* s : FSessions) names.push_back(s->SessionName());
  return names;
}

TCorvaneSession* TCorvaneEngineComponents::OpenSession(const std::string& session_name) {
  TCorvaneSession* session;
  {
    std::lock_guard<std::recursive_mutex> guard(FSessionLock);
    // Search and creation share one hold of the lock, so no other thread gets in between them;
    // FindSession locks again, which the recursive mutex allows.
    session = FindSession(session_name);
    if (session == nullptr) {
      auto created = std::make_unique<TCorvaneSession>(nullptr);
      created->SetSessionName(session_name);
      session = created.release();
    }
  }
  // Outside the list lock: switching the engine on takes the settings lock,
  // which is held while the engine closes its sessions.
  session->SetActive(true);
  return session;
}

int32_t TCorvaneEngineComponents::AllocateSessionNumber() {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  auto free = std::find(FSessionNumbers.begin(), FSessionNumbers.end(), false);
  // Taken before push_back, which may invalidate the iterator. With three entries and only number
  // 1 free the result is 1; with two entries, both in use, it is 2 and the vector grows.
  const auto number = int32_t(free - FSessionNumbers.begin());
  if (free == FSessionNumbers.end()) {
    FSessionNumbers.push_back(true);
  } else {
    *free = true;
  }
  return number;
}

void TCorvaneEngineComponents::ReleaseSessionNumber(int32_t number) {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  if (number < 0 || FEnded || size_t(number) >= FSessionNumbers.size()) return;
  FSessionNumbers[size_t(number)] = false;
}

void TCorvaneEngineComponents::DoStartup() {
  if (OnStartup) OnStartup(FEngineComponent);
}

void TCorvaneEngineComponents::CloseSessions() {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  // Counts down so that a session leaving the list does not shift the ones before it. With five
  // sessions, if closing the one at index 4 leaves two in the list, indexes 3 and 2 are skipped
  // and the loop goes on at 1.
  for (size_t i = FSessions.size(); i-- > 0;) {
    if (i >= FSessions.size()) continue;  // a session closed others with it
    TCorvaneSession* s = FSessions[i];
    if (!s->AcquiredHandle()) s->SetActive(false);
  }
}

void TCorvaneEngineComponents::DoShutdown() {
  if (OnShutdown) OnShutdown(FEngineComponent);
}

void TCorvaneEngineComponents::FreeSessions() {
  std::lock_guard<std::recursive_mutex> guard(FSessionLock);
  // Set before the deletes, so that ReleaseSessionNumber ignores numbers given back from here on.
  FEnded = true;
  while (!FSessions.empty()) delete FSessions.back();  // each removes itself
}

void TCorvaneEngineComponents::ResetDefaults() {
  OnStartup = nullptr;
  OnShutdown = nullptr;
  FEvents->ResetDefaults();
}

void TCorvaneEngineComponents::AttachServer(TEngineServer& Server) { FEvents->RouteServerLog(Server); }

// --- TCorvaneEngine ---

TCorvaneEngine::TCorvaneEngine(TComponent* AOwner) : TComponent(AOwner) {
  TCorvaneEngineInstance& instance = GetEngineInstance();
  if (instance.Components() == nullptr) {
    instance.SetComponents(std::make_unique<TCorvaneEngineComponents>());
  }
  auto& components = static_cast<TCorvaneEngineComponents&>(*instance.Components());
  // Components built while the role is taken leave it alone. If others are alive when the holder
  // is destroyed, the role empties and the next component constructed takes it.
  if (components.EngineComponent() == nullptr) components.SetEngineComponent(this);
  ++gEngineComponentCount;
}

TCorvaneEngine::~TCorvaneEngine() {
  // The last component takes the whole instance down. Otherwise only the Sender role is given up,
  // and only if this component holds it.
  if (--gEngineComponentCount == 0) {
    FreeEngineInstance();
  } else if (TCorvaneEngineComponents* c = ExistingEngineComponents();
             c != nullptr && c->EngineComponent() == this) {
    c->SetEngineComponent(nullptr);
  }
  // Covers a direct delete of the shared component too: the next GetEngine then builds a new one
  // instead of returning a dangling pointer.
  if (gEngine == this) gEngine = nullptr;
}

int TCorvaneEngine::EngineComponentCount() { return gEngineComponentCount; }

TCorvaneFunctions& TCorvaneEngine::Functions() { return Events().Functions(); }

TCorvaneEngineComponents& TCorvaneEngine::Components() {
  // Installed by the first engine component, kept while any is alive.
  return static_cast<TCorvaneEngineComponents&>(*Instance().Components());
}

std::string TCorvaneEngine::EngineSignature() const {
  return Win1252ToUtf8(Instance().EngineSignature());
}
void TCorvaneEngine::SetEngineSignature(const std::string& value) {
  Instance().SetEngineSignature(Utf8ToWin1252(value));
}
std::string TCorvaneEngine::LockFileName() const { return Win1252ToUtf8(Instance().LockFileName()); }
void TCorvaneEngine::SetLockFileName(const std::string& value) {
  Instance().SetLockFileName(Utf8ToWin1252(value));
}

// Each use defines a getter and a setter with the text conversion. Set##Name pastes the tokens, so
// TableDataExtension also yields SetTableDataExtension; the name must match the instance's
// accessors exactly.
#define CORVANE_EXTENSION_PROPERTY(Name)                                 \
  std::string TCorvaneEngine::Name() const {                             \
    return Win1252ToUtf8(Instance().Name());                             \
  }                                                                      \
  void TCorvaneEngine::Set##Name(const std::string& value) {             \
    Instance().Set##Name(Utf8ToWin1252(value));                          \
  }
CORVANE_EXTENSION_PROPERTY(TableDataExtension)
CORVANE_EXTENSION_PROPERTY(TableIndexExtension)
CORVANE_EXTENSION_PROPERTY(TableBlobExtension)
CORVANE_EXTENSION_PROPERTY(TableDataBackupExtension)
CORVANE_EXTENSION_PROPERTY(TableIndexBackupExtension)
CORVANE_EXTENSION_PROPERTY(TableBlobBackupExtension)
CORVANE_EXTENSION_PROPERTY(TableDataUpgradeExtension)
CORVANE_EXTENSION_PROPERTY(TableIndexUpgradeExtension)
CORVANE_EXTENSION_PROPERTY(TableBlobUpgradeExtension)
CORVANE_EXTENSION_PROPERTY(TableDataTempExtension)
CORVANE_EXTENSION_PROPERTY(TableIndexTempExtension)
CORVANE_EXTENSION_PROPERTY(TableBlobTempExtension)
#undef CORVANE_EXTENSION_PROPERTY

// --- Process-wide objects ---

TCorvaneEngine* GetEngine() {
  if (gEngine != nullptr) return gEngine;
  static bool at_exit_registered = false;
  GetEngineInstance();  // made before the exit hook, so it outlives it
  // The engine may be freed and made again, but one exit hook is enough, as FreeEngine does
  // nothing while gEngine is null.
  if (!at_exit_registered) {
    std::atexit(FreeEngineAtExit);
    at_exit_registered = true;
  }
  gEngine = new TCorvaneEngine(nullptr);
  // Another engine component may have kept the instance and its sessions.
  auto& components = static_cast<TCorvaneEngineComponents&>(*GetEngineInstance().Components());
  if (components.FindSession("") == nullptr) {
    auto* session = new TCorvaneSession(nullptr);
    session->SetSessionName("Default");
  }
  return gEngine;
}

TCorvaneSession* GetDefaultSession() { return EngineComponents().FindSession(""); }

void FreeEngine() {
  if (gEngine == nullptr) return;
  TCorvaneEngine* engine = gEngine;
  // Other engine components may still be alive: a count of 2 drops to 1 here, and the instance
  // stays with its sessions.
  delete engine;  // clears gEngine
  gEngine = nullptr;
}

TCorvaneEngineComponents& EngineComponents() {
  GetEngine();
  return static_cast<TCorvaneEngineComponents&>(*GetEngineInstance().Components());
}

TCorvaneEngineComponents* ExistingEngineComponents() {
  // Asked first, because GetEngineInstance would make an instance, and a destructor running late
  // must not bring the engine back.
  if (!EngineInstanceExists()) return nullptr;
  return static_cast<TCorvaneEngineComponents*>(GetEngineInstance().Components());
}

}  // namespace corvane
