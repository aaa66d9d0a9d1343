// RicercaImmobileLogic: the state and rules of the unit search
// TRicercaImmobileForm: "Foglio:", "Numero:" and "Sub:" find the first unit
// whose FOGLIO, MAPPALE and SUB equal the boxes that are filled (case and
// length exact). OK is enabled while a box is filled; a unit not found
// shows "Immobile non trovato" and the dialog stays.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/store/app_services.h"

namespace corvane {
class TCorvaneDataSet;
}

namespace arv {

class RicercaImmobileLogic {
 public:
  // REQUIRES: Services and Units outlive the logic; Units is open.
  RicercaImmobileLogic(IAppServices& Services, corvane::TCorvaneDataSet& Units)
      : services_(Services), units_(Units) {}

  QString Foglio, Numero, Sub;
  bool OkEnabled() const { return !Foglio.isEmpty() || !Numero.isEmpty() || !Sub.isEmpty(); }
  // OK: true (lResult set, the units on the unit found) when found.
  bool Ok();

  bool lResult = false;

 private:
  IAppServices& services_;
  corvane::TCorvaneDataSet& units_;
};

}  // namespace arv
