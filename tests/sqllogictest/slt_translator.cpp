/*
 * Rewrites SQLite statements into the engine's dialect, or refuses them with a reason. Translate
 * cuts the text into tokens, checks literals, swaps operators and applies the expression rewrites
 * to the full list; a copy without blanks then selects a statement rule, which decides whether the
 * text is rebuilt, passed on or refused. Helpers refuse by throwing TRefused, which Translate
 * turns into a skip reason. The translator remembers skipped views and created indexes between
 * calls, so the statements of a file must go through one translator in file order.
 */
#include "tests/sqllogictest/slt_translator.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

// Counts the characters between the quotes; the check in Translate adds two for the quotes
// themselves.
constexpr size_t kLongestEngineString = 512;

// A null engine form means the construct is refused, with the note as part of the reason.
// Statement, column type, constraint and operator rows drive the translation directly. The
// expression rows are only printed: their rewrites are coded in functions such as FloatCasts, so a
// change to one of them needs a change in both places.
constexpr TSltTranslationRule kSltTranslationRules[] = {
    // Statements, matched on their first words (the longest form wins).
    {rsStatement, "CREATE TABLE", "CREATE TABLE", "column types and constraints by the rules below"},
    {rsStatement, "CREATE INDEX", "CREATE INDEX", "same form; the index is remembered as one of its table"},
    {rsStatement, "CREATE UNIQUE INDEX", "CREATE UNIQUE INDEX", "same form; the index is remembered as one of its table"},
    {rsStatement, "DROP INDEX", "DROP INDEX", "an engine index is named within its table: table.index"},
    {rsStatement, "BEGIN TRANSACTION", "START TRANSACTION", "same transaction"},
    {rsStatement, "BEGIN", "START TRANSACTION", "same transaction"},
    {rsStatement, "END TRANSACTION", "COMMIT", "same commit"},
    {rsStatement, "END", "COMMIT", "same commit"},
    {rsStatement, "CREATE VIEW", nullptr, "views are not in the dialect"},
    {rsStatement, "DROP VIEW", nullptr, "views are not in the dialect"},
    {rsStatement, "CREATE TEMP", nullptr, "temporary tables and views are not in the dialect"},
    {rsStatement, "CREATE TEMPORARY", nullptr, "temporary tables and views are not in the dialect"},
    {rsStatement, "CREATE TRIGGER", nullptr, "triggers are not in the dialect"},
    {rsStatement, "DROP TRIGGER", nullptr, "triggers are not in the dialect"},
    {rsStatement, "CREATE VIRTUAL", nullptr, "virtual tables are not in the dialect"},
    {rsStatement, "REINDEX", nullptr, "REINDEX is not in the dialect"},
    {rsStatement, "ANALYZE", nullptr, "ANALYZE is not in the dialect"},
    {rsStatement, "VACUUM", nullptr, "VACUUM is not in the dialect"},
    {rsStatement, "PRAGMA", nullptr, "PRAGMA is not in the dialect"},
    {rsStatement, "ATTACH", nullptr, "attached databases are not in the dialect"},
    {rsStatement, "DETACH", nullptr, "attached databases are not in the dialect"},
    {rsStatement, "REPLACE", nullptr, "conflict resolution is not in the dialect"},
    {rsStatement, "INSERT OR", nullptr, "conflict resolution is not in the dialect"},
    {rsStatement, "UPDATE OR", nullptr, "conflict resolution is not in the dialect"},
    // Column types in CREATE TABLE. SQLite keeps every integer in 64 bits,
    // every real in a 64-bit float, and ignores text lengths without padding.
    {rsColumnType, "INTEGER", "LARGEINT", "64-bit integer"},
    {rsColumnType, "INT", "LARGEINT", "64-bit integer"},
    {rsColumnType, "BIGINT", "LARGEINT", "64-bit integer"},
    {rsColumnType, "SMALLINT", "LARGEINT", "64-bit integer"},
    {rsColumnType, "TINYINT", "LARGEINT", "64-bit integer"},
    {rsColumnType, "FLOAT", "FLOAT", "64-bit floating point"},
    {rsColumnType, "REAL", "FLOAT", "64-bit floating point"},
    {rsColumnType, "DOUBLE PRECISION", "FLOAT", "64-bit floating point"},
    {rsColumnType, "DOUBLE", "FLOAT", "64-bit floating point"},
    {rsColumnType, "TEXT", "VARCHAR(512)", "the longest engine string; longer literals are refused"},
    {rsColumnType, "VARCHAR(n)", "VARCHAR(512)", "SQLite ignores the length; longer literals are refused"},
    {rsColumnType, "CHARACTER(n)", "VARCHAR(512)", "SQLite neither pads nor cuts; longer literals are refused"},
    {rsColumnType, "CHAR(n)", "VARCHAR(512)", "SQLite neither pads nor cuts; longer literals are refused"},
    // Column constraints, written out in the engine's order.
    {rsColumnConstraint, "NOT NULL", "NOT NULL", "same"},
    {rsColumnConstraint, "NULL", "NULLABLE", "same"},
    {rsColumnConstraint, "PRIMARY KEY", "PRIMARY KEY", "the primary index on the column (INTEGER PRIMARY KEY too)"},
    {rsColumnConstraint, "UNIQUE", "UNIQUE", "a unique index on the column"},
    {rsColumnConstraint, "DEFAULT", "DEFAULT", "followed by one literal, with an optional sign"},
    // Table constraints after the columns.
    {rsTableConstraint, "PRIMARY KEY(n)", "PRIMARY KEY(n)", "same"},
    // Anywhere outside literals.
    {rsOperator, "!=", "<>", "same comparison"},
    {rsOperator, "==", "=", "same comparison"},
    // Expressions and FROM clauses.
    {rsExpression, "- + x", "- (+ x)", "a sign after a sign: the second with its operand in parentheses, same value"},
    {rsExpression, "CROSS JOIN", ",", "same cross product, as a comma join"},
    {rsExpression, "CAST(x AS REAL)", "CAST(x AS FLOAT)", "64-bit floating point"},
    {rsExpression, "COUNT(ALL x)", "COUNT(x)", "ALL is the default in every aggregate (SUM, AVG, MIN, MAX too)"},
    {rsLiteral, "''", nullptr, "the engine reads the empty string as NULL"},
    {rsLiteral, "'...' longer than 512", nullptr, "longer than the longest engine string"},
    {rsName, "a view skipped earlier", nullptr, "views are not in the dialect"},
};

const char* ScopeName(TSltRuleScope Scope) {
  switch (Scope) {
    case rsStatement: return "statement";
    case rsColumnType: return "column type";
    case rsColumnConstraint: return "column constraint";
    case rsTableConstraint: return "table constraint";
    case rsOperator: return "operator";
    case rsExpression: return "expression";
    case rsLiteral: return "literal";
    case rsName: return "name";
  }
  return "";
}

// --- Tokens ------------------------------------------------------------------

struct TToken {
  // tkSpace covers comments as well as blanks, and tkName is an identifier in double quotes,
  // backquotes or brackets.
  enum TKind { tkSpace, tkWord, tkNumber, tkString, tkName, tkPunct } Kind;
  std::string Text;
  // Empty for the other kinds, so a quoted name such as "if" does not compare equal to a keyword.
  std::string Upper;  // words only
};

std::string Upper(std::string Text) {
  // std::toupper is undefined for negative values, hence the cast of bytes above 127.
  for (char& c : Text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return Text;
}

// Bytes with the high bit set count as word characters, which keeps a UTF-8 name in one token.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80); }

// Splits Sql into tokens that together are the text again. An unclosed
// quote runs to the end; the database reports it.
std::vector<TToken> Tokenize(const std::string& Sql) {
  std::vector<TToken> tokens;
  size_t i = 0;
  const size_t n = Sql.size();
  while (i < n) {
    const size_t start = i;
    const char c = Sql[i];
    TToken::TKind kind = TToken::tkPunct;
    if (std::isspace(static_cast<unsigned char>(c))) {
      while (i < n && std::isspace(static_cast<unsigned char>(Sql[i]))) ++i;
      kind = TToken::tkSpace;
    } else if (c == '-' && i + 1 < n && Sql[i + 1] == '-') {
      while (i < n && Sql[i] != '\n') ++i;
      // The newline that ends a "--" comment is left for the next token, so the text after it
      // stays outside the comment when the tokens are put together again.
      kind = TToken::tkSpace;
    } else if (c == '/' && i + 1 < n && Sql[i + 1] == '*') {
      const size_t end = Sql.find("*/", i + 2);
      // An unclosed block comment runs to the end of the text.
      i = end == std::string::npos ? n : end + 2;
      kind = TToken::tkSpace;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      ++i;
      for (;;) {
        while (i < n && Sql[i] != close) ++i;
        // In 'a''b' the scan stops at the second quote, sees another right after it, skips both
        // and goes on, so the literal remains one token. Brackets have no doubled form.
        if (i + 1 < n && close != ']' && Sql[i + 1] == close) {
          i += 2;  // doubled quote
          continue;
        }
        break;
      }
      // Takes the closing quote; at the end of the text there is none to take.
      if (i < n) ++i;
      kind = c == '\'' ? TToken::tkString : TToken::tkName;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(Sql[i + 1])))) {
      // A sign belongs to the number only right after an e: 1e-5 is one token, while 1-5 is three.
      // The first character is a digit or a point, so the look back at i - 1 stays inside the
      // number.
      while (i < n && (std::isalnum(static_cast<unsigned char>(Sql[i])) || Sql[i] == '.' ||
                       ((Sql[i] == '+' || Sql[i] == '-') && (Sql[i - 1] == 'e' || Sql[i - 1] == 'E'))))
        ++i;
      kind = TToken::tkNumber;
    } else if (IsWordChar(c)) {
      while (i < n && IsWordChar(Sql[i])) ++i;
      kind = TToken::tkWord;
    } else {
      ++i;
      // Two-character operators must stay whole, because operator rules compare the full token
      // text: "!=" cut in two would match no rule.
      static const char* const kPairs[] = {"!=", "==", "<>", "<=", ">=", "||"};
      for (const char* pair : kPairs)
        if (i < n && c == pair[0] && Sql[i] == pair[1]) ++i;
    }
    TToken token{kind, Sql.substr(start, i - start), {}};
    if (kind == TToken::tkWord) token.Upper = Upper(token.Text);
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Significant tokens (no blanks or comments).
std::vector<TToken> Significant(const std::vector<TToken>& Tokens) {
  // These are copies with their own positions; an index into this list is not valid in the full
  // list, and changes here do not reach it.
  std::vector<TToken> result;
  for (const TToken& t : Tokens)
    if (t.Kind != TToken::tkSpace) result.push_back(t);
  return result;
}

// Splits a form from the rule table into the words to match. "VARCHAR(n)" gives the word VARCHAR
// with TakesArgument set, and "PRIMARY KEY(n)" gives PRIMARY and KEY.
std::vector<std::string> FormWords(const char* Form, bool& TakesArgument) {
  std::string text = Form;
  TakesArgument = text.size() > 3 && text.compare(text.size() - 3, 3, "(n)") == 0;
  if (TakesArgument) text.resize(text.size() - 3);
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) words.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// The longest rule of Scope whose words stand at Tokens[Pos]; Count is set
// to the number of words matched.
const TSltTranslationRule* MatchRule(TSltRuleScope Scope, const std::vector<TToken>& Tokens, size_t Pos,
                                     size_t& Count) {
  const TSltTranslationRule* best = nullptr;
  Count = 0;
  for (const TSltTranslationRule& rule : kSltTranslationRules) {
    if (rule.Scope != Scope) continue;
    bool takesArgument = false;
    const std::vector<std::string> words = FormWords(rule.SqliteForm, takesArgument);
    // Only a form with more words than the best so far is tried, so DOUBLE PRECISION wins over
    // DOUBLE wherever the two stand in the table, and the first of equally long matches is kept.
    // The second test keeps the comparison inside Tokens.
    if (words.size() <= Count || Pos + words.size() > Tokens.size()) continue;
    bool match = true;
    // Only unquoted words match, so a quoted name spelled like a keyword does not select a rule.
    for (size_t k = 0; k < words.size() && match; ++k)
      match = Tokens[Pos + k].Kind == TToken::tkWord && Tokens[Pos + k].Upper == words[k];
    if (match) {
      best = &rule;
      Count = words.size();
    }
  }
  return best;
}

// Gives texts such as "CREATE VIEW: views are not in the dialect". The text depends on the rule
// alone, so the tally can count statements refused by one rule together.
std::string Refusal(const TSltTranslationRule& Rule) { return std::string(Rule.SqliteForm) + ": " + Rule.Note; }

// The form must be spelled exactly as in the table. Whoever edits the form of a literal or name
// row has to edit the call in Translate too, or the lookup ends in abort.
const TSltTranslationRule& FindRule(TSltRuleScope Scope, const char* SqliteForm) {
  for (const TSltTranslationRule& rule : kSltTranslationRules)
    if (rule.Scope == Scope && std::strcmp(rule.SqliteForm, SqliteForm) == 0) return rule;
  std::abort();  // every form asked for is in the table
}

// Index after the group that opens at Tokens[Pos] ("("), or npos when unclosed.
size_t SkipGroup(const std::vector<TToken>& Tokens, size_t Pos) {
  // Compares whole token texts, so a parenthesis inside a literal or a comment does not count.
  // This works on the full list and on the list without blanks alike.
  int depth = 0;
  for (size_t i = Pos; i < Tokens.size(); ++i) {
    if (Tokens[i].Text == "(") ++depth;
    if (Tokens[i].Text == ")" && --depth == 0) return i + 1;
  }
  return std::string::npos;
}

std::string Join(const std::vector<TToken>& Tokens, size_t From, size_t To) {
  std::string text;
  for (size_t i = From; i < To; ++i) {
    // No blank goes before ")" or ",", nor after "(": the tokens of PRIMARY KEY(a,b) come out as
    // "PRIMARY KEY (a, b)".
    if (!text.empty() && Tokens[i].Text != ")" && Tokens[i].Text != "," && text.back() != '(') text += ' ';
    text += Tokens[i].Text;
  }
  return text;
}

// Thrown by the helpers and caught in Translate; it does not derive from std::exception, so a
// handler for that type would miss it.
struct TRefused {
  std::string Reason;
};

// --- Rewrites on the whole token list (blanks kept) ---------------------------

size_t NextSignificant(const std::vector<TToken>& Tokens, size_t Pos) {
  while (Pos < Tokens.size() && Tokens[Pos].Kind == TToken::tkSpace) ++Pos;
  // Equals Tokens.size() when only blanks remain, so callers must test the result before using it
  // as an index.
  return Pos;
}

bool IsWord(const TToken& Token, const char* Upper) { return Token.Kind == TToken::tkWord && Token.Upper == Upper; }

bool IsSign(const TToken& Token) { return Token.Kind == TToken::tkPunct && (Token.Text == "+" || Token.Text == "-"); }

// Index after the operand of a sign whose operand starts at or after Pos,
// or npos when it is not one that a sign binds to alone.
size_t OperandEnd(const std::vector<TToken>& Tokens, size_t Pos) {
  Pos = NextSignificant(Tokens, Pos);
  if (Pos >= Tokens.size()) return std::string::npos;
  const TToken& t = Tokens[Pos];
  // A further sign belongs to the operand: the operand of the first sign in "- + x" ends after x.
  if (IsSign(t)) return OperandEnd(Tokens, Pos + 1);
  if (t.Text == "(") return SkipGroup(Tokens, Pos);
  if (t.Kind == TToken::tkNumber || t.Kind == TToken::tkString) return Pos + 1;
  if (IsWord(t, "CASE")) {
    // CASE expressions nest, so the END that counts is the one that brings the depth back to zero.
    int depth = 0;
    for (size_t i = Pos; i < Tokens.size(); ++i) {
      if (IsWord(Tokens[i], "CASE")) ++depth;
      if (IsWord(Tokens[i], "END") && --depth == 0) return i + 1;
    }
    return std::string::npos;
  }
  // NOT takes more than a single operand after it, so it is reported as not bindable and the
  // caller leaves the text unchanged.
  if ((t.Kind != TToken::tkWord && t.Kind != TToken::tkName) || IsWord(t, "NOT")) return std::string::npos;
  size_t next = NextSignificant(Tokens, Pos + 1);
  if (next < Tokens.size() && Tokens[next].Text == "(") return SkipGroup(Tokens, next);  // a function call
  // Marks the end of the last name rather than the next significant token, so blanks after the
  // operand stay outside the parenthesis.
  size_t end = Pos + 1;
  // A qualified column: name . name
  while (next < Tokens.size() && Tokens[next].Text == ".") {
    const size_t name = NextSignificant(Tokens, next + 1);
    if (name >= Tokens.size() || (Tokens[name].Kind != TToken::tkWord && Tokens[name].Kind != TToken::tkName)) break;
    end = name + 1;
    next = NextSignificant(Tokens, end);
  }
  return end;
}

// - + x becomes - (+ x): the engine reads no sign right after a sign.
void ParenthesizeSecondSigns(std::vector<TToken>& Tokens) {
  // Goes from right to left, so insertions do not move the tokens still to be visited and inner
  // signs are wrapped before outer ones. "- + - x" first becomes "- + (- x)" and then "- (+ (-
  // x))".
  for (size_t i = Tokens.size(); i-- > 0;) {
    if (!IsSign(Tokens[i])) continue;
    size_t before = i;
    while (before > 0 && Tokens[before - 1].Kind == TToken::tkSpace) --before;
    // The earlier sign may also be a binary operator: "a - -1" becomes "a - (-1)".
    if (before == 0 || !IsSign(Tokens[before - 1])) continue;
    const size_t end = OperandEnd(Tokens, i + 1);
    // An operand that cannot be delimited is left as written, and the engine judges the statement.
    if (end == std::string::npos) continue;
    // The closing parenthesis goes in first, because inserting at i would shift the position held
    // in end.
    Tokens.insert(Tokens.begin() + long(end), TToken{TToken::tkPunct, ")", {}});
    Tokens.insert(Tokens.begin() + long(i), TToken{TToken::tkPunct, "(", {}});
  }
}

// a CROSS JOIN b becomes a, b.
void CommaCrossJoins(std::vector<TToken>& Tokens) {
  for (size_t i = 0; i < Tokens.size(); ++i) {
    if (!IsWord(Tokens[i], "CROSS")) continue;
    const size_t join = NextSignificant(Tokens, i + 1);
    if (join >= Tokens.size() || !IsWord(Tokens[join], "JOIN")) continue;
    Tokens[i] = TToken{TToken::tkPunct, ",", {}};
    // Removes everything after the new comma up to and including JOIN; the blank that follows JOIN
    // stays and separates the comma from the next table.
    Tokens.erase(Tokens.begin() + long(i) + 1, Tokens.begin() + long(join) + 1);
    // Drops the blank before the comma, giving "a, b" instead of "a , b". Stepping i back keeps it
    // on the comma, so the loop continues with the token after it.
    if (i > 0 && Tokens[i - 1].Kind == TToken::tkSpace) Tokens.erase(Tokens.begin() + long(--i));
  }
}

// CAST(x AS REAL) becomes CAST(x AS FLOAT).
void FloatCasts(std::vector<TToken>& Tokens) {
  for (size_t i = 0; i < Tokens.size(); ++i) {
    if (!IsWord(Tokens[i], "CAST")) continue;
    const size_t open = NextSignificant(Tokens, i + 1);
    if (open >= Tokens.size() || Tokens[open].Text != "(") continue;
    const size_t close = SkipGroup(Tokens, open);
    int depth = 0;
    // An unclosed CAST has no end to search up to, so the second condition keeps the loop from
    // running.
    for (size_t k = open; k < close && close != std::string::npos; ++k) {
      if (Tokens[k].Text == "(") ++depth;
      if (Tokens[k].Text == ")") --depth;
      // Depth 1 is the cast's own level. An AS inside a nested CAST lies deeper and is handled
      // when the outer loop reaches that CAST.
      if (depth != 1 || !IsWord(Tokens[k], "AS")) continue;
      const size_t type = NextSignificant(Tokens, k + 1);
      // Both the text and the upper-case form are replaced, so that later keyword comparisons see
      // the new type.
      if (type < close && IsWord(Tokens[type], "REAL")) Tokens[type] = TToken{TToken::tkWord, "FLOAT", "FLOAT"};
    }
  }
}

// COUNT(ALL x) becomes COUNT(x); the same for SUM, AVG, MIN and MAX.
void DropAggregateAll(std::vector<TToken>& Tokens) {
  static const char* const kAggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
  for (size_t i = 0; i < Tokens.size(); ++i) {
    if (Tokens[i].Kind != TToken::tkWord ||
        std::none_of(std::begin(kAggregates), std::end(kAggregates), [&](const char* a) { return Tokens[i].Upper == a; }))
      continue;
    const size_t open = NextSignificant(Tokens, i + 1);
    if (open >= Tokens.size() || Tokens[open].Text != "(") continue;
    const size_t all = NextSignificant(Tokens, open + 1);
    if (all >= Tokens.size() || !IsWord(Tokens[all], "ALL")) continue;
    // Erases from just after the parenthesis through ALL and the blanks behind it, so "COUNT( ALL
    // x)" becomes "COUNT(x)". The last position is computed before anything is erased.
    Tokens.erase(Tokens.begin() + long(open) + 1, Tokens.begin() + long(NextSignificant(Tokens, all + 1)));
  }
}

// The upper-cased name a statement creates as a view, or "".
std::string CreatedView(const std::vector<TToken>& Words) {
  size_t pos = 1;
  if (Words.size() < 3 || !IsWord(Words[0], "CREATE")) return std::string();
  if (IsWord(Words[pos], "TEMP") || IsWord(Words[pos], "TEMPORARY")) ++pos;
  if (pos >= Words.size() || !IsWord(Words[pos], "VIEW")) return std::string();
  ++pos;
  // Steps over IF NOT EXISTS, so that the name is read and not the word IF.
  if (pos + 2 < Words.size() && IsWord(Words[pos], "IF")) pos += 3;
  return pos < Words.size() ? Upper(Words[pos].Text) : std::string();
}

// One column definition: name, type, constraints.
std::string TranslateColumn(const std::vector<TToken>& Item) {
  // The caller has refused empty items, so Item[0] exists. The type is looked up right after the
  // name, and a column without a type is refused.
  const std::string name = Item[0].Text;
  size_t pos = 1;
  size_t count = 0;
  const TSltTranslationRule* type = MatchRule(rsColumnType, Item, pos, count);
  if (type == nullptr) {
    if (pos >= Item.size()) throw TRefused{"column " + name + " has no type"};
    throw TRefused{"column type " + Item[pos].Text + " has no counterpart"};
  }
  pos += count;
  bool takesArgument = false;
  FormWords(type->SqliteForm, takesArgument);
  // The length is read over and dropped, since the engine form already carries its own: CHAR(20)
  // becomes VARCHAR(512). After a type without an argument the parenthesis stays and is refused
  // below as an unknown constraint.
  if (takesArgument && pos < Item.size() && Item[pos].Text == "(") {
    pos = SkipGroup(Item, pos);
    if (pos == std::string::npos) throw TRefused{"unclosed type length of column " + name};
  }

  // The parts are collected separately because SQLite accepts constraints in free order while the
  // engine wants a fixed one: "a INTEGER PRIMARY KEY NOT NULL" becomes "a LARGEINT NOT NULL
  // PRIMARY KEY".
  std::string nullability, key, defaultValue;
  while (pos < Item.size()) {
    const TSltTranslationRule* constraint = MatchRule(rsColumnConstraint, Item, pos, count);
    if (constraint == nullptr) throw TRefused{"column constraint " + Item[pos].Text + " has no counterpart"};
    pos += count;
    const std::string form = constraint->SqliteForm;
    if (form == "NOT NULL" || form == "NULL") {
      nullability = constraint->EngineForm;
    } else if (form == "PRIMARY KEY" || form == "UNIQUE") {
      // There is room for one key constraint, so a second one is refused instead of replacing the
      // first.
      if (!key.empty()) throw TRefused{"column " + name + " has both PRIMARY KEY and UNIQUE"};
      key = constraint->EngineForm;
    } else {
      std::string value;
      if (pos < Item.size() && (Item[pos].Text == "-" || Item[pos].Text == "+")) value = Item[pos++].Text;
      // A sign is accepted only before a number: DEFAULT - 5 becomes "DEFAULT -5", while a signed
      // string, a word such as NULL or an expression in parentheses is refused.
      if (pos >= Item.size() || (Item[pos].Kind != TToken::tkNumber && Item[pos].Kind != TToken::tkString) ||
          (!value.empty() && Item[pos].Kind != TToken::tkNumber))
        throw TRefused{"DEFAULT of column " + name + " is not a literal"};
      defaultValue = "DEFAULT " + value + Item[pos++].Text;
    }
  }
  std::string text = name + " " + type->EngineForm;
  for (const std::string* part : {&nullability, &key, &defaultValue})
    if (!part->empty()) text += " " + *part;
  return text;
}

std::string TranslateTableConstraint(const std::vector<TToken>& Item) {
  size_t count = 0;
  const TSltTranslationRule* rule = MatchRule(rsTableConstraint, Item, 0, count);
  // The parenthesized list must end exactly where the item ends, so PRIMARY KEY (a, b) is accepted
  // and the same text with a conflict clause behind it is refused.
  if (rule == nullptr || count >= Item.size() || Item[count].Text != "(" || SkipGroup(Item, count) != Item.size())
    throw TRefused{"table constraint " + Join(Item, 0, Item.size()) + " has no counterpart"};
  return Join(Item, 0, Item.size());
}

bool StartsTableConstraint(const TToken& Token) {
  // Includes words that have no table constraint rule, so that CHECK or FOREIGN is refused as a
  // table constraint and not read as a column of that name.
  static const char* const kWords[] = {"PRIMARY", "UNIQUE", "CHECK", "FOREIGN", "CONSTRAINT"};
  for (const char* word : kWords)
    if (Token.Kind == TToken::tkWord && Token.Upper == word) return true;
  return false;
}

// CREATE TABLE [IF NOT EXISTS] name ( item {, item} ) with the head's
// words already matched up to Pos.
std::string TranslateCreateTable(const std::vector<TToken>& Tokens, size_t Pos) {
  std::string text = "CREATE TABLE ";
  if (Pos + 2 < Tokens.size() && Tokens[Pos].Upper == "IF" && Tokens[Pos + 1].Upper == "NOT" &&
      Tokens[Pos + 2].Upper == "EXISTS") {
    text += "IF NOT EXISTS ";
    Pos += 3;
  }
  if (Pos >= Tokens.size() || (Tokens[Pos].Kind != TToken::tkWord && Tokens[Pos].Kind != TToken::tkName))
    throw TRefused{"CREATE TABLE without a table name"};
  text += Tokens[Pos++].Text;
  if (Pos < Tokens.size() && Tokens[Pos].Upper == "AS") throw TRefused{"CREATE TABLE ... AS: has no counterpart"};
  const size_t end = Pos < Tokens.size() && Tokens[Pos].Text == "(" ? SkipGroup(Tokens, Pos) : std::string::npos;
  if (end == std::string::npos) throw TRefused{"CREATE TABLE without a closed column list"};
  // One closing semicolon is accepted and dropped. Other text after the columns, such as WITHOUT
  // ROWID, refuses the statement.
  if (end != Tokens.size() && !(end + 1 == Tokens.size() && Tokens[end].Text == ";"))
    throw TRefused{"CREATE TABLE option " + Tokens[end].Text + " has no counterpart"};

  std::vector<std::string> items;
  size_t itemStart = Pos + 1;
  // Counts from inside the opening parenthesis: the comma in PRIMARY KEY (a, b) lies at depth 1
  // and does not split, and the table's own closing parenthesis takes the depth to -1, which ends
  // the last item.
  int depth = 0;
  for (size_t i = Pos + 1; i < end; ++i) {
    const std::string& t = Tokens[i].Text;
    if (t == "(") ++depth;
    if (t == ")") --depth;
    if ((t == "," && depth == 0) || (t == ")" && depth < 0)) {
      std::vector<TToken> item(Tokens.begin() + long(itemStart), Tokens.begin() + long(i));
      // Catches "()" and doubled commas before the item's first token is read.
      if (item.empty()) throw TRefused{"empty item in the column list"};
      items.push_back(StartsTableConstraint(item[0]) ? TranslateTableConstraint(item) : TranslateColumn(item));
      itemStart = i + 1;
    }
  }
  text += " (";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  return text + ")";
}

}  // namespace

void PrintSltTranslationRules(std::ostream& Out) {
  for (const TSltTranslationRule& rule : kSltTranslationRules)
    Out << ScopeName(rule.Scope) << ": " << rule.SqliteForm << " -> "
        << (rule.EngineForm ? rule.EngineForm : "(refused)") << "  -- " << rule.Note << "\n";
}

TSltTranslation TSltTranslator::Translate(const std::string& Sql) {
  std::vector<TToken> tokens = Tokenize(Sql);
  TSltTranslation result;
  try {
    for (TToken& t : tokens) {
      if (t.Kind == TToken::tkString) {
        if (t.Text == "''") throw TRefused{Refusal(FindRule(rsLiteral, "''"))};
        // The length is that of the literal as written, in bytes, with a doubled quote counting as
        // two.
        if (t.Text.size() > kLongestEngineString + 2)
          throw TRefused{Refusal(FindRule(rsLiteral, "'...' longer than 512"))};
      }
      if (t.Kind == TToken::tkPunct) {
        for (const TSltTranslationRule& rule : kSltTranslationRules)
          if (rule.Scope == rsOperator && t.Text == rule.SqliteForm) t.Text = rule.EngineForm;
      }
    }
    // The rewrites change the full list and must run before the copy without blanks is made, so
    // that both ways of building the result see them.
    ParenthesizeSecondSigns(tokens);
    CommaCrossJoins(tokens);
    FloatCasts(tokens);
    DropAggregateAll(tokens);
    const std::vector<TToken> words = Significant(tokens);
    // A statement reading a view that was skipped is skipped for the view.
    const std::string view = CreatedView(words);
    // Recorded although the rule for views refuses the statement further down; the entry outlives
    // that refusal and lets later readers of the view be skipped too.
    if (!view.empty()) FViews.insert(view);
    // Comes before the search for skipped views, so that DROP VIEW is refused by its own rule and
    // not for naming the view.
    if (words.size() > 2 && IsWord(words[0], "DROP") && IsWord(words[1], "VIEW")) FViews.erase(Upper(words.back().Text));
    for (const TToken& w : words)
      if (view.empty() && (w.Kind == TToken::tkWord || w.Kind == TToken::tkName) && FViews.count(Upper(w.Text)))
        throw TRefused{Refusal(FindRule(rsName, "a view skipped earlier"))};
    size_t count = 0;
    // Statements without a rule, such as SELECT or INSERT, are put together again from all tokens,
    // so their blanks and comments survive along with the rewrites.
    const TSltTranslationRule* rule = MatchRule(rsStatement, words, 0, count);
    if (rule == nullptr) {
      result.Sql.clear();
      for (const TToken& t : tokens) result.Sql += t.Text;
    } else if (rule->EngineForm == nullptr) {
      // This branch must stay ahead of the comparison of EngineForm with "DROP INDEX", because
      // std::strcmp may not be given a null pointer.
      throw TRefused{Refusal(*rule)};
    } else if (std::strcmp(rule->SqliteForm, "CREATE TABLE") == 0) {
      result.Sql = TranslateCreateTable(words, count);
    } else if (std::strcmp(rule->EngineForm, "DROP INDEX") == 0) {
      size_t pos = count;
      std::string text = "DROP INDEX ";
      if (pos + 1 < words.size() && words[pos].Upper == "IF" && words[pos + 1].Upper == "EXISTS") {
        text += "IF EXISTS ";
        pos += 2;
      }
      // Exactly one token may remain, the index name.
      if (pos + 1 != words.size()) throw TRefused{"DROP INDEX needs one index name"};
      // After CREATE INDEX i1 ON t1(a), the statement DROP INDEX i1 becomes "DROP INDEX t1.i1".
      // The lookup ignores case, and both names are written as the file spelled them.
      const auto table = FIndexTables.find(Upper(words[pos].Text));
      if (table == FIndexTables.end()) throw TRefused{"DROP INDEX of an index this file did not create"};
      result.Sql = text + table->second + "." + words[pos].Text;
      // Forgetting the index makes a second DROP a skip, until the name is created again.
      FIndexTables.erase(table);
    } else if (std::strcmp(rule->SqliteForm, "CREATE INDEX") == 0 || std::strcmp(rule->SqliteForm, "CREATE UNIQUE INDEX") == 0) {
      // CREATE [UNIQUE] INDEX [IF NOT EXISTS] name ON table ( columns )
      size_t pos = count;
      // Steps over IF NOT EXISTS to reach the index name.
      if (pos + 2 < words.size() && words[pos].Upper == "IF") pos += 3;
      // The name, ON, the table and an opening parenthesis must follow one another; the bound
      // ensures that all four can be read.
      if (pos + 3 >= words.size() || words[pos + 1].Upper != "ON" || words[pos + 3].Text != "(")
        throw TRefused{"CREATE INDEX form has no counterpart"};
      const size_t end = SkipGroup(words, pos + 3);
      for (size_t i = pos + 3; i < end && end != std::string::npos; ++i)
        if (words[i].Upper == "COLLATE") throw TRefused{"COLLATE in an index has no counterpart"};
      if (end == std::string::npos || end != words.size())
        throw TRefused{"CREATE INDEX with text after its columns (a partial index) has no counterpart"};
      // The table is remembered only after every check has passed, so a refused CREATE INDEX
      // leaves no entry behind. Creating the same name again replaces the table.
      FIndexTables[Upper(words[pos].Text)] = words[pos + 2].Text;
      for (const TToken& t : tokens) result.Sql += t.Text;
    } else {
      // Whatever follows the matched words is kept: END TRANSACTION becomes COMMIT, and words
      // behind it are appended after a blank.
      const std::string rest = Join(words, count, words.size());
      result.Sql = std::string(rule->EngineForm) + (rest.empty() ? "" : " " + rest);
    }
    result.Translated = true;
  } catch (const TRefused& refused) {
    // Replaces the whole result, so no partly built SQL leaves with a refusal.
    result = TSltTranslation{false, {}, refused.Reason};
  }
  return result;
}

}  // namespace corvane
