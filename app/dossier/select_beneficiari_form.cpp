/*
 * Shows the beneficiaries in a grid with a check box and a percentage for each, and hands the
 * confirmed choice to the logic. The grid edits the logic's table directly through a check-column
 * model, so OK first closes any open cell editor and then lets the logic write.
 * SelectBeneficiariEntry creates the logic from the open document, runs the form and returns the
 * logic's result. The model needs the table and the grid needs the model, which fixes the order of
 * construction and of destruction.
 */
#include "app/dossier/select_beneficiari_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/ui/check_columns_model.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/grid_delegates.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

TSelectBeneficiariForm::TSelectBeneficiariForm(AppContext& Context, IAppServices& Services,
                                               SelectBeneficiariLogic& Logic, QWidget* Parent)
    : QDialog(Parent), services_(Services), logic_(Logic), model_(std::make_unique<CheckColumnsModel>()) {
  setObjectName(QStringLiteral("SelectBeneficiariForm"));
  setWindowTitle(QString::fromUtf8(kSelectBeneficiariCaption));
  auto* layout = new QVBoxLayout(this);

  // The columns come first: CheckColumn, ShareColumn and the delegates below find their positions
  // by asking the model for these names.
  model_->SetColumns({{QStringLiteral("SELEZIONATO"), QStringLiteral("SELEZIONATO"), QStringLiteral("Sel.")},
                      {QStringLiteral("NOMINATIVO"), QStringLiteral("NOMINATIVO"), QStringLiteral("Nominativo")},
                      {QStringLiteral("PERCENTUALE"), QStringLiteral("PERCENTUALE"), QStringLiteral("Percentuale")}});
  model_->SetCheckColumns({QStringLiteral("SELEZIONATO")});
  model_->SetDataSet(&logic_.Table());
  grid_ = NewDataGrid(this);
  grid_->setObjectName(QStringLiteral("cxGridBENEFICIARIDBTableView1"));
  grid_->setModel(model_.get());
  // Must follow setModel, which gives the grid the selection model used here.
  BindCurrentRow(*model_, *grid_->selectionModel());
  // A view does not take ownership of its delegates; having the grid as parent is what frees them.
  grid_->setItemDelegateForColumn(CheckColumn(), new CheckCellDelegate(grid_));
  grid_->setItemDelegateForColumn(model_->ColumnOf(QStringLiteral("NOMINATIVO")), new ReadOnlyCellDelegate(grid_));
  grid_->setItemDelegateForColumn(ShareColumn(), new DecimalSpinDelegate(2, 0, 100, grid_));
  grid_->horizontalHeader()->setSectionResizeMode(model_->ColumnOf(QStringLiteral("NOMINATIVO")),
                                                  QHeaderView::Stretch);
  grid_->setColumnWidth(CheckColumn(), 44);
  grid_->setColumnWidth(ShareColumn(), 100);
  layout->addWidget(grid_, 1);

  auto* note = new QLabel(QString::fromUtf8(kEqualSharesNote), this);
  note->setObjectName(QStringLiteral("dxLayoutLabeledItemNOTA"));
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("cxButtonOK"));
  cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
  cancel_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  host_ = new EventHandlerHost(Context, Services, this);
  // Hooked after the controls are built, so the whole dialog is in place by then.
  host_->HookSharedProcedures(this);
  resize(560, 380);
}

// The grid is deleted by hand because model_, a member, is destroyed before the base class deletes
// child widgets; left to that, the grid would outlive its model. The host goes first, while the
// controls it was hooked to still exist. Deleting a child also removes it from its parent, so
// neither is deleted twice.
TSelectBeneficiariForm::~TSelectBeneficiariForm() {
  delete host_;
  delete grid_;
  grid_ = nullptr;
}

int TSelectBeneficiariForm::CheckColumn() const { return model_->ColumnOf(QStringLiteral("SELEZIONATO")); }

int TSelectBeneficiariForm::ShareColumn() const { return model_->ColumnOf(QStringLiteral("PERCENTUALE")); }

void TSelectBeneficiariForm::Ok() {
  // A value still being typed in a cell is not yet in the table; without this the logic would work
  // with the old one.
  CommitGridEditor(*grid_);
  bool written = false;
  // written becomes true only when the logic returns true, so a refusal or an error leaves the
  // dialog open with the selection as it was.
  RunShowingError(services_, [this, &written] { written = logic_.Ok(); });
  if (written) accept();
}

bool SelectBeneficiariEntry(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, QWidget* Parent) {
  // Declared outside the block because the form's model is bound to the logic's table: the form
  // has to be gone before the logic is. Its result is read after the grid and the model have let
  // go of the table.
  SelectBeneficiariLogic logic(Services, *Doc.CorvaneTableUNITA, Doc.CorvaneSessionPRATICA,
                               Doc.cArchivioPath.toStdString());
  {
    TSelectBeneficiariForm form(Context, Services, logic, Parent);
    form.exec();
  }
  return logic.lResult;
}

}  // namespace arv
