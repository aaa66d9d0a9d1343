/*
 * Shows the logic's current table in an editable grid and keeps the two in step. The open button
 * goes to the logic, which calls OnTableChanged after a successful open; TableChanged then moves
 * the model to the new table and renews title and column widths. The model only borrows the table,
 * so it must drop it before the logic closes it.
 */
#include "app/shell/db_browser_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/store/message_boxes.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/paged_dataset_table_model.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

TDBBrowserForm::TDBBrowserForm(AppContext& Context, IAppServices& Services, const QString& InitialDir,
                               corvane::TCorvaneSession* Session, QWidget* Parent)
    : QDialog(Parent), logic_(Context, Services, InitialDir, Session), services_(Services) {
  setObjectName(QStringLiteral("DBBrowserForm"));
  setWindowTitle(logic_.Caption());
  setWindowFlag(Qt::WindowMaximizeButtonHint);

  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
  // The model starts without a dataset, so the grid stays empty until the first table opens.
  model_ = new PagedDatasetTableModel(nullptr, this);
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  connect(model_, &PagedDatasetTableModel::EditFailed, this,
          [this](const QString& Message) { ShowError(services_, Message); });

  auto* apri = new QPushButton(QStringLiteral("Apri"), this);
  apri->setObjectName(QStringLiteral("btnApri"));
  auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
  chiudi->setObjectName(QStringLiteral("btnChiudi"));
  connect(apri, &QPushButton::clicked, this, [this] { logic_.btnApriClick(); });
  connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(apri);
  buttons->addStretch(1);
  buttons->addWidget(chiudi);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(grid_, 1);
  resize(900, 560);

  // Set once grid_ and model_ exist, because TableChanged uses both.
  logic_.OnTableChanged = [this] { TableChanged(); };
  host_ = new EventHandlerHost(Context, Services, this);
}

// Members are destroyed before the QWidget base deletes its children, so without this step logic_
// would close the table while model_ still pointed to it.
TDBBrowserForm::~TDBBrowserForm() {
  // The model lets the table go before the logic closes it.
  model_->SetDataSet(nullptr);
}

void TDBBrowserForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Qt sends a show event each time the window is shown again; the hooks and the starting folder
  // are set up on the first one only.
  if (shown_) return;
  shown_ = true;
  host_->HookSharedProcedures(this);
  logic_.FormShow();
}

void TDBBrowserForm::TableChanged() {
  model_->SetDataSet(logic_.Table());
  setWindowTitle(logic_.Caption());
  // Widths from the fields' sizes: measuring contents would read records.
  const int digit = grid_->fontMetrics().averageCharWidth();
  for (int c = 0; c < model_->columnCount(); ++c) {
    const corvane::TField* field = model_->FieldAt(c);
    // The wider of label and field size counts, with sizes capped at 40 and a size of 0 or less
    // taken as 10. With 7-pixel characters and a short label, size 100 gives 40 * 7 + 16 = 296
    // pixels and size 0 gives 86. A 50-character label would need 366 and is held at 320.
    const int chars = std::max<int>(int(field->DisplayLabel().size()), std::min(field->Size() > 0 ? field->Size() : 10, 40));
    grid_->setColumnWidth(c, std::clamp(chars * digit + 16, 60, 320));
  }
}

bool ShowTableBrowser(AppContext& Context, IAppServices& Services, const QString& InitialDir,
                      corvane::TCorvaneSession* Session, QWidget* Parent) {
  TDBBrowserForm form(Context, Services, InitialDir, Session, Parent);
  form.exec();
  return form.Logic().lResult;
}

}  // namespace arv
