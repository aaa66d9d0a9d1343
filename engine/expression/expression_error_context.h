// The error code and context texts that the expression parser and verifier
// put into every engine error they raise (11949 and "SQL statement" unless
// the owner sets others, as filters do). One thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

class TExpressionErrorContext {
 public:
  uint16_t ErrorCode() const { return FErrorCode; }
  void SetErrorCode(uint16_t v) { FErrorCode = v; }
  const std::string& ErrorDBName() const { return FErrorDBName; }
  void SetErrorDBName(const std::string& v) { FErrorDBName = v; }
  const std::string& ErrorTableName() const { return FErrorTableName; }
  void SetErrorTableName(const std::string& v) { FErrorTableName = v; }
  const std::string& ErrorContext() const { return FErrorContext; }
  void SetErrorContext(const std::string& v) { FErrorContext = v; }

 protected:
  TExpressionErrorContext();
  // Raises ErrorCode with Text as the message at Line and Column.
  [[noreturn]] void RaiseAt(int32_t Line, int32_t Column, const std::string& Text) const;

  uint16_t FErrorCode;
  std::string FErrorDBName;
  std::string FErrorTableName;
  std::string FErrorContext;
};

}  // namespace corvane
