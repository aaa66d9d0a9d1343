// TSltParseCheck checks, before the engine executes SQL, that every
// statement and query of a sqllogictest file reaches the engine's SQL
// statement parser in a form it accepts: each record that runs on the
// engine is translated and parsed with TSqlStatementParser. A translated
// text that fails to parse is a failure, reported with the parser's message
// and position; a "statement error" record is expected to fail and counts
// as passed either way; untranslatable records are skips with their reason.
//
// One thread at a time.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/sqllogictest/slt_record_reader.h"
#include "tests/sqllogictest/slt_tally.h"

namespace corvane {

class TSltParseCheck {
 public:
  explicit TSltParseCheck(std::ostream& Report) : FReport(Report) {}

  TSltTally CheckFile(const std::string& Path);
  TSltTally CheckRecords(const std::string& Name, const std::vector<TSltRecord>& Records);

 private:
  std::ostream& FReport;
};

// Name of the engine in skipif/onlyif lines.
inline constexpr const char* kSltEngineName = "corvane";

}  // namespace corvane
