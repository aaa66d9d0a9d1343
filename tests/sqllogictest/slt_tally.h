// TSltTally counts the records of sqllogictest runs: passed, failed and
// skipped, with each skip reason counted, and writes the closing line.
//
// One thread at a time.
#pragma once

#include <map>
#include <ostream>
#include <string>

namespace corvane {

struct TSltRecord;

class TSltTally {
 public:
  int Passed = 0;
  int Failed = 0;
  int Skipped = 0;
  std::map<std::string, int> SkipReasons;

  void Skip(const std::string& Reason);
  void Add(const TSltTally& Other);
  // "N passed, N failed, N skipped".
  std::string ClosingLine() const;
  // One line per skip reason ("  N skipped: reason"), then the closing line.
  void WriteSummary(std::ostream& Out) const;
};

// Whether the record's skipif/onlyif lines let it run on Engine; when not,
// Reason names the line that stops it.
bool SltRecordRunsOn(const TSltRecord& Record, const std::string& Engine, std::string& Reason);

}  // namespace corvane
