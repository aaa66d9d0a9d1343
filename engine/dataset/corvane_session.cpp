/*
 * Runs the life of a session component around FHandle, the engine session, whose null value means
 * inactive. Setters store their value in fields; StartSession creates the engine session and hands
 * it the stored values, and StopSession closes databases, logs out a remote session and lets the
 * handle go. Some settings also reach a running session at once, while others are refused until it
 * is closed. AcquireHandle is the other way in: it adopts an existing engine session and copies
 * that session's settings into the fields.
 */
#include "engine/dataset/corvane_session.h"

#include <algorithm>
#include <exception>

#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_params.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/os_system.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Overwrites a secret before its memory is given back.
void WipeText(std::string& text) {
  // The volatile pointer keeps the compiler from dropping these writes as useless just before the
  // text is cleared.
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

// Assigning straight over the field could free its old heap buffer with the text still in it, so
// the buffer is moved out first and wiped afterwards. The value must not be the field itself,
// which is empty after the move; both setters return early on equal texts and so rule that out.
void ReplaceSecret(std::string& field, const std::string& value) {
  std::string old = std::move(field);
  field = value;
  WipeText(old);
}

}  // namespace

// One set of dialogs shared by the sessions, created on the first call. It is returned by
// reference so that the application can install its functions in it.
TSessionDialogs& SessionDialogs() {
  static TSessionDialogs dialogs;
  return dialogs;
}

// Called while the argument for the base constructor is evaluated, hence static. Raising at that
// point means the new component has not yet been constructed or joined to its owner. A null owner
// has no siblings to check.
TComponent* TCorvaneSession::CheckAutoSession(TComponent* owner) {
  if (owner == nullptr) return owner;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* other = dynamic_cast<TCorvaneSession*>(owner->Components(i));
    if (other != nullptr && other->FAutoSessionName) DatabaseError(SAutoSessionExists);
  }
  return owner;
}

TCorvaneSession::TCorvaneSession(TComponent* AOwner)
    : TComponent(CheckAutoSession(AOwner)),
      FPrivateDir(Win1252ToUtf8(GetTempPathText())),
      FRemoteParams(std::make_unique<TCorvaneParams>(this)) {
  // Registration comes last, when the fields already have their values.
  EngineComponents().AddSession(this);
}

TCorvaneSession::~TCorvaneSession() {
  Destroying();
  // An exception leaving a destructor would end the program, and an OnShutdown handler called from
  // here may raise one.
  try {
    SetActive(false);
  } catch (...) {
    // Stopping a local session frees objects only; nothing is left to undo.
  }
  if (FAutoSessionName) ReleaseSessionNumber();
  // The registry may already be gone at this stage, so the pointer is tested before use.
  if (TCorvaneEngineComponents* components = ExistingEngineComponents())
    components->RemoveSession(this);
  WipeText(FRemotePassword);
  WipeText(FRemoteEncryptionPassword);
}

std::string TCorvaneSession::EngineVersion() const {
  return TCorvaneEngineInstance::EngineVersion();
}

void TCorvaneSession::CheckActive() const {
  if (!Active()) DatabaseError(SSessionInactive);
}

void TCorvaneSession::CheckInactive() const {
  if (Active()) DatabaseError(SSessionActive);
}

// Starts the session on demand; an error while starting reaches the caller. Code that must not
// start a session uses CheckActive instead.
TDataSession* TCorvaneSession::Handle() {
  if (FHandle == nullptr) SetActive(true);
  return FHandle;
}

void TCorvaneSession::SetActive(bool value) {
  // Repeated calls with the same value do nothing, so OnStartup and OnShutdown do not fire again.
  if (value == Active()) return;
  if (value) {
    StartSession();
  } else {
    StopSession();
  }
}

// The try covers the whole body, with its handlers supplied by the macro after the closing brace.
// An error before the engine session exists simply propagates; a later one is first undone through
// StopSession.
void TCorvaneSession::StartSession() try {
  TCorvaneEngine* engine = GetEngine();
  engine->SetActive(true);
  // Runs before the name check and while FHandle is still null, so a handler can still supply
  // SessionName or change settings that need an inactive session.
  if (OnStartup) OnStartup(this);
  if (FSessionName.empty()) DatabaseError(SSessionNameMissing);
  // The default session is started before any other. The comparison with this stops the default
  // session from calling itself without end.
  if (TCorvaneSession* default_session = GetDefaultSession();
      default_session != nullptr && default_session != this)
    default_session->SetActive(true);

  // From here on Active() is true, which is what lets StopSession clean up if a step below fails.
  FHandle = GetEngineInstance().FHandle->StartDataSession();
  try {
    // The number is appended in any case. An auto-session named "Main_1" with number 0 becomes
    // "Main_1_0" in the engine; a session without a number has -1 and gets "Orders_-1".
    FHandle->SetName(Utf8ToWin1252(FSessionName) + "_" + std::to_string(FSessionNumber));
    FHandle->SetPrivateDirectory(Utf8ToWin1252(FPrivateDir));
    FHandle->SetStrictChangeDetection(FStrictChangeDetection);
    FHandle->SetForceBufferFlush(FForceBufferFlush);
    FHandle->SetLockRetries(FLockRetryCount);
    FHandle->SetLockWait(FLockWaitTime);
    FHandle->SetLockProtocol(FLockProtocol);
    FHandle->SetProgress(FProgressSteps);
    FHandle->SetPasswordCallback(this, &PasswordCallback);
    FHandle->SetInsideEngine(true);
    if (FSessionType == stRemote) {
      StartRemoteSession();
    } else {
      FHandle->SetIsRemote(false);
    }
  } catch (...) {
    // Closes the half-started session and fires OnShutdown, then the original error goes on to the
    // caller.
    StopSession();
    throw;
  }
} CORVANE_MEMORY_ERRORS

void TCorvaneSession::StopSession() {
  if (FHandle == nullptr) return;
  // Databases go first, while the engine session they use still exists.
  CloseDatabases();
  TDataSession* handle = FHandle;
  // An adopted engine session belongs to its creator, so this component only detaches its
  // callbacks and does not close it.
  if (FAcquiredHandle) {
    handle->ReleaseCallbackSessionObject(this);
    FAcquiredHandle = false;
  } else {
    // Logging out needs the engine session, so it has to happen before CloseDataSession.
    if (handle->IsRemote()) StopRemoteSession();
    handle->DataEngine().CloseDataSession(handle);
  }
  // Cleared before the event, so a handler sees an inactive session and an exception from it
  // leaves no stale pointer.
  FHandle = nullptr;
  if (OnShutdown) OnShutdown(this);
}

void TCorvaneSession::AcquireHandle(TDataSession* session) {
  // The fields are written directly: the setters would refuse some changes now that the handle is
  // set, or send the values back to the engine session.
  FHandle = session;
  FAcquiredHandle = true;
  FSessionName = Win1252ToUtf8(session->Name());
  FPrivateDir = Win1252ToUtf8(session->PrivateDirectory());
  FStrictChangeDetection = session->StrictChangeDetection();
  FForceBufferFlush = session->ForceBufferFlush();
  FLockRetryCount = session->LockRetries();
  // The engine's wait time is wider than the field, so it is capped rather than cut off: 70000 is
  // stored as 65535, where a bare cast would give 4464.
  FLockWaitTime = uint16_t(std::min<uint32_t>(session->LockWait(), UINT16_MAX));
  FLockProtocol = session->LockProtocol();
  FProgressSteps = session->Progress();
  session->SetPasswordCallback(this, &PasswordCallback);
}

bool TCorvaneSession::PasswordCallback(void* client_data) {
  // The pointer is the session that was passed along when the callback was installed.
  return static_cast<TCorvaneSession*>(client_data)->GetPassword();
}

// --- Names ---

void TCorvaneSession::SetSessionName(const std::string& value) {
  if (value == FSessionName) return;
  // The flag lets UpdateAutoSessionName through while a direct rename of an auto-session is
  // refused.
  if (FAutoSessionName && !FUpdatingAutoSessionName) DatabaseError(SAutoSessionActive);
  CheckInactive();
  // An empty name is accepted without a search, but StartSession will later refuse to run with it.
  if (!value.empty()) {
    TCorvaneSession* other = EngineComponents().FindSession(value);
    if (other != nullptr && other != this) DatabaseErrorFmt(SDuplicateSessionName, value);
  }
  FSessionName = value;
}

void TCorvaneSession::SetAutoSessionName(bool value) {
  if (value == FAutoSessionName) return;
  if (value) {
    CheckInactive();
    if (Owner() != nullptr) {
      for (int i = 0; i < Owner()->ComponentCount(); ++i) {
        TComponent* c = Owner()->Components(i);
        if (c != this && dynamic_cast<TCorvaneSession*>(c) != nullptr)
          DatabaseError(SAutoSessionExclusive);
      }
    }
    // The number is claimed before the name is built because the name contains it. If naming
    // fails, for instance on a duplicate, both number and flag are taken back.
    FSessionNumber = EngineComponents().AllocateSessionNumber();
    FAutoSessionName = true;
    try {
      UpdateAutoSessionName();
    } catch (...) {
      ReleaseSessionNumber();
      FAutoSessionName = false;
      throw;
    }
  } else {
    // Switching off is allowed while active and leaves the last generated name in place.
    ReleaseSessionNumber();
    FAutoSessionName = false;
  }
}

void TCorvaneSession::ReleaseSessionNumber() {
  if (TCorvaneEngineComponents* components = ExistingEngineComponents())
    components->ReleaseSessionNumber(FSessionNumber);
  FSessionNumber = -1;
}

void TCorvaneSession::UpdateAutoSessionName() {
  FUpdatingAutoSessionName = true;
  try {
    // Numbers count from 0 but names from 1: component "Session" with number 0 gets "Session_1".
    // The flag must be reset on both ways out, or later direct renames would slip past the check.
    SetSessionName(Name() + "_" + std::to_string(FSessionNumber + 1));
  } catch (...) {
    FUpdatingAutoSessionName = false;
    throw;
  }
  FUpdatingAutoSessionName = false;
}

void TCorvaneSession::SetName(const std::string& value) {
  // The base class goes first because the generated name is built from Name().
  TComponent::SetName(value);
  if (FAutoSessionName) UpdateAutoSessionName();
}

// --- Settings ---

void TCorvaneSession::SetForceBufferFlush(bool value) {
  if (value == FForceBufferFlush) return;
  // Stored even when inactive, so the next StartSession hands it over; the setters below follow
  // the same pattern.
  FForceBufferFlush = value;
  if (FHandle) FHandle->SetForceBufferFlush(value);
}

void TCorvaneSession::SetLockRetryCount(uint8_t value) {
  if (value == FLockRetryCount) return;
  FLockRetryCount = value;
  if (FHandle) FHandle->SetLockRetries(value);
}

void TCorvaneSession::SetLockWaitTime(uint16_t value) {
  if (value == FLockWaitTime) return;
  FLockWaitTime = value;
  if (FHandle) FHandle->SetLockWait(value);
}

void TCorvaneSession::SetLockProtocol(TLockProtocol value) {
  if (value == FLockProtocol) return;
  FLockProtocol = value;
  if (FHandle) FHandle->SetLockProtocol(value);
}

void TCorvaneSession::SetPrivateDir(const std::string& value) {
  if (value == FPrivateDir) return;
  FPrivateDir = value;
  if (FHandle) FHandle->SetPrivateDirectory(Utf8ToWin1252(value));
}

void TCorvaneSession::SetProgressSteps(uint16_t value) {
  // A value that is too high is dropped, not capped: after 20, setting 101 leaves 20.
  if (value > 100 || value == FProgressSteps) return;
  FProgressSteps = value;
  if (FHandle) FHandle->SetProgress(value);
}

void TCorvaneSession::SetStrictChangeDetection(bool value) {
  if (value == FStrictChangeDetection) return;
  FStrictChangeDetection = value;
  if (FHandle) FHandle->SetStrictChangeDetection(value);
}

template <class T>
void TCorvaneSession::ChangeInactive(T& field, const T& value) {
  // Compared before the check, so assigning the present value is harmless on an active session.
  if (field == value) return;
  CheckInactive();
  field = value;
}

void TCorvaneSession::SetSessionType(TSessionType value) { ChangeInactive(FSessionType, value); }
void TCorvaneSession::SetRemoteEncryption(bool value) { ChangeInactive(FRemoteEncryption, value); }
void TCorvaneSession::SetRemoteHost(const std::string& value) { ChangeInactive(FRemoteHost, value); }
void TCorvaneSession::SetRemoteAddress(const std::string& value) {
  ChangeInactive(FRemoteAddress, value);
}
void TCorvaneSession::SetRemotePort(int32_t value) { ChangeInactive(FRemotePort, value); }
void TCorvaneSession::SetRemoteService(const std::string& value) {
  ChangeInactive(FRemoteService, value);
}
void TCorvaneSession::SetRemoteUser(const std::string& value) { ChangeInactive(FRemoteUser, value); }

// Does not use ChangeInactive, whose plain assignment would not wipe the old text.
void TCorvaneSession::SetRemoteEncryptionPassword(const std::string& value) {
  if (value == FRemoteEncryptionPassword) return;
  CheckInactive();
  ReplaceSecret(FRemoteEncryptionPassword, value);
}

void TCorvaneSession::SetRemotePassword(const std::string& value) {
  if (value == FRemotePassword) return;
  CheckInactive();
  ReplaceSecret(FRemotePassword, value);
}

void TCorvaneSession::SetRemoteCompression(uint8_t value) {
  // Capped, so 12 is stored as 9, and the engine session receives the capped value.
  FRemoteCompression = std::min<uint8_t>(value, 9);
  if (FHandle) FHandle->SetCompression(FRemoteCompression);
}

void TCorvaneSession::SetRemoteTimeout(uint16_t value) {
  FRemoteTimeout = std::max<uint16_t>(value, 60);
  if (FHandle) FHandle->SetTimeOut(FRemoteTimeout);
}

void TCorvaneSession::SetRemotePingInterval(uint16_t value) {
  FRemotePingInterval = std::max<uint16_t>(value, 30);
  if (FHandle) FHandle->SetPingInterval(FRemotePingInterval);
}

void TCorvaneSession::SetRemoteTrace(bool value) {
  FRemoteTrace = value;
  if (FHandle) FHandle->SetTracing(value);
}

void TCorvaneSession::SetRemotePing(bool value) {
  FRemotePing = value;
  if (FHandle) FHandle->SetPing(value);
}

// --- Passwords ---

void TCorvaneSession::AddPassword(const std::string& password) try {
  // Raises on an inactive session instead of starting it as Handle() would. The component keeps no
  // copy of table passwords, and StartSession passes none on to a new engine session.
  CheckActive();
  FHandle->AddPassword(Utf8ToWin1252(password));
} CORVANE_MEMORY_ERRORS

void TCorvaneSession::RemovePassword(const std::string& password) try {
  CheckActive();
  FHandle->DeletePassword(Utf8ToWin1252(password));
} CORVANE_MEMORY_ERRORS

void TCorvaneSession::RemoveAllPasswords() try {
  CheckActive();
  FHandle->DeleteAllPasswords();
} CORVANE_MEMORY_ERRORS

bool TCorvaneSession::GetPassword() {
  // A handler has the final word: if it leaves proceed false, the dialog is not tried.
  if (OnPassword) {
    bool proceed = false;
    OnPassword(this, proceed);
    return proceed;
  }
  // On a server engine the dialog is not consulted.
  if (GetEngineInstance().EngineType() == etServer) return false;
  const TSessionDialogs& dialogs = SessionDialogs();
  return dialogs.Password ? dialogs.Password(*this) : false;
}

bool TCorvaneSession::GetRemoteLogin(std::string& user_name, std::string& password) {
  if (OnRemoteLogin) {
    // Starts true, unlike in GetPassword, so a handler that just fills in the name and password is
    // taken as consent.
    bool proceed = true;
    OnRemoteLogin(this, user_name, password, proceed);
    return proceed;
  }
  const TSessionDialogs& dialogs = SessionDialogs();
  return dialogs.RemoteLogin ? dialogs.RemoteLogin(*this, user_name, password) : false;
}

// --- Database components ---

void TCorvaneSession::AddDatabase(TCorvaneDatabase* database) {
  std::lock_guard<std::mutex> guard(FDatabaseSection);
  FDatabases.push_back(database);
}

void TCorvaneSession::RemoveDatabase(TCorvaneDatabase* database) {
  std::lock_guard<std::mutex> guard(FDatabaseSection);
  // Removes every entry equal to the pointer and does nothing when there is none. The component
  // itself is not freed.
  FDatabases.erase(std::remove(FDatabases.begin(), FDatabases.end(), database), FDatabases.end());
}

TCorvaneDatabase* TCorvaneSession::Databases(size_t index) {
  std::lock_guard<std::mutex> guard(FDatabaseSection);
  // An index past the end raises std::out_of_range. The lock is released between calls, so a count
  // read earlier may no longer hold if another thread changes the list.
  return FDatabases.at(index);
}

size_t TCorvaneSession::DatabaseCount() {
  std::lock_guard<std::mutex> guard(FDatabaseSection);
  return FDatabases.size();
}

}  // namespace corvane
