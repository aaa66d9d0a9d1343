/*
 * Drives TerControl as the reports do, through the toolkit functions and its own calls, then
 * inspects the document model, the plain text or the RTF it gives back. Most calls act at the
 * caret or on the selection and leave the caret where the next call continues, so the order of the
 * calls in a test matters. Positions count characters of Text(), where a paragraph end is one
 * character. The composition test near the end joins these operations: load a template, fill it,
 * save it, and append the saved parts.
 */
#include "app/documents/ter_control.h"

#include <gtest/gtest.h>

#include "app/documents/rtf_reader.h"
#include "app/documents/rtf_writer.h"
#include "app/documents/ter_toolkit.h"
#include "rtf_fixtures.h"

namespace arv {
namespace {

// The rows of the table with that id, as the dump shows them.
const Table& TableOf(TerControl& ter, int id) {
  // The reference leads into the control's document, so take it again after an edit that may
  // rebuild the table.
  const Table* t = ter.Document().FindTable(id);
  EXPECT_NE(t, nullptr);
  // Static, so that the reference returned for a missing table outlives the call. ASSERT_NE cannot
  // be used here because the function returns a value.
  static const Table kNone;
  return t ? *t : kNone;
}

// Gives each table test a new control with a known text width and a table counter that starts at
// 0.
class TerTables : public testing::Test {
 protected:
  void SetUp() override {
    // The default paper is 11,906 twips wide: 11,906 - 950 - 950 = 10,006.
    ter.TerSetMargin(950, 950, 1134, 1134, false);  // text width 10,006
    // The record is shared by the whole program, so cells or a set ExcelOutput from an earlier
    // test would show up here.
    ProgramExcelCells() = {};
  }
  // Writes a left-aligned cell with fixed borders, height and colours, leaving only what the tests
  // vary. Inside the fixture this name hides the type Cell, which the tests therefore write as
  // ::arv::Cell.
  void Cell(int table, int row, int col, int width, const QString& text, bool box = false, const char* value = "") {
    WriteTerCell(ter, table, row, col, width, text, 0, 1, 10, 10, 10, 10, 350, 0, 0, box, QString::fromLatin1(value));
  }
  TerControl ter;
  int tables = 0;
};

TEST_F(TerTables, CreateTwiceFromCounterZeroGivesTablesOneAndTwo) {
  CreateTerTable(ter, tables, 2, 2);
  // The caret has to leave the first table, so that the second one is created after it and not at
  // a cell.
  ter.TerPosAfterTable(true, false);
  CreateTerTable(ter, tables, 1, 3);
  EXPECT_EQ(tables, 2);
  EXPECT_EQ(TableOf(ter, 1).Rows.size(), 2u);
  // The division drops the remainder: 10006 / 3 = 3335.
  EXPECT_EQ(TableOf(ter, 2).Rows[0].Cells.size(), 3u);
  // Unwritten cells share the text width.
  EXPECT_EQ(TableOf(ter, 2).Rows[0].Cells[0].Width, 10006 / 3);
}

// The table keeps a regular grid of cells, and VisibleCells tells which of them a row shows. A
// first cell that takes the full width of 10,006 hides the two unwritten cells to its right.
TEST_F(TerTables, ACaptionCellWithTheFullWidthLeavesAOneCellRow) {
  CreateTerTable(ter, tables, 2, 3);
  Cell(tables, 0, 0, 10006, QStringLiteral("Didascalia"));
  Cell(tables, 1, 0, 3000, QStringLiteral("a"));
  Cell(tables, 1, 1, 3000, QStringLiteral("b"));
  const Table& t = TableOf(ter, 1);
  EXPECT_EQ(VisibleCells(t, t.Rows[0]), std::vector<int>{0});
  // Cell 2 was not written either, but this row still has room for it, so it stays visible.
  EXPECT_EQ(VisibleCells(t, t.Rows[1]), (std::vector<int>{0, 1, 2}));
  const RtfDocument back = ReadRtf(ter.RichText());
  const Table& read = std::get<Table>(back.Sections[0].Blocks[0]);
  // The RTF holds only the visible cells, so a hidden one does not come back when the text is
  // read.
  EXPECT_EQ(read.Rows[0].Cells.size(), 1u);
  EXPECT_EQ(read.Rows[0].Cells[0].Width, 10006);
  EXPECT_EQ(read.Rows[1].Cells.size(), 3u);
}

// The caption is 9000 wide, less than the text width of 10,006 but equal to 6000 + 3000 in the
// second row. The written rows therefore count as the full width, not just the page.
TEST_F(TerTables, ACaptionAsWideAsTheWrittenRowsLeavesAOneCellRowInAWiderText) {
  CreateTerTable(ter, tables, 3, 2);
  Cell(tables, 0, 0, 9000, QStringLiteral("Didascalia"));
  Cell(tables, 1, 0, 6000, QStringLiteral("a"));
  Cell(tables, 1, 1, 3000, QStringLiteral("b"));
  Cell(tables, 2, 0, 6000, QStringLiteral("c"));
  const Table& t = TableOf(ter, 1);
  EXPECT_EQ(VisibleCells(t, t.Rows[0]), std::vector<int>{0});
  EXPECT_EQ(VisibleCells(t, t.Rows[1]), (std::vector<int>{0, 1}));
  // A row written in part keeps its other cells.
  EXPECT_EQ(VisibleCells(t, t.Rows[2]), (std::vector<int>{0, 1}));
}

// Tries an unknown table id, a row and a column beyond the table, a negative row and table id 0.
// Each must be refused by the positioning call and ignored by WriteTerCell.
TEST_F(TerTables, BadAddressesChangeNothing) {
  CreateTerTable(ter, tables, 1, 2);
  Cell(tables, 0, 0, 2000, QStringLiteral("x"));
  const QString before = ter.DumpStructure();
  const int caret = ter.TerGetCaretPos();
  struct Address {
    int table, row, col;
  } const kBad[] = {{9, 0, 0}, {1, 5, 0}, {1, 0, 7}, {1, -1, 0}, {0, 0, 0}};
  for (const Address& a : kBad) {
    // Each pass moves the caret out of the table below, so it is put back to start every address
    // from the same place.
    ter.TerSetCaretPos(caret);
    EXPECT_FALSE(ter.TerPosTable3(a.table, a.row, a.col, 0, false));
    ter.TerPosAfterTable(true, false);
    // Taken after the caret has moved, so the comparison covers the cell write alone.
    const QString outside = ter.DumpStructure();
    // With the caret outside any table the cell calls are no-ops too.
    WriteTerCell(ter, a.table, a.row, a.col, 1234, QString(), 1, 1, 10, 10, 10, 10, 350, 255, 255);
    EXPECT_EQ(ter.DumpStructure().toStdString(), outside.toStdString()) << a.table << " " << a.row << " " << a.col;
  }
  EXPECT_TRUE(ter.DumpStructure().startsWith(before.left(before.indexOf(QStringLiteral("table")))));
  // The width is still the 2000 written first, not the 1234 of the bad calls, and the second cell
  // still counts as having no width of its own.
  EXPECT_EQ(TableOf(ter, 1).Rows[0].Cells[0].Width, 2000);
  EXPECT_FALSE(TableOf(ter, 1).Rows[0].Cells[1].WidthSet);
}

TEST_F(TerTables, ACheckBoxWrittenAfterItsTextStandsBeforeIt) {
  CreateTerTable(ter, tables, 1, 1);
  Cell(tables, 0, 0, 5000, QStringLiteral("Conforme"), true, "1");
  const Paragraph& p = TableOf(ter, 1).Rows[0].Cells[0].Paras[0];
  // The box, the blank after it and the text.
  ASSERT_EQ(p.Inlines.size(), 3u);
  EXPECT_EQ(p.Inlines[0].kind, Inline::kSymbol);
  EXPECT_EQ(p.Inlines[0].Symbol, 0xFE);
  EXPECT_EQ(p.Inlines[2].Text, QStringLiteral("Conforme"));
  const QString dump = ter.DumpStructure();
  EXPECT_LT(dump.indexOf(QStringLiteral("0xfe")), dump.indexOf(QStringLiteral("Conforme")));
  const QByteArray rtf = ter.RichText();
  // The font's index depends on which fonts were used before, so it is looked up and not assumed.
  const int wingdings = ter.Document().FontIndex(QStringLiteral("Wingdings"));
  EXPECT_TRUE(rtf.contains("{\\f" + QByteArray::number(wingdings) + "\\fnil\\fcharset2 Wingdings;}")) << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("{\\f" + QByteArray::number(wingdings) + "\\fs24 \\'fe}")) << rtf.toStdString();

  // An unticked box is the empty-box glyph.
  Cell(tables, 0, 0, 5000, QStringLiteral("No"), true, "0");
  EXPECT_EQ(TableOf(ter, 1).Rows[0].Cells[0].Paras[0].Inlines[0].Symbol, 0xA8);
}

// The four borders get different values, so that two swapped arguments would be noticed.
TEST_F(TerTables, CellSettingsAreKeptAndCellsRecordedForTheSpreadsheetOnlyWhenAsked) {
  CreateTerTable(ter, tables, 1, 2);
  WriteTerCell(ter, tables, 0, 1, 4000, QString(), 2, 2, 5, 6, 7, 8, 500, 255, 12632256);
  const ::arv::Cell& c = TableOf(ter, 1).Rows[0].Cells[1];
  EXPECT_EQ(c.Width, 4000);
  EXPECT_EQ(c.VAlign, 2);
  EXPECT_EQ(c.Border, (std::array<int, 4>{5, 6, 7, 8}));
  EXPECT_EQ(ter.Document().ColorValue(c.BorderColor), 255);
  EXPECT_EQ(ter.Document().ColorValue(c.Fill), 12632256);
  EXPECT_EQ(c.Paras[0].Format.Align, 2);
  EXPECT_EQ(TableOf(ter, 1).Rows[0].MinHeight, 500);
  // No argument sets the gap; 90 is what the toolkit gives the row.
  EXPECT_EQ(TableOf(ter, 1).Rows[0].Gap, 90);
  // SetUp left ExcelOutput off, so the write above recorded nothing.
  EXPECT_TRUE(ProgramExcelCells().ExcelCells.empty());

  ProgramExcelCells().ExcelOutput = true;
  WriteTerCell(ter, tables, 0, 0, 3000, QStringLiteral("riga 1\r\nriga 2"), 1, 1, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(ProgramExcelCells().ExcelCells.size(), 1u);
  // The fields are table, row, column, value, width and alignment. CR LF in the text has become a
  // single blank.
  EXPECT_EQ(ProgramExcelCells().ExcelCells[0], (TCelle4Excel{1, 0, 0, QStringLiteral("riga 1 riga 2"), 3000, 1}));
}

TEST_F(TerTables, TextWithCrLfInACellGivesParagraphsOfThatCell) {
  CreateTerTable(ter, tables, 1, 2);
  // Places the caret in the second cell. The insertion below has to split that cell's paragraph
  // and neither add a row nor leave the table.
  ter.TerPosTable3(1, 0, 1, 0, false);
  ter.TerInsertTextU(QStringLiteral("riga 1\r\nriga 2"), -1, -1, false);
  const ::arv::Cell& c = TableOf(ter, 1).Rows[0].Cells[1];
  ASSERT_EQ(c.Paras.size(), 2u);
  EXPECT_EQ(c.Paras[0].Inlines[0].Text, QStringLiteral("riga 1"));
  EXPECT_EQ(c.Paras[1].Inlines[0].Text, QStringLiteral("riga 2"));
  EXPECT_EQ(TableOf(ter, 1).Rows[0].Cells[0].Paras.size(), 1u);
  EXPECT_EQ(ter.Document().Sections[0].Blocks.size(), 2u);  // the table and the paragraph after it
}

TEST(TerControl, ParagraphsTakeTheirIdsFormatsAndColours) {
  TerControl ter;
  SetTerFontAndSize(ter, QStringLiteral("Times New Roman"), 12);
  // A new control reports paragraph id 0, so the first paragraph written gets id 1.
  int counter = CurrentParagraphId(ter);
  // An empty text must neither use up an id nor add a paragraph.
  WriteTerParagraph(ter, counter, QString(), 1, 255);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(ter.Text(), QStringLiteral("\n"));
  SetTerStyle(ter, kTerStyleBold | kTerStyleUnderline, true);
  WriteTerParagraph(ter, counter, QStringLiteral("Titolo"), 1, 255);
  SetTerStyle(ter, kTerStyleBold | kTerStyleUnderline, false);
  // The first break ends the title and the second leaves an empty paragraph, so the body becomes
  // block 2.
  InsertLineBreaks(ter, counter, 2);
  WriteTerParagraph(ter, counter, QStringLiteral("Corpo"), 3, 0);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(CurrentParagraphId(ter), 2);
  const auto& blocks = ter.Document().Sections[0].Blocks;
  ASSERT_EQ(blocks.size(), 3u);
  const Paragraph& title = std::get<Paragraph>(blocks[0]);
  EXPECT_EQ(title.Id, 1);
  EXPECT_EQ(title.Format.Align, 1);
  const Inline& run = title.Inlines[0];
  EXPECT_TRUE(run.Format.Bold && run.Format.Underline && !run.Format.Italic);
  EXPECT_EQ(ter.Document().ColorValue(run.Format.Color), 255);
  EXPECT_EQ(ter.Document().Fonts[run.Format.Font].Name, QStringLiteral("Times New Roman"));
  // The model stores half-points: 12 points are 24.
  EXPECT_EQ(run.Format.HalfPoints, 24);
  EXPECT_EQ(std::get<Paragraph>(blocks[2]).Format.Align, 3);
  EXPECT_FALSE(std::get<Paragraph>(blocks[2]).Inlines[0].Format.Bold);
}

// The placeholder "$DATI.COMUNE$" starts in plain text, continues in bold and ends in plain text,
// as happens in templates edited by hand. The search has to work on the text, not run by run.
TEST(TerControl, ReplaceAcrossRunsTakesTheFormatOfTheFirstCharacter) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("Comune di $DATI."), -1, -1, false);
  ter.SetTerCharStyle(kTerStyleBold, true, false);
  ter.TerInsertTextU(QStringLiteral("COM"), -1, -1, false);
  ter.SetTerCharStyle(kTerStyleBold, false, false);
  ter.TerInsertTextU(QStringLiteral("UNE$ (BG)"), -1, -1, false);
  // Confirms that the placeholder really is spread over three runs before it is replaced.
  EXPECT_EQ(std::get<Paragraph>(ter.Document().Sections[0].Blocks[0]).Inlines.size(), 3u);
  EXPECT_EQ(ReplaceAllInTer(ter, QStringLiteral("$DATI.COMUNE$"), QStringLiteral("Bergamo")), 1);
  const Paragraph& p = std::get<Paragraph>(ter.Document().Sections[0].Blocks[0]);
  // The dollar sign that opens the placeholder is plain, so the value is plain too and merges with
  // its neighbours of the same format into one run.
  ASSERT_EQ(p.Inlines.size(), 1u);
  EXPECT_EQ(p.Inlines[0].Text, QStringLiteral("Comune di Bergamo (BG)"));
  EXPECT_FALSE(p.Inlines[0].Format.Bold);
}

TEST(TerControl, ReplaceAllResumesAfterTheInsertedText) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("uno $X$ due\r\ntre $X$"), -1, -1, false);
  // The replacement contains the search text, so a search that restarted inside it would not end.
  EXPECT_EQ(ReplaceAllInTer(ter, QStringLiteral("$X$"), QStringLiteral("a$X$b")), 2);
  EXPECT_EQ(ter.Text(), QStringLiteral("uno a$X$b due\ntre a$X$b\n"));
  // An empty value deletes; a value with CR LF splits the paragraph.
  EXPECT_EQ(ReplaceAllInTer(ter, QStringLiteral("$X$"), QString()), 2);
  // Deleting $X$ left "ab" in both paragraphs, and the CR LF in the new value then splits each of
  // them.
  EXPECT_EQ(ReplaceAllInTer(ter, QStringLiteral("ab"), QStringLiteral("1\r\n2")), 2);
  EXPECT_EQ(ter.Text(), QStringLiteral("uno 1\n2 due\ntre 1\n2\n"));
  EXPECT_EQ(ReplaceAllInTer(ter, QStringLiteral("assente"), QStringLiteral("x")), 0);
}

TEST(TerControl, CheckBoxReplacesOnlyTheFirstOccurrence) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("[$C$] e [$C$]"), -1, -1, false);
  ReplaceWithCheckBox(ter, QStringLiteral("$C$"), true);
  const Paragraph& p = std::get<Paragraph>(ter.Document().Sections[0].Blocks[0]);
  ASSERT_GE(p.Inlines.size(), 3u);
  EXPECT_EQ(p.Inlines[1].kind, Inline::kSymbol);
  EXPECT_EQ(p.Inlines[1].Symbol, 0xFE);
  EXPECT_TRUE(ter.Document().IsSymbolFont(p.Inlines[1].Format.Font));
  // The second placeholder is still there, so a box that appears twice in a template needs a call
  // for each occurrence.
  EXPECT_TRUE(ter.Text().endsWith(QStringLiteral("] e [$C$]\n")));
  ReplaceWithCheckBox(ter, QStringLiteral("$C$"), false);
  EXPECT_FALSE(ter.Text().contains(QStringLiteral("$C$")));
  // Text() shows a symbol as U+F000 plus its glyph code. The empty box here is 0x6F, whereas
  // WriteTerCell uses 0xA8.
  EXPECT_TRUE(ter.Text().contains(QChar(0xF06F)));
}

TEST(TerControl, PicturesAreSizedAtNinetySixDotsPerInch) {
  const QString file = testing_rtf::WriteTempFile(QStringLiteral("logo.png"), testing_rtf::PngBytes());
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("Logo: $LOGO$ e $LOGO$"), -1, -1, false);
  // With width and height 0 the picture keeps the size derived from its pixels: 3 * 15 = 45 by 2 *
  // 15 = 30 twips.
  ReplaceWithPicture(ter, QStringLiteral("$LOGO$"), file, 0, 0);
  std::vector<Picture> pictures;
  for (const Inline& i : std::get<Paragraph>(ter.Document().Sections[0].Blocks[0]).Inlines)
    if (i.kind == Inline::kPicture) pictures.push_back(i.Pict);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].GoalWidth, 3 * 1440 / 96);
  EXPECT_EQ(pictures[0].GoalHeight, 2 * 1440 / 96);
  EXPECT_FALSE(ter.Text().contains(QStringLiteral("$LOGO$")));
  // Each inserted picture has its own Id, by which it can be resized later.
  EXPECT_TRUE(ter.TerSetPictSize(pictures[1].Id, 900, 600));

  // A file that is not a picture leaves the placeholder and does not loop.
  const QString text = testing_rtf::WriteTempFile(QStringLiteral("note.txt"), "testo");
  TerControl other;
  other.TerInsertTextU(QStringLiteral("$LOGO$"), -1, -1, false);
  ReplaceWithPicture(other, QStringLiteral("$LOGO$"), text, 100, 100);
  EXPECT_EQ(other.Text(), QStringLiteral("$LOGO$\n"));
}

TEST(TerControl, ValuesWithRtfSyntaxAreWrittenAndReadBackLiterally) {
  const QString value = QStringLiteral("Rossi {srl}\\par");
  TerControl ter;
  ter.TerInsertTextU(value + QStringLiteral(" è € \u4E2D"), -1, -1, false);
  const QByteArray rtf = ter.RichText();
  EXPECT_TRUE(rtf.contains("Rossi \\{srl\\}\\\\par \\'e8 \\'80 \\u20013?")) << rtf.toStdString();
  TerControl back;
  back.SetTerBuffer(rtf);
  EXPECT_EQ(back.Text(), value + QStringLiteral(" è € \u4E2D\n"));
  // A control character has no RTF escape here and is dropped.
  EXPECT_EQ(EscapeRtfText(QStringLiteral("}{\\\x01")), QByteArray("\\}\\{\\\\"));
}

TEST(TerControl, SetTerBufferReplacesEverythingPageSetUpIncluded) {
  TerControl ter;
  // The landscape page set here must be gone after the load, since the new buffer brings its own
  // page set-up.
  ter.TerSetPaper(9, 2, false);
  ter.TerInsertTextU(QStringLiteral("vecchio"), -1, -1, false);
  ter.SetTerBuffer("{\\rtf1\\paperw12240\\paperh15840\\margl1800 nuovo\\par}");
  EXPECT_EQ(ter.Text(), QStringLiteral("nuovo\n"));
  ASSERT_EQ(ter.Document().Sections.size(), 1u);
  EXPECT_FALSE(ter.Document().Sections[0].Page.Landscape);
  EXPECT_EQ(ter.Document().Sections[0].Page.PaperWidth, 12240);
  EXPECT_EQ(ter.Document().Sections[0].Page.MarginLeft, 1800);
  // Bad RTF keeps the document; an empty buffer starts a new one.
  EXPECT_THROW(ter.SetTerBuffer("{\\rtf1 {"), ERtfError);
  EXPECT_EQ(ter.Text(), QStringLiteral("nuovo\n"));
  ter.SetTerBuffer(QByteArray());
  EXPECT_EQ(ter.Text(), QStringLiteral("\n"));
  EXPECT_EQ(ter.Document().Sections[0].Page, PageSetup{});
}

TEST(TerControl, PaperAndMarginsActOnTheCaretsSectionAndNewSectionsCopyThem) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("primo"), -1, -1, false);
  EXPECT_TRUE(ter.TerSetPaper(9, 2, false));
  EXPECT_TRUE(ter.TerSetMargin(500, 600, 700, 800, false));
  // An unknown paper code is refused with false instead of raising an error.
  EXPECT_FALSE(ter.TerSetPaper(99, 1, false));
  EXPECT_TRUE(ter.TerSectBreak(false));
  ter.TerInsertTextU(QStringLiteral("secondo"), -1, -1, false);
  ASSERT_EQ(ter.Document().Sections.size(), 2u);
  EXPECT_EQ(ter.Document().Sections[1].Page, ter.Document().Sections[0].Page);
  EXPECT_TRUE(ter.Document().Sections[1].Page.Landscape);
  // The caret is now in the second section, so only that one turns to portrait although both
  // started with the same page.
  ter.TerSetPaper(9, 1, false);
  EXPECT_FALSE(ter.Document().Sections[1].Page.Landscape);
  EXPECT_TRUE(ter.Document().Sections[0].Page.Landscape);
  EXPECT_EQ(ter.Text(), QStringLiteral("primo\nsecondo\n"));
  // A section starts a page in RTF too.
  EXPECT_TRUE(ter.RichText().contains("\\sect\n\\sectd\\sbkpage"));
  ter.TerPageBreak(false);
  // Block 0 is the paragraph "secondo"; the page break follows it as a block of its own.
  EXPECT_TRUE(std::holds_alternative<PageBreak>(ter.Document().Sections[1].Blocks[1]));
}

TEST(TerControl, InsertingAnRtfFileAtTheEnd) {
  const QString plain = testing_rtf::WriteTempFile(QStringLiteral("parte.rtf"), "{\\rtf1\\paperw5000 {\\b Parte} due\\par}");
  const QString withSection = testing_rtf::WriteTempFile(
      QStringLiteral("sezioni.rtf"),
      "{\\rtf1\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\marglsxn700 Orizzontale\\par\\sect\\sectd Verticale\\par}");
  TerControl ter;
  ter.SetTerBuffer("{\\rtf1 Inizio\\par}");
  // The position -2, -2 means the end of the document. A file without a section break adds only
  // its paragraphs: its paper width of 5000 is ignored.
  EXPECT_TRUE(ter.TerInsertRtfFile(plain, -2, -2, true));
  ASSERT_EQ(ter.Document().Sections.size(), 1u);
  EXPECT_EQ(ter.Text(), QStringLiteral("Inizio\nParte due\n"));
  EXPECT_EQ(ter.Document().Sections[0].Page.PaperWidth, RtfDocument().Sections[0].Page.PaperWidth);

  EXPECT_TRUE(ter.TerInsertRtfFile(withSection, -2, -2, true));
  // A file with a section break brings its sections along with their pages: the existing one plus
  // two makes three.
  ASSERT_EQ(ter.Document().Sections.size(), 3u);
  EXPECT_TRUE(ter.Document().Sections[1].Page.Landscape);
  EXPECT_EQ(ter.Document().Sections[1].Page.MarginLeft, 700);
  EXPECT_FALSE(ter.Document().Sections[2].Page.Landscape);
  EXPECT_EQ(ter.Text(), QStringLiteral("Inizio\nParte due\nOrizzontale\nVerticale\n"));
  // A missing file is reported as false, not by an exception.
  EXPECT_FALSE(ter.TerInsertRtfFile(testing_rtf::TempFile(QStringLiteral("manca.rtf")), -2, -2, true));
}

TEST(TerControl, RichTextSeamSelectsReplacesAndInserts) {
  TerControl ter;
  // The calls below go through the interface, as code that knows only IRichText would make them.
  IRichText& rich = ter;
  ter.TerInsertTextU(QStringLiteral("Gentile "), -1, -1, false);
  ter.SetTerCharStyle(kTerStyleItalic, true, false);
  ter.TerInsertTextU(QStringLiteral("$NOME$"), -1, -1, false);
  ter.SetTerCharStyle(kTerStyleItalic, false, false);
  ter.TerInsertTextU(QStringLiteral(", saluti"), -1, -1, false);
  const int at = static_cast<int>(rich.Text().indexOf(QStringLiteral("$NOME$")));
  rich.SetSelection(at, 6);
  EXPECT_EQ(rich.SelStart(), at);
  EXPECT_EQ(rich.SelLength(), 6);
  rich.ReplaceSelection(QStringLiteral("Mario Rossi"));
  EXPECT_EQ(rich.Text(), QStringLiteral("Gentile Mario Rossi, saluti\n"));
  EXPECT_EQ(rich.SelLength(), 0);
  // The selection collapses after the inserted text, which is 11 characters long.
  EXPECT_EQ(rich.SelStart(), at + 11);
  const Paragraph& p = std::get<Paragraph>(ter.Document().Sections[0].Blocks[0]);
  EXPECT_TRUE(p.Inlines[1].Format.Italic);
  EXPECT_EQ(p.Inlines[1].Text, QStringLiteral("Mario Rossi"));

  TerControl source;
  source.SetTerBuffer("{\\rtf1{\\fonttbl{\\f0 Courier;}}{\\colortbl;\\red0\\green0\\blue255;}{\\cf1 blu}\\par secondo\\par}");
  rich.SetSelection(0, 0);
  rich.InsertRichText(source);
  // The last inserted paragraph joins the text that stood at the insertion point, so "secondo"
  // runs straight into "Gentile".
  EXPECT_EQ(rich.Text(), QStringLiteral("blu\nsecondoGentile Mario Rossi, saluti\n"));
  const Paragraph& first = std::get<Paragraph>(ter.Document().Sections[0].Blocks[0]);
  // Font and colour numbers differ between the two documents, so they are translated on insertion.
  // Blue is the highest byte of the colour value, hence 0xFF0000 for blue 255.
  EXPECT_EQ(ter.Document().ColorValue(first.Inlines[0].Format.Color), 0xFF0000);
  EXPECT_EQ(ter.Document().Fonts[first.Inlines[0].Format.Font].Name, QStringLiteral("Courier"));

  struct Broken : IRichText {
    QString Text() const override { return {}; }
    int SelStart() const override { return 0; }
    int SelLength() const override { return 0; }
    void SetSelection(int, int) override {}
    void ReplaceSelection(const QString&) override {}
    QByteArray RichText() const override { return "non RTF"; }
    void InsertRichText(const IRichText&) override {}
  } broken;
  const QString before = rich.Text();
  try {
    rich.InsertRichText(broken);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Errore nell'inserimento del testo RTF.");
  }
  EXPECT_EQ(rich.Text(), before);
}

TEST(TerControl, SavesTheDocumentAsRtf) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("salvato"), -1, -1, false);
  const QString path = testing_rtf::TempFile(QStringLiteral("salvato.rtf"));
  EXPECT_TRUE(ter.TerSetOutputFormat(kTerOutputRtf));
  ASSERT_TRUE(ter.SaveTerFile(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(ReadRtf(f.readAll()).Text(), QStringLiteral("salvato\n"));
  // The folder does not exist; saving reports false and does not create it.
  EXPECT_FALSE(ter.SaveTerFile(testing_rtf::TempFile(QStringLiteral("manca/x.rtf"))));
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

// Start and End bound the search, with -1 as End for the end of the text. Found is the position of
// the match, or -1 for none.
struct SearchCase {
  const char* Name;
  const char* Search;
  unsigned Flags;
  int Start, End;
  int Found;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.Name; }

class TerSearchCases : public testing::TestWithParam<SearchCase> {};

TEST_P(TerSearchCases, FindTheFirstMatchInTheRange) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("Il $Comune$ e il $COMUNE$\r\nfine"), -1, -1, false);
  const SearchCase& c = GetParam();
  EXPECT_EQ(ter.TerSearchReplace2(QString::fromUtf8(c.Search), QString(), c.Flags, c.Start, c.End), c.Found);
}

// "$Comune$" starts at position 3 and "$COMUNE$" covers 17 to 24. End is the last position a match
// may use, so 24 finds it and 23 does not. Starting at 4 skips the first word even when case is
// ignored. CR LF was stored as one paragraph end at position 25, so a search text may hold a line
// feed to match across it.
INSTANTIATE_TEST_SUITE_P(
    Table, TerSearchCases,
    testing::Values(SearchCase{"exact", "$COMUNE$", kTerSearchForward, 0, -1, 17},
                    SearchCase{"ignoring_case", "$COMUNE$", kTerSearchForward | kTerSearchNoCase, 0, -1, 3},
                    SearchCase{"from_a_start", "$comune$", kTerSearchNoCase, 4, -1, 17},
                    SearchCase{"past_the_end_position", "$COMUNE$", kTerSearchForward, 0, 23, -1},
                    SearchCase{"ending_at_the_end_position", "$COMUNE$", kTerSearchForward, 0, 24, 17},
                    SearchCase{"across_a_paragraph_end", "$\nfine", kTerSearchForward, 0, -1, 24},
                    SearchCase{"absent", "$DATA$", 50, 0, -1, -1},
                    SearchCase{"empty", "", kTerSearchForward, 0, -1, -1}),
    [](const testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.Name); });

TEST(TerControl, FormatBarTogglesReadAndChangeTheSelection) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("uno due"), -1, -1, false);
  ter.SetSelection(4, 3);
  EXPECT_FALSE(ter.SelectionFormat().Bold);
  // The new state is derived from the selection's current one, as a toggle button does, and the
  // selection stays in place for the next reading.
  ter.SetTerCharStyle(kTerStyleBold, !ter.SelectionFormat().Bold, false);
  EXPECT_TRUE(ter.SelectionFormat().Bold);
  ter.SetTerCharStyle(kTerStyleBold, !ter.SelectionFormat().Bold, false);
  EXPECT_FALSE(ter.SelectionFormat().Bold);
  ter.SetTerParaFmt(kTerParaRight, true, false);
  EXPECT_EQ(ter.SelectionAlign(), 2);
  ter.SetTerColor(8388608, false);
  // The run stores an index into the colour table, so the value has to be looked up.
  EXPECT_EQ(ter.Document().ColorValue(ter.SelectionFormat().Color), 8388608);
  ter.SetSelection(0, 3);
  // Only the selected word was coloured; "uno" still has index 0, the automatic colour.
  EXPECT_EQ(ter.SelectionFormat().Color, 0);
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

// The shape of an asseveration: each template part is loaded, filled, saved
// under a temporary name, and the saved parts are joined at the end.
TEST(TerComposition, TemplatePartsFilledSavedAndJoined) {
  const QByteArray general =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838 Comune: $DATI.COMUNE$ [$CHECK1$] [$CHECK1$]\\par}";
  const QByteArray unit =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\paperw5000\\paperh5000 Unit\\'e0 $UNITA$\\par\\sect\\sectd\\lndscpsxn"
      "\\pgwsxn16838\\pghsxn11906 Allegato\\par}";
  TerControl ter;
  QStringList saved;
  const struct {
    QByteArray Template;
    const char* Name;
    const char* Value;
  } kParts[] = {{general, "TEMP1.RTF", "Bergamo"}, {unit, "TEMP2.RTF", "1"}, {unit, "TEMP2 (1).RTF", "2"}};
  for (const auto& part : kParts) {
    // One control serves all parts, because loading a template replaces the previous document
    // along with its page set-up.
    ter.SetTerBuffer(part.Template);
    // Every placeholder is tried on every part; where a template lacks one, the call changes
    // nothing.
    ReplaceAllInTer(ter, QStringLiteral("$DATI.COMUNE$"), QString::fromUtf8(part.Value));
    ReplaceAllInTer(ter, QStringLiteral("$UNITA$"), QString::fromUtf8(part.Value));
    ReplaceWithCheckBox(ter, QStringLiteral("$CHECK1$"), true);
    const QString path = testing_rtf::TempFile(QString::fromLatin1(part.Name));
    if (ter.SaveTerFile(path)) saved << path;
  }
  ASSERT_EQ(saved.size(), 3);
  QFile first(saved[0]);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  // The first part is loaded and not inserted, so that its page set-up becomes that of the whole
  // document.
  ter.SetTerBuffer(first.readAll());
  for (qsizetype i = 1; i < saved.size(); ++i) EXPECT_TRUE(ter.TerInsertRtfFile(saved[i], -2, -2, true));

  // The blank before the first closing bracket comes with the check box, and the second $CHECK1$
  // stays because only the first occurrence is replaced.
  EXPECT_EQ(ter.Text(), QStringLiteral("Comune: Bergamo [\uF0FE ] [$CHECK1$]\nUnità 1\nAllegato\nUnità 2\nAllegato\n"));
  const auto& sections = ter.Document().Sections;
  // One section from the general part and two from each of the two units.
  ASSERT_EQ(sections.size(), 5u);
  EXPECT_EQ(sections[0].Page.PaperWidth, 11906);
  EXPECT_EQ(sections[1].Page.PaperWidth, 5000);
  EXPECT_TRUE(sections[2].Page.Landscape);
  EXPECT_EQ(sections[3].Page.PaperWidth, 5000);
  EXPECT_TRUE(sections[4].Page.Landscape);
}

TEST(TerControl, AnsiTextInASymbolFontIsGlyphCodes) {
  TerControl ter;
  // The font has to be set first, since it decides whether the bytes are read as glyph codes or as
  // letters.
  ter.SetTerFont(QStringLiteral("Wingdings"), false);
  ter.TerInsertText(QByteArray("\xFE\xA8 "), -1, -1, false);
  const Paragraph& p = std::get<Paragraph>(ter.Document().Sections[0].Blocks[0]);
  // Each glyph is an inline of its own, while the blank stays ordinary text even in this font.
  ASSERT_EQ(p.Inlines.size(), 3u);
  EXPECT_EQ(p.Inlines[0].Symbol, 0xFE);
  EXPECT_EQ(p.Inlines[1].Symbol, 0xA8);
  EXPECT_EQ(p.Inlines[2].Text, QStringLiteral(" "));
}

}  // namespace
}  // namespace arv
