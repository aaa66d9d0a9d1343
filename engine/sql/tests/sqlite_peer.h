// SQLite as the comparison peer of the SQL tests: an in-memory database,
// statements run on it and their rows read back as text ("NULL" for NULL).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class TSQLitePeer {
 public:
  TSQLitePeer() { EXPECT_EQ(sqlite3_open(":memory:", &FDatabase), SQLITE_OK); }
  ~TSQLitePeer() { sqlite3_close(FDatabase); }
  TSQLitePeer(const TSQLitePeer&) = delete;
  TSQLitePeer& operator=(const TSQLitePeer&) = delete;

  void Exec(const std::string& Sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(FDatabase, Sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << Sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }
  // The rows of Sql with the integers bound to its "?" in order.
  std::vector<std::vector<std::string>> Rows(const std::string& Sql, const std::vector<int32_t>& Values = {}) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FDatabase, Sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << Sql << ": " << sqlite3_errmsg(FDatabase);
    for (size_t i = 0; i < Values.size(); ++i) sqlite3_bind_int(statement, int(i + 1), Values[i]);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = sqlite3_column_text(statement, i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* FDatabase = nullptr;
};

}  // namespace corvane
