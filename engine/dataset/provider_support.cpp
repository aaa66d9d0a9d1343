/*
 * Reads one table name and the ORDER BY columns out of the text of a SELECT without parsing the
 * whole statement. Both public functions cut the text into tokens, find the outer FROM with
 * FromPosition and walk on from there. A form they cannot reduce to plain names gives an empty
 * string, not an error. They share no state, and each call tokenizes its text afresh.
 */
#include "engine/dataset/provider_support.h"

#include <cctype>
#include <vector>

#include "engine/dataset/dataset_messages.h"

namespace corvane {
namespace {

// Words, quoted names (without their quotes) and single punctuation marks;
// string literals and comments are dropped.
struct TToken {
  std::string Text;
  // Set for names written in quotes or brackets, so that a table called "Order" is not taken for
  // the keyword and a quoted ";" does not end the statement.
  bool Quoted = false;
};

std::vector<TToken> Tokenize(const std::string& SQL) {
  std::vector<TToken> tokens;
  size_t i = 0;
  const size_t n = SQL.size();
  // The dot keeps T.A in one token, the slashes keep an unquoted path in one, and the 0x80 test
  // keeps the bytes of non-ASCII UTF-8 letters. Since '/' is a word character, the comment branch
  // below has to be tested before the word branch.
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '\\' || c == '/' || (c & 0x80); };
  while (i < n) {
    const char c = SQL[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '-' && i + 1 < n && SQL[i + 1] == '-') {
      while (i < n && SQL[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && SQL[i + 1] == '*') {
      const size_t end = SQL.find("*/", i + 2);
      // A comment that is never closed swallows the rest of the text.
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '\'') {
      // A doubled quote belongs to the literal, so the scan steps over both: 'it''s' is one
      // literal.
      for (++i; i < n; ++i)
        if (SQL[i] == '\'' && !(i + 1 < n && SQL[i + 1] == '\'')) break;
        else if (SQL[i] == '\'') ++i;
      ++i;
      // The literal leaves a lone quote mark as its token. IsPlainName refuses that mark, so a
      // literal is never taken for a table, alias or column.
      tokens.push_back({"'", false});
    } else if (c == '"' || c == '[') {
      const char close = c == '"' ? '"' : ']';
      const size_t end = SQL.find(close, i + 1);
      const size_t stop = end == std::string::npos ? n : end;
      tokens.push_back({SQL.substr(i + 1, stop - i - 1), true});
      i = stop + 1;
    } else if (is_word(c)) {
      const size_t start = i;
      while (i < n && is_word(SQL[i])) ++i;
      tokens.push_back({SQL.substr(start, i - start), false});
    } else {
      tokens.push_back({std::string(1, c), false});
      ++i;
    }
  }
  return tokens;
}

bool IsWord(const TToken& Token, const char* Word) { return !Token.Quoted && SameText(Token.Text, Word); }

bool IsClauseWord(const TToken& Token) {
  for (const char* word : {"WHERE", "ORDER", "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "INTO", "TOP"})
    if (IsWord(Token, word)) return true;
  return Token.Text == ";" && !Token.Quoted;
}

// The place of the first FROM of the outer SELECT; tokens.size() when none.
size_t FromPosition(const std::vector<TToken>& Tokens) {
  // Text that does not start with SELECT is treated like a SELECT without FROM.
  if (Tokens.empty() || !IsWord(Tokens[0], "SELECT")) return Tokens.size();
  int depth = 0;
  for (size_t i = 1; i < Tokens.size(); ++i) {
    // Counting parentheses passes over a FROM inside a subquery or a call such as EXTRACT(YEAR
    // FROM D).
    if (Tokens[i].Text == "(" && !Tokens[i].Quoted) ++depth;
    else if (Tokens[i].Text == ")" && !Tokens[i].Quoted) --depth;
    else if (depth == 0 && IsWord(Tokens[i], "FROM")) return i;
  }
  return Tokens.size();
}

// The column part of a name that may be qualified by its table.
std::string ColumnPart(const TToken& Token) {
  // A dot inside quotes is part of the name, so only unquoted names are split.
  if (Token.Quoted) return Token.Text;
  const size_t dot = Token.Text.rfind('.');
  return dot == std::string::npos ? Token.Text : Token.Text.substr(dot + 1);
}

bool IsPlainName(const TToken& Token) {
  if (Token.Quoted) return !Token.Text.empty();
  const unsigned char first = static_cast<unsigned char>(Token.Text[0]);
  return std::isalpha(first) || Token.Text[0] == '_' || (first & 0x80);
}

}  // namespace

std::string TableNameFromSQL(const std::string& SQL) {
  const std::vector<TToken> tokens = Tokenize(SQL);
  const size_t from = FromPosition(tokens);
  // Also catches a missing FROM, where from equals tokens.size().
  if (from + 1 >= tokens.size()) return std::string();
  const TToken& table = tokens[from + 1];
  if (!IsPlainName(table)) return std::string();
  // Only an alias may follow before the next clause.
  size_t next = from + 2;
  if (next < tokens.size() && IsWord(tokens[next], "AS")) ++next;
  // Join words would pass as plain names, so they are kept from being read as an alias and the
  // check below rejects them: FROM A B gives A, FROM A JOIN B gives an empty string.
  if (next < tokens.size() && !IsClauseWord(tokens[next]) && IsPlainName(tokens[next]) &&
      !IsWord(tokens[next], "JOIN") && !IsWord(tokens[next], "INNER") && !IsWord(tokens[next], "LEFT") &&
      !IsWord(tokens[next], "RIGHT") && !IsWord(tokens[next], "FULL") && !IsWord(tokens[next], "CROSS"))
    ++next;
  if (next < tokens.size() && !IsClauseWord(tokens[next])) return std::string();
  return table.Text;
}

std::string OrderFieldsFromSQL(const std::string& SQL, std::string& DescFields) {
  DescFields.clear();
  const std::vector<TToken> tokens = Tokenize(SQL);
  size_t i = FromPosition(tokens);
  int depth = 0;
  for (; i + 1 < tokens.size(); ++i) {
    if (tokens[i].Text == "(" && !tokens[i].Quoted) ++depth;
    else if (tokens[i].Text == ")" && !tokens[i].Quoted) --depth;
    else if (depth == 0 && IsWord(tokens[i], "ORDER") && IsWord(tokens[i + 1], "BY")) break;
  }
  if (i + 1 >= tokens.size()) return std::string();
  std::string fields, desc;
  // For ORDER BY T.A DESC, B the first round adds A to both lists and passes the comma, the second
  // adds B to fields only: the result is "A;B" with "A" descending. ORDER BY UPPER(A) stops at the
  // parenthesis and gives an empty string.
  for (i += 2; i < tokens.size();) {
    if (!IsPlainName(tokens[i])) return std::string();
    const std::string column = ColumnPart(tokens[i++]);
    bool descending = false;
    if (i < tokens.size() && (IsWord(tokens[i], "ASC") || IsWord(tokens[i], "DESC"))) descending = IsWord(tokens[i++], "DESC");
    fields += (fields.empty() ? "" : ";") + column;
    if (descending) desc += (desc.empty() ? "" : ";") + column;
    if (i >= tokens.size() || (tokens[i].Text == ";" && !tokens[i].Quoted)) break;
    if (tokens[i].Text != "," || tokens[i].Quoted) return std::string();
    ++i;
  }
  // Set only on success, so the early returns leave DescFields cleared.
  DescFields = desc;
  return fields;
}

}  // namespace corvane
