// CalcolaCompensiLogic: the fee calculator (TCalcolaCompensiForm) without
// its widgets. It works on COMPENSI (the inputs and totals, one record) and
// COMPENSIRIGHE (one row per service item, with its grade G and parameter
// Q) of the dossier's working folder in the dossier's session, or of
// SystemPath without a dossier; "Calcola" writes every row's figures and
// the totals back and offers the PDF summary.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <memory>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

class IDocumentServices;
class IDossierWindow;

inline constexpr int kTipologiaCondominio = 1;
inline constexpr int kTipologiaUnifamiliare = 2;

// The base percentage P of works worth V: (0.03 + 10 / V^0.4) x 100, with
// V taken as 25,000 when it is not above that.
double BasePercentage(double V);

// Which inputs the window enables.
struct FeeInputsEnabled {
  bool NumeroUnita = false;
  bool IncidenzaImp = false, NuoveEdili = false, NuoveImpiantoT = false, NuoveImpiantoE = false;
  bool IncidenzaStr = false, NuoveStru = false;
};

class CalcolaCompensiLogic {
 public:
  // Window: the dossier window, or nullptr for SystemPath's tables.
  // REQUIRES: the arguments outlive the logic; Window's session is open.
  CalcolaCompensiLogic(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                       IDossierWindow* Window);
  ~CalcolaCompensiLogic();
  CalcolaCompensiLogic(const CalcolaCompensiLogic&) = delete;
  CalcolaCompensiLogic& operator=(const CalcolaCompensiLogic&) = delete;

  // Opens both tables, sets the display of COMPENSI's decimal fields,
  // resets and filters the rows. Engine errors pass on.
  void FormShow();
  corvane::TCorvaneTable& Compensi() { return *compensi_; }
  corvane::TCorvaneTable& Righe() { return *righe_; }

  // "Tipologia:" (kTipologiaCondominio or kTipologiaUnifamiliare), posted.
  void SetTipologia(int Tipologia);
  // The enabling rules, from TIPOLOGIA, ECOBONUS and SISMABONUS.
  FeeInputsEnabled Enabled();
  // Every row visible under the current filter gets V, P, CP, S, CPS = 0;
  // then the rows of the ticked incentives are the visible ones ("TIPO='E'",
  // "TIPO='S'", joined by OR; all rows when neither); first row current.
  void ResetAndFilter();
  // One row: the row whose CALCOLO is Code (among the visible ones) gets
  // V = Value, P, CP (times Perc / 100), S and CPS = (S + CP) x N; answers
  // CPS, or 0 when no row has that code.
  double CalcolaVoce(const QString& Code, int N, double Perc, double Value);
  // "Calcola": computes every row and the totals, then, when an incentive
  // is ticked, asks whether to show the PDF summary.
  void btnCalcolaClick();
  // Posts pending edits and closes both tables.
  void FormClose();

 private:
  double Value(const char* Field);

  AppContext& context_;
  IAppServices& services_;
  IDocumentServices& documents_;
  IDossierWindow* window_;
  std::unique_ptr<corvane::TCorvaneTable> compensi_, righe_;
};

}  // namespace arv
