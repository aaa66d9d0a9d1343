// TExpressionParser turns expression text into TExpToken trees. It is one
// object with two layers: a lexer over a private zero-terminated copy of the
// text that keeps line and column for messages, and a recursive-descent
// parser with eight precedence levels (ParseExpression1 is a complete
// expression). The SQL statement parser drives the same object through the
// lexer calls and asks for an expression wherever its grammar has one;
// filters use it for filter expressions.
//
// Every parse error raises the engine error ErrorCode (default 11949) with
// the line and column of the offending token and a message ending in
// " in " + ErrorContext; a partly built tree is freed on the way out.
// One thread at a time; the owner keeps the parser for its statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/expression/custom_function_info.h"
#include "engine/expression/exp_token.h"
#include "engine/expression/exp_token_tree.h"
#include "engine/expression/exp_token_types.h"
#include "engine/expression/expression_error_context.h"

namespace corvane {

class TExpressionParser;

// The statement that owns a parser: it registers "?" parameters and parses
// sub-selects. Filters own their parser without one.
class TExpressionParserHost {
 public:
  virtual ~TExpressionParserHost() = default;
  // The n-th "?" of the text is the n-th call. The tree owns Token.
  virtual void AddConstantParameter(TExpToken* Token) = 0;
  // A new sub-query of OuterQuery (the parser's ObjectContext), owned by it,
  // wanting a live result, of sub-select type.
  virtual void* NewSubSelectQuery(void* OuterQuery) = 0;
  // Parses the query starting at the parser's current token (SELECT) into
  // SubQuery while ObjectContext is SubQuery; returns its statement text.
  virtual std::string ParseSubSelectQuery(TExpressionParser& Parser, void* SubQuery) = 0;
};

class TExpressionParser : public TExpressionErrorContext {
 public:
  // Token kinds; any other kind is the single character itself.
  static constexpr int kEndOfText = 0;
  static constexpr int kIdentifier = 1;
  static constexpr int kBracketedName = 2;
  static constexpr int kStringLiteral = 3;
  static constexpr int kQuotedName = 4;
  static constexpr int kCharacterCode = 5;
  static constexpr int kIntegerNumber = 6;
  static constexpr int kDecimalNumber = 7;
  // Deepest tree the parser builds (nesting plus chained operators); deeper
  // text raises the invalid-expression error instead of exhausting the stack.
  static constexpr int32_t kMaxExpressionDepth = 512;

  explicit TExpressionParser(TExpressionParserHost* Owner = nullptr);

  // Copies the text up to its terminator and resets every position; the
  // caller then calls NextToken once to load the first token.
  void SetExpression(const char* ExpressionBuffer, int32_t LineOffset = 1, int32_t ColumnOffset = 1);
  int NextToken();
  int Token() const { return FToken; }

  std::string TokenLiteralString() const;      // current token as written
  std::string SaveTokenLiteralString() const;  // saved token start to scan position
  std::string TokenAsString() const;           // unquoted value of the current token
  bool TokenIsSymbol() const;
  bool TokenIsString() const { return FToken == kStringLiteral; }
  // A plain identifier equal to Value ignoring case (how keywords are read).
  bool CheckTokenSymbol(const char* Value) const;
  bool CheckTokenString(const char* Value) const;
  bool CheckToken(char Value) const { return FToken == uint8_t(Value); }
  void ErrorIfNotToken(char Value);
  void ErrorIfNotSkipToken(char Value);
  bool SkipToken(char Value);
  void ErrorIfNotSymbol(const char* Keyword);

  void MarkStatement() { FStatementPtr = FTokenPtr; }
  void MarkExpression() { FExpressionPtr = FTokenPtr; }
  std::string StatementAsString() const;   // statement mark to end of previous token
  std::string ExpressionAsString() const;  // the same from the expression mark, no CR/LF
  void MarkSaveToken();

  // New node with the saved token's text, line and column and ObjectContext.
  TExpTokenTreePtr GetNewExpToken() const;

  [[noreturn]] void ExpectedTokenError(char Missing) const;
  [[noreturn]] void ExpectedExpressionError(const std::string& Phrase, bool AtSavedToken) const;
  [[noreturn]] void InvalidExpressionError(bool AtSavedToken) const;

  // Reads a type name into FieldToken's DataType and SubType; a length,
  // precision or scale becomes argument 1 (and 2). False when the word is
  // not a type and IgnoreMissing is set.
  bool ParseDataTypeExpression(TExpToken* FieldToken, TParseOptions ParseOptions, bool IgnoreMissing);

  TExpTokenTreePtr ParseExpression1(TParseOptions o);  // OR
  TExpTokenTreePtr ParseExpression2(TParseOptions o);  // AND
  TExpTokenTreePtr ParseExpression3(TParseOptions o);  // NOT
  // Left-associative chain of Operand joined by the boolean Word.
  TExpTokenTreePtr ParseBooleanChain(TParseOptions o, const char* Word, TExpOperator Operator,
                                     TExpTokenTreePtr (TExpressionParser::*Operand)(TParseOptions));
  TExpTokenTreePtr ParseExpression4(TParseOptions o);  // comparisons, predicates
  TExpTokenTreePtr ParseExpression5(TParseOptions o);  // + - ||
  TExpTokenTreePtr ParseExpression6(TParseOptions o);  // * / MOD
  TExpTokenTreePtr ParseExpression7(TParseOptions o);  // unary sign
  TExpTokenTreePtr ParseExpression8(TParseOptions o);  // primaries

  const char* Expression() const { return FExpression.c_str(); }
  int32_t CurLine() const { return FCurLine; }
  int32_t CurColumn() const;
  int32_t CurSaveTokenLine() const { return FCurSaveTokenLine; }
  int32_t CurSaveTokenColumn() const;
  void* ObjectContext() const { return FObjectContext; }
  void SetObjectContext(void* v) { FObjectContext = v; }
  TExpressionParserHost* Owner() const { return FOwner; }

  // Custom functions known to expressions (none without a lookup).
  void SetCustomFunctionLookup(void* ClientData, pCustomFunctionLookup Lookup) {
    FFunctionClientData = ClientData;
    FFunctionLookup = Lookup;
  }
  // Extension removed from a qualifying table name ("t.dat".x is t.x).
  void SetTableFileExtension(const std::string& v) { FTableFileExtension = v; }

 private:
  struct TFunctionEntry;

  char At(size_t p) const { return FExpression.c_str()[p]; }
  void NewLine(size_t next_line_start);
  int ScanToken(size_t p);
  bool IsAllFieldsToken(const TExpToken& t) const;
  void RejectAllFieldsOperand(const TExpToken& left);

  TExpTokenTreePtr ParseComparison(TExpTokenTreePtr left, TParseOptions o);
  TExpTokenTreePtr ParsePredicate(TExpTokenTreePtr left, TParseOptions o);
  TExpTokenTreePtr ParseSubSelect(TExpTokenTreePtr node);
  TExpTokenTreePtr ParseIdentifier(TParseOptions o);
  TExpTokenTreePtr ParseColumnName(TParseOptions o);
  TExpTokenTreePtr ParseCustomFunction(const TCustomFunctionInfo& info, TParseOptions o);
  TExpTokenTreePtr ParseFunction(const TFunctionEntry& f, TParseOptions o);
  TExpTokenTreePtr ParseCase(TExpTokenTreePtr node, TParseOptions o);
  void ExpectKeywordOrComma(const char* Keyword, const char* Phrase);
  static const TFunctionEntry* FindFunction(const std::string& Name);

  friend class TParseDepthCharge;

  TExpressionParserHost* FOwner;
  int32_t FDepth = 0;  // nesting and operator chains on the current path
  void* FObjectContext = nullptr;
  std::string FExpression;  // private copy; c_str() supplies the terminator
  size_t FPtr = 0;
  size_t FTokenPtr = 0;
  size_t FSaveTokenPtr = 0;
  int FToken = kEndOfText;
  size_t FStringPtr = 0;
  size_t FStatementPtr = 0;
  size_t FExpressionPtr = 0;
  size_t FLastPtr = 0;
  int32_t FCurLine = 1;
  size_t FLinePtr = 0;
  int32_t FCurSaveTokenLine = 1;
  size_t FSaveLinePtr = 0;
  int32_t FColumnOffset = 1;
  int32_t FSaveColumnOffset = 1;  // column offset of the saved token's line
  void* FFunctionClientData = nullptr;
  pCustomFunctionLookup FFunctionLookup = nullptr;
  std::string FTableFileExtension = ".dat";
};

// Appends Child to Node's arguments; Node owns it from then on.
void AppendArgument(TExpToken& Node, TExpTokenTreePtr Child);

}  // namespace corvane
