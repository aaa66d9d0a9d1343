// Parses arbitrary text as one SQL statement and reads the parsed query the
// way logs and plans do. The only acceptable failure is a clean 11949
// engine error; anything else (a crash, a leak, another exception) is a
// finding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/sql/sql_statement_parser.h"
#include "engine/storage/engine_error.h"

namespace {

using namespace corvane;

void CheckQuery(const TDataQuery& query) {
  if (query.LoggableStatementText().empty() != query.FStatementText.empty()) std::abort();
  for (const auto& sub : query.FSubQueries) CheckQuery(*sub);
  for (const auto& merge : query.FMergeQueries) CheckQuery(*merge);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    TSqlStatementParser parser;
    CheckQuery(parser.ParseStatement(text));
  } catch (const ECorvaneEngineError& e) {
    if (e.ErrorCode != CORVANE_SQLPARSE) std::abort();
  }
  return 0;
}
