/*
 * Builds the unit search dialog and runs it. Each keystroke in a box copies all three texts into
 * the logic and asks it whether OK may be pressed, so the logic is current before a click. OK
 * closes the dialog only when the logic finds a unit; FindUnit then reads the outcome from the
 * logic, not from the dialog's result code.
 */
#include "app/dossier/ricerca_immobile_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace arv {

TRicercaImmobileForm::TRicercaImmobileForm(RicercaImmobileLogic& Logic, QWidget* Parent)
    : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("RicercaImmobileForm"));
  setWindowTitle(QStringLiteral("Ricerca immobile"));
  auto* layout = new QFormLayout(this);
  const auto box = [&](const char* Name, const char* Caption) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(Name));
    layout->addRow(QString::fromUtf8(Caption), edit);
    // The handler reads all three boxes and the OK button through members, so none of them may
    // receive text before the constructor has set every one. The boxes start empty, matching the
    // disabled OK.
    connect(edit, &QLineEdit::textChanged, this, [this] {
      logic_.Foglio = cxTextEditFOGLIO->text();
      logic_.Numero = cxTextEditNUMERO->text();
      logic_.Sub = cxTextEditSUB->text();
      cxButtonOK->setEnabled(logic_.OkEnabled());
    });
    return edit;
  };
  cxButtonOK = new QPushButton(QStringLiteral("OK"), this);
  cxButtonOK->setObjectName(QStringLiteral("cxButtonOK"));
  cxButtonOK->setEnabled(false);
  cxButtonANNULLA = new QPushButton(QStringLiteral("Annulla"), this);
  cxButtonANNULLA->setObjectName(QStringLiteral("cxButtonANNULLA"));
  cxTextEditFOGLIO = box("cxTextEditFOGLIO", "Foglio:");
  cxTextEditNUMERO = box("cxTextEditNUMERO", "Numero:");
  cxTextEditSUB = box("cxTextEditSUB", "Sub:");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(cxButtonOK);
  buttons->addWidget(cxButtonANNULLA);
  layout->addRow(buttons);
  connect(cxButtonOK, &QPushButton::clicked, this, [this] {
    // A failed search leaves the dialog open with its texts, ready for another try.
    if (logic_.Ok()) accept();
  });
  connect(cxButtonANNULLA, &QPushButton::clicked, this, &QDialog::reject);
}

bool FindUnit(IAppServices& Services, corvane::TCorvaneDataSet& Units, QWidget* Parent) {
  RicercaImmobileLogic logic(Services, Units);
  TRicercaImmobileForm form(logic, Parent);
  form.exec();
  return logic.lResult;
}

}  // namespace arv
