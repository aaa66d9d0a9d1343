// A fixture that runs the same SQL on the engine and on an in-memory SQLite
// database: statements that build and fill tables go to both, queries are
// compared as multisets of rows in text form.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "select_test_support.h"
#include "sqlite_peer.h"

namespace corvane {

class SqliteDifferentialTest : public SelectTest {
 protected:
  // Runs a statement without a result on the engine.
  void Execute(const std::string& Sql) {
    try {
      auto statement = Prepare(Sql);
      TDataCursor* result = nullptr;
      std::string plan;
      statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    } catch (const ECorvaneEngineError& e) {
      ADD_FAILURE() << Sql << "\n raised " << e.ErrorCode << ": " << e.what();
    }
  }

  void ExecuteSQLite(const std::string& Sql) { FSQLite.Exec(Sql); }

  // The statement on both databases.
  void Both(const std::string& Sql) {
    Execute(Sql);
    ExecuteSQLite(Sql);
  }

  std::vector<TRowText> SQLiteRows(const std::string& Sql) { return FSQLite.Rows(Sql); }

  std::vector<TRowText> EngineRows(const std::string& Sql) {
    try {
      return Run(Sql);
    } catch (const ECorvaneEngineError& e) {
      ADD_FAILURE() << Sql << "\n raised " << e.ErrorCode << ": " << e.what();
      return {};
    }
  }

  // Both answer the same rows in any order; SQLiteSql defaults to Sql.
  void ExpectSameRows(const std::string& Sql, const std::string& SQLiteSql = std::string()) {
    std::vector<TRowText> ours = EngineRows(Sql);
    std::vector<TRowText> theirs = SQLiteRows(SQLiteSql.empty() ? Sql : SQLiteSql);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs) << Sql;
  }

  TSQLitePeer FSQLite;
};

}  // namespace corvane
