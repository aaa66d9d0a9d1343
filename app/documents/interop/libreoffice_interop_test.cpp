// Files our writer made, converted to text by LibreOffice run as a child:
// what a dossier value holds arrives as that literal text.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/documents/ter_control.h"
#include "app/documents/ter_toolkit.h"

namespace arv {
namespace {

// The text LibreOffice makes of Rtf, or an empty string with a failure.
QString ConvertToText(const QTemporaryDir& Dir, const QByteArray& Rtf) {
  const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (office.isEmpty()) return {};
  const QString source = Dir.filePath(QStringLiteral("documento.rtf"));
  QFile f(source);
  if (!f.open(QIODevice::WriteOnly) || f.write(Rtf) != Rtf.size()) return {};
  f.close();
  QProcess p;
  p.setProgram(office);
  p.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                  QStringLiteral("-env:UserInstallation=file://") + Dir.filePath(QStringLiteral("profile")),
                  QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                  Dir.path(), source});
  p.start();
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "LibreOffice did not finish";
    return {};
  }
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QFile out(Dir.filePath(QStringLiteral("documento.txt")));
  if (!out.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "no text output: " << p.readAllStandardOutput().toStdString();
    return {};
  }
  return QString::fromUtf8(out.readAll());
}

TEST(LibreOfficeInterop, ReadsEscapedValuesTablesAndAccentsAsTheirLiteralText) {
  if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TerControl ter;
  int paragraphs = 0, tables = 0;
  WriteTerParagraph(ter, paragraphs, QStringLiteral("Rossi {srl}\\par"), 0, 0);
  InsertLineBreaks(ter, paragraphs, 1);
  WriteTerParagraph(ter, paragraphs, QStringLiteral("città è più {} \\b0 \\'41"), 1, 255);
  InsertLineBreaks(ter, paragraphs, 1);
  CreateTerTable(ter, tables, 1, 2);
  WriteTerCell(ter, tables, 0, 0, 4000, QStringLiteral("cella {uno}"), 0, 1, 10, 10, 10, 10, 350, 0, 12632256);
  WriteTerCell(ter, tables, 0, 1, 5000, QStringLiteral("cella \\due"), 2, 2, 10, 10, 10, 10, 350, 255, 0);
  const QString text = ConvertToText(dir, ter.RichText());
  EXPECT_TRUE(text.contains(QStringLiteral("Rossi {srl}\\par"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("città è più {} \\b0 \\'41"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("cella {uno}"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("cella \\due"))) << text.toStdString();
}

}  // namespace
}  // namespace arv
