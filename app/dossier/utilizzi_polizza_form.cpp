/*
 * Builds the dialog that edits the rows of a UtilizziPolizzaLogic, and the function that runs it
 * for a caller. The grid shows the logic's own table through a model, and each menu command acts
 * on the logic first and then reloads model and footer. OK calls the logic's Ok() before closing,
 * while Annulla only closes, so lResult tells EditPolicyUses whether to hand back the new text and
 * sum. The form keeps a reference to the logic, which must outlive it.
 */
#include "app/dossier/utilizzi_polizza_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

TUtilizziPolizzaForm::TUtilizziPolizzaForm(AppContext& Context, IAppServices& Services, UtilizziPolizzaLogic& Logic,
                                           QWidget* Parent)
    : QDialog(Parent), host_(Context, Services, this), logic_(Logic) {
  setObjectName(QStringLiteral("UtilizziPolizzaForm"));
  setWindowTitle(QStringLiteral("Dettagli utilizzi polizza per altre asseverazioni"));
  resize(480, 320);
  auto* layout = new QVBoxLayout(this);
  grid_ = NewDataGrid(this);
  grid_->setObjectName(QStringLiteral("cxGridUTILIZZIDBTableView1"));
  model_ = new DatasetTableModel(&logic_.Table(), this);
  grid_->setModel(model_);
  // Must follow setModel(), which gives the view a new selection model; a binding made earlier
  // would be to the old one.
  BindCurrentRow(*model_, *grid_->selectionModel());
  for (const char* hidden : {"ORDINE", "IDUNICO"}) SetGridColumnShown(grid_, QLatin1String(hidden), false);
  grid_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grid_, 1);
  footer_ = new QLabel(this);
  footer_->setObjectName(QStringLiteral("cxGridUTILIZZIFooter"));
  footer_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(footer_);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupMenuUTILIZZI"));
  const struct {
    const char* Caption;
    void (UtilizziPolizzaLogic::*Command)();
    bool SelectFocused;
  } items[] = {{"Appendi", &UtilizziPolizzaLogic::Appendi, true},
               {"Inserisci", &UtilizziPolizzaLogic::Inserisci, false},
               {"Duplica", &UtilizziPolizzaLogic::Duplica, true},
               {"Sposta su", &UtilizziPolizzaLogic::SpostaSu, false},
               {"Sposta giù", &UtilizziPolizzaLogic::SpostaGiu, false}};
  // The lambda copies item, because the array is local to the constructor and gone by the time a
  // command is chosen.
  for (const auto& item : items)
    connect(popup_->addAction(QString::fromUtf8(item.Caption)), &QAction::triggered, this,
            [this, item] { Run(item.Command, item.SelectFocused); });
  // Elimina returns whether it deleted, so it does not fit the command type of the table above and
  // is connected separately.
  connect(popup_->addAction(QStringLiteral("Elimina ")), &QAction::triggered, this, [this] {
    logic_.Elimina();
    Refresh();
  });
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { popup_->popup(grid_->viewport()->mapToGlobal(At)); });

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cxButtonOK"));
  auto* cancel = new QPushButton(QStringLiteral("Annulla"), this);
  cancel->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    // The dialog takes no further clicks or keys while the result is written.
    setEnabled(false);
    logic_.Ok();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A posted amount changes the sum; not while a row is being edited.
  connect(
      model_, &QAbstractItemModel::dataChanged, this,
      [this] {
        // Runs queued, after the change that caused it has finished, so a posted row is found in
        // browse state and summed. During an edit the footer keeps the last sum.
        if (logic_.Table().State() == corvane::dsBrowse) footer_->setText(logic_.FooterText());
      },
      Qt::QueuedConnection);
  Refresh();
  host_.HookSharedProcedures(this);
}

void TUtilizziPolizzaForm::Run(void (UtilizziPolizzaLogic::*Command)(), bool SelectFocused) {
  (logic_.*Command)();
  Refresh();
  // Comes after the reload, so the selection is set on the rows as they are now and only the
  // current one stays selected.
  if (SelectFocused) SelectFocusedRowOnly(*grid_->selectionModel());
}

void TUtilizziPolizzaForm::Refresh() {
  model_->Reload();
  footer_->setText(logic_.FooterText());
}

// Returns false and leaves Utilizzo and Importo untouched unless the user confirmed with OK.
bool EditPolicyUses(AppContext& Context, IAppServices& Services, QString& Utilizzo, double& Importo,
                    QWidget* Parent) {
  UtilizziPolizzaLogic logic(Services, Utilizzo);
  {
    // The inner scope destroys the form, and with it the model on the logic's table, before the
    // results are read and the logic goes away.
    TUtilizziPolizzaForm form(Context, Services, logic, Parent);
    form.exec();
  }
  if (!logic.lResult) return false;
  Utilizzo = logic.cUtilizzo;
  Importo = logic.nImporto;
  return true;
}

}  // namespace arv
