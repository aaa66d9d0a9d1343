/*
 * Keeps the counts of a run and decides whether a record's conditions admit an engine. Skip raises
 * the total and the count of its reason together, and Add merges both, so the reasons sum up to
 * Skipped.
 */
#include "tests/sqllogictest/slt_tally.h"

#include "tests/sqllogictest/slt_record_reader.h"

namespace corvane {

void TSltTally::Skip(const std::string& Reason) {
  ++Skipped;
  ++SkipReasons[Reason];
}

void TSltTally::Add(const TSltTally& Other) {
  Passed += Other.Passed;
  Failed += Other.Failed;
  Skipped += Other.Skipped;
  for (const auto& [reason, count] : Other.SkipReasons) SkipReasons[reason] += count;
}

std::string TSltTally::ClosingLine() const {
  return std::to_string(Passed) + " passed, " + std::to_string(Failed) + " failed, " + std::to_string(Skipped) +
         " skipped";
}

void TSltTally::WriteSummary(std::ostream& Out) const {
  for (const auto& [reason, count] : SkipReasons) Out << "  " << count << " skipped: " << reason << "\n";
  Out << ClosingLine() << "\n";
}

bool SltRecordRunsOn(const TSltRecord& Record, const std::string& Engine, std::string& Reason) {
  for (const TSltCondition& condition : Record.Conditions) {
    // "onlyif mysql" on sqlite compares true with false and stops the record; "skipif mysql"
    // compares false with false and lets it pass. The first condition that stops it supplies the
    // reason.
    if (condition.OnlyIf != (condition.Engine == Engine)) {
      Reason = (condition.OnlyIf ? "onlyif " : "skipif ") + condition.Engine;
      return false;
    }
  }
  return true;
}

}  // namespace corvane
