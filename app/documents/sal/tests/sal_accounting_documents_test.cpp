// The accounting documents of a S.A.L.: the type and description texts, the
// table of a stage's documents, and the title rules by table counter.
#include "app/documents/sal/sal_accounting_documents.h"

#include <gtest/gtest.h>

#include "app/store/italian_format.h"
#include "app/store/number_texts.h"
#include "sal_fixture.h"

namespace arv {
namespace {

// One input pair and the text expected for it. The strings are UTF-8, so accented letters can
// stand in the table.
struct TypeCase {
  int Tipo;
  const char* Altro;
  const char* Printed;
};

class AccountingTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(AccountingTypes, TheTypeIsPrintedAsItsName) {
  const TypeCase& c = GetParam();
  EXPECT_EQ(AccountingDocumentType(c.Tipo, QString::fromUtf8(c.Altro)), QString::fromUtf8(c.Printed));
}

// Types 1 to 4 ignore the free text, as "ignorato" shows. Type 5 raises only a to z, so the
// accented letter stays small in "NOTA è N°3". Types 0 and 8 lie outside the range on either side
// and print nothing, even with a free text.
INSTANTIATE_TEST_SUITE_P(Table, AccountingTypes,
                         testing::Values(TypeCase{1, "", "FATTURA"}, TypeCase{2, "", "BONIFICO"},
                                         TypeCase{3, "", "COMPUTO METRICO"}, TypeCase{4, "", "CONSUNTIVO"},
                                         TypeCase{5, "perizia giurata", "PERIZIA GIURATA"}, TypeCase{5, "", "ALTRO"},
                                         TypeCase{5, "nota è n°3", "NOTA è N°3"}, TypeCase{1, "ignorato", "FATTURA"},
                                         TypeCase{8, "", ""}, TypeCase{0, "altro", ""}));

struct DescriptionCase {
  const char* Supplier;
  const char* Vat;
  const char* Subjects;
  const char* Cell;
};

class AccountingDescriptions : public testing::TestWithParam<DescriptionCase> {};

TEST_P(AccountingDescriptions, SupplierAndSubjectsMakeTheCell) {
  const DescriptionCase& c = GetParam();
  EXPECT_EQ(AccountingDocumentDescription(QString::fromUtf8(c.Supplier), QString::fromUtf8(c.Vat),
                                          QString::fromUtf8(c.Subjects)),
            QString::fromUtf8(c.Cell));
}

// Covers both parts, each part alone and neither. The third case has a VAT number without a
// supplier, which must leave no trace; the fourth has a supplier without a number, which keeps the
// empty brackets.
INSTANTIATE_TEST_SUITE_P(
    Table, AccountingDescriptions,
    testing::Values(DescriptionCase{"Edil Sud Srl", "01234567890", "Rossi Maria, Bianchi Luca",
                                    "Fornitore: Edil Sud Srl (01234567890)\r\nSoggetti: Rossi Maria, Bianchi Luca"},
                    DescriptionCase{"", "", "Rossi Maria", "Soggetti: Rossi Maria"},
                    DescriptionCase{"", "01234567890", "Rossi Maria", "Soggetti: Rossi Maria"},
                    DescriptionCase{"Edil Sud Srl", "", "", "Fornitore: Edil Sud Srl ()"},
                    DescriptionCase{"", "", "", ""}));

// ---- the report

class AccountingReport : public SalTest {
 protected:
  // One DOCCONTABILE row to enter; Sal goes to IDSAL, the stage the report selects by.
  struct Document {
    int Sal;
    QDate Date;
    const char* Number;
    int Tipo;
    const char* Altro;
    const char* Supplier;
    const char* Vat;
    const char* Subjects;
    double Amount;
  };
  // Appends one record through a table object of its own, so nothing stays open when the report
  // reads the data. Records are stored in the order of the calls, and the order test relies on
  // that.
  void Add(const Document& D) {
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Doc->CorvaneSessionPRATICA, Work(), "DOCCONTABILE", "", false);
    table.Append();
    table.FieldByName("IDSAL")->SetAsInteger(D.Sal);
    TDateTime date = 0;
    // ASSERT_TRUE returns from the function it stands in, which is why Add returns void. A bad
    // date leaves Add before the Post, and the test that called it goes on with a failure
    // recorded.
    ASSERT_TRUE(ItalianFormat::TryEncodeDate(D.Date.year(), D.Date.month(), D.Date.day(), date));
    table.FieldByName("DATA")->SetAsDateTime(date);
    table.FieldByName("NUMERO")->SetAsString(D.Number);
    table.FieldByName("TIPO")->SetAsInteger(D.Tipo);
    table.FieldByName("ALTRO")->SetAsString(D.Altro);
    table.FieldByName("FORNITORE")->SetAsString(D.Supplier);
    table.FieldByName("FORNITORE_PIVA")->SetAsString(D.Vat);
    table.FieldByName("SOGGETTITESTO")->SetAsString(D.Subjects);
    table.FieldByName("IMPORTO")->SetAsFloat(D.Amount);
    table.Post();
  }
  // The one table of the document: per row, the cells' texts and widths.
  struct Grid {
    int Id = 0;
    std::vector<QStringList> Texts;
    std::vector<std::vector<int>> Widths;
  };
  // Flattens every table in the control's document, across all sections, so that tests can compare
  // whole rows and also notice a table too many.
  std::vector<Grid> Grids() const {
    std::vector<Grid> out;
    for (const Section& s : Logic->Toc1.Document().Sections)
      for (const Block& b : s.Blocks)
        if (const auto* t = std::get_if<Table>(&b)) {
          Grid g{t->Id, {}, {}};
          for (const Row& r : t->Rows) {
            QStringList texts;
            std::vector<int> widths;
            for (const Cell& c : r.Cells) {
              QStringList lines;
              for (const Paragraph& p : c.Paras) {
                QString line;
                // Inlines other than runs add nothing to the text.
                for (const Inline& i : p.Inlines) line += i.kind == Inline::kRun ? i.Text : QString();
                lines << line;
              }
              // The paragraphs of a cell are joined by a line feed, so a description of two parts
              // reads "Fornitore: ...\nSoggetti: ...".
              texts << lines.join(u'\n');
              widths.push_back(c.Width);
            }
            g.Texts.push_back(texts);
            g.Widths.push_back(widths);
          }
          out.push_back(g);
        }
    return out;
  }
  // Composes S.A.L. Sal with the print options of Kind after Counter.
  int Compose(int Kind, int Sal, int Counter) {
    Show(Kind);
    Logic->Toc1.SetTerBuffer(QByteArray());
    return PrintSalAccountingDocuments(TargetOf(*Logic), Sal, Counter);
  }
};

TEST_F(AccountingReport, TheStagesDocumentsComeInDateAndEntryOrderWithTheirColumns) {
  // The entries are out of date order on purpose. Three share 10 March, with numbers 15/A, 7 and
  // 3, so sorting by number would show as a wrong order.
  Add({1, QDate(2024, 3, 10), "15/A", 1, "", "Edil Sud Srl", "01234567890", "Rossi Maria", 1500});
  // Belongs to S.A.L. 2 and has the earliest date, so it would come first if the range let it
  // through.
  Add({2, QDate(2024, 1, 5), "99", 1, "", "", "", "", 700});
  // An amount of 0 is expected as an empty cell, not as a zero with the currency sign.
  Add({1, QDate(2024, 2, 1), "CRO 123", 2, "", "", "", "Bianchi Luca", 0});
  Add({1, QDate(2024, 3, 10), "7", 5, "perizia giurata", "", "", "", 250.5});
  Add({1, QDate(2024, 3, 10), "3", 8, "", "", "", "", 12});
  const int last = Compose(22, 1, 0);
  const std::vector<Grid> grids = Grids();
  ASSERT_EQ(grids.size(), 1u);
  const Grid& g = grids.front();
  // Counter 0 makes table 1, and the report must answer that same id.
  EXPECT_EQ(last, g.Id);
  EXPECT_EQ(g.Id, 1);
  // The heading and the four documents of S.A.L. 1.
  ASSERT_EQ(g.Texts.size(), 5u);
  EXPECT_EQ(g.Texts[0], QStringList({"DATA", "NUMERO", "TIPO", "", "IMPORTO"}));
  EXPECT_EQ(g.Texts[1], QStringList({"01/02/2024", "CRO 123", "BONIFICO", "Soggetti: Bianchi Luca", ""}));
  EXPECT_EQ(g.Texts[2], QStringList({"10/03/2024", "15/A", "FATTURA",
                                     "Fornitore: Edil Sud Srl (01234567890)\nSoggetti: Rossi Maria",
                                     QStringLiteral("€ 1.500,00")}));
  EXPECT_EQ(g.Texts[3], QStringList({"10/03/2024", "7", "PERIZIA GIURATA", "", QStringLiteral("€ 250,50")}));
  EXPECT_EQ(g.Texts[4], QStringList({"10/03/2024", "3", "", "", QStringLiteral("€ 12,00")}));
  for (const std::vector<int>& widths : g.Widths) EXPECT_EQ(widths, (std::vector<int>{1200, 1600, 1800, 9200, 1300}));

  // Headings bold and centred at FONTSIZE, rows at FONTSIZE, amounts right.
  const Table& table = *Logic->Toc1.Document().FindTable(g.Id);
  const Paragraph& heading = table.Rows[0].Cells[0].Paras[0];
  EXPECT_TRUE(heading.Inlines.front().Format.Bold);
  EXPECT_EQ(heading.Format.Align, 1);
  // RTF sizes are in half points, so 20 is a FONTSIZE of 10.
  EXPECT_EQ(heading.Inlines.front().Format.HalfPoints, 20);
  // Row 2 is document 15/A, the one whose cells are all filled, so each of them has text to check.
  const Row& row = table.Rows[2];
  EXPECT_FALSE(row.Cells[0].Paras[0].Inlines.front().Format.Bold);
  EXPECT_EQ(row.Cells[0].Paras[0].Inlines.front().Format.HalfPoints, 20);
  EXPECT_EQ(row.Cells[4].Paras[0].Format.Align, 2);
  EXPECT_EQ(row.Cells[0].Paras[0].Format.Align, 0);
  for (const Cell& c : row.Cells) {
    EXPECT_EQ(c.VAlign, 1);
    EXPECT_EQ(c.Border, (std::array<int, 4>{10, 10, 10, 10}));
  }
  EXPECT_EQ(row.MinHeight, 350);
  // The title: DESCRIZIONE centred, bold and underlined at FONTSIZE + 6.
  EXPECT_EQ(SectionParagraphs(Logic->Toc1.Document().Sections[0]).front(), QStringLiteral("Titolo 22"));
  EXPECT_EQ(Logic->cTitoloStampa, QStringLiteral("Titolo 22"));
}

// Title says whether the title paragraph is expected for that frontispiece setting and counter.
struct EmptyCase {
  bool Frontispiece;
  int Counter;
  bool Title;
};

// Joins the report fixture with the parameter interface, because the helpers come from a fixture
// that is not parameterised itself.
class AccountingEmpty : public AccountingReport, public testing::WithParamInterface<EmptyCase> {};

TEST_P(AccountingEmpty, AStageWithoutDocumentsPrintsTheTitleOrNothing) {
  const EmptyCase& c = GetParam();
  // A document of another stage only.
  Add({1, QDate(2024, 1, 5), "99", 1, "", "", "", "", 700});
  SetRow(23, {{"FRONTESPIZIO", c.Frontispiece ? "true" : "false"}});
  // With no table made, the answer must be the counter that went in, so the caller's numbering
  // does not move.
  EXPECT_EQ(Compose(23, 2, c.Counter), c.Counter);
  EXPECT_TRUE(Grids().empty());
  const QStringList paragraphs = SectionParagraphs(Logic->Toc1.Document().Sections[0]);
  EXPECT_EQ(paragraphs, c.Title ? QStringList{QStringLiteral("Titolo 23")} : QStringList());
}

// The title is missing in just one of the four combinations: frontispiece on and Counter 0.
INSTANTIATE_TEST_SUITE_P(Table, AccountingEmpty,
                         testing::Values(EmptyCase{false, 0, true}, EmptyCase{true, 0, false}, EmptyCase{true, 3, true},
                                         EmptyCase{false, 3, true}));

TEST_F(AccountingReport, ACounterAboveZeroContinuesTheDocumentWithItsDefaultFont) {
  Add({3, QDate(2024, 6, 1), "1", 4, "", "", "", "", 100});
  SetRow(24, {{"FRONTESPIZIO", "true"}});
  Show(24);
  Logic->Toc1.SetTerBuffer(QByteArray());
  // A font name unlike the row's, so that a default font replaced by the report would show.
  Logic->Toc1.SetTerDefaultFont(QStringLiteral("Documento"), 12, 0, 0, false);
  const int defaultFont = Logic->Toc1.Document().DefaultFont;
  // Counter 3 makes table 4. The frontispiece is on, yet the title is still expected below,
  // because the counter is above 0.
  EXPECT_EQ(PrintSalAccountingDocuments(TargetOf(*Logic), 3, 3), 4);
  EXPECT_EQ(Logic->Toc1.Document().DefaultFont, defaultFont);
  ASSERT_EQ(Grids().size(), 1u);
  EXPECT_EQ(Grids().front().Id, 4);
  EXPECT_EQ(SectionParagraphs(Logic->Toc1.Document().Sections[0]).front(), QStringLiteral("Titolo 24"));

  // From 0 the default font is the row's.
  Logic->Toc1.SetTerBuffer(QByteArray());
  PrintSalAccountingDocuments(TargetOf(*Logic), 3, 0);
  const RtfDocument& doc = Logic->Toc1.Document();
  // Compared by name, since DefaultFont is only an index into the document's font list.
  EXPECT_EQ(doc.Fonts[doc.DefaultFont].Name, RowFontName(24));
}

TEST_F(AccountingReport, TheRegisteredKindsPrintTheirStageOnTheSeededLandscapePage) {
  // Each stage gets one document with its own amount, 100, 200 or 300, so printing the wrong stage
  // would show in the amount cell.
  for (int sal = 1; sal <= 3; ++sal) Add({sal, QDate(2024, 1, sal), "N", 1, "", "", "", "", 100.0 * sal});
  for (int kind = 22; kind <= 24; ++kind) {
    SCOPED_TRACE(kind);
    Show(kind);
    // Runs through the form's own Print and not a direct call, so the registration of the kinds is
    // tested too.
    ASSERT_TRUE(Logic->Print());
    const std::vector<Grid> grids = Grids();
    ASSERT_EQ(grids.size(), 1u);
    ASSERT_EQ(grids.front().Texts.size(), 2u);
    // Kinds 22 to 24 stand for S.A.L. 1 to 3, so kind 23 expects 100 * 2 = 200.
    EXPECT_EQ(grids.front().Texts[1][4], FormatAmount(FloatFormat::Currency, 18, 2, 100.0 * (kind - 21), false, false));
    const PageSetup& page = Logic->Toc1.Document().Sections.back().Page;
    EXPECT_TRUE(page.Landscape);
    // The table is 15,100 twips: 100 into the right margin of the landscape page.
    EXPECT_EQ(page.TextWidth(), 15000);
    EXPECT_TRUE(QFile::exists(Logic->cPathFileOutput)) << Logic->cPathFileOutput.toStdString();
  }
}

}  // namespace
}  // namespace arv
