// SQL texts: literal quoting, unquoting, the SQL names of engine data types,
// the words of query plans and the character classes of the lexers.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The SQL literal of Text: quoted, quotes doubled, control characters as
// +#<code> outside the quotes ("a", CR, LF, "b" gives 'a'+#13+#10+'b').
std::string QuoteSQLText(const std::string& Text);

// Halves doubled quote characters, scanning from the end: with QuoteChar
// '"' or '\'' pairs of that character, otherwise pairs of either. The
// enclosing quotes stay.
std::string UnquoteText(char QuoteChar, const std::string& Text);

// The SQL name of an engine data type; Size is the field's DataSize.
// Unknown codes give "".
std::string DataTypeToSQLText(int DataType, int SubType, int Size, int Decimals);

// Words of query plans; other values give "".
std::string OptimizeLevelText(int Level);
std::string JoinTypeText(int Type);
std::string MergeTypeText(int Type);

// Character classes of identifiers and operators.
bool IsIdentStartChar(char C);   // A-Z, a-z, "_", bytes 128 to 254
bool IsDigitChar(char C);        // 0-9
bool IsIdentChar(char C);        // identifier start or digit
bool IsIdentMarkerChar(char C);  // "!", "$", "@"
bool IsSQLOperatorChar(char C);  // "*" to "/", ":" to ">", "\", "`"

}  // namespace corvane
