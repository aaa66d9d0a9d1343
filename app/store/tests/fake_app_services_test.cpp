// The test double itself: later tests rely on its scripts and its record.
#include "app/testing/fake_app_services.h"

#include <gtest/gtest.h>

namespace arv {
namespace {

// Calls run in a fixed order because the later checks index the record from zero. Each Choose call
// draws on the script queued for its own kind, so files and folders do not mix.
TEST(FakeAppServices, AnswersFromItsScriptsInOrderAndRecordsEveryCall) {
  FakeAppServices fake;
  fake.QueueAnswer(ModalResult::No);
  fake.QueueFile("/dati/a.arv");
  fake.QueueFiles({"/x/1.pdf", "/x/2.pdf"});
  fake.QueueFolder("/dati");
  fake.SetOpenSucceeds(false);

  EXPECT_EQ(fake.MessageDialog("?", MsgDlgType::Confirmation, MsgDlgButton::Yes | MsgDlgButton::No, MsgDlgBtn::Yes),
            ModalResult::No);
  EXPECT_EQ(fake.ChooseOpenFile({"Apri", "/dati", "", "Dossier (*.arv)", ""}), QStringLiteral("/dati/a.arv"));
  EXPECT_EQ(fake.ChooseOpenFiles({"Allega", "/x", "", "", ""}), (QStringList{"/x/1.pdf", "/x/2.pdf"}));
  EXPECT_TRUE(fake.ChooseSaveFile({"Salva", "", "", "", "arv"}).isEmpty());  // nothing scripted: cancelled
  EXPECT_EQ(fake.ChooseFolder("Cartella", "/"), QStringLiteral("/dati"));
  // The single queued folder went to the call above; with its script used up, this one gets the
  // empty path of a cancelled dialog.
  EXPECT_TRUE(fake.ChooseFolder("Cartella", "/").isEmpty());
  EXPECT_FALSE(fake.OpenFile("/dati/a.pdf"));
  EXPECT_FALSE(fake.OpenUrl("https://example.org"));
  {
    // The inner scope ends the BusyCursor before the depth is read again. Its start and end give
    // the last two recorded names.
    BusyCursor busy(fake);
    EXPECT_EQ(fake.BusyDepth(), 1);
  }
  EXPECT_EQ(fake.BusyDepth(), 0);
  // Queueing scripts and reading BusyDepth leave no entry, while the cancelled and failed calls
  // do.
  EXPECT_EQ(fake.CallNames(),
            (QStringList{"MessageDialog", "ChooseOpenFile", "ChooseOpenFiles", "ChooseSaveFile", "ChooseFolder",
                         "ChooseFolder", "OpenFile", "OpenUrl", "BeginBusyCursor", "EndBusyCursor"}));
  EXPECT_EQ(fake.Calls()[1].Request.Filter, QStringLiteral("Dossier (*.arv)"));
  EXPECT_EQ(fake.Calls()[6].Text, QStringLiteral("/dati/a.pdf"));
  EXPECT_EQ(fake.PendingAnswers(), 0);
}

TEST(FakeAppServices, TheClockAndTheProcessListAreTheTests) {
  FakeAppServices fake;
  const QDateTime start(QDate(2022, 12, 31), QTime(23, 59, 30));
  fake.SetNow(start);
  EXPECT_EQ(fake.Now(), start);
  // In milliseconds: 23:59:30 plus 45 seconds passes midnight and the year's end, giving 00:00:15
  // on 1 January 2023.
  fake.Advance(45'000);
  EXPECT_EQ(fake.Now(), QDateTime(QDate(2023, 1, 1), QTime(0, 0, 15)));
  fake.SetProcesses({{42, "companion", "/opt/companion"}});
  ASSERT_EQ(fake.Processes().size(), 1);
  EXPECT_EQ(fake.Processes()[0].Pid, 42);
}

}  // namespace
}  // namespace arv
