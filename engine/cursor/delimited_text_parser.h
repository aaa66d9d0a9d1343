// TImportParser: the tokenizer of delimited-text import. It splits a
// zero-terminated text into bare values, single- or double-quoted values,
// delimiters, CR, LF and the end of the text, and keeps the line and column
// of the current token for the errors it raises (11309 "import data" unless
// the owner sets another code and context).
//
// The text carries its length: a NUL before the end of the data is refused
// as an invalid expression instead of ending the text early.
//
// Threads: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/expression/expression_error_context.h"

namespace corvane {

// Token kinds; a delimiter token has the delimiter's character code.
enum TImportTokenKind : uint8_t {
  itEnd = 0,
  itValue = 1,
  itSingleQuoted = 3,
  itDoubleQuoted = 4,
  itLF = 10,
  itCR = 13,
};

class TImportParser : public TExpressionErrorContext {
 public:
  TImportParser();

  char FieldDelimiter() const { return FFieldDelimiter; }
  void SetFieldDelimiter(char Delimiter) { FFieldDelimiter = Delimiter; }

  // Starts at Buffer's first byte on line FirstLine.
  // REQUIRES: Buffer holds Length bytes of data followed by a 0 byte.
  void SetExpression(const char* Buffer, size_t Length, uint32_t FirstLine = 1);

  // Scans the next token and answers its kind.
  uint8_t NextToken();
  void SkipBlanks();
  // The next line starts at the scanning position.
  void IncLine();

  uint8_t Token() const { return FToken; }
  const char* TokenPtr() const { return FTokenPtr; }
  const char* Ptr() const { return FPtr; }
  const char* End() const { return FEnd; }
  uint32_t CurLine() const { return FCurLine; }
  uint32_t CurColumn() const { return uint32_t(FTokenPtr - FLinePtr) + 1; }

  // The token's raw text, quotes included.
  std::string TokenLiteralString() const;
  // The token's value: quotes removed and a doubled quote read as one; in a
  // bare value every doubled quote of either kind becomes one.
  std::string TokenAsString() const;

  bool CheckToken(uint8_t Value) const { return FToken == Value; }
  // A bare value equal to Value ignoring case.
  bool CheckTokenSymbol(const std::string& Value) const;
  // A quoted value equal to Value ignoring case.
  bool CheckTokenString(const std::string& Value) const;

  [[noreturn]] void ExpectedTokenError(char ExpectedToken) const;
  [[noreturn]] void ExpectedExpressionError(const std::string& ExpectedExpression) const;
  [[noreturn]] void InvalidExpressionError() const;
  [[noreturn]] void InvalidError(const std::string& InvalidMessage) const;

 private:
  bool IsStop(char c) const {
    return c == 0 || c == '\n' || c == '\r' || c == FFieldDelimiter;
  }
  // A NUL at P before the end of the data: raises at P.
  void CheckNul(const char* P);

  char FFieldDelimiter = ',';
  const char* FExpression = nullptr;
  const char* FEnd = nullptr;
  const char* FPtr = nullptr;
  const char* FTokenPtr = nullptr;
  const char* FStringPtr = nullptr;
  const char* FLinePtr = nullptr;
  uint8_t FToken = itEnd;
  uint32_t FCurLine = 1;
};

}  // namespace corvane
