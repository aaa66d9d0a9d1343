// A fixture that runs the same SQL on the engine and on an in-memory SQLite
// database: statements that build and fill tables go to both, queries are
// compared as multisets of rows in text form.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "select_test_support.h"

namespace corvane {

class SqliteDifferentialTest : public SelectTest {
 protected:
  SqliteDifferentialTest() { EXPECT_EQ(sqlite3_open(":memory:", &FSQLite), SQLITE_OK); }
  ~SqliteDifferentialTest() override { sqlite3_close(FSQLite); }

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

  void ExecuteSQLite(const std::string& Sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(FSQLite, Sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << Sql << ": "
                                                                                        << (error ? error : "");
    sqlite3_free(error);
  }

  // The statement on both databases.
  void Both(const std::string& Sql) {
    Execute(Sql);
    ExecuteSQLite(Sql);
  }

  std::vector<TRowText> SQLiteRows(const std::string& Sql) {
    std::vector<TRowText> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FSQLite, Sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << Sql << ": " << sqlite3_errmsg(FSQLite);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      TRowText row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = sqlite3_column_text(statement, i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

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

  sqlite3* FSQLite = nullptr;
};

}  // namespace corvane
