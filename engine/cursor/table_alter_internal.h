// Pieces the three ways of an alteration share (table_alter*.cpp only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_alter.h"

namespace corvane {

// The answers of the data-lost hook over one alteration. Continue starts
// true and StopAsking false on every call; once the hook set StopAsking it
// is not called again and its last Continue stands.
class TTableAlter::TLossReports {
 public:
  explicit TLossReports(const TDataCursor& Cursor) : FCursor(Cursor), FHook(Cursor.HasDataLostCallback()) {}
  // A hook is there to decide about lost records.
  bool HasHook() const { return FHook; }
  // True: go on. Without a hook the answer is go on.
  bool Ask(TDataLossCause Cause, const std::string& ContextInfo) {
    if (!FHook) return true;
    if (FStopAsking) return FContinue;
    bool go_on = true;
    bool stop_asking = false;
    FCursor.DoDataLost(Cause, ContextInfo, go_on, stop_asking);
    FContinue = go_on;
    FStopAsking = stop_asking;
    return go_on;
  }

 private:
  const TDataCursor& FCursor;
  bool FHook;
  bool FStopAsking = false;
  bool FContinue = true;
};

// Progress of a scan over physical records: the truncated percentage
// whenever it has grown by the session's step, and 100 once at the end.
class TAlterProgress {
 public:
  TAlterProgress(const TDataCursor& Cursor, uint16_t Step) : FCursor(Cursor), FStep(Step) {}
  void At(int64_t Done, int64_t Total) {
    if (Total <= 0) return;
    const int percent = int(Done * 100 / Total);
    if (percent >= FLast + FStep) Report(percent);
  }
  void Finish() {
    if (!FReported || FLast != 100) Report(100);
  }

 private:
  void Report(int Percent) {
    FCursor.DoProgress(uint16_t(Percent));
    FLast = Percent;
    FReported = true;
  }
  const TDataCursor& FCursor;
  int FStep;
  int FLast = 0;
  bool FReported = false;
};

// Looks fields up by number in a list that outlives the lookup.
inline TFieldLookup LookupIn(const std::vector<TFieldDefinition>& Fields) {
  return [&Fields](uint16_t Number) -> const TFieldDefinition* {
    for (const TFieldDefinition& f : Fields)
      if (f.FieldNum == Number) return &f;
    return nullptr;
  };
}

// The data-lost cause of a failed append, and the name it concerns.
inline TDataLossCause AppendLossCause(const ECorvaneEngineError& Error, std::string& ContextInfo) {
  switch (Error.ErrorCode) {
    case CORVANE_KEYVIOL:
      ContextInfo = Error.ErrorIndexName;
      return dlKeyViolation;
    case CORVANE_MINVALERR:
    case CORVANE_MAXVALERR:
    case CORVANE_REQDERR:
      ContextInfo = Error.ErrorFieldName;
      return dlValidityCheckFail;
    default:
      ContextInfo.clear();
      return dlUnknown;
  }
}

}  // namespace corvane
