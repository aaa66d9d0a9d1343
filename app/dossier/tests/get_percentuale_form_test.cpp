// TGetPercentualeForm offscreen: its caption and controls, what typing
// leaves in the spin edit, "Si" and "No".
#include "app/dossier/get_percentuale_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace arv {
namespace {

TEST(GetPercentualeForm, CaptionControlsAndQuestion) {
  TGetPercentualeForm form;
  form.SetWords(QStringLiteral("del S.A.L. n. 2"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Richiesta dati"));
  EXPECT_EQ(form.dxLayoutLabeledItemDOMANDA->text(),
            QStringLiteral("Sovrascrivere gli importi attuali con gli importi del S.A.L. n. 2?"));
  EXPECT_DOUBLE_EQ(form.cxSpinEditPERC->minimum(), 0.01);
  EXPECT_DOUBLE_EQ(form.cxSpinEditPERC->maximum(), 100);
  EXPECT_DOUBLE_EQ(form.cxSpinEditPERC->value(), 100);
  EXPECT_EQ(form.cxSpinEditPERC->decimals(), 2);
  EXPECT_EQ(form.cxSpinEditPERC->buttonSymbols(), QAbstractSpinBox::NoButtons);
  EXPECT_TRUE(form.cxButtonSI->isDefault());
  EXPECT_EQ(form.cxButtonSI->text(), QStringLiteral("Si"));
  EXPECT_EQ(form.cxButtonNO->text(), QStringLiteral("No"));
  EXPECT_DOUBLE_EQ(form.nResult, 0);
  if (const QString folder = qEnvironmentVariable("ARV_GRAB_DIR"); !folder.isEmpty())
    form.grab().save(folder + QStringLiteral("/get_percentuale.png"));
}

// Typed into the spin edit, then "Si": the result.
TEST(GetPercentualeForm, TypedValuesAreKeptInRange) {
  // Typed goes in as text and Result is the number that "Si" must leave in nResult. "150" lies
  // above the maximum and comes out as 100, "0" lies below the minimum and comes out as 0.01, and
  // "12,5" shows that the comma is read as the decimal separator.
  const struct {
    const char* Typed;
    double Result;
  } cases[] = {{"150", 100}, {"0", 0.01}, {"40", 40}, {"12,5", 12.5}, {"100", 100}};
  for (const auto& c : cases) {
    TGetPercentualeForm form;
    form.SetWords(QStringLiteral("di progetto"));
    form.show();
    QLineEdit* edit = form.cxSpinEditPERC->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The edit already shows a value, so it is selected for the typed keys to replace it instead
    // of being inserted beside it.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
    QTest::mouseClick(form.cxButtonSI, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(form.nResult, c.Result) << c.Typed;
    EXPECT_EQ(form.result(), QDialog::Accepted) << c.Typed;
  }
}

// Sets 40 in the dialog about to open and presses Button ("Si" or "No").
void AnswerWith(QPushButton* TGetPercentualeForm::*Button) {
  // AskPercentage returns only once the dialog is answered, so the press has to be queued before
  // the call. The timer fires when the dialog's own event loop runs. Button is captured by value
  // because AnswerWith has returned by then.
  QTimer::singleShot(0, [Button] {
    // The dialog is created inside AskPercentage, so it is looked up among the top-level widgets;
    // only a visible one is answered.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TGetPercentualeForm*>(w); form && form->isVisible()) {
        form->cxSpinEditPERC->setValue(40);
        (form->*Button)->click();
      }
  });
}

// Both answers start from 40 in the spin edit, so the 0 comes from the "No" button and not from
// the value. A confirmed percentage cannot be 0, since the minimum is 0.01.
TEST(GetPercentualeForm, NoAnswersZero) {
  AnswerWith(&TGetPercentualeForm::cxButtonNO);
  EXPECT_DOUBLE_EQ(AskPercentage(QStringLiteral("del S.A.L. n. 1")), 0);
  AnswerWith(&TGetPercentualeForm::cxButtonSI);
  EXPECT_DOUBLE_EQ(AskPercentage(QStringLiteral("del S.A.L. n. 1")), 40);
}

}  // namespace
}  // namespace arv
