// TCursorCallbacks: the routines through which a cursor's long operations
// (copies, optimize, repair, alter, import) report: stepped progress, log
// lines, progress and data lost. Each is a plain routine that receives its
// client data first; an unset routine means the built-in behaviour (no
// report, and "continue" for data lost).
//
// Threads: used by the cursor's thread only.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Why a record or value is lost during a rebuild.
enum TDataLossCause : uint8_t {
  dlUnknown = 0,            // a record cannot be added for another reason
  dlKeyViolation = 1,       // a unique index is violated (the index name)
  dlValidityCheckFail = 2,  // a minimum, maximum or required check (the field name)
  dlFieldDeletion = 3,      // an old field has no new definition (the field name)
  dlFieldConversion = 4,    // an old value cannot be converted (the field name)
};

using pSteppedProgressCallback = void (*)(void* ClientData, const std::string& Step,
                                          uint16_t PercentDone);
using pLogCallback = void (*)(void* ClientData, const std::string& LogMessage);
using pProgressCallback = void (*)(void* ClientData, uint16_t PercentDone);
// Continue (true on entry) false stops the operation; StopAsking (false on
// entry) true stops further calls.
using pDataLostCallback = void (*)(void* ClientData, TDataLossCause Cause, const std::string& ContextInfo,
                                   bool& Continue, bool& StopAsking);

class TCursorCallbacks {
 public:
  void SetSteppedProgressCallback(void* ClientData, pSteppedProgressCallback Callback);
  void SetLogCallback(void* ClientData, pLogCallback Callback);
  void SetProgressCallback(void* ClientData, pProgressCallback Callback);
  void SetDataLostCallback(void* ClientData, pDataLostCallback Callback);

  // Each calls its routine when one is set and does nothing otherwise.
  void DoSteppedProgress(const std::string& Step, uint16_t PercentDone) const;
  void DoLog(const std::string& LogMessage) const;
  void DoProgress(uint16_t PercentDone) const;
  void DoDataLost(TDataLossCause Cause, const std::string& ContextInfo, bool& Continue,
                  bool& StopAsking) const;

  // The client data of every set routine becomes NewClientData.
  void CheckCallbacks(void* NewClientData);
  // Every routine and its client data cleared.
  void ClearCallbacks();

  bool HasDataLostCallback() const { return FDataLostCallback != nullptr; }

 private:
  void* FSteppedProgressClientData = nullptr;
  pSteppedProgressCallback FSteppedProgressCallback = nullptr;
  void* FLogClientData = nullptr;
  pLogCallback FLogCallback = nullptr;
  void* FProgressClientData = nullptr;
  pProgressCallback FProgressCallback = nullptr;
  void* FDataLostClientData = nullptr;
  pDataLostCallback FDataLostCallback = nullptr;
};

}  // namespace corvane
