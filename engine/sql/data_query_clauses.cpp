// TDataQuery: the clauses of SELECT, INSERT, UPDATE and DELETE (table names,
// select items, FROM lists and joins, WHERE, GROUP BY, HAVING, ORDER BY,
// set operations and the trailing options).
#include <charconv>
#include <cstring>

#include "engine/sql/data_query.h"
#include "engine/sql/sql_statement_parser.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/locale_compare.h"

namespace corvane {
namespace {

// Each clause hands its own option set to the expression parser. Of these sets, pmAllowAggregates
// appears in those for select items and HAVING, and pmAllowSubSelects appears in the WHERE set
// alone. Widening a set changes what the clause accepts.
const TParseOptions kSelectItemOptions = {pmAllowAggregates, pmAllowAllFields, pmAllowExtPredicates,
                                          pmAllowTableQualifier};
const TParseOptions kJoinOptions = {pmAllowExtPredicates, pmAllowParameters, pmAllowTableQualifier};
const TParseOptions kWhereOptions = {pmAllowExtPredicates, pmAllowParameters, pmAllowSubSelects,
                                     pmAllowTableQualifier};
const TParseOptions kHavingOptions = {pmAllowAggregates, pmAllowExtPredicates, pmAllowTableQualifier};
const TParseOptions kColumnOptions = {pmAllowTableQualifier};

// Writes kind only when the operator is an aggregate, so a caller's initial value survives a false
// result.
bool IsAggregateOperator(TExpOperator op, TResultCalculation* kind = nullptr) {
  TResultCalculation k;
  switch (op) {
    case eoSUM: k = rcSum; break;
    case eoRUNSUM: k = rcRunSum; break;
    case eoMIN: k = rcMin; break;
    case eoMAX: k = rcMax; break;
    case eoAVG: k = rcAvg; break;
    case eoSTDDEV: k = rcStdDev; break;
    case eoCOUNT: k = rcCount; break;
    case eoLIST: k = rcList; break;
    default: return false;
  }
  if (kind) *kind = k;
  return true;
}

bool IsAggregateCall(const TExpToken* t) { return t->TokenType() == etFUNC && IsAggregateOperator(t->TokenOperator()); }

// Searches the operands and the function arguments recursively and stops at the first hit, so SUM
// is found inside 1 + SUM(Qty). Null counts as no aggregate, which lets the operands be passed on
// without a test.
bool ContainsAggregate(const TExpToken* t) {
  if (!t) return false;
  if (IsAggregateCall(t)) return true;
  if (ContainsAggregate(t->LeftExpToken()) || ContainsAggregate(t->RightExpToken())) return true;
  for (const TExpToken* a : t->ArgumentExpTokens())
    if (ContainsAggregate(a)) return true;
  return false;
}

// Table and correlation names compare ignoring case.
bool SameName(const std::string& A, const std::string& B) { return CompareLocaleText(0, A, B, true) == 0; }

bool InWordList(const TExpressionParser& p, const std::vector<const char*>& words) {
  for (const char* w : words)
    if (p.CheckTokenSymbol(w)) return true;
  return false;
}

}  // namespace

int32_t TDataQuery::ParseIntegerToken(int32_t Min, int32_t Max) {
  TExpressionParser& p = Parser();
  if (p.Token() != TExpressionParser::kIntegerNumber) p.ExpectedExpressionError("Integer", false);
  const std::string text = p.TokenLiteralString();
  // The number is read into 64 bits so that a value too large for int32_t is compared with Max
  // instead of wrapping. With bounds 0 and 255, the text 300 is rejected.
  int64_t value = 0;
  // The end pointer must reach the end of the text, otherwise a token with a valid numeric start
  // and other characters behind it would be accepted.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < Min || value > Max)
    p.ExpectedExpressionError("Integer", false);
  // The parser moves on only after the range check, so an error is raised while it still stands on
  // the number.
  p.NextToken();
  return int32_t(value);
}

// Reads a one-part or two-part name. The result is built from TokenAsString and the optional
// WrittenName from TokenLiteralString, which error messages use to show the name as written. Both
// must be taken before NextToken replaces the token.
std::string TDataQuery::ParseTableName(std::string* WrittenName) {
  TExpressionParser& p = Parser();
  if (!p.TokenIsSymbol()) p.ExpectedExpressionError("table name", false);
  std::string name = p.TokenAsString();
  std::string written = p.TokenLiteralString();
  p.NextToken();
  if (p.SkipToken('\\')) {
    if (!p.TokenIsSymbol()) p.ExpectedExpressionError("table name", false);
    name += "\\" + p.TokenAsString();
    written += "\\" + p.TokenLiteralString();
    p.NextToken();
  }
  if (WrittenName) *WrittenName = written;
  return name;
}

// Returns false with nothing consumed when IF is absent. Once IF is seen the rest is mandatory,
// and NotExists decides whether NOT must stand between IF and EXISTS.
bool TDataQuery::ParseIfExists(bool NotExists) {
  if (!IsSymbol("IF")) return false;
  Parser().NextToken();
  if (NotExists) RequireSymbol("NOT");
  RequireSymbol("EXISTS");
  return true;
}

void TDataQuery::ParseSelectItem() {
  TExpressionParser& p = Parser();
  auto field = std::make_unique<TResultField>(this);
  // The mark has to be set before the parse and the text fetched before the next mark, because the
  // result name below marks its own expression.
  p.MarkExpression();
  field->FExpressionTokens = p.ParseExpression1(kSelectItemOptions);
  field->FExpressionLiteral = p.ExpressionAsString();
  const bool as = IsSymbol("AS");
  // The result name may follow without AS, so the two keywords that can come next, INTO and FROM,
  // must not be mistaken for it. In SELECT Qty Total FROM Orders, Total becomes FResultName.
  if (as || (p.TokenIsSymbol() && !IsSymbol("INTO") && !IsSymbol("FROM"))) {
    if (as) p.NextToken();
    p.MarkExpression();
    field->FResultExpressionTokens = p.ParseExpression8(kColumnOptions);
    // This check comes before FieldName is read, since the result name must be a plain column
    // token.
    Verifier().CheckFieldTokenType(field->FResultExpressionTokens.get());
    field->FResultExpressionLiteral = p.ExpressionAsString();
    field->FResultName = field->FResultExpressionTokens->FieldName();
    field->FAutoResultName = false;
  }
  const TExpToken* t = field->FExpressionTokens.get();
  TResultCalculation kind = rcNone;
  // Three cases follow. Qty is a plain column. SUM(Qty) is an aggregate over a column and keeps
  // the name Qty, while SUM(Qty * 2) is also marked as an expression and gets no field name.
  // SUM(Qty) + 1 has an aggregate below the top and is marked as an aggregate expression.
  if (t->TokenType() == etFIELD) {
    field->FAliasName = t->SourceAlias();
    field->SetFieldName(t->FieldName());
  } else if (t->TokenType() == etFUNC && IsAggregateOperator(t->TokenOperator(), &kind)) {
    field->FCalculationType = kind;
    FHasAggregateCalcs = true;
    const TExpToken* argument = t->GetArgumentExpToken(0);
    // A missing argument is treated like a computed one, because there is no column to take a name
    // from.
    if (argument && argument->TokenType() == etFIELD) {
      field->FAliasName = argument->SourceAlias();
      field->FFieldName = argument->FieldName();
    } else {
      field->FIsExpression = true;
      FHasExpressions = true;
    }
  } else {
    field->FIsExpression = true;
    field->FIsAggregateExpression = ContainsAggregate(t);
    FHasExpressions = true;
    if (field->FIsAggregateExpression) FHasAggregateCalcs = true;
  }
  FResultFields.push_back(std::move(field));
}

void TDataQuery::ParseInto() {
  if (!IsSymbol("INTO")) return;
  // A set operation branch or other nested query may not name a result table, so INTO is refused
  // there before it is consumed.
  if (!IsTopQuery()) Parser().InvalidExpressionError(false);
  Parser().NextToken();
  // Writing the result to a named table turns off the request for a live result.
  FWantLiveResult = false;
  FResultTableName = ParseTableName();
}

// Returns a table that is not yet in FSourceTables, so the caller can either append it or merely
// compare it with the UPDATE table. StopWords lists the keywords that may follow a name and must
// not be read as its correlation name.
TDataQuery::TTableReference TDataQuery::ReadTableReference(const TWordList& StopWords) {
  TExpressionParser& p = Parser();
  TTableReference ref;
  ref.Table = std::make_unique<TSourceTable>(this);
  TSourceTable& t = *ref.Table;
  // Orders start at 1. The table has not been appended yet, so the current count plus one is its
  // place.
  t.FOutputOrder = uint16_t(FSourceTables.size() + 1);
  // The position is taken before the name is consumed, because the duplicate name error reports it
  // later.
  t.FLine = p.CurLine();
  t.FColumn = p.CurColumn();
  t.SetTableName(ParseTableName(&ref.WrittenName), FQueryStatement->StatementDirectoryName(),
                 FQueryStatement->DataFileExtension());
  if (IsSymbol("AS")) {
    p.NextToken();
    if (!p.TokenIsSymbol()) p.ExpectedExpressionError("table correlation name", false);
    t.SetAliasName(p.TokenAsString());
    ref.AliasGiven = true;
    p.NextToken();
  } else if (p.TokenIsSymbol() && !InWordList(p, StopWords)) {
    // A correlation name without AS is accepted only if it is no stop word. In JOIN Items ON, the
    // word ON must stay unread for ParseJoins. After AS there is no such test.
    t.SetAliasName(p.TokenAsString());
    ref.AliasGiven = true;
    p.NextToken();
  }
  if (IsSymbol("EXCLUSIVE")) {
    p.NextToken();
    t.FExclusive = true;
  }
  return ref;
}

// Takes ownership and returns a plain pointer. The pointer stays valid when the list grows,
// because the list moves the owning pointers and not the tables, so FAliasIndex and the join
// expressions can keep it.
TSourceTable* TDataQuery::AppendSourceTable(std::unique_ptr<TSourceTable> Table) {
  // Output orders are 16-bit.
  if (FSourceTables.size() >= UINT16_MAX)
    GeneralError("Maximum number of tables (" + std::to_string(UINT16_MAX) + ") exceeded", Table->FLine,
                 Table->FColumn);
  // The key is folded to upper case to make names unique regardless of case, so Cust and CUST
  // collide.
  std::string key = Table->FAliasName;
  LocaleUpperText(0, key);
  // The emplace leaves an existing entry in place, so on a duplicate, known refers to the earlier
  // table and the error gives that table's position.
  const auto [known, added] = FAliasIndex.emplace(std::move(key), Table.get());
  if (!added)
    GeneralError("Duplicate table or table correlation name " + Table->FAliasName, known->second->FLine,
                 known->second->FColumn);
  FSourceTables.push_back(std::move(Table));
  return FSourceTables.back().get();
}

// Each pass of the loop handles one comma-separated entry: its opening parentheses, a table and
// the joins that hang on it. A comma requires another table after it.
void TDataQuery::ParseFromList(const TWordList& StopWords, bool UpdateFrom) {
  TExpressionParser& p = Parser();
  bool first = true;
  do {
    // Counts the parentheses opened before this entry's first table. ParseJoins receives it by
    // reference and counts it down as they close.
    int32_t open = 0;
    while (p.SkipToken('(')) ++open;
    const int32_t line = p.CurLine();
    const int32_t column = p.CurColumn();
    TTableReference ref = ReadTableReference(StopWords);
    // For UPDATE with FROM this first entry is checked and then dropped, as the table is already
    // in FSourceTables. That list must therefore hold the UPDATE table before this method is
    // called. Later entries are appended as usual.
    if (first && UpdateFrom) {
      // The first table of UPDATE ... FROM is the UPDATE table itself.
      const TSourceTable& target = *FSourceTables.front();
      // The parser has already passed the name when a mismatch shows, so a token is built with the
      // saved text and position to report the error at the right place.
      auto fail = [&](const char* Phrase) {
        TExpToken name;
        name.SetTokenLiteral(ref.WrittenName);
        name.SetLine(line);
        name.SetColumn(column);
        Verifier().ExpectedExpressionError(&name, Phrase);
      };
      if (!SameName(ref.Table->FTableName, target.FTableName)) fail("UPDATE table name");
      // The correlation name is compared only if one was written, so repeating just the table name
      // is enough.
      if (ref.AliasGiven && !SameName(ref.Table->FAliasName, target.FAliasName))
        fail("UPDATE table correlation name");
    } else {
      AppendSourceTable(std::move(ref.Table));
    }
    first = false;
    ParseJoins(open);
    if (!p.SkipToken(',')) break;
    FJoinedResult = true;
  } while (true);
}

// Reads a chain of joins. After each ON condition it closes as many open parentheses as it finds:
// ((A JOIN B ON x) JOIN C ON y) starts at 2, drops to 1 after x and to 0 after y.
void TDataQuery::ParseJoins(int32_t& OpenParentheses) {
  static const TWordList kJoinedStopWords = {"EXCLUSIVE", "ON"};
  TExpressionParser& p = Parser();
  bool joined = false;
  for (;;) {
    TJoinType type;
    if (IsSymbol("JOIN")) {
      type = jtInner;
    } else if (IsSymbol("INNER")) {
      type = jtInner;
      p.NextToken();
      // This only tests for JOIN and does not step past it. Every branch ends with the parser on
      // JOIN, and the shared NextToken below consumes it.
      p.ErrorIfNotSymbol("JOIN");
    } else if (IsSymbol("LEFT") || IsSymbol("RIGHT")) {
      type = IsSymbol("LEFT") ? jtLeftOuter : jtRightOuter;
      p.NextToken();
      if (IsSymbol("OUTER")) p.NextToken();
      p.ErrorIfNotSymbol("JOIN");
    } else {
      break;
    }
    p.NextToken();
    FJoinedResult = true;
    joined = true;
    // The joined table is appended before its condition is parsed, and the join expression keeps
    // the pointer to it as its target.
    TSourceTable* target = AppendSourceTable(ReadTableReference(kJoinedStopWords).Table);
    RequireSymbol("ON");
    auto join = std::make_unique<TJoinExpression>(this);
    join->FJoinType = type;
    join->FTargetTable = target;
    join->FJoinTokens = p.ParseExpression1(kJoinOptions);
    FJoinExpressions.push_back(std::move(join));
    while (OpenParentheses > 0 && p.SkipToken(')')) --OpenParentheses;
  }
  // Without a join the two checks below are skipped and the token is left to the caller.
  if (!joined) return;
  if (IsSymbol("FULL")) p.InvalidExpressionError(false);
  // After the last join every parenthesis counted for this entry must have been closed.
  if (OpenParentheses > 0) p.ExpectedExpressionError(")", false);
}

// Like the other optional clauses, this returns with nothing consumed when its keyword is absent,
// so a caller can try the clauses one after another in grammar order.
void TDataQuery::ParseWhere() {
  if (!IsSymbol("WHERE")) return;
  Parser().NextToken();
  FHasWhereExpression = true;
  FWhereExpressionTokens = Parser().ParseExpression1(kWhereOptions);
}

// Shared by GROUP BY and ORDER BY. A column fills the alias and field name, while an integer
// constant fills FFieldNum: ORDER BY Qty stores the name, ORDER BY 2 stores the number 2.
void TDataQuery::ParseColumnOrNumber(TGroupByField& Item) {
  TExpressionParser& p = Parser();
  p.MarkExpression();
  Item.FExpressionTokens = p.ParseExpression8(kColumnOptions);
  Item.FExpressionLiteral = p.ExpressionAsString();
  const TExpToken* t = Item.FExpressionTokens.get();
  Verifier().CheckFieldConstantTokenType(t);
  if (t->TokenType() == etFIELD) {
    Item.FAliasName = t->SourceAlias();
    Item.FFieldName = t->FieldName();
  } else {
    // The branch below copies the raw value bytes, so the type has to be checked as an integer
    // first.
    Verifier().CheckIntegerTypes(t, false);
    int64_t n = 0;
    // A NULL constant becomes 0, the same value that negative numbers are clamped to.
    if (t->IsNull()) {
      n = 0;
    } else if (t->DataSize() == 8) {
      std::memcpy(&n, t->Value(), 8);
    } else {
      int32_t v = 0;
      std::memcpy(&v, t->Value(), 4);
      n = v;
    }
    // Out of range numbers stay out of range: preparation rejects them.
    Item.FFieldNum = n < 0 ? 0 : n > UINT16_MAX ? uint16_t(UINT16_MAX) : uint16_t(n);
  }
}

void TDataQuery::ParseGroupBy() {
  if (!IsSymbol("GROUP")) return;
  TExpressionParser& p = Parser();
  p.NextToken();
  RequireSymbol("BY");
  FGroupedResult = true;
  do {
    auto item = std::make_unique<TGroupByField>(this);
    ParseColumnOrNumber(*item);
    FGroupByFields.push_back(std::move(item));
  } while (p.SkipToken(','));
}

void TDataQuery::ParseHaving() {
  if (!IsSymbol("HAVING")) return;
  Parser().NextToken();
  FHasHavingExpression = true;
  FHavingResult = true;
  FHavingExpressionTokens = Parser().ParseExpression1(kHavingOptions);
}

void TDataQuery::ParseOrderBy() {
  if (!IsSymbol("ORDER")) return;
  TExpressionParser& p = Parser();
  p.NextToken();
  RequireSymbol("BY");
  FOrderedResult = true;
  // An ORDER BY in the statement replaces an automatic one, so the flag and any items already in
  // the list are discarded.
  FAutoOrderedResult = false;
  FOrderByFields.clear();
  do {
    auto item = std::make_unique<TOrderByField>(this);
    ParseColumnOrNumber(*item);
    // Ascending is the default, so the keyword is consumed and changes nothing.
    if (IsSymbol("ASC") || IsSymbol("ASCENDING")) {
      p.NextToken();
    } else if (IsSymbol("DESC") || IsSymbol("DESCENDING")) {
      p.NextToken();
      item->FDescending = true;
    }
    FOrderByFields.push_back(std::move(item));
  } while (p.SkipToken(','));
  // NOCASE comes once after the whole list and applies to the query, not to a single column.
  if (IsSymbol("NOCASE")) {
    p.NextToken();
    FOrderByCaseInsensitive = true;
  }
}

// Sets up the same state as ORDER BY 1, with FAutoOrderedResult marking that the statement did not
// ask for it. The item is appended and the list is not cleared first.
void TDataQuery::AddAutomaticOrderBy() {
  TExpressionParser& p = Parser();
  FOrderedResult = true;
  FAutoOrderedResult = true;
  FOrderByCaseInsensitive = false;
  auto item = std::make_unique<TOrderByField>(this);
  item->FExpressionLiteral = "1";
  item->FFieldNum = 1;
  // ParseColumnOrNumber would leave a constant token in the item, so one is built by hand here. It
  // takes the parser's current position, as the statement has no text for it.
  TExpTokenTreePtr one(new TExpToken);
  one->SetTokenType(etCONST);
  one->SetTokenLiteral("1");
  one->SetDataType(dtInteger);
  one->SetInt32Value(1);
  one->SetLine(p.CurLine());
  one->SetColumn(p.CurColumn());
  one->SetSourceObject(this);
  item->FExpressionTokens = std::move(one);
  FOrderByFields.push_back(std::move(item));
}

void TDataQuery::ParseSetOperations() {
  TExpressionParser& p = Parser();
  for (;;) {
    TMergeType type;
    if (IsSymbol("UNION")) {
      type = mtUnion;
    } else if (IsSymbol("INTERSECT")) {
      type = mtIntersect;
    } else if (IsSymbol("EXCEPT")) {
      type = mtExcept;
    } else {
      return;
    }
    p.NextToken();
    if (IsSymbol("ALL")) {
      p.NextToken();
      // Relies on the enumeration placing each ALL form directly after its plain form. Reordering
      // TMergeType would select the wrong operation here.
      type = TMergeType(type + 1);
    } else if (IsSymbol("DISTINCT")) {
      // DISTINCT names the default, so type stays as it is.
      p.NextToken();
    }
    auto branch = std::make_unique<TDataQuery>(FQueryStatement);
    branch->FWantLiveResult = true;
    // The branch must be configured before it is moved into ParseNestedQuery, since this method no
    // longer owns it afterwards.
    branch->FMergeType = type;
    ParseNestedQuery(std::move(branch), true);
  }
}

// The options are tried once each in this fixed order. In LOCALE followed by TOP, the word TOP
// stays unread and is left to the caller.
void TDataQuery::ParseSelectOptions() {
  ParseTop();
  ParseLocale();
  ParseEncryptedWith();
  ParseJoinOptimizeOptions();
}

void TDataQuery::ParseTop() {
  if (!IsSymbol("TOP")) return;
  Parser().NextToken();
  FTopRows = ParseIntegerToken();
}

void TDataQuery::ParseLocale() {
  if (!IsSymbol("LOCALE")) return;
  TExpressionParser& p = Parser();
  p.NextToken();
  int32_t id = 0;
  if (IsSymbol("CODE")) {
    p.NextToken();
    // -1 stands for every way the code can fail, including a token that is no integer, so one
    // check below raises the error.
    int64_t value = -1;
    if (p.Token() == TExpressionParser::kIntegerNumber) {
      const std::string text = p.TokenLiteralString();
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // The upper limit protects the cast to int32_t: 4294967297 would otherwise turn into 1.
      if (error != std::errc() || end != text.data() + text.size() || value > INT32_MAX) value = -1;
    }
    if (value < 0 || !FQueryStatement->IsValidLocale(int32_t(value)))
      p.ExpectedExpressionError("locale code", false);
    id = int32_t(value);
  } else {
    if (!p.TokenIsSymbol() || !FQueryStatement->ConvertLocaleConstant(p.TokenAsString(), id))
      p.ExpectedExpressionError("locale constant", false);
  }
  p.NextToken();
  FLocaleID = id;
  FLocaleIDSet = true;
}

void TDataQuery::ParseEncryptedWith() {
  if (!IsSymbol("ENCRYPTED")) return;
  TExpressionParser& p = Parser();
  p.NextToken();
  RequireSymbol("WITH");
  if (!p.TokenIsString()) p.ExpectedExpressionError("String", false);
  FEncryptionPassword = p.TokenAsString();
  // The length of the literal as written must be read before ConsumeToken moves on. Together with
  // the returned start it records where the password stands, and that can differ in length from
  // the password itself.
  const size_t length = p.TokenLiteralString().size();
  const size_t start = FQueryStatement->ConsumeToken();
  FPasswordRanges.push_back({start, length});
  // An empty password turns encryption off, while FEncryptedSet still records that the clause was
  // given.
  FEncrypted = !FEncryptionPassword.empty();
  FEncryptedSet = true;
}

void TDataQuery::ParseJoinOptimizeOptions() {
  if (IsSymbol("NOJOINOPTIMIZE")) {
    Parser().NextToken();
    FNoJoinOptimizations = true;
  }
  if (IsSymbol("JOINOPTIMIZECOSTS")) {
    Parser().NextToken();
    FJoinOptimizeCosts = true;
  }
}

// Accepts COMMIT INTERVAL n, COMMIT INTERVAL n FLUSH and COMMIT FLUSH. COMMIT alone is an error.
// With FLUSH alone, FCommitIntervalSet is left untouched.
void TDataQuery::ParseCommitInterval() {
  if (!IsSymbol("COMMIT")) return;
  TExpressionParser& p = Parser();
  p.NextToken();
  if (IsSymbol("INTERVAL")) {
    p.NextToken();
    FCommitInterval = ParseIntegerToken();
    FCommitIntervalSet = true;
    if (IsSymbol("FLUSH")) {
      p.NextToken();
      FCommitFlush = true;
    }
  } else if (IsSymbol("FLUSH")) {
    p.NextToken();
    FCommitFlush = true;
  } else {
    p.ExpectedExpressionError("INTERVAL and/or FLUSH", false);
  }
}

void TDataQuery::ParseUpdateColumn() {
  TExpressionParser& p = Parser();
  auto field = std::make_unique<TUpdateField>(this);
  p.MarkExpression();
  field->FExpressionTokens = p.ParseExpression8(kColumnOptions);
  field->FExpressionLiteral = p.ExpressionAsString();
  // Only a column may be assigned, so this check precedes reading the alias and field name from
  // the token.
  Verifier().CheckFieldTokenType(field->FExpressionTokens.get());
  field->FAliasName = field->FExpressionTokens->SourceAlias();
  field->FFieldName = field->FExpressionTokens->FieldName();
  FUpdateFields.push_back(std::move(field));
}

// The caller chooses the options, because what a value may contain depends on the statement around
// it.
void TDataQuery::ParseValue(TParseOptions Options) {
  TExpressionParser& p = Parser();
  auto value = std::make_unique<TUpdateValue>(this);
  p.MarkExpression();
  value->FExpressionTokens = p.ParseExpression1(Options);
  value->FExpressionLiteral = p.ExpressionAsString();
  FUpdateValues.push_back(std::move(value));
}

}  // namespace corvane
