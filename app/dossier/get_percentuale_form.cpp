/*
 * Builds a small modal dialog in code and turns the user's answer into a plain number.
 * AskPercentage creates the form on the stack, sets the question, runs it and reads nResult once
 * exec returns. The "Si" handler is what stores a percentage, so leaving the dialog another way
 * gives back the 0 that SetWords put there. PercentageSpinBox lets the user type an out-of-range
 * number, and ClampPercentage brings it into range when the text is read.
 */
#include "app/dossier/get_percentuale_form.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "app/dossier/stage_amounts_logic.h"

namespace arv {

namespace {

// Takes any number typed and keeps it within the range when it is read, so
// that 150 gives 100 and 0 gives 0,01.
class PercentageSpinBox : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;
  // An Invalid verdict makes the editor refuse the keystroke. Any text that parses as a number is
  // therefore raised to Intermediate, which lets 150 stand until fixup runs; text that does not
  // parse keeps the base verdict.
  QValidator::State validate(QString& Text, int& Pos) const override {
    const QValidator::State state = QDoubleSpinBox::validate(Text, Pos);
    if (state != QValidator::Invalid) return state;
    bool ok = false;
    locale().toDouble(Text.trimmed(), &ok);
    return ok ? QValidator::Intermediate : state;
  }
  // Qt calls this when editing ends on text that is not Acceptable. It parses exactly as validate
  // does, so what was let through there can be corrected here.
  void fixup(QString& Text) const override {
    bool ok = false;
    const double typed = locale().toDouble(Text.trimmed(), &ok);
    if (ok) Text = textFromValue(ClampPercentage(typed));
    else QDoubleSpinBox::fixup(Text);
  }
};

}  // namespace

TGetPercentualeForm::TGetPercentualeForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("GetPercentualeForm"));
  setWindowTitle(QStringLiteral("Richiesta dati"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  dxLayoutLabeledItemDOMANDA = new QLabel(QStringLiteral("Sovrascrivere gli importi attuali con gli importi"), this);
  dxLayoutLabeledItemDOMANDA->setObjectName(QStringLiteral("dxLayoutLabeledItemDOMANDA"));
  cxSpinEditPERC = new PercentageSpinBox(this);
  cxSpinEditPERC->setObjectName(QStringLiteral("cxSpinEditPERC"));
  // validate and fixup parse with this locale, so the comma is the decimal sign whatever the
  // system settings are.
  cxSpinEditPERC->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
  cxSpinEditPERC->setDecimals(2);
  cxSpinEditPERC->setRange(0.01, 100);
  cxSpinEditPERC->setValue(100);
  cxSpinEditPERC->setButtonSymbols(QAbstractSpinBox::NoButtons);
  cxSpinEditPERC->setAlignment(Qt::AlignRight);
  cxButtonSI = new QPushButton(QStringLiteral("Si"), this);
  cxButtonSI->setObjectName(QStringLiteral("cxButtonSI"));
  cxButtonSI->setDefault(true);
  cxButtonNO = new QPushButton(QStringLiteral("No"), this);
  cxButtonNO->setObjectName(QStringLiteral("cxButtonNO"));

  auto* percentage = new QHBoxLayout;
  percentage->addWidget(new QLabel(QStringLiteral("Percentuale lavori da prelevare:"), this));
  percentage->addWidget(cxSpinEditPERC);
  percentage->addWidget(new QLabel(QStringLiteral("%"), this));
  percentage->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cxButtonSI);
  buttons->addWidget(cxButtonNO);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dxLayoutLabeledItemDOMANDA);
  layout->addLayout(percentage);
  layout->addLayout(buttons);

  connect(cxButtonSI, &QPushButton::clicked, this, [this] {
    // Commits text still being edited, for instance when Enter presses the default button; without
    // it value() could be the number from before the typing.
    cxSpinEditPERC->interpretText();
    nResult = ClampPercentage(cxSpinEditPERC->value());
    accept();
  });
  connect(cxButtonNO, &QPushButton::clicked, this, &QDialog::reject);
}

void TGetPercentualeForm::SetWords(const QString& Words) {
  nResult = 0;
  dxLayoutLabeledItemDOMANDA->setText(PercentageQuestion(Words));
}

double AskPercentage(const QString& Words, QWidget* Owner) {
  TGetPercentualeForm form(Owner);
  form.SetWords(Words);
  form.exec();
  return form.nResult;
}

}  // namespace arv
