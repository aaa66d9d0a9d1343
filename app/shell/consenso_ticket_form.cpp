/*
 * Builds the modal consent dialog from the declarations held by the logic object and hands each
 * user action back to it: a toggle stores one flag, and OK asks whether the dialog may close. The
 * answer travels through lResult and not through the dialog's own result code. Only a successful
 * OK makes it true.
 */
#include "app/shell/consenso_ticket_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace arv {

TConsensoTicketForm::TConsensoTicketForm(IAppServices& Services, bool TeamViewer, QWidget* Parent)
    : QDialog(Parent), logic_(Services, TeamViewer) {
  setObjectName(QStringLiteral("ConsensoTicketForm"));
  setWindowTitle(QStringLiteral("Consenso al trattamento dati"));
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < logic_.Declarations().size(); ++i) {
    // A check box does not wrap: the box and a wrapping label side by side.
    auto* row = new QHBoxLayout;
    auto* box = new QCheckBox(this);
    auto* text = new QLabel(logic_.Declarations()[i], this);
    text->setWordWrap(true);
    text->setBuddy(box);
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    layout->addLayout(row);
    // The index is captured by value, so each box keeps writing its own flag after the loop has
    // ended. Boxes, labels and flags share the order of Declarations().
    connect(box, &QCheckBox::toggled, this, [this, i](bool On) { logic_.SetChecked(i, On); });
    boxes_ << box;
  }
  auto* condizioni = new QPushButton(QStringLiteral("Visualizza condizioni"), this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
  ok->setDefault(true);
  connect(condizioni, &QPushButton::clicked, this, [this] { logic_.btnVisualizzaCondizioniClick(); });
  connect(ok, &QPushButton::clicked, this, [this] {
    // A refusal leaves the dialog open with its ticks as they were.
    if (logic_.btnOKClick()) accept();
  });
  connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(condizioni);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(annulla);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(560, TeamViewer ? 330 : 260);
}

bool ShowTicketConsent(IAppServices& Services, bool RemoteSupport, QWidget* Parent) {
  TConsensoTicketForm form(Services, RemoteSupport, Parent);
  form.exec();
  // Annulla and Esc never reach btnOKClick, so lResult is still false here.
  return form.Logic().lResult;
}

}  // namespace arv
