/*
 * Shows four combo boxes and turns their state into an import. The form holds only a reference to
 * the logic; the callback given to Finish copies the choices into it and then calls Import.
 * ImportFromOtherDossier keeps both on its stack, the logic first, so the outcome can still be
 * read from the logic after the dialog has closed.
 */
#include "app/imports/importa_kq7_form.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "app/ui/dossier_window.h"

namespace arv {

TImportaKQ7Form::TImportaKQ7Form(AppContext& Context, IAppServices& Services, Kq7ImportLogic& Logic, QWidget* Parent)
    : KqImportDialog(Context, Services, Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ImportaKQ7Form"));
  setWindowTitle(QString::fromUtf8(kKQ7Caption));
  auto* layout = new QVBoxLayout(this);
  QFormLayout* general = AddChoiceGroup(*layout, QStringLiteral("Dati generali"), this);
  cxComboBoxIMMOBILI =
      AddChoice(*general, "cxComboBoxIMMOBILI", QStringLiteral("Identificazione immobile:"), CopyChoiceItems(true));
  cxComboBoxPROFESSIONISTA = AddChoice(*general, "cxComboBoxPROFESSIONISTA", QStringLiteral("Tecnico redattore:"),
                                       CopyChoiceItems(false, /*WithoutAppend=*/true));
  cxComboBoxSOGGETTI =
      AddChoice(*general, "cxComboBoxSOGGETTI", QStringLiteral("Soggetti beneficiari:"), CopyChoiceItems(true));
  cxComboBoxORGANIGRAMMA =
      AddChoice(*general, "cxComboBoxORGANIGRAMMA", QStringLiteral("Organigramma:"), CopyChoiceItems(false));
  // The combo boxes are read when the callback runs, not when it is made, so later changes by the
  // user count. The four fields must be set before Import, which takes no arguments.
  Finish(*layout, [this] {
    logic_.Immobili = ChoiceOf(*cxComboBoxIMMOBILI);
    logic_.Professionista = ChoiceOf(*cxComboBoxPROFESSIONISTA);
    logic_.Soggetti = ChoiceOf(*cxComboBoxSOGGETTI);
    logic_.Organigramma = ChoiceOf(*cxComboBoxORGANIGRAMMA);
    logic_.Import();
  });
}

bool ImportFromOtherDossier(AppContext& Context, IAppServices& Services, IDossierWindow& Window,
                            const QString& FileName, QWidget* Parent) {
  Kq7ImportLogic logic(Context, Services, Window.Document(), FileName);
  TImportaKQ7Form form(Context, Services, logic, Parent);
  form.RunModal();
  return logic.lResult;
}

}  // namespace arv
