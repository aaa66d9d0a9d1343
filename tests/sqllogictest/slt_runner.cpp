/*
 * Executes the records of a test file against a database and judges each outcome. RunFile parses
 * the whole file before anything runs; RunRecords then sets up a scratch folder, an open database
 * and a translator, and takes the records in order through conditions, translation, execution and
 * comparison. The threshold and the label table carry state from one record to later ones.
 * SltTestFiles expands the given paths into the list of files to run.
 */
#include "tests/sqllogictest/slt_runner.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "tests/sqllogictest/slt_result_format.h"
#include "tests/sqllogictest/slt_translator.h"

namespace corvane {

namespace {

constexpr size_t kShownLines = 8;

// A new empty folder, removed with everything in it at the end of scope.
class TScratchFolder {
 public:
  // mkdtemp replaces the X characters in place, so pattern holds the real path once it succeeds.
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sqllogictest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder from " + pattern);
    FPath = pattern;
  }
  ~TScratchFolder() {
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// Closes the database on every path.
class TOpenDatabase {
 public:
  TOpenDatabase(TSltDatabase& Database, const std::string& Folder) : FDatabase(Database) { Database.Open(Folder); }
  ~TOpenDatabase() { FDatabase.Close(); }
  TOpenDatabase(const TOpenDatabase&) = delete;
  TOpenDatabase& operator=(const TOpenDatabase&) = delete;

 private:
  TSltDatabase& FDatabase;
};

void WriteLines(std::ostream& Out, const char* Caption, const std::vector<std::string>& Lines) {
  Out << "  " << Caption << (Lines.empty() ? " nothing" : ":") << "\n";
  for (size_t i = 0; i < Lines.size() && i < kShownLines; ++i) Out << "    " << Lines[i] << "\n";
  if (Lines.size() > kShownLines) Out << "    ... " << Lines.size() - kShownLines << " more\n";
}

// First result seen under a label, with its line for the report.
struct TLabelResult {
  std::string Hash;
  int Line;
};

}  // namespace

std::vector<std::string> SltTestFiles(const std::vector<std::string>& Paths) {
  std::vector<std::string> files;
  for (const std::string& path : Paths) {
    if (!std::filesystem::is_directory(path)) {
      files.push_back(path);
      continue;
    }
    // Directory iteration has no fixed order, so each directory's files are sorted to make runs
    // repeatable. The order of the given paths is kept, and a file named directly needs no .test
    // extension.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      if (entry.is_regular_file() && entry.path().extension() == ".test") found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

TSltTally TSltRunner::RunFile(const std::string& Path) {
  std::vector<TSltRecord> records;
  try {
    records = TSltRecordReader::FromFile(Path).ReadAll();
  } catch (const ESltFormatError& e) {
    FReport << e.what() << "\n";
    TSltTally tally;
    tally.Failed = 1;
    return tally;
  }
  return RunRecords(Path, records);
}

TSltTally TSltRunner::RunRecords(const std::string& Name, const std::vector<TSltRecord>& Records) {
  TSltTally tally;
  TScratchFolder folder;
  // Declared after the folder and therefore destroyed before it: the database is closed first,
  // then its files are removed, also when an exception leaves this method.
  TOpenDatabase open(FDatabase, folder.Path());
  TSltTranslator translator;
  const bool translate = FDatabase.Dialect() == TSltDialect::sdEngine;
  std::map<std::string, TLabelResult> labels;
  int threshold = 0;

  for (const TSltRecord& record : Records) {
    std::string reason;
    // Conditions are tested before the control records, so a halt under "onlyif mysql" ends the
    // run for that engine alone.
    if (!SltRecordRunsOn(record, FDatabase.Name(), reason)) {
      if (record.Kind != TSltRecordKind::rkHashThreshold && record.Kind != TSltRecordKind::rkHalt) tally.Skip(reason);
      continue;
    }
    if (record.Kind == TSltRecordKind::rkHalt) break;
    if (record.Kind == TSltRecordKind::rkHashThreshold) {
      // Affects only how a wrong result is printed; the comparison goes by the form of the
      // expected lines.
      threshold = record.HashThreshold;
      continue;
    }

    std::string sql = record.Sql;
    if (translate) {
      TSltTranslation translation = translator.Translate(sql);
      if (!translation.Translated) {
        tally.Skip(translation.SkipReason);
        continue;
      }
      sql = std::move(translation.Sql);
    }
    // Captures sql by reference, so the report shows the text as the database received it, after
    // translation.
    auto fail = [&](const std::string& what) -> std::ostream& {
      ++tally.Failed;
      FReport << Name << ":" << record.Line << ": " << what << "\n  " << sql << "\n";
      return FReport;
    };

    if (record.Kind != TSltRecordKind::rkQuery) {
      const bool wantError = record.Kind == TSltRecordKind::rkStatementError;
      // Only a refusal by the database is turned into a result here; any other exception leaves
      // the method and ends the run.
      std::optional<std::string> error;
      try {
        FDatabase.Execute(sql);
      } catch (const ESltSqlError& e) {
        error = e.what();
      }
      // Passes in two of four cases: an error that was wanted, or no error when none was.
      if (error.has_value() == wantError) ++tally.Passed;
      else if (wantError) fail("statement succeeded but should have failed");
      else fail("statement failed: " + *error);
      continue;
    }

    TSltRows rows;
    try {
      rows = FDatabase.Query(sql);
    } catch (const ESltSqlError& e) {
      fail(std::string("query failed: ") + e.what());
      continue;
    }
    // Has to come before formatting, which picks a letter from Types for every column.
    if (rows.ColumnCount != record.Types.size()) {
      fail("query returned " + std::to_string(rows.ColumnCount) + " columns, the record types " +
           std::to_string(record.Types.size()));
      continue;
    }
    const std::vector<std::string> values = FormatSltRows(rows, record.Types, record.SortMode);
    // Without expected lines, a query passes this point simply by running with the right number of
    // columns.
    if (record.HasExpected && !SltResultMatches(values, record.Expected)) {
      fail("wrong result");
      WriteLines(FReport, "expected", record.Expected);
      WriteLines(FReport, "got", SltResultLines(values, threshold));
      continue;
    }
    if (!record.Label.empty()) {
      const std::string hash = SltValuesHash(values);
      // try_emplace keeps an existing entry, so later results are compared with the first one
      // under the label. The hash covers the formatted, sorted values, and a wrong result does not
      // get this far.
      const auto [earlier, first] = labels.try_emplace(record.Label, TLabelResult{hash, record.Line});
      if (!first && earlier->second.Hash != hash) {
        fail("result differs from the one of " + record.Label + " at line " + std::to_string(earlier->second.Line));
        continue;
      }
    }
    ++tally.Passed;
  }
  return tally;
}

}  // namespace corvane
