/*
 * Runs PDF conversions of a small three-page document and reads the written files back with the
 * poppler tools. A job has a fixed order: the start call gives an id, pages are printed under that
 * id, and the end call writes the file and uses the id up. The tests follow this path with all
 * pages, with chosen pages and with failures, and then check the page number reported for the
 * caret.
 */
#include "app/documents/render/ter_pdf_converter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/documents/ter_toolkit.h"
#include "pdf_probe.h"
#include "report_fixtures.h"

namespace arv {
namespace {

using namespace testing_pdf;
using namespace testing_render;

class TerPdfConverterTest : public ::testing::Test {
 protected:
  // Three pages: two of a portrait table, one landscape section.
  void SetUp() override {
    Portrait(ter_);
    SetTerFontAndSize(ter_, QStringLiteral("Arial"), 9);
    int tables = 0;
    // With its heading the table has 51 rows of at least 350 twips, 17,850 in all. An upright A4
    // page with these margins leaves about 14,930, so the table has to run on to a second page.
    DataTable(ter_, tables, 50, {1000, 5000, 2000, 2000});
    ter_.TerSectBreak(false);
    Landscape(ter_);
    ter_.TerInsertTextU(QStringLiteral("Ultima"), -1, -1, false);
  }
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  int Start(const QString& File) {
    return converter_.TerPdcStart(File, {}, {}, QStringLiteral("Titolo"), QStringLiteral("Oggetto"), {}, {}, {}, 4);
  }

  TerControl ter_;
  // Built from ter_, so it must stay declared after it: members are initialised in declaration
  // order.
  TerPdfConverter converter_{ter_};
  QTemporaryDir dir_{QDir::temp().filePath(QStringLiteral("pdc-XXXXXX"))};
};

TEST_F(TerPdfConverterTest, AllPagesThroughStartPrintEnd) {
  const QString file = Path(QStringLiteral("doc.pdf"));
  const int id = Start(file);
  ASSERT_GE(id, 1);
  EXPECT_FALSE(QFileInfo::exists(file));  // nothing until the end
  ASSERT_TRUE(converter_.TerPdcPrintPage(id, -1));
  ASSERT_TRUE(converter_.TerPdcEnd(id));
  EXPECT_TRUE(converter_.LastError().isEmpty());
  int total = 0, current = 0;
  ASSERT_TRUE(converter_.TerGetPageCount(total, current));
  EXPECT_EQ(total, 3);
  // PdfPageCount gives 0 when pdfinfo fails, so this also shows that the file can be read.
  EXPECT_EQ(PdfPageCount(file), total);
  const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
  EXPECT_EQ(InfoField(info, QStringLiteral("Title")), QStringLiteral("Titolo"));
  EXPECT_EQ(InfoField(info, QStringLiteral("Subject")), QStringLiteral("Oggetto"));
  EXPECT_EQ(InfoField(info, QStringLiteral("Author")), QStringLiteral("Arvenia Superbonus"));
  // The id is spent.
  EXPECT_FALSE(converter_.TerPdcPrintPage(id, -1));
  EXPECT_FALSE(converter_.TerPdcEnd(id));
}

TEST_F(TerPdfConverterTest, ChosenPagesInTheOrderPrinted) {
  const QString file = Path(QStringLiteral("scelte.pdf"));
  const int id = Start(file);
  ASSERT_GE(id, 1);
  // Page numbers count from 1 here, so 0 and 4 lie just outside the three pages. A refused page
  // does not end the job: the same id still prints below.
  EXPECT_FALSE(converter_.TerPdcPrintPage(id, 0));
  EXPECT_FALSE(converter_.TerPdcPrintPage(id, 4));
  ASSERT_TRUE(converter_.TerPdcPrintPage(id, 3));
  ASSERT_TRUE(converter_.TerPdcPrintPage(id, 1));
  ASSERT_TRUE(converter_.TerPdcEnd(id));
  const std::vector<PageSize> sizes = PageSizes(file, 1, 2);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_GT(sizes[0].Width, sizes[0].Height);  // the landscape page first
  EXPECT_LT(sizes[1].Width, sizes[1].Height);
}

TEST_F(TerPdfConverterTest, AFileThatCannotBeWrittenGivesNoConverter) {
  // The folder "manca" does not exist, so the start call itself fails, which an id below 1
  // signals.
  EXPECT_LT(Start(Path(QStringLiteral("manca/doc.pdf"))), 1);
  EXPECT_LT(Start(QString()), 1);
  EXPECT_FALSE(converter_.TerPdcPrintPage(0, -1));
  // A converter whose folder goes away before the end reports the failure.
  const QString sub = Path(QStringLiteral("sparisce"));
  ASSERT_TRUE(QDir().mkpath(sub));
  const int id = Start(sub + QStringLiteral("/doc.pdf"));
  ASSERT_GE(id, 1);
  ASSERT_TRUE(converter_.TerPdcPrintPage(id, -1));
  ASSERT_TRUE(QDir(sub).removeRecursively());
  EXPECT_FALSE(converter_.TerPdcEnd(id));
  EXPECT_EQ(converter_.LastError(), QString::fromUtf8(kPdfWriteError));
  // The failed end must not bring the folder back.
  EXPECT_FALSE(QFileInfo::exists(sub));
  // Nothing printed: no file either.
  const int none = Start(Path(QStringLiteral("vuoto.pdf")));
  EXPECT_FALSE(converter_.TerPdcEnd(none));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("vuoto.pdf"))));
}

TEST_F(TerPdfConverterTest, CurrentPageIsTheCaretsPage) {
  int total = 0, current = 0;
  ter_.SetTerCursorPos(0, 0, false);
  ASSERT_TRUE(converter_.TerGetPageCount(total, current));
  EXPECT_EQ(current, 1);
  // The last row's first cell is on page 2, the section after on page 3.
  const auto paras = ter_.Document().Paragraphs();
  int lastRowCell = -1;
  // The heading is row 0, so the last of the 50 data rows is row 50.
  for (size_t i = 0; i < paras.size(); ++i)
    if (paras[i].InCell() && paras[i].Row == 50 && paras[i].Cell == 0) lastRowCell = static_cast<int>(i);
  ASSERT_GE(lastRowCell, 0);
  ter_.SetTerCursorPos(lastRowCell, 0, false);
  converter_.TerGetPageCount(total, current);
  EXPECT_EQ(current, 2);
  ter_.SetTerCursorPos(static_cast<int>(paras.size()) - 1, 0, false);
  converter_.TerGetPageCount(total, current);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(total, 3);
}

}  // namespace
}  // namespace arv
