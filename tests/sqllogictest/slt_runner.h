// TSltRunner runs sqllogictest files against a TSltDatabase: each file in
// a fresh, empty folder, its statements translated into the engine's
// dialect when the database speaks it, every query's values formatted,
// sorted and compared with the expected lines or hash, and queries that
// share a label compared with each other. Each failure is written to the
// report as it happens, with the file and line; a malformed file counts as
// one failure. Skips (skipif/onlyif, untranslatable statements) are counted
// with their reasons.
//
// One thread at a time.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/sqllogictest/slt_database.h"
#include "tests/sqllogictest/slt_record_reader.h"
#include "tests/sqllogictest/slt_tally.h"

namespace corvane {

class TSltRunner {
 public:
  TSltRunner(TSltDatabase& Database, std::ostream& Report) : FDatabase(Database), FReport(Report) {}

  // Reads and runs the file at Path.
  TSltTally RunFile(const std::string& Path);
  // Runs records already read; Name is used in the report.
  TSltTally RunRecords(const std::string& Name, const std::vector<TSltRecord>& Records);

 private:
  TSltDatabase& FDatabase;
  std::ostream& FReport;
};

// Every *.test file under each path (a path that is a file is taken as is),
// directories in sorted order.
std::vector<std::string> SltTestFiles(const std::vector<std::string>& Paths);

}  // namespace corvane
