/*
 * Builds the dialog by hand, binds two grids to tables of the logic object and sends the user's
 * actions back to it. A price change or an allocation command calls the logic inside
 * RunShowingError and then reloads models, so that the grids follow the tables. Refresh brings the
 * grids, the OK button and the lower group in line with the logic. The form keeps only a reference
 * to the logic, so ImportPF5Document creates the logic first and drops it last.
 */
#include "app/imports/importa_pf5_form.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "app/store/message_boxes.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/dossier_window.h"
#include "app/ui/intervention_allocation.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// Shared set-up of both grids: whole rows are selected and no cell opens an editor, so the user
// cannot type into the tables. Parent owns the grid, while Model is only borrowed. The selection
// mode is left to the caller, since the categories take one row and the other items several.
QTableView* ReadOnlyGrid(const char* Name, DatasetTableModel* Model, QWidget* Parent) {
  auto* grid = new QTableView(Parent);
  grid->setObjectName(QLatin1String(Name));
  grid->setModel(Model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setWordWrap(true);
  return grid;
}

}  // namespace

TImportPF5FORM::TImportPF5FORM(AppContext& Context, IAppServices& Services, Pf5ImportLogic& Logic, QWidget* Parent)
    : QDialog(Parent), context_(Context), services_(Services), logic_(Logic) {
  setObjectName(QStringLiteral("ImportPF5FORM"));
  setWindowTitle(QString::fromUtf8(kPf5Caption));
  resize(860, 620);
  auto* layout = new QVBoxLayout(this);

  auto* prices = new QGroupBox(QStringLiteral("Prezzi"), this);
  auto* pricesLayout = new QHBoxLayout(prices);
  pricesLayout->addWidget(new QLabel(QStringLiteral("Selezione prezzo:"), prices));
  price_ = new QComboBox(prices);
  price_->setObjectName(QStringLiteral("cxComboBoxPREZZO"));
  price_->addItems(logic_.PriceLabels());
  // Prices count from 1 and combo rows from 0, so price 1 is row 0; the handler below adds the 1
  // back. The row is set before that handler is connected, so opening the dialog does not call
  // SetPrice.
  price_->setCurrentIndex(logic_.Price() - 1);
  price_->setMinimumWidth(260);
  pricesLayout->addWidget(price_);
  pricesLayout->addStretch();
  layout->addWidget(prices);

  categoriesModel_ = new DatasetTableModel(&logic_.Categories(), this);
  categoriesModel_->SetColumns({{QStringLiteral("SIGLA"), QStringLiteral("SIGLA"), QStringLiteral("Codice intervento")},
                                {QStringLiteral("DESCRIZIONE"), QStringLiteral("DESCRIZIONE"),
                                 QStringLiteral("Tipologia intervento")},
                                {QStringLiteral("IMPORTOPREVENTIVO"), QStringLiteral("IMPORTOPREVENTIVO"),
                                 QStringLiteral("Importo")}});
  categories_ = ReadOnlyGrid("cxGridCATEGORIEDBTableView1", categoriesModel_, this);
  categories_->setSelectionMode(QAbstractItemView::SingleSelection);
  categories_->setColumnWidth(0, 120);
  categories_->setColumnWidth(1, 560);
  categories_->setColumnWidth(2, 130);
  // A child of the viewport, so it lies over the cells without taking part in a layout; hence the
  // fixed geometry below. Refresh shows it only while OkEnabled is false.
  empty_ = new QLabel(QString::fromUtf8(kPf5NoCategory), categories_->viewport());
  empty_->setObjectName(QStringLiteral("EmptyText"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("color: gray;"));
  empty_->setGeometry(0, 0, 820, 40);
  layout->addWidget(categories_, 2);

  othersGroup_ = new QGroupBox(QStringLiteral("Altre voci non connesse a detrazioni fiscali"), this);
  othersGroup_->setObjectName(QStringLiteral("dxLayoutGroupALTREVOCI"));
  auto* othersLayout = new QVBoxLayout(othersGroup_);
  auto* explanation = new QLabel(
      QStringLiteral("Le seguenti voci di computo non sono state assegnate ad interventi connessi a detrazioni "
                     "fiscali.\nE' possibile ripartirne l'importo su uno o più interventi attraverso le funzioni "
                     "disponibili nel popup menu associato al tasto destro del mouse."),
      othersGroup_);
  explanation->setWordWrap(true);
  othersLayout->addWidget(explanation);
  othersModel_ = new DatasetTableModel(&logic_.OtherItems(), this);
  othersModel_->SetColumns(
      {{QStringLiteral("DESCRIZIONE"), QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
       {QStringLiteral("RIPARTIZIONE"), QStringLiteral("RIPARTIZIONE"),
        QStringLiteral("Ripartizione tra gli interventi")},
       {QStringLiteral("IMPORTOPREVENTIVO"), QStringLiteral("IMPORTOPREVENTIVO"), QStringLiteral("Importo")}});
  // The grid may still ask for texts while the dialog is being destroyed: the
  // rule holds the logic (which outlives the dialog), not the dialog.
  othersModel_->SetCellText(QStringLiteral("RIPARTIZIONE"),
                            [&Logic = logic_](corvane::TDataSet& Record, const QString&) {
                              return Logic.AllocationText(
                                  QString::fromStdString(Record.FieldByName("RIPARTIZIONE")->AsString()));
                            });
  others_ = ReadOnlyGrid("cxGridALTREVOCIDBTableView1", othersModel_, othersGroup_);
  others_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  others_->setColumnWidth(0, 400);
  others_->setColumnWidth(1, 280);
  others_->setColumnWidth(2, 110);
  others_->setContextMenuPolicy(Qt::ActionsContextMenu);
  MenuItemASSEGNA = new QAction(QStringLiteral("Assegna ripartizione agli interventi selezionati ..."), others_);
  MenuItemELIMINA = new QAction(QStringLiteral("Elimina ripartizione agli interventi selezionati"), others_);
  MenuItemSELEZIONATUTTO = new QAction(QStringLiteral("Seleziona tutto"), others_);
  MenuItemDESELEZIONATUTTO = new QAction(QStringLiteral("Deseleziona tutto"), others_);
  for (QAction* action : {MenuItemASSEGNA, MenuItemELIMINA, MenuItemSELEZIONATUTTO, MenuItemDESELEZIONATUTTO})
    others_->addAction(action);
  othersLayout->addWidget(others_);
  layout->addWidget(othersGroup_, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cxButtonOK = new QPushButton(QStringLiteral("OK"), this);
  cxButtonOK->setObjectName(QStringLiteral("cxButtonOK"));
  cxButtonANNULLA = new QPushButton(QStringLiteral("Annulla"), this);
  cxButtonANNULLA->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(cxButtonOK);
  buttons->addWidget(cxButtonANNULLA);
  layout->addLayout(buttons);

  connect(price_, &QComboBox::currentIndexChanged, this, [this](int Index) {
    RunShowingError(services_, [&] { logic_.SetPrice(Index + 1); });
    Refresh();
  });
  connect(MenuItemASSEGNA, &QAction::triggered, this, [this] {
    // The ids are taken before the logic is called, because SelectedItems moves the current record
    // of a table that belongs to the logic.
    const std::vector<int64_t> items = SelectedItems();
    RunShowingError(services_, [&] {
      logic_.AssignAllocation(items, [this](QString& Allocation, const QString* Description, const QString& Filter) {
        return AskAllocationOfItems(context_, services_, Allocation, Description, Filter, this);
      });
    });
    othersModel_->Reload();
  });
  connect(MenuItemELIMINA, &QAction::triggered, this, [this] {
    const std::vector<int64_t> items = SelectedItems();
    RunShowingError(services_, [&] { logic_.ClearAllocation(items); });
    othersModel_->Reload();
  });
  connect(MenuItemSELEZIONATUTTO, &QAction::triggered, others_, &QTableView::selectAll);
  connect(MenuItemDESELEZIONATUTTO, &QAction::triggered, others_, &QTableView::clearSelection);
  connect(cxButtonOK, &QPushButton::clicked, this, [this] {
    RunShowingError(services_, [&] { logic_.Import(); });
    accept();
  });
  connect(cxButtonANNULLA, &QPushButton::clicked, this, &QDialog::reject);
  // Comes last because it touches the models, the OK button, the empty text and the group, which
  // must exist by now.
  Refresh();
}

// Runs at the end of the constructor and after a price change. Both models are reloaded first,
// because the row heights at the end are worked out from the new rows; the cells wrap their text,
// so heights can differ from row to row.
void TImportPF5FORM::Refresh() {
  categoriesModel_->Reload();
  othersModel_->Reload();
  const bool any = logic_.OkEnabled();
  cxButtonOK->setEnabled(any);
  empty_->setVisible(!any);
  othersGroup_->setVisible(logic_.OtherItemsVisible());
  for (int row = 0; row < othersModel_->rowCount(); ++row) others_->resizeRowToContents(row);
}

// Turns the grid selection into record ids. It is const for the form, yet it leaves the logic's
// table on the last row visited.
std::vector<int64_t> TImportPF5FORM::SelectedItems() const {
  // selectedIndexes gives one index per cell, so a selected row turns up once for each visible
  // column. The set drops the repeats and sorts: cells of rows 3, 3, 3, 1, 1, 1 give 1, 3, and the
  // ids follow that order.
  std::set<int> rows;
  for (const QModelIndex& index : others_->selectionModel()->selectedIndexes()) rows.insert(index.row());
  // With nothing selected the current row stands in, so a menu command can still act on one item.
  // A negative CurrentRow adds nothing, and the result is then empty.
  if (rows.empty() && othersModel_->CurrentRow() >= 0) rows.insert(othersModel_->CurrentRow());
  std::vector<int64_t> ids;
  corvane::TCorvaneTable& table = logic_.OtherItems();
  for (int row : rows) {
    // The field is read from the current record, so the table has to be moved to the row first.
    othersModel_->GoToRow(row);
    ids.push_back(table.FieldByName("IDVOCE")->AsLargeInt());
  }
  return ids;
}

void ImportPF5Document(AppContext& Context, IAppServices& Services, IDossierWindow& Window, int nTipo,
                       QWidget* Parent) {
  // Declared before the form and so destroyed after it; the form and the text rule of its grid
  // hold references to it. A failed Prepare returns before a window is made.
  Pf5ImportLogic logic(Context, Services, Window.Document(), nTipo);
  if (!logic.Prepare()) return;
  TImportPF5FORM form(Context, Services, logic, Parent);
  form.exec();
}

}  // namespace arv
