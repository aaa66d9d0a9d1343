// sqllogictest_runner: runs sqllogictest files (or every *.test file under
// a folder) against a database and ends with "N passed, N failed, N
// skipped" after the counted skip reasons. Exit status 0 when nothing
// failed, 1 when something did, 2 for a usage error; --help prints the
// usage below and exits 0.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/sqllogictest/corvane_slt_database.h"
#include "tests/sqllogictest/slt_parse_check.h"
#include "tests/sqllogictest/slt_runner.h"
#include "tests/sqllogictest/slt_translator.h"
#include "tests/sqllogictest/sqlite_slt_database.h"

namespace {

using namespace corvane;

// Shared by --help, which prints it to standard output, and by Usage, which prints it to standard
// error after the problem.
constexpr const char* kUsage =
    "usage: sqllogictest_runner [--backend=sqlite|corvane] [--parse-only] [--rules] [--help] <path>...\n"
    "\n"
    "Runs sqllogictest files, or every *.test file under a folder, and ends with\n"
    "\"N passed, N failed, N skipped\" after the counted skip reasons.\n"
    "\n"
    "  --backend=sqlite   run the statements untranslated on SQLite (the default)\n"
    "  --backend=corvane  translate the statements into the engine's dialect and run them on the engine\n"
    "  --parse-only       translate every statement and parse it with the engine's statement parser\n"
    "  --rules            print the translation rules and exit\n"
    "  --help             print this text and exit\n"
    "\n"
    "Exit status: 0 when nothing failed, 1 when something did, 2 for a usage error.\n";

// Returns the exit status rather than exiting, so main can report and leave in one return
// statement.
int Usage(const std::string& Problem) {
  std::cerr << "sqllogictest_runner: " << Problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string backend = "sqlite";
  bool parseOnly = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test.
    // The prefix is 10 characters long, so substr(10) leaves the bare name. A repeated option
    // overrides the earlier one.
    if (arg.rfind("--backend=", 0) == 0) {
      backend = arg.substr(10);
    } else if (arg == "--parse-only") {
      parseOnly = true;
    } else if (arg == "--help" || arg == "-h") {
      // Acts as soon as it is met: arguments after it are not looked at, and no path is required.
      // --rules behaves the same way.
      std::cout << kUsage;
      return 0;
    } else if (arg == "--rules") {
      PrintSltTranslationRules(std::cout);
      return 0;
    } else if (arg.rfind("--", 0) == 0) {
      // Only a double dash marks an unknown option; apart from -h, an argument with a single dash
      // is taken as a path.
      return Usage("unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) return Usage("no test file given");

  // Stays null with --parse-only, where no statement is run and the backend name is not looked at.
  std::unique_ptr<TSltDatabase> database;
  if (!parseOnly) {
    if (backend == "sqlite") database = std::make_unique<TSqliteSltDatabase>();
    else if (backend == "corvane") database = std::make_unique<TCorvaneSltDatabase>();
    else return Usage("unknown backend " + backend);
  }

  TSltTally total;
  try {
    // One database object serves every file in turn, while the tally and the checker or runner are
    // new for each.
    for (const std::string& file : SltTestFiles(paths)) {
      TSltTally tally;
      if (parseOnly) tally = TSltParseCheck(std::cout).CheckFile(file);
      else tally = TSltRunner(*database, std::cout).RunFile(file);
      std::cout << file << ": " << tally.ClosingLine() << "\n";
      total.Add(tally);
    }
  } catch (const std::exception& e) {
    // An exception ends the whole run, not just the current file. That file's own tally is lost,
    // but the one failure added here makes the exit status 1, and the summary still covers the
    // files finished before it.
    std::cout << "run stopped: " << e.what() << "\n";
    ++total.Failed;
  }
  total.WriteSummary(std::cout);
  return total.Failed == 0 ? 0 : 1;
}
