// TDataEngine: the one engine object of a process.
//
// It holds the engine's settings, the size limits and byte-range lock layout
// derived from them, the locale list, the engine signature and the list of
// engine sessions, which it owns. Every part of the engine reaches it
// through CurrentDataEngine() (corvane_engine_instance.h). The engine
// component writes the settings while the engine is not initialised, calls
// Initialize on activation and Reset on deactivation.
//
// Errors: every engine failure is raised with RaiseError (engine_error.h);
// the last-error record and the pending OS and socket error numbers are
// process-wide there, as the engine is.
//
// It also holds the hooks of its host (Hooks(), engine_hooks.h) and the
// registry of open operating-system and in-memory files (FileRegistry(),
// file_registry.h) with the copies between them: Reset frees the sessions
// first, then the custom-function definitions and the registered files.
//
// Threads: any thread may start and close sessions and read the settings
// and layout. Initialize, Reset and the setters are called by the engine
// component, never while other threads use the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/block_cipher.h"
#include "engine/storage/critical_section.h"
#include "engine/storage/data_engine_lock_layout.h"
#include "engine/storage/data_engine_settings.h"
#include "engine/storage/engine_hooks.h"
#include "engine/storage/file_copy.h"
#include "engine/storage/file_identity.h"
#include "engine/storage/file_registry.h"
#include "engine/storage/locales.h"
#include "engine/storage/md5_digest.h"
#include "engine/storage/temp_table_sweep.h"

namespace corvane {

class TDataSession;

// The engine signature a new engine starts with.
inline constexpr const char* kDefaultEngineSignature = "Corvane Table Engine Signature";

inline constexpr const char* kEngineActiveMessage =
    "Cannot perform this operation when the engine is active";
inline constexpr const char* kEngineNotActiveMessage =
    "Cannot perform this operation when the engine is not active";

// The engine is the cipher of its passwords and encrypted tables: the
// built-in Blowfish-CBC routines unless a cipher hook is installed.
class TDataEngine : public TBlockCipher {
 public:
  // Default settings; nothing is initialised until Initialize.
  TDataEngine();
  // Reset, then frees everything else.
  ~TDataEngine() override;
  TDataEngine(const TDataEngine&) = delete;
  TDataEngine& operator=(const TDataEngine&) = delete;

  // Stores LockFileName, computes the limits and lock layout of the chosen
  // mode, seeds the random generator and loads the custom functions; the
  // engine is then initialised.
  void Initialize(const std::string& lock_file_name);
  // Frees every session (last first), the custom functions and every
  // registered file; the engine is no longer initialised.
  void Reset();
  bool Initialized() const { return FInitialized; }
  // Set for a server-type engine. No database server is built in this
  // system; the flag only changes what sessions and directories report.
  bool IsServer() const { return FIsServer; }
  // Refused like SetSettings while the engine is initialised.
  void SetServer(bool value);
  // The old 16/32-bit platform family; never true on this platform.
  bool IsWindows95() const { return FIsWindows95; }

  const TDataEngineSettings& Settings() const { return FSettings; }
  // Raises EDatabaseError "Cannot perform this operation when the engine is
  // active" while the engine is initialised.
  void SetSettings(const TDataEngineSettings& settings);
  // Zero until Initialize.
  const TDataEngineLockLayout& LockLayout() const { return FLockLayout; }

  // The text whose MD5 digest every file header, stream and frame carries.
  const std::string& Signature() const { return FSignature; }
  const TMD5Digest& SignatureDigest() const { return FSignatureDigest; }
  // Refused like SetSettings while the engine is initialised.
  void SetSignature(const std::string& value);
  // The digests a file header may carry: the engine signature's and the
  // default signature's (checked by CheckFileIdentity, file_identity.h).
  TAcceptedSignatures AcceptedSignatures() const;

  // The cipher routines dispatch to the cipher hooks, or the built-in ones.
  void CryptoInit(const void* Key, int32_t KeyLen, void*& OutData, int32_t& OutDataBytes) override;
  void EncryptBlock(void* Data, void* BlockBuffer) override;
  void DecryptBlock(void* Data, void* BlockBuffer) override;
  void CryptoReset(void* Data) override;

  // The host's hooks and their dispatchers (compression, full-text words,
  // custom functions, triggers, cipher).
  TEngineHooks& Hooks() { return FHooks; }
  const TEngineHooks& Hooks() const { return FHooks; }
  // Every open disk file and every in-memory file of the process.
  TFileRegistry& FileRegistry() { return FFileRegistry; }
  // Filled by Initialize, emptied by Reset.
  const TLocaleList& LocaleList() const { return FLocaleList; }

  // Copies between registered files (file_copy.h), through this engine's
  // registry and compression hooks.
  int32_t CopyToFile(TBaseFile& from_file, int32_t from_handle, bool to_is_memory,
                     const std::string& to_name, uint8_t compression,
                     const TCopyProgress& progress = {});
  int32_t CopyFromFile(TBaseFile& to_file, int32_t to_handle, bool from_is_memory,
                       const std::string& from_name, const TCopyProgress& progress = {});
  int32_t CopyToHandle(TBaseFile& from_file, int32_t from_handle, TBaseFile& to_file,
                       int32_t to_handle, uint8_t compression, const TCopyProgress& progress = {});
  int32_t CopyFromHandle(TBaseFile& to_file, int32_t to_handle, TBaseFile& from_file,
                         int32_t from_handle, int64_t total_bytes,
                         const TCopyProgress& progress = {});
  int32_t SkipFromHandle(TBaseFile& from_file, int32_t from_handle, int64_t total_bytes);

  // Removes what killed processes left in a private folder, once per folder.
  TTempTableSweep& TempTableSweep() { return FTempTableSweep; }

  // A pseudo-random number in [0, range); 0 for range 0. Any thread.
  uint32_t Random(uint32_t range);

  // Version bytes of the table file formats: 0 to 6 are valid.
  static bool ValidVersion(uint8_t version_byte);
  // "1.00", "1.02", "1.04", "1.08", "2.00", "3.00", "4.00"; "" otherwise.
  static std::string VersionToStr(uint8_t version_byte);

  // A new session owned by the engine, appended to the session list.
  TDataSession* StartDataSession();
  // Removes the session from the list and frees it; a session that is not
  // in the list is left alone.
  void CloseDataSession(TDataSession* session);
  size_t DataSessionCount() const;
  // The session at position index of the list, or nullptr.
  TDataSession* DataSession(size_t index) const;

 private:
  void CheckNotInitialized() const;
  void FreeDataSessions();

  bool FInitialized = false;
  bool FIsServer = false;
  bool FIsWindows95 = false;
  TDataEngineSettings FSettings;
  TDataEngineLockLayout FLockLayout;
  std::string FSignature;
  TMD5Digest FSignatureDigest;

  TCriticalSection FRandomSection;
  std::minstd_rand FRandom;

  TEngineHooks FHooks;
  TFileRegistry FFileRegistry;
  TTempTableSweep FTempTableSweep;
  TLocaleList FLocaleList{this};

  mutable TCriticalSection FDataSessionSection;
  std::vector<std::unique_ptr<TDataSession>> FDataSessionList;
};

}  // namespace corvane
