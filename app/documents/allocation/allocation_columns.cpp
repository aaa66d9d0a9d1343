/*
 * Turns constant column tables into the lists of headings, fields, widths and kinds that the
 * reports lay out. A request picks a base table, converts its rows to TColonne with the stage
 * prefix where a row asks for it, then appends the optional columns and takes their widths from
 * column 0, so the total stays the same. Positions matter: kinds and headings are corrected by
 * index after the conversion. No state is kept between calls; ColumnValueText later writes a value
 * by the kind set here.
 */
#include "app/documents/allocation/allocation_columns.h"

#include <iterator>

#include "app/store/number_texts.h"
#include "app/store/stage_totals.h"

namespace arv {

namespace {

constexpr int kAddedWidth = 1200, kLastSalWidth = 950;

struct BaseColumn {
  const char* Title;
  const char* Field;
  int Width;
  bool Staged;  // the summary reads the field with the stage prefix
};

// The widths must add up to kReportTableWidth: 5700 + 2 * 1000 + 6 * 1200 = 14900. The detail
// reaches it with 6500 + 7 * 1200 and the beneficiaries with 7700 + 6 * 1200.
constexpr BaseColumn kSummary[] = {
    {"", "$DESCRIZIONE$", 5700, false},
    {"MILLESIMI\r\nINVOLUCRO", "MILLESIMI", 1000, false},
    {"MILLESIMI\r\nIMPIANTI", "MILLESIMIIMPIANTI", 1000, false},
    {"IMPONIBILE", "IMPONIBILE", 1200, true},
    {"IVA", "IVA", 1200, true},
    {"TOTALE", "IMPORTOTOTALE", 1200, true},
    {"IMPORTO\r\nAMMESSO", "IMPORTOAMMESSO", 1200, true},
    {"IMPORTO\r\nNON AMMESSO", "IMPORTONONAMMESSO", 1200, true},
    {"DETRAZIONE SPETTANTE", "DETRAZIONEAMMESSA", 1200, true},
};

constexpr BaseColumn kDetail[] = {
    {"", "DESCRIZIONE", 6500, false},
    {"IMPONIBILE", "IMPONIBILE", 1200, false},
    {"IVA", "IVA", 1200, false},
    {"TOTALE", "IMPORTOTOTALE", 1200, false},
    {"SPESA AMMISSIBILE", "SPESAAMMISSIBILEMAX", 1200, false},
    {"IMPORTO\r\nAMMESSO", "IMPORTOAMMESSO", 1200, false},
    {"IMPORTO\r\nNON AMMESSO", "IMPORTONONAMMESSO", 1200, false},
    {"DETRAZIONE SPETTANTE", "DETRAZIONEAMMESSA", 1200, false},
};

constexpr BaseColumn kBeneficiary[] = {
    {"", "DESCRIZIONE", 7700, false},
    {"IMPONIBILE", "IMPONIBILE", 1200, false},
    {"IVA", "IVA", 1200, false},
    {"TOTALE", "IMPORTOTOTALE", 1200, false},
    {"IMPORTO\r\nAMMESSO", "IMPORTOAMMESSO", 1200, false},
    {"IMPORTO\r\nNON AMMESSO", "IMPORTONONAMMESSO", 1200, false},
    {"DETRAZIONE SPETTANTE", "DETRAZIONEAMMESSA", 1200, false},
};

constexpr BaseColumn kVatColumn = {"IVA DETRAIBILE", "IVADETRAIBILE", kAddedWidth, true};

// The estimate's total keeps its full field name at every stage, so it is not staged; the other
// two follow the stage in the summary.
constexpr BaseColumn kSalColumns[] = {
    {"IMPORTO LAVORI PREVENTIVO", "PREVENTIVOIMPORTOTOTALE", kAddedWidth, false},
    {"RESTANO", "DIFF", kAddedWidth, true},
    {"% LAVORI", "PERCLAVORI", kAddedWidth, true},
};

TColonne Column(const BaseColumn& Base, const std::string& Prefix) {
  TColonne c;
  c.cTitolo = QString::fromLatin1(Base.Title);
  c.cCampo = (Base.Staged ? Prefix : std::string()) + Base.Field;
  c.nDimensione = Base.Width;
  // The kind comes from the heading: a '%' in it makes a percentage, so rewording a title can
  // change how its values are written.
  c.Kind = c.cTitolo.contains(u'%') ? ColumnKind::Percent : ColumnKind::Currency;
  return c;
}

template <size_t N>
std::vector<TColonne> Columns(const BaseColumn (&Base)[N], const std::string& Prefix) {
  std::vector<TColonne> columns;
  for (const BaseColumn& b : Base) columns.push_back(Column(b, Prefix));
  columns.front().Kind = ColumnKind::Text;
  return columns;
}

// Appends Added after Columns and takes their widths from column 0; the
// last added one is LastWidth wide.
void AddColumns(std::vector<TColonne>& Columns, std::vector<TColonne> Added, int LastWidth) {
  // Without this return, back() would be called on an empty vector, as for an emission without the
  // VAT column.
  if (Added.empty()) return;
  Added.back().nDimensione = LastWidth;
  for (TColonne& c : Added) {
    Columns.front().nDimensione -= c.nDimensione;
    Columns.push_back(std::move(c));
  }
}

}  // namespace

std::vector<TColonne> AllocationColumns(AllocationReport Report, int Stage, int nIDStampa, bool VatColumn,
                                        int Tipologia) {
  const bool summary = Report == AllocationReport::Summary;
  // Only the summary asks for a prefix; with the empty one a staged column such as IVADETRAIBILE
  // keeps its plain name in the detail.
  const std::string prefix = summary ? StagePrefix(Stage) : std::string();
  std::vector<TColonne> columns = summary ? Columns(kSummary, prefix) : Columns(kDetail, prefix);
  if (summary) {
    // Indexes 1 and 2 are the two MILLESIMI rows of kSummary; moving them there means changing
    // these lines too.
    for (int k : {1, 2}) columns[k].Kind = ColumnKind::Thousandths;
    if (Tipologia == 4) {
      columns[1].cTitolo = QStringLiteral("FATTORE\r\nINVOLUCRO");
      columns[2].cTitolo = QStringLiteral("FATTORE\r\nIMPIANTI");
    }
  }
  const bool sal = Stage >= 2 && Stage <= 4;
  const bool emission = nIDStampa >= 25 && nIDStampa <= 27;
  std::vector<TColonne> added;
  if (VatColumn) added.push_back(Column(kVatColumn, prefix));
  if (sal && !emission)
    for (const BaseColumn& b : kSalColumns) added.push_back(Column(b, prefix));
  // The narrow width goes by the stage, not by the S.A.L. columns: in an emission with VAT the VAT
  // column is the last one and gets 950.
  AddColumns(columns, std::move(added), sal ? kLastSalWidth : kAddedWidth);
  return columns;
}

std::vector<TColonne> BeneficiaryColumns(bool VatColumn) {
  std::vector<TColonne> columns = Columns(kBeneficiary, std::string());
  if (VatColumn) AddColumns(columns, {Column(kVatColumn, std::string())}, kAddedWidth);
  return columns;
}

QString ColumnValueText(const TColonne& Column, double Value, int Decimals) {
  switch (Column.Kind) {
    case ColumnKind::Text: return {};
    case ColumnKind::Currency: return FormatAmount(FloatFormat::Currency, 18, 2, Value, false, false);
    // The one kind that uses Decimals; currency and percentages are fixed at 2.
    case ColumnKind::Thousandths: return FormatAmount(FloatFormat::Number, 18, Decimals, Value, false, false);
    case ColumnKind::Percent: return FormatAmount(FloatFormat::Number, 18, 2, Value, false, true);
  }
  return {};
}

}  // namespace arv
