// The register's request travels over the stand-in sockets to the stand-in
// tray helper, which writes its export and answers the frame's socket; the
// frame's companion services hand the answer to the open register.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTest>

#include "app/imports/professionals_register_logic.h"
#include "app/shell/companion_frame_services.h"
#include "register_fixture.h"
#include "tray_peer.h"

namespace arv {
namespace {

// Imports the companion's export into an open register along two routes: the register's own
// button, which asks a helper process and waits for its answer, and a raw line sent to the frame's
// socket with the export already on disk. Both need DetectCompanion to have run on the companion
// services first. The fixture fills the register with two rows, so after a three-row export a
// count of 5 means appended and 2 means untouched.
class RegisterCompanionTest : public RegisterTest {
 protected:
  // The base SetUp has to come first: it creates the folders and sets the Context paths that Fill
  // and the packet path depend on.
  void SetUp() override {
    RegisterTest::SetUp();
    Fill();
    packet_ = Context.TempPath + QStringLiteral("/export.xml");
    WriteFile(packet_, ThreeProfessionalsPacket());
  }
  QString packet_;
};

struct ProtocolCase {
  const char* Name;
  // Written unchanged to the helper's ".version" file, trailing newline included.
  const char* Version;
  bool AppMessages;
  const char* Answer;  // the frame's answer the helper prints
};

class RegisterCompanionCases : public RegisterCompanionTest, public testing::WithParamInterface<ProtocolCase> {};

// The helper starts before DetectCompanion because its constructor writes the version that decides
// the protocol. Two of the exported people are already in the register and are still appended: 2 +
// 3 = 5.
TEST_P(RegisterCompanionCases, RequestReachesTheHelperAndItsExportIsAppended) {
  const ProtocolCase& c = GetParam();
  RunningHelper helper(Services, Context.TempPath, c.Version, packet_);
  ASSERT_TRUE(helper.Listening());
  CompanionFrameServices companion(Services);
  companion.DetectCompanion(Context);
  ASSERT_EQ(companion.State().TrayHelperUsesAppMessages, c.AppMessages);
  ASSERT_FALSE(companion.SocketPath().isEmpty());
  ProfessionalsRegisterLogic logic(Context, Services, nullptr);
  logic.FormShow();

  ASSERT_TRUE(logic.ImportadaROZUDavodiTecnico1Click());
  EXPECT_EQ(helper.NextLine(), QByteArray("answer ") + c.Answer);
  EXPECT_EQ(logic.Professionisti().RecordCount(), 5);
  EXPECT_TRUE(QFile::exists(ExchangeFile()));
  EXPECT_TRUE(Messages().isEmpty());
}

// The generator turns Name into the test's suffix, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Protocols, RegisterCompanionCases,
                         testing::Values(ProtocolCase{"ApplicationMessage", "1.0.9.4\n", true, "0"},
                                         ProtocolCase{"RegisteredName", "1.0.7.9\n", false, "-999"}),
                         [](const testing::TestParamInfo<ProtocolCase>& Info) { return std::string(Info.param.Name); });

TEST_F(RegisterCompanionTest, HelperNotRunningSendsAndShowsNothing) {
  CompanionFrameServices companion(Services);
  companion.DetectCompanion(Context);
  ASSERT_TRUE(companion.State().TrayHelperUsesAppMessages);
  ProfessionalsRegisterLogic logic(Context, Services, nullptr);
  logic.FormShow();
  EXPECT_FALSE(logic.ImportadaROZUDavodiTecnico1Click());
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(logic.Professionisti().RecordCount(), 2);
}

// Sends one line twice. The first import gives 2 + 3 = 5 rows; a second one would give 8.
TEST_F(RegisterCompanionTest, AnswerWithoutAnOpenRegisterImportsNothing) {
  WriteFile(ExchangeFile(), ThreeProfessionalsPacket());
  CompanionFrameServices companion(Services);
  companion.DetectCompanion(Context);
  {
    // The block ends the logic's life before the second send, while the companion lives on.
    ProfessionalsRegisterLogic logic(Context, Services, nullptr);
    logic.FormShow();
    EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), "0x8001\n"), "0");
    EXPECT_EQ(logic.Professionisti().RecordCount(), 5);
  }
  // The register has closed: the same answer finds none.
  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), "0x8001\n"), "0");
  EXPECT_EQ(OpenRegister()->RecordCount(), 5);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(RegisterCompanionTest, ACutExportIsReportedAndAppendsNothing) {
  const std::string whole = ThreeProfessionalsPacket();
  // The 12 characters kept from the match are COGNOME="Ver, so the text ends inside an attribute
  // of the third row. The two complete rows before it must not be appended either.
  WriteFile(ExchangeFile(), whole.substr(0, whole.find("COGNOME=\"Verdi\"") + 12));
  CompanionFrameServices companion(Services);
  companion.DetectCompanion(Context);
  ProfessionalsRegisterLogic logic(Context, Services, nullptr);
  logic.FormShow();
  // The frame answers "0" here too; the failure shows only in the message box.
  EXPECT_EQ(ExchangeTrayLine(companion.SocketPath(), "0x8001\n"), "0");
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages().at(0).contains(QStringLiteral("line 1, column"))) << Messages().at(0).toStdString();
  EXPECT_EQ(logic.Professionisti().RecordCount(), 2);
  EXPECT_EQ(logic.Professionisti().State(), corvane::dsBrowse);
}

}  // namespace
}  // namespace arv
