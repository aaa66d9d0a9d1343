// The real message boxes, shown modally on the offscreen platform and
// answered with keys from a timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/store/message_boxes.h"
#include "app/ui/qt_app_services.h"
#include "app/testing/modal_waiter.h"

namespace arv {
namespace {

// Sorting makes the result independent of the order in which buttons() lists them. The mnemonic
// sign stays in the text and sorts before letters, so "&No" and "&Si" come before "Annulla".
QStringList ButtonTexts(const QMessageBox& Box) {
  QStringList texts;
  for (QAbstractButton* b : Box.buttons()) texts << b->text();
  texts.sort();
  return texts;
}

TEST(QtMessageBox, YesNoWithNoAsDefaultAnswersFalseOnEnter) {
  QtAppServices services;
  QString caption, defaultText;
  QStringList buttons;
  OnModal<QMessageBox>([&](QMessageBox& box) {
    caption = box.windowTitle();
    buttons = ButtonTexts(box);
    // The texts are copied while the box is open, since the box may be gone when AskYesNo returns.
    // A box without a default button gives an empty string, which the comparison below then
    // reports.
    defaultText = box.defaultButton() ? box.defaultButton()->text() : QString();
    QTest::keyClick(&box, Qt::Key_Return);
  });
  EXPECT_FALSE(AskYesNo(services, QStringLiteral("Eliminare il dossier"), MsgDlgBtn::No));
  EXPECT_EQ(caption, QStringLiteral("Conferma"));
  EXPECT_EQ(buttons, (QStringList{"&No", "&Si"}));
  EXPECT_EQ(defaultText, QStringLiteral("&No"));
}

TEST(QtMessageBox, YesNoWithYesAsDefaultAnswersTrueOnEnter) {
  QtAppServices services;
  // Same key as in the test above with the other default: Enter must follow the default button
  // rather than a fixed answer.
  OnModal<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
  EXPECT_TRUE(AskYesNo(services, QStringLiteral("Continuare?"), MsgDlgBtn::Yes));
}

TEST(QtMessageBox, YesNoCancelClosedWithEscAnswersCancel) {
  QtAppServices services;
  QStringList buttons;
  OnModal<QMessageBox>([&](QMessageBox& box) {
    buttons = ButtonTexts(box);
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  // Yes is the default here, so a Cancel result shows that Esc does not fall through to the
  // default button.
  EXPECT_EQ(AskYesNoCancel(services, QStringLiteral("Salvare le modifiche"), MsgDlgBtn::Yes), ModalResult::Cancel);
  EXPECT_EQ(buttons, (QStringList{"&No", "&Si", "Annulla"}));
}

TEST(QtMessageBox, YesNoCancelClosedByTheWindowAnswersCancel) {
  QtAppServices services;
  // close() takes the path of the window's close button instead of a key press; it must end in the
  // same Cancel as Esc.
  OnModal<QMessageBox>([](QMessageBox& box) { box.close(); });
  EXPECT_EQ(AskYesNoCancel(services, QStringLiteral("Salvare"), MsgDlgBtn::Yes), ModalResult::Cancel);
}

TEST(QtMessageBox, ClickedButtonGivesItsResult) {
  QtAppServices services;
  OnModal<QMessageBox>([](QMessageBox& box) {
    // The button is found by its full text, mnemonic sign included. No is neither the default nor
    // the Esc answer of this box, so the result can only come from the click.
    for (QAbstractButton* b : box.buttons())
      if (b->text() == QStringLiteral("&No")) b->click();
  });
  EXPECT_EQ(AskYesNoCancel(services, QStringLiteral("Salvare"), MsgDlgBtn::Yes), ModalResult::No);
}

TEST(QtMessageBox, OkCancelWithCancelAsDefaultAnswersFalseOnEnter) {
  QtAppServices services;
  QStringList buttons;
  OnModal<QMessageBox>([&](QMessageBox& box) {
    buttons = ButtonTexts(box);
    QTest::keyClick(&box, Qt::Key_Return);
  });
  EXPECT_FALSE(AskOkCancel(services, QStringLiteral("Procedere"), MsgDlgBtn::Cancel));
  // The sorted list puts "Annulla" before "OK", whatever their order in the box.
  EXPECT_EQ(buttons, (QStringList{"Annulla", "OK"}));
}

TEST(QtMessageBox, InfoAndErrorShowTheirCaptionAndTheTextWithItsPeriod) {
  QtAppServices services;
  QString caption, text;
  // Both handlers write to the same two strings, so the checks on the first box must come before
  // the second box is shown.
  OnModal<QMessageBox>([&](QMessageBox& box) {
    caption = box.windowTitle();
    text = box.text();
    QTest::keyClick(&box, Qt::Key_Return);
  });
  ShowInfo(services, QStringLiteral("Dossier salvato"));
  EXPECT_EQ(caption, QStringLiteral("Informazione"));
  EXPECT_EQ(text, QStringLiteral("Dossier salvato."));

  OnModal<QMessageBox>([&](QMessageBox& box) {
    caption = box.windowTitle();
    text = box.text();
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  // Two changes are expected in the shown text: the CR LF becomes a plain LF and a period is added
  // at the end, so "Riga uno\r\nriga due" is shown as "Riga uno\nriga due.".
  ShowError(services, QStringLiteral("Riga uno\r\nriga due"));
  EXPECT_EQ(caption, QStringLiteral("Errore"));
  EXPECT_EQ(text, QStringLiteral("Riga uno\nriga due."));
}

// One row of the type table: a message type with the caption, in UTF-8, and the icon that the box
// must get from it.
struct BuiltBoxCase {
  MsgDlgType Type;
  const char* Caption;
  QMessageBox::Icon Icon;
};

// GoogleTest finds this overload by argument lookup and prints the caption in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const BuiltBoxCase& c, std::ostream* os) { *os << c.Caption; }

class BuiltBox : public testing::TestWithParam<BuiltBoxCase> {};

// The box is built but never shown, so nobody answers it, and ResultOf must then give None rather
// than the result of its Ok button.
TEST_P(BuiltBox, TypeGivesCaptionAndIcon) {
  QtAppServices services;
  auto box = services.BuildMessageBox(QStringLiteral("x"), GetParam().Type, MsgDlgButton::Ok, MsgDlgBtn::Ok);
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8(GetParam().Caption));
  EXPECT_EQ(box->icon(), GetParam().Icon);
  EXPECT_EQ(QtAppServices::ResultOf(*box), ModalResult::None);
}

INSTANTIATE_TEST_SUITE_P(Types, BuiltBox,
                         testing::Values(BuiltBoxCase{MsgDlgType::Warning, "Attenzione", QMessageBox::Warning},
                                         BuiltBoxCase{MsgDlgType::Error, "Errore", QMessageBox::Critical},
                                         BuiltBoxCase{MsgDlgType::Information, "Informazione",
                                                      QMessageBox::Information},
                                         BuiltBoxCase{MsgDlgType::Confirmation, "Conferma", QMessageBox::Question}));

TEST(QtMessageBox, EscapeFallsBackToNoThenOk) {
  QtAppServices services;
  // Without a Cancel button Esc has to fall back to another one. Yes is the default here, which
  // tells the fallback to No apart from simply taking the default; a box with Ok alone falls back
  // to Ok.
  auto yesNo = services.BuildMessageBox(QStringLiteral("x"), MsgDlgType::Confirmation,
                                        MsgDlgButton::Yes | MsgDlgButton::No, MsgDlgBtn::Yes);
  ASSERT_NE(yesNo->escapeButton(), nullptr);
  EXPECT_EQ(yesNo->escapeButton()->text(), QStringLiteral("&No"));
  auto ok = services.BuildMessageBox(QStringLiteral("x"), MsgDlgType::Information, MsgDlgButton::Ok, MsgDlgBtn::Ok);
  ASSERT_NE(ok->escapeButton(), nullptr);
  EXPECT_EQ(ok->escapeButton()->text(), QStringLiteral("OK"));
}

}  // namespace
}  // namespace arv
