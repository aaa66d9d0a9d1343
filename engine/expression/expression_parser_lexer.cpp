// Lexer, marks and error raisers of TExpressionParser.
#include <strings.h>

#include <cstring>

#include "engine/expression/expression_parser.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/sql_text.h"

namespace corvane {
namespace {

// Takes an unsigned byte so that 128 to 254 can count as letters; with a signed char those bytes
// would be negative and fail the range test. Byte 255 is left out.
bool IsIdentStart(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 128 && c <= 254);
}
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// '!', '$' and '@' may continue a name but not start one: a$1 is one identifier, while $1 gives
// the one-byte token '$' and then the integer 1.
bool IsIdentChar(uint8_t c) { return IsIdentStart(c) || IsDigit(c) || c == '!' || c == '$' || c == '@'; }
bool IsExponent(char c) { return c == 'E' || c == 'e'; }

}  // namespace

TExpressionParser::TExpressionParser(TExpressionParserHost* Owner) : FOwner(Owner) {}

// Positions are byte offsets into the parser's own copy of the text, so the caller's buffer may go
// away afterwards. A null buffer becomes an empty text. No token is read here: FToken stays
// kEndOfText until NextToken is called.
void TExpressionParser::SetExpression(const char* ExpressionBuffer, int32_t LineOffset,
                                      int32_t ColumnOffset) {
  FExpression.assign(ExpressionBuffer ? ExpressionBuffer : "");
  FPtr = FTokenPtr = FSaveTokenPtr = FStringPtr = FLastPtr = FLinePtr = FSaveLinePtr = 0;
  FStatementPtr = FExpressionPtr = 0;
  FToken = kEndOfText;
  // The offsets let errors be reported in the coordinates of a larger text. With ColumnOffset 5, a
  // token at byte 3 of the first line is reported at column 8.
  FCurLine = FCurSaveTokenLine = LineOffset;
  FColumnOffset = FSaveColumnOffset = ColumnOffset;
}

// The starting column offset holds for the first line alone; after a break, columns count from 1.
// The caller passes the byte after the whole break, so a CR LF pair must be skipped before this
// call.
void TExpressionParser::NewLine(size_t next_line_start) {
  ++FCurLine;
  FLinePtr = next_line_start;
  FColumnOffset = 1;
}

int TExpressionParser::NextToken() {
  // Keeps the end of the token being left. StatementAsString and ExpressionAsString cut their text
  // here, which leaves out the current token and the blanks before it.
  FLastPtr = FPtr;
  size_t p = FPtr;
  for (;;) {
    // Without the unsigned cast, bytes above 127 could be negative and pass the c <= 32 test
    // below, so letters would be skipped as blanks.
    const uint8_t c = uint8_t(At(p));
    if (c == 0) break;
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line, and so does a lone CR or LF.
      p += (c == '\r' && At(p + 1) == '\n') ? 2 : 1;
      NewLine(p);
    } else if (c <= 32) {
      ++p;
    } else if (c == '-' && At(p + 1) == '-') {
      // Stops in front of the line break without consuming it, so the outer loop still sees the
      // break and counts the line.
      p += 2;
      while (At(p) && At(p) != '\r' && At(p) != '\n') ++p;
    } else if (c == '/' && At(p + 1) == '*') {
      p += 2;
      for (;;) {
        const char d = At(p);
        if (d == 0) {
          // The token start moves to the end of the text before the error is raised, because
          // ExpectedTokenError reads the byte there: a zero selects the "Missing /" wording and
          // places the error at the end.
          FTokenPtr = FPtr = FStringPtr = p;
          FToken = kEndOfText;
          ExpectedTokenError('/');
        }
        if (d == '*' && At(p + 1) == '/') {
          p += 2;
          break;
        }
        if (d == '\r' || d == '\n') {
          // Breaks inside a comment must be counted too, or every later token would report a line
          // number that is too low.
          p += (d == '\r' && At(p + 1) == '\n') ? 2 : 1;
          NewLine(p);
        } else {
          ++p;
        }
      }
    } else {
      break;
    }
  }
  // Set before ScanToken runs, which works from p and moves FTokenPtr itself only when a quoted
  // token is not closed.
  FTokenPtr = p;
  FToken = ScanToken(p);
  return FToken;
}

// Expects p on the first byte of a token, leaves FPtr one past its last byte and returns its kind.
// NextToken has already removed blanks and comments.
int TExpressionParser::ScanToken(size_t p) {
  const uint8_t c = uint8_t(At(p));
  if (c == 0) {
    // FPtr does not move past the end, so further NextToken calls keep returning kEndOfText.
    FPtr = p;
    return kEndOfText;
  }
  if (IsIdentStart(c)) {
    while (IsIdentChar(uint8_t(At(p)))) ++p;
    FPtr = p;
    return kIdentifier;
  }
  // The digits are optional here: a bare # also yields kCharacterCode, and the size of the number
  // is not looked at.
  if (c == '#') {
    ++p;
    while (IsDigit(uint8_t(At(p)))) ++p;
    FPtr = p;
    return kCharacterCode;
  }
  if (c == '\'' || c == '"' || c == '[') {
    const char close = c == '[' ? ']' : char(c);
    ++p;
    for (;;) {
      const char d = At(p);
      // Quoted tokens may not cross a line break. Moving the token start onto the break makes the
      // message say that the closing character is missing, at the place where it was expected.
      if (d == 0 || d == '\r' || d == '\n') {
        FTokenPtr = FPtr = FStringPtr = p;
        FToken = kEndOfText;
        ExpectedTokenError(close);
      }
      ++p;
      if (d == close) {
        // In 'it''s' the second quote is followed by another, so both are passed and scanning goes
        // on to the last one. Brackets have no such rule: the first ] closes the name.
        if (close != ']' && At(p) == close) {
          ++p;  // a doubled quote stands for one
          continue;
        }
        break;
      }
    }
    // TokenAsString depends on FStringPtr being one past the closing delimiter.
    FStringPtr = FPtr = p;
    return c == '\'' ? kStringLiteral : c == '"' ? kQuotedName : kBracketedName;
  }
  // A point starts a number when a digit follows; otherwise it falls through to the one-byte
  // tokens, as in Table.Column.
  if (IsDigit(c) || (c == '.' && IsDigit(uint8_t(At(p + 1))))) {
    bool decimal = c == '.';
    // A number that began with its point takes no second one: .5.3 is read as .5 and then .3.
    const bool point_allowed = !decimal;
    if (decimal) ++p;
    while (IsDigit(uint8_t(At(p)))) ++p;
    // 12 stays an integer, while 12.5 and 1E3 go on into the decimal loop.
    if (!decimal && (At(p) == '.' || IsExponent(At(p)))) decimal = true;
    if (decimal) {
      for (;;) {
        const char d = At(p);
        if (IsDigit(uint8_t(d)) || IsExponent(d) || (d == '.' && point_allowed)) {
          ++p;
        } else if ((d == '+' || d == '-') && IsExponent(At(p - 1))) {
          ++p;
        } else {
          break;
        }
      }
    }
    FPtr = p;
    return decimal ? kDecimalNumber : kIntegerNumber;
  }
  // Any other byte is its own token kind. Operators of two characters are not joined here: <=
  // arrives as '<' and then '='.
  FPtr = p + 1;
  return c;
}

std::string TExpressionParser::TokenLiteralString() const {
  return FExpression.substr(FTokenPtr, FPtr - FTokenPtr);
}

// Runs from the marked token to the end of the current one, so it can span several tokens. With
// the mark at 4 and the current token ending at 9 it returns five bytes.
std::string TExpressionParser::SaveTokenLiteralString() const {
  if (FPtr < FSaveTokenPtr) return std::string();
  return FExpression.substr(FSaveTokenPtr, FPtr - FSaveTokenPtr);
}

std::string TExpressionParser::TokenAsString() const {
  switch (FToken) {
    case kBracketedName:
    case kStringLiteral:
    case kQuotedName: {
      // Cuts one delimiter at each end. For 'ab' starting at byte 10, FStringPtr is 14 and the
      // length is 14 - 10 - 2 = 2; for '' the length is 0.
      const std::string inner = FExpression.substr(FTokenPtr + 1, FStringPtr - FTokenPtr - 2);
      return UnquoteText(FToken == kStringLiteral ? '\'' : ' ', inner);
    }
    default:
      return UnquoteText(' ', TokenLiteralString());
  }
}

bool TExpressionParser::TokenIsSymbol() const {
  return FToken == kIdentifier || FToken == kBracketedName || FToken == kQuotedName;
}

// Keywords match bare identifiers only, so a quoted or bracketed name can be spelled like a
// keyword. The length test is needed because strncasecmp compares just n bytes: the token IN would
// otherwise match INNER.
bool TExpressionParser::CheckTokenSymbol(const char* Value) const {
  if (FToken != kIdentifier) return false;
  const size_t n = FPtr - FTokenPtr;
  return strlen(Value) == n && strncasecmp(FExpression.c_str() + FTokenPtr, Value, n) == 0;
}

bool TExpressionParser::CheckTokenString(const char* Value) const {
  return FToken == kStringLiteral && strcasecmp(TokenAsString().c_str(), Value) == 0;
}

void TExpressionParser::ErrorIfNotToken(char Value) {
  if (!CheckToken(Value)) ExpectedTokenError(Value);
}

// Checks before advancing, so on failure the error still describes the offending token.
void TExpressionParser::ErrorIfNotSkipToken(char Value) {
  ErrorIfNotToken(Value);
  NextToken();
}

// For optional tokens: on false nothing has been consumed and the caller can try another.
bool TExpressionParser::SkipToken(char Value) {
  if (!CheckToken(Value)) return false;
  NextToken();
  return true;
}

// Does not advance; the keyword is still the current token afterwards.
void TExpressionParser::ErrorIfNotSymbol(const char* Keyword) {
  if (!CheckTokenSymbol(Keyword)) ExpectedExpressionError(Keyword, false);
}

std::string TExpressionParser::StatementAsString() const {
  // The mark can lie past the last finished token when nothing has been read since it was set;
  // substr would then get a huge wrapped length.
  if (FLastPtr < FStatementPtr) return std::string();
  return FExpression.substr(FStatementPtr, FLastPtr - FStatementPtr);
}

std::string TExpressionParser::ExpressionAsString() const {
  if (FLastPtr < FExpressionPtr) return std::string();
  std::string text = FExpression.substr(FExpressionPtr, FLastPtr - FExpressionPtr);
  // Breaks are dropped without putting a blank in their place: "a +", CR LF, "b" gives "a +b".
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

// Line, line start and column offset are saved with the position because NewLine overwrites them;
// a saved token on an earlier line could not be given its column otherwise.
void TExpressionParser::MarkSaveToken() {
  FSaveTokenPtr = FTokenPtr;
  FCurSaveTokenLine = FCurLine;
  FSaveLinePtr = FLinePtr;
  FSaveColumnOffset = FColumnOffset;
}

// With the line starting at byte 20, the token at 23 and an offset of 1, the column is 4.
int32_t TExpressionParser::CurColumn() const {
  return int32_t(FTokenPtr - FLinePtr) + FColumnOffset;
}

int32_t TExpressionParser::CurSaveTokenColumn() const {
  return int32_t(FSaveTokenPtr - FSaveLinePtr) + FSaveColumnOffset;
}

// Literal and position come from the saved token, so MarkSaveToken must have been called at the
// start of the construct. The caller owns the result.
TExpTokenTreePtr TExpressionParser::GetNewExpToken() const {
  TExpTokenTreePtr token(new TExpToken);
  token->SetTokenLiteral(SaveTokenLiteralString());
  token->SetLine(FCurSaveTokenLine);
  token->SetColumn(CurSaveTokenColumn());
  token->SetSourceObject(FObjectContext);
  return token;
}

void TExpressionParser::ExpectedTokenError(char Missing) const {
  const char at = At(FTokenPtr);
  const std::string missing(1, Missing);
  // An empty token start, at the end of the text or on a break, has nothing to quote, so the
  // message says "Missing" instead of naming what was found.
  if (at == 0 || at == '\r' || at == '\n')
    RaiseAt(FCurLine, CurColumn(), "Missing " + missing + " in " + FErrorContext);
  RaiseAt(FCurLine, CurColumn(),
          "Expected " + missing + " but instead found " + TokenLiteralString() + " in " + FErrorContext);
}

void TExpressionParser::ExpectedExpressionError(const std::string& Phrase, bool AtSavedToken) const {
  const size_t start = AtSavedToken ? FSaveTokenPtr : FTokenPtr;
  const int32_t line = AtSavedToken ? FCurSaveTokenLine : FCurLine;
  const int32_t column = AtSavedToken ? CurSaveTokenColumn() : CurColumn();
  if (At(start) == 0) RaiseAt(line, column, "Missing " + Phrase + " in " + FErrorContext);
  const std::string text = AtSavedToken ? SaveTokenLiteralString() : TokenLiteralString();
  RaiseAt(line, column, "Expected " + Phrase + " but instead found " + text + " in " + FErrorContext);
}

void TExpressionParser::InvalidExpressionError(bool AtSavedToken) const {
  const std::string text = AtSavedToken ? SaveTokenLiteralString() : TokenLiteralString();
  RaiseAt(AtSavedToken ? FCurSaveTokenLine : FCurLine, AtSavedToken ? CurSaveTokenColumn() : CurColumn(),
          "Invalid expression " + text + " found " + " in " + FErrorContext);
}

}  // namespace corvane
