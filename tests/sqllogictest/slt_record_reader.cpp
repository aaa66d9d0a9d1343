/*
 * Turns the text of a sqllogictest file into records. The constructor cuts the text into lines
 * once, and Next then moves a single position forward through them: past blanks and comments,
 * through the conditions, over the command line, which ParseCommand decodes, and on to the SQL and
 * the expected values. A blank line or the end of the file closes a record. Format errors are
 * thrown through Fail, and reading is not resumed after one.
 */
#include "tests/sqllogictest/slt_record_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace corvane {

namespace {

bool IsBlankLine(const std::string& Line) {
  return Line.find_first_not_of(" \t") == std::string::npos;
}

// At most nine digits are taken, so the largest value is 999999999, which fits an int and keeps
// std::stoi from throwing. Signs, blanks and an empty text are refused.
bool ParseCount(const std::string& Text, int& Value) {
  if (Text.empty() || Text.size() > 9 || Text.find_first_not_of("0123456789") != std::string::npos) return false;
  Value = std::stoi(Text);
  return true;
}

}  // namespace

// Runs of separators yield no empty words, which is why Next may look at the first character of
// each word.
std::vector<std::string> SplitSltWords(const std::string& Line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < Line.size()) {
    while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
    size_t start = i;
    while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t') ++i;
    if (i > start) words.push_back(Line.substr(start, i - start));
  }
  return words;
}

TSltRecordReader TSltRecordReader::FromFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw ESltFormatError(Path + ": cannot open: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ESltFormatError(Path + ": cannot read");
  return TSltRecordReader(Path, text.str());
}

// A newline at the very end adds no extra empty line: "a\n\nb\n" gives "a", "" and "b".
TSltRecordReader::TSltRecordReader(std::string Name, const std::string& Text) : FName(std::move(Name)) {
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FLines.push_back(std::move(line));
    start = end + 1;
  }
}

void TSltRecordReader::Fail(int Line, const std::string& Message) const {
  throw ESltFormatError(FName + ":" + std::to_string(Line) + ": " + Message);
}

// The end of the file counts as blank, so loops that test this need no bounds check of their own
// before reading FLines[FPos].
bool TSltRecordReader::AtBlank() const { return FPos >= FLines.size() || IsBlankLine(FLines[FPos]); }

std::vector<TSltRecord> TSltRecordReader::ReadAll() {
  std::vector<TSltRecord> records;
  TSltRecord record;
  while (Next(record)) records.push_back(std::move(record));
  return records;
}

bool TSltRecordReader::Next(TSltRecord& Record) {
  // ReadAll reuses one record after moving from it, and conditions are appended, so everything
  // must be reset here.
  Record = TSltRecord();
  // Blank lines and comments up to the record.
  while (FPos < FLines.size() && (IsBlankLine(FLines[FPos]) || FLines[FPos][0] == '#')) ++FPos;
  if (FPos >= FLines.size()) return false;

  for (;;) {
    // FPos is the zero-based index of the blank line, which equals the one-based number of the
    // line before it, where the condition or a comment stands.
    if (AtBlank()) Fail(int(FPos), "condition without a record after it");
    if (FLines[FPos][0] == '#') {
      ++FPos;
      continue;
    }
    const int line = int(FPos) + 1;
    // The line is not blank, and blankness uses the same two separators as the split, so words[0]
    // exists.
    std::vector<std::string> words = SplitSltWords(FLines[FPos++]);
    if (words[0] == "skipif" || words[0] == "onlyif") {
      // skipif mysql # the reason: the comment is not part of the condition.
      const auto comment = std::find_if(words.begin(), words.end(), [](const std::string& w) { return w[0] == '#'; });
      words.erase(comment, words.end());
      if (words.size() != 2) Fail(line, words[0] + " needs exactly one engine name");
      Record.Conditions.push_back({words[0] == "onlyif", words[1]});
      continue;
    }
    Record.Line = line;
    ParseCommand(Record, words, line);
    break;
  }
  // Control records end at their line.
  if (Record.Kind == TSltRecordKind::rkHashThreshold || Record.Kind == TSltRecordKind::rkHalt) {
    if (!AtBlank()) Fail(int(FPos) + 1, "unexpected text after " + FLines[FPos - 1]);
    return true;
  }

  std::string sql;
  // From here on a "#" line is part of the SQL, and only a line that is exactly "----" ends it
  // early.
  while (!AtBlank() && FLines[FPos] != "----") {
    if (!sql.empty()) sql += '\n';
    sql += FLines[FPos++];
  }
  if (sql.empty()) Fail(Record.Line, "record without SQL text");
  Record.Sql = std::move(sql);
  if (!AtBlank() && FLines[FPos] == "----") {
    if (Record.Kind != TSltRecordKind::rkQuery) Fail(int(FPos) + 1, "\"----\" in a statement record");
    ++FPos;
    // Set even when no values follow, so that an expected empty result differs from a query with
    // no expectation.
    Record.HasExpected = true;
    while (!AtBlank()) Record.Expected.push_back(FLines[FPos++]);
  }
  return true;
}

void TSltRecordReader::ParseCommand(TSltRecord& Record, const std::vector<std::string>& Words, int Line) {
  const std::string& command = Words[0];
  if (command == "statement") {
    if (Words.size() != 2 || (Words[1] != "ok" && Words[1] != "error"))
      Fail(Line, "statement must be followed by ok or error");
    Record.Kind = Words[1] == "ok" ? TSltRecordKind::rkStatementOk : TSltRecordKind::rkStatementError;
  } else if (command == "query") {
    if (Words.size() < 2 || Words.size() > 4) Fail(Line, "query needs column types, then an optional sort mode and label");
    Record.Kind = TSltRecordKind::rkQuery;
    Record.Types = Words[1];
    if (Record.Types.find_first_not_of("ITR") != std::string::npos)
      Fail(Line, "column types must be I, T or R, not " + Record.Types);
    if (Words.size() > 2) {
      if (Words[2] == "nosort") Record.SortMode = TSltSortMode::smNoSort;
      else if (Words[2] == "rowsort") Record.SortMode = TSltSortMode::smRowSort;
      else if (Words[2] == "valuesort") Record.SortMode = TSltSortMode::smValueSort;
      else Fail(Line, "unknown sort mode " + Words[2]);
    }
    if (Words.size() > 3) Record.Label = Words[3];
  } else if (command == "hash-threshold") {
    if (Words.size() != 2 || !ParseCount(Words[1], Record.HashThreshold))
      Fail(Line, "hash-threshold needs one whole number");
    Record.Kind = TSltRecordKind::rkHashThreshold;
  } else if (command == "halt") {
    if (Words.size() != 1) Fail(Line, "unexpected text after halt");
    Record.Kind = TSltRecordKind::rkHalt;
  } else {
    Fail(Line, "unknown record " + command);
  }
}

}  // namespace corvane
