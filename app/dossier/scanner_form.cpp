/*
 * Lets the user pick one scanner source from a list. The combo box keeps the order of the given
 * names, so its index is directly the index into Sources. ChooseScannerSource runs the dialog and
 * turns its result into that index, or -1 when it was not confirmed.
 */
#include "app/dossier/scanner_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace arv {

TScannerForm::TScannerForm(const QStringList& Sources, QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("ScannerForm"));
  setWindowTitle(QStringLiteral("Scansione documenti"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Selezione dispositivo:"), this);
  source_ = new QComboBox(this);
  source_->setObjectName(QStringLiteral("cxComboBoxSOURCE"));
  source_->addItems(Sources);
  // With no sources nothing is selected, and even OK then yields -1.
  source_->setCurrentIndex(Sources.isEmpty() ? -1 : 0);
  // Keeps room for about 32 characters, so the width does not hang on short device names.
  source_->setMinimumContentsLength(32);
  label->setBuddy(source_);
  layout->addWidget(label);
  layout->addWidget(source_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cxButtonOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Annulla"), this);
  cancel->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Depends on the dialog's result, so it is meaningful only after exec; before that it gives -1
// although the first source is selected.
int TScannerForm::ChosenIndex() const { return result() == QDialog::Accepted ? source_->currentIndex() : -1; }

int ChooseScannerSource(QWidget* Parent, const QStringList& Sources) {
  TScannerForm form(Sources, Parent);
  form.exec();
  return form.ChosenIndex();
}

}  // namespace arv
