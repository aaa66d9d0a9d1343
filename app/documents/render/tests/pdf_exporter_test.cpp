/*
 * Checks exported PDF files from the outside: documents built through a TerControl and the toolkit
 * are written to a temporary folder, then read back as words, page sizes, fonts, tool output or
 * rendered pixels. Twips are converted to points for words and to pixels for rendered pages before
 * they are compared. Table widths and page counts run as parameterised suites on the same fixture.
 * Other tests cover the document information, input that is no PDF, and what is on disk after a
 * refused or a repeated write.
 */
#include "app/documents/render/pdf_exporter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>

#include "app/documents/ter_control.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/app_context.h"
#include "page_raster.h"
#include "pdf_probe.h"
#include "report_fixtures.h"

namespace arv {
namespace {

using namespace testing_pdf;
using namespace testing_render;

constexpr double kPt = 20.0;  // twips per point

// Each test gets a fresh fixture and so its own folder, removed with it. The tests that count the
// folder's entries rely on this.
class PdfExporterTest : public ::testing::Test {
 protected:
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  // Writes Ter's document to Name and expects success.
  QString Export(const TerControl& Ter, const QString& Name, const QString& Title = QStringLiteral("Prova")) {
    const QString path = Path(Name);
    const QString error = PdfExporter::Write(Ter.Document(), path, PdfInfo::FromSettings(Title));
    // A failure is recorded but the path is still returned, so the caller's own checks run on
    // whatever is there.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
  }
  QTemporaryDir dir_{QDir::temp().filePath(QStringLiteral("pdf-XXXXXX"))};
};

TEST_F(PdfExporterTest, SectionsKeepTheirOrientation) {
  TerControl ter;
  Portrait(ter);
  ter.TerInsertTextU(QStringLiteral("Verticale\r\n"), -1, -1, false);
  ter.TerSectBreak(false);
  // Called after the section break, so the landscape paper belongs to the second section; page 0
  // is expected to stay upright.
  Landscape(ter);
  ter.TerInsertTextU(QStringLiteral("Orizzontale"), -1, -1, false);
  const QString path = Export(ter, QStringLiteral("orient.pdf"));
  const std::vector<PageSize> sizes = PageSizes(path, 1, 2);
  ASSERT_EQ(sizes.size(), 2u);
  // A4 in points: 11906 / 20 is 595.3 and 16838 / 20 is 841.9. The second page has the same sides
  // exchanged.
  EXPECT_NEAR(sizes[0].Width, 595, 1);
  EXPECT_NEAR(sizes[0].Height, 842, 1);
  EXPECT_NEAR(sizes[1].Width, 842, 1);
  EXPECT_NEAR(sizes[1].Height, 595, 1);
  const std::vector<Word> words = Words(path);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].Text, QStringLiteral("Verticale"));
  EXPECT_EQ(words[0].Page, 0);
  EXPECT_EQ(words[1].Text, QStringLiteral("Orizzontale"));
  EXPECT_EQ(words[1].Page, 1);
  // The landscape section's own margins: text at 919 twips from the left.
  EXPECT_NEAR(words[1].XMin, 919 / kPt, 1);
}

// The first cell's text starts after the left margin and the cell's inner
// margin of 90; a table wider than the text width runs into the right
// margin, unscaled, and its right border stays inside the paper.
struct CellOrigin {
  bool Landscape;
  // Cell widths in twips, from left to right.
  std::vector<int> Widths;
};

class CellOriginTest : public PdfExporterTest, public ::testing::WithParamInterface<CellOrigin> {};

TEST_P(CellOriginTest, TextAndBordersWhereTheWidthsSay) {
  const CellOrigin& c = GetParam();
  TerControl ter;
  c.Landscape ? Landscape(ter) : Portrait(ter);
  int tables = 0;
  CreateTerTable(ter, tables, 1, static_cast<int>(c.Widths.size()));
  for (size_t i = 0; i < c.Widths.size(); ++i)
    WriteTerCell(ter, tables, 0, static_cast<int>(i), c.Widths[i], QStringLiteral("Cella%1").arg(i), 0, 1, 20, 20, 20, 20,
                 400, 0, 0);
  const QString path = Export(ter, QStringLiteral("cell.pdf"));
  const PageSetup& page = ter.Document().Sections[0].Page;
  const std::vector<Word> words = Words(path);
  ASSERT_EQ(words.size(), c.Widths.size());
  // left walks along the cell edges. With a left margin of 953 and widths 1000, 5000, 2000 and
  // 2000 it takes 953, 1953, 6953 and 8953, and ends at 10953, the table's right edge. The first
  // word is then expected at (953 + 90) / 20 = 52.15 points.
  double left = page.MarginLeft;
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_NEAR(words[i].XMin, (left + 90) / kPt, 1) << i;
    left += c.Widths[i];
  }
  // The right border: the right-most dark pixel at 144 dpi (a pixel is 10 twips).
  const QImage image = RenderPage(path, 0, 144);
  ASSERT_FALSE(image.isNull());
  // Lightness runs to 255, so the limit of 100 keeps dark borders and text and drops white paper.
  // The text lies between the borders, which leaves the outermost dark pixels to the borders.
  const QRect box = PixelBox(image, [](QColor p) { return p.lightness() < 100; });
  const double right = left / 10.0;  // twips to pixels at 144 dpi
  // The slack of 2.5 pixels is 25 twips, enough for the thickness of the line and the smoothing of
  // its edge.
  EXPECT_NEAR(box.right(), right, 2.5);
  // A border cut off by the paper would reach the last pixel column.
  EXPECT_LT(box.right(), image.width() - 1);
  EXPECT_NEAR(box.left(), page.MarginLeft / 10.0, 2.5);
}

// Portrait widths total 10000 twips, exactly the text width between margins of 953. In landscape
// two cells of 7550 total 15100 and, from a left margin of 919, end at 16019 twips, about 801 of
// the sheet's 842 points.
INSTANTIATE_TEST_SUITE_P(Tables, CellOriginTest,
                         ::testing::Values(CellOrigin{false, {10000}}, CellOrigin{false, {1000, 5000, 2000, 2000}},
                                           CellOrigin{true, {7550, 7550}}, CellOrigin{true, {15000}}));

// Follows each row by its label and compares it with the row before: either both are on one page
// at least a row's height apart, or the label opens the next page.
TEST_F(PdfExporterTest, RowsNeverSplitAndMoveWholeToTheNextPage) {
  TerControl ter;
  Portrait(ter);
  SetTerFontAndSize(ter, QStringLiteral("Arial"), 9);
  int tables = 0;
  DataTable(ter, tables, 120, {1000, 5000, 2000, 2000}, 350);
  const QString path = Export(ter, QStringLiteral("rows.pdf"));
  const std::vector<Word> words = Words(path);
  // Each data row's words: on one page, on one line.
  std::map<int, std::vector<Word>> rows;
  // A label such as R12 files the word under 12. Another word with that initial but no number
  // would go under 0 and upset the count of 120.
  for (const Word& w : words)
    if (w.Text.startsWith(QLatin1Char('R'))) rows[w.Text.mid(1).toInt()].push_back(w);
  ASSERT_EQ(rows.size(), 120u);
  // A row of 350 twips is 17.5 points high and the text area ends at 794.25. At a page change the
  // label before it must therefore lie less than 35 points, plus one of slack, above that end.
  const double top = 953 / kPt, bottom = (16838 - 953) / kPt, rowHeight = 350 / kPt;
  int pagesSeen = 0;
  for (int r = 1; r <= 120; ++r) {
    const Word& label = rows[r].front();
    for (const Word& w : words) {
      // Words level with the label belong to its row and are passed over. The row's amount met
      // anywhere else means a split: row 3 has 111,00, and no other row has the same amount.
      if (std::abs(w.YMin - label.YMin) < 1 && w.Page == label.Page) continue;
      if (w.Text == QStringLiteral("%1,00").arg(r * 37)) ADD_FAILURE() << "row " << r << " is split";
    }
    // The first row has no row before it to compare with.
    if (r == 1) continue;
    const Word& prev = rows[r - 1].front();
    if (prev.Page == label.Page) {
      EXPECT_GE(label.YMin - prev.YMin, rowHeight - 0.05) << r;
    } else {
      // Counts changes of page, not pages, so the file must have one page more.
      ++pagesSeen;
      EXPECT_EQ(label.Page, prev.Page + 1) << r;
      // The row that did not fit starts the next page ...
      EXPECT_LT(label.YMin - top, rowHeight) << r;
      // ... and it really did not fit under the previous one.
      EXPECT_GT(prev.YMin + 2 * rowHeight, bottom - 1) << r;
    }
    EXPECT_LT(label.YMax, bottom) << r;
  }
  EXPECT_GE(pagesSeen, 2);
  EXPECT_EQ(PdfPageCount(path), pagesSeen + 1);
}

// The last argument of WriteTerCell is the state of the box: "1" is expected as U+2611, the ticked
// box, and "0" as U+2610, the empty one.
TEST_F(PdfExporterTest, CheckBoxesComeOutAsBoxCharactersInEmbeddedFonts) {
  TerControl ter;
  const int tables = PortraitTable(ter, 2, 1, 10);
  WriteTerCell(ter, tables, 0, 0, 10000, QStringLiteral("Fatto"), 0, 1, 0, 0, 0, 0, 350, 0, 0, true, "1");
  SetTerFontAndSize(ter, QStringLiteral("Arial"), 10);
  WriteTerCell(ter, tables, 1, 0, 10000, QStringLiteral("Da fare"), 0, 1, 0, 0, 0, 0, 350, 0, 0, true, "0");
  const QString path = Export(ter, QStringLiteral("boxes.pdf"));
  const QString text = Text(path);
  EXPECT_TRUE(text.contains(QStringLiteral("\u2611 Fatto"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\u2610 Da fare"))) << text.toStdString();
  // U+FFFD is the replacement character, which would stand for a glyph whose character could not
  // be recovered.
  EXPECT_FALSE(text.contains(QChar(0xFFFD)));
  const std::vector<FontRow> fonts = Fonts(path);
  ASSERT_FALSE(fonts.empty());
  // Names are searched rather than compared whole, because a subset font in a PDF carries a prefix
  // of six letters and a plus sign.
  bool dejaVu = false, liberation = false;
  for (const FontRow& f : fonts) {
    EXPECT_TRUE(f.Embedded) << f.Name.toStdString();
    dejaVu |= f.Name.contains(QStringLiteral("DejaVuSans"));
    liberation |= f.Name.contains(QStringLiteral("LiberationSans"));
  }
  EXPECT_TRUE(dejaVu);
  EXPECT_TRUE(liberation);
}

TEST_F(PdfExporterTest, FontsAreSubstitutedByFamily) {
  struct Case {
    const char* Family;
    const char* Embedded;
  };
  // The last family matches no known font and is expected to end up in DejaVuSans, as Tahoma does.
  const Case cases[] = {{"Arial", "LiberationSans"},
                        {"Times New Roman", "LiberationSerif"},
                        {"Calibri", "Carlito"},
                        {"Tahoma", "DejaVuSans"},
                        {"Nessun carattere", "DejaVuSans"}};
  for (const Case& c : cases) {
    TerControl ter;
    SetTerFontAndSize(ter, QString::fromLatin1(c.Family), 12);
    ter.TerInsertTextU(QStringLiteral("Testo"), -1, -1, false);
    const QString path = Export(ter, QStringLiteral("font.pdf"));
    const std::vector<FontRow> fonts = Fonts(path);
    // Exactly one font: the whole word comes from the substitute, with no second font filling in.
    ASSERT_EQ(fonts.size(), 1u) << c.Family;
    EXPECT_TRUE(fonts[0].Name.contains(QLatin1String(c.Embedded))) << c.Family << " " << fonts[0].Name.toStdString();
    EXPECT_TRUE(fonts[0].Embedded);
    // The document keeps the name it was given.
    EXPECT_EQ(ter.Document().Fonts[ter.CurrentFormat().Font].Name, QString::fromLatin1(c.Family));
  }
}

TEST_F(PdfExporterTest, DocumentInformationFromTheSettings) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("Informazioni"), -1, -1, false);
  const QString defaults = Export(ter, QStringLiteral("info.pdf"), QStringLiteral("Computo metrico"));
  const QString info = RunTool(QStringLiteral("pdfinfo"), {defaults});
  EXPECT_EQ(InfoField(info, QStringLiteral("Title")), QStringLiteral("Computo metrico"));
  // These defaults hold only while the ini file has no PdfAuthor or PdfProducer, so this part runs
  // before the settings are written.
  for (const char* key : {"Author", "Producer", "Creator"})
    EXPECT_EQ(InfoField(info, QString::fromLatin1(key)), QStringLiteral("Arvenia Superbonus")) << key;

  {
    // The block ends the life of the QSettings object, whose destructor writes pending changes to
    // the file before the next export reads it.
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/PdfAuthor"), QStringLiteral("Studio Tecnico Rossi"));
    // The accented letter shows that text beyond ASCII survives both the ini file and the PDF's
    // information string.
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/PdfProducer"), QStringLiteral("Rossi è produttore"));
  }
  const QString set = Export(ter, QStringLiteral("info2.pdf"), QStringLiteral("S.A.L. n. 1"));
  const QString info2 = RunTool(QStringLiteral("pdfinfo"), {set});
  EXPECT_EQ(InfoField(info2, QStringLiteral("Title")), QStringLiteral("S.A.L. n. 1"));
  EXPECT_EQ(InfoField(info2, QStringLiteral("Author")), QStringLiteral("Studio Tecnico Rossi"));
  EXPECT_EQ(InfoField(info2, QStringLiteral("Producer")), QStringLiteral("Rossi è produttore"));
  EXPECT_EQ(InfoField(info2, QStringLiteral("Creator")), QStringLiteral("Arvenia Superbonus"));
  // The ini file is not in dir_ and would outlive the fixture; left in place, its values would
  // reach later tests that expect the defaults.
  QFile::remove(AppContext::SystemIniPath());
}

TEST(PdfInformationTest, BytesThatAreNoPdfGiveNothing) {
  PdfInfo info;
  info.Author = QStringLiteral("A");
  // No bytes at all, a header line with nothing after it, and plain text: each must end in an
  // empty result, without an exception reaching the caller.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("%PDF-1.4\n"), QByteArray("non un PDF")})
    EXPECT_TRUE(WithPdfInformation(bytes, info).isEmpty()) << bytes.toStdString();
}

// PageCount gives the pages the file has: 1 page, a table over 2, and
// over 37; rows of 350 twips, 42 to a portrait page of 14,932 twips.
class PageCountTest : public PdfExporterTest, public ::testing::WithParamInterface<int> {};

TEST_P(PageCountTest, EqualsThePagesOfTheFile) {
  const int pages = GetParam();
  // Integer division: 14932 / 350 is 42.66, and a row that does not fit whole does not count.
  const int perPage = (16838 - 2 * 953) / 350;
  TerControl ter;
  Portrait(ter);
  SetTerFontAndSize(ter, QStringLiteral("Arial"), 9);
  int tables = 0;
  // For one page no table is made, and the document without content gives its single blank page.
  if (pages > 1) {
    // A heading and one row through the toolkit; the row copied in the model.
    DataTable(ter, tables, 1, {1000, 5000, 2000, 2000}, 350);
    Table* table = ter.Document().FindTable(tables);
    ASSERT_NE(table, nullptr);
    // Fills all pages but the last and puts one row on that: 43 rows for 2 pages, 42 * 36 + 1 =
    // 1513 for 37. The heading counts among them. One row fewer would already give a page less.
    table->Rows.resize(perPage * (pages - 1) + 1, table->Rows.back());
  }
  const QString path = Export(ter, QStringLiteral("count.pdf"));
  EXPECT_EQ(PdfExporter::PageCount(ter.Document()), pages);
  EXPECT_EQ(PdfPageCount(path), pages);
}

INSTANTIATE_TEST_SUITE_P(Documents, PageCountTest, ::testing::Values(1, 2, 37));

TEST_F(PdfExporterTest, PictureAtItsGoalSize) {
  const QString png = Path(QStringLiteral("foto.png"));
  {
    // The inner block closes the file, and so writes out its buffer, before the control reads it
    // by path.
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The image has 300 by 150 pixels of its own, so the 450 by 225 measured below can come only
    // from the goal size.
    f.write(SolidPng(300, 150, QColor(255, 0, 0)));
  }
  TerControl ter;
  Portrait(ter);
  ter.TerInsertTextU(QStringLiteral("Foto: "), -1, -1, false);
  const int pict = ter.TerPictureFromFile(png, 0, true);
  ASSERT_GT(pict, 0);
  ASSERT_TRUE(ter.TerSetPictSize(pict, 4500, 2250));
  ter.TerInsertTextU(QStringLiteral(" fine"), -1, -1, false);
  const QString path = Export(ter, QStringLiteral("pict.pdf"));
  // 144 dpi: 2 pixels a point, so 225 x 112.5 pt is 450 x 225 pixels.
  const QImage image = RenderPage(path, 0, 144);
  // The limits accept nearly pure red and leave out pixels blended with the white paper at the
  // edges.
  const QRect red = PixelBox(image, [](QColor p) { return p.red() > 200 && p.green() < 60 && p.blue() < 60; });
  EXPECT_NEAR(red.width(), 450, 2);
  EXPECT_NEAR(red.height(), 225, 2);
  // Standing on the line, after the text before it and before the text after it.
  const std::vector<Word> words = Words(path);
  ASSERT_EQ(words.size(), 2u);
  // Word boxes are in points, and doubling them gives pixels at 144 dpi.
  EXPECT_LT(words[0].XMax * 2, red.left() + 1);
  EXPECT_GT(words[1].XMin * 2, red.right() - 1);
  // The word's box reaches below the line its letters stand on, so its lower edge may differ from
  // the picture's by up to 12 pixels, or 6 points.
  EXPECT_NEAR(words[0].YMax * 2, red.bottom(), 12);
  // Integer division makes the top margin 95 pixels; the picture may start one pixel above it but
  // no higher.
  EXPECT_GE(red.top(), 953 / 10 - 1);
}

TEST_F(PdfExporterTest, AnEmptyDocumentGivesOneBlankPage) {
  RtfDocument empty;
  RtfDocument none;
  // The second document lacks even a section, so there is no page setup to take from it, yet the
  // same A4 width is expected.
  none.Sections.clear();
  for (const RtfDocument* doc : {&empty, &none}) {
    const QString path = Path(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(PdfExporter::Write(*doc, path, PdfInfo::FromSettings(QStringLiteral("Vuoto"))).isEmpty());
    EXPECT_EQ(PdfExporter::PageCount(*doc), 1);
    EXPECT_EQ(PdfPageCount(path), 1);
    EXPECT_TRUE(Words(path).empty());
    const std::vector<PageSize> sizes = PageSizes(path, 1, 1);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].Width, 595, 1);
  }
}

TEST_F(PdfExporterTest, AFolderThatCannotTakeTheFileLeavesNothing) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("Niente"), -1, -1, false);
  const QString readOnly = Path(QStringLiteral("solalettura"));
  ASSERT_TRUE(QDir().mkpath(readOnly));
  // The folder can be listed and entered but not written to. File permissions do not bind root on
  // Unix, so the test needs an ordinary user.
  ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
  const QString existing = Path(QStringLiteral("bloccato.pdf"));
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("vecchio");
  }
  // On Unix a rename over a file depends on the folder's permissions, not on the file's own, so a
  // read-only target has to be refused before the commit.
  ASSERT_TRUE(QFile::setPermissions(existing, QFile::ReadOwner));
  // In order: a folder that does not exist, a folder without write permission, a read-only file, a
  // path that is itself a folder, and no path.
  const QString targets[] = {Path(QStringLiteral("manca/doc.pdf")), readOnly + QStringLiteral("/doc.pdf"), existing,
                             readOnly, QString()};
  for (const QString& target : targets) {
    EXPECT_EQ(PdfExporter::Write(ter.Document(), target, PdfInfo::FromSettings(QStringLiteral("X"))),
              QString::fromUtf8(kPdfWriteError))
        << target.toStdString();
  }
  // The export does not create a missing folder on its way to the target.
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("manca"))));
  // Hidden entries are listed too, so that a temporary file left behind would be found whatever
  // its name.
  EXPECT_TRUE(QDir(readOnly).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  QFile old(existing);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("vecchio"));
  // Only the two files this test made are in its folder.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
  // Gives the folder its write permission back before dir_ removes it.
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(PdfExporterTest, AnExistingFileIsReplacedWhole) {
  const QString path = Path(QStringLiteral("_SAL1.PDF"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The old content is no PDF, so the text read back below can come only from the new file.
    f.write(QByteArray(200000, 'x'));
  }
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("Nuovo"), -1, -1, false);
  Export(ter, QStringLiteral("_SAL1.PDF"));
  EXPECT_EQ(Text(path).trimmed(), QStringLiteral("Nuovo"));
  // A single entry means that the temporary file took the target's name and nothing stayed beside
  // it.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

}  // namespace
}  // namespace arv
