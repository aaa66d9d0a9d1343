/*
 * Edits how one expense is divided over four categories of works. The constructor loads the shares
 * from the logic into the editors; from then on each change sends all four back, and the logic's
 * total drives the total box, the icon and the OK button. The expense row is handed to the logic
 * for writing only on OK. EditCategoryShares builds the logic from the row's stored text and
 * reports the logic's own result.
 */
#include "app/dossier/ripartizione_categorie_form.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/dataset/dataset.h"

namespace arv {

namespace {

// Labels and object names run in parallel: index c is also the index in Shares and the one passed
// to the logic's Share and SetShare, so a change of order must be made in all of them.
constexpr const char* kShareLabels[] = {"Opere edili:", "Opere impiantistiche termotecniche:",
                                        "Opere impiantistiche elettriche:", "Opere strutturali"};
constexpr const char* kShareNames[] = {"cxSpinEditEDI", "cxSpinEditTER", "cxSpinEditELE", "cxSpinEditSTR"};

// Makes a percentage box with two decimals, the Italian decimal comma and the range 0 to 100. The
// total uses it too and widens the range afterwards.
QDoubleSpinBox* ShareEditor(QWidget* Parent, const char* Name) {
  auto* edit = new QDoubleSpinBox(Parent);
  edit->setObjectName(QLatin1String(Name));
  edit->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
  edit->setDecimals(2);
  edit->setRange(0, 100);
  edit->setSuffix(QStringLiteral(" %"));
  edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
  edit->setAlignment(Qt::AlignRight);
  return edit;
}

}  // namespace

TRipartizioneCategorieForm::TRipartizioneCategorieForm(CategorySharesLogic& Logic, corvane::TDataSet& Expenses,
                                                       QWidget* Parent)
    : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("RipartizioneCategorieForm"));
  setWindowTitle(QStringLiteral("Ripartizione per categorie di opere"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Descrizione"), this));
  Description = new QPlainTextEdit(this);
  Description->setObjectName(QStringLiteral("cxMemoDESCRIZIONE"));
  Description->setReadOnly(true);
  Description->setPlainText(QString::fromStdString(Expenses.FieldByName("DESCRIZIONE")->AsString()));
  Description->setFixedHeight(60);
  // Sends the description's focus events through eventFilter, which passes the focus to the first
  // share.
  Description->installEventFilter(this);
  layout->addWidget(Description);

  auto* form = new QFormLayout();
  for (int c = 0; c < 4; ++c) {
    Shares[static_cast<size_t>(c)] = ShareEditor(this, kShareNames[c]);
    // Set before valueChanged is connected: SharesChanged reads all four editors, and the later
    // ones are still null during this loop.
    Shares[static_cast<size_t>(c)]->setValue(logic_.Share(c));
    form->addRow(QString::fromLatin1(kShareLabels[c]), Shares[static_cast<size_t>(c)]);
  }
  Total = ShareEditor(this, "cxSpinEditTOTALE");
  // Four shares of up to 100 can add up to 400. With the editor's usual limit of 100, shares of
  // 60, 60, 0 and 0 would show as 100 instead of 120 while OK stays disabled.
  Total->setRange(0, 400);
  Total->setReadOnly(true);
  Total->setFocusPolicy(Qt::NoFocus);
  auto* totalRow = new QHBoxLayout();
  TotalIcon = new QLabel(this);
  TotalIcon->setObjectName(QStringLiteral("dxLayoutItemTOTALEIcon"));
  totalRow->addWidget(TotalIcon);
  totalRow->addWidget(new QLabel(QStringLiteral("Totale:"), this));
  totalRow->addWidget(Total, 1);
  form->addRow(totalRow);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cxButtonOK = new QPushButton(QStringLiteral("OK"), this);
  cxButtonOK->setObjectName(QStringLiteral("cxButtonOK"));
  cxButtonOK->setDefault(true);
  cxButtonANNULLA = new QPushButton(QStringLiteral("Annulla"), this);
  cxButtonANNULLA->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(cxButtonOK);
  buttons->addWidget(cxButtonANNULLA);
  layout->addLayout(buttons);

  for (QDoubleSpinBox* share : Shares)
    connect(share, &QDoubleSpinBox::valueChanged, this, &TRipartizioneCategorieForm::SharesChanged);
  // The dialog closes only if the logic has set lResult; otherwise it stays open with the shares
  // as typed.
  connect(cxButtonOK, &QPushButton::clicked, this, [this, &Expenses] {
    logic_.Ok(Expenses);
    if (logic_.lResult) accept();
  });
  connect(cxButtonANNULLA, &QPushButton::clicked, this, &QDialog::reject);
  // Fills in the total, the icon and the OK state for the loaded shares, since no signal was
  // connected while they were set. It also passes the shares back to the logic as the boxes hold
  // them, rounded to two decimals.
  SharesChanged();
}

bool TRipartizioneCategorieForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Entering the description moves on to the first share.
  if (Watched == Description && Event->type() == QEvent::FocusIn) Shares[0]->setFocus();
  // The event still takes its normal course; the filter only adds the change of focus.
  return QDialog::eventFilter(Watched, Event);
}

// Copies all four shares, not just the changed one, so the logic's total and its OK rule rest on
// exactly what the boxes show.
void TRipartizioneCategorieForm::SharesChanged() {
  for (int c = 0; c < 4; ++c) logic_.SetShare(c, Shares[static_cast<size_t>(c)]->value());
  Total->setValue(logic_.Total());
  const bool ok = logic_.OkEnabled();
  cxButtonOK->setEnabled(ok);
  TotalIcon->setProperty("image", ok ? 1 : 0);
  TotalIcon->setPixmap(
      style()->standardIcon(ok ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxWarning).pixmap(16, 16));
}

bool EditCategoryShares(corvane::TDataSet& Expenses, QWidget* Parent) {
  // The logic works from a copy of the field's text, so Annulla has nothing to undo in the row.
  CategorySharesLogic logic(QString::fromStdString(Expenses.FieldByName("CATEGORIETARIFFARIO")->AsString()));
  TRipartizioneCategorieForm form(logic, Expenses, Parent);
  form.exec();
  return logic.lResult;
}

}  // namespace arv
