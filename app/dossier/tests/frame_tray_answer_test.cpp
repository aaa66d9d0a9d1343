// The companion's answers over the frame's real socket reach the program's
// dossier window: the frame's companion services hand the active
// TPraticaForm's tables to the imports, and its grids show the result.
// With no dossier window active (none open, or a dialog over the frame)
// the answer goes to the register's import instead. The window's requests
// (commands 14, 15, 29, 80) reach a helper's socket by the protocol its
// version chooses; a helper started after the frame is found by the
// detection that the start question asks for. With ARV_GRAB_DIR set the
// answer cases leave a picture of the frame there.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

#include "app/dossier/pratica_form.h"
#include "app/shell/companion_frame_services.h"
#include "app/shell/main_form.h"
#include "app/store/tests/tray_tables_fixture.h"
#include "app/store/message_boxes.h"
#include "app/store/tray_helper_import.h"
#include "app/store/tray_helper_request.h"
#include "app/ui/dataset_table_model.h"
#include "frame_fixture.h"
#include "tray_peer.h"

namespace arv {
namespace {

class FrameTrayAnswerTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallAndLoad();
    QFile file(TrayExchangeFilePath(context->TempPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AllKindsPacket("COGNOME=\"Neri\" NOME=\"Anna\" QUALIFICA=\"Geologo\"").c_str());
  }
  // The frame started over a new dossier; nullptr when its window did not
  // come.
  TPraticaForm* StartWithDossier(TMainForm& Form) {
    Form.SetDossierWindowMaker(MakePraticaForm);
    if (!Form.Start({MakeDossier(QStringLiteral("Villa Ortensia.KQ7"))}, false)) return nullptr;
    if (!QTest::qWaitFor([&] { return !Form.MdiArea()->subWindowList().isEmpty(); }, 10000)) return nullptr;
    return qobject_cast<TPraticaForm*>(Form.MdiArea()->subWindowList().at(0));
  }

  CompanionFrameServices companion{services};
};

// Rows of Table whose Field holds Value.
int RowsWith(corvane::TDataSet& Table, const char* Field, const std::string& Value) {
  int rows = 0;
  for (Table.First(); !Table.Eof(); Table.Next()) rows += Table.FieldByName(Field)->AsString() == Value ? 1 : 0;
  return rows;
}

struct AnswerCase {
  const char* Name;
  const char* Link;  // the page shown first; empty for the window's first page
  const char* Line;
  int Subjects;              // rows added to SOGGETTI
  const char* Professional;  // COGNOME-RAGSOC of PROFESSIONISTA after the answer; empty: unchanged
  // The chart (its roles come with a new dossier): Yes to the overwrite
  // question, then a member is "Neri Anna" on one row; a whole chart has
  // the role "Geologo" on one row, added unless the chart had it.
  bool ChartMember, WholeChart;
};

class FrameTrayAnswerCases : public FrameTrayAnswerTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(FrameTrayAnswerCases, AnswerImportsIntoTheActiveWindowAndItsGrids) {
  const AnswerCase& c = GetParam();
  TMainForm form(*context, services, companion);
  TPraticaForm* window = StartWithDossier(form);
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(companion.SocketPath().isEmpty());
  if (*c.Link != '\0') window->Logic().LinkClick(QString::fromLatin1(c.Link));
  PraticaDocument& document = window->Document();
  corvane::TDataSet& chartTable = *document.CorvaneTableORGANIGRAMMA;
  const int subjects = document.CorvaneTableSOGGETTI->RecordCount();
  const int chart = chartTable.RecordCount();
  ASSERT_GT(chart, 0);
  const bool hadGeologist = RowsWith(chartTable, "QUALIFICA", "Geologo") > 0;
  chartTable.First();
  const std::string professional = document.CorvaneTablePROFESSIONISTA->FieldByName("COGNOME-RAGSOC")->AsString();
  const bool chartChanges = c.ChartMember || c.WholeChart;
  if (chartChanges) services.QueueAnswer(ModalResult::Yes);

  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), c.Line), "0");

  EXPECT_EQ(document.CorvaneTableSOGGETTI->RecordCount(), subjects + c.Subjects);
  EXPECT_EQ(document.CorvaneTablePROFESSIONISTA->FieldByName("COGNOME-RAGSOC")->AsString(),
            *c.Professional != '\0' ? std::string(c.Professional) : professional);
  const int chartAdded = c.WholeChart && !hadGeologist ? 1 : 0;
  EXPECT_EQ(chartTable.RecordCount(), chart + chartAdded);
  EXPECT_EQ(RowsWith(chartTable, "NOMINATIVO", "Neri Anna"), c.ChartMember ? 1 : 0);
  if (c.WholeChart) EXPECT_EQ(RowsWith(chartTable, "QUALIFICA", "Geologo"), 1);
  EXPECT_EQ(Messages().size(), chartChanges ? 1 : 0);
  // The grids show what the tables hold.
  EXPECT_EQ(window->GridModel(QStringLiteral("cxGridSOGGETTIDBTableView1"))->rowCount(), subjects + c.Subjects);
  EXPECT_EQ(window->GridModel(QStringLiteral("cxGridORGANIGRAMMADBCardView1"))->rowCount(), chart + chartAdded);
  // With ARV_GRAB_DIR set, a picture of the frame after the answer.
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    form.grab().save(grabs + QStringLiteral("/tray-answer-%1.png").arg(QString::fromLatin1(c.Name)));
  services.QueueAnswer(ModalResult::No);  // the changes are not kept
  EXPECT_TRUE(form.close());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FrameTrayAnswerCases,
    testing::Values(AnswerCase{"SubjectOnTheSubjectsPage", "dxNavBar1ItemCOMMITTENTI", "0x8001\n", 1, "", false, false},
                    AnswerCase{"SubjectElsewhereIsAChartMember", "", "0x8001\n", 0, "", true, false},
                    AnswerCase{"Professional", "dxNavBar1ItemCOMMITTENTI", "0x8002\n", 0, "Neri", false, false},
                    AnswerCase{"WholeChart", "", "0x8006\n", 0, "", false, true}),
    [](const testing::TestParamInfo<AnswerCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FrameTrayAnswerTest, WithoutAnActiveDossierWindowTheRegisterImportsTheSubjectsAnswerOnly) {
  int registerImports = 0;
  companion.SetProfessionalsImport([&] { ++registerImports; });
  TMainForm form(*context, services, companion);
  TPraticaForm* window = StartWithDossier(form);
  ASSERT_NE(window, nullptr);
  window->Logic().LinkClick(QStringLiteral("dxNavBar1ItemCOMMITTENTI"));
  const int subjects = window->Document().CorvaneTableSOGGETTI->RecordCount();

  // A dialog over the frame (the register itself): no dossier window is
  // active.
  QDialog dialog(&form);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), "0x8001\n"), "0");
  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), "0x8006\n"), "0");
  EXPECT_EQ(registerImports, 1);
  EXPECT_EQ(window->Document().CorvaneTableSOGGETTI->RecordCount(), subjects);
  dialog.hide();
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));

  // No window at all.
  form.Logic().btnChiudiClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.MdiArea()->subWindowList().isEmpty(); }, 5000));
  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), "0x8002\n"), "0");
  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), "0x8001\n"), "0");
  EXPECT_EQ(registerImports, 2);
  EXPECT_EQ(Messages(), QStringList());
  services.QueueAnswer(ModalResult::No);  // the changes are not kept
  EXPECT_TRUE(form.close());
}

TEST_F(FrameTrayAnswerTest, TheFrameLetsGoOfItsWindowsWhenItGoes) {
  int registerImports = 0;
  companion.SetProfessionalsImport([&] { ++registerImports; });
  {
    TMainForm form(*context, services, companion);
    ASSERT_NE(StartWithDossier(form), nullptr);
    EXPECT_TRUE(form.close());
  }
  // The services outlive the frame: an answer now finds no window.
  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), "0x8001\n"), "0");
  EXPECT_EQ(registerImports, 1);
}

struct RequestCase {
  const char* Name;
  const char* Version;  // the helper's version text; empty for none (the preset)
  int Code;
  const char* Line;     // what the helper receives before the frame's socket
  const char* Page;     // the window's page after the command
  const char* Answer;   // the helper's answer, and the frame's reply to it
  const char* Reply;
  int Subjects;         // rows the answer adds to SOGGETTI
  const char* Professional;  // COGNOME-RAGSOC of PROFESSIONISTA after it; empty: unchanged
  int Questions;        // the overwrite questions it asks (answered No)
};

class FrameTrayRequestCases : public FrameTrayAnswerTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(FrameTrayRequestCases, WindowCommandReachesTheHelperAndItsAnswerComesBack) {
  const RequestCase& c = GetParam();
  // A running helper: its executable (with its version beside it), its
  // process and its socket.
  QTemporaryDir bin;
  const QString exe = bin.path() + QStringLiteral("/ZERAZOZUVIRAVUVAR.EXE");
  QFile(exe).open(QIODevice::WriteOnly);
  if (*c.Version != '\0') {
    QFile version(exe + QStringLiteral(".version"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write(c.Version);
  }
  services.SetProcesses({ProcessInfo{4242, QStringLiteral("ZERAZOZUVIRAVUVAR.EXE"), exe}});
  QLocalServer helper;
  ASSERT_TRUE(helper.listen(context->TempPath + QStringLiteral("/ZERAZOZUVIRAVUVAR.EXE-4242")));

  TMainForm form(*context, services, companion);
  TPraticaForm* window = StartWithDossier(form);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(context->TrayHelperRequests, static_cast<ITrayHelperRequests*>(&companion));
  const int subjects = window->Document().CorvaneTableSOGGETTI->RecordCount();
  window->Pratica()->Trafficator(c.Code, QString());
  EXPECT_EQ(window->ActivePageName(), QString::fromLatin1(c.Page));

  ASSERT_TRUE(helper.hasPendingConnections() || helper.waitForNewConnection(5000));
  QLocalSocket* request = helper.nextPendingConnection();
  while (!request->canReadLine() && request->waitForReadyRead(5000)) {
  }
  EXPECT_EQ(QString::fromLatin1(request->readLine().trimmed()),
            QString::fromLatin1(c.Line) + u' ' + companion.SocketPath());

  // The helper's answer comes back to the page on show.
  const std::string professional =
      window->Document().CorvaneTablePROFESSIONISTA->FieldByName("COGNOME-RAGSOC")->AsString();
  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), c.Answer), c.Reply);
  EXPECT_EQ(window->Document().CorvaneTableSOGGETTI->RecordCount(), subjects + c.Subjects);
  EXPECT_EQ(window->GridModel(QStringLiteral("cxGridSOGGETTIDBTableView1"))->rowCount(), subjects + c.Subjects);
  EXPECT_EQ(window->Document().CorvaneTablePROFESSIONISTA->FieldByName("COGNOME-RAGSOC")->AsString(),
            *c.Professional != '\0' ? std::string(c.Professional) : professional);
  EXPECT_EQ(Messages().size(), c.Questions);
  services.QueueAnswer(ModalResult::No);  // the changes are not kept
  EXPECT_TRUE(form.close());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FrameTrayRequestCases,
    testing::Values(RequestCase{"SubjectsByApplicationMessage", "", 14, "32769", "cxTabSheetSOGGETTI", "0x8001\n",
                                "0", 1, "", 0},
                    RequestCase{"WholeChartByApplicationMessage", "1.0.9.4", 80, "32774", "cxTabSheetORGANIGRAMMA",
                                "0x8006\n", "0", 0, "", 1},
                    RequestCase{"SubjectsByRegisteredName", "1.0.7.9", 14, "CALL_KQ7_TO_DIVIZIZOROR",
                                "cxTabSheetSOGGETTI", "CALL_DIVIZIZOROR_TO_KQ7\n", "-999", 1, "", 0},
                    RequestCase{"TechnicianByRegisteredName", "1.0.7.9", 15, "CALL_KQ7_TO_DIVIZIZOROR_SINGLE",
                                "cxTabSheetTECNICO", "CALL_DIVIZIZOROR_TO_KQ7_SINGLE\n", "-999", 0, "Neri", 0}),
    [](const testing::TestParamInfo<RequestCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace arv

namespace arv {
namespace {

// The helper is not running when the frame starts; it comes up before the
// command, so that only the detection the start question asks for finds it.
struct RedetectCase {
  const char* Name;
  int Code;
  ModalResult Answer;  // to the start question
  const char* Line;    // what the helper receives; empty: nothing
  const char* Page;    // the window's page afterwards; empty: unchanged
};

class FrameTrayRedetectCases : public FrameTrayAnswerTest, public testing::WithParamInterface<RedetectCase> {};

TEST_P(FrameTrayRedetectCases, TheStartQuestionDetectsTheHelperAgain) {
  const RedetectCase& c = GetParam();
  TMainForm form(*context, services, companion);
  TPraticaForm* window = StartWithDossier(form);
  ASSERT_NE(window, nullptr);
  const QString pageBefore = window->ActivePageName();
  QTemporaryDir bin;
  const QString exe = bin.path() + QStringLiteral("/ZERAZOZUVIRAVUVAR.EXE");
  QFile(exe).open(QIODevice::WriteOnly);
  services.SetProcesses({ProcessInfo{4243, QStringLiteral("ZERAZOZUVIRAVUVAR.EXE"), exe}});
  QLocalServer helper;
  ASSERT_TRUE(helper.listen(context->TempPath + QStringLiteral("/ZERAZOZUVIRAVUVAR.EXE-4243")));
  services.QueueAnswer(c.Answer);

  window->Pratica()->Trafficator(c.Code, QString());

  EXPECT_EQ(Messages(), QStringList{WithFinalPeriod(QString::fromUtf8(kTrayHelperNotRunning))});
  EXPECT_EQ(window->ActivePageName(), *c.Page != '\0' ? QString::fromLatin1(c.Page) : pageBefore);
  if (*c.Line == '\0') {
    EXPECT_FALSE(helper.hasPendingConnections() || helper.waitForNewConnection(300));
  } else {
    ASSERT_TRUE(helper.hasPendingConnections() || helper.waitForNewConnection(5000));
    QLocalSocket* request = helper.nextPendingConnection();
    while (!request->canReadLine() && request->waitForReadyRead(5000)) {
    }
    EXPECT_EQ(QString::fromLatin1(request->readLine().trimmed()),
              QString::fromLatin1(c.Line) + u' ' + companion.SocketPath());
  }
  services.QueueAnswer(ModalResult::No);
  EXPECT_TRUE(form.close());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FrameTrayRedetectCases,
    testing::Values(RedetectCase{"TechnicianAfterOk", 15, ModalResult::Ok, "32770", "cxTabSheetTECNICO"},
                    RedetectCase{"ChartMemberAfterOk", 29, ModalResult::Ok, "32769", "cxTabSheetORGANIGRAMMA"},
                    RedetectCase{"CancelSendsNothing", 14, ModalResult::Cancel, "", ""}),
    [](const testing::TestParamInfo<RedetectCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FrameTrayAnswerTest, AWholeChartNeedsANewerHelperEvenWhenNoneRuns) {
  TMainForm form(*context, services, companion);
  TPraticaForm* window = StartWithDossier(form);
  ASSERT_NE(window, nullptr);
  window->Pratica()->Trafficator(80, QString());
  EXPECT_EQ(Messages(), QStringList{WithFinalPeriod(QString::fromUtf8(kTrayHelperOutdated))});
  services.QueueAnswer(ModalResult::No);
  EXPECT_TRUE(form.close());
}

}  // namespace
}  // namespace arv
