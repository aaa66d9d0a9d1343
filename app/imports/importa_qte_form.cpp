/*
 * Offers a building and two tables as combo boxes and passes the picks to the logic. The entries
 * carry a key or a field name as item data, so the callback given to Finish reads data and not
 * captions. ImportQTEDocument prepares the logic before it makes the form, because the constructor
 * fills its lists from it.
 */
#include "app/imports/importa_qte_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "app/ui/dossier_window.h"

namespace arv {

namespace {

QComboBox* TableChoice(QFormLayout& Form, const char* Name, const QString& Caption,
                       const std::vector<std::pair<QString, QString>>& Tables, const QString& Selected) {
  auto* combo = new QComboBox(Form.parentWidget());
  combo->setObjectName(QLatin1String(Name));
  for (const auto& [text, field] : Tables) combo->addItem(text, field);
  // A preset that no table names shows no item and stays the value.
  combo->setCurrentIndex(combo->findData(Selected));
  combo->setMinimumWidth(260);
  Form.addRow(Caption, combo);
  return combo;
}

}  // namespace

TImportaQTEForm::TImportaQTEForm(AppContext& Context, IAppServices& Services, QteImportLogic& Logic, QWidget* Parent)
    : KqImportDialog(Context, Services, Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ImportaQTEForm"));
  setWindowTitle(QString::fromUtf8(kQTECaption));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // Added before a row is made, because TableChoice takes the parent of its combo box from the
  // form layout.
  layout->addLayout(form);
  // With no buildings listed the pointer stays null, and the callback below then stores 0 as
  // Palazzina.
  if (!logic_.Buildings().empty()) {
    cxImageComboBoxPALAZZINA = new QComboBox(this);
    cxImageComboBoxPALAZZINA->setObjectName(QStringLiteral("cxImageComboBoxPALAZZINA"));
    for (const auto& [text, key] : logic_.Buildings()) cxImageComboBoxPALAZZINA->addItem(text, qint64(key));
    cxImageComboBoxPALAZZINA->setCurrentIndex(0);
    form->addRow(QStringLiteral("Selezione palazzina:"), cxImageComboBoxPALAZZINA);
  }
  cxImageComboBoxINVOLUCRO =
      TableChoice(*form, "cxImageComboBoxINVOLUCRO", QStringLiteral("Millesimi involucro:"), logic_.Tables(),
                  logic_.Involucro);
  cxImageComboBoxIMPIANTI =
      TableChoice(*form, "cxImageComboBoxIMPIANTI", QStringLiteral("Millesimi impianti:"), logic_.Tables(),
                  logic_.Impianti);
  Finish(*layout, [this] {
    logic_.Palazzina = cxImageComboBoxPALAZZINA ? cxImageComboBoxPALAZZINA->currentData().toLongLong() : 0;
    // A combo box without a current item has invalid data, whose toString is empty. The test keeps
    // that from overwriting the preset: index -1 leaves Involucro as it was, and the same goes for
    // Impianti.
    if (cxImageComboBoxINVOLUCRO->currentIndex() >= 0)
      logic_.Involucro = cxImageComboBoxINVOLUCRO->currentData().toString();
    if (cxImageComboBoxIMPIANTI->currentIndex() >= 0)
      logic_.Impianti = cxImageComboBoxIMPIANTI->currentData().toString();
    logic_.Import();
  });
}

bool ImportQTEDocument(AppContext& Context, IAppServices& Services, IDossierWindow& Window, const QString& FileName,
                       QWidget* Parent) {
  QteImportLogic logic(Context, Services, Window.Document(), FileName);
  // Zero and negative results both end here with false, before a dialog is made.
  if (logic.Prepare() <= 0) return false;
  TImportaQTEForm form(Context, Services, logic, Parent);
  form.RunModal();
  return logic.lResult;
}

}  // namespace arv
