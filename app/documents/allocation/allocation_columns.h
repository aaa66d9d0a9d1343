// The column sets of the allocation reports, as data: the columns of the
// summary by unit (fields of UNITA with the stage prefix), of the detail by
// unit (fields of DETTAGLIOUNITA) and of the allocation by beneficiary
// (fields of DETTAGLIOSOGGETTI and DETTAGLIOINTERVENTISOGGETTI), with the
// columns added for VAT subjects and for a S.A.L. Every set is
// kReportTableWidth twips wide: column 0 gives up what the others take.
//
// Plain data and functions without state.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace arv {

inline constexpr int kReportTableWidth = 14900;

// How a column's values are written.
enum class ColumnKind {
  Text,         // column 0: the description
  Currency,     // currency format, 2 decimals
  Thousandths,  // number format with the field's decimals
  Percent,      // number format, 2 decimals and " %"
};

// One column: heading, field, width in twips and the running total.
struct TColonne {
  QString cTitolo;
  std::string cCampo;
  int nDimensione = 0;
  double nTotale = 0;
  ColumnKind Kind = ColumnKind::Currency;
};

enum class AllocationReport { Summary, Detail };

// The columns of Report for Stage (1 estimate to 4 final S.A.L.) and kind
// nIDStampa: "IVA DETRAIBILE" added with VatColumn; "IMPORTO LAVORI
// PREVENTIVO", "RESTANO", "% LAVORI" added for a S.A.L. outside the
// emissions 25 to 27; for a S.A.L. the last added column is 950 wide.
// Tipologia 4 heads the summary's thousandths "FATTORE".
std::vector<TColonne> AllocationColumns(AllocationReport Report, int Stage, int nIDStampa, bool VatColumn,
                                        int Tipologia);
// The columns of both halves of the allocation by beneficiary.
std::vector<TColonne> BeneficiaryColumns(bool VatColumn);

// The text of Value in Column's kind; an exact zero is empty. Decimals are
// those of a thousandths column.
QString ColumnValueText(const TColonne& Column, double Value, int Decimals);

}  // namespace arv
