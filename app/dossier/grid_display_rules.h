// The display rules of the dossier window's grids: what a cell, a footer or a
// field shows, which rows are bold or read-only, and the small texts the
// field buttons store. Each rule is a QtCore function; kGridDisplayRules
// lists which grid view and column uses which, so that the models' roles and
// delegates look the rule up instead of painting by hand.
//
// Threads: the user-interface thread (the functions that read a dataset use
// the dataset's thread).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace corvane {
class TDataSet;
}

namespace arv {

enum class GridDisplayRule {
  RowNumber,          // "#": 1-based position in the view's order
  GroupBold,          // group rows bold
  FooterSum,          // footer sums (FooterText)
  QualificaBold,      // the "Qualifica" card row bold
  TechnicalReadOnly,  // card rows read-only for the technical writer
  UnitDescription,    // unit id shown as DescribeUnit
  TotalRowBold,       // DESCRIZIONE beginning "TOTALE" bold
  DocumentKind,       // kind 5 shows ALTRO
  CapDash,            // an empty cap shows "-"
  WorksPercentage,    // per-unit description with its percentage
};

struct GridDisplayEntry {
  const char* View;
  const char* Column;  // empty: every column of the view (or its rows)
  GridDisplayRule Rule;
};

// Every rule of the window's grids, in one table.
std::span<const GridDisplayEntry> GridDisplayRules();
// The rules of View's Column (an entry with an empty column applies to
// every column of the view).
std::vector<GridDisplayRule> RulesOf(const QString& View, const QString& Column);
// The card rows that turn read-only when TECNICOREDATTORE is true.
std::span<const char* const> TechnicalWriterRows();

// The "#" cell of the row at 0-based Row of the view's current order.
inline QString RowNumberText(int Row) { return QString::number(Row + 1); }

// A footer sum: "" for null or 0; a thousandths sum with thousands
// separators and Decimals (DATI.MILLESIMIDECIMALI) decimals; any other sum
// in the currency form with 2 decimals.
QString FooterText(const QVariant& Sum, bool Thousandths, int Decimals);
// Whether footer item Item of View is a thousandths sum.
bool IsThousandthsFooter(const QString& View, int Item);

// The per-unit economic description: Description + " [40,00 %]" when
// PercentageBound, Campo is set and none of TRAINATI9 to TRAINATI12, and
// Percentage (null: 0) is above 0; otherwise Description.
QString WorksPercentageText(const QString& Description, const QVariant& Campo, const QVariant& Percentage,
                            bool PercentageBound);
// An empty cap text shows "-".
inline QString CapText(const QString& Text) { return Text.isEmpty() ? QStringLiteral("-") : Text; }
// The kind column: kind 5 with a non-null ALTRO shows ALTRO, another known
// kind its name ("Fattura"), else Display.
QString DocumentKindText(const QVariant& Kind, const QVariant& Altro, const QString& Display);
inline bool IsTotalRow(const QString& Description) { return Description.startsWith(QStringLiteral("TOTALE")); }

// The unit column's text: DescribeUnit of Id with its cadastral data; ""
// for a null id and for an id that no unit has. The current row stays.
// REQUIRES: Units is open.
QString UnitColumnText(corvane::TDataSet& Units, const QVariant& Id);

// A supplier chosen from the suppliers table, split at its first tab into
// name and VAT number. False (nothing to store) without a tab.
bool SplitSupplier(const QString& Chosen, QString& Name, QString& VatNumber);

// The allocation mode: the stage of the field bound to the taxable column
// ("PREVENTIVOIMPONIBILE" 1, "SAL1IMPONIBILE" 2, "SAL2IMPONIBILE" 3, any
// other 4), and the caption of MODALITARIPARTIZIONESPESE 0, 1 or 2 (empty
// for any other value: the caption stays).
int AllocationStageOf(const QString& TaxableField);
QString AllocationModeCaption(const QVariant& Mode);

// The subjects of an accounting document: the choices (key, text), for a
// condominium first "0" = name + " - " + fiscal code, then every subject's
// IDUNICO = trimmed COGNOME-RAGSOC + " " + NOME + " - " + CODFIS.
struct SubjectChoice {
  QString Key, Text, Name, FiscalCode;
};
// REQUIRES: Subjects is open (its order is kept; the current row stays).
std::vector<SubjectChoice> AccountingSubjectChoices(bool Condominium, const QString& CondominiumName,
                                                    const QString& CondominiumFiscalCode,
                                                    corvane::TDataSet& Subjects);
// IDSOGGETTI (keys joined by ";") and SOGGETTITESTO (name + " (" + code +
// ")" joined by "; ") of the chosen keys, in the order chosen; both empty
// for none. Unknown keys are skipped.
std::pair<QString, QString> AccountingSubjectFields(const std::vector<SubjectChoice>& Choices,
                                                    const QStringList& Chosen);

}  // namespace arv
