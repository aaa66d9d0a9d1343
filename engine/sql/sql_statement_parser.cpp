/*
 * Turns one SQL text into a tree of TDataQuery objects and acts as the host that its own
 * expression parser calls back. ParseStatement drops the previous result, sets up parser and
 * verifier, reads the first token and hands control to the query. Place-holders and IN sub-queries
 * met on the way come back through the host methods. The parameter list only points into the
 * trees, so the two must be dropped together.
 */
#include "engine/sql/sql_statement_parser.h"

#include <strings.h>

#include "engine/expression/exp_engine_functions.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/field_definition.h"

namespace corvane {

TSqlStatementParser::TSqlStatementParser() : FExpressionParser(this), FExpressionVerifier(this) {}

TSqlStatementParser::~TSqlStatementParser() {
  // The parameter nodes belong to the query's trees.
  FConstantParameters.clear();
  // The query was given a pointer to this object, so it goes here, while the parser and verifier
  // still exist.
  FDataQuery.reset();
}

TDataQuery& TSqlStatementParser::ParseStatement(const std::string& SQLText, int32_t LineOffset,
                                                int32_t ColumnOffset) {
  // A reference returned by an earlier call dies here, and the old parameter pointers dangle until
  // the next line clears them.
  FDataQuery.reset();
  FConstantParameters.clear();
  FExpressionParser.SetErrorCode(CORVANE_SQLPARSE);
  FExpressionParser.SetErrorDBName(FProperDataDirectoryName);
  FExpressionParser.SetErrorTableName(std::string());
  FExpressionParser.SetErrorContext("SQL statement");
  FExpressionVerifier.SetErrorCode(CORVANE_SQLPARSE);
  FExpressionVerifier.SetErrorDBName(FProperDataDirectoryName);
  FExpressionVerifier.SetErrorTableName(std::string());
  FExpressionVerifier.SetErrorContext("SQL statement");
  FExpressionParser.SetTableFileExtension(DataFileExtension());
  FExpressionParser.SetCustomFunctionLookup(nullptr, &EngineCustomFunctionLookup);
  FExpressionVerifier.SetCustomFunctionLookup(nullptr, &EngineCustomFunctionLookup);

  FDataQuery = std::make_unique<TDataQuery>(this);
  FExpressionParser.SetObjectContext(FDataQuery.get());
  FExpressionParser.SetExpression(SQLText.c_str(), LineOffset, ColumnOffset);
  FExpressionParser.MarkStatement();  // at the start of the text, for ConsumedTextEnd
  FExpressionParser.NextToken();
  // The first token is already current on entry; nullptr marks a query without an outer one.
  FDataQuery->ParseQuery(nullptr);
  return *FDataQuery;
}

// The length is taken first because NextToken replaces the current token. For "SELECT a" the
// consumed text then ends at 6, and 6 - 6 gives offset 0.
size_t TSqlStatementParser::ConsumeToken() {
  const size_t length = FExpressionParser.TokenLiteralString().size();
  FExpressionParser.NextToken();
  return ConsumedTextEnd() - length;
}

bool TSqlStatementParser::IsValidLocale(int32_t LocaleID) const { return TLocaleList::IsValidLocale(LocaleID); }

bool TSqlStatementParser::ConvertLocaleConstant(const std::string& Name, int32_t& LocaleID) const {
  // "ANSI Standard" is known before the engine has filled its locale list.
  if (strcasecmp(Name.c_str(), "ANSI Standard") == 0) {
    LocaleID = 0;
    return true;
  }
  const TDataEngine* engine = CurrentDataEngine();
  // LocaleID keeps its old value on failure; without an engine no other name is known.
  if (!engine || !engine->LocaleList().IsValidLocaleConstant(Name)) return false;
  LocaleID = engine->LocaleList().ConvertLocaleConstantToID(Name);
  return true;
}

std::string TSqlStatementParser::EvaluateConstantText(TExpToken& Expression) {
  // String constants joined by "+", read left to right without recursion.
  std::string text;
  std::vector<const TExpToken*> pending{&Expression};
  while (!pending.empty()) {
    const TExpToken* t = pending.back();
    pending.pop_back();
    if (t->TokenType() == etBINARY && t->TokenOperator() == eoADD && t->LeftExpToken() && t->RightExpToken()) {
      // The right side is pushed first so that the left is popped first: 'a' + 'b' + 'c' yields
      // abc.
      pending.push_back(t->RightExpToken());
      pending.push_back(t->LeftExpToken());
    } else if (t->TokenType() == etCONST && t->DataType() == dtString) {
      if (!t->IsNull()) text += t->StringValue();
    } else {
      FExpressionVerifier.ExpectedExpressionError(t, "String");
    }
  }
  return text;
}

void TSqlStatementParser::AddConstantParameter(TExpToken* Token) { FConstantParameters.push_back(Token); }

void* TSqlStatementParser::NewSubSelectQuery(void* OuterQuery) {
  auto query = std::make_unique<TDataQuery>(this);
  query->FWantLiveResult = true;
  query->FSubSelectType = TSubSelectType::stSubSelect;
  // The outer query takes ownership. ParseSubSelectQuery casts the void* back, so it must point to
  // the TDataQuery itself.
  return static_cast<TDataQuery*>(OuterQuery)->AddSubQuery(std::move(query));
}

std::string TSqlStatementParser::ParseSubSelectQuery(TExpressionParser& Parser, void* SubQuery) {
  (void)Parser;
  TDataQuery* query = static_cast<TDataQuery*>(SubQuery);
  query->ParseQuery(query->FParentQuery);
  return query->FStatementText;
}

}  // namespace corvane
