// TCorvaneEngine: the component face of the process-wide engine instance
// (corvane_engine_instance.h). Every property reads or writes the one
// instance, so all engine components of a process share their settings;
// texts are UTF-8 here and Windows-1252 in the engine. It also offers the
// text routines for building SQL (QuotedSQLStr and the ANSI literal forms).
//
// TCorvaneEngineComponents is what this layer keeps on the instance: the
// list of session components, the session numbers and the engine's events.
//
// GetEngine() makes the engine component and the default session "Default"
// on first use; FreeEngine() frees them: the instance switches the engine
// off, then frees every registered session component. Program end does the
// same (registered with atexit on first use).
//
// Threads: the components belong to the thread that drives the engine; the
// session list and the session numbers are guarded by a re-entrant lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dataset/component.h"
#include "engine/dataset/corvane_server_forwarders.h"
#include "engine/dataset/corvane_string_list.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/date_time.h"

namespace corvane {

class TCorvaneEngine;
class TCorvaneEngineEvents;
class TCorvaneFunctions;
class TCorvaneSession;

using TEngineNotifyEvent = std::function<void(TCorvaneEngine* Sender)>;

class TCorvaneEngineComponents : public TEngineInstanceComponents {
 public:
  TCorvaneEngineComponents();
  ~TCorvaneEngineComponents() override;

  // The engine's events and custom-function declarations.
  TCorvaneEngineEvents& Events() { return *FEvents; }

  // Sent with the first engine component as Sender.
  TEngineNotifyEvent OnStartup;
  TEngineNotifyEvent OnShutdown;

  // --- Sessions (under the session-list lock) ---
  // The first session added becomes the default one.
  void AddSession(TCorvaneSession* session);
  void RemoveSession(TCorvaneSession* session);
  // The empty name gives the default session; otherwise the first session
  // whose SessionName equals name without regard to case, or nullptr.
  TCorvaneSession* FindSession(const std::string& session_name);
  // As FindSession; a name that finds nothing raises EDatabaseError
  // "Session name '<name>' is not valid".
  TCorvaneSession* SessionList(const std::string& session_name);
  // REQUIRES: index < SessionCount().
  TCorvaneSession* Sessions(size_t index);
  size_t SessionCount();
  std::vector<std::string> GetSessionNames();
  // FindSession, or a new session without owner of that name; then active.
  TCorvaneSession* OpenSession(const std::string& session_name);

  // The lowest free number; its bit is set.
  int32_t AllocateSessionNumber();
  // Ignored for a negative number or once the instance ends.
  void ReleaseSessionNumber(int32_t number);

  // --- What the instance calls ---
  void DoStartup() override;
  // Last first, every session that does not wrap a foreign engine session
  // becomes inactive.
  void CloseSessions() override;
  void DoShutdown() override;
  // Last first, every registered session is freed.
  void FreeSessions() override;
  void ResetDefaults() override;
  void AttachServer(TEngineServer& Server) override;

  // The engine component that events name as Sender (the first one alive).
  TCorvaneEngine* EngineComponent() const { return FEngineComponent; }
  void SetEngineComponent(TCorvaneEngine* value) { FEngineComponent = value; }

 private:
  std::recursive_mutex FSessionLock;
  std::vector<TCorvaneSession*> FSessions;
  std::vector<bool> FSessionNumbers;
  bool FEnded = false;
  TCorvaneEngine* FEngineComponent = nullptr;
  std::unique_ptr<TCorvaneEngineEvents> FEvents;
};

class TCorvaneEngine : public TComponent, public TCorvaneServerForwarders {
 public:
  // Installs this layer's part on the instance when it has none.
  explicit TCorvaneEngine(TComponent* AOwner);
  // The last engine component frees the engine instance.
  ~TCorvaneEngine() override;

  static int EngineComponentCount();

  bool Active() const { return Instance().Active(); }
  void SetActive(bool value) { Instance().SetActive(value); }
  std::string EngineVersion() const { return TCorvaneEngineInstance::EngineVersion(); }
  TEngineType EngineType() const { return Instance().EngineType(); }
  void SetEngineType(TEngineType value) { Instance().SetEngineType(value); }
  std::string EngineSignature() const;
  void SetEngineSignature(const std::string& value);
  bool LargeFileSupport() const { return Instance().LargeFileSupport(); }
  void SetLargeFileSupport(bool value) { Instance().SetLargeFileSupport(value); }
  bool FilterRecordCounts() const { return Instance().FilterRecordCounts(); }
  void SetFilterRecordCounts(bool value) { Instance().SetFilterRecordCounts(value); }
  std::string LockFileName() const;
  void SetLockFileName(const std::string& value);

  int32_t MaxTableDataBufferSize() const { return Instance().MaxTableDataBufferSize(); }
  void SetMaxTableDataBufferSize(int32_t v) { Instance().SetMaxTableDataBufferSize(v); }
  int32_t MaxTableDataBufferCount() const { return Instance().MaxTableDataBufferCount(); }
  void SetMaxTableDataBufferCount(int32_t v) { Instance().SetMaxTableDataBufferCount(v); }
  int32_t MaxTableIndexBufferSize() const { return Instance().MaxTableIndexBufferSize(); }
  void SetMaxTableIndexBufferSize(int32_t v) { Instance().SetMaxTableIndexBufferSize(v); }
  int32_t MaxTableIndexBufferCount() const { return Instance().MaxTableIndexBufferCount(); }
  void SetMaxTableIndexBufferCount(int32_t v) { Instance().SetMaxTableIndexBufferCount(v); }
  int32_t MaxTableBlobBufferSize() const { return Instance().MaxTableBlobBufferSize(); }
  void SetMaxTableBlobBufferSize(int32_t v) { Instance().SetMaxTableBlobBufferSize(v); }
  int32_t MaxTableBlobBufferCount() const { return Instance().MaxTableBlobBufferCount(); }
  void SetMaxTableBlobBufferCount(int32_t v) { Instance().SetMaxTableBlobBufferCount(v); }

  // Extensions are plain ASCII in practice; converted like every text.
  std::string TableDataExtension() const;
  void SetTableDataExtension(const std::string& value);
  std::string TableIndexExtension() const;
  void SetTableIndexExtension(const std::string& value);
  std::string TableBlobExtension() const;
  void SetTableBlobExtension(const std::string& value);
  std::string TableDataBackupExtension() const;
  void SetTableDataBackupExtension(const std::string& value);
  std::string TableIndexBackupExtension() const;
  void SetTableIndexBackupExtension(const std::string& value);
  std::string TableBlobBackupExtension() const;
  void SetTableBlobBackupExtension(const std::string& value);
  std::string TableDataUpgradeExtension() const;
  void SetTableDataUpgradeExtension(const std::string& value);
  std::string TableIndexUpgradeExtension() const;
  void SetTableIndexUpgradeExtension(const std::string& value);
  std::string TableBlobUpgradeExtension() const;
  void SetTableBlobUpgradeExtension(const std::string& value);
  std::string TableDataTempExtension() const;
  void SetTableDataTempExtension(const std::string& value);
  std::string TableIndexTempExtension() const;
  void SetTableIndexTempExtension(const std::string& value);
  std::string TableBlobTempExtension() const;
  void SetTableBlobTempExtension(const std::string& value);

  bool CreateTempTablesInDatabase() const { return Instance().CreateTempTablesInDatabase(); }
  void SetCreateTempTablesInDatabase(bool v) { Instance().SetCreateTempTablesInDatabase(v); }
  uint8_t TableFilterIndexThreshhold() const { return Instance().TableFilterIndexThreshhold(); }
  void SetTableFilterIndexThreshhold(uint8_t v) { Instance().SetTableFilterIndexThreshhold(v); }
  uint16_t TableReadLockWaitTime() const { return Instance().TableReadLockWaitTime(); }
  void SetTableReadLockWaitTime(uint16_t v) { Instance().SetTableReadLockWaitTime(v); }
  uint16_t TableReadLockRetryCount() const { return Instance().TableReadLockRetryCount(); }
  void SetTableReadLockRetryCount(uint16_t v) { Instance().SetTableReadLockRetryCount(v); }
  uint16_t TableWriteLockWaitTime() const { return Instance().TableWriteLockWaitTime(); }
  void SetTableWriteLockWaitTime(uint16_t v) { Instance().SetTableWriteLockWaitTime(v); }
  uint16_t TableWriteLockRetryCount() const { return Instance().TableWriteLockRetryCount(); }
  void SetTableWriteLockRetryCount(uint16_t v) { Instance().SetTableWriteLockRetryCount(v); }
  uint16_t TableTransLockWaitTime() const { return Instance().TableTransLockWaitTime(); }
  void SetTableTransLockWaitTime(uint16_t v) { Instance().SetTableTransLockWaitTime(v); }
  uint16_t TableTransLockRetryCount() const { return Instance().TableTransLockRetryCount(); }
  void SetTableTransLockRetryCount(uint16_t v) { Instance().SetTableTransLockRetryCount(v); }
  uint16_t TableMaxReadLockCount() const { return Instance().TableMaxReadLockCount(); }
  void SetTableMaxReadLockCount(uint16_t v) { Instance().SetTableMaxReadLockCount(v); }

  // The instance's events.
  TEngineNotifyEvent& OnStartup() { return Components().OnStartup; }
  TEngineNotifyEvent& OnShutdown() { return Components().OnShutdown; }
  // The engine's callbacks as events, and the custom functions it declares.
  // (engine_events.h)
  TCorvaneEngineEvents& Events() { return Components().Events(); }
  TCorvaneFunctions& Functions();

  // --- Sessions (forwarded to the instance) ---
  TCorvaneSession* FindSession(const std::string& name) { return Components().FindSession(name); }
  TCorvaneSession* SessionList(const std::string& name) { return Components().SessionList(name); }
  TCorvaneSession* Sessions(size_t index) { return Components().Sessions(index); }
  size_t SessionCount() { return Components().SessionCount(); }
  std::vector<std::string> GetSessionNames() { return Components().GetSessionNames(); }
  TCorvaneSession* OpenSession(const std::string& name) { return Components().OpenSession(name); }

  // --- Full-text words and locales (corvane_engine_words.cpp) ---
  // Fills word_list (cleared first) with the words of word_buffer as the
  // full-text index of that field takes them, each once (without regard to
  // case) with its first offset or, with occurrences, its count as the
  // list item's object. space_chars and include_chars list the member
  // characters. The list holds engine text (Windows-1252), in the order of
  // its locale.
  void BuildWordList(const std::string& table_name, const std::string& field_name,
                     const std::string& word_buffer, TCorvaneStringList& word_list,
                     const std::string& space_chars, const std::string& include_chars,
                     bool occurrences, bool partial_words) const;
  // Adds the engine's default stop words to stop_words (not cleared) and
  // gives the default character sets as texts of their members in code
  // order.
  void GetDefaultTextIndexParams(std::vector<std::string>& stop_words,
                                 std::string& text_space_chars,
                                 std::string& text_include_chars) const;
  // The engine's locale table: empty until the engine is switched on.
  bool IsValidLocale(int32_t locale_id) const;
  bool IsValidLocaleConstant(const std::string& locale_constant) const;
  // 0 for an unknown name.
  int32_t ConvertLocaleConstantToID(const std::string& locale_constant) const;
  std::string ConvertIDToLocaleConstant(int32_t locale_id) const;
  std::vector<std::string> GetLocaleNames() const;

  // --- SQL text routines (corvane_engine_literals.cpp) ---
  // 'O''Brien'; control characters outside the quotes: 'a'+#13+#10+'b'.
  std::string QuotedSQLStr(const std::string& value) const;
  std::string DateToAnsiStr(TDateTime value) const;
  std::string TimeToAnsiStr(TDateTime value, bool military_time) const;
  std::string DateTimeToAnsiStr(TDateTime value, bool military_time) const;
  std::string BooleanToAnsiStr(bool value) const;
  std::string FloatToAnsiStr(double value) const;
  // Currency values are the scaled 64-bit count of ten-thousandths (the
  // field layer's TCurrency::Scaled).
  std::string CurrToAnsiStr(int64_t value) const;
  // Raise EConvertError ("'<text>' is not a valid date" and so on).
  TDateTime AnsiStrToDate(const std::string& value) const;
  TDateTime AnsiStrToTime(const std::string& value) const;
  TDateTime AnsiStrToDateTime(const std::string& value) const;
  bool AnsiStrToBoolean(const std::string& value) const;
  double AnsiStrToFloat(const std::string& value) const;
  int64_t AnsiStrToCurr(const std::string& value) const;

 private:
  static TCorvaneEngineInstance& Instance() { return GetEngineInstance(); }
  static TCorvaneEngineComponents& Components();
};

// The engine component of the process, with the default session; made on
// first use.
TCorvaneEngine* GetEngine();
// The session "Default"; made with the engine component.
TCorvaneSession* GetDefaultSession();
// Frees the engine component made by GetEngine (the instance with it when
// it was the last one) and forgets the default session. Nothing when none.
void FreeEngine();

// This layer's part of the instance (GetEngine() first), or nullptr once
// the instance has ended and none exists (for destructors).
TCorvaneEngineComponents& EngineComponents();
TCorvaneEngineComponents* ExistingEngineComponents();

}  // namespace corvane
