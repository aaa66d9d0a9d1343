// RecordingSwornStatementStep: the sworn-statement step of tests. It writes
// nothing and records each call: the stage, and what the run's INTERVENTI
// table held then (whether it was open, its rows, the stage's admitted
// amounts in primary order).
//
// Threads: one test thread.
#pragma once

#include <string>
#include <vector>

#include "app/store/stage_totals.h"

namespace arv {

class RecordingSwornStatementStep : public ISwornStatementStep {
 public:
  struct Call {
    int nTipo = 0;
    bool TableOpen = false;
    std::vector<std::string> Admitted;  // "CAMPO=amount" per row
  };

  void WriteSwornStatement(PraticaDocument& Window, int nTipo, corvane::TCorvaneTable& Interventi) override;

  std::vector<Call> Calls;
};

}  // namespace arv
