// TImportaQTEForm: the dialog "Importazione dati da Quotalis 5", a thin
// widget layer over QteImportLogic: "Selezione palazzina:" (shown only for
// a document with more than one building), "Millesimi involucro:" and
// "Millesimi impianti:", OK and "Annulla".
//
// ImportQTEDocument prepares the logic, runs the dialog when the document
// has a building, and deletes the unpacked document on every path.
//
// Threads: the user-interface thread.
#pragma once

#include "app/imports/kq_dialog_parts.h"
#include "app/imports/qte_import_logic.h"

class QComboBox;
class QLabel;

namespace arv {

class IDossierWindow;

class TImportaQTEForm : public KqImportDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic is prepared.
  TImportaQTEForm(AppContext& Context, IAppServices& Services, QteImportLogic& Logic, QWidget* Parent = nullptr);

  QteImportLogic& Logic() { return logic_; }
  QComboBox *cxImageComboBoxPALAZZINA = nullptr, *cxImageComboBoxINVOLUCRO = nullptr,
            *cxImageComboBoxIMPIANTI = nullptr;

 private:
  QteImportLogic& logic_;
};

bool ImportQTEDocument(AppContext& Context, IAppServices& Services, IDossierWindow& Window, const QString& FileName,
                       QWidget* Parent);

}  // namespace arv
