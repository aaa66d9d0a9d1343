/*
 * Fills a two-column tree once, in the constructor, so the dialog shows the machine's facts as
 * they were when it opened. A double click leads to CopyValue, which reads the value back from the
 * tree's second column and not from the entries. ShowSystemInfo keeps the dialog on the stack for
 * the length of its modal loop.
 */
#include "app/shell/info_sistema_form.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace arv {

TInfoSistemaForm::TInfoSistemaForm(const AppContext& Context, IAppServices& Services, QWidget* Parent)
    : QDialog(Parent), osVersion_(GetOSVersionName()) {
  setObjectName(QStringLiteral("InfoSistemaForm"));
  setWindowTitle(QStringLiteral("Informazioni di sistema"));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ListView1"));
  list_->setColumnCount(2);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Without this the second column would take all the spare width and the 300 pixels set below
  // would not hold.
  list_->header()->setStretchLastSection(false);
  list_->setColumnWidth(0, 180);
  list_->setColumnWidth(1, 300);
  for (const SystemInfoEntry& e : SystemInfoEntries(Services.GetSystemFacts(), Context)) {
    auto* item = new QTreeWidgetItem(list_, QStringList{e.Label, e.Value});
    // A row with no flags lacks ItemIsEnabled, the flag CopyValue tests, and can't be selected
    // either.
    if (e.Separator) item->setFlags(Qt::NoItemFlags);
    item->setToolTip(0, e.Label);
    item->setToolTip(1, e.Value);
  }
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item) { CopyValue(Item); });

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* chiudi = buttons->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::RejectRole);
  chiudi->setObjectName(QStringLiteral("btnChiudi"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(510, 470);
}

void TInfoSistemaForm::CopyValue(QTreeWidgetItem* Item) {
  // The focused row's value, whichever column was clicked.
  QTreeWidgetItem* focused = list_->currentItem() ? list_->currentItem() : Item;
  // Null when the tree has no current row and the caller passed none; in that case, and on a
  // disabled row, the clipboard keeps its old content.
  if (focused == nullptr || !(focused->flags() & Qt::ItemIsEnabled)) return;
  QGuiApplication::clipboard()->setText(focused->text(1));
}

void ShowSystemInfo(const AppContext& Context, IAppServices& Services, QWidget* Parent) {
  TInfoSistemaForm form(Context, Services, Parent);
  form.exec();
}

}  // namespace arv
