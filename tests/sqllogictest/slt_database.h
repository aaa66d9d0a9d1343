// TSltDatabase is what the sqllogictest runner needs of a database: a fresh
// database in an empty folder per test file, statements executed one at a
// time and queries answered with typed rows. One implementation runs over
// SQLite (the corpus's own dialect); the engine's implementation plugs in
// beside it. The runner formats, sorts and hashes the rows itself, so an
// implementation only reports values as its database holds them.
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

// A statement or query the database refused. Any other exception from a
// backend is a fault of the run, not a result.
class ESltSqlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TSltValue {
  enum TKind : uint8_t { vkNull, vkInteger, vkReal, vkText };
  TKind Kind = vkNull;
  int64_t Integer = 0;
  double Real = 0;
  std::string Text;

  static TSltValue Null() { return {}; }
  static TSltValue OfInteger(int64_t v) { return {vkInteger, v, 0, {}}; }
  static TSltValue OfReal(double v) { return {vkReal, 0, v, {}}; }
  static TSltValue OfText(std::string v) { return {vkText, 0, 0, std::move(v)}; }
};

// Rows of a query, row after row in Values.
struct TSltRows {
  size_t ColumnCount = 0;
  std::vector<TSltValue> Values;
};

enum class TSltDialect : uint8_t { sdSqlite, sdEngine };

class TSltDatabase {
 public:
  virtual ~TSltDatabase() = default;

  // Name matched by "skipif" and "onlyif" lines ("sqlite", "corvane").
  virtual std::string Name() const = 0;
  // Dialect the statements must be in; sdEngine makes the runner translate.
  virtual TSltDialect Dialect() const = 0;

  // Starts a new, empty database kept in Folder.
  // REQUIRES: Folder exists, is empty and stays until Close.
  virtual void Open(const std::string& Folder) = 0;
  // Ends the database; the runner then removes the folder. Safe when not open.
  virtual void Close() = 0;

  // REQUIRES: open. Raise ESltSqlError when the database refuses the text.
  virtual void Execute(const std::string& Sql) = 0;
  virtual TSltRows Query(const std::string& Sql) = 0;
};

}  // namespace corvane
