/*
 * Fills a check list table of a dossier with rows, composes the report from it and compares both
 * what the spreadsheet recorder caught and what the rich-text document in Toc1 holds. The recorded
 * cells give texts, widths and alignments, while fonts, glyphs, fills and vertical alignment are
 * read from the document itself. Fixture tests write their rows first and compose afterwards,
 * because the report reads the stored table. Parsing of amounts and the names of the tables are
 * tested as plain functions, without a dossier, and one test goes through the registered routine
 * to a PDF.
 */
#include "app/documents/reports/checklist_report.h"

#include <gtest/gtest.h>

#include "app/documents/print/report_routines.h"
#include "recorded_cells.h"
#include "report_dossier_fixture.h"

namespace arv {
namespace {

// Table is the id the report gave the table, counted from 1 here, while Row and Column are
// positions counted from 0.
struct CellRef {
  int Table, Row, Column;
};

class ChecklistReportTest : public ReportDossierTest {
 protected:
  // FRONTESPIZIO is off so that the report writes its own title. The font is fixed because the box
  // tests look for it by name after the symbol font.
  void SetUp() override {
    ReportDossierTest::SetUp();
    SetRow(1, {{"FONTNAME", "DejaVu Serif"}, {"FONTSIZE", "10"}, {"FRONTESPIZIO", "false"},
               {"DESCRIZIONE", "Check list"}});
  }

  // Empties the check list Name of the working folder.
  void Clear(const std::string& Name) {
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Doc->CorvaneSessionPRATICA, Work(), Name, "", false);
    // Delete leaves the cursor on the following row, so the loop needs no Next; with one, every
    // second row would survive.
    for (table.First(); !table.Eof();) table.Delete();
  }
  // Appends a row to the check list Name; its IDUNICO.
  int64_t Add(const std::string& Name, int64_t Padre, int Tipo, const std::string& Label, const Values& Fields = {}) {
    // Padre 0 makes a top-level row; any other value is the IDUNICO an earlier call returned, so
    // parents must be added before their children.
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Doc->CorvaneSessionPRATICA, Work(), Name, "", false);
    table.Append();
    // The order number rises with each call, whatever the list, so rows print in the order the
    // test added them.
    Write(table, {{"PADRE", int32_t(Padre)}, {"ORDINE", int32_t(++order_)}, {"TIPO", int32_t(Tipo)},
                  {"ETICHETTA", Label}});
    Write(table, Fields);
    table.Post();
    return table.FieldByName("IDUNICO")->AsLargeInt();
  }
  // A category with a sub-category of a number and a text item, and a
  // check item answered Check.
  void AddCategory(const std::string& Name, const std::string& Check) {
    // Composed, this gives five rows in one table: the category, the sub-category, its two items,
    // and the check item that hangs from the category directly.
    const int64_t category = Add(Name, 0, 1, "Documentazione tecnica");
    const int64_t sub = Add(Name, category, 1, "Spese");
    Add(Name, sub, 2, "Importo lavori", {{"TIPOCAMPO", "N"}, {"RISPOSTA", "1234.5"}});
    Add(Name, sub, 2, "Impresa", {{"TIPOCAMPO", "S"}, {"RISPOSTA", "Edil Rossi"}});
    Add(Name, category, 3, "APE precedente",
        {{"DOMANDACHECK1", "SI"}, {"DOMANDACHECK2", "NO"}, {"RISPOSTACHECK", Check}});
  }

  // Returns the recorded cells; Logic keeps the document for DocumentCell and Runs. Both stores
  // are emptied first, so a test may compose several times without seeing earlier output.
  Cells Compose(int Kind) {
    Show(Kind);
    // PrintChecklist is called directly here, without BuildDocument, so the title it prints has to
    // be put in place by hand.
    Logic->cTitoloStampa = QStringLiteral("Check list") + CheckListSuffix(Kind);
    ProgramExcelCells().ExcelCells.clear();
    ProgramExcelCells().ExcelOutput = true;
    Logic->Toc1.SetTerBuffer(QByteArray());
    PrintChecklist(*Logic);
    ProgramExcelCells().ExcelOutput = false;
    return Cells(ProgramExcelCells().ExcelCells);
  }

  // The cell of the table with id Id in the composed document.
  const Cell& DocumentCell(CellRef Ref) const {
    // The reference points into the document of Toc1, so it must be used before the next Compose.
    // A missing table throws, and so does a row or column out of range through at(), which fails
    // the test instead of reading past the end.
    for (const Section& section : Logic->Toc1.Document().Sections)
      for (const Block& block : section.Blocks)
        if (const auto* table = std::get_if<Table>(&block); table && table->Id == Ref.Table)
          return table->Rows.at(Ref.Row).Cells.at(Ref.Column);
    throw std::out_of_range("no table " + std::to_string(Ref.Table));
  }
  // The text of a cell as (font name, text) pieces, a symbol as its glyph
  // code, neighbours of one font joined.
  std::vector<std::pair<QString, QString>> Runs(CellRef Ref) const {
    std::vector<std::pair<QString, QString>> runs;
    const RtfDocument& doc = Logic->Toc1.Document();
    for (const Paragraph& p : DocumentCell(Ref).Paras)
      for (const Inline& i : p.Inlines) {
        // Inlines of other kinds, and runs without text, count as nothing and do not break up a
        // piece.
        const QString text = i.kind == Inline::kSymbol ? QString(QChar(i.Symbol)) : i.kind == Inline::kRun ? i.Text : QString();
        if (text.isEmpty()) continue;
        const QString font = doc.Fonts.at(i.Format.Font).Name;
        // Joining makes the result independent of how the text was split: a ticked cell gives one
        // Wingdings piece with the glyph and its space, then one piece with the answer's label.
        if (!runs.empty() && runs.back().first == font)
          runs.back().second += text;
        else
          runs.emplace_back(font, text);
      }
    return runs;
  }

 private:
  int order_ = 0;
};

TEST_F(ChecklistReportTest, CategoryTableHasTheSubCategoryItemsIndentedAndTheAmountRightAligned) {
  Clear("ECOBONUS");
  AddCategory("ECOBONUS", "00");
  const Cells cells = Compose(1);
  ASSERT_EQ(cells.Tables(), std::vector<int>{1});
  EXPECT_EQ(cells.Rows(1), 5);
  struct Expected {
    int Row, Column;
    const char* Text;
    int Width, Align;
  };
  // The widths of each row add up to 10000, for example 4000 + 2000 + 4000 for the amount and 8000
  // + 1000 + 1000 for the check item. The amount needs a third, empty cell to fill its row, while
  // a text answer takes the whole 6000.
  const Expected expected[] = {
      {0, 0, "Documentazione tecnica", 10000, 1},
      {1, 0, "Spese", 10000, 0},
      {2, 0, "   Importo lavori", 4000, 0},
      {2, 1, "€ 1.234,50", 2000, 2},
      {2, 2, "", 4000, 0},
      {3, 0, "   Impresa", 4000, 0},
      {3, 1, "   Edil Rossi", 6000, 0},
      {4, 0, "APE precedente", 8000, 0},
      {4, 1, "SI", 1000, 1},
      {4, 2, "NO", 1000, 1},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(testing::Message() << "row " << e.Row << " column " << e.Column);
    EXPECT_EQ(cells.Text(1, e.Row, e.Column), QString::fromUtf8(e.Text));
    EXPECT_EQ(cells.Width(1, e.Row, e.Column), e.Width);
    EXPECT_EQ(cells.Align(1, e.Row, e.Column), e.Align);
  }
  // The category is one light blue cell; the other cells have no colour.
  const RtfDocument& doc = Logic->Toc1.Document();
  EXPECT_EQ(doc.ColorValue(DocumentCell({1, 0, 0}).Fill), 16181982);
  EXPECT_EQ(DocumentCell({1, 1, 0}).Fill, 0);
  for (const CellRef ref : {CellRef{1, 0, 0}, CellRef{1, 2, 1}, CellRef{1, 4, 0}})
    EXPECT_EQ(DocumentCell(ref).VAlign, 1);
  // The title stands first, the rows of the list after it.
  EXPECT_TRUE(Logic->Toc1.Text().startsWith(QStringLiteral("Check list Ecobonus")));
}

// First and Second say whether the box before DOMANDACHECK1 and the one before DOMANDACHECK2 is
// expected to be ticked.
struct CheckCase {
  const char* Answer;
  bool First, Second;
};

class ChecklistBoxesTest : public ChecklistReportTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(ChecklistBoxesTest, EachCharacterOfTheAnswerTicksItsBoxAndTheFontComesBack) {
  const CheckCase& c = GetParam();
  Clear("ECOBONUS");
  AddCategory("ECOBONUS", c.Answer);
  Compose(1);
  // The space after the glyph belongs to the symbol font's piece, so it is part of the expected
  // text.
  const auto box = [](bool Ticked) { return Ticked ? QStringLiteral("\u00FE ") : QStringLiteral("\u00A8 "); };
  // Row 4 is the check item, with its question in column 0 and the two boxes in columns 1 and 2.
  const auto first = Runs({1, 4, 1}), second = Runs({1, 4, 2});
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0], std::make_pair(QStringLiteral("Wingdings"), box(c.First)));
  EXPECT_EQ(second[0], std::make_pair(QStringLiteral("Wingdings"), box(c.Second)));
  // Each box's own text, and what follows the boxes, is in FONTNAME again.
  EXPECT_EQ(first[1], std::make_pair(QStringLiteral("DejaVu Serif"), QStringLiteral("SI")));
  EXPECT_EQ(second[1], std::make_pair(QStringLiteral("DejaVu Serif"), QStringLiteral("NO")));
}

// An empty answer has no characters to read and must leave both boxes unticked, like "00".
INSTANTIATE_TEST_SUITE_P(Answers, ChecklistBoxesTest,
                         testing::Values(CheckCase{"00", false, false}, CheckCase{"10", true, false},
                                         CheckCase{"01", false, true}, CheckCase{"11", true, true},
                                         CheckCase{"", false, false}),
                         [](const testing::TestParamInfo<CheckCase>& Info) {
                           // Test names are built from the index because an empty answer would
                           // give no usable name.
                           return "Answer" + std::to_string(Info.index);
                         });

TEST_F(ChecklistReportTest, EveryKindPrintsItsOwnListOneTablePerTopCategory) {
  // All three lists are emptied and then given rows of their own, so a kind that read the wrong
  // table would show a foreign category.
  for (const char* name : {"ECOBONUS", "SISMABONUS", "BONUSFACCIATE"}) Clear(name);
  Add("SISMABONUS", 0, 1, "Sismica A");
  const int64_t second = Add("SISMABONUS", 0, 1, "Sismica B");
  Add("SISMABONUS", second, 2, "Classe", {{"RISPOSTA", "B"}});
  Add("BONUSFACCIATE", 0, 1, "Facciate");
  Add("ECOBONUS", 0, 1, "Energia");

  Cells cells = Compose(-1);
  EXPECT_EQ(cells.Tables(), (std::vector<int>{1, 2}));
  EXPECT_EQ(cells.Text(1, 0, 0), QStringLiteral("Sismica A"));
  EXPECT_EQ(cells.Rows(1), 1);
  // An item directly under a top category is printed without the indent that items of a
  // sub-category get. Without a TIPOCAMPO its answer is plain text.
  EXPECT_EQ(cells.Row(2, 1, 2), (std::vector<QString>{"Classe", "B"}));
  EXPECT_TRUE(Logic->Toc1.Text().startsWith(QStringLiteral("Check list Sismabonus")));
  cells = Compose(-2);
  // The table ids start again at 1 with each composition.
  EXPECT_EQ(cells.Tables(), std::vector<int>{1});
  EXPECT_EQ(cells.Text(1, 0, 0), QStringLiteral("Facciate"));
}

TEST_F(ChecklistReportTest, EmptyListGivesTheTitleAloneAndTheFrontispieceLeavesItOut) {
  Clear("ECOBONUS");
  Cells cells = Compose(1);
  EXPECT_TRUE(cells.Tables().empty());
  EXPECT_EQ(Logic->Toc1.Text().trimmed(), QStringLiteral("Check list Ecobonus"));
  // With the frontispiece on and no rows there is nothing left to print, so the document must be
  // blank.
  SetRow(1, {{"FRONTESPIZIO", "true"}});
  cells = Compose(1);
  EXPECT_EQ(Logic->Toc1.Text().trimmed(), QString());
}

struct AmountCase {
  const char* Answer;
  const char* Text;
};

class ChecklistAmountTest : public testing::TestWithParam<AmountCase> {};

TEST_P(ChecklistAmountTest, AnswerBecomesACurrencyAmount) {
  EXPECT_EQ(ChecklistAmountText(QString::fromUtf8(GetParam().Answer)), QString::fromUtf8(GetParam().Text));
}

// A lone dot is the decimal sign, but with a comma present it separates thousands, so "1234.5" and
// "1.234,5" give the same amount. Blanks around the number are dropped, zero and empty give no
// text, and an answer that is no number is passed through unchanged.
INSTANTIATE_TEST_SUITE_P(Answers, ChecklistAmountTest,
                         testing::Values(AmountCase{"1234.5", "€ 1.234,50"}, AmountCase{"1.234,5", "€ 1.234,50"},
                                         AmountCase{" 12 ", "€ 12,00"}, AmountCase{"0", ""}, AmountCase{"", ""},
                                         AmountCase{"circa mille", "circa mille"}),
                         [](const testing::TestParamInfo<AmountCase>& Info) {
                           return "Answer" + std::to_string(Info.index);
                         });

TEST(ChecklistTableNameTest, KindsNameTheirTables) {
  EXPECT_EQ(ChecklistTableName(1), QStringLiteral("ECOBONUS"));
  EXPECT_EQ(ChecklistTableName(-1), QStringLiteral("SISMABONUS"));
  EXPECT_EQ(ChecklistTableName(-2), QStringLiteral("BONUSFACCIATE"));
}

// Unlike Compose, this leaves the title to the program: the file name shows that the suffix of the
// list was added to DESCRIZIONE.
TEST_F(ChecklistReportTest, DispatcherComposesTheRegisteredListIntoThePdf) {
  Clear("ECOBONUS");
  AddCategory("ECOBONUS", "10");
  SetRow(1, {{"TIPOSTAMPA", "1"}});
  RegisterChecklistReport();
  Show(1);
  const QString path = Logic->BuildDocument();
  // The registry outlives the test, so the three codes are set back to an empty routine before the
  // checks.
  for (int code : {1, -1, -2}) RegisterReportRoutine(code, {});
  EXPECT_EQ(path, WorkFile(QStringLiteral("2024.11.05.Check list Ecobonus.PDF")));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(Logic->Toc1.Text().contains(QStringLiteral("Importo lavori")));
}

}  // namespace
}  // namespace arv
