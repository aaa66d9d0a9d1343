// The rules of the text and clipboard import that need no tables: the
// definition file that remembers the wizard's settings per destination
// table, the delimited and fixed-width splits of a line, and the sex a
// fiscal code gives.
//
// Plain functions without state; any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace arv {

enum class TextImportType { Delimited = 0, FixedWidth = 1 };
// Tab, ",", ";", " ", the "Altro" text.
enum class TextDelimiter { Tab = 0, Comma = 1, Semicolon = 2, Space = 3, Other = 4 };
// A double quote, an apostrophe, none ("NESSUNO").
enum class TextQualifier { DoubleQuote = 0, Apostrophe = 1, None = 2 };

// The seven lines of SystemPath/import_<table>_txt.def, in the system code
// page (Windows-1252).
struct TextImportDefinition {
  TextImportType Type = TextImportType::Delimited;
  int FirstRow = 1;
  int Columns = 1;
  TextDelimiter Delimiter = TextDelimiter::Tab;
  TextQualifier Qualifier = TextQualifier::DoubleQuote;
  QStringList Widths;  // fixed width: one per column, as written
  QStringList Fields;  // destination field of source column k; empty: unmapped
};

// SystemPath + "/import_" + Table + "_txt.def".
QString TextImportDefinitionPath(const QString& SystemPath, const QString& Table);
// Reads Path over Definition: lines 1 to 5 only when they hold a number in
// range (else that setting keeps its value), line 6 split at spaces
// without empty pieces, line 7 split at single spaces keeping empty pieces
// (none for an empty line). False (Definition unchanged) when Path cannot
// be read.
bool ReadTextImportDefinition(const QString& Path, TextImportDefinition& Definition);
// Writes the seven lines; false on any error.
bool WriteTextImportDefinition(const QString& Path, const TextImportDefinition& Definition);

// The delimiter's text: tab, ",", ";", " " or Other.
QString DelimiterText(TextDelimiter Delimiter, const QString& Other);
// Line split at Delimiter keeping empty pieces; with a qualifier a piece
// loses one leading and one trailing qualifier character where they stand
// (a piece that is only the qualifier, or two of them, becomes empty).
// Delimiters inside qualified text still split.
QStringList SplitDelimitedLine(const QString& Line, const QString& Delimiter, TextQualifier Qualifier);
// Line cut into consecutive pieces of Widths characters (each at least 1),
// each trimmed; pieces past the line's end are empty.
QStringList SplitFixedWidthLine(const QString& Line, const std::vector<int>& Widths);

// The sex the fiscal code gives: its characters 10 and 11 read as a number,
// letters standing for digits as in the code's omocodia table (L = 0 ... V =
// 9); "MASCHILE" below 41, else "FEMMINILE". Mapped when the code is
// shorter than 11 characters or those characters are neither.
QString SexFromFiscalCode(const QString& Code, const QString& Mapped);

// The lines of a text: from a file every line, empty ones included (a
// final line break ends the last line); from the clipboard the text split
// at CR LF with the empty lines dropped.
QStringList TextFileLines(const QByteArray& Bytes);
QStringList ClipboardLines(const QString& Text);

}  // namespace arv
