/*
 * Builds the composition dialog from the state of a ComposeBaseTextLogic and passes the user's
 * choices back to it. Ticks go to the logic at once and are then redrawn from it, while the date
 * is handed over only when "Stampa" is clicked. The logic therefore stays the one source of what
 * is checked, and the list merely mirrors it.
 */
#include "app/documents/basetexts/compose_base_text_form.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace arv {

TComponiTestiBaseForm::TComponiTestiBaseForm(ComposeBaseTextLogic& Logic, QWidget* Parent)
    : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ComponiTestiBaseForm"));
  setWindowTitle(QFileInfo(logic_.cFileName).completeBaseName());
  // Has to run before the widgets are built: the date, caption, visibility, subjects and button
  // state read below are all set by it.
  logic_.FormShow();

  auto* layout = new QVBoxLayout(this);
  auto* dateRow = new QFormLayout;
  date_ = new QDateEdit(logic_.PrintDate, this);
  date_->setObjectName(QStringLiteral("cxDateEditDATASTAMPA"));
  date_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  date_->setCalendarPopup(true);
  dateRow->addRow(QStringLiteral("Data stampa:"), date_);
  layout->addLayout(dateRow);

  group_ = new QGroupBox(logic_.GroupCaption, this);
  group_->setObjectName(QStringLiteral("dxLayoutControlTESTIBASEGroupSOGGETTI"));
  auto* groupLayout = new QVBoxLayout(group_);
  list_ = new QListWidget(group_);
  list_->setObjectName(QStringLiteral("cxCheckListBoxSOGGETTI"));
  groupLayout->addWidget(list_);
  layout->addWidget(group_);
  group_->setVisible(logic_.GroupVisible);
  // Rows are added in the order of Subjects, because ShowChecks and the click handler use the row
  // number as the index into it.
  for (const SubjectItem& subject : logic_.Subjects) {
    auto* item = new QListWidgetItem(subject.Text, list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  }
  ShowChecks();
  connect(list_, &QListWidget::itemChanged, this, &TComponiTestiBaseForm::cxCheckListBoxSOGGETTIClickCheck);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  stampa_ = new QPushButton(QStringLiteral("Stampa"), this);
  stampa_->setObjectName(QStringLiteral("cxButtonSTAMPA"));
  stampa_->setEnabled(logic_.PrintEnabled);
  annulla_ = new QPushButton(QStringLiteral("Annulla"), this);
  annulla_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(stampa_);
  buttons->addWidget(annulla_);
  layout->addLayout(buttons);
  connect(stampa_, &QPushButton::clicked, this, &TComponiTestiBaseForm::cxButtonSTAMPAClick);
  connect(annulla_, &QPushButton::clicked, this, &QDialog::reject);
  resize(460, logic_.GroupVisible ? 320 : 120);
}

// setCheckState emits itemChanged synchronously. Without filling_, unticking row 0 after the user
// ticks row 2 would re-enter the handler in the middle of the redraw.
void TComponiTestiBaseForm::ShowChecks() {
  filling_ = true;
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setCheckState(logic_.Subjects[i].Checked ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
}

void TComponiTestiBaseForm::cxCheckListBoxSOGGETTIClickCheck(QListWidgetItem* Item) {
  if (filling_) return;
  logic_.SetChecked(list_->row(Item), Item->checkState() == Qt::Checked);
  ShowChecks();
}

void TComponiTestiBaseForm::cxButtonSTAMPAClick() {
  logic_.PrintDate = date_->date();
  // A false answer means no subject is chosen, so the dialog stays open for another try.
  if (!logic_.Print()) return;
  stampa_->setEnabled(logic_.PrintEnabled);
  accept();
}

QString ComposeBaseText(IAppServices& Services, PraticaDocument& Window, const QString& SystemPath,
                        const QString& FileName, QWidget* Parent) {
  // The logic is declared before the form, which keeps a reference to it, so it is destroyed after
  // it. cFileName must be set before the form is built, since the constructor derives title and
  // rules from it.
  ComposeBaseTextLogic logic(Services, Window, SystemPath);
  logic.cFileName = FileName;
  TComponiTestiBaseForm form(logic, Parent);
  return form.exec() == QDialog::Accepted ? logic.cFileName : QString();
}

}  // namespace arv
