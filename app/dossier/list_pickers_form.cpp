/*
 * Shows the two list pickers as modal dialogs with a shared layout. The forms fill their widgets
 * from a logic object, and the buttons write the user's choice back to it before the dialog
 * closes. The two functions at the end create logic and form for one run and read the answer from
 * the logic once exec returns.
 */
#include "app/dossier/list_pickers_form.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace arv {

namespace {

// The list above "OK" and "Annulla".
QListWidget* BuildPicker(QDialog& Dialog, const QString& Caption, const char* ListName, QPushButton*& Ok,
                         QPushButton*& Cancel) {
  Dialog.setWindowTitle(Caption.isEmpty() ? QLatin1String(kSelectionCaption) : Caption);
  Dialog.resize(360, 320);
  auto* layout = new QVBoxLayout(&Dialog);
  auto* list = new QListWidget(&Dialog);
  list->setObjectName(QLatin1String(ListName));
  layout->addWidget(list, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  Ok = new QPushButton(QStringLiteral("OK"), &Dialog);
  Ok->setObjectName(QStringLiteral("cxButtonOK"));
  Ok->setDefault(true);
  Cancel = new QPushButton(QStringLiteral("Annulla"), &Dialog);
  Cancel->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  layout->addLayout(buttons);
  return list;
}

}  // namespace

TStringListSelectionForm::TStringListSelectionForm(StringListSelectionLogic& Logic, const QString& Caption,
                                                   QWidget* Parent)
    : QDialog(Parent), logic_(Logic) {
  list_ = BuildPicker(*this, Caption, "cxListBox1", ok_, cancel_);
  // Must run before the list is filled: it sets Selected to 0, or to -1 for no items, and that
  // becomes the current row below.
  logic_.FormShow();
  list_->addItems(logic_.Items);
  list_->setCurrentRow(logic_.Selected);
  const auto choose = [this] {
    // With an empty list currentRow is -1, so confirming gives the same index as cancelling.
    logic_.Selected = list_->currentRow();
    logic_.Ok();
    accept();
  };
  connect(ok_, &QPushButton::clicked, this, choose);
  connect(list_, &QListWidget::itemDoubleClicked, this, choose);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    logic_.Annulla();
    reject();
  });
}

TStringListMultiSelectionForm::TStringListMultiSelectionForm(StringListMultiSelectionLogic& Logic,
                                                             const QString& Caption, QWidget* Parent)
    : QDialog(Parent), logic_(Logic) {
  list_ = BuildPicker(*this, Caption, "cxCheckListBox1", ok_, cancel_);
  for (const StringListMultiSelectionLogic::Item& item : logic_.Items) {
    auto* row = new QListWidgetItem(item.Text, list_);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
  }
  connect(ok_, &QPushButton::clicked, this, [this] {
    // Rows were added in the order of Items, so row i belongs to Items[i]; sorting the widget
    // would break this match.
    for (int i = 0; i < list_->count(); ++i) logic_.Items[size_t(i)].Checked = list_->item(i)->checkState() == Qt::Checked;
    logic_.Ok();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    logic_.Annulla();
    reject();
  });
}

int SelectFromList(const QStringList& Items, const QString& Caption, QWidget* Parent) {
  StringListSelectionLogic logic(Items);
  TStringListSelectionForm form(logic, Caption, Parent);
  // Esc or the window's close button rejects the dialog without running the cancel button's
  // handler, so the cancel is repeated here; a second Annulla changes nothing.
  if (form.exec() != QDialog::Accepted) logic.Annulla();
  return logic.nSelezione;
}

bool SelectManyFromList(QStringList& Values, bool ResultTag, const QString& Caption, QWidget* Parent) {
  StringListMultiSelectionLogic logic(Values, ResultTag);
  TStringListMultiSelectionForm form(logic, Caption, Parent);
  // Any cancel leaves Values empty, so a caller that still needs the old lines must keep a copy.
  if (form.exec() != QDialog::Accepted && logic.lResult == false) logic.Annulla();
  return logic.lResult;
}

}  // namespace arv
