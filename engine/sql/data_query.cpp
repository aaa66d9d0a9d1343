// TDataQuery: construction, statement dispatch, end of statement and the
// keyword helpers shared by the statement and clause parsers.
#include "engine/sql/data_query.h"

#include <algorithm>
#include <cctype>

#include "engine/sql/sql_statement_parser.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/locale_compare.h"

namespace corvane {
namespace {

// One row pairs a statement type's display name with the right it needs, so both lookups below
// read the same entry. Rows are found by position, so their order must match the TQueryType
// numbers: DROP TABLE is type 14 and sits at index 14, with right 6. A type inserted in the enum
// without a row at the same place would shift the names and rights of those after it.
struct TQueryTypeInfo {
  const char* Name;
  int Right;  // -1: none
};

// Indexed by query type.
constexpr TQueryTypeInfo kQueryTypes[] = {
    {"UNKNOWN", -1},        {"SELECT", 0},          {"INSERT", 1},         {"UPDATE", 2},
    {"DELETE", 3},          {"CREATE TABLE", 4},    {"ALTER TABLE", 5},    {"EMPTY TABLE", 3},
    {"OPTIMIZE TABLE", 8},  {"EXPORT TABLE", 0},    {"IMPORT TABLE", 1},   {"VERIFY TABLE", 8},
    {"REPAIR TABLE", 8},    {"UPGRADE TABLE", 8},   {"DROP TABLE", 6},     {"RENAME TABLE", 7},
    {"CREATE INDEX", 4},    {"DROP INDEX", 6},      {"START TRANSACTION", -1}, {"ROLLBACK", -1},
    {"COMMIT", -1},         {"BACKUP", 9},          {"RESTORE", 10},
};
// Derived from the table, so the bounds checks below follow it when rows are added; now 23, for
// types 0 to 22.
constexpr size_t kQueryTypeCount = sizeof(kQueryTypes) / sizeof(kQueryTypes[0]);

// Deepest chain of queries inside queries (sub-selects, INSERT ... SELECT).
constexpr int kMaxQueryNesting = 64;

}  // namespace

const char* QueryTypeName(uint8_t QueryType) {
  return QueryType < kQueryTypeCount ? kQueryTypes[QueryType].Name : "UNKNOWN";
}

// A number past the table gives the same -1 as a statement that needs no right, such as COMMIT, so
// the result alone doesn't tell the two apart.
int QueryTypeRight(uint8_t QueryType) {
  return QueryType < kQueryTypeCount ? kQueryTypes[QueryType].Right : -1;
}

// Owner is kept as a plain pointer and dereferenced unchecked by Parser and Verifier, so it must
// not be null and must outlive the parsing.
TDataQuery::TDataQuery(TSqlStatementParser* Owner) : FQueryStatement(Owner) {}

TDataQuery::~TDataQuery() = default;

// The list owns the query through a unique_ptr, so the returned pointer stays valid when the
// vector grows. NewSubQuery must not be null.
TDataQuery* TDataQuery::AddSubQuery(std::unique_ptr<TDataQuery> NewSubQuery) {
  NewSubQuery->FParentQuery = this;
  FSubQueries.push_back(std::move(NewSubQuery));
  return FSubQueries.back().get();
}

TDataQuery* TDataQuery::AddMergeQuery(std::unique_ptr<TDataQuery> NewMergeQuery) {
  NewMergeQuery->FParentQuery = this;
  FMergeQueries.push_back(std::move(NewMergeQuery));
  return FMergeQueries.back().get();
}

// The parser belongs to the owner, so queries with the same owner share one token position, and a
// nested query moves it on for its enclosing query too.
TExpressionParser& TDataQuery::Parser() const { return FQueryStatement->ExpressionParser(); }

TExpressionVerifier& TDataQuery::Verifier() const { return FQueryStatement->ExpressionVerifier(); }

TDataQuery& TDataQuery::TopQuery() {
  TDataQuery* q = this;
  while (q->FParentQuery) q = q->FParentQuery;
  return *q;
}

bool TDataQuery::IsSymbol(const char* Keyword) const { return Parser().CheckTokenSymbol(Keyword); }

void TDataQuery::RequireSymbol(const char* Keyword) {
  Parser().ErrorIfNotSymbol(Keyword);
  Parser().NextToken();
}

// Parser and verifier get the same text, so errors from either name the statement, for example
// "DROP TABLE SQL statement".
void TDataQuery::SetErrorContext(const std::string& Keywords) {
  std::string context;
  for (char c : Keywords)
    if (c != '\r' && c != '\n') context += c;
  LocaleUpperText(0, context);
  context += " SQL statement";
  Parser().SetErrorContext(context);
  Verifier().SetErrorContext(context);
}

void TDataQuery::GeneralError(const std::string& Message, int32_t Line, int32_t Column) const {
  Verifier().GeneralError(Message, Line, Column);
}

void TDataQuery::ParseQuery(TDataQuery* CallingQuery) {
  if (FIsOpen) return;
  FParentQuery = CallingQuery;
  TExpressionParser& p = Parser();
  int nesting = 0;
  // Counts the enclosing queries. A top query has 0 and the 64th in a chain has 63, which passes;
  // the 65th has 64 and is refused. This bounds the recursion that deeply nested text could cause.
  for (const TDataQuery* q = CallingQuery; q; q = q->FParentQuery) ++nesting;
  if (nesting >= kMaxQueryNesting)
    GeneralError("Maximum number of nested queries (" + std::to_string(kMaxQueryNesting) + ") exceeded",
                 p.CurLine(), p.CurColumn());

  // Only a SELECT may follow an opening parenthesis. FTextStart is set later, at the keyword, so
  // the statement text starts after the parenthesis.
  if (p.CheckToken('(')) {
    p.NextToken();
    FUsingParentheses = true;
    if (!IsSymbol("SELECT")) p.ExpectedExpressionError("SELECT", false);
  }
  p.MarkExpression();
  // The statement's own start: the first keyword, read here.
  auto second = [&](const char* Keyword) { p.ErrorIfNotSymbol(Keyword); };
  std::string first = p.TokenLiteralString();
  // The cast is needed because toupper is undefined for negative char values, which bytes above
  // 127 can be.
  for (char& c : first) c = char(std::toupper(static_cast<unsigned char>(c)));
  // A token that isn't an identifier, such as a quoted 'SELECT', must not match a keyword; empty
  // text matches none and ends in the error below.
  if (p.Token() != TExpressionParser::kIdentifier) first.clear();

  static const struct {
    const char* Keyword;
    const char* Second;  // required second keyword, or nullptr
    TQueryType Type;
  } kSimple[] = {
      {"SELECT", nullptr, qtSelect},          {"INSERT", nullptr, qtInsert},
      {"UPDATE", nullptr, qtUpdate},          {"DELETE", nullptr, qtDelete},
      {"ALTER", "TABLE", qtAlterTable},       {"EMPTY", "TABLE", qtEmptyTable},
      {"OPTIMIZE", "TABLE", qtOptimizeTable}, {"EXPORT", "TABLE", qtExportTable},
      {"IMPORT", "TABLE", qtImportTable},     {"VERIFY", "TABLE", qtVerifyTable},
      {"REPAIR", "TABLE", qtRepairTable},     {"UPGRADE", "TABLE", qtUpgradeTable},
      {"RENAME", "TABLE", qtRenameTable},     {"START", "TRANSACTION", qtStartTransaction},
      {"ROLLBACK", nullptr, qtRollback},      {"COMMIT", nullptr, qtCommit},
  };
  bool known = false;
  for (const auto& s : kSimple) {
    if (first != s.Keyword) continue;
    known = true;
    FTextStart = FQueryStatement->ConsumeToken();
    FQueryType = s.Type;
    // Checks the second keyword but leaves it current; the shared NextToken below steps past it
    // for the two-word statements.
    if (s.Second) second(s.Second);
    break;
  }
  if (!known && first == "CREATE") {
    known = true;
    FTextStart = FQueryStatement->ConsumeToken();
    if (IsSymbol("TABLE")) {
      FQueryType = qtCreateTable;
    } else if (IsSymbol("INDEX")) {
      FQueryType = qtCreateIndex;
    } else if (IsSymbol("UNIQUE")) {
      FQueryType = qtCreateIndex;
      // Only UNIQUE or NOCASE has been checked here, so ParseCreateIndex starts at the word after
      // it.
      FUniqueIndex = true;
    } else if (IsSymbol("NOCASE")) {
      FQueryType = qtCreateIndex;
      FNoCaseIndex = true;
    } else {
      p.ExpectedExpressionError("TABLE, INDEX, UNIQUE, or NOCASE", false);
    }
  } else if (!known && first == "DROP") {
    known = true;
    FTextStart = FQueryStatement->ConsumeToken();
    if (IsSymbol("TABLE")) {
      FQueryType = qtDropTable;
    } else if (IsSymbol("INDEX")) {
      FQueryType = qtDropIndex;
    } else {
      p.ExpectedExpressionError("TABLE or INDEX", false);
    }
  }
  if (!known)
    p.ExpectedExpressionError(
        "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, IMPORT, "
        "VERIFY, REPAIR, UPGRADE, START, ROLLBACK, or COMMIT",
        false);
  // A one-word statement has consumed its keyword; others read the second now.
  if (FQueryType != qtSelect && FQueryType != qtInsert && FQueryType != qtUpdate &&
      FQueryType != qtDelete && FQueryType != qtRollback && FQueryType != qtCommit)
    p.NextToken();
  // Must be read before the clause parser runs, while only the leading keywords are consumed;
  // otherwise the error context would take in later parts of the statement.
  const size_t keywords_end = FQueryStatement->ConsumedTextEnd();
  SetErrorContext(std::string(p.Expression() + FTextStart, keywords_end - FTextStart));

  switch (FQueryType) {
    case qtSelect: ParseSelect(); break;
    case qtInsert: ParseInsert(); break;
    case qtUpdate: ParseUpdate(); break;
    case qtDelete: ParseDelete(); break;
    case qtCreateTable: ParseCreateTable(); break;
    case qtCreateIndex: ParseCreateIndex(); break;
    case qtAlterTable: ParseAlterTable(); break;
    case qtExportTable: ParseExportImport(true); break;
    case qtImportTable: ParseExportImport(false); break;
    case qtOptimizeTable: ParseOptimizeTable(); break;
    case qtRenameTable: ParseRenameTable(); break;
    case qtDropIndex: ParseDropIndex(); break;
    case qtStartTransaction: ParseStartTransaction(); break;
    case qtRollback:
    case qtCommit: ParseCommitWork(); break;
    // Takes EMPTY, VERIFY, REPAIR, UPGRADE and DROP TABLE, which share one parser.
    default: ParseTableMaintenance(); break;
  }
  // A nested query is followed by the rest of its enclosing statement, so only the top query may
  // demand the end of the text.
  if (IsTopQuery()) ParseEndOfStatement();
  const size_t end = FQueryStatement->ConsumedTextEnd();
  FStatementText.assign(p.Expression() + FTextStart, end > FTextStart ? end - FTextStart : 0);
}

void TDataQuery::ParseEndOfStatement() {
  TExpressionParser& p = Parser();
  // One statement per text: what follows its ";" must be blank, so that a
  // second statement is refused rather than silently left unrun.
  p.SkipToken(';');
  if (p.Token() != TExpressionParser::kEndOfText) p.ExpectedExpressionError("end of statement", false);
}

std::string TDataQuery::LoggableStatementText() const {
  static const std::string kMask = "'********'";
  std::vector<TTextRange> ranges;
  // Walks nested queries with an explicit stack, because their passwords also lie inside this
  // statement's text.
  std::vector<const TDataQuery*> pending{this};
  while (!pending.empty()) {
    const TDataQuery* q = pending.back();
    pending.pop_back();
    ranges.insert(ranges.end(), q->FPasswordRanges.begin(), q->FPasswordRanges.end());
    for (const auto& s : q->FSubQueries) pending.push_back(s.get());
    for (const auto& m : q->FMergeQueries) pending.push_back(m.get());
  }
  // Replacing from the last range back keeps earlier offsets valid. With passwords at 20 and 50,
  // masking 50 first leaves 20 in place even if the mask differs in length from the literal.
  std::sort(ranges.begin(), ranges.end(), [](const TTextRange& a, const TTextRange& b) { return a.Start > b.Start; });
  std::string text = FStatementText;
  for (const TTextRange& r : ranges) {
    // Range starts are compared as offsets into the parser's whole text, hence the subtraction of
    // FTextStart below. The offsets are unsigned, so a start before FTextStart would wrap to a
    // huge position and make replace throw.
    if (r.Start < FTextStart || r.Start + r.Length > FTextStart + text.size()) continue;
    text.replace(r.Start - FTextStart, r.Length, kMask);
  }
  return text;
}

}  // namespace corvane
