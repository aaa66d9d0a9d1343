// TImportaKQ3Form: the dialog of the valuation documents, a thin widget
// layer over Kq3ImportLogic: the tree of lots and buildings
// (cxTreeListIMMOBILI, no header, read-only; columns kind picture,
// description and the hidden key), the two choices of TImportaKQ1Form, and
// OK, enabled only while a building is focused.
//
// ImportKQ3Document prepares the logic and runs the dialog only when the
// preparation succeeded.
//
// Threads: the user-interface thread.
#pragma once

#include "app/imports/kq3_import_logic.h"
#include "app/imports/kq_dialog_parts.h"

class QComboBox;
class QTreeWidget;

namespace arv {

class IDossierWindow;

class TImportaKQ3Form : public KqImportDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic is prepared.
  TImportaKQ3Form(AppContext& Context, IAppServices& Services, Kq3ImportLogic& Logic, QWidget* Parent = nullptr);

  Kq3ImportLogic& Logic() { return logic_; }
  QTreeWidget* cxTreeListIMMOBILI = nullptr;
  QComboBox* cxComboBoxSOGGETTI = nullptr;
  QComboBox* cxComboBoxIMMOBILI = nullptr;

 private:
  Kq3ImportLogic& logic_;
};

bool ImportKQ3Document(AppContext& Context, IAppServices& Services, IDossierWindow& Window, const QString& FileName,
                       QWidget* Parent);

}  // namespace arv
