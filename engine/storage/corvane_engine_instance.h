// The process-wide engine instance: it owns the one TDataEngine of the
// process, keeps the engine-wide settings with their rules, and switches
// the engine on (Initialize) and off (Reset). CurrentDataEngine() is how
// every part of the engine reaches the engine.
//
// The dataset layer keeps its session components and event handlers on the
// instance (TEngineInstanceComponents); the instance calls them when it
// switches the engine and when it ends.
//
// Threads: GetEngineInstance and CurrentDataEngine may be called from any
// thread. Switching the engine and reading Active take the settings lock;
// the setters take no lock and only check that the engine is off.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/storage/data_engine.h"
#include "engine/storage/engine_server.h"

namespace corvane {

enum TEngineType : uint8_t { etClient = 0, etServer = 1 };

inline constexpr const char* kEngineVersionText = "4.44 Build 3";

// What the dataset layer keeps on the instance. The instance owns it.
class TEngineInstanceComponents {
 public:
  virtual ~TEngineInstanceComponents() = default;
  // Switching on, before the engine is initialised.
  virtual void DoStartup() = 0;
  // Switching off: sessions before the engine resets, the notice after.
  virtual void CloseSessions() = 0;
  virtual void DoShutdown() = 0;
  // The instance ends: every session component still registered is freed.
  virtual void FreeSessions() = 0;
  // Custom functions emptied, handlers cleared.
  virtual void ResetDefaults() = 0;
  // Server now runs the instance's server part: the components route their
  // server-log handlers to it.
  virtual void AttachServer(TEngineServer& /*Server*/) {}
};

class TCorvaneEngineInstance {
 public:
  // Default settings, switched off.
  TCorvaneEngineInstance();
  // Shutdown, then frees the engine.
  ~TCorvaneEngineInstance();
  TCorvaneEngineInstance(const TCorvaneEngineInstance&) = delete;
  TCorvaneEngineInstance& operator=(const TCorvaneEngineInstance&) = delete;

  // Switches the engine off and frees the session components and the
  // components object; the instance stays reachable meanwhile. Only the
  // first call does anything.
  void Shutdown();
  bool Destroying() const { return FDestroying; }

  static const char* EngineVersion() { return kEngineVersionText; }

  bool Active() const;
  // Nothing when value equals the current state. On: the components'
  // startup, then Initialize with LockFileName (a failure leaves the engine
  // off). Off: CloseSessions, Reset, the components' shutdown.
  void SetActive(bool value);

  // Every setting back to its default, the engine switched off first; the
  // components empty their functions and clear their handlers.
  void ResetDefaults();

  // --- Settings ---
  // Unless noted, a setting may change only while the engine is off: a
  // different value raises "Cannot perform this operation when the engine
  // is active" and changes nothing; an equal value passes at any time.
  TEngineType EngineType() const { return FEngineType; }
  void SetEngineType(TEngineType value);
  // 8-bit text; the engine derives the file-header digest from it.
  const std::string& EngineSignature() const { return FHandle->Signature(); }
  void SetEngineSignature(const std::string& value);
  bool LargeFileSupport() const { return Settings().LargeFileSupport; }
  void SetLargeFileSupport(bool value);
  // Read by the datasets; may change at any time.
  bool FilterRecordCounts() const { return FFilterRecordCounts; }
  void SetFilterRecordCounts(bool value) { FFilterRecordCounts = value; }
  // Handed to the engine when it is switched on.
  const std::string& LockFileName() const { return FLockFileName; }
  void SetLockFileName(const std::string& value);

  // Values below the minimum (8192, 16, 32768, 8, 8192, 32) become it.
  int32_t MaxTableDataBufferSize() const { return Settings().MaxDataBufferSize; }
  void SetMaxTableDataBufferSize(int32_t value);
  int32_t MaxTableDataBufferCount() const { return Settings().MaxDataBufferCount; }
  void SetMaxTableDataBufferCount(int32_t value);
  int32_t MaxTableIndexBufferSize() const { return Settings().MaxIndexBufferSize; }
  void SetMaxTableIndexBufferSize(int32_t value);
  int32_t MaxTableIndexBufferCount() const { return Settings().MaxIndexBufferCount; }
  void SetMaxTableIndexBufferCount(int32_t value);
  int32_t MaxTableBlobBufferSize() const { return Settings().MaxBlobBufferSize; }
  void SetMaxTableBlobBufferSize(int32_t value);
  int32_t MaxTableBlobBufferCount() const { return Settings().MaxBlobBufferCount; }
  void SetMaxTableBlobBufferCount(int32_t value);

  // A value not starting with "." gets one in front; an empty value is
  // ignored.
  const std::string& TableDataExtension() const { return Settings().DataExtension; }
  void SetTableDataExtension(const std::string& value);
  const std::string& TableIndexExtension() const { return Settings().IndexExtension; }
  void SetTableIndexExtension(const std::string& value);
  const std::string& TableBlobExtension() const { return Settings().BlobExtension; }
  void SetTableBlobExtension(const std::string& value);
  const std::string& TableDataBackupExtension() const { return Settings().DataBackupExtension; }
  void SetTableDataBackupExtension(const std::string& value);
  const std::string& TableIndexBackupExtension() const { return Settings().IndexBackupExtension; }
  void SetTableIndexBackupExtension(const std::string& value);
  const std::string& TableBlobBackupExtension() const { return Settings().BlobBackupExtension; }
  void SetTableBlobBackupExtension(const std::string& value);
  const std::string& TableDataUpgradeExtension() const { return Settings().DataUpgradeExtension; }
  void SetTableDataUpgradeExtension(const std::string& value);
  const std::string& TableIndexUpgradeExtension() const { return Settings().IndexUpgradeExtension; }
  void SetTableIndexUpgradeExtension(const std::string& value);
  const std::string& TableBlobUpgradeExtension() const { return Settings().BlobUpgradeExtension; }
  void SetTableBlobUpgradeExtension(const std::string& value);
  const std::string& TableDataTempExtension() const { return Settings().DataTempExtension; }
  void SetTableDataTempExtension(const std::string& value);
  const std::string& TableIndexTempExtension() const { return Settings().IndexTempExtension; }
  void SetTableIndexTempExtension(const std::string& value);
  const std::string& TableBlobTempExtension() const { return Settings().BlobTempExtension; }
  void SetTableBlobTempExtension(const std::string& value);

  bool CreateTempTablesInDatabase() const { return Settings().TempTablesInDataDirectory; }
  void SetCreateTempTablesInDatabase(bool value);
  // A value above 100 is not stored.
  uint8_t TableFilterIndexThreshhold() const { return Settings().FilterIndexThreshhold; }
  void SetTableFilterIndexThreshhold(uint8_t value);
  uint16_t TableReadLockWaitTime() const { return Settings().ReadLockWaitTime; }
  void SetTableReadLockWaitTime(uint16_t value);
  uint16_t TableReadLockRetryCount() const { return Settings().ReadLockRetries; }
  void SetTableReadLockRetryCount(uint16_t value);
  uint16_t TableWriteLockWaitTime() const { return Settings().WriteLockWaitTime; }
  void SetTableWriteLockWaitTime(uint16_t value);
  uint16_t TableWriteLockRetryCount() const { return Settings().WriteLockRetries; }
  void SetTableWriteLockRetryCount(uint16_t value);
  uint16_t TableTransLockWaitTime() const { return Settings().TransLockWaitTime; }
  void SetTableTransLockWaitTime(uint16_t value);
  uint16_t TableTransLockRetryCount() const { return Settings().TransLockRetries; }
  void SetTableTransLockRetryCount(uint16_t value);
  // 0 is not stored.
  uint16_t TableMaxReadLockCount() const { return Settings().MaxReadLockCount; }
  void SetTableMaxReadLockCount(uint16_t value);

  // Raise EDatabaseError "Cannot perform this operation when the engine is
  // active" / "... is not active".
  void CheckInactive() const;
  void CheckActive() const;

  // --- Server ---
  // Inactive only, like the settings above; handed to the engine object
  // when it is switched on.
  const TServerSettings& ServerSettings() const { return FServerSettings; }
  void SetServerSettings(const TServerSettings& value);
  // The engine object's server part: a client engine's unless replaced
  // (nullptr puts the client engine's back).
  TEngineServer& Server() const { return *FServer; }
  void SetServer(std::unique_ptr<TEngineServer> value);

  // The dataset layer's part, or nullptr before it is installed.
  TEngineInstanceComponents* Components() const { return FComponents.get(); }
  void SetComponents(std::unique_ptr<TEngineInstanceComponents> value);

  // The engine; never nullptr.
  TDataEngine* FHandle;

 private:
  const TDataEngineSettings& Settings() const { return FHandle->Settings(); }
  // Stores a setting of the engine by the inactive-only rule.
  template <class T>
  void ChangeSetting(T TDataEngineSettings::*member, const T& value);
  void ChangeExtension(std::string TDataEngineSettings::*member, const std::string& value);

  std::unique_ptr<TDataEngine> FEngine;
  mutable std::recursive_mutex FSettingsLock;
  bool FDestroying = false;
  TEngineType FEngineType = etClient;
  bool FFilterRecordCounts = true;
  std::string FLockFileName = "corvane.lck";
  std::unique_ptr<TEngineInstanceComponents> FComponents;
  TServerSettings FServerSettings;
  std::unique_ptr<TEngineServer> FServer;
};

// The engine instance of the process, created on first use.
TCorvaneEngineInstance& GetEngineInstance();
// True while an instance exists.
bool EngineInstanceExists();
// Shuts the instance down and frees it; the next GetEngineInstance makes a
// new one. Nothing when none exists.
void FreeEngineInstance();

// The one engine of the process: GetEngineInstance().FHandle.
TDataEngine* CurrentDataEngine();

}  // namespace corvane
