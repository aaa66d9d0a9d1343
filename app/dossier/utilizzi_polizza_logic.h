// UtilizziPolizzaLogic: the state and rules of the editor of the insurance
// policy's other uses (PROFESSIONISTA.ASSICURAZIONESBUTILIZZO): one use a
// line, lines joined by CR LF, each the code, a TAB and the amount in the
// program's number form ("1500,5"). The rows live in the work table
// UTILIZZI of the database "MEMORY" (ORDINE, IDUNICO, CODICE 50 characters,
// IMPORTO with 2 decimals; primary index on "ORDINE;IDUNICO"), made by the
// logic and dropped with it.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include "app/ui/memory_work_table.h"
#include "app/store/app_services.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

class UtilizziPolizzaLogic {
 public:
  // Makes the work table and fills it from Utilizzo: a row per line with at
  // least one field, the amount only when the second field reads as a
  // number. REQUIRES: no other UTILIZZI work table exists meanwhile.
  UtilizziPolizzaLogic(IAppServices& Services, const QString& Utilizzo);

  corvane::TCorvaneTable& Table() { return *table_; }

  // The popup's commands on the current row.
  void Appendi();
  void Inserisci();
  void Duplica();
  // After "Eliminare il record selezionato?"; false when nothing went.
  bool Elimina();
  void SpostaSu();
  void SpostaGiu();

  // The footer: the sum of IMPORTO with 2 decimals ("1.500,50"); empty
  // when no row has an amount.
  QString FooterText();

  // OK: cUtilizzo and nImporto from the rows in order; lResult.
  void Ok();

  QString cUtilizzo;
  double nImporto = 0;
  bool lResult = false;

 private:
  // The sum of the amounts; false when none is set.
  bool Sum(double& Total);

  IAppServices& services_;
  MemoryWorkTable table_;
};

}  // namespace arv
