// The dossier window's field buttons over their real dialogs, the units
// grid's double click and the allocation-mode button.
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include "app/dossier/field_buttons_logic.h"
#include "app/dossier/list_pickers_form.h"
#include "app/dossier/particelle_graffate_form.h"
#include "app/dossier/pratica_form.h"
#include "app/dossier/record_detail_form.h"
#include "app/dossier/select_beneficiari_form.h"
#include "app/dossier/signature_picture.h"
#include "app/dossier/utilizzi_polizza_form.h"
#include "app/dossier/zel_editor_logic.h"
#include "app/store/message_boxes.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"

namespace arv {

// Builds a FieldButtonsLogic over the window's document and fills its Dialogs with lambdas that
// open the real dialogs. The logic decides when a dialog is needed, while this window lends it the
// context, the services and itself as parent. Further widgets are looked up by object name with
// findChild, so the pages have to be built before this runs; a name that is not found is skipped
// without an error.
void TPraticaForm::WireFieldButtons() {
  fieldButtons_ = std::make_unique<FieldButtonsLogic>(logic_.Document());
  FieldButtonDialogs& dialogs = fieldButtons_->Dialogs;
  dialogs.LongText = [this](const QString& Title, const QString& Text, bool Editable) {
    return EditLongText(Title, Text, Editable, {}, context_.CommonPath, this);
  };
  dialogs.Graffati = [this](QString& Graffati) { return EditGraffati(context_, services_, Graffati, this); };
  dialogs.PolicyUses = [this](QString& Utilizzo, double& Importo) {
    return EditPolicyUses(context_, services_, Utilizzo, Importo, this);
  };
  dialogs.Suppliers = [this] { return ShowSuppliersTable(true); };
  dialogs.IdentityDocument = [this](corvane::TDataSet& Table, bool DocumentMode) {
    EditIdentityDocument(context_, services_, Table, DocumentMode, this);
    // After the card, the subjects grid.
    if (!DocumentMode)
      if (auto* subjects = findChild<QTableView*>(QStringLiteral("cxGridSOGGETTIDBTableView1"))) subjects->setFocus();
  };
  dialogs.OrgChartMember = [this](corvane::TDataSet& Members) {
    EditOrgChartMember(context_, services_, Members, this);
  };
  // A std::exception from the selection ends here as a message box and the callback returns
  // normally, so the logic that called it does not learn of the failure.
  dialogs.Beneficiaries = [this] {
    try {
      SelectBeneficiariEntry(context_, services_, logic_.Document(), this);
    } catch (const std::exception& error) {
      ShowError(services_, QString::fromUtf8(error.what()));
    }
  };
  dialogs.MultiChoice = [this](QStringList& Values, const QString& Caption) {
    return SelectManyFromList(Values, true, Caption, this);
  };

  // The professional's signature under the professional's fields.
  if (auto* professional = findChild<QWidget*>(QStringLiteral("dxLayoutControlPROFESSIONISTA")))
    if (professional->layout() != nullptr)
      professional->layout()->addWidget(
          new SignaturePicture(logic_.DataSource(QStringLiteral("DataSourcePROFESSIONISTA")), professional));

  // The model is looked up at each double click, so one set or replaced after this wiring is still
  // the one used. The logic receives the column's key, not its number, and so does not depend on
  // column positions.
  if (auto* units = findChild<QTableView*>(QStringLiteral("cxGridUNITADBTableView1")))
    connect(units, &QAbstractItemView::doubleClicked, this, [this, units](const QModelIndex& Index) {
      if (const DatasetTableModel* model = DatasetModelOf(units))
        fieldButtons_->UnitsDoubleClick(model->ColumnKey(Index.column()));
    });

  // A page that comes on show takes the focus.
  connect(pages_, &QStackedWidget::currentChanged, this, [this](int Index) {
    // Qt reports index -1 when the stack has no current page, and widget() then returns null.
    if (QWidget* page = pages_->widget(Index)) page->setFocus();
  });

  // The allocation-mode button runs the expense imputation (WireStageAmounts);
  // here it gets its caption and shows.
  if (auto* button = findChild<QPushButton*>(QStringLiteral("cxButtonRIPARTIZIONESPESEPERCENTUALE"))) {
    // The caption holds an accented letter, so its bytes are decoded as UTF-8.
    button->setText(QString::fromUtf8("Modalità di ripartizione delle spese"));
    button->setEnabled(true);
    button->show();
  }
}

}  // namespace arv
