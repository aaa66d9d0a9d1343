// ParticelleGraffateLogic: the state and rules of the merged-parcels
// editor TParticelleGraffateForm over UNITA.GRAFFATI: one parcel a line,
// lines joined by CR LF, each line sheet TAB parcel TAB sub. The rows live
// in the work table GRAFFATI of the database "MEMORY" (FOGLIO 7, MAPPALE
// 8, SUB 5 characters), made by the logic and dropped with it.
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

class ParticelleGraffateLogic {
 public:
  // Makes the work table and fills it from Graffati: a line whose first
  // three fields are all empty is skipped. REQUIRES: no other GRAFFATI work
  // table exists meanwhile.
  ParticelleGraffateLogic(IAppServices& Services, const QString& Graffati);

  corvane::TCorvaneTable& Table() { return *table_; }
  // "Appendi nuova particella".
  void Appendi();
  // "Elimina particella": the current row after the OK/Cancel question,
  // only when there are rows.
  void Elimina();
  // OK: cGraffati from every row in table order (empty rows too); lResult.
  void Ok();

  QString cGraffati;
  bool lResult = false;

 private:
  IAppServices& services_;
  MemoryWorkTable table_;
};

}  // namespace arv
