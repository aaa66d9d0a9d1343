// TSqlStatementParser owns what parsing one SQL text needs: the expression
// parser and verifier, the list of "?" place-holders and the top TDataQuery.
// It is the statement side of the expression parser (it registers
// parameters and parses IN (SELECT ...) sub-queries) and answers the few
// questions a query asks of its statement while parsing: locales (from the
// engine's locale list), the statement's directory and the data-file
// extension. The query statement of the execution layer builds on it and
// answers the directory questions from its directory; on its own it has
// none.
//
// One thread at a time; a parser is used for one statement text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/data_query.h"
#include "engine/expression/expression_parser.h"
#include "engine/expression/expression_verifier.h"

namespace corvane {

class TSqlStatementParser : public TExpressionParserHost {
 public:
  TSqlStatementParser();
  ~TSqlStatementParser() override;
  TSqlStatementParser(const TSqlStatementParser&) = delete;
  TSqlStatementParser& operator=(const TSqlStatementParser&) = delete;

  // Parses SQLText (its first line is line LineOffset, its first column
  // ColumnOffset) into a new top query; any earlier query and parameter
  // list are dropped first. Raises 11949 on malformed text.
  TDataQuery& ParseStatement(const std::string& SQLText, int32_t LineOffset = 1, int32_t ColumnOffset = 1);

  TDataQuery* DataQuery() const { return FDataQuery.get(); }
  TExpressionParser& ExpressionParser() { return FExpressionParser; }
  TExpressionVerifier& ExpressionVerifier() { return FExpressionVerifier; }
  const std::vector<TExpToken*>& ConstantParameters() const { return FConstantParameters; }
  int32_t ParametersCount() const { return int32_t(FConstantParameters.size()); }

  // Name of the statement's database for error messages.
  const std::string& ProperDataDirectoryName() const { return FProperDataDirectoryName; }
  void SetProperDataDirectoryName(const std::string& v) { FProperDataDirectoryName = v; }

  // Questions of the query; the execution layer answers them from its engine.
  virtual bool IsValidLocale(int32_t LocaleID) const;
  // True and LocaleID set when Name (any case) is a locale constant.
  virtual bool ConvertLocaleConstant(const std::string& Name, int32_t& LocaleID) const;
  // Directory of a table named without one ("Memory" for the in-memory one).
  virtual std::string StatementDirectoryName() const { return std::string(); }
  virtual std::string DataFileExtension() const { return ".dat"; }
  // Value of a constant text expression (a string literal, a "#" character
  // code, or "+" of such). Raises through the verifier when it is not one.
  virtual std::string EvaluateConstantText(TExpToken& Expression);

  // End (offset in the parser's text) of the last token consumed. The
  // statement mark stays at the start of the text for this; queries keep
  // their own start offsets.
  size_t ConsumedTextEnd() const { return FExpressionParser.StatementAsString().size(); }
  // Reads the next token; returns the offset at which the consumed one began.
  size_t ConsumeToken();

  // TExpressionParserHost.
  void AddConstantParameter(TExpToken* Token) override;
  void* NewSubSelectQuery(void* OuterQuery) override;
  std::string ParseSubSelectQuery(TExpressionParser& Parser, void* SubQuery) override;

 private:
  TExpressionParser FExpressionParser;
  TExpressionVerifier FExpressionVerifier;
  std::vector<TExpToken*> FConstantParameters;  // nodes of the trees; not owned
  std::unique_ptr<TDataQuery> FDataQuery;
  std::string FProperDataDirectoryName;
};

}  // namespace corvane
