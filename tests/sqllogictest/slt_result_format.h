// Result text of the sqllogictest format: each value rendered by its
// column's type letter (I integer, T text, R real with 3 decimals; NULL as
// "NULL", an empty text as "(empty)", characters outside printable ASCII as
// "@"), the rows or values sorted as the record asks, and results of more
// values than the hash threshold written as "K values hashing to <md5>",
// the MD5 of every value followed by a newline.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/sqllogictest/slt_database.h"
#include "tests/sqllogictest/slt_record_reader.h"

namespace corvane {

// REQUIRES: Type is 'I', 'T' or 'R'.
std::string FormatSltValue(const TSltValue& Value, char Type);

// The values of Rows rendered by Types and sorted by Mode.
// REQUIRES: Types has Rows.ColumnCount letters.
std::vector<std::string> FormatSltRows(const TSltRows& Rows, const std::string& Types, TSltSortMode Mode);

// Lower-case hexadecimal MD5 of every value followed by "\n".
std::string SltValuesHash(const std::vector<std::string>& Values);

std::string SltHashLine(size_t Count, const std::string& Hash);
// True and Count, Hash set when Line is a hash line.
bool ParseSltHashLine(const std::string& Line, size_t& Count, std::string& Hash);

// Values as the corpus writes them: the hash line when there are more than
// Threshold values (Threshold > 0), otherwise the values themselves.
std::vector<std::string> SltResultLines(const std::vector<std::string>& Values, int Threshold);

// Whether Values match the expected lines of a record: a single hash line
// is compared by count and hash, anything else line by line.
bool SltResultMatches(const std::vector<std::string>& Values, const std::vector<std::string>& Expected);

}  // namespace corvane
