/*
 * Exercises the answering side of the tray exchange through a real local socket: a peer thread
 * sends a word, the listener hands it to the dispatcher, and the dispatcher imports the exchange
 * file into the in-memory tables of a fake target. The tests then compare the answer line, the row
 * counts, the target's counters and the recorded dialogs. The protocol is chosen through the state
 * the dispatcher refers to, so it has to be set before the line is sent. The last test puts a
 * separate helper process in place of the peer thread.
 */
#include "app/shell/tray_messages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "app/testing/fake_app_services.h"
#include "app/ui/qt_app_services.h"
#include "app/store/tests/tray_tables_fixture.h"
#include "memory_dataset.h"
#include "tray_peer.h"

namespace arv {
namespace {

using corvane::TMemoryDataSet;

// A dossier window stand-in with three tables, or none.
class FakeTarget : public ITrayAnswerTarget {
 public:
  FakeTarget() {
    const std::pair<TMemoryDataSet*, const std::vector<std::string>*> tables[] = {
        {&Soggetti, &kSubjectColumns}, {&Organigramma, &kChartColumns}, {&Professionista, &kProfessionalColumns}};
    for (auto [t, columns] : tables) {
      t->AddColumn("IDUNICO", corvane::ftAutoInc);
      t->AddColumn("ORDINE", corvane::ftInteger);
      for (const std::string& c : *columns) t->AddColumn(c, corvane::ftString, 60);
      // The three tables draw on one counter, so an IDUNICO is unique across them: a first row in
      // SOGGETTI gets 1 and a following one in ORGANIGRAMMA gets 2. The handler captures this, so
      // a FakeTarget must stay where it was built.
      t->BeforePost = [this](corvane::TDataSet* d) {
        if (d->FieldByName("IDUNICO")->IsNull()) d->FieldByName("IDUNICO")->SetAsInteger(++lastId_);
      };
    }
    Soggetti.Open();
    Organigramma.Open();
    Professionista.Open();
  }
  // Null stands for no open dossier window and sends the dispatcher down its register branch. A
  // name other than the first two yields Professionista.
  corvane::TDataSet* DossierTable(const char* Name) override {
    if (!DossierActive) return nullptr;
    const std::string n = Name;
    return n == "SOGGETTI" ? &Soggetti : n == "ORGANIGRAMMA" ? &Organigramma : &Professionista;
  }
  bool SubjectsPageActive() override { return SubjectsPage; }
  void SubjectsAfterScroll() override { ++AfterScrolls; }
  void ImportProfessionalsFromTrayXml() override { ++RegisterImports; }

  bool DossierActive = true, SubjectsPage = true;
  int AfterScrolls = 0, RegisterImports = 0;
  TMemoryDataSet Soggetti, Organigramma, Professionista;

 private:
  int lastId_ = 0;
};

class TrayMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener_.Listen(dir_.path())) << listener_.ErrorString().toStdString();
    // Every test's file: one row for every kind.
    QFile file(TrayExchangeFilePath(dir_.path()));
    // The destructor flushes and closes the file when SetUp returns, before a test sends its line.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AllKindsPacket("COGNOME=\"Neri\" QUALIFICA=\"Geologo\"").c_str());
  }

  // Sends Line from another thread, serving the socket meanwhile.
  std::string Exchange(const QByteArray& Line) { return ExchangeTrayLine(listener_.SocketPath(), Line); }

  // Rows per table: SOGGETTI, ORGANIGRAMMA, PROFESSIONISTA.
  std::vector<size_t> Rows() {
    return {target_.Soggetti.Rows.size(), target_.Organigramma.Rows.size(), target_.Professionista.Rows.size()};
  }

  // Declaration order matters: dispatch_ takes the path of dir_ and references to the members
  // before it, and listener_, whose callback uses dispatch_, comes last so that it is destroyed
  // first.
  QTemporaryDir dir_;
  FakeAppServices services_;
  FakeTarget target_;
  TrayHelperState state_;
  TrayMessageDispatch dispatch_{services_, state_, target_, TrayExchangeFilePath(dir_.path())};
  TrayMessageListener listener_{[this](const QString& w) { return dispatch_.HandleWord(w); }};
};

// Protocol and window state going in, then the answer and effects expected. Answer is the text the
// peer reports, so "closed" means the connection was dropped without an answer line.
struct DispatchCase {
  const char* Name;
  bool AppProtocol, DossierActive, SubjectsPage;
  const char* Line;
  const char* Answer;
  std::vector<size_t> Rows;  // SOGGETTI, ORGANIGRAMMA, PROFESSIONISTA
  int AfterScrolls, RegisterImports;
};

class TrayDispatchTest : public TrayMessagesTest, public testing::WithParamInterface<DispatchCase> {};

TEST_P(TrayDispatchTest, LineReachesTheRightImport) {
  const DispatchCase& c = GetParam();
  state_.TrayHelperUsesAppMessages = c.AppProtocol;
  // The ids tie the names to the three kinds of import: a name whose id matches no field of state_
  // imports nothing.
  if (!c.AppProtocol) {
    state_.MsgSubjects = RegisterWindowMessage(TrayMsgSubjectsName);
    state_.MsgSingle = RegisterWindowMessage(TrayMsgSingleName);
    state_.MsgOrg = RegisterWindowMessage(TrayMsgOrgName);
  }
  target_.DossierActive = c.DossierActive;
  target_.SubjectsPage = c.SubjectsPage;
  // The expected count of 1 is this row, not one added by the import.
  if (std::string(c.Name) == "single") {  // kind 2 edits the professional's row
    target_.Professionista.Append();
    target_.Professionista.Post();
  }
  EXPECT_EQ(Exchange(c.Line), c.Answer);
  EXPECT_EQ(Rows(), c.Rows);
  EXPECT_EQ(target_.AfterScrolls, c.AfterScrolls);
  EXPECT_EQ(target_.RegisterImports, c.RegisterImports);
  // The row count cannot show that the edit took place, so a field is read back.
  if (std::string(c.Name) == "single") {
    EXPECT_EQ(target_.Professionista.FieldByName("COGNOME-RAGSOC")->AsString(), "Neri");
  }
  // A failed import gives the same answer as a successful one, so an unexpected dialog fails the
  // case and prints its text.
  for (const FakeCall& d : services_.Dialogs()) ADD_FAILURE() << d.Text.toStdString();
}

// The packet declares COGNOME alone, so the import throws on the missing TIPOLOGIA. The dispatcher
// catches and shows the error, and the peer still gets 0.
TEST_F(TrayMessagesTest, FailedImportIsShownAndAnswered) {
  state_.TrayHelperUsesAppMessages = true;
  QFile file(TrayExchangeFilePath(dir_.path()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"COGNOME\" fieldtype=\"string\"/></FIELDS>"
             "</METADATA><ROWDATA><ROW COGNOME=\"x\"/></ROWDATA></DATAPACKET>");
  // Closed by hand because file is still in scope during the exchange, and the import must find
  // the whole packet on disk.
  file.close();
  EXPECT_EQ(Exchange("0x8001\n"), "0");
  ASSERT_EQ(services_.Dialogs().size(), 1u);
  EXPECT_EQ(services_.Dialogs()[0].Text, QString("Field 'TIPOLOGIA' not found."));
  EXPECT_EQ(Rows(), (std::vector<size_t>{0, 0, 0}));
}

// 0x8001 and 32769 are the same number in two notations. In "member" the subjects page is not
// active, so that message fills ORGANIGRAMMA instead of SOGGETTI. Without a dossier the register
// import runs on 0x8001 in the application protocol, but on the SINGLE name in the registered one.
// A word of the protocol not in use is answered without an import, while an unknown number or a
// name in the wrong case closes the connection.
INSTANTIATE_TEST_SUITE_P(
    Protocols, TrayDispatchTest,
    testing::Values(
        DispatchCase{"subjects", true, true, true, "0x8001\n", "0", {1, 0, 0}, 1, 0},
        DispatchCase{"member", true, true, false, "32769\n", "0", {0, 1, 0}, 0, 0},
        DispatchCase{"org", true, true, true, "0x8006\n", "0", {0, 1, 0}, 0, 0},
        DispatchCase{"single", true, true, true, "0x8002\n", "0", {0, 0, 1}, 0, 0},
        DispatchCase{"register", true, false, true, "0x8001\n", "0", {0, 0, 0}, 0, 1},
        DispatchCase{"registerOther", true, false, true, "0x8002\n", "0", {0, 0, 0}, 0, 0},
        DispatchCase{"nameInApp", true, true, true, "CALL_DIVIZIZOROR_TO_KQ7\n", "-999", {0, 0, 0}, 0, 0},
        DispatchCase{"regSubjects", false, true, true, "CALL_DIVIZIZOROR_TO_KQ7\n", "-999", {1, 0, 0}, 1, 0},
        DispatchCase{"regOrg", false, true, false, "CALL_DIVIZIZOROR_TO_KQ7_ORG\n", "-999", {0, 1, 0}, 0, 0},
        DispatchCase{"regRegister", false, false, true, "CALL_DIVIZIZOROR_TO_KQ7_SINGLE\n", "-999", {0, 0, 0}, 0, 1},
        DispatchCase{"regRegisterSubjects", false, false, true, "CALL_DIVIZIZOROR_TO_KQ7\n", "-999", {0, 0, 0}, 0, 0},
        DispatchCase{"appInReg", false, true, true, "0x8001\n", "0", {0, 0, 0}, 0, 0},
        DispatchCase{"unknown", true, true, true, "0x8003\n", "closed", {0, 0, 0}, 0, 0},
        DispatchCase{"lowercase", true, true, true, "call_divizizoror_to_kq7\n", "closed", {0, 0, 0}, 0, 0}),
    [](const testing::TestParamInfo<DispatchCase>& i) { return std::string(i.param.Name); });

TEST_F(TrayMessagesTest, SocketIsTheUsersOnlyAndDropsLongLines) {
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(listener_.SocketPath()).constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The mask covers the group and other bits: mode 0700 gives 0, while 0755 would give 055.
  EXPECT_EQ(st.st_mode & 077, 0u);

  state_.TrayHelperUsesAppMessages = true;
  // Neither line reaches the dispatcher: the listener aborts the connection, which the peer sees
  // as "closed".
  EXPECT_EQ(Exchange(QByteArray(10 * 1024, 'A') + "\n"), "closed");
  EXPECT_EQ(Exchange(QByteArray(257, '1') + "\n"), "closed");
  EXPECT_EQ(Rows(), (std::vector<size_t>{0, 0, 0}));
  EXPECT_EQ(Exchange("0x8001\n"), "0");  // still listening
}

// Both listeners run in one process and folder, so they compute the same socket path. The second
// Listen removes the first one's socket file and binds its own, which goes away when the inner
// scope ends.
TEST_F(TrayMessagesTest, StaleSocketIsReplacedAndRemovedAtExit) {
  const QString path = listener_.SocketPath();
  {
    TrayMessageListener second([](const QString&) { return std::optional<int64_t>(7); });
    ASSERT_TRUE(second.Listen(dir_.path()));
    EXPECT_EQ(second.SocketPath(), path);
  }
  EXPECT_FALSE(QFile::exists(path));
}

// The stand-in helper, copied under the helper's name with a version, is
// what detection and the window search find; its request makes it write the
// exchange file and answer the frame, which imports before the helper's send
// returns.
TEST_F(TrayMessagesTest, StandInHelperIsFoundAndAnswers) {
  const QString exe = dir_.filePath(TrayHelperExeName);
  ASSERT_TRUE(QFile::copy(ARV_FAKE_TRAY_HELPER, exe));
  QFile version(exe + ".version");
  ASSERT_TRUE(version.open(QIODevice::WriteOnly));
  version.write("1.0.9.4\n");
  version.close();
  QProcess helper;
  helper.start(exe, {dir_.path()});
  ASSERT_TRUE(helper.waitForStarted(5000));
  // Waiting for this line keeps the search below from running before the helper is ready.
  ASSERT_TRUE(helper.waitForReadyRead(5000));
  EXPECT_EQ(helper.readLine().trimmed(), "listening");

  // Detection and search use the real services, while dispatch_ keeps the fake ones, so an import
  // error would be recorded instead of shown.
  QtAppServices real;
  state_ = DetectTrayHelper(real);
  EXPECT_TRUE(state_.TrayHelperRunning);
  EXPECT_TRUE(state_.TrayHelperUsesAppMessages);
  EXPECT_TRUE(state_.TrayHelperImportsDossiers);
  TFindWindowRec search{QFileInfo(exe).canonicalFilePath().toLower(), {}};
  ASSERT_TRUE(FindTrayHelperWindow(real, state_, dir_.path(), search));
  // Returns once the request is written, not when it is answered.
  ASSERT_TRUE(SendTrayHelperRequest(search.FoundHWnd, TrayAppMsgSubjects, listener_.SocketPath()));

  QElapsedTimer timer;
  timer.start();
  // The listener lives in this thread, so its events must be processed while the helper waits for
  // its answer; blocking on the helper alone would leave both waiting. After 10 seconds the loop
  // gives up and the next check fails.
  while (!helper.canReadLine() && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    helper.waitForReadyRead(10);
  }
  EXPECT_EQ(helper.readLine().trimmed(), "answer 0");
  ASSERT_EQ(target_.Soggetti.Rows.size(), 1u);
  target_.Soggetti.First();
  // SetUp's packet holds Neri, so Rossi shows that the import read the file written by the helper.
  EXPECT_EQ(target_.Soggetti.FieldByName("COGNOME-RAGSOC")->AsString(), "Rossi");
  EXPECT_EQ(target_.Soggetti.FieldByName("NAZIONEDIRES")->AsString(), "italiana");
  EXPECT_EQ(target_.AfterScrolls, 1);
  helper.closeWriteChannel();
  EXPECT_TRUE(helper.waitForFinished(5000));
}

}  // namespace
}  // namespace arv
