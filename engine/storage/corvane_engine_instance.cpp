/*
 * Keeps the process's one engine object together with its settings, server part and dataset-layer
 * components, and orders the steps that switch them on and off. Most setters funnel into
 * ChangeSetting, which compares, checks that the engine is off and hands a changed copy of the
 * settings to the engine; the lock file name, engine type and server settings are held in the
 * instance itself. SetActive takes the recursive settings lock, and so does Active, on which the
 * inactive check rests. The free functions at the end create, find and free the single instance
 * under a separate lock.
 */
#include "engine/storage/corvane_engine_instance.h"

#include <algorithm>

#include "engine/storage/engine_error.h"
#include "engine/storage/memory_errors.h"

namespace corvane {

// FServer starts as a client engine's server part, so Server() can dereference it without a null
// check.
TCorvaneEngineInstance::TCorvaneEngineInstance()
    : FEngine(std::make_unique<TDataEngine>()), FServer(std::make_unique<TClientEngineServer>()) {
  // A plain pointer to the engine that FEngine owns; it stays valid until the instance is
  // destroyed.
  FHandle = FEngine.get();
}

TCorvaneEngineInstance::~TCorvaneEngineInstance() { Shutdown(); }

// The flag is set last, so Destroying() is still false while the sessions are being freed, and a
// call that throws on the way leaves a later call free to try again. The destructor calls this
// too, which does nothing after an explicit Shutdown.
void TCorvaneEngineInstance::Shutdown() {
  if (FDestroying) return;
  SetActive(false);
  if (FComponents) FComponents->FreeSessions();
  FComponents.reset();
  FDestroying = true;
}

// The lock is recursive because SetServerSettings already holds it when it gets here through
// CheckInactive.
bool TCorvaneEngineInstance::Active() const {
  std::lock_guard<std::recursive_mutex> guard(FSettingsLock);
  return FHandle->Initialized();
}

// The lock is held through the whole switch, so another thread's Active waits and sees the state
// before or after it, not a half-finished one. The function-level try hands exceptions from the
// whole body to the handler in CORVANE_MEMORY_ERRORS.
void TCorvaneEngineInstance::SetActive(bool value) try {
  std::lock_guard<std::recursive_mutex> guard(FSettingsLock);
  if (value == FHandle->Initialized()) return;
  if (value) {
    // Startup runs while Initialized() is still false, so handlers called here can still change
    // settings that need the engine off.
    if (FComponents) FComponents->DoStartup();
    FHandle->Initialize(FLockFileName);
    // A client engine's listeners start nothing.
    FServer->StartAdminServer();
    FServer->StartMainServer();
  } else {
    // Sessions must go while the engine they use is still initialised; Reset comes after them.
    if (FComponents) FComponents->CloseSessions();
    FHandle->Reset();
    if (FComponents) FComponents->DoShutdown();
  }
} CORVANE_MEMORY_ERRORS

void TCorvaneEngineInstance::ResetDefaults() {
  // Everything below relies on this: the values are stored directly, without the inactive check of
  // the setters.
  SetActive(false);
  FHandle->SetSettings(TDataEngineSettings{});
  FHandle->SetSignature(kDefaultEngineSignature);
  FHandle->SetServer(false);
  FEngineType = etClient;
  FFilterRecordCounts = true;
  FLockFileName = TDataEngineSettings{}.LockFileName;
  FServerSettings = TServerSettings{};
  // Puts the client engine's server part back and attaches it to the components before they reset
  // their own state.
  SetServer(nullptr);
  if (FComponents) FComponents->ResetDefaults();
}

// Unlike the other setters this one holds the settings lock from the comparison to the store, so
// SetActive on another thread cannot switch the engine on between the check and the assignment.
void TCorvaneEngineInstance::SetServerSettings(const TServerSettings& value) {
  std::lock_guard<std::recursive_mutex> guard(FSettingsLock);
  if (value == FServerSettings) return;
  CheckInactive();
  FServerSettings = value;
}

// The previous server part is destroyed by the assignment, so the components must be attached to
// the new one at once. No inactive check is made here.
void TCorvaneEngineInstance::SetServer(std::unique_ptr<TEngineServer> value) {
  FServer = value ? std::move(value) : std::make_unique<TClientEngineServer>();
  if (FComponents) FComponents->AttachServer(*FServer);
}

// Attaching here and in SetServer means the components know the current server part whichever of
// the two is installed first.
void TCorvaneEngineInstance::SetComponents(std::unique_ptr<TEngineInstanceComponents> value) {
  FComponents = std::move(value);
  if (FComponents) FComponents->AttachServer(*FServer);
}

// The comparison comes before the check, so storing an equal value passes even while the engine is
// active. The engine takes its settings as a whole, hence the copy with one member changed.
template <class T>
void TCorvaneEngineInstance::ChangeSetting(T TDataEngineSettings::*member, const T& value) {
  if (Settings().*member == value) return;
  CheckInactive();
  TDataEngineSettings settings = Settings();
  settings.*member = value;
  FHandle->SetSettings(settings);
}

// Both "dat" and ".dat" end up as ".dat", and the comparison with the stored extension is made on
// that form.
void TCorvaneEngineInstance::ChangeExtension(std::string TDataEngineSettings::*member,
                                             const std::string& value) {
  if (value.empty()) return;
  ChangeSetting(member, value.front() == '.' ? value : "." + value);
}

// The engine itself is told only whether it is a server; the enum value is kept here for
// EngineType().
void TCorvaneEngineInstance::SetEngineType(TEngineType value) {
  if (value == FEngineType) return;
  CheckInactive();
  FHandle->SetServer(value == etServer);
  FEngineType = value;
}

void TCorvaneEngineInstance::SetEngineSignature(const std::string& value) {
  if (value == FHandle->Signature()) return;
  CheckInactive();
  FHandle->SetSignature(value);
}

void TCorvaneEngineInstance::SetLargeFileSupport(bool value) {
  ChangeSetting(&TDataEngineSettings::LargeFileSupport, value);
}

void TCorvaneEngineInstance::SetLockFileName(const std::string& value) {
  if (value == FLockFileName) return;
  CheckInactive();
  FLockFileName = value;
}

// The minimum is applied before the comparison: with 8192 stored, a request for 100 becomes 8192,
// counts as equal and passes even while the engine is active. The other buffer setters work the
// same way.
void TCorvaneEngineInstance::SetMaxTableDataBufferSize(int32_t value) {
  ChangeSetting(&TDataEngineSettings::MaxDataBufferSize, std::max<int32_t>(value, 8192));
}
void TCorvaneEngineInstance::SetMaxTableDataBufferCount(int32_t value) {
  ChangeSetting(&TDataEngineSettings::MaxDataBufferCount, std::max<int32_t>(value, 16));
}
void TCorvaneEngineInstance::SetMaxTableIndexBufferSize(int32_t value) {
  ChangeSetting(&TDataEngineSettings::MaxIndexBufferSize, std::max<int32_t>(value, 32768));
}
void TCorvaneEngineInstance::SetMaxTableIndexBufferCount(int32_t value) {
  ChangeSetting(&TDataEngineSettings::MaxIndexBufferCount, std::max<int32_t>(value, 8));
}
void TCorvaneEngineInstance::SetMaxTableBlobBufferSize(int32_t value) {
  ChangeSetting(&TDataEngineSettings::MaxBlobBufferSize, std::max<int32_t>(value, 8192));
}
void TCorvaneEngineInstance::SetMaxTableBlobBufferCount(int32_t value) {
  ChangeSetting(&TDataEngineSettings::MaxBlobBufferCount, std::max<int32_t>(value, 32));
}

void TCorvaneEngineInstance::SetTableDataExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::DataExtension, value);
}
void TCorvaneEngineInstance::SetTableIndexExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::IndexExtension, value);
}
void TCorvaneEngineInstance::SetTableBlobExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::BlobExtension, value);
}
void TCorvaneEngineInstance::SetTableDataBackupExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::DataBackupExtension, value);
}
void TCorvaneEngineInstance::SetTableIndexBackupExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::IndexBackupExtension, value);
}
void TCorvaneEngineInstance::SetTableBlobBackupExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::BlobBackupExtension, value);
}
void TCorvaneEngineInstance::SetTableDataUpgradeExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::DataUpgradeExtension, value);
}
void TCorvaneEngineInstance::SetTableIndexUpgradeExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::IndexUpgradeExtension, value);
}
void TCorvaneEngineInstance::SetTableBlobUpgradeExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::BlobUpgradeExtension, value);
}
void TCorvaneEngineInstance::SetTableDataTempExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::DataTempExtension, value);
}
void TCorvaneEngineInstance::SetTableIndexTempExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::IndexTempExtension, value);
}
void TCorvaneEngineInstance::SetTableBlobTempExtension(const std::string& value) {
  ChangeExtension(&TDataEngineSettings::BlobTempExtension, value);
}

void TCorvaneEngineInstance::SetCreateTempTablesInDatabase(bool value) {
  ChangeSetting(&TDataEngineSettings::TempTablesInDataDirectory, value);
}

// A value above 100 is dropped silently, before the inactive check, so it raises nothing even
// while the engine is active; 100 itself is accepted.
void TCorvaneEngineInstance::SetTableFilterIndexThreshhold(uint8_t value) {
  if (value > 100) return;
  ChangeSetting(&TDataEngineSettings::FilterIndexThreshhold, value);
}

void TCorvaneEngineInstance::SetTableReadLockWaitTime(uint16_t value) {
  ChangeSetting(&TDataEngineSettings::ReadLockWaitTime, value);
}
void TCorvaneEngineInstance::SetTableReadLockRetryCount(uint16_t value) {
  ChangeSetting(&TDataEngineSettings::ReadLockRetries, value);
}
void TCorvaneEngineInstance::SetTableWriteLockWaitTime(uint16_t value) {
  ChangeSetting(&TDataEngineSettings::WriteLockWaitTime, value);
}
void TCorvaneEngineInstance::SetTableWriteLockRetryCount(uint16_t value) {
  ChangeSetting(&TDataEngineSettings::WriteLockRetries, value);
}
void TCorvaneEngineInstance::SetTableTransLockWaitTime(uint16_t value) {
  ChangeSetting(&TDataEngineSettings::TransLockWaitTime, value);
}
void TCorvaneEngineInstance::SetTableTransLockRetryCount(uint16_t value) {
  ChangeSetting(&TDataEngineSettings::TransLockRetries, value);
}

// Zero is ignored in the same silent way, and the stored count stays.
void TCorvaneEngineInstance::SetTableMaxReadLockCount(uint16_t value) {
  if (value == 0) return;
  ChangeSetting(&TDataEngineSettings::MaxReadLockCount, value);
}

void TCorvaneEngineInstance::CheckInactive() const {
  if (Active()) throw EDatabaseError(kEngineActiveMessage);
}

void TCorvaneEngineInstance::CheckActive() const {
  if (!Active()) throw EDatabaseError(kEngineNotActiveMessage);
}

namespace {

// A function-local static, so it is constructed on first use whatever the order of static
// initialisation. Callers hold InstanceHolderLock while they touch it.
std::unique_ptr<TCorvaneEngineInstance>& InstanceHolder() {
  static std::unique_ptr<TCorvaneEngineInstance> holder;
  return holder;
}

std::mutex& InstanceHolderLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// The lock makes sure that two threads arriving first get the same instance. It is not recursive,
// so the instance's constructor must not call back into this function.
TCorvaneEngineInstance& GetEngineInstance() {
  std::lock_guard<std::mutex> guard(InstanceHolderLock());
  auto& holder = InstanceHolder();
  if (!holder) holder = std::make_unique<TCorvaneEngineInstance>();
  return *holder;
}

bool EngineInstanceExists() {
  std::lock_guard<std::mutex> guard(InstanceHolderLock());
  return InstanceHolder() != nullptr;
}

// The lock is held only to read and to clear the pointer. Holding it through Shutdown would
// deadlock as soon as a session being freed called GetEngineInstance.
void FreeEngineInstance() {
  TCorvaneEngineInstance* instance;
  {
    std::lock_guard<std::mutex> guard(InstanceHolderLock());
    instance = InstanceHolder().get();
  }
  if (instance == nullptr) return;
  // Still reachable while its sessions and its engine go (they may look
  // the engine up), so that no new instance is made meanwhile.
  instance->Shutdown();
  delete instance;
  std::lock_guard<std::mutex> guard(InstanceHolderLock());
  // The object is already deleted, so the holder only gives up its pointer; reset() would delete
  // it a second time.
  static_cast<void>(InstanceHolder().release());
}

// Creates the instance when there is none, so the result is not null even on the first call.
TDataEngine* CurrentDataEngine() { return GetEngineInstance().FHandle; }

}  // namespace corvane
