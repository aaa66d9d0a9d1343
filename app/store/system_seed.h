// The seeder: builds the tables of the system folder with this engine from
// text sources. A table is a JSON file <TABLE>.json, its layout:
//
//   {"table": "COMUNI", "userMajorVersion": 1, "userMinorVersion": 0,
//    "fields": [{"name": "CODICE", "type": "String", "size": 4}, ...],
//    "indexes": [{"name": "", "fields": "COMUNE;SOPPRESSO;CODICE",
//                 "options": ["primary", "unique"]}]}
//
// (types String, Integer, AutoInc, Boolean, Date, BCD, Memo, Graphic; the
// size of a String is its length, of a BCD its decimals), and an optional
// <TABLE>.csv beside it with its rows: UTF-8, a header line of field
// names, values in the forms "true"/"false", 2024-01-31 and 1234.5678; an
// empty value leaves the field empty. An AutoInc column states the number
// the engine must give the row (rows refer to each other by it). Tables are made with locale 0, index
// pages of 4096 bytes and BLOB blocks of 128 bytes.
//
// Used by the program arvseed, which the build runs over data/, and by
// tests. Errors raise SeedError naming the file and line. Threads: any one
// thread; the tables are made in the default session.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace arv {

class SeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits CSV Text (RFC 4180: quotes, doubled quotes, line breaks inside
// quotes; LF or CR LF) into rows of fields. A leading UTF-8 byte-order
// mark is skipped. Raises SeedError for an unclosed quote.
std::vector<std::vector<std::string>> ParseCsv(const std::string& Text);

// Makes the table described by JsonFile in Folder (replacing one of that
// name) and appends the rows of the CSV file beside it, when there is one.
void SeedTable(const std::string& JsonFile, const std::string& Folder);

// Every table of DataFolder/system into SeedFolder and every table of
// DataFolder/checklist into SeedFolder/CHECKLIST, of DataFolder/cilas into
// SeedFolder/CILAS and of DataFolder/positions (the positions tables of the
// PDF base texts) into SeedFolder/TESTI; the files of a subfolder of those folders (such as
// system/FRONTESPIZI) are copied as they are into the same subfolder. The seed is built beside
// SeedFolder and replaces it only when complete.
void SeedSystemFolder(const std::string& DataFolder, const std::string& SeedFolder);

}  // namespace arv
