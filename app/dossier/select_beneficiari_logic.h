// SelectBeneficiariLogic: the beneficiary picker ("Seleziona beneficiari",
// TSelectBeneficiariForm) without its widgets. For the current unit of a
// dossier it lists every subject of the dossier's SOGGETTI in the work
// table BENEFICIARI (database "MEMORY": IDSOGGETTO, NOMINATIVO, SELEZIONATO,
// PERCENTUALE), ticks the unit's beneficiaries with their shares, keeps a
// row's tick and share linked, and on OK writes the unit's
// IDSOGGETTIBENEFICIARI and SOGGETTIBENEFICIARITESTO. The work table is
// made anew by the logic and dropped with it.
//
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "app/dossier/beneficiari_logic.h"
#include "app/ui/memory_work_table.h"
#include "app/store/app_services.h"
#include "engine/dataset/dataset.h"

namespace corvane {
class TCorvaneSession;
class TCorvaneTable;
}  // namespace corvane

namespace arv {

class SelectBeneficiariLogic {
 public:
  // Unita: the dossier's UNITA on the unit to edit; SOGGETTI is opened
  // afresh in Folder through Session (may be null). Errors of that open
  // pass on. REQUIRES: Unita outlives the logic; no other BENEFICIARI work
  // table is in use meanwhile.
  SelectBeneficiariLogic(IAppServices& Services, corvane::TDataSet& Unita, corvane::TCorvaneSession* Session,
                         const std::string& Folder);
  ~SelectBeneficiariLogic();
  SelectBeneficiariLogic(const SelectBeneficiariLogic&) = delete;
  SelectBeneficiariLogic& operator=(const SelectBeneficiariLogic&) = delete;

  corvane::TCorvaneTable& Table() { return *table_; }
  // "OK": the ticked rows in order become the unit's beneficiaries. A sum
  // of shares (rounded to 2 decimals) above 0 and below 99,99 or above 100
  // asks first, No being the default: No answers false and leaves the
  // table on the row it was on. Otherwise the unit is put in edit state,
  // both fields are written (the window's own saving posts it), lResult is
  // set and the answer is true.
  bool Ok();
  bool lResult = false;

 private:
  void Linked(corvane::TField* Sender);

  IAppServices& services_;
  corvane::TDataSet& unita_;
  MemoryWorkTable table_;
  bool linking_ = false;
};

}  // namespace arv
