/*
 * Checks the rules of the text import on plain values: saving and reading back its settings,
 * cutting a line by delimiter or by widths, taking the sex from a fiscal code, and turning file
 * bytes or clipboard text into lines. The settings cases write to a temporary folder that goes
 * away with the fixture. The others call one function and compare its result, some of them over a
 * list of parameter cases. No state passes from one case to the next.
 */
#include "app/imports/text_import_rules.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace arv {
namespace {

class TextImportDefinitionTest : public testing::Test {
 protected:
  QString Path() const { return dir_.filePath(QStringLiteral("import_SOGGETTI_txt.def")); }
  void Write(const QByteArray& Bytes) const {
    QFile file(Path());
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
  }
  // A file that cannot be opened gives empty bytes, so the comparison fails instead of the helper.
  QByteArray Bytes() const {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

TEST_F(TextImportDefinitionTest, SettingsWrittenReadBackTheSameAndKeepColumnsInPlace) {
  EXPECT_EQ(TextImportDefinitionPath(QStringLiteral("/sys"), QStringLiteral("UNITA")), "/sys/import_UNITA_txt.def");
  TextImportDefinition saved;
  saved.Type = TextImportType::FixedWidth;
  saved.FirstRow = 2;
  saved.Columns = 3;
  saved.Delimiter = TextDelimiter::Tab;
  saved.Qualifier = TextQualifier::None;
  saved.Widths = {"10", "4", "6"};
  saved.Fields = {"COGNOME-RAGSOC", "", "CITTÀ"};
  ASSERT_TRUE(WriteTextImportDefinition(Path(), saved));
  // One line each for type, first row, columns, delimiter and qualifier as numbers, then the
  // widths and the fields, parted by blanks. The unmapped second field is an empty text between
  // two blanks, and "À" is the single byte C0, so the file is not UTF-8.
  EXPECT_EQ(Bytes(), QByteArray("1\r\n2\r\n3\r\n0\r\n2\r\n10 4 6\r\nCOGNOME-RAGSOC  CITT\xC0\r\n"));

  TextImportDefinition read;
  ASSERT_TRUE(ReadTextImportDefinition(Path(), read));
  EXPECT_EQ(read.Type, TextImportType::FixedWidth);
  EXPECT_EQ(read.FirstRow, 2);
  EXPECT_EQ(read.Columns, 3);
  EXPECT_EQ(read.Delimiter, TextDelimiter::Tab);
  EXPECT_EQ(read.Qualifier, TextQualifier::None);
  EXPECT_EQ(read.Widths, (QStringList{"10", "4", "6"}));
  // The second column is unmapped; the third keeps its field.
  EXPECT_EQ(read.Fields, (QStringList{"COGNOME-RAGSOC", "", "CITTÀ"}));
}

TEST_F(TextImportDefinitionTest, LinesThatAreNoNumberKeepTheirDefaults) {
  // The widths line has runs of blanks, which count as one gap, unlike in the fields line, where a
  // double blank marks an unmapped column. The fields line is absent here, and reading still
  // succeeds.
  Write("x\r\n7\r\n\r\n9\r\n1\r\n  5   8 \r\n");
  TextImportDefinition read;
  // Set to 4 beforehand to show that a line without a number leaves the value the caller's struct
  // already had.
  read.Columns = 4;
  ASSERT_TRUE(ReadTextImportDefinition(Path(), read));
  EXPECT_EQ(read.Type, TextImportType::Delimited);  // "x"
  EXPECT_EQ(read.FirstRow, 7);
  EXPECT_EQ(read.Columns, 4);                        // empty
  EXPECT_EQ(read.Delimiter, TextDelimiter::Tab);     // 9 is no delimiter
  EXPECT_EQ(read.Qualifier, TextQualifier::Apostrophe);
  EXPECT_EQ(read.Widths, (QStringList{"5", "8"}));
  EXPECT_TRUE(read.Fields.isEmpty());
  // A missing file is reported by false, not by an exception.
  EXPECT_FALSE(ReadTextImportDefinition(dir_.filePath(QStringLiteral("missing.def")), read));
}

// Piece is one part of a line as it stands between two delimiters, and Result what is left once
// its qualifier is gone.
struct QualifierCase {
  const char* Piece;
  TextQualifier Qualifier;
  const char* Result;
};

class QualifierCases : public testing::TestWithParam<QualifierCase> {};

// None of the pieces contains ";", so each is a whole line that gives exactly one piece.
TEST_P(QualifierCases, QualifierGoesWhereItStandsAndShortPiecesStay) {
  const QualifierCase& c = GetParam();
  EXPECT_EQ(SplitDelimitedLine(QString::fromUtf8(c.Piece), QStringLiteral(";"), c.Qualifier),
            QStringList{QString::fromUtf8(c.Result)});
}

// The opening and closing marks go independently: "\"Rossi" without its closing mark still gives
// "Rossi", and a single mark gives an empty text. A mark other than the chosen one stays. The
// cases are named by index because gtest does not accept quotes in test names.
INSTANTIATE_TEST_SUITE_P(Pieces, QualifierCases,
                         testing::Values(QualifierCase{"\"\"", TextQualifier::DoubleQuote, ""},
                                         QualifierCase{"\"", TextQualifier::DoubleQuote, ""},
                                         QualifierCase{"\"B\"", TextQualifier::DoubleQuote, "B"},
                                         QualifierCase{"RM", TextQualifier::DoubleQuote, "RM"},
                                         QualifierCase{"\"Rossi\"", TextQualifier::DoubleQuote, "Rossi"},
                                         QualifierCase{"\"Rossi", TextQualifier::DoubleQuote, "Rossi"},
                                         QualifierCase{"'Rossi'", TextQualifier::DoubleQuote, "'Rossi'"},
                                         QualifierCase{"'Rossi'", TextQualifier::Apostrophe, "Rossi"},
                                         QualifierCase{"\"Rossi\"", TextQualifier::None, "\"Rossi\""}),
                         [](const testing::TestParamInfo<QualifierCase>& Info) { return std::to_string(Info.index); });

TEST(TextImportSplit, DelimitedKeepsEmptyPiecesAndSplitsInsideQualifiedText) {
  // Cutting comes before the qualifiers are removed, so the quoted "b;c" falls into "\"b" and
  // "c\"", which lose one mark each. The ";" at the end adds an empty fifth piece.
  EXPECT_EQ(SplitDelimitedLine(QStringLiteral("a;;\"b;c\";"), DelimiterText(TextDelimiter::Semicolon, {}),
                               TextQualifier::DoubleQuote),
            (QStringList{"a", "", "b", "c", ""}));
  EXPECT_EQ(SplitDelimitedLine(QStringLiteral("a|b|c"), DelimiterText(TextDelimiter::Other, QStringLiteral("|")),
                               TextQualifier::None),
            (QStringList{"a", "b", "c"}));
  EXPECT_EQ(DelimiterText(TextDelimiter::Tab, {}), "\t");
  EXPECT_EQ(DelimiterText(TextDelimiter::Comma, {}), ",");
  EXPECT_EQ(DelimiterText(TextDelimiter::Space, {}), " ");
}

TEST(TextImportSplit, FixedWidthCutsTrimsAndTakesAtLeastOneCharacter) {
  // Blanks are trimmed at the ends of a piece only: the first eight characters, "Rossi  A", keep
  // the two in the middle.
  EXPECT_EQ(SplitFixedWidthLine(QStringLiteral("Rossi  AnnRM"), {8, 4}), (QStringList{"Rossi  A", "nnRM"}));
  EXPECT_EQ(SplitFixedWidthLine(QStringLiteral("Rossi   RM"), {8, 4}), (QStringList{"Rossi", "RM"}));
  // Widths of 0 and -3 count as 1, so each column still takes a character.
  EXPECT_EQ(SplitFixedWidthLine(QStringLiteral("abc"), {0, -3, 1}), (QStringList{"a", "b", "c"}));
  // A width beyond the end takes what is left, "b", and a column that starts past the end is
  // empty.
  EXPECT_EQ(SplitFixedWidthLine(QStringLiteral("ab"), {1, 5, 2}), (QStringList{"a", "b", ""}));
}

struct SexCase {
  const char* Code;
  const char* Sex;
};

class SexCases : public testing::TestWithParam<SexCase> {};

// "mapped" is the value to fall back on when the code does not tell the sex. Characters are
// counted from 1, so in "RSSMRA80A07H501Z" the tenth and eleventh are "07".
TEST_P(SexCases, CharactersTenAndElevenWithTheirLetters) {
  EXPECT_EQ(SexFromFiscalCode(QString::fromLatin1(GetParam().Code), QStringLiteral("mapped")),
            QString::fromLatin1(GetParam().Sex));
}

// The limit lies between 40, male, and 41, female. Letters may stand for digits: "RN" reads as 52
// and "LT" as 07. A code of ten characters, an "X" that stands for no digit and an empty code all
// give the fallback.
INSTANTIATE_TEST_SUITE_P(Codes, SexCases,
                         testing::Values(SexCase{"RSSMRA80A07H501Z", "MASCHILE"},
                                         SexCase{"RSSMRA80A40H501Z", "MASCHILE"},
                                         SexCase{"RSSMRA80A41H501Z", "FEMMINILE"},
                                         SexCase{"RSSMRA80A52H501Z", "FEMMINILE"},
                                         SexCase{"RSSMRA80ARNH501Z", "FEMMINILE"},
                                         SexCase{"RSSMRA80ALTH501Z", "MASCHILE"},
                                         SexCase{"RSSMRA80A4", "mapped"},
                                         SexCase{"RSSMRA80AX1H501Z", "mapped"},
                                         SexCase{"", "mapped"}),
                         [](const testing::TestParamInfo<SexCase>& Info) { return std::to_string(Info.index); });

TEST(TextImportLines, FileKeepsEmptyLinesClipboardDropsThem) {
  // The line end that closes the file adds no empty line after "c;d", while the empty line in the
  // middle stays.
  EXPECT_EQ(TextFileLines("a;b\r\n\r\nc;d\r\n"), (QStringList{"a;b", "", "c;d"}));
  EXPECT_EQ(TextFileLines("a;b\n\nc;d"), (QStringList{"a;b", "", "c;d"}));
  // A lone E0 is not valid UTF-8 and is read as the single-byte "à"; C3 A0 is the same letter in
  // UTF-8. Both files give the same text.
  EXPECT_EQ(TextFileLines("citt\xE0\n"), QStringList{QStringLiteral("città")});
  EXPECT_EQ(TextFileLines("citt\xC3\xA0\n"), QStringList{QStringLiteral("città")});
  EXPECT_EQ(ClipboardLines(QStringLiteral("a;b\r\n\r\nc;d")), (QStringList{"a;b", "c;d"}));
}

}  // namespace
}  // namespace arv
