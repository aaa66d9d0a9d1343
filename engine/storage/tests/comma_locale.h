// Switches the process's C locale to numbers with "," as the decimal
// separator (and "." between thousands, as in Italy) for the life of the
// guard. A locale of that one category is compiled with localedef into a
// test folder, so none needs to be installed on the machine. Ready() is
// false when it could not be made.
#pragma once

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/wait.h>

#include "engine/storage/tests/test_folder.h"

namespace corvane {

class TCommaDecimalLocale {
 public:
  TCommaDecimalLocale() {
    std::ofstream(FFolder / "comma.src") << "LC_NUMERIC\n"
                                            "decimal_point \"<U002C>\"\n"
                                            "thousands_sep \"<U002E>\"\n"
                                            "grouping 3\n"
                                            "END LC_NUMERIC\n";
    // -c: the other categories are missing on purpose (exit status 1).
    const std::string command = "localedef -c -i '" + (FFolder / "comma.src") + "' '" +
                                (FFolder / "comma") + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return;
    const char* previous_path = std::getenv("LOCPATH");
    FHadPath = previous_path != nullptr;
    if (FHadPath) FPreviousPath = previous_path;
    setenv("LOCPATH", FFolder.Path().c_str(), 1);
    FPrevious = std::setlocale(LC_NUMERIC, nullptr);
    FReady = std::setlocale(LC_NUMERIC, "comma") != nullptr &&
             *std::localeconv()->decimal_point == ',';
  }
  ~TCommaDecimalLocale() {
    std::setlocale(LC_NUMERIC, FPrevious.empty() ? "C" : FPrevious.c_str());
    if (FHadPath) {
      setenv("LOCPATH", FPreviousPath.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }
  TCommaDecimalLocale(const TCommaDecimalLocale&) = delete;
  TCommaDecimalLocale& operator=(const TCommaDecimalLocale&) = delete;

  bool Ready() const { return FReady; }

 private:
  TTestFolder FFolder;
  std::string FPrevious;
  std::string FPreviousPath;
  bool FHadPath = false;
  bool FReady = false;
};

}  // namespace corvane
