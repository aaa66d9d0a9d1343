// TImportaKQ7Form: the dialog "Importazione dati da altra pratica", a thin
// widget layer over Kq7ImportLogic: the four choices of group "Dati
// generali" ("Identificazione immobile:", "Tecnico redattore:", "Soggetti
// beneficiari:", "Organigramma:"), all on their second item when shown.
//
// ImportFromOtherDossier runs it modally.
//
// Threads: the user-interface thread.
#pragma once

#include "app/imports/kq7_import_logic.h"
#include "app/imports/kq_dialog_parts.h"

class QComboBox;

namespace arv {

class IDossierWindow;

class TImportaKQ7Form : public KqImportDialog {
  Q_OBJECT

 public:
  TImportaKQ7Form(AppContext& Context, IAppServices& Services, Kq7ImportLogic& Logic, QWidget* Parent = nullptr);

  Kq7ImportLogic& Logic() { return logic_; }
  QComboBox *cxComboBoxIMMOBILI = nullptr, *cxComboBoxPROFESSIONISTA = nullptr, *cxComboBoxSOGGETTI = nullptr,
            *cxComboBoxORGANIGRAMMA = nullptr;

 private:
  Kq7ImportLogic& logic_;
};

bool ImportFromOtherDossier(AppContext& Context, IAppServices& Services, IDossierWindow& Window,
                            const QString& FileName, QWidget* Parent);

}  // namespace arv
