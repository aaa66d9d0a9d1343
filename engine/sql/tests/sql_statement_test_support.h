// A directory on a fresh folder on which the statement tests prepare and
// run SQL texts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/cursor/tests/cursor_table_support.h"
#include "engine/sql/query_statement.h"

namespace corvane {

// Prepares and runs sql on Directory; the rows the statement reports.
inline int32_t RunStatement(TDataDirectory& Directory, const std::string& sql) {
  TQueryStatement statement(Directory);
  statement.PrepareStatement(sql);
  TDataCursor* result = nullptr;
  std::string plan;
  statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  return statement.RowsAffected();
}

class SqlStatementTest : public CursorTableTest {
 protected:
  int32_t Run(const std::string& sql) { return RunStatement(*Directory, sql); }
  // The error sql raises, as "code: message", or "(no error)".
  std::string Fails(const std::string& sql) {
    try {
      Run(sql);
    } catch (const ECorvaneEngineError& e) {
      return std::to_string(e.ErrorCode) + ": " + e.ErrorMessage;
    }
    return "(no error)";
  }
};

}  // namespace corvane
