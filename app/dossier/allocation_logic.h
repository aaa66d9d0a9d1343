// The state of the allocation dialog: what share of a bill item's amount
// goes to each deduction category of the system catalogue CATDETFIS. The
// rows offered (those of the filter, in the catalogue's order) are copied
// into the work table RIPARTIZIONEINTERVENTI of the database "MEMORY"
// (ORDINE, IDUNICO, SIGLA, DESCRIZIONE, PERCENTUALE with 2 decimals), where
// the shares are typed; the catalogue itself is only read, so a read-only
// system folder and two program instances are no trouble.
//
// The allocation text: one line per category with a share above 0, joined
// by CR LF, each the share (Italian separator, no fixed decimals), " - "
// and the category's IDUNICO, in the catalogue's order.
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

class AllocationLogic {
 public:
  // Copies the rows of CATDETFIS in SystemPath that Filter lets through and
  // gives each line of Text (share " - " id) whose id is above 0 and offered
  // its share. Engine errors pass on (the catalogue missing included).
  // REQUIRES: no other RIPARTIZIONEINTERVENTI work table exists meanwhile.
  AllocationLogic(IAppServices& Services, const QString& SystemPath, const QString& Text, const QString& Filter);

  corvane::TCorvaneTable& Table() { return *table_; }

  // OK: the text rebuilt from the rows with a share above 0. True (lResult,
  // cRipartizione set) when their sum, at 2 decimals, is not above 100;
  // otherwise the message with the sum is shown, nothing changes and the
  // current row is kept.
  bool Ok();

  QString cRipartizione;  // the text given, rewritten by a successful OK
  bool lResult = false;

 private:
  IAppServices& services_;
  MemoryWorkTable table_;
};

}  // namespace arv
