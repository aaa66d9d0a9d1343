// TImportaKQ1Form: the dialog of the transfer and due-diligence documents, a
// thin widget layer over Kq1ImportLogic: "Soggetti beneficiari:" (group
// "Dati generali") and "Identificazione immobile:" (group "Dati immobile"),
// both on "SOVRASCRIVI I DATI" when shown, OK and "Annulla".
//
// ImportKQ1Document runs it modally under Caption (the KQ1 or KQ6 one).
//
// Threads: the user-interface thread.
#pragma once

#include "app/imports/kq1_import_logic.h"
#include "app/imports/kq_dialog_parts.h"

class QComboBox;

namespace arv {

class IDossierWindow;

class TImportaKQ1Form : public KqImportDialog {
  Q_OBJECT

 public:
  TImportaKQ1Form(AppContext& Context, IAppServices& Services, Kq1ImportLogic& Logic, QWidget* Parent = nullptr);

  Kq1ImportLogic& Logic() { return logic_; }
  QComboBox* cxComboBoxSOGGETTI = nullptr;
  QComboBox* cxComboBoxIMMOBILI = nullptr;

 private:
  Kq1ImportLogic& logic_;
};

// Whether something was imported; an error of the import passes on.
bool ImportKQ1Document(AppContext& Context, IAppServices& Services, IDossierWindow& Window, const QString& FileName,
                       const QString& Caption, QWidget* Parent);

}  // namespace arv
