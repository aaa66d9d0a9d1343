/*
 * Cuts a zero-terminated text into tokens on demand and turns the current token into a value or an
 * error message. SetExpression places the pointers, NextToken moves them, and the token and error
 * methods read the span from FTokenPtr to FPtr that the last scan left. Line ends are plain tokens
 * here: the caller has to call IncLine after an LF, or the line and column in later errors are
 * wrong.
 */
#include "engine/cursor/delimited_text_parser.h"

#include <strings.h>

#include "engine/storage/error_catalogue.h"

namespace corvane {

TImportParser::TImportParser() {
  SetErrorCode(CORVANE_IMPORTERROR);
  SetErrorContext("import data");
}

// The text is borrowed, not copied, so Buffer must stay in place and unchanged while tokens are
// read. FEnd points at the closing 0 byte, which lets a NUL inside the data be told from the end.
void TImportParser::SetExpression(const char* Buffer, size_t Length, uint32_t FirstLine) {
  FExpression = FPtr = FTokenPtr = FStringPtr = FLinePtr = Buffer;
  FEnd = Buffer + Length;
  FCurLine = FirstLine;
  FToken = itEnd;
}

void TImportParser::SkipBlanks() {
  while (*FPtr == ' ') ++FPtr;
}

void TImportParser::IncLine() {
  ++FCurLine;
  FLinePtr = FPtr;
}

// Makes the NUL itself the current token before raising, so the column points at it and
// TokenLiteralString can name it. At FEnd it returns and the caller goes on.
void TImportParser::CheckNul(const char* P) {
  if (P < FEnd) {
    FTokenPtr = P;
    FPtr = P + 1;
    FToken = itEnd;
    InvalidExpressionError();
  }
}

uint8_t TImportParser::NextToken() {
  SkipBlanks();
  FTokenPtr = FPtr;
  const char c = *FPtr;
  if (c == '\'' || c == '"') {
    const char* p = FPtr + 1;
    for (;;) {
      const char ch = *p;
      if (ch == 0) CheckNul(p);
      if (ch == 0 || ch == '\r' || ch == '\n') {
        // FTokenPtr still marks the opening quote, so the error gives that column and quotes the
        // text up to the line end.
        FPtr = p;
        ExpectedTokenError(c);
      }
      if (ch == c) {
        if (p[1] == c) {
          p += 2;
          continue;
        }
        FStringPtr = FPtr = p + 1;
        return FToken = (c == '\'' ? itSingleQuoted : itDoubleQuoted);
      }
      ++p;
    }
  }
  if (IsStop(c)) {
    if (c == 0) {
      CheckNul(FPtr);
      return FToken = itEnd;
    }
    ++FPtr;
    return FToken = uint8_t(c);
  }
  while (!IsStop(*FPtr)) ++FPtr;
  return FToken = itValue;
}

std::string TImportParser::TokenLiteralString() const {
  if (FToken == itEnd && FTokenPtr < FEnd && *FTokenPtr == 0) return "NUL";
  return std::string(FTokenPtr, size_t(FPtr - FTokenPtr));
}

namespace {

// Text with every doubled Quote read as one.
void CollapseDoubled(std::string& text, char quote) {
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    text[out++] = text[i];
    if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote) ++i;
  }
  text.resize(out);
}

}  // namespace

std::string TImportParser::TokenAsString() const {
  if (FToken == itSingleQuoted || FToken == itDoubleQuoted) {
    // For "a""b" the token spans 6 characters; dropping the outer quotes leaves the 4 of a""b,
    // which collapse to a"b.
    std::string text(FTokenPtr + 1, size_t(FStringPtr - FTokenPtr) - 2);
    CollapseDoubled(text, FToken == itSingleQuoted ? '\'' : '"');
    return text;
  }
  std::string text = TokenLiteralString();
  if (FToken == itValue) {
    CollapseDoubled(text, '"');
    CollapseDoubled(text, '\'');
  }
  return text;
}

bool TImportParser::CheckTokenSymbol(const std::string& Value) const {
  return FToken == itValue && strcasecmp(TokenAsString().c_str(), Value.c_str()) == 0;
}

bool TImportParser::CheckTokenString(const std::string& Value) const {
  return (FToken == itSingleQuoted || FToken == itDoubleQuoted) &&
         strcasecmp(TokenAsString().c_str(), Value.c_str()) == 0;
}

void TImportParser::ExpectedTokenError(char ExpectedToken) const {
  const char at = *FTokenPtr;
  const std::string expected(1, ExpectedToken);
  if (at == 0 || at == '\r' || at == '\n')
    RaiseAt(int32_t(FCurLine), int32_t(CurColumn()), "Missing " + expected + " in " + FErrorContext);
  RaiseAt(int32_t(FCurLine), int32_t(CurColumn()),
          "Expected " + expected + " but instead found " + TokenLiteralString() + " in " + FErrorContext);
}

void TImportParser::ExpectedExpressionError(const std::string& ExpectedExpression) const {
  // A NUL inside the data fails the second test and is reported below as found, not as missing.
  if (*FTokenPtr == 0 && FTokenPtr >= FEnd)
    RaiseAt(int32_t(FCurLine), int32_t(CurColumn()), "Missing " + ExpectedExpression + " in " + FErrorContext);
  RaiseAt(int32_t(FCurLine), int32_t(CurColumn()),
          "Expected " + ExpectedExpression + " but instead found " + TokenLiteralString() + " in " +
              FErrorContext);
}

void TImportParser::InvalidExpressionError() const {
  RaiseAt(int32_t(FCurLine), int32_t(CurColumn()),
          "Invalid expression " + TokenLiteralString() + " found " + " in " + FErrorContext);
}

void TImportParser::InvalidError(const std::string& InvalidMessage) const {
  RaiseAt(int32_t(FCurLine), int32_t(CurColumn()), InvalidMessage + " in " + FErrorContext);
}

}  // namespace corvane
