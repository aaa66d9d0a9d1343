/*
 * Builds the municipalities dialog and wires it to its logic object, which owns the model and the
 * selection the grid displays. Typing in the search box and choosing a popup item call the logic
 * through Guarded, so that work runs inside RunShowingErrors. Closing the dialog also goes through
 * the logic before the base class ends it.
 */
#include "app/shell/comuni_table_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include "app/shell/show_errors.h"

namespace arv {

TTabellaComuniForm::TTabellaComuniForm(AppContext& Context, IAppServices& Services, QWidget* Parent)
    : QDialog(Parent), services_(Services), logic_(std::make_unique<TabellaComuniLogic>(Context, Services)) {
  setObjectName(QStringLiteral("TabellaComuniForm"));
  setWindowTitle(QStringLiteral("Tabella comuni"));
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("cxTextEditRICERCA"));
  connect(search_, &QLineEdit::textChanged, this,
          [this](const QString& Text) { Guarded([&] { logic_->SearchChanged(Text); }); });
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(new QLabel(QStringLiteral("Ricerca:"), this));
  searchRow->addWidget(search_, 1);

  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("cxGridCOMUNIDBTableView1"));
  grid_->setModel(&logic_->Model());
  // Has to follow setModel, which installs a new selection model of its own and would replace this
  // one.
  grid_->setSelectionModel(&logic_->Selection());
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSortingEnabled(false);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  for (int c = 0; c < logic_->Model().columnCount(); ++c) {
    const int width = logic_->Model().ColumnWidth(c);
    // Width 0 marks a column that is not in the logic's column list, such as SOPPRESSO.
    if (width == 0)
      grid_->setColumnHidden(c, true);
    else
      grid_->setColumnWidth(c, width);
  }
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(grid_);
  connect(menu->addAction(QStringLiteral("Appendi nuovo comune")), &QAction::triggered, this,
          [this] { Guarded([this] { logic_->AppendComune(); }); });
  connect(menu->addAction(QStringLiteral("Elimina comune")), &QAction::triggered, this,
          [this] { Guarded([this] { logic_->DeleteComune(); }); });
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& At) { menu->popup(grid_->viewport()->mapToGlobal(At)); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow);
  layout->addWidget(grid_, 1);
  resize(480, 560);
}

TTabellaComuniForm::~TTabellaComuniForm() {
  // As a child widget the grid would otherwise live until the base destructor, after logic_ has
  // destroyed the model and selection it uses.
  delete grid_;
  grid_ = nullptr;
}

void TTabellaComuniForm::Guarded(const std::function<void()>& Run) { RunShowingErrors(services_, Run); }

void TTabellaComuniForm::done(int Result) {
  // Accepting, rejecting and the window's close button all end in done, so a pending edit is
  // posted whichever way the dialog closes.
  Guarded([this] { logic_->FormClose(); });
  QDialog::done(Result);
}

}  // namespace arv
