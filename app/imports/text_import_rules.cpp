/*
 * Converts bytes into lines, lines into column pieces, a settings file into a TextImportDefinition
 * and back, and a fiscal code into a sex. The definition file is read through TextFileLines like a
 * source text, so both share the decoding and line-end handling. Settings are identified only by
 * their line position, so the reader's indexes and the writer's list must change together.
 */
#include "app/imports/text_import_rules.h"

#include <QFile>
#include <QStringDecoder>

#include "app/store/file_utils.h"
#include "engine/storage/win1252.h"

namespace arv {

namespace {

// Text bytes: UTF-8 when they are valid UTF-8, else Windows-1252.
QString DecodeText(const QByteArray& Bytes) {
  // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
  // bytes. A lone byte E8 is thus not valid UTF-8 and is read as "è" by the fallback.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(Bytes);
  if (!utf8.hasError()) return text;
  const std::u16string wide = corvane::Win1252ToUtf16(std::string_view(Bytes.constData(), size_t(Bytes.size())));
  return QString(reinterpret_cast<const QChar*>(wide.data()), qsizetype(wide.size()));
}

// Line's number when it is one within [Low, High].
bool NumberIn(const QString& Line, int Low, int High, int& Value) {
  bool ok = false;
  const int n = Line.trimmed().toInt(&ok);
  // Value is written only on success, so a caller can reuse one variable. " 7 " passes, while "7x"
  // and an empty line fail.
  if (!ok || n < Low || n > High) return false;
  Value = n;
  return true;
}

// The digit a fiscal-code character stands for; -1 for none.
int CodeDigit(QChar C) {
  if (C >= u'0' && C <= u'9') return C.unicode() - u'0';
  // The position in this string is the digit, so its order must stay: P gives 3. A character not
  // found gives -1, which is the result for none.
  static const QString letters = QStringLiteral("LMNPQRSTUV");
  return int(letters.indexOf(C.toUpper()));
}

}  // namespace

QString TextImportDefinitionPath(const QString& SystemPath, const QString& Table) {
  return SystemPath + QStringLiteral("/import_") + Table + QStringLiteral("_txt.def");
}

bool ReadTextImportDefinition(const QString& Path, TextImportDefinition& Definition) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QStringList lines = TextFileLines(file.readAll());
  // A line past the end reads as empty, which NumberIn refuses, so a short file leaves the
  // remaining settings alone.
  const auto line = [&](int Index) { return Index < lines.size() ? lines.at(Index) : QString(); };
  int value = 0;
  // The limits here and for delimiter and qualifier match the enum values; a new enumerator needs
  // a wider range or it will not be read back.
  if (NumberIn(line(0), 0, 1, value)) Definition.Type = TextImportType(value);
  if (NumberIn(line(1), 1, 100000, value)) Definition.FirstRow = value;
  if (NumberIn(line(2), 1, 100000, value)) Definition.Columns = value;
  if (NumberIn(line(3), 0, 4, value)) Definition.Delimiter = TextDelimiter(value);
  if (NumberIn(line(4), 0, 2, value)) Definition.Qualifier = TextQualifier(value);
  if (lines.size() > 5) Definition.Widths = line(5).split(u' ', Qt::SkipEmptyParts);
  // Empty pieces hold a column's place: "COGNOME  NOME" with two spaces leaves the second column
  // unmapped. Splitting an empty line would give one empty piece, hence the separate test.
  if (lines.size() > 6) Definition.Fields = line(6).isEmpty() ? QStringList() : line(6).split(u' ');
  return true;
}

bool WriteTextImportDefinition(const QString& Path, const TextImportDefinition& Definition) {
  return WriteLinesToFile({QString::number(int(Definition.Type)), QString::number(Definition.FirstRow),
                           QString::number(Definition.Columns), QString::number(int(Definition.Delimiter)),
                           QString::number(int(Definition.Qualifier)), Definition.Widths.join(u' '),
                           Definition.Fields.join(u' ')},
                          Path);
}

QString DelimiterText(TextDelimiter Delimiter, const QString& Other) {
  switch (Delimiter) {
    case TextDelimiter::Tab: return QStringLiteral("\t");
    case TextDelimiter::Comma: return QStringLiteral(",");
    case TextDelimiter::Semicolon: return QStringLiteral(";");
    case TextDelimiter::Space: return QStringLiteral(" ");
    case TextDelimiter::Other: return Other;
  }
  return Other;
}

QStringList SplitDelimitedLine(const QString& Line, const QString& Delimiter, TextQualifier Qualifier) {
  // Qt splits at every character when the separator is empty, so that case is kept apart.
  QStringList pieces = Delimiter.isEmpty() ? QStringList{Line} : Line.split(Delimiter);
  if (Qualifier == TextQualifier::None) return pieces;
  const QChar quote = Qualifier == TextQualifier::DoubleQuote ? u'"' : u'\'';
  for (QString& piece : pieces) {
    // Each end is tested by itself, so a quoted text cut by the delimiter is stripped too: "a;b"
    // in double quotes gives a and b.
    if (piece.startsWith(quote)) piece.remove(0, 1);
    if (piece.endsWith(quote)) piece.chop(1);
  }
  return pieces;
}

QStringList SplitFixedWidthLine(const QString& Line, const std::vector<int>& Widths) {
  QStringList pieces;
  qsizetype at = 0;
  for (int width : Widths) {
    const qsizetype size = width < 1 ? 1 : width;
    // mid past the line's end gives an empty text, so there is one piece per width. Widths 6 and 5
    // cut "ROSSI MARIO" into "ROSSI" and "MARIO".
    pieces << Line.mid(at, size).trimmed();
    at += size;
  }
  return pieces;
}

QString SexFromFiscalCode(const QString& Code, const QString& Mapped) {
  if (Code.size() < 11) return Mapped;
  const int tens = CodeDigit(Code.at(9)), units = CodeDigit(Code.at(10));
  if (tens < 0 || units < 0) return Mapped;
  // Women's birth days are written with 40 added, so 41 is the first female value: "45" gives
  // FEMMINILE, "LT" reads as 7 and gives MASCHILE.
  return tens * 10 + units < 41 ? QStringLiteral("MASCHILE") : QStringLiteral("FEMMINILE");
}

QStringList TextFileLines(const QByteArray& Bytes) {
  QStringList lines = DecodeText(Bytes).split(u'\n');
  // Removes just the piece after the final line break: "a\n\n" still yields "a" and one empty
  // line, and an empty file yields no lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(u'\r')) line.chop(1);
  return lines;
}

QStringList ClipboardLines(const QString& Text) { return Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

}  // namespace arv
