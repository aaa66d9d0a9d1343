// TPercentProgress: the stepped percentage reports of the cursor's long
// operations (import, export, stream save and load). A new percentage goes
// to the routine only when it has grown by at least the step since the last
// report; Finish reports 100 once unless that was the last value.
//
// Threads: used by the thread of the operation that owns it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

namespace corvane {

using TProgressRoutine = std::function<void(uint16_t PercentDone)>;

class TPercentProgress {
 public:
  // Step 0 is taken as 1; no routine means no reports.
  TPercentProgress(uint16_t Step, TProgressRoutine Routine)
      : FStep(std::max<uint16_t>(Step, 1)), FRoutine(std::move(Routine)) {}

  // Done of Total, truncated to whole percent and capped at 100; nothing for
  // a Total of 0.
  void ReportFraction(uint64_t Done, uint64_t Total) {
    if (Total == 0) return;
    const uint64_t percent = Done >= Total ? 100 : Done * 100 / Total;
    Report(uint16_t(percent));
  }
  void Report(uint16_t Percent) {
    if (Percent >= FLast + FStep) {
      FLast = Percent;
      if (FRoutine) FRoutine(Percent);
    }
  }
  void Finish() {
    if (FLast != 100) {
      FLast = 100;
      if (FRoutine) FRoutine(100);
    }
  }

 private:
  uint16_t FStep;
  TProgressRoutine FRoutine;
  uint16_t FLast = 0;
};

}  // namespace corvane
