/*
 * Composes the cost summary of one stage by walking a single INTERVENTI table under a series of
 * filters: a section sets the filter and DetailTable writes the rows that pass. While it writes
 * rows, DetailTable also adds up the admitted, not admitted and deduction amounts, which the
 * closing summary tables use, so the detail sections must run first. Other summary figures are
 * read from DATI under field names joined from the stage prefix, an amount name and a group
 * suffix. The table counter passes through the whole run and goes back to the caller, so that
 * later tables can carry on from it.
 */
#include "app/documents/reports/economic_summary_report.h"

#include <QStringList>
#include <array>
#include <memory>

#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/print_kinds.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/reports/report_title.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/dossier_predicates.h"
#include "app/store/dossier_tables.h"
#include "app/store/italian_format.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// A column of a generated table: heading, INTERVENTI field, width in twips
// and running total.
struct TColonne {
  QString cTitolo;
  QString cCampo;
  int nDimensione = 0;
  double nTotale = 0;
};

constexpr int kRowHeight = 350, kBorder = 10;
// The description column and the seven amount columns must add up to the caption row: 5600 + 4 x
// 1300 + 1350 + 1450 + 1300 = 14900. The summary tables keep the same total, for example 10700 + 3
// x 1400.
constexpr int kDetailWidth = 14900, kDescriptionWidth = 5600;
// Cell kinds, which Cell turns into alignments: captions centred, text to the left, amounts to the
// right.
constexpr int kCaptionCell = 0, kTextCell = 1, kAmountCell = 2;

// Holds the fees routine in a function-local static, created on first use and empty until
// SetTechnicalFeesTable assigns through the returned reference.
TechnicalFeesTableRoutine& FeesTable() {
  static TechnicalFeesTableRoutine routine;
  return routine;
}

// Makes a filter literal: apostrophes inside the text are doubled so that they do not end it
// early, as in l'area, which becomes 'l''area'.
QString Quoted(const QString& Text) {
  QString inner = Text;
  inner.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The pattern keeps its % wildcards, so TRAINATI% gives CAMPO LIKE 'TRAINATI%'.
QString CampoLike(const QString& Pattern) { return QStringLiteral("CAMPO LIKE ") + Quoted(Pattern); }

QString Amount(double Value) { return FormatAmount(FloatFormat::Currency, 18, 2, Value, false, false); }

// The seven amount columns of the detail tables (column 0 is DESCRIZIONE).
std::array<TColonne, 7> DetailColumns(const QString& P, int Stage) {
  // The order matters to DetailTable, which blanks the columns from index 4 on for unfinished
  // works. Most names take the stage prefix, as in SAL1IMPONIBILE, but SPESAAMMISSIBILEMAX has
  // none and is the same field for every stage.
  return {{{StageAmountHeading(Stage), P + QStringLiteral("IMPONIBILE"), 1300, 0},
           {QStringLiteral("IVA"), P + QStringLiteral("IVA"), 1300, 0},
           {QStringLiteral("IMPORTO CON IVA E SPESE TECNICHE"), P + QStringLiteral("IMPORTOTOTALE"), 1300, 0},
           {QStringLiteral("SPESA MASSIMA AMMISSIBILE"), QStringLiteral("SPESAAMMISSIBILEMAX"), 1300, 0},
           {QStringLiteral("IMPORTO\r\nAMMESSO"), P + QStringLiteral("IMPORTOAMMESSO"), 1350, 0},
           {QStringLiteral("IMPORTO\r\nNON AMMESSO"), P + QStringLiteral("IMPORTONONAMMESSO"), 1450, 0},
           {QStringLiteral("DETRAZIONI SPETTANTI"), P + QStringLiteral("DETRAZIONEAMMESSA"), 1300, 0}}};
}

// A row of a summary table: headings, a label with amounts, the "TOTALI"
// row (bold, label right aligned) or an empty row.
enum class LineKind { Headings, Amounts, Totals, Empty };
struct SummaryLine {
  LineKind Kind;
  QStringList Texts;           // headings, or the label
  std::vector<double> Values;  // amounts; 0 prints empty
};

// Rest is taken by value, so prepending the label leaves the shared heading lists below unchanged.
SummaryLine Headings(const char* Label, QStringList Rest) {
  Rest.prepend(QString::fromUtf8(Label));
  return {LineKind::Headings, Rest, {}};
}
SummaryLine Amounts(const char* Label, std::vector<double> Values) {
  return {LineKind::Amounts, {QString::fromUtf8(Label)}, std::move(Values)};
}
SummaryLine Totals(std::vector<double> Values) { return {LineKind::Totals, {QStringLiteral("TOTALI")}, std::move(Values)}; }
SummaryLine EmptyLine() { return {LineKind::Empty, {}, {}}; }

// These lists fix the column order, and the values of the Amounts and Totals lines beneath them
// must follow the same order.
const QStringList kAmountHeadings = {QStringLiteral("IMPONIBILE"), QStringLiteral("IVA"), QStringLiteral("TOTALE")};
const QStringList kGroupHeadings = {QStringLiteral("LAVORI"), QStringLiteral("SPESE"), QStringLiteral("IVA"),
                                    QStringLiteral("TOTALE")};
constexpr const char* kSuperbonus = "INTERVENTI SUPERBONUS";
constexpr const char* kExpensesLabel = "SPESE PROFESSIONALI ED ALTRI ONERI";

// The three groups of works: their label, the suffix of their DATI fields
// (LAVORI, SPESE and IVA totals) and their group of SumInterventionsByGroup.
struct WorksGroup {
  const char* Label;
  const char* Suffix;
  int Group;
};
// The order here is the row order of the group tables. A suffix completes a DATI name, as in
// PREVENTIVOIMPONIBILELAVORITRAINATIPC. Group 3, the private parts, is the one whose fields also
// exist in _DONE variants, and SalSummary tests for that number.
constexpr WorksGroup kWorksGroups[] = {
    {"TOTALE INTERVENTI TRAINANTI", "TRAINANTI", 1},
    {"TOTALE INTERVENTI TRAINATI SULLE PARTI COMUNI", "TRAINATIPC", 2},
    {"TOTALE INTERVENTI TRAINATI SULLE PARTI PRIVATE", "TRAINATIPP", 3},
};
// The DATI fields of the professional expenses, without the stage prefix.
constexpr const char* kExpenseFields[] = {"SPESEPROFESSIONALI", "VISTOCONFORMITA", "ALTRESPESE"};

// One object serves one run: it keeps the open tables, the font, the table counter and the running
// sums that the sections hand on to each other.
class EconomicSummary {
 public:
  // Members are initialised in the order of their declaration, so p_ must stay declared before
  // columns_, which builds its field names from it.
  EconomicSummary(PrintFormLogic& Form, int Stage, int Counter)
      : form_(Form),
        ter_(Form.Toc1),
        stage_(Stage),
        p_(StagePrefix(Stage)),
        counter_(Counter),
        emission_(IsEmissionKind(Form.nIDStampa)),
        columns_(DetailColumns(p_, Stage)) {}

  int Run(bool WithTitle);

 private:
  // The dossier window's own DATI table, borrowed and not closed here; reads take its current row.
  corvane::TCorvaneTable& Dati() { return *form_.fPraticaForm.CorvaneTableDATI; }
  double DatiAmount(const QString& Name) { return Dati().FieldByName(Name.toStdString())->AsFloat(); }
  double DatiSum(const std::vector<QString>& Names) {
    double sum = 0;
    for (const QString& n : Names) sum += DatiAmount(n);
    return sum;
  }
  // The caller owns the table. Since it sits in a unique_ptr from the start, an error while
  // opening or later still releases it.
  std::unique_ptr<corvane::TCorvaneTable> OpenTemporary(const char* Name, const char* Index) {
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    OpenDossierTable(*table, form_.fPraticaForm.CorvaneSessionPRATICA, form_.fPraticaForm.cArchivioPath.toStdString(),
                     Name, Index, false);
    return table;
  }
  // Switches filtering off while the text changes. The new filter then stays in force until the
  // next call, and DetailTable relies on that to know its rows.
  void Filter(const QString& Text) {
    works_->SetFiltered(false);
    works_->SetFilter(Text.toStdString());
    works_->SetFiltered(true);
  }
  // Gives the cells of all tables here the same border and row height; Kind alone decides the
  // alignments.
  void Cell(int Table, int Row, int Column, int Width, const QString& Text, int Kind) {
    const int align = Kind == kCaptionCell ? 1 : Kind == kTextCell ? 0 : 2;
    WriteTerCell(ter_, Table, Row, Column, Width, Text, align, Kind == kCaptionCell ? 1 : 2, kBorder, kBorder, kBorder,
                 kBorder, kRowHeight, 0, 0);
  }
  void Breaks(int Count) { InsertLineBreaks(ter_, CurrentParagraphId(ter_), Count); }
  // Leaves the table before adding the breaks, because Breaks works on the paragraph at the
  // current position.
  void AfterTable(int Count) {
    ter_.TerPosAfterTable(true, false);
    Breaks(Count);
  }
  // Needs font_ and size_, which Run reads from the print options first.
  void TitleParagraph(const QString& Text, int LineBreaks) { WriteTitleBlock(ter_, font_, size_, Text, LineBreaks); }

  // The taxable, VAT and total amounts of the professional expenses of
  // the stage Prefix.
  std::array<double, 3> ExpenseSums(const QString& Prefix) {
    // Three fields are read for one expense. With the prefix SAL1 and VISTOCONFORMITA they are
    // SAL1VISTOCONFORMITA, SAL1VISTOCONFORMITAIVAIMPORTO and SAL1VISTOCONFORMITAIVATO, added to
    // slots 0, 1 and 2.
    std::array<double, 3> sums{};
    for (const char* f : kExpenseFields) {
      const QString name = Prefix + QLatin1String(f);
      sums[0] += DatiAmount(name);
      sums[1] += DatiAmount(name + QStringLiteral("IVAIMPORTO"));
      sums[2] += DatiAmount(name + QStringLiteral("IVATO"));
    }
    return sums;
  }
  bool SalRuleApplies();
  QStringList CollectUnits(const QString& FilterText, QStringList Units);
  QString UnitCaption(const QString& Head);
  // Writes the rows of works_ that pass Keep as one table; nothing when none.
  void DetailTable(const QString& Caption, bool Totals, bool SalRule,
                   const std::function<bool(corvane::TDataSet&)>& Keep = {});
  void DrivenByUnit(bool SalRule);
  void OtherInterventions();
  void EstimateSummary();
  void SalSummary();
  void SummaryTable(const std::vector<int>& Widths, const std::vector<SummaryLine>& Lines);
  void FeesAnnex();

  PrintFormLogic& form_;
  TerControl& ter_;
  const int stage_;
  const QString p_;
  // Number of the last table created, starting from the caller's value; Run returns it.
  int counter_;
  const bool emission_;
  // Set by Run from TIPOLOGIA; chooses between one table per unit and a single table for the
  // driven works.
  bool multiUnit_ = false;
  QString font_;
  int size_ = 10;
  // Shared by the detail tables, so the totals inside must be cleared for each table.
  std::array<TColonne, 7> columns_;
  // The stage's and the estimate's admitted, not-admitted and deduction
  // amounts over every data row written.
  double stageAdmitted_ = 0, stageNotAdmitted_ = 0, stageDeduction_ = 0;
  // Kept apart from the stage sums because a S.A.L. run reads both sets of fields from the same
  // row.
  double estimateAdmitted_ = 0, estimateNotAdmitted_ = 0, estimateDeduction_ = 0;
  // Units in the order first met by DrivenByUnit; OtherInterventions starts from this list to keep
  // that order.
  QStringList unitIds_;
  // works_ stays open for the whole run, while units_ is open only inside the two sections that
  // name units.
  std::unique_ptr<corvane::TCorvaneTable> works_, units_;
};

// True for an emission unless the dossier switches the rule off through NONAPPLICAREREGOLESALSB.
// For other kinds the field is not even read.
bool EconomicSummary::SalRuleApplies() {
  return emission_ && !form_.CorvaneTableDATI().FieldByName("NONAPPLICAREREGOLESALSB")->AsBoolean();
}

// Adds the units of the filtered rows to those passed in, without duplicates and in the order met:
// {3, 5} with rows of units 5, 7 and 7 gives {3, 5, 7}. The filter remains set afterwards, which
// the single-unit branch of DrivenByUnit uses.
QStringList EconomicSummary::CollectUnits(const QString& FilterText, QStringList Units) {
  Filter(FilterText);
  for (works_->First(); !works_->Eof(); works_->Next()) {
    // A row without a unit belongs to no unit's table.
    const QString id = QString::fromStdString(works_->FieldByName("IDUNITA")->AsString());
    if (!id.isEmpty() && !Units.contains(id)) Units << id;
  }
  return Units;
}

// Requires units_ to stand on the wanted row, so callers run Locate first. A unit described as
// Interno 2 with SUB 4 ends in "Interno 2 (sub. 4)"; an empty SUB adds nothing.
QString EconomicSummary::UnitCaption(const QString& Head) {
  QString caption = Head + QString::fromStdString(units_->FieldByName("DESCRIZIONE")->AsString());
  const QString sub = QString::fromStdString(units_->FieldByName("SUB")->AsString());
  if (!sub.isEmpty()) caption += QStringLiteral(" (sub. ") + sub + QLatin1Char(')');
  return caption;
}

// Walks the filtered rows twice, since the table needs its row count at creation: first to count,
// then to write. Both passes must apply the same Keep test, or rows would fall outside the table.
void EconomicSummary::DetailTable(const QString& Caption, bool Totals, bool SalRule,
                                  const std::function<bool(corvane::TDataSet&)>& Keep) {
  corvane::TCorvaneTable& w = *works_;
  int rows = 0;
  for (w.First(); !w.Eof(); w.Next())
    if (!Keep || Keep(w)) ++rows;
  if (rows == 0) return;
  // The columns still hold the totals of the table before.
  for (TColonne& c : columns_) c.nTotale = 0;

  // Two heading rows, the data rows and perhaps a totals row: 4 rows with totals make 7. The 8
  // columns are the description and the seven amounts.
  CreateTerTable(ter_, counter_, 2 + rows + (Totals ? 1 : 0), 8);
  // Read only after the creation, which moves the counter on to the new table.
  const int table = counter_;
  SetTerStyle(ter_, kTerStyleBold, true);
  SetTerFontAndSize(ter_, font_, size_ + 1);
  // Row 0 gets this one cell, as wide as the whole table.
  Cell(table, 0, 0, kDetailWidth, Caption, kCaptionCell);
  SetTerFontAndSize(ter_, font_, size_);
  SetTerStyle(ter_, kTerStyleBold, false);
  Cell(table, 1, 0, kDescriptionWidth, QString(), kCaptionCell);
  for (size_t c = 0; c < columns_.size(); ++c)
    Cell(table, 1, int(c) + 1, columns_[c].nDimensione, columns_[c].cTitolo, kCaptionCell);

  const QString prefix = StagePrefix(1);
  int row = 2;
  for (w.First(); !w.Eof(); w.Next()) {
    if (Keep && !Keep(w)) continue;
    Cell(table, row, 0, kDescriptionWidth, QString::fromStdString(w.FieldByName("DESCRIZIONE")->AsString()), kTextCell);
    // Works not finished on a private part: admitted, not admitted and
    // deduction stay empty and count nowhere.
    const bool unfinished =
        SalRule && IsPrivateTrainatoBelowProject(QString::fromStdString(w.FieldByName("CAMPO")->AsString()),
                                                 w.FieldByName("PREVENTIVOIMPONIBILE")->AsFloat(),
                                                 w.FieldByName((p_ + QStringLiteral("IMPONIBILE")).toStdString())->AsFloat());
    for (size_t c = 0; c < columns_.size(); ++c) {
      TColonne& column = columns_[c];
      // Indexes 4, 5 and 6 are admitted, not admitted and deduction. The taxable, VAT, total and
      // maximum-expense columns before them are printed for unfinished works too.
      const bool blank = unfinished && c >= 4;
      const double value = blank ? 0 : w.FieldByName(column.cCampo.toStdString())->AsFloat();
      Cell(table, row, int(c) + 1, column.nDimensione, blank ? QString() : Amount(value), kAmountCell);
      // A blank cell adds 0, so the TOTALI row agrees with what is printed above it.
      column.nTotale += value;
    }
    // These sums run on across the tables, including those without a TOTALI row, and feed the last
    // summary table. At stage 1 both sets read the same PREVENTIVO fields.
    if (!unfinished) {
      stageAdmitted_ += w.FieldByName((p_ + "IMPORTOAMMESSO").toStdString())->AsFloat();
      stageNotAdmitted_ += w.FieldByName((p_ + "IMPORTONONAMMESSO").toStdString())->AsFloat();
      stageDeduction_ += w.FieldByName((p_ + "DETRAZIONEAMMESSA").toStdString())->AsFloat();
      estimateAdmitted_ += w.FieldByName("PREVENTIVOIMPORTOAMMESSO")->AsFloat();
      estimateNotAdmitted_ += w.FieldByName("PREVENTIVOIMPORTONONAMMESSO")->AsFloat();
      estimateDeduction_ += w.FieldByName("PREVENTIVODETRAZIONEAMMESSA")->AsFloat();
    }
    ++row;
  }
  if (Totals) {
    Cell(table, row, 0, kDescriptionWidth, QStringLiteral("TOTALI"), kAmountCell);
    for (size_t c = 0; c < columns_.size(); ++c)
      Cell(table, row, int(c) + 1, columns_[c].nDimensione, Amount(columns_[c].nTotale), kAmountCell);
  }
  AfterTable(1);
}

// Writes the driven works, either as one table or as one per unit, and leaves in unitIds_ the
// units it met.
void EconomicSummary::DrivenByUnit(bool SalRule) {
  // The index is not reset, so the sections after this one also walk the rows in its order.
  works_->SetIndexName("IdUnitaIndex");
  if (!multiUnit_) {
    // One table of the driven rows; the common-part rows are section B's.
    unitIds_ = CollectUnits(CampoLike(QStringLiteral("TRAINATI%")), {});
    // No Filter call is needed here: CollectUnits has just set the TRAINATI% filter that this
    // table uses. Keep then drops the TRAINATICOMUNI rows, which would otherwise be printed and
    // summed twice.
    DetailTable(QStringLiteral("INTERVENTI TRAINATI"), true, SalRule, [](corvane::TDataSet& w) {
      return !QString::fromStdString(w.FieldByName("CAMPO")->AsString()).startsWith(QLatin1String("TRAINATICOMUNI"));
    });
    return;
  }
  unitIds_ = CollectUnits(QStringLiteral("IDUNITA>0 AND ORDINE<100"), {});
  units_ = OpenTemporary("UNITA", "");
  for (const QString& id : unitIds_) {
    Filter(QStringLiteral("IDUNITA=") + id + QStringLiteral(" AND ORDINE<100"));
    // Besides checking that the unit exists, this places units_ on the row that UnitCaption reads.
    // Works of a unit missing from UNITA are left out.
    if (!units_->Locate("IDUNICO", corvane::TVariant(int64_t(id.toLongLong())), {})) continue;
    DetailTable(UnitCaption(QStringLiteral("INTERVENTI TRAINATI - ")), true, SalRule);
  }
  units_.reset();
}

// Writes the rows outside the driving and driven works: first those tied to no unit, then those
// with ORDINE from 100 up, unit by unit. These tables have no TOTALI row, yet their amounts still
// enter the running sums.
void EconomicSummary::OtherInterventions() {
  Filter(CampoLike(QStringLiteral("%ALTRO%")) + QStringLiteral(" AND IDUNITA=0"));
  DetailTable(multiUnit_ ? QStringLiteral("ALTRI INTERVENTI SU PARTI COMUNI") : QStringLiteral("ALTRI INTERVENTI"), false,
              false);
  // Passing unitIds_ back in keeps the driven section's order and appends units that have other
  // works only.
  unitIds_ = CollectUnits(QStringLiteral("ORDINE>=100"), unitIds_);
  units_ = OpenTemporary("UNITA", "");
  for (const QString& id : unitIds_) {
    Filter(QStringLiteral("IDUNITA=") + id + QStringLiteral(" AND ORDINE>=100"));
    works_->First();
    // A unit taken over from the driven section may have no row here, and then there is no IDUNITA
    // to read below.
    if (works_->Eof()) continue;
    if (!units_->Locate("IDUNICO", corvane::TVariant(works_->FieldByName("IDUNITA")->AsLargeInt()), {})) continue;
    DetailTable(multiUnit_ ? UnitCaption(QStringLiteral("ALTRI INTERVENTI - ")) : QStringLiteral("ALTRI INTERVENTI"),
                false, false);
  }
  units_.reset();
}

// Draws a grid with one row per line and one column per width. Surplus texts or values are
// dropped, and cells without one are not written, so a short line is harmless.
void EconomicSummary::SummaryTable(const std::vector<int>& Widths, const std::vector<SummaryLine>& Lines) {
  CreateTerTable(ter_, counter_, int(Lines.size()), int(Widths.size()));
  const int table = counter_;
  for (size_t r = 0; r < Lines.size(); ++r) {
    const SummaryLine& line = Lines[r];
    const int row = int(r);
    switch (line.Kind) {
      case LineKind::Empty:
        break;
      case LineKind::Headings:
        // The first heading is the table's label and goes to the left; the others are centred over
        // their amounts.
        for (size_t c = 0; c < Widths.size() && c < size_t(line.Texts.size()); ++c)
          Cell(table, row, int(c), Widths[c], line.Texts[int(c)], c == 0 ? kTextCell : kCaptionCell);
        break;
      case LineKind::Amounts:
      case LineKind::Totals: {
        const bool totals = line.Kind == LineKind::Totals;
        // Bold covers this row alone; it is switched off again below so that the next row prints
        // normally.
        if (totals) SetTerStyle(ter_, kTerStyleBold, true);
        Cell(table, row, 0, Widths[0], line.Texts.value(0), totals ? kAmountCell : kTextCell);
        for (size_t c = 0; c < line.Values.size() && c + 1 < Widths.size(); ++c)
          Cell(table, row, int(c) + 1, Widths[c + 1], Amount(line.Values[c]), kAmountCell);
        if (totals) SetTerStyle(ter_, kTerStyleBold, false);
        break;
      }
    }
  }
}

// Writes the estimate's tables: expenses and works, the split by group, and the admitted amounts
// gathered by DetailTable.
void EconomicSummary::EstimateSummary() {
  const QString e = p_;
  TitleParagraph(QStringLiteral("RIEPILOGO IMPORTI DI PROGETTO"), 3);
  const auto [taxable, vat, total] = ExpenseSums(e);
  const double works = DatiAmount(e + "TOTALEINTERVENTI"), worksVat = DatiAmount(e + "TOTALEINTERVENTIIVAIMPORTO");
  // The TOTALI row adds the taxable and VAT columns here but takes the grand total as stored in
  // DATI.
  std::vector<SummaryLine> t1 = {
      Headings(kSuperbonus, kAmountHeadings),
      Amounts(kExpensesLabel, {taxable, vat, total}),
      Amounts("TOTALE INTERVENTI", {works, worksVat, DatiAmount(e + "TOTALEINTERVENTIIVATO")}),
      Totals({taxable + works, vat + worksVat, DatiAmount(e + "TOTALEGENERALE")}),
      EmptyLine()};
  const double others = DatiAmount(e + "TOTALEALTRIINTERVENTIIVATO");
  // Without other interventions, or for an emission, the table ends after the first block.
  if (others > 0 && !emission_) {
    double s = 0, v = 0;
    // Fills s with the taxable part and v with the VAT of the other expenses. With s = 1000, v =
    // 220 and others = 5000, the block's grand total is 6220.
    form_.SumOtherExpenses(e, s, v);
    const double otherWorks = DatiAmount(e + "TOTALEALTRIINTERVENTI");
    const double otherVat = DatiAmount(e + "TOTALEALTRIINTERVENTIIVAIMPORTO");
    t1.push_back(Headings("ALTRE TIPOLOGIE DI INTERVENTO", kAmountHeadings));
    t1.push_back(Amounts(kExpensesLabel, {s, v, s + v}));
    t1.push_back(Amounts("TOTALE INTERVENTI", {otherWorks, otherVat, others}));
    t1.push_back(Totals({otherWorks + s, otherVat + v, others + s + v}));
    t1.push_back(EmptyLine());
  }
  SummaryTable({10700, 1400, 1400, 1400}, t1);
  AfterTable(1);

  // Removes the filter left by the last detail section, so that the group sums below start from
  // the whole INTERVENTI table.
  works_->SetFiltered(false);
  std::vector<SummaryLine> t2 = {Headings(kSuperbonus, kGroupHeadings)};
  std::vector<double> sums(4, 0.0);
  for (const WorksGroup& g : kWorksGroups) {
    const InterventionGroup group = InterventionGroupOf(g.Group);
    // The works come from DATI, the other columns from summing the INTERVENTI rows of the group.
    // The IVA column joins the VAT on works and on expenses, and TOTALE is summed from its own
    // stored field instead of being added across.
    const std::vector<double> values = {
        DatiAmount(e + "IMPONIBILELAVORI" + QLatin1String(g.Suffix)),
        SumInterventionsByGroup(*works_, e + "SPESEIMPONIBILE", group),
        SumInterventionsByGroup(*works_, e + "IVA", group) + SumInterventionsByGroup(*works_, e + "SPESEIVA", group),
        SumInterventionsByGroup(*works_, e + "IMPORTOTOTALE", group)};
    for (size_t i = 0; i < values.size(); ++i) sums[i] += values[i];
    t2.push_back(Amounts(g.Label, values));
  }
  t2.push_back(Totals(sums));
  SummaryTable({9300, 1400, 1400, 1400, 1400}, t2);
  AfterTable(2);

  // These three sums are complete only because Run has written the detail tables before.
  SummaryTable({13500, 1400}, {Amounts("TOTALE IMPORTI AMMESSI", {estimateAdmitted_}),
                               Amounts("TOTALE IMPORTI NON AMMESSI", {estimateNotAdmitted_}),
                               Amounts("TOTALE DETRAZIONI SPETTANTI", {estimateDeduction_})});
  AfterTable(1);
}

// Works as a share of Base in percent: 25000 of 100000 gives 25,00%. The test also keeps a zero
// base out of the division and answers an empty text.
QString SalPercentage(double Works, double Base) {
  if (!(Works > 0 && Base > 0)) return {};
  return ItalianFormat::FormatFloat(Works / Base * 100, FloatFormat::Number, 18, 2) + QLatin1Char('%');
}

// Writes the summary of a S.A.L. stage: the progress percentage in the title, the expenses and
// works, the split by group, the comparison with the project and the admitted amounts.
void EconomicSummary::SalSummary() {
  const QString p = p_, e = StagePrefix(1);
  // For private parts the estimate is limited to the works finished at this stage, for example
  // PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SAL1. It is set against
  // SAL1IMPONIBILELAVORITRAINATIPP_DONE, so both sides of the percentage cover the same works.
  const double base = DatiAmount(e + "IMPONIBILELAVORITRAINANTI") + DatiAmount(e + "IMPONIBILELAVORITRAINATIPC") +
                      DatiAmount(e + "IMPONIBILELAVORITRAINATIPP_DONE_" + p);
  const double done = DatiAmount(p + "IMPONIBILELAVORITRAINANTI") + DatiAmount(p + "IMPONIBILELAVORITRAINATIPC") +
                      DatiAmount(p + "IMPONIBILELAVORITRAINATIPP_DONE");
  const QString percentage = SalPercentage(done, base);
  const QString head = QStringLiteral("RIEPILOGO IMPORTI STATO DI AVANZAMENTO LAVORI ");
  // The S.A.L. number is one less than the stage: stage 2 prints N. 1 and stage 3 prints N. 2.
  TitleParagraph(head + (stage_ == 4 ? QStringLiteral("FINALE") : QStringLiteral("N. ") + QString::number(stage_ - 1)) +
                     QStringLiteral(" (") + percentage + QLatin1Char(')'),
                 2);

  const auto [taxable, vat, total] = ExpenseSums(p);
  // The zeros in the TOTALI row print as empty cells, leaving just the grand total.
  SummaryTable({10700, 1400, 1400, 1400},
               {Headings(kSuperbonus, kAmountHeadings), Amounts(kExpensesLabel, {taxable, vat, total}),
                Amounts("TOTALE INTERVENTI EFFETTUATI", {DatiAmount(p + "TOTALEINTERVENTI"),
                                                         DatiAmount(p + "TOTALEINTERVENTIIVAIMPORTO"),
                                                         DatiAmount(p + "TOTALEINTERVENTIIVATO")}),
                Totals({0, 0, DatiAmount(p + "TOTALEGENERALE")})});
  AfterTable(1);

  const double others = DatiAmount(p + "TOTALEALTRIINTERVENTIIVATO");
  // Emissions leave this table out, as Run leaves out their detail tables of other interventions.
  if (!emission_ && others > 0) {
    double s = 0, v = 0;
    form_.SumOtherExpenses(p, s, v);
    SummaryTable({10700, 1400, 1400, 1400},
                 {Headings("ALTRE TIPOLOGIE DI INTERVENTO", kAmountHeadings), Amounts(kExpensesLabel, {s, v, s + v}),
                  Amounts("TOTALE INTERVENTI EFFETTUATI", {DatiAmount(p + "TOTALEALTRIINTERVENTI"),
                                                           DatiAmount(p + "TOTALEALTRIINTERVENTIIVAIMPORTO"), others}),
                  Totals({0, 0, others + s + v})});
    AfterTable(1);
  }

  std::vector<SummaryLine> t2 = {Headings(kSuperbonus, kGroupHeadings)};
  std::vector<double> sums(4, 0.0);
  for (const WorksGroup& g : kWorksGroups) {
    // The emissions count only the finished private works.
    const QString done = emission_ && g.Group == 3 ? QStringLiteral("_DONE") : QString();
    const QString s = QLatin1String(g.Suffix);
    const double works = DatiAmount(p + "IMPONIBILELAVORI" + s + done);
    const double expenses = DatiAmount(p + "IMPONIBILESPESE" + s + done);
    const double vatAmount = DatiAmount(p + "IVA" + s + done);
    // Here the total is added across, unlike in EstimateSummary: 1000 of works, 100 of expenses
    // and 242 of VAT give 1342.
    const std::vector<double> values = {works, expenses, vatAmount, works + expenses + vatAmount};
    for (size_t i = 0; i < values.size(); ++i) sums[i] += values[i];
    t2.push_back(Amounts(g.Label, values));
  }
  t2.push_back(Totals(sums));
  SummaryTable({9300, 1400, 1400, 1400, 1400}, t2);
  AfterTable(1);

  std::vector<SummaryLine> t4 = {Headings(kSuperbonus, {QStringLiteral("PROGETTO"), QStringLiteral("S.A.L.")})};
  double project = 0, stage = 0;
  for (const WorksGroup& g : kWorksGroups) {
    const QString s = QLatin1String(g.Suffix);
    // In this comparison the private group uses the finished works for every kind of print, in the
    // project column as well as in the stage column.
    const QString estimateDone = g.Group == 3 ? QStringLiteral("_DONE_") + p : QString();
    const QString stageDone = g.Group == 3 ? QStringLiteral("_DONE") : QString();
    const double a = DatiAmount(e + "IMPONIBILELAVORI" + s + estimateDone) + DatiAmount(e + "IVA" + s + estimateDone) +
                     DatiAmount(e + "IMPONIBILESPESE" + s + estimateDone);
    const double b = DatiAmount(p + "IMPONIBILELAVORI" + s + stageDone) + DatiAmount(p + "IVA" + s + stageDone) +
                     DatiAmount(p + "IMPONIBILESPESE" + s + stageDone);
    project += a;
    stage += b;
    t4.push_back(Amounts(g.Label, {a, b}));
  }
  t4.push_back(Totals({project, stage}));
  SummaryTable({12100, 1400, 1400}, t4);
  AfterTable(1);

  // Taken from the stored grand total less the not admitted amounts of the printed rows: 80000 -
  // 5000 = 75000. Rows blanked as unfinished add nothing to stageNotAdmitted_.
  const double admitted = DatiAmount(p + "TOTALEGENERALE") - stageNotAdmitted_;
  // For an emission the deduction is computed from the admitted amount, 1.1 x 75000 = 82500;
  // otherwise it is the sum over the detail rows.
  SummaryTable({13500, 1400},
               {Amounts("TOTALE IMPORTI AMMESSI", {admitted}), Amounts("TOTALE IMPORTI NON AMMESSI", {stageNotAdmitted_}),
                Amounts("TOTALE DETRAZIONI SPETTANTI", {emission_ ? 1.1 * admitted : stageDeduction_})});
  AfterTable(1);
}

// Lets the registered routine add the fees table in a new section. The print options are moved to
// the fees row for that time and must come back to the printed kind, because other code reads its
// settings from the current row.
void EconomicSummary::FeesAnnex() {
  corvane::TCorvaneTable& options = form_.CorvaneTableGESTIONESTAMPE();
  ter_.TerSectBreak(false);
  const corvane::TVariant printed(int32_t(form_.nIDStampaFake));
  // The row depends on the stage: 32 for stage 1 up to 35 for stage 4.
  options.FindKey({corvane::TVariant(int32_t(31 + stage_))});
  try {
    // With no routine set the counter stays as it is; otherwise the routine's answer replaces it.
    if (const TechnicalFeesTableRoutine& fees = FeesTable()) counter_ = fees(form_, stage_, counter_ + 1);
  } catch (...) {
    // The options stay those of the printed kind also on failure.
    options.FindKey({printed});
    throw;
  }
  // Puts the title back to that of the printed kind, provided its row is found.
  if (options.FindKey({printed}))
    form_.cTitoloStampa = QString::fromStdString(options.FieldByName("DESCRIZIONE")->AsString());
}

// Runs the sections in their fixed order: open and check the tables, read the font, write the
// title, the detail tables, the page break and then the summaries, which depend on sums from the
// details.
int EconomicSummary::Run(bool WithTitle) {
  works_ = OpenTemporary("INTERVENTI", "");
  // Every field read is looked up first: a missing one fails before
  // anything is written.
  for (const char* name : {"ORDINE", "IDUNITA", "CAMPO", "DESCRIZIONE", "PREVENTIVOIMPONIBILE",
                           "PREVENTIVOIMPORTOAMMESSO", "PREVENTIVOIMPORTONONAMMESSO", "PREVENTIVODETRAZIONEAMMESSA"})
    works_->FieldByName(name);
  for (const TColonne& c : columns_) works_->FieldByName(c.cCampo.toStdString());

  corvane::TCorvaneTable& options = form_.CorvaneTableGESTIONESTAMPE();
  size_ = options.FieldByName("FONTSIZE")->AsInteger();
  font_ = QString::fromStdString(options.FieldByName("FONTNAME")->AsString());
  ter_.SetTerDefaultFont(font_, size_, 0, 0, false);
  // A cover page replaces the title only at the start of a document; once tables have been written
  // (counter_ above 0) the title is needed to set this part off.
  if (WithTitle && (!options.FieldByName("FRONTESPIZIO")->AsBoolean() || counter_ > 0)) {
    form_.cTitoloStampa = QString::fromStdString(options.FieldByName("DESCRIZIONE")->AsString());
    TitleParagraph(form_.cTitoloStampa, 3);
  }
  const int type = Dati().FieldByName("TIPOLOGIA")->AsInteger();
  multiUnit_ = type == 1 || type == 4;

  // The driving works are the rows with ORDINE 1 to 3.
  Filter(QStringLiteral("ORDINE>=1 AND ORDINE<=3"));
  DetailTable(QStringLiteral("INTERVENTI TRAINANTI"), true, false);
  Filter(CampoLike(QStringLiteral("%COMUNI%")));
  DetailTable(QStringLiteral("INTERVENTI TRAINATI SU PARTI COMUNI"), true, false);
  // The rule for unfinished works is applied to this section alone; the other sections pass false.
  DrivenByUnit(SalRuleApplies());
  if (!emission_) OtherInterventions();
  // Puts the summaries on a new page, after the last detail table.
  ter_.TerPageBreak(false);

  if (stage_ == 1)
    EstimateSummary();
  else
    SalSummary();
  if (Dati().FieldByName("MODALITARIPARTIZIONESPESE")->AsInteger() == 2) FeesAnnex();
  return counter_;
}

}  // namespace

// The result is the start of INTERVENTI and DATI field names, so these texts must match the stored
// fields exactly.
QString StagePrefix(int Stage) {
  switch (Stage) {
    case 1: return QStringLiteral("PREVENTIVO");
    case 2: return QStringLiteral("SAL1");
    case 3: return QStringLiteral("SAL2");
    case 4: return QStringLiteral("SALFINALE");
    default: return {};
  }
}

QString StageAmountHeading(int Stage) {
  switch (Stage) {
    case 1: return QStringLiteral("PREVENTIVO LAVORI IMPRESA");
    case 2: return QStringLiteral("IMPORTO LAVORI S.A.L. 1");
    case 3: return QStringLiteral("IMPORTO LAVORI S.A.L. 2");
    case 4: return QStringLiteral("IMPORTO LAVORI S.A.L. FINALE");
    default: return {};
  }
}

// Replaces the routine set before; an empty one switches the annex off.
void SetTechnicalFeesTable(TechnicalFeesTableRoutine Routine) { FeesTable() = std::move(Routine); }

}  // namespace arv

namespace arv {

// The temporary object lives until Run returns or throws, and its tables are released with it.
int PrintEconomicSummary(PrintFormLogic& Form, int Stage, int Counter, bool WithTitle) {
  return EconomicSummary(Form, Stage, Counter).Run(WithTitle);
}

void RegisterEconomicSummaryReport() {
  // One routine serves the four kinds, since the stage arrives in Args; the returned counter is
  // not used here.
  for (int code : {11, 6, 7, 8})
    RegisterReportRoutine(code, [](PrintFormLogic& Form, const ReportArgs& Args) {
      PrintEconomicSummary(Form, Args.Stage, Args.TableCounter, Args.Title);
    });
}

}  // namespace arv
