/*
 * Turns engine values and codes into SQL or query-plan text and classifies single characters for
 * lexing. Quoting and unquoting work byte by byte; the name functions map a numeric code to a
 * word, adding a size or decimals where the type takes them, and answer an empty string for codes
 * they do not know. Nothing is kept between calls.
 */
#include "engine/storage/sql_text.h"

namespace corvane {

std::string QuoteSQLText(const std::string& Text) {
  std::string out = "'";
  bool open = true;
  for (char ch : Text) {
    // Unsigned, so bytes from 128 up are not taken for control characters where char is signed.
    auto c = uint8_t(ch);
    if (c < 32) {
      // A leading control character closes the quote just opened: CR then a gives ''+#13+'a'. Text
      // ending in one needs no closing quote.
      if (open) out += '\'';
      open = false;
      out += "+#" + std::to_string(c);
      continue;
    }
    if (!open) out += "+'";
    open = true;
    out += ch;
    if (ch == '\'') out += '\'';
  }
  if (open) out += '\'';
  return out;
}

std::string UnquoteText(char QuoteChar, const std::string& Text) {
  auto is_quote = [QuoteChar](char c) {
    if (QuoteChar == '"' || QuoteChar == '\'') return c == QuoteChar;
    return c == '"' || c == '\'';
  };
  std::string out;
  out.reserve(Text.size());
  // Scanning from the end, a quote followed (to its left) by the same quote
  // loses one of the two.
  for (size_t i = Text.size(); i-- > 0;) {
    out += Text[i];
    // Skipping the left partner turns three quotes into two, and four also into two. The result is
    // built backwards and reversed at the end.
    if (i > 0 && is_quote(Text[i]) && Text[i - 1] == Text[i]) --i;
  }
  return std::string(out.rbegin(), out.rend());
}

std::string DataTypeToSQLText(int DataType, int SubType, int Size, int Decimals) {
  auto sized = [](const char* name, long n) { return std::string(name) + "(" + std::to_string(n) + ")"; };
  switch (DataType) {
    case 1:
      // One byte of Size is not text, so 21 gives CHAR(20); a WIDECHAR of 41 gives 20 two-byte
      // characters.
      if (SubType == 31) return sized("CHAR", long(Size) - 1);
      if (SubType == 32) return sized("WIDECHAR", (long(Size) - 1) / 2);
      if (SubType == 50) return "GUID";
      return sized("VARCHAR", long(Size) - 1);
    case 2: return "DATE";
    case 3: return SubType == 22 ? "MEMO" : SubType == 26 ? "GRAPHIC" : "BLOB";
    case 4: return "BOOLEAN";
    case 5: return "SMALLINT";
    case 6: return SubType == 29 ? "AUTOINC" : "INTEGER";
    case 7: return SubType == 21 ? "MONEY" : "FLOAT";
    case 8: return "DECIMAL(0," + std::to_string(Decimals) + ")";
    case 9: return sized("BYTES", Size);
    case 10: return "TIME";
    case 11: return "TIMESTAMP";
    case 12: return "WORD";
    case 15: return sized("VARBYTES", Size);
    case 18: return "LARGEINT";
    default: return "";
  }
}

std::string OptimizeLevelText(int Level) {
  static const char* const kWords[] = {"UN-OPTIMIZED", "PARTIALLY-OPTIMIZED", "OPTIMIZED"};
  return Level >= 0 && Level <= 2 ? kWords[Level] : "";
}

std::string JoinTypeText(int Type) {
  static const char* const kWords[] = {"CARTESIAN JOIN", "INNER JOIN", "LEFT OUTER JOIN"};
  return Type >= 0 && Type <= 2 ? kWords[Type] : "";
}

std::string MergeTypeText(int Type) {
  static const char* const kWords[] = {"UNION", "UNION ALL", "INTERSECT", "INTERSECT ALL", "EXCEPT",
                                       "EXCEPT ALL"};
  // Codes start at 1 here, unlike in the two tables above, so 1 gives UNION.
  return Type >= 1 && Type <= 6 ? kWords[Type - 1] : "";
}

bool IsIdentStartChar(char C) {
  auto c = uint8_t(C);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 128 && c <= 254);
}

bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }
bool IsIdentChar(char C) { return IsIdentStartChar(C) || IsDigitChar(C); }
bool IsIdentMarkerChar(char C) { return C == '!' || C == '$' || C == '@'; }

bool IsSQLOperatorChar(char C) {
  // The first range takes in comma and period, the second the semicolon.
  return (C >= '*' && C <= '/') || (C >= ':' && C <= '>') || C == '\\' || C == '`';
}

}  // namespace corvane
