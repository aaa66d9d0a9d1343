/*
 * Lets the user choose how subjects and buildings are imported, then runs the import through the
 * logic.
 */
#include "app/imports/importa_kq1_form.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "app/ui/dossier_window.h"

namespace arv {

TImportaKQ1Form::TImportaKQ1Form(AppContext& Context, IAppServices& Services, Kq1ImportLogic& Logic, QWidget* Parent)
    : KqImportDialog(Context, Services, Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ImportaKQ1Form"));
  auto* layout = new QVBoxLayout(this);
  AddSubjectAndBuildingChoices(*layout, this, cxComboBoxSOGGETTI, cxComboBoxIMMOBILI);
  // The choices are copied into the logic just before Import, which takes no arguments and works
  // from the logic's state.
  Finish(*layout, [this] {
    logic_.Soggetti = ChoiceOf(*cxComboBoxSOGGETTI);
    logic_.Immobili = ChoiceOf(*cxComboBoxIMMOBILI);
    logic_.Import();
  });
}

// The answer comes from the logic, not from how the dialog was closed; lResult is read after
// RunModal returns.
bool ImportKQ1Document(AppContext& Context, IAppServices& Services, IDossierWindow& Window, const QString& FileName,
                       const QString& Caption, QWidget* Parent) {
  Kq1ImportLogic logic(Context, Services, Window.Document(), FileName);
  TImportaKQ1Form form(Context, Services, logic, Parent);
  form.setWindowTitle(Caption);
  form.RunModal();
  return logic.lResult;
}

}  // namespace arv
