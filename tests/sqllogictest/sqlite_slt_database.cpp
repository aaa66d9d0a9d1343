/*
 * Runs SQL text through the SQLite C API on one database handle and turns result codes into
 * exceptions. Open must come first: Execute and Query raise an error while the handle is null.
 * Statements without results go through sqlite3_exec, while queries are prepared and stepped, and
 * their values are gathered into one flat row list. Close may be called repeatedly, and Open and
 * the destructor both rely on that.
 */
#include "tests/sqllogictest/sqlite_slt_database.h"

#include <sqlite3.h>

namespace corvane {

namespace {

// Finalizes a prepared statement on every path.
class TStatementGuard {
 public:
  explicit TStatementGuard(sqlite3_stmt* Statement) : FStatement(Statement) {}
  ~TStatementGuard() { sqlite3_finalize(FStatement); }
  TStatementGuard(const TStatementGuard&) = delete;
  TStatementGuard& operator=(const TStatementGuard&) = delete;

 private:
  sqlite3_stmt* FStatement;
};

}  // namespace

TSqliteSltDatabase::~TSqliteSltDatabase() { Close(); }

void TSqliteSltDatabase::Raise(const std::string& What) const {
  // With no handle there is no SQLite message to ask for, so a call before Open reports "not open:
  // no database".
  throw ESltSqlError(What + ": " + (FDatabase ? sqlite3_errmsg(FDatabase) : "no database"));
}

void TSqliteSltDatabase::Open(const std::string& Folder) {
  Close();
  const std::string path = Folder + "/sqllogictest.db";
  if (sqlite3_open(path.c_str(), &FDatabase) != SQLITE_OK) {
    // The message is copied before Close, because its text belongs to the handle. A failed open
    // can still leave a handle that must be closed.
    const std::string message = FDatabase ? sqlite3_errmsg(FDatabase) : "out of memory";
    Close();
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  Run("PRAGMA synchronous=OFF");
  Run("PRAGMA journal_mode=MEMORY");
}

void TSqliteSltDatabase::Close() {
  if (FDatabase) sqlite3_close(FDatabase);
  FDatabase = nullptr;
}

void TSqliteSltDatabase::Execute(const std::string& Sql) { Run(Sql); }

void TSqliteSltDatabase::Run(const std::string& Sql) {
  if (!FDatabase) Raise("not open");
  char* error = nullptr;
  if (sqlite3_exec(FDatabase, Sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // SQLite allocates the error text, so it is copied first and then released with sqlite3_free.
    const std::string message = error ? error : "failed";
    sqlite3_free(error);
    throw ESltSqlError(message);
  }
}

TSltRows TSqliteSltDatabase::Query(const std::string& Sql) {
  if (!FDatabase) Raise("not open");
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(FDatabase, Sql.c_str(), int(Sql.size()), &statement, nullptr) != SQLITE_OK)
    Raise("prepare");
  TStatementGuard guard(statement);
  // Preparing blank or comment-only text succeeds but yields no statement.
  if (statement == nullptr) throw ESltSqlError("no statement in the query text");
  TSltRows rows;
  rows.ColumnCount = size_t(sqlite3_column_count(statement));
  for (;;) {
    const int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) Raise("step");
    // Values are appended row by row: with 3 columns, the second row starts at index 3.
    for (int i = 0; i < int(rows.ColumnCount); ++i) {
      switch (sqlite3_column_type(statement, i)) {
        case SQLITE_NULL: rows.Values.push_back(TSltValue::Null()); break;
        case SQLITE_INTEGER: rows.Values.push_back(TSltValue::OfInteger(sqlite3_column_int64(statement, i))); break;
        case SQLITE_FLOAT: rows.Values.push_back(TSltValue::OfReal(sqlite3_column_double(statement, i))); break;
        default: {
          // Text and blobs both land here. The text call comes before the byte count because it
          // may convert the value, and the count keeps embedded zero bytes.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
          rows.Values.push_back(TSltValue::OfText(std::string(text ? text : "", size_t(sqlite3_column_bytes(statement, i)))));
        }
      }
    }
  }
  return rows;
}

}  // namespace corvane
