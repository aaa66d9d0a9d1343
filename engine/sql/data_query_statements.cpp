// TDataQuery: the grammar of each statement kind, built from the clauses of
// data_query_clauses.cpp and data_query_definitions.cpp.
#include <strings.h>

#include "engine/sql/data_query.h"
#include "engine/sql/sql_statement_parser.h"

namespace corvane {
namespace {

// Restores the parser's object context when a nested query is done or fails.
class TObjectContextGuard {
 public:
  // FSaved is read before the body installs Context, so guards can nest: each one puts back the
  // context that was current when it was made, also when an exception unwinds it.
  TObjectContextGuard(TExpressionParser& Parser, void* Context) : FParser(Parser), FSaved(Parser.ObjectContext()) {
    Parser.SetObjectContext(Context);
  }
  ~TObjectContextGuard() { FParser.SetObjectContext(FSaved); }
  TObjectContextGuard(const TObjectContextGuard&) = delete;
  TObjectContextGuard& operator=(const TObjectContextGuard&) = delete;

 private:
  TExpressionParser& FParser;
  void* FSaved;
};

}  // namespace

// The query is handed to this one's merge or sub-query list before it is parsed, so the returned
// pointer is borrowed and must not be deleted. While q parses, it is the parser's object context;
// the guard gives the context back to the outer query even when ParseQuery throws.
TDataQuery* TDataQuery::ParseNestedQuery(std::unique_ptr<TDataQuery> Query, bool Merge) {
  TDataQuery* q = Merge ? AddMergeQuery(std::move(Query)) : AddSubQuery(std::move(Query));
  TObjectContextGuard guard(Parser(), q);
  q->ParseQuery(this);
  return q;
}

void TDataQuery::ParseSelect() {
  static const TWordList kStopWords = {"EXCLUSIVE", "LEFT", "RIGHT", "INNER", "JOIN", "WHERE",
                                       "ORDER", "GROUP", "HAVING", "TOP", "RANGE", "ENCRYPTED",
                                       "LOCALE", "NOJOINOPTIMIZE", "UNION", "INTERSECT", "EXCEPT"};
  // The SELECT of an INSERT may be followed by the INSERT's own COMMIT clause. The extra stop word
  // keeps the FROM list from reading COMMIT as part of a table reference, so that
  // ParseCommitInterval of the outer query still finds it.
  static const TWordList kInsertSelectStopWords = [] {
    TWordList words = kStopWords;
    words.push_back("COMMIT");
    return words;
  }();
  TExpressionParser& p = Parser();
  // SELECT @@IDENTITY has neither a select list nor a FROM clause, so parsing ends here with only
  // FIdentityOnly set.
  if (p.CheckToken('@')) {
    p.NextToken();
    p.ErrorIfNotSkipToken('@');
    RequireSymbol("IDENTITY");
    FIdentityOnly = true;
    return;
  }
  if (IsSymbol("ALL")) p.NextToken();
  if (IsSymbol("DISTINCT")) {
    p.NextToken();
    FDistinctResult = true;
  }
  do {
    ParseSelectItem();
  } while (p.SkipToken(','));
  // True only for a lone star: "SELECT *" has one field named "*", while "SELECT *, A" has two and
  // leaves the flag false.
  FSelectAllColumns = FResultFields.size() == 1 && FResultFields.front()->FFieldName == "*";
  ParseInto();
  RequireSymbol("FROM");
  ParseFromList(FSubSelectType == TSubSelectType::stInsertSelect ? kInsertSelectStopWords : kStopWords, false);
  ParseWhere();
  ParseGroupBy();
  ParseHaving();
  ParseSelectTail();
}

// Reads what follows HAVING. A branch of a set operation (FMergeType other than mtNone) takes no
// ORDER BY, options or further set operations; it reads at most its closing parenthesis and leaves
// the rest to the query that owns the branches. An ordered query takes no set operation either.
void TDataQuery::ParseSelectTail() {
  TExpressionParser& p = Parser();
  const bool branch = FMergeType != mtNone;
  if (!branch) {
    ParseOrderBy();
    ParseSelectOptions();
  }
  if (FUsingParentheses) p.ErrorIfNotSkipToken(')');
  if (!branch && !FOrderedResult) {
    ParseSetOperations();
    // The branches left their ORDER BY unread, so one that stands after the last branch is taken
    // here and applies to the merged result.
    if (!FMergeQueries.empty()) {
      ParseOrderBy();
      ParseSelectOptions();
    }
  }
  // This has to come last: an ORDER BY may have been read before or after the set operations, and
  // the automatic one is for a sub-select that has neither.
  if (FSubSelectType == TSubSelectType::stSubSelect && !FOrderedResult) AddAutomaticOrderBy();
}

// Reads the target table, an optional column list, then either a VALUES list or a query, and at
// the end the commit interval. Both the column list and a query can open with "(", so the word
// behind the parenthesis decides.
void TDataQuery::ParseInsert() {
  TExpressionParser& p = Parser();
  FWantLiveResult = true;
  RequireSymbol("INTO");
  static const TWordList kNotAliases = {"EXCLUSIVE", "VALUES", "SELECT"};
  AppendSourceTable(ReadTableReference(kNotAliases).Table);

  // "(" SELECT is a parenthesised query for all columns; its ")" is read
  // after the query.
  bool select_in_parentheses = false;
  if (p.CheckToken('(')) {
    p.NextToken();
    if (IsSymbol("SELECT")) {
      select_in_parentheses = true;
    } else {
      do {
        ParseUpdateColumn();
      } while (p.SkipToken(','));
      p.ErrorIfNotSkipToken(')');
    }
  }
  // Without a column list a single "*" field stands for all columns, so FUpdateFields is not empty
  // after this point. The "(" SELECT form comes here too, because its parenthesis held no column
  // names.
  if (FUpdateFields.empty()) {
    auto all = std::make_unique<TUpdateField>(this);
    all->FFieldName = "*";
    all->FExpressionLiteral = "*";
    TExpTokenTreePtr token(new TExpToken);
    token->SetTokenType(etFIELD);
    token->SetFieldName("*");
    token->SetTokenLiteral("*");
    token->SetLine(p.CurLine());
    token->SetColumn(p.CurColumn());
    token->SetSourceObject(this);
    all->FExpressionTokens = std::move(token);
    FUpdateFields.push_back(std::move(all));
  }
  if (!select_in_parentheses && IsSymbol("VALUES")) {
    p.NextToken();
    p.ErrorIfNotSkipToken('(');
    do {
      ParseValue({pmAllowExtPredicates, pmAllowParameters});
    } while (p.SkipToken(','));
    p.ErrorIfNotSkipToken(')');
  } else if (select_in_parentheses || IsSymbol("SELECT") || p.CheckToken('(')) {
    // FSubSelectType must be set before parsing, as ParseSelect picks its stop words by it. A "("
    // still unread at this point, as in "INSERT INTO T (A) (SELECT ...", is left to the nested
    // query; one already consumed above is closed by the check after it.
    auto query = std::make_unique<TDataQuery>(FQueryStatement);
    query->FSubSelectType = TSubSelectType::stInsertSelect;
    query->FWantLiveResult = true;
    ParseNestedQuery(std::move(query), false);
    if (select_in_parentheses) p.ErrorIfNotSkipToken(')');
  } else {
    p.ExpectedExpressionError("VALUES or SELECT", false);
  }
  ParseCommitInterval();
}

// The clauses have a fixed order: SET, FROM, WHERE, COMMIT, then the join options. Each SET item
// adds a column first and its value second, so the two stay paired.
void TDataQuery::ParseUpdate() {
  static const TWordList kFromStopWords = {"EXCLUSIVE", "LEFT",   "RIGHT",          "INNER",
                                           "JOIN",      "WHERE",  "COMMIT",         "NOJOINOPTIMIZE"};
  TExpressionParser& p = Parser();
  FWantLiveResult = true;
  static const TWordList kNotAliases = {"EXCLUSIVE", "SET"};
  AppendSourceTable(ReadTableReference(kNotAliases).Table);
  RequireSymbol("SET");
  do {
    ParseUpdateColumn();
    p.ErrorIfNotSkipToken('=');
    // Unlike the VALUES list of an INSERT, a SET value may name columns with a table qualifier.
    ParseValue({pmAllowExtPredicates, pmAllowParameters, pmAllowTableQualifier});
  } while (p.SkipToken(','));
  if (IsSymbol("FROM")) {
    p.NextToken();
    ParseFromList(kFromStopWords, true);
  }
  ParseWhere();
  ParseCommitInterval();
  ParseJoinOptimizeOptions();
}

void TDataQuery::ParseDelete() {
  static const TWordList kStopWords = {"EXCLUSIVE", "LEFT",  "RIGHT",  "INNER",
                                       "JOIN",      "WHERE", "COMMIT", "NOJOINOPTIMIZE"};
  FWantLiveResult = true;
  RequireSymbol("FROM");
  ParseFromList(kStopWords, false);
  ParseWhere();
  ParseCommitInterval();
  ParseJoinOptimizeOptions();
}

// The parentheses hold three parts in a fixed order: columns, at most one key clause, then table
// options. The closing parenthesis is read only after the options.
void TDataQuery::ParseCreateTable() {
  TExpressionParser& p = Parser();
  FOnlyIfNotExists = ParseIfExists(true);
  FResultTableName = ParseTableName();
  p.ErrorIfNotSkipToken('(');
  // A comma may separate two columns or the last column from the key clause or an option, so the
  // word after it decides. In "(ID INTEGER, PRIMARY KEY (ID))" the loop reads ID, skips the comma
  // and stops at PRIMARY.
  auto ends_columns = [&] {
    static const char* const kWords[] = {"CONSTRAINT", "PRIMARY",  "UNIQUE", "NOCASE", "TEXT", "DESCRIPTION",
                                         "BLOB",       "LOCALE",   "ENCRYPTED", "USER"};
    if (p.CheckToken(')')) return true;
    for (const char* w : kWords)
      if (IsSymbol(w)) return true;
    return false;
  };
  while (!ends_columns()) {
    TCreateField& field = ParseColumnDefinition(true, false);
    ParseColumnOptions(field);
    if (!p.SkipToken(',')) break;
  }
  if (IsSymbol("CONSTRAINT") || IsSymbol("PRIMARY") || IsSymbol("UNIQUE") || IsSymbol("NOCASE"))
    ParsePrimaryKey(NewIndex());
  ParseTableOptions(false);
  p.ErrorIfNotSkipToken(')');
}

void TDataQuery::ParseCreateIndex() {
  TExpressionParser& p = Parser();
  TCreateIndex& index = NewIndex();
  if (IsSymbol("UNIQUE")) {
    p.NextToken();
    FUniqueIndex = true;
  }
  if (IsSymbol("NOCASE")) {
    p.NextToken();
    FNoCaseIndex = true;
  }
  index.FUnique = FUniqueIndex;
  index.FCaseInsensitive = FNoCaseIndex;
  // After UNIQUE or NOCASE the word INDEX still lies ahead; without them the parser is expected to
  // stand behind it already. UNIQUE has to precede NOCASE when both are given.
  if (FUniqueIndex || FNoCaseIndex) RequireSymbol("INDEX");
  FOnlyIfNotExists = ParseIfExists(true);
  if (!p.TokenIsSymbol()) p.ExpectedExpressionError("index name", false);
  // The position is taken before NextToken, so that it points at the index name and not at the
  // token behind it.
  index.FLine = p.CurLine();
  index.FColumn = p.CurColumn();
  index.FIndexName = p.TokenAsString();
  p.NextToken();
  RequireSymbol("ON");
  FResultTableName = ParseTableName();
  ParseIndexColumns(index, false);
  ParseIndexOptions(index);
}

// The item list may be empty, in which case only table options are read.
void TDataQuery::ParseAlterTable() {
  TExpressionParser& p = Parser();
  FOnlyIfExists = ParseIfExists(false);
  FResultTableName = ParseTableName();
  auto starts_item = [&] { return IsSymbol("ADD") || IsSymbol("REDEFINE") || IsSymbol("DROP"); };
  while (starts_item()) {
    ParseAlterItem();
    if (!p.SkipToken(',')) break;
  }
  ParseTableOptions(true);
}

// The caller has checked that the current word is ADD, REDEFINE or DROP, so neither add nor
// redefine means DROP. A key item fills a TCreateIndex and returns early; anything else is a
// column, with or without the word COLUMN.
void TDataQuery::ParseAlterItem() {
  TExpressionParser& p = Parser();
  const bool add = IsSymbol("ADD");
  const bool redefine = IsSymbol("REDEFINE");
  const int32_t line = p.CurLine();
  const int32_t column = p.CurColumn();
  p.NextToken();
  if (IsSymbol("COLUMN")) {
    p.NextToken();
  } else if (IsSymbol("CONSTRAINT") || IsSymbol("UNIQUE") || IsSymbol("NOCASE") || IsSymbol("PRIMARY")) {
    TCreateIndex& index = NewIndex();
    if (add || redefine) {
      ParsePrimaryKey(index);
      index.FAddIndex = add;
      index.FRedefineIndex = redefine;
      return;
    }
    index.FLine = line;
    index.FColumn = column;
    index.FDropIndex = true;
    if (IsSymbol("CONSTRAINT")) {
      p.NextToken();
      p.NextToken();  // the constraint name
    }
    RequireSymbol("PRIMARY");
    RequireSymbol("KEY");
    return;
  }
  const bool condition = ParseIfExists(add);
  TCreateField& field = ParseColumnDefinition(add, redefine);
  field.FAddField = add;
  field.FRedefineField = redefine;
  field.FDropField = !add && !redefine;
  // ParseIfExists was asked for the NOT form only for ADD, and its one answer is split here: "ADD
  // IF NOT EXISTS" sets FOnlyIfNotExists, while "DROP IF EXISTS" and "REDEFINE IF EXISTS" set
  // FOnlyIfExists.
  field.FOnlyIfExists = condition && !add;
  field.FOnlyIfNotExists = condition && add;
  // A dropped column has neither a position nor options to read.
  if (field.FDropField) return;
  if (IsSymbol("AT")) {
    p.NextToken();
    // The upper bound matches the 16-bit field, so the cast loses nothing.
    field.FAtPos = uint16_t(ParseIntegerToken(0, UINT16_MAX));
  }
  ParseColumnOptions(field);
}

void TDataQuery::ParseExportImport(bool Export) {
  TExpressionParser& p = Parser();
  FOnlyIfExists = ParseIfExists(false);
  FResultTableName = ParseTableName();
  if (IsSymbol("EXCLUSIVE")) {
    p.NextToken();
    FResultExclusive = true;
  }
  RequireSymbol(Export ? "TO" : "FROM");
  if (!p.TokenIsSymbol()) p.ExpectedExpressionError("file name", false);
  FResultFile = p.TokenAsString();
  p.NextToken();
  ParseImportExportOptions();
}

// Serves several statement kinds. FORCEINDEXREBUILD is consumed only for a repair; for another
// kind the word stays the current token.
void TDataQuery::ParseTableMaintenance() {
  FOnlyIfExists = ParseIfExists(false);
  FResultTableName = ParseTableName();
  if (FQueryType == qtRepairTable && IsSymbol("FORCEINDEXREBUILD")) {
    Parser().NextToken();
    FForceIndexRebuild = true;
  }
}

// ON and NOBACKUP are both optional, but ON with its index name must come first.
void TDataQuery::ParseOptimizeTable() {
  TExpressionParser& p = Parser();
  FOnlyIfExists = ParseIfExists(false);
  FResultTableName = ParseTableName();
  if (IsSymbol("ON")) {
    p.NextToken();
    if (!p.TokenIsSymbol()) p.ExpectedExpressionError("index name", false);
    FResultIndexName = p.TokenAsString();
    p.NextToken();
  }
  if (IsSymbol("NOBACKUP")) {
    p.NextToken();
    FNoBackups = true;
  }
}

void TDataQuery::ParseRenameTable() {
  FOnlyIfExists = ParseIfExists(false);
  FResultTableName = ParseTableName();
  RequireSymbol("TO");
  FNewResultTableName = ParseTableName();
}

// The index is named as table.index. Without the dot FResultIndexName is left as it was.
void TDataQuery::ParseDropIndex() {
  TExpressionParser& p = Parser();
  FOnlyIfExists = ParseIfExists(false);
  FResultTableName = ParseTableName();
  if (p.SkipToken('.')) {
    if (!p.TokenIsSymbol()) p.ExpectedExpressionError("index name", false);
    FResultIndexName = p.TokenAsString();
    p.NextToken();
  }
}

// Without WITH, FTransactionTables stays without a value, which differs from a list; once WITH is
// read, the list has at least one name.
void TDataQuery::ParseStartTransaction() {
  if (!IsSymbol("WITH")) return;
  Parser().NextToken();
  FTransactionTables.emplace();
  do {
    FTransactionTables->push_back(ParseTableName());
  } while (Parser().SkipToken(','));
}

// WORK is optional. FLUSH is read only when the statement is a commit, as this method also serves
// another kind.
void TDataQuery::ParseCommitWork() {
  TExpressionParser& p = Parser();
  if (IsSymbol("WORK")) p.NextToken();
  if (FQueryType == qtCommit && IsSymbol("FLUSH")) {
    p.NextToken();
    FCommitFlush = true;
  }
}

}  // namespace corvane
