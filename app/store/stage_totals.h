// The amount engine of one stage of a dossier: PraticaDocument::
// CalcolaTotaliInterventi (defined in stage_totals.cpp) recomputes the VAT,
// the VAT to exclude, the expense shares, the admitted amounts and the
// stage totals of INTERVENTI, SPESEPERINTERVENTO and DATI from the amounts
// the user entered. It computes in doubles and writes them through the
// 2-decimal BCD fields, so every later step reads the stored value back.
//
// Also here: the names shared with the window and the allocation over
// units (stage prefixes, the nine expense columns of DATI, the change
// handler they carry), the admission rule, and the seam of the
// sworn-statement step that runs last when a S.A.L. is emitted.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <array>
#include <string>

namespace corvane {
class TCorvaneTable;
class TDataSet;
class TField;
}  // namespace corvane

namespace arv {

class PraticaDocument;

// The column prefix of stage nTipo: "PREVENTIVO" (1), "SAL1" (2), "SAL2"
// (3), "SALFINALE" (4). REQUIRES: nTipo is 1 to 4.
std::string StagePrefix(int nTipo);
// The stage whose prefix FieldName begins with; 0 for none.
int StageOfFieldName(const std::string& FieldName);

// The three expense groups of a stage in DATI, in their order.
inline constexpr const char* kExpenseGroups[] = {"SPESEPROFESSIONALI", "VISTOCONFORMITA", "ALTRESPESE"};

// The nine expense columns of DATI of the stage with Prefix, each group's
// amount, rate and VAT amount: SPESEPROFESSIONALI, VISTOCONFORMITA and
// ALTRESPESE.
std::array<std::string, 9> ExpenseColumnNames(const std::string& Prefix);
// Makes Window.FieldIMPORTIChange the change handler of the nine expense
// columns of Prefix in Window's DATI. REQUIRES: DATI is open.
void AttachFieldIMPORTIChange(PraticaDocument& Window, const std::string& Prefix);

// The admission rule of one row: with the row's total and cap, its rate
// and whether its expense is admitted at all, writes the admitted amount,
// the amount not admitted and the admitted deduction. Not admissible: the
// admitted amount and the cap are 0. Otherwise the admitted amount is the
// total within a positive cap; the deduction is rate x admitted / 100, and
// a rate strictly between 0 and 100 (at two decimals) reduces the admitted
// amount to that deduction. Every step reads the stored values back.
// REQUIRES: the row's dataset is editing.
struct AdmissionFields {
  corvane::TField *Total, *Cap, *Admitted, *NotAdmitted, *Deduction;
};
void ApplyAdmissionRule(const AdmissionFields& Row, bool NotAdmissible, double Rate);

// The INTERVENTI columns the stage totals, the allocation over the units
// and the sworn-statement figures all read: the fixed ones, the project
// estimate's four amounts and the amounts of the stage with Prefix.
struct StageWorkColumns {
  StageWorkColumns(corvane::TDataSet& Interventi, const std::string& Prefix);

  corvane::TField *Campo, *IdUnita, *Tabella, *NonAmmessa, *Cap, *PercDetrazione;
  corvane::TField *ProjectImponibile, *ProjectIva, *ProjectSpese, *ProjectSpeseIva;
  corvane::TField *Imponibile, *Iva, *Spese, *SpeseIva, *Total;

  // Works and expenses of the stage: taxable, VAT.
  double Taxable() const;
  double Vat() const;
  // Works and expenses with their VAT, of the stage and of the project
  // estimate.
  double StageAmount() const;
  double ProjectAmount() const;
};

// The taxable amount and VAT of a stage's incentive interventions (TI,
// TV). The VAT sum is rounded to the cent after every addition; taking out
// a row that the S.A.L. rules leave out is not rounded.
struct IncentiveTotals {
  double Taxable = 0, Vat = 0;
  void Add(double Imponibile, double Iva);
  void Remove(double Imponibile, double Iva) {
    Taxable -= Imponibile;
    Vat -= Iva;
  }
};

// The sworn-statement step (ASSEVERAZIONI) of a S.A.L. emission, which the
// totals run last when lRegoleENEA or lSalvaDatiAsseverazione is set.
class ISwornStatementStep {
 public:
  virtual ~ISwornStatementStep() = default;
  // The figures of stage nTipo. Interventi is the run's own INTERVENTI
  // table, open on its primary index, holding the amounts the run wrote.
  // Engine errors pass on and end the run.
  virtual void WriteSwornStatement(PraticaDocument& Window, int nTipo, corvane::TCorvaneTable& Interventi) = 0;
};

}  // namespace arv
