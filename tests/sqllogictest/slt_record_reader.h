// TSltRecordReader reads a sqllogictest file into its records: statements
// expected to succeed or fail, queries with their column types, sort mode,
// label and expected values, hash thresholds and halts, each with the
// skipif/onlyif conditions written before it. Lines may end in LF or CR LF;
// records are separated by blank lines, and "#" lines before a record's
// command are comments. A malformed file raises ESltFormatError naming the
// file and line.
//
// One thread at a time; a reader holds the whole file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

class ESltFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSltRecordKind : uint8_t { rkStatementOk, rkStatementError, rkQuery, rkHashThreshold, rkHalt };
enum class TSltSortMode : uint8_t { smNoSort, smRowSort, smValueSort };

struct TSltCondition {
  bool OnlyIf = false;  // onlyif when set, skipif otherwise
  std::string Engine;
};

struct TSltRecord {
  TSltRecordKind Kind = TSltRecordKind::rkStatementOk;
  int Line = 0;  // line of the command word
  std::vector<TSltCondition> Conditions;
  std::string Sql;                  // lines joined with "\n"
  std::string Types;                // query: one of I, T, R per column
  TSltSortMode SortMode = TSltSortMode::smNoSort;
  std::string Label;                // query: empty when none
  bool HasExpected = false;         // query: a "----" line was given
  std::vector<std::string> Expected;
  int HashThreshold = 0;            // hash-threshold
};

class TSltRecordReader {
 public:
  // Reads Path; raises ESltFormatError when it cannot be read.
  static TSltRecordReader FromFile(const std::string& Path);
  // Text is a whole file's content; Name is used in error messages.
  TSltRecordReader(std::string Name, const std::string& Text);

  const std::string& Name() const { return FName; }
  // Every record in file order; raises ESltFormatError at the first malformed one.
  std::vector<TSltRecord> ReadAll();
  // The next record, false at the end of the file.
  bool Next(TSltRecord& Record);

 private:
  [[noreturn]] void Fail(int Line, const std::string& Message) const;
  bool AtBlank() const;
  void ParseCommand(TSltRecord& Record, const std::vector<std::string>& Words, int Line);

  std::string FName;
  std::vector<std::string> FLines;
  size_t FPos = 0;  // index of the next unread line
};

// Words of a line split at blanks and tabs.
std::vector<std::string> SplitSltWords(const std::string& Line);

}  // namespace corvane
