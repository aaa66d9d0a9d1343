// TSqliteSltDatabase runs sqllogictest records on SQLite, the database the
// corpus was written for: it proves the runner's reading, sorting,
// formatting and hashing against the corpus's expected results. The
// database file lives in the runner's folder; it is written without syncs,
// since nothing survives the run.
//
// One thread at a time.
#pragma once

#include <string>

#include "tests/sqllogictest/slt_database.h"

struct sqlite3;

namespace corvane {

class TSqliteSltDatabase : public TSltDatabase {
 public:
  TSqliteSltDatabase() = default;
  ~TSqliteSltDatabase() override;
  TSqliteSltDatabase(const TSqliteSltDatabase&) = delete;
  TSqliteSltDatabase& operator=(const TSqliteSltDatabase&) = delete;

  std::string Name() const override { return "sqlite"; }
  TSltDialect Dialect() const override { return TSltDialect::sdSqlite; }
  void Open(const std::string& Folder) override;
  void Close() override;
  void Execute(const std::string& Sql) override;
  TSltRows Query(const std::string& Sql) override;

 private:
  [[noreturn]] void Raise(const std::string& What) const;
  // Runs every statement of the text to its end.
  void Run(const std::string& Sql);

  sqlite3* FDatabase = nullptr;
};

}  // namespace corvane
