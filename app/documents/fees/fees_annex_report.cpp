/*
 * Writes the technical-fees tables of one stage into the form's text control. Run looks up the
 * fields, sets the font, writes a title where one is due, then hands a single FeesTableWriter to
 * each table method in turn. The first two tables take their amounts from DATI; the other three
 * walk SPESEPERINTERVENTO and are left out when it has no rows. The stage prefix in p_ selects the
 * set of fields, and counter_ is carried through the tables and handed back to the caller. The
 * constant arrays drive headings and fields together, so their order matters.
 */
#include "app/documents/fees/fees_annex_report.h"

#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "app/documents/fees/fees_table_writer.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/reports/economic_summary_report.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

const QStringList kAmountHeadings = {QStringLiteral("IMPONIBILE"), QStringLiteral("IVA"), QStringLiteral("TOTALE")};
// 11000 + 3 * 1300 = 14900, the overall width that the per-intervention tables also reach with
// their own columns. Widening one column means narrowing another.
constexpr int kLabelWidth = 11000, kAmountWidth = 1300;

// A row of the first two tables: label and the DATI fields (without the
// stage prefix) of its amount, VAT and total; an empty Total is the sum of
// the other two.
struct FeeLine {
  const char* Label;
  const char* Amount;
  const char* Vat;
  const char* Total;
};

// The order is relied on elsewhere: CategoriesTable takes entry 0 for its totals, and SummaryTable
// puts these labels, in this order, over the first three column pairs of kSummary.
constexpr FeeLine kFeeLines[] = {
    {"SPESE PROFESSIONALI", "SPESEPROFESSIONALI", "SPESEPROFESSIONALIIVAIMPORTO", "SPESEPROFESSIONALIIVATO"},
    {"VISTO DI CONFORMITA'", "VISTOCONFORMITA", "VISTOCONFORMITAIVAIMPORTO", "VISTOCONFORMITAIVATO"},
    {"ALTRE SPESE ED ONERI", "ALTRESPESE", "ALTRESPESEIVAIMPORTO", "ALTRESPESEIVATO"},
};

struct Category {
  const char* Code;
  const char* Label;
  const char* Amount;
  const char* Vat;
};

// CategoryTable labels column pair i with entry i, so this order has to match the field pairs in
// kByCategory.
constexpr Category kCategories[] = {
    {"EDI", "(EDI) OPERE EDILI", "SPESEEDILIIMPORTO", "SPESEEDILIIVA"},
    {"TER", "(TER) OPERE IMPIANTISTICHE TERMOTECNICHE", "SPESEIMPTERMICOIMPORTO", "SPESEIMPTERMICOIVA"},
    {"ELE", "(ELE) OPERE IMPIANTISTICHE ELETTRICHE", "SPESEIMPELETTRICOIMPORTO", "SPESEIMPELETTRICOIVA"},
    {"STR", "(STR) OPERE STRUTTURALI", "SPESESTRUTTURALIIMPORTO", "SPESESTRUTTURALIIVA"},
};

// The per-intervention tables: caption, the eight or nine SPESEPERINTERVENTO
// fields (without the stage prefix) of columns 2 to 9 or 1 to 8.
struct InterventionTable {
  const char* Caption;
  // Taxable amounts stand at even indexes and VAT at odd ones; the headings are chosen by c % 2
  // and rely on it.
  std::array<const char*, 8> Fields;
};

constexpr InterventionTable kByCategory[] = {
    {"SUDDIVISIONE IMPORTI INTERVENTI PER CATEGORIE DI OPERE",
     {"EDIIMPONIBILE", "EDIIVA", "TERIMPONIBILE", "TERIVA", "ELEIMPONIBILE", "ELEIVA", "STRIMPONIBILE", "STRIVA"}},
    {"SUDDIVISIONE SPESE PROFESSIONALI PER INTERVENTI E CATEGORIE DI OPERE",
     {"SPESEEDIIMPONIBILE", "SPESEEDIIVA", "SPESETERIMPONIBILE", "SPESETERIVA", "SPESEELEIMPONIBILE", "SPESEELEIVA",
      "SPESESTRIMPONIBILE", "SPESESTRIVA"}},
};
// The last pair has stored fields of its own and is not added up from the three pairs before it.
constexpr InterventionTable kSummary = {
    "RIEPILOGO SPESE TECNICHE E PROFESSIONALI PER INTERVENTO",
    {"SPESEPROFIMPONIBILE", "SPESEPROFIVA", "SPESEVISTOIMPONIBILE", "SPESEVISTOIVA", "SPESEALTREIMPONIBILE",
     "SPESEALTREIVA", "SPESEIMPONIBILE", "SPESEIVA"}};

}  // namespace

// For "EDI60;TER40;" the first replacement gives "EDI60%", CR LF, "TER40%", CR LF; the loop then
// puts ": " after each code, and the chop takes off the final line break.
QString CategorySharesText(const QString& Shares) {
  QString text = Shares;
  text.replace(QLatin1Char(';'), QStringLiteral("%\r\n"));
  for (const Category& c : kCategories)
    text.replace(QLatin1String(c.Code), QLatin1String(c.Code) + QStringLiteral(": "));
  // The input has to end with a semicolon, because the two characters cut are taken to be the CR
  // LF it became: a bare "EDI60" would come out as "EDI: ". The size test leaves empty text alone.
  if (text.size() > 2) text.chop(2);
  return text;
}

namespace {

// Serves one stage and one run. It borrows the form, which has to outlive it, and owns only the
// table of interventions.
class FeesAnnex {
 public:
  FeesAnnex(PrintFormLogic& Form, int Stage, int Counter)
      : form_(Form), p_(StagePrefix(Stage)), counter_(Counter), excel_(ProgramExcelCells().ExcelOutput) {}

  int Run();

 private:
  corvane::TCorvaneTable& Dati() { return *form_.fPraticaForm.CorvaneTableDATI; }
  // The field is looked up by name on each read, so Run can call this just to prove that a field
  // exists and drop the value.
  double DatiAmount(const char* Suffix) { return Dati().FieldByName((p_ + QLatin1String(Suffix)).toStdString())->AsFloat(); }
  // Reads the row on which rows_ stands, so it may be called only while Run holds the table open.
  double RowAmount(const char* Suffix) { return rows_->FieldByName((p_ + QLatin1String(Suffix)).toStdString())->AsFloat(); }

  // Sums follows kAmountHeadings: taxable amount, VAT, total.
  void Totals(FeesTableWriter& W, int Table, int Row, const std::array<double, 3>& Sums) {
    W.RightLabel(Table, Row, 0, kLabelWidth, QStringLiteral("TOTALI"));
    for (int c = 0; c < 3; ++c) W.Amount(Table, Row, c + 1, kAmountWidth, Sums[c]);
  }
  void AmountHeadings(FeesTableWriter& W, int Table) {
    W.Heading(Table, 1, 0, kLabelWidth, QString());
    for (int c = 0; c < 3; ++c) W.Heading(Table, 1, c + 1, kAmountWidth, kAmountHeadings[c]);
  }
  void FeesTable(FeesTableWriter& W);
  void CategoriesTable(FeesTableWriter& W);
  void CategoryTable(FeesTableWriter& W, const InterventionTable& T, int Rows);
  void SummaryTable(FeesTableWriter& W, int Rows);

  PrintFormLogic& form_;
  const QString p_;
  int counter_;
  const bool excel_;
  // Null until Run opens SPESEPERINTERVENTO. As a member it is destroyed with the object, so the
  // table is released even when an exception leaves Run.
  std::unique_ptr<corvane::TCorvaneTable> rows_;
};

void FeesAnnex::FeesTable(FeesTableWriter& W) {
  // Six rows: caption, headings, three fee lines and totals. The number is fixed, so a further
  // entry in kFeeLines needs a larger one here.
  const int t = W.Table(counter_, 6, 4);
  W.Caption(t, QStringLiteral("TABELLA SPESE TECNICHE E PROFESSIONALI"));
  AmountHeadings(W, t);
  std::array<double, 3> sums{};
  int row = 2;
  for (const FeeLine& line : kFeeLines) {
    // The line's total is read from its stored field, not computed, and each column is summed by
    // itself. The last cell of TOTALI is therefore the sum of the stored totals.
    const std::array<double, 3> values = {DatiAmount(line.Amount), DatiAmount(line.Vat), DatiAmount(line.Total)};
    W.Label(t, row, 0, kLabelWidth, QString::fromLatin1(line.Label));
    for (int c = 0; c < 3; ++c) {
      W.Amount(t, row, c + 1, kAmountWidth, values[c]);
      sums[c] += values[c];
    }
    ++row;
  }
  Totals(W, t, row, sums);
  W.AfterTable();
}

void FeesAnnex::CategoriesTable(FeesTableWriter& W) {
  // Seven rows: caption, headings, four categories and totals.
  const int t = W.Table(counter_, 7, 4);
  W.Caption(t, QStringLiteral("SUDDIVISIONE SPESE PROFESSIONALI IN CATEGORIE"));
  AmountHeadings(W, t);
  int row = 2;
  for (const Category& c : kCategories) {
    const double amount = DatiAmount(c.Amount), vat = DatiAmount(c.Vat);
    W.Label(t, row, 0, kLabelWidth, QString::fromLatin1(c.Label));
    W.Amount(t, row, 1, kAmountWidth, amount);
    W.Amount(t, row, 2, kAmountWidth, vat);
    // A category has no stored total, so it is added here: an amount of 1000 with 220 of VAT
    // prints 1220.
    W.Amount(t, row, 3, kAmountWidth, amount + vat);
    ++row;
  }
  // The fee totals, whatever the category rows add up to.
  const FeeLine& fees = kFeeLines[0];
  Totals(W, t, row, {DatiAmount(fees.Amount), DatiAmount(fees.Vat), DatiAmount(fees.Total)});
  W.AfterTable();
}

// Rows must equal the number of rows the loop finds, because the table is sized before they are
// read.
void FeesAnnex::CategoryTable(FeesTableWriter& W, const InterventionTable& T, int Rows) {
  constexpr int kDescription = 4300, kShares = 1000, kPair = 1200;
  // The four extra rows are the caption, two heading rows and the totals. With 2 interventions the
  // table has 6 rows: data in rows 3 and 4, totals in row 5.
  const int t = W.Table(counter_, Rows + 4, 10);
  W.Caption(t, QString::fromLatin1(T.Caption));
  W.Heading(t, 1, 0, kDescription, QString());
  W.Heading(t, 1, 1, kShares, QString());
  for (int i = 0; i < 4; ++i) {
    const QString code = QLatin1Char('(') + QLatin1String(kCategories[i].Code) + QLatin1Char(')');
    // Excel output gets a heading cell for each of the eight columns, with the code repeated over
    // both halves of a pair. Otherwise one cell of double width covers the pair, so the cell index
    // grows by one per category here but by two in the rows below.
    if (excel_) {
      W.Heading(t, 1, 2 + 2 * i, kPair, code);
      W.Heading(t, 1, 3 + 2 * i, kPair, code);
    } else {
      W.Heading(t, 1, 2 + i, 2 * kPair, QString::fromLatin1(kCategories[i].Label));
    }
  }
  W.Heading(t, 2, 0, kDescription, QString());
  W.Heading(t, 2, 1, kShares, QStringLiteral("%"));
  for (int c = 0; c < 8; ++c)
    W.Heading(t, 2, 2 + c, kPair, c % 2 == 0 ? QStringLiteral("IMPONIBILE") : QStringLiteral("IVA"));
  std::array<double, 8> sums{};
  int row = 3;
  // Rewinding is needed because the earlier pass left the cursor at the end. When the loop stops,
  // row is the totals row.
  for (rows_->First(); !rows_->Eof(); rows_->Next(), ++row) {
    W.Label(t, row, 0, kDescription, QString::fromStdString(rows_->FieldByName("DESCRIZIONE")->AsString()), 1);
    W.Label(t, row, 1, kShares,
            CategorySharesText(QString::fromStdString(rows_->FieldByName("CATEGORIETARIFFARIO")->AsString())), 1);
    for (int c = 0; c < 8; ++c) {
      const double value = RowAmount(T.Fields[c]);
      W.Amount(t, row, 2 + c, kPair, value);
      sums[c] += value;
    }
  }
  W.RightLabel(t, row, 0, kDescription, QStringLiteral("TOTALI"));
  // Shares have no total, but the cell is still written so that the amounts keep their columns.
  W.Label(t, row, 1, kShares, QString());
  for (int c = 0; c < 8; ++c) W.Amount(t, row, 2 + c, kPair, sums[c]);
  W.AfterTable();
}

void FeesAnnex::SummaryTable(FeesTableWriter& W, int Rows) {
  // 4100 + 9 * 1200 = 14900: the description is narrower than in CategoryTable to fit the same
  // overall width.
  constexpr int kDescription = 4100, kColumn = 1200;
  const int t = W.Table(counter_, Rows + 4, 10);
  W.Caption(t, QString::fromLatin1(kSummary.Caption));
  W.Heading(t, 1, 0, kDescription, QString());
  // Both layouts cover the same 10800: nine cells of 1200, or three of 2400 and one of 3600.
  if (excel_) {
    const char* codes[] = {"(SP)", "(SP)", "(VC)", "(VC)", "(AS)", "(AS)", "(TOT)", "(TOT)", "(TOT)"};
    for (int c = 0; c < 9; ++c) W.Heading(t, 1, 1 + c, kColumn, QString::fromLatin1(codes[c]));
  } else {
    for (int i = 0; i < 3; ++i) W.Heading(t, 1, 1 + i, 2 * kColumn, QString::fromLatin1(kFeeLines[i].Label));
    W.Heading(t, 1, 4, 3 * kColumn, QStringLiteral("TOTALI"));
  }
  W.Heading(t, 2, 0, kDescription, QString());
  for (int c = 0; c < 8; ++c)
    W.Heading(t, 2, 1 + c, kColumn, c % 2 == 0 ? QStringLiteral("IMPONIBILE") : QStringLiteral("IVA"));
  W.Heading(t, 2, 9, kColumn, QStringLiteral("TOTALE"));
  std::array<double, 9> sums{};
  int row = 3;
  for (rows_->First(); !rows_->Eof(); rows_->Next(), ++row) {
    W.Label(t, row, 0, kDescription, QString::fromStdString(rows_->FieldByName("DESCRIZIONE")->AsString()));
    std::array<double, 9> values{};
    for (int c = 0; c < 8; ++c) values[c] = RowAmount(kSummary.Fields[c]);
    // The ninth column comes from the stored overall pair: 500 and 110 give 610. It is filled
    // before the loop so that it is printed and summed like the others.
    values[8] = values[6] + values[7];
    for (int c = 0; c < 9; ++c) {
      W.Amount(t, row, 1 + c, kColumn, values[c]);
      sums[c] += values[c];
    }
  }
  W.RightLabel(t, row, 0, kDescription, QStringLiteral("TOTALI"));
  for (int c = 0; c < 9; ++c) W.Amount(t, row, 1 + c, kColumn, sums[c]);
  W.AfterTable();
}

int FeesAnnex::Run() {
  corvane::TCorvaneTable& options = form_.CorvaneTableGESTIONESTAMPE();
  const int size = options.FieldByName("FONTSIZE")->AsInteger();
  const QString font = QString::fromStdString(options.FieldByName("FONTNAME")->AsString());
  TerControl& ter = form_.Toc1;

  // Every field read is looked up before anything is written.
  for (const FeeLine& l : kFeeLines)
    for (const char* f : {l.Amount, l.Vat, l.Total}) DatiAmount(f);
  for (const Category& c : kCategories)
    for (const char* f : {c.Amount, c.Vat}) DatiAmount(f);
  // Opened ahead of the first write, so a table that cannot be opened stops the annex with the
  // document unchanged.
  rows_ = std::make_unique<corvane::TCorvaneTable>(nullptr);
  OpenDossierTable(*rows_, form_.fPraticaForm.CorvaneSessionPRATICA, form_.fPraticaForm.cArchivioPath.toStdString(),
                   "SPESEPERINTERVENTO", "", false);
  for (const char* f : {"DESCRIZIONE", "CATEGORIETARIFFARIO"}) rows_->FieldByName(f);
  for (const InterventionTable& t : {kByCategory[0], kByCategory[1], kSummary})
    for (const char* f : t.Fields) rows_->FieldByName((p_ + QLatin1String(f)).toStdString());

  // The control's default font is replaced only while no table has been counted; a later annex
  // sets the font from its own position on.
  if (counter_ == 0)
    ter.SetTerDefaultFont(font, size, 0, 0, false);
  else
    SetTerFontAndSize(ter, font, size);
  int paragraph = CurrentParagraphId(ter) + 1;
  // The title is left out only when the options ask for a cover page and the counter is 0.
  if (!options.FieldByName("FRONTESPIZIO")->AsBoolean() || counter_ > 0) {
    form_.cTitoloStampa = QString::fromStdString(options.FieldByName("TITOLO1")->AsString());
    SetTerStyle(ter, kTerStyleBold, true);
    SetTerStyle(ter, kTerStyleUnderline, true);
    // A FONTSIZE of 9 gives a title of 16. Size, bold and underline are put back right after the
    // paragraph so that the tables do not take them over.
    SetTerFontAndSize(ter, font, size + 7);
    WriteTerParagraph(ter, paragraph, form_.cTitoloStampa, 1, 0);
    SetTerFontAndSize(ter, font, size);
    SetTerStyle(ter, kTerStyleBold, false);
    SetTerStyle(ter, kTerStyleUnderline, false);
    InsertLineBreaks(ter, CurrentParagraphId(ter), 3);
  }

  FeesTableWriter writer(ter, font, size);
  FeesTable(writer);
  CategoriesTable(writer);
  int rows = 0;
  // The rows are counted by walking them, because CategoryTable and SummaryTable need the number
  // before they create their tables.
  for (rows_->First(); !rows_->Eof(); rows_->Next()) ++rows;
  if (rows > 0) {
    for (const InterventionTable& t : kByCategory) CategoryTable(writer, t, rows);
    SummaryTable(writer, rows);
  }
  rows_.reset();
  return counter_;
}

}  // namespace

// The object is a temporary, so nothing is carried over from one stage to the next except the
// counter, which the caller passes on.
int PrintTechnicalFeesTable(PrintFormLogic& Form, int Stage, int Counter) {
  return FeesAnnex(Form, Stage, Counter).Run();
}

void RegisterTechnicalFeesTable() { SetTechnicalFeesTable(PrintTechnicalFeesTable); }

}  // namespace arv
