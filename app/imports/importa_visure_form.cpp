/*
 * Builds the dialog in which the user ticks survey records for import, as two grids on two tabs.
 * Each grid shows an ImportCheckModel laid over a DatasetTableModel, which reads a table owned by
 * the logic. The form holds no record state itself: selecting all and inserting go straight to the
 * logic, and the models are reloaded after a mass change. The logic's tables must outlive the
 * form, and its destructor detaches the grids before the models go.
 */
#include "app/imports/importa_visure_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/imports/import_check_model.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

const std::vector<DatasetTableModel::GridColumn> kUnitColumns = {
    {QStringLiteral("IMPORT"), QStringLiteral("IMPORT"), QString()},
    {QStringLiteral("COMUNE"), QStringLiteral("COMUNE"), QStringLiteral("Comune")},
    {QStringLiteral("CATASTO"), QStringLiteral("CATASTO"), QStringLiteral("Catasto")},
    {QStringLiteral("FOGLIO"), QStringLiteral("FOGLIO"), QStringLiteral("Foglio")},
    {QStringLiteral("MAPPALE"), QStringLiteral("MAPPALE"), QStringLiteral("Mappale")},
    {QStringLiteral("SUB"), QStringLiteral("SUB"), QStringLiteral("Sub.")},
    {QStringLiteral("CATEGORIA"), QStringLiteral("CATEGORIA"), QStringLiteral("Categoria")},
};

const std::vector<DatasetTableModel::GridColumn> kHolderColumns = {
    {QStringLiteral("IMPORT"), QStringLiteral("IMPORT"), QString()},
    {QStringLiteral("COGNOME"), QStringLiteral("COGNOME"), QStringLiteral("Cognome")},
    {QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("Nome")},
    {QStringLiteral("CODICEFISCALE"), QStringLiteral("CODICEFISCALE"), QStringLiteral("Codice fiscale")},
};

}  // namespace

// The tabs are added units first, then holders, and SelectAll passes the tab's index to the logic
// as the choice of table, so this order must not change alone. Columns are set on a model before
// NewGrid, which fits the widths at once.
TImportaVisureForm::TImportaVisureForm(SurveyImportLogic& Logic, QWidget* Parent) : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ImportaVisureForm"));
  setWindowTitle(Logic.Caption());
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("dxLayoutGroupPC"));
  unitsModel_ = std::make_unique<DatasetTableModel>(&Logic.Units());
  unitsModel_->SetColumns(kUnitColumns);
  unitsGrid_ = NewGrid("cxGridDATICATASTALIDBTableView1", *unitsModel_, unitsView_);
  tabs_->addTab(unitsGrid_, QStringLiteral("Dati catastali"));
  holdersModel_ = std::make_unique<DatasetTableModel>(Logic.Holders());
  holdersModel_->SetColumns(kHolderColumns);
  holdersGrid_ = NewGrid("cxGridSOGGETTIDBTableView1", *holdersModel_, holdersView_);
  tabs_->addTab(holdersGrid_, QStringLiteral("Soggetti"));
  layout->addWidget(tabs_, 1);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupMenuVISURE"));
  popup_->addAction(QStringLiteral("Seleziona tutti"), this, [this] { SelectAll(true); });
  popup_->addAction(QStringLiteral("Deseleziona tutti"), this, [this] { SelectAll(false); });
  for (QTableView* grid : {unitsGrid_, holdersGrid_}) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // One menu serves both grids. Qt reports the point in viewport coordinates for a scroll area,
    // so it is the viewport, not the grid, that maps it to the screen.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& At) { popup_->popup(grid->viewport()->mapToGlobal(At)); });
  }

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("ButtonINSERISCI"));
  cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
  cancel_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { Insert(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  resize(760, 480);
}

// The models are members, destroyed before the QDialog base deletes the child grids and views.
// Without the detaching, a grid would still hold a view whose source model is gone.
TImportaVisureForm::~TImportaVisureForm() {
  // The grids leave the memory tables before the logic drops them.
  if (unitsGrid_ != nullptr) unitsGrid_->setModel(nullptr);
  if (holdersGrid_ != nullptr) holdersGrid_->setModel(nullptr);
}

// View is an out-parameter that receives the check model. The form is its parent and deletes it,
// because setModel takes no ownership.
QTableView* TImportaVisureForm::NewGrid(const char* Name, DatasetTableModel& Model, QAbstractItemModel*& View) {
  QTableView* grid = NewDataGrid(this);
  grid->setObjectName(QString::fromLatin1(Name));
  View = new ImportCheckModel(Model, this);
  grid->setModel(View);
  grid->setSortingEnabled(false);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->horizontalHeader()->setStretchLastSection(true);
  FitGridColumns(grid);
  return grid;
}

// Both models reload, whichever tab is current, so neither grid can show stale check marks.
void TImportaVisureForm::SelectAll(bool Checked) {
  logic_.SelectAll(tabs_->currentIndex(), Checked);
  for (DatasetTableModel* model : {unitsModel_.get(), holdersModel_.get()}) model->Reload();
}

// A false result leaves the dialog open with its check marks, so the user can correct the choice
// and press OK again.
void TImportaVisureForm::Insert() {
  if (logic_.Insert()) accept();
}

void ShowSurveyDialog(SurveyImportLogic& Logic, QWidget* Parent) {
  TImportaVisureForm form(Logic, Parent);
  form.exec();
}

}  // namespace arv
