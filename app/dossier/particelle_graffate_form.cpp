/*
 * Builds the merged-parcels dialog over a ParticelleGraffateLogic and runs it. The grid's model
 * reads the logic's work table and the buttons call the logic; the append and delete buttons then
 * reload the model, since the logic knows nothing of it. The outcome travels through the logic's
 * lResult and cGraffati, not through the dialog's return code.
 */
#include "app/dossier/particelle_graffate_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

TParticelleGraffateForm::TParticelleGraffateForm(AppContext& Context, IAppServices& Services,
                                                 ParticelleGraffateLogic& Logic, QWidget* Parent)
    : QDialog(Parent), host_(Context, Services, this), logic_(Logic) {
  setObjectName(QStringLiteral("ParticelleGraffateForm"));
  setWindowTitle(QStringLiteral("Particella graffate"));
  resize(420, 300);
  auto* layout = new QVBoxLayout(this);
  grid_ = NewDataGrid(this);
  grid_->setObjectName(QStringLiteral("cxGridGRAFFATIDBTableView1"));
  model_ = new DatasetTableModel(&logic_.Table(), this);
  grid_->setModel(model_);
  BindCurrentRow(*model_, *grid_->selectionModel());
  grid_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout();
  const auto button = [this, buttons](const char* Name, const char* Caption) {
    auto* b = new QPushButton(QString::fromUtf8(Caption), this);
    b->setObjectName(QLatin1String(Name));
    buttons->addWidget(b);
    return b;
  };
  QPushButton* append = button("cxButtonAPPENDI", "Appendi nuova particella");
  QPushButton* remove = button("cxButtonELIMINA", "Elimina particella");
  buttons->addStretch(1);
  QPushButton* ok = button("cxButtonOK", "OK");
  QPushButton* cancel = button("cxButtonANNULLA", "Annulla");
  layout->addLayout(buttons);
  connect(append, &QPushButton::clicked, this, [this] {
    logic_.Appendi();
    model_->Reload();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    logic_.Elimina();
    model_->Reload();
  });
  // Ok has to run before the dialog closes: it writes the rows into cGraffati and sets lResult.
  // Annulla calls nothing in the logic, so lResult stays false.
  connect(ok, &QPushButton::clicked, this, [this] {
    logic_.Ok();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  host_.HookSharedProcedures(this);
}

bool EditGraffati(AppContext& Context, IAppServices& Services, QString& Graffati, QWidget* Parent) {
  ParticelleGraffateLogic logic(Services, Graffati);
  {
    // The value returned by exec is ignored. Unless OK was pressed lResult is false, and Graffati
    // keeps the caller's text. The inner block destroys the form and its model before the result
    // is read.
    TParticelleGraffateForm form(Context, Services, logic, Parent);
    form.exec();
  }
  if (logic.lResult) Graffati = logic.cGraffati;
  return logic.lResult;
}

}  // namespace arv
