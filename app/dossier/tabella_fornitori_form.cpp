/*
 * Builds the suppliers dialog in code and ties its widgets to SuppliersTableLogic, which owns the
 * table, the grid's model and the selection. Buttons and menu entries call the logic through
 * Guarded, so an error is shown and the window stays open; the logic answers through StateChanged,
 * which makes UpdateState set the detail group and the OK button. Each way of closing passes
 * through done, which settles the result and lets the logic close. The widgets borrow from the
 * logic, so the destructor takes them down first.
 */
#include "app/dossier/tabella_fornitori_form.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/store/message_boxes.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/field_binder.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv {

TTabellaFornitoriForm::TTabellaFornitoriForm(AppContext& Context, IAppServices& Services, bool lSelect,
                                             QWidget* Parent)
    : QDialog(Parent),
      services_(Services),
      logic_(std::make_unique<SuppliersTableLogic>(Context, Services, lSelect)),
      source_(std::make_unique<corvane::TDataSource>(nullptr)) {
  setObjectName(QStringLiteral("TabellaFornitoriForm"));
  setWindowTitle(QString::fromUtf8(kSuppliersTableCaption));
  // The table is opened before anything is bound to it; an exception here leaves the constructor,
  // and no dialog comes up.
  logic_->FormShow();
  source_->SetDataSet(&logic_->Fornitori());

  grid_ = NewDataGrid(this);
  grid_->setObjectName(QStringLiteral("cxGridFORNITORIDBTableView1"));
  grid_->setModel(&logic_->Model());
  // Must follow setModel, which installs a fresh selection model and would replace this one.
  grid_->setSelectionModel(&logic_->Selection());
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  if (const int name = logic_->Model().ColumnOf(QStringLiteral("INTESTAZIONE")); name >= 0)
    grid_->horizontalHeader()->setSectionResizeMode(name, QHeaderView::Stretch);
  // A double click counts as OK only in choose mode. ok_ is created further down, but the lambda
  // reads it through this when the click comes.
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
    if (logic_->Select() && logic_->OkEnabled()) ok_->click();
  });

  const auto guarded = [this](std::function<void()> Run) { return [this, Run] { Guarded(Run); }; };
  popup_ = new QMenu(grid_);
  popup_->setObjectName(QStringLiteral("PopupMenuFORNITORI"));
  QAction* append = popup_->addAction(QStringLiteral("Appendi nuovo fornitore"));
  append->setObjectName(QStringLiteral("MenuItemAPPENDI"));
  QAction* remove = popup_->addAction(QStringLiteral("Elimina fornitore"));
  remove->setObjectName(QStringLiteral("MenuItemELIMINA"));
  connect(append, &QAction::triggered, this, guarded([this] { logic_->Appendi(); }));
  connect(remove, &QAction::triggered, this, guarded([this] { logic_->Elimina(); }));
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { popup_->popup(grid_->viewport()->mapToGlobal(At)); });

  detail_ = new QGroupBox(QStringLiteral("Dettaglio fornitore selezionato"), this);
  detail_->setObjectName(QStringLiteral("dxLayoutGroupDETTAGLIO"));
  auto* form = new QFormLayout(detail_);
  FieldBinder binder(*source_);
  auto* piva = new QLineEdit(detail_);
  piva->setObjectName(QStringLiteral("PIVA"));
  piva->setMaximumWidth(180);
  binder.BindText(piva, "PIVA");
  FieldBinder::SetHintCommand(piva, QStringLiteral("VERIFICAPIVA;PIVA"));
  auto* name = new QLineEdit(detail_);
  name->setObjectName(QStringLiteral("INTESTAZIONE"));
  binder.BindText(name, "INTESTAZIONE");
  form->addRow(QStringLiteral("Partita I.V.A.:"), piva);
  form->addRow(QStringLiteral("Intestazione:"), name);

  add_ = new QPushButton(QStringLiteral("Appendi nuovo fornitore"), this);
  add_->setObjectName(QStringLiteral("cxButtonAPPENDI"));
  delete_ = new QPushButton(QStringLiteral("Elimina fornitore"), this);
  delete_->setObjectName(QStringLiteral("cxButtonELIMINA"));
  connect(add_, &QPushButton::clicked, this, guarded([this] { logic_->Appendi(); }));
  connect(delete_, &QPushButton::clicked, this, guarded([this] { logic_->Elimina(); }));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("cxButtonOK"));
  close_ = new QPushButton(QStringLiteral("Chiudi"), this);
  close_->setObjectName(QStringLiteral("cxButtonCHIUDI"));
  connect(ok_, &QPushButton::clicked, this, [this] {
    // The dialog is accepted only if Ok() ran without error; otherwise the user stays in it and
    // can correct the entry or close.
    if (RunShowingError(services_, [this] { logic_->Ok(); })) accept();
  });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  auto* edit = new QHBoxLayout();
  edit->addWidget(add_);
  edit->addWidget(delete_);
  edit->addStretch(1);
  layout->addLayout(edit);
  layout->addWidget(grid_, 1);
  layout->addWidget(detail_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  // Connected only now that the widgets exist; the direct call after it sets the state that
  // FormShow left before anyone was listening.
  logic_->StateChanged = [this] { UpdateState(); };
  UpdateState();
  host_ = new EventHandlerHost(Context, Services, this);
  host_->HookSharedProcedures(this);
  resize(600, 460);
}

// The order matters. The callback goes first, so the logic cannot reach widgets being deleted. The
// detail group and the grid are then deleted by hand, because QWidget would delete its children
// only after logic_ and source_ are gone, while the grid still uses the logic's model and
// selection. The popup is the grid's child and goes with it.
TTabellaFornitoriForm::~TTabellaFornitoriForm() {
  logic_->StateChanged = nullptr;
  delete host_;
  source_->SetDataSet(nullptr);
  delete detail_;
  detail_ = nullptr;
  delete grid_;
  grid_ = nullptr;
}

void TTabellaFornitoriForm::UpdateState() {
  if (detail_ != nullptr) detail_->setEnabled(logic_->DetailEnabled());
  if (ok_ != nullptr) {
    ok_->setVisible(logic_->OkVisible());
    ok_->setEnabled(logic_->OkEnabled());
  }
}

void TTabellaFornitoriForm::Guarded(const std::function<void()>& Run) { RunShowingError(services_, Run); }

// QDialog sends accept, reject and the window's close button through here. The result is cleared
// unless OK was chosen, so a supplier set earlier is not returned after "Chiudi". FormClose runs
// while the window is still up; its error is shown, but the dialog closes all the same.
void TTabellaFornitoriForm::done(int Result) {
  if (Result != QDialog::Accepted) logic_->cResult.clear();
  Guarded([this] { logic_->FormClose(); });
  QDialog::done(Result);
}

QString ShowSuppliersTable(AppContext& Context, IAppServices& Services, bool lSelect, QWidget* Parent) {
  TTabellaFornitoriForm form(Context, Services, lSelect, Parent);
  form.exec();
  // Read while form is alive, since the logic that holds cResult is destroyed with it.
  return form.Logic().cResult;
}

}  // namespace arv
