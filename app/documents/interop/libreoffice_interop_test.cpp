// Files our writer made, converted to text by LibreOffice run as a child:
// what a dossier value holds arrives as that literal text.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/documents/rtf_reader.h"
#include "app/documents/ter_control.h"
#include "app/documents/ter_toolkit.h"

namespace arv {
namespace {

// What LibreOffice makes of Rtf in the filter's format (Extension:Filter),
// or an empty array with a failure.
QByteArray Convert(const QTemporaryDir& Dir, const QByteArray& Rtf, const QString& Extension, const QString& Filter) {
  const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  // Both tests look for soffice first and skip without it, so this empty answer carries no failure
  // of its own.
  if (office.isEmpty()) return {};
  const QString source = Dir.filePath(QStringLiteral("documento.rtf"));
  QFile f(source);
  if (!f.open(QIODevice::WriteOnly) || f.write(Rtf) != Rtf.size()) return {};
  // Closing flushes QFile's buffer, so the child process finds the whole document on disk.
  f.close();
  QProcess p;
  p.setProgram(office);
  p.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                  QStringLiteral("-env:UserInstallation=file://") + Dir.filePath(QStringLiteral("profile")),
                  QStringLiteral("--convert-to"), Extension + QLatin1Char(':') + Filter, QStringLiteral("--outdir"),
                  Dir.filePath(QStringLiteral("out")), source});
  p.start();
  // The limit is three minutes. False also comes back when the child never started. After kill the
  // second wait lets the process end before p is destroyed.
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "LibreOffice did not finish";
    return {};
  }
  // An EXPECT is used because the fatal ASSERT macros need a function returning void. An exit code
  // of 0 does not prove that a file was made, so the output is checked separately.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  // LibreOffice keeps the source's base name and changes the extension. The separate out directory
  // matters for the rtf conversion, where documento.rtf would otherwise be both input and output.
  QFile out(Dir.filePath(QStringLiteral("out/documento.") + Extension));
  if (!out.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "no text output: " << p.readAllStandardOutput().toStdString();
    return {};
  }
  return out.readAll();
}

// The decoding must match the UTF8 option in the filter. A failed conversion becomes an empty
// string, so the caller's text checks fail as well.
QString ConvertToText(const QTemporaryDir& Dir, const QByteArray& Rtf) {
  return QString::fromUtf8(Convert(Dir, Rtf, QStringLiteral("txt"), QStringLiteral("Text (encoded):UTF8")));
}

// A report-like document: escaped values, accents, a table with a check box.
TerControl SampleReport() {
  TerControl ter;
  int paragraphs = 0, tables = 0;
  WriteTerParagraph(ter, paragraphs, QStringLiteral("Rossi {srl}\\par"), 0, 0);
  InsertLineBreaks(ter, paragraphs, 1);
  // Left unescaped, \b0 would switch bold off, \'41 would turn into the letter A (hex 41) and the
  // braces would open and close a group, so none of them would show in the text.
  WriteTerParagraph(ter, paragraphs, QStringLiteral("città è più {} \\b0 \\'41"), 1, 255);
  InsertLineBreaks(ter, paragraphs, 1);
  CreateTerTable(ter, tables, 1, 2);
  // The fill 12632256 is 0xC0C0C0: its three channels are equal, so swapping red and blue could
  // not change it. The round-trip test expects the same number back.
  WriteTerCell(ter, tables, 0, 0, 4000, QStringLiteral("cella {uno}"), 0, 1, 10, 10, 10, 10, 350, 0, 12632256, true, "1");
  SetTerFontAndSize(ter, QStringLiteral("Arial"), 12);
  WriteTerCell(ter, tables, 0, 1, 5000, QStringLiteral("cella \\due"), 2, 2, 10, 10, 10, 10, 350, 255, 0);
  return ter;
}

TEST(LibreOfficeInterop, ReadsEscapedValuesTablesAndAccentsAsTheirLiteralText) {
  if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TerControl ter = SampleReport();
  const QString text = ConvertToText(dir, ter.RichText());
  EXPECT_TRUE(text.contains(QStringLiteral("Rossi {srl}\\par"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("città è più {} \\b0 \\'41"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("cella {uno}"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("cella \\due"))) << text.toStdString();
}

TEST(LibreOfficeInterop, ItsRtfOfOurFileReadsBackToTheSameTextAndTable) {
  if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TerControl ter = SampleReport();
  const QByteArray theirs = Convert(dir, ter.RichText(), QStringLiteral("rtf"), QStringLiteral("Rich Text Format"));
  ASSERT_FALSE(theirs.isEmpty());
  const RtfDocument d = ReadRtf(theirs);
  const QString text = d.Text();
  EXPECT_TRUE(text.contains(QStringLiteral("Rossi {srl}\\par"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("città è più {} \\b0 \\'41"))) << text.toStdString();
  const Table* table = nullptr;
  // There is no break, so the !table test is what keeps the first table found. get_if gives null
  // for blocks of other kinds, and the search then goes on.
  for (const Section& s : d.Sections)
    for (const Block& b : s.Blocks)
      if (!table) table = std::get_if<Table>(&b);
  // The stop is fatal because the next lines dereference the pointer, and the size checks likewise
  // guard the indexes after them.
  ASSERT_NE(table, nullptr) << theirs.toStdString();
  ASSERT_EQ(table->Rows.size(), 1u);
  ASSERT_EQ(table->Rows[0].Cells.size(), 2u);
  // Widths need not survive the conversion exactly: 4800 to 5200 passes for the 5000 written.
  EXPECT_NEAR(table->Rows[0].Cells[1].Width, 5000, 200);
  const Cell& first = table->Rows[0].Cells[0];
  EXPECT_EQ(d.ColorValue(first.Fill), 12632256);
  EXPECT_GT(first.Border[kBorderTop], 0);
  // The check box is still a symbol of a symbol font before the text.
  ASSERT_FALSE(first.Paras.empty());
  const auto& inlines = first.Paras[0].Inlines;
  ASSERT_FALSE(inlines.empty());
  EXPECT_EQ(inlines[0].kind, Inline::kSymbol) << d.DumpStructure().toStdString();
  EXPECT_EQ(inlines[0].Symbol, 0xFE);
  EXPECT_TRUE(d.IsSymbolFont(inlines[0].Format.Font));
}

}  // namespace
}  // namespace arv
