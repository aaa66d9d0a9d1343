// TRicercaImmobileForm: the thin dialog over RicercaImmobileLogic: the
// boxes "Foglio:", "Numero:" and "Sub:", "OK" and "Annulla". FindUnit is
// its entry.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/dossier/ricerca_immobile_logic.h"

class QLineEdit;
class QPushButton;

namespace arv {

class TRicercaImmobileForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form.
  explicit TRicercaImmobileForm(RicercaImmobileLogic& Logic, QWidget* Parent = nullptr);
  QLineEdit *cxTextEditFOGLIO, *cxTextEditNUMERO, *cxTextEditSUB;
  QPushButton *cxButtonOK, *cxButtonANNULLA;

 private:
  RicercaImmobileLogic& logic_;
};

// The unit search over Units; true when found (Units stays on it).
bool FindUnit(IAppServices& Services, corvane::TCorvaneDataSet& Units, QWidget* Parent = nullptr);

}  // namespace arv
