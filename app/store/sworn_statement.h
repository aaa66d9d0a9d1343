// The sworn-statement figures of a stage (ASSEVERAZIONI): per driving and
// driven measure the spending cap, the project amount and the amount the
// stage has reached, on the common-parts row (IDUNITA 0) and on each unit's
// row, and the common and private totals of the sworn statement. The
// amount engine runs it last when a S.A.L. is emitted, on the amounts it
// has just written.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include "app/store/stage_totals.h"

namespace arv {

class SwornStatementFigures : public ISwornStatementStep {
 public:
  // Replaces the rows of IDSAL nTipo - 1 in Window's ASSEVERAZIONI (the
  // other stages' rows stay). Amounts with VAT and expenses, neither
  // rounded nor net of the VAT to exclude: PROJECT from the estimate's
  // columns, STAGE from the stage's. "ECOBONUS" + n needs its columns (the
  // dataset's field-not-found error otherwise); a "TRAINATICOMUNI" or
  // "TRAINATI" code without its column is skipped. A private driven work
  // counts in the S.A.L. when DATI.NONAPPLICAREREGOLESALSB is set, when it
  // has reached its project amount, or when it is TRAINATI9 to 12 (which
  // never add to the unit's TRAINATI-SAL). Engine errors pass on; rows
  // deleted or posted before stay so.
  void WriteSwornStatement(PraticaDocument& Window, int nTipo, corvane::TCorvaneTable& Interventi) override;
};

}  // namespace arv
