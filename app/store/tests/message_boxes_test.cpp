/*
 * Checks the message boxes through FakeAppServices, which records the calls and answers the
 * dialogs from a queue. A text passes one rule for its final period before it is shown; the answer
 * comes back as a ModalResult and is turned into a bool or into yes, no or cancel. The tests read
 * the recorded calls for what was shown and the return values for how the answer was understood.
 */
#include "app/store/message_boxes.h"

#include <gtest/gtest.h>

#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

struct PeriodCase {
  const char* Text;
  const char* Shown;
};

// Line breaks are written as \r and \n so that a failing case stays on one line.
void PrintTo(const PeriodCase& c, std::ostream* os) {
  *os << '"';
  for (const char* p = c.Text; *p; ++p) *os << (*p == '\r' ? "\\r" : *p == '\n' ? "\\n" : std::string(1, *p));
  *os << '"';
}

class FinalPeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(FinalPeriod, EveryBoxShowsTheTextWithTheRule) {
  const QString text = QString::fromUtf8(GetParam().Text);
  const QString shown = QString::fromUtf8(GetParam().Shown);
  EXPECT_EQ(WithFinalPeriod(text), shown);

  FakeAppServices fake;
  ShowInfo(fake, text);
  ShowError(fake, text);
  AskOkCancel(fake, text, MsgDlgBtn::Ok);
  AskYesNo(fake, text, MsgDlgBtn::No);
  AskYesNoCancel(fake, text, MsgDlgBtn::Yes);
  const auto dialogs = fake.Dialogs();
  // The count comes first: with no recorded dialog the loop would pass without checking anything.
  ASSERT_EQ(dialogs.size(), 5u);
  for (const FakeCall& d : dialogs) EXPECT_EQ(d.Text, shown);
}

// Only the last character counts: after a period, question mark or exclamation mark nothing is
// added. A closing bracket, a space or a line break gets a period, so "Perché?\r\n" ends with one
// on a new line. An empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, FinalPeriod,
    testing::Values(PeriodCase{"Dossier salvato", "Dossier salvato."}, PeriodCase{"Continuare?", "Continuare?"},
                    PeriodCase{"Fatto!", "Fatto!"}, PeriodCase{"Già salvato.", "Già salvato."},
                    PeriodCase{"Vedi allegato (A)", "Vedi allegato (A)."}, PeriodCase{"Fine ", "Fine ."},
                    PeriodCase{"Anno 2021", "Anno 2021."}, PeriodCase{"", ""},
                    PeriodCase{"Riga uno\r\nriga due", "Riga uno\r\nriga due."},
                    PeriodCase{"Perché?\r\n", "Perché?\r\n."}, PeriodCase{"...", "..."}));

TEST(MessageBoxes, ShowErrorBeepsBeforeTheBoxAlsoForAnEmptyText) {
  FakeAppServices fake;
  ShowError(fake, QString());
  EXPECT_EQ(fake.CallNames(), (QStringList{"Beep", "MessageDialog"}));
  const FakeCall& box = fake.Calls().back();
  EXPECT_EQ(box.Text, QString());
  EXPECT_EQ(box.Type, MsgDlgType::Error);
  EXPECT_EQ(box.Buttons, MsgDlgButtons(MsgDlgButton::Ok));
}

TEST(MessageBoxes, ShowInfoIsAnInformationBoxWithoutBeep) {
  FakeAppServices fake;
  ShowInfo(fake, QStringLiteral("Fatto"));
  EXPECT_EQ(fake.CallNames(), QStringList{"MessageDialog"});
  EXPECT_EQ(fake.Calls()[0].Type, MsgDlgType::Information);
  EXPECT_EQ(fake.Calls()[0].DefaultButton, MsgDlgBtn::Ok);
}

// One answer given to all three questions, with what each must return.
struct AnswerCase {
  ModalResult Answer;
  bool OkCancel;  // AskOkCancel's answer
  bool YesNo;     // AskYesNo's answer
  ModalResult YesNoCancel;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << "answer " << static_cast<int>(c.Answer); }

class Answers : public testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, ConfirmationsMapTheModalResult) {
  const AnswerCase& c = GetParam();
  FakeAppServices fake;
  // One answer for each of the three boxes; a box that finds the queue empty would answer its
  // default button.
  fake.QueueAnswer(c.Answer);
  fake.QueueAnswer(c.Answer);
  fake.QueueAnswer(c.Answer);
  EXPECT_EQ(AskOkCancel(fake, QStringLiteral("Procedere"), MsgDlgBtn::Cancel), c.OkCancel);
  EXPECT_EQ(AskYesNo(fake, QStringLiteral("Eliminare"), MsgDlgBtn::No), c.YesNo);
  EXPECT_EQ(AskYesNoCancel(fake, QStringLiteral("Salvare"), MsgDlgBtn::Yes), c.YesNoCancel);
}

// An answer that the box does not offer counts as a refusal: Ok is false for AskYesNo and Cancel
// for AskYesNoCancel. None is treated the same way.
INSTANTIATE_TEST_SUITE_P(
    Results, Answers,
    testing::Values(AnswerCase{ModalResult::Ok, true, false, ModalResult::Cancel},
                    AnswerCase{ModalResult::Cancel, false, false, ModalResult::Cancel},
                    AnswerCase{ModalResult::Yes, false, true, ModalResult::Yes},
                    AnswerCase{ModalResult::No, false, false, ModalResult::No},
                    AnswerCase{ModalResult::None, false, false, ModalResult::Cancel}));

TEST(MessageBoxes, ConfirmationsOfferTheirButtonsAndDefault) {
  FakeAppServices fake;
  AskOkCancel(fake, QStringLiteral("a"), MsgDlgBtn::Cancel);
  AskYesNo(fake, QStringLiteral("b"), MsgDlgBtn::No);
  AskYesNoCancel(fake, QStringLiteral("c"), MsgDlgBtn::Cancel);
  const auto d = fake.Dialogs();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].Buttons, MsgDlgButton::Ok | MsgDlgButton::Cancel);
  EXPECT_EQ(d[0].DefaultButton, MsgDlgBtn::Cancel);
  EXPECT_EQ(d[1].Buttons, MsgDlgButton::Yes | MsgDlgButton::No);
  EXPECT_EQ(d[1].DefaultButton, MsgDlgBtn::No);
  EXPECT_EQ(d[2].Buttons, MsgDlgButton::Yes | MsgDlgButton::No | MsgDlgButton::Cancel);
  for (const FakeCall& c : d) EXPECT_EQ(c.Type, MsgDlgType::Confirmation);
  // Unscripted boxes answer their default button.
  EXPECT_FALSE(AskYesNo(fake, QStringLiteral("d"), MsgDlgBtn::No));
  // Only the default differs from the call before, and the result follows it.
  EXPECT_TRUE(AskYesNo(fake, QStringLiteral("e"), MsgDlgBtn::Yes));
}

}  // namespace
}  // namespace arv
