/*
 * Holds the engine's configuration, shared services and session list, and moves them between an
 * idle and an initialised state. The setters work only while idle, because Initialize derives the
 * lock layout from the settings and the two must keep agreeing. Cipher and copy calls pass
 * straight to the hooks and file registry, while session calls share one critical section.
 */
#include "engine/storage/data_engine.h"

#include <algorithm>
#include <chrono>

#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/os_system.h"

namespace corvane {

namespace {
// Hashed on the first call only; C++ makes the initialisation of a local static thread-safe.
const TMD5Digest& DefaultSignatureDigest() {
  static const TMD5Digest digest = MD5DigestOfString(kDefaultEngineSignature);
  return digest;
}
}  // namespace

TDataEngine::TDataEngine()
    : FSignature(kDefaultEngineSignature), FSignatureDigest(DefaultSignatureDigest()) {}

TDataEngine::~TDataEngine() { Reset(); }

void TDataEngine::CheckNotInitialized() const {
  if (FInitialized) throw EDatabaseError(kEngineActiveMessage);
}

void TDataEngine::SetSettings(const TDataEngineSettings& settings) {
  CheckNotInitialized();
  FSettings = settings;
}

void TDataEngine::SetServer(bool value) {
  CheckNotInitialized();
  FIsServer = value;
}

void TDataEngine::SetSignature(const std::string& value) {
  CheckNotInitialized();
  FSignature = value;
  FSignatureDigest = MD5DigestOfString(value);
}

TAcceptedSignatures TDataEngine::AcceptedSignatures() const {
  // The two digests are equal until SetSignature installs another text. The default one stays in
  // the result afterwards, so files carrying it are still accepted.
  return {FSignatureDigest, DefaultSignatureDigest()};
}

void TDataEngine::CryptoInit(const void* Key, int32_t KeyLen, void*& OutData, int32_t& OutDataBytes) {
  FHooks.CryptoInit(Key, KeyLen, OutData, OutDataBytes);
}

void TDataEngine::EncryptBlock(void* Data, void* BlockBuffer) { FHooks.EncryptBlock(Data, BlockBuffer); }

void TDataEngine::DecryptBlock(void* Data, void* BlockBuffer) { FHooks.DecryptBlock(Data, BlockBuffer); }

void TDataEngine::CryptoReset(void* Data) { FHooks.CryptoReset(Data); }

int32_t TDataEngine::CopyToFile(TBaseFile& from_file, int32_t from_handle, bool to_is_memory,
                                const std::string& to_name, uint8_t compression,
                                const TCopyProgress& progress) {
  return corvane::CopyToFile(FFileRegistry, FHooks, from_file, from_handle, to_is_memory, to_name,
                             compression, progress);
}

int32_t TDataEngine::CopyFromFile(TBaseFile& to_file, int32_t to_handle, bool from_is_memory,
                                  const std::string& from_name, const TCopyProgress& progress) {
  return corvane::CopyFromFile(FFileRegistry, FHooks, to_file, to_handle, from_is_memory,
                               from_name, progress);
}

int32_t TDataEngine::CopyToHandle(TBaseFile& from_file, int32_t from_handle, TBaseFile& to_file,
                                  int32_t to_handle, uint8_t compression,
                                  const TCopyProgress& progress) {
  return corvane::CopyToHandle(FHooks, from_file, from_handle, to_file, to_handle, compression,
                               progress);
}

int32_t TDataEngine::CopyFromHandle(TBaseFile& to_file, int32_t to_handle, TBaseFile& from_file,
                                    int32_t from_handle, int64_t total_bytes,
                                    const TCopyProgress& progress) {
  return corvane::CopyFromHandle(FHooks, to_file, to_handle, from_file, from_handle, total_bytes,
                                 progress);
}

int32_t TDataEngine::SkipFromHandle(TBaseFile& from_file, int32_t from_handle, int64_t total_bytes) {
  return corvane::SkipFromHandle(FHooks, from_file, from_handle, total_bytes);
}

void TDataEngine::Initialize(const std::string& lock_file_name) {
  FLocaleList.PopulateLocales();
  {
    TSectionGuard guard(FRandomSection);
    std::random_device device;
    FRandom.seed(device() ^ static_cast<uint32_t>(
                                std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  FIsWindows95 = OSPlatformID() == 1 && OSVersionNumber() == 4.0;
  FSettings.LockFileName = lock_file_name;
  // Needs the final LargeFileSupport value. In normal mode the table lock starts at 4294967295 -
  // 200000000 = 4094967295, beyond the file limit of 4000000000 bytes.
  FLockLayout = TDataEngineLockLayout::For(FSettings.LargeFileSupport);
  FHooks.LoadCustomFunctions();
  // Set last, so that an exception from a step above leaves the engine idle and its setters
  // usable.
  FInitialized = true;
}

// Also runs from the destructor, so it can meet an engine that was never initialised. Sessions go
// first, as each was built with a reference to this engine. Settings, signature and lock layout
// keep their values for the next Initialize.
void TDataEngine::Reset() {
  FreeDataSessions();
  FHooks.FreeCustomFunctions();
  FFileRegistry.Clear();
  FLocaleList.Clear();
  FInitialized = false;
}

uint32_t TDataEngine::Random(uint32_t range) {
  // Without this, range - 1 would wrap to 4294967295 and allow the full 32-bit span. A range of 6
  // gives 0 to 5.
  if (range == 0) return 0;
  TSectionGuard guard(FRandomSection);
  return std::uniform_int_distribution<uint32_t>(0, range - 1)(FRandom);
}

bool TDataEngine::ValidVersion(uint8_t version_byte) { return version_byte <= 6; }

std::string TDataEngine::VersionToStr(uint8_t version_byte) {
  static constexpr const char* kVersions[] = {"1.00", "1.02", "1.04", "1.08", "2.00", "3.00", "4.00"};
  // The check keeps the index inside the table: 6 gives "4.00", 7 an empty string. A new version
  // needs both an entry here and a higher limit in ValidVersion.
  return ValidVersion(version_byte) ? kVersions[version_byte] : "";
}

TDataSession* TDataEngine::StartDataSession() {
  TSectionGuard guard(FDataSessionSection);
  FDataSessionList.push_back(std::make_unique<TDataSession>(*this));
  // The list holds pointers, so a session keeps its address when the vector grows. The result is
  // valid until CloseDataSession or Reset frees it.
  return FDataSessionList.back().get();
}

void TDataEngine::CloseDataSession(TDataSession* session) {
  TSectionGuard guard(FDataSessionSection);
  auto it = std::find_if(FDataSessionList.begin(), FDataSessionList.end(),
                         [session](const auto& s) { return s.get() == session; });
  if (it == FDataSessionList.end()) return;
  // Taken out of the list first, so that nothing meets a half-freed session.
  std::unique_ptr<TDataSession> closing = std::move(*it);
  // Since closing was declared after guard, it is destroyed first, and the session is freed with
  // the section still held. Later sessions move down one position, which changes their index for
  // DataSession.
  FDataSessionList.erase(it);
}

size_t TDataEngine::DataSessionCount() const {
  TSectionGuard guard(FDataSessionSection);
  return FDataSessionList.size();
}

TDataSession* TDataEngine::DataSession(size_t index) const {
  TSectionGuard guard(FDataSessionSection);
  return index < FDataSessionList.size() ? FDataSessionList[index].get() : nullptr;
}

void TDataEngine::FreeDataSessions() {
  TSectionGuard guard(FDataSessionSection);
  while (!FDataSessionList.empty()) {
    std::unique_ptr<TDataSession> last = std::move(FDataSessionList.back());
    FDataSessionList.pop_back();
  }
}

}  // namespace corvane
