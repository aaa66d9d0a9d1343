// The seeds of the RTF reader's fuzz target (fuzz/corpus/rtf_reader) are
// documents these tests make; ARV_WRITE_FUZZ_SEEDS=1 writes them again.
// Every committed seed reads, and reads again to the same structure after
// being written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/documents/rtf_reader.h"
#include "app/documents/rtf_writer.h"
#include "app/documents/ter_control.h"
#include "app/documents/ter_toolkit.h"
#include "rtf_fixtures.h"

namespace arv {
namespace {

// ARV_SOURCE_DIR has to be a string literal, since it is joined to the rest at compile time. The
// path leads into the source tree, so writing the seeds changes the committed files.
const QString kSeedDir = QStringLiteral(ARV_SOURCE_DIR "/fuzz/corpus/rtf_reader");

// Everything here has to come out byte for byte the same on every run, because the test compares
// these bytes with the files.
std::vector<std::pair<QString, QByteArray>> Seeds() {
  std::vector<std::pair<QString, QByteArray>> seeds;
  seeds.emplace_back(QStringLiteral("rich_sample.rtf"), testing_rtf::RichSample());
  seeds.emplace_back(QStringLiteral("rich_sample_written.rtf"), WriteRtf(ReadRtf(testing_rtf::RichSample())));
  TerControl report;
  // The calls below raise both counters: tables is 1 when the cells use it as their table id, and
  // the line break gets the heading's paragraph id 1.
  int tables = 0, paragraphs = 0;
  report.TerSetPaper(9, 2, false);
  WriteTerParagraph(report, paragraphs, QStringLiteral("Quadro {economico} \\ è"), 1, 255);
  InsertLineBreaks(report, paragraphs, 1);
  CreateTerTable(report, tables, 2, 2);
  WriteTerCell(report, tables, 0, 0, 15000, QStringLiteral("Didascalia"), 1, 1, 10, 10, 10, 10, 350, 0, 12632256);
  WriteTerCell(report, tables, 1, 0, 5000, QStringLiteral("Voce"), 0, 2, 10, 10, 10, 10, 350, 0, 0, true, "1");
  // The check box leaves Wingdings as the current font, so Arial is set again before the next
  // cell.
  SetTerFontAndSize(report, QStringLiteral("Arial"), 12);
  WriteTerCell(report, tables, 1, 1, 10000, QStringLiteral("1.234,50"), 2, 2, 10, 10, 10, 10, 350, 255, 0);
  report.TerPosAfterTable(true, false);
  report.TerSectBreak(false);
  // The paper applies to the caret's section, so this follows the break and leaves the first
  // section landscape.
  report.TerSetPaper(9, 1, false);
  report.TerInsertTextU(QStringLiteral("Pagina verticale\r\nriga\tdue"), -1, -1, false);
  seeds.emplace_back(QStringLiteral("report.rtf"), report.RichText());
  seeds.emplace_back(QStringLiteral("escapes.rtf"),
                     "{\\rtf1\\uc2 a\\u8364\\'80\\'80b {\\*\\generator x;}{\\foo y}{\\field{\\*\\fldinst P}{\\fldrslt 7}}"
                     "\\bin3 xyz{\\pict\\wmetafile8 0102}\\page c\\par}");
  return seeds;
}

TEST(RtfFuzzSeeds, EveryCommittedSeedReadsAndRoundTrips) {
  // Writing comes first, so the same run also checks the new files.
  if (qEnvironmentVariableIntValue("ARV_WRITE_FUZZ_SEEDS") == 1) {
    QDir().mkpath(kSeedDir);
    for (const auto& [name, data] : Seeds()) {
      QFile f(QDir(kSeedDir).filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(data);
    }
  }
  const QStringList files = QDir(kSeedDir).entryList(QDir::Files, QDir::Name);
  // With no files the loop below would pass without checking anything.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile f(QDir(kSeedDir).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const RtfDocument first = ReadRtf(f.readAll());
    EXPECT_EQ(ReadRtf(WriteRtf(first)).DumpStructure(), first.DumpStructure()) << name.toStdString();
  }
  // The committed seeds are the documents made here.
  for (const auto& [name, data] : Seeds()) {
    QFile f(QDir(kSeedDir).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_TRUE(f.readAll() == data) << name.toStdString() << " is not what the tests make: ARV_WRITE_FUZZ_SEEDS=1 writes it";
  }
}

}  // namespace
}  // namespace arv
