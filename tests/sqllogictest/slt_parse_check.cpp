/*
 * Puts sqllogictest records through translation and parsing alone, with no database behind them.
 * CheckFile reads the whole file first, so a malformed one yields a tally of one failure and no
 * record is parsed. CheckRecords then takes the records in file order through their conditions,
 * the translator and the parser, writing failures to the report stream as they occur and returning
 * the counts.
 */
#include "tests/sqllogictest/slt_parse_check.h"

#include "engine/sql/sql_statement_parser.h"
#include "engine/storage/engine_error.h"
#include "tests/sqllogictest/slt_translator.h"

namespace corvane {

TSltTally TSltParseCheck::CheckFile(const std::string& Path) {
  try {
    return CheckRecords(Path, TSltRecordReader::FromFile(Path).ReadAll());
  } catch (const ESltFormatError& e) {
    FReport << e.what() << "\n";
    TSltTally tally;
    tally.Failed = 1;
    return tally;
  }
}

TSltTally TSltParseCheck::CheckRecords(const std::string& Name, const std::vector<TSltRecord>& Records) {
  TSltTally tally;
  // One translator serves the whole list, because it remembers views and indexes from earlier
  // statements.
  TSltTranslator translator;
  for (const TSltRecord& record : Records) {
    std::string reason;
    if (!SltRecordRunsOn(record, kSltEngineName, reason)) {
      if (record.Kind != TSltRecordKind::rkHashThreshold && record.Kind != TSltRecordKind::rkHalt) tally.Skip(reason);
      continue;
    }
    if (record.Kind == TSltRecordKind::rkHalt) break;
    if (record.Kind == TSltRecordKind::rkHashThreshold) continue;

    const TSltTranslation translation = translator.Translate(record.Sql);
    if (!translation.Translated) {
      tally.Skip(translation.SkipReason);
      continue;
    }
    try {
      TSqlStatementParser parser;
      const TDataQuery& query = parser.ParseStatement(translation.Sql);
      // Only a query record has its parsed type checked; another kind that parses passes, even one
      // expecting an error.
      if (record.Kind == TSltRecordKind::rkQuery && query.FQueryType != qtSelect) {
        ++tally.Failed;
        FReport << Name << ":" << record.Line << ": query parses as " << QueryTypeName(query.FQueryType) << "\n  "
                << translation.Sql << "\n";
        continue;
      }
      ++tally.Passed;
    } catch (const ECorvaneEngineError& e) {
      if (record.Kind == TSltRecordKind::rkStatementError) {
        ++tally.Passed;
        continue;
      }
      ++tally.Failed;
      FReport << Name << ":" << record.Line << ": " << e.ErrorCode << " " << e.ErrorMessage << " at " << e.ErrorLine
              << ":" << e.ErrorColumn << "\n  " << translation.Sql << "\n";
    }
  }
  return tally;
}

}  // namespace corvane
