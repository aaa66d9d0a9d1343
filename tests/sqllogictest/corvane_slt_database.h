// TCorvaneSltDatabase runs sqllogictest records on this engine: one engine,
// session and database directory on the runner's folder per test file;
// each statement is prepared and executed through TQueryStatement, and a
// query's rows are read from its result cursor, hidden columns left out.
// Engine errors are the database refusing the text.
//
// One thread at a time.
#pragma once

#include <memory>
#include <string>

#include "tests/sqllogictest/slt_database.h"

namespace corvane {

class TDataEngine;
class TDataSession;
class TDataDirectory;

class TCorvaneSltDatabase : public TSltDatabase {
 public:
  TCorvaneSltDatabase();
  ~TCorvaneSltDatabase() override;
  TCorvaneSltDatabase(const TCorvaneSltDatabase&) = delete;
  TCorvaneSltDatabase& operator=(const TCorvaneSltDatabase&) = delete;

  std::string Name() const override { return "corvane"; }
  TSltDialect Dialect() const override { return TSltDialect::sdEngine; }
  void Open(const std::string& Folder) override;
  void Close() override;
  void Execute(const std::string& Sql) override;
  TSltRows Query(const std::string& Sql) override;

 private:
  std::unique_ptr<TDataEngine> FEngine;
  TDataSession* FSession = nullptr;
  TDataDirectory* FDirectory = nullptr;
};

}  // namespace corvane
