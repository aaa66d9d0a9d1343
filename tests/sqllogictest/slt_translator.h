// TSltTranslator turns the corpus's SQLite-flavoured statements into the
// engine's dialect, through one table of rules, or names why a
// statement cannot be translated without changing what it means. The rules
// only rename forms that mean the same in both dialects; anything without
// such a counterpart is refused with its reason, never passed on as is.
//
// The rules are one table, kSltTranslationRules (slt_translator.cpp): per
// scope (statement, column type, column constraint, table constraint,
// operator, expression, literal, name) the SQLite form, the engine form or
// none, and why.
// PrintSltTranslationRules writes it out.
//
// One thread at a time; one translator per test file, since index names
// are remembered from statement to statement.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace corvane {

struct TSltTranslation {
  bool Translated = false;
  std::string Sql;         // when translated
  std::string SkipReason;  // when not
};

enum TSltRuleScope : uint8_t {
  rsStatement,
  rsColumnType,
  rsColumnConstraint,
  rsTableConstraint,
  rsOperator,
  rsExpression,
  rsLiteral,
  rsName
};

struct TSltTranslationRule {
  TSltRuleScope Scope;
  const char* SqliteForm;  // upper-case words; "(n)" takes an optional parenthesised argument
  const char* EngineForm;  // nullptr: no counterpart, the statement is refused
  const char* Note;
};

// The table, one line per rule.
void PrintSltTranslationRules(std::ostream& Out);

class TSltTranslator {
 public:
  TSltTranslation Translate(const std::string& Sql);

 private:
  std::map<std::string, std::string> FIndexTables;  // upper-cased index name -> table name
  std::set<std::string> FViews;                      // upper-cased names of the views skipped
};

}  // namespace corvane
