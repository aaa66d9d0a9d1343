// The engine component's server settings and administration forwarders: the
// empty answers of a client engine, the engine-off refusal, and the
// conversions handed to the engine object's server part.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/engine_events.h"
#include "engine/storage/remote_administration.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

// The tests compare these texts as a whole, so any change of wording in the engine shows up here.
constexpr const char* kNotActive = "Cannot perform this operation when the engine is not active";
constexpr const char* kActive = "Cannot perform this operation when the engine is active";

// Records what reaches the engine object and answers as a server would.
class TRecordingServer : public TClientEngineServer {
 public:
  // Rights arrive as a number and not as a set, so the recorded text shows the bits after
  // conversion.
  void AddServerDatabaseUser(const std::string& database, const std::string& user, uint16_t rights) override {
    Calls.push_back("AddServerDatabaseUser " + database + " " + user + " " + std::to_string(rights));
  }
  void AddServerProcedureUser(const std::string&, const std::string&, uint16_t rights) override {
    Calls.push_back("AddServerProcedureUser " + std::to_string(rights));
  }
  void AddServerEvent(const std::string& name, const TRemoteEvent& e) override {
    Calls.push_back("AddServerEvent " + name + " " + std::to_string(e.DayOfWeek) + " " +
                    std::to_string(e.DayOfMonth));
  }
  // These numbers are outputs to be converted back: 7 is the last day of a week that starts with
  // Sunday as 1, and 36 lies beyond the 31 calendar days and stands for the last such weekday of a
  // month.
  void GetServerEvent(const std::string&, TRemoteEvent& e) override {
    e.Description = "Mensile";
    e.DayOfWeek = 7;
    e.DayOfMonth = 36;
  }
  // 520 is 512 + 8, two bits that must come back as two members of the rights set.
  void GetServerDatabaseUser(const std::string&, const std::string&, uint16_t& rights) override { rights = 520; }
  void AddServerUser(const std::string& user, const std::string&, const std::string& description, bool,
                     uint16_t) override {
    Calls.push_back("AddServerUser " + user + " " + description);
  }
  // Calls are kept in the order they arrive, so a test can compare the whole sequence at once.
  std::vector<std::string> Calls;
};

class ServerForwardersTest : public EngineTest {
 protected:
  TCorvaneEngine& Engine() { return *GetEngine(); }
};

TEST_F(ServerForwardersTest, TheServerSettingsHaveTheirDefaultsAndChangeOnlyWhileOff) {
  EXPECT_EQ(Engine().ServerName(), "CVSRVR");
  EXPECT_EQ(Engine().ServerDescription(), "Corvane Database Server");
  EXPECT_EQ(Engine().ServerMainPort(), 12005);
  EXPECT_EQ(Engine().ServerMainThreadCacheSize(), 10);
  EXPECT_EQ(Engine().ServerAdminPort(), 12006);
  EXPECT_EQ(Engine().ServerAdminThreadCacheSize(), 1);
  EXPECT_FALSE(Engine().ServerEncryptedOnly());
  EXPECT_EQ(Engine().ServerEncryptionPassword(), "vuzizavezud");
  EXPECT_EQ(Engine().ServerConfigFileName(), "cvsrvr.scf");
  EXPECT_EQ(Engine().ServerConfigPassword(), "vuzizavezud");
  // The name is changed while the engine is off, which is allowed, and becomes the value that the
  // later calls are measured against.
  Engine().SetServerName("Studio Tecnico");
  Engine().SetActive(true);
  // A real change is refused while the engine runs, and the port read next must still be the
  // default.
  EXPECT_EQ(RaisedMessage([&] { Engine().SetServerMainPort(1); }), kActive);
  EXPECT_EQ(Engine().ServerMainPort(), 12005);
  // Assigning the value a setting already has is no change, so it raises nothing even on an active
  // engine.
  EXPECT_EQ(RaisedMessage([&] { Engine().SetServerName("Studio Tecnico"); }), "");
  EXPECT_EQ(Engine().ServerName(), "Studio Tecnico");
  Engine().SetActive(false);
  // The reset is made on the engine object, yet the component reports the default again, so the
  // component keeps no copy of its own.
  GetEngineInstance().ResetDefaults();
  EXPECT_EQ(Engine().ServerName(), "CVSRVR");
}

// A server engine has no server part of its own either: it answers as a
// client engine does.
class ServerForwardersTypeTest : public ServerForwardersTest, public testing::WithParamInterface<TEngineType> {};

TEST_P(ServerForwardersTypeTest, AnEngineWithoutAServerPartAnswersEmptyAndLeavesTheOutputs) {
  // The type is chosen before the engine is switched on, and the check two lines down makes sure
  // that it was taken over.
  Engine().SetEngineType(GetParam());
  Engine().SetActive(true);
  ASSERT_EQ(Engine().EngineType(), GetParam());
  // Each output starts with a recognisable value, so the test can tell a cleared output from one
  // that was left alone.
  std::vector<std::string> names = {"vecchio"};
  Engine().GetServerUserNames(names);
  EXPECT_TRUE(names.empty());
  std::string password = "p", description = "d";
  bool admin = true;
  uint16_t max = 9;
  // Texts and lists come back empty, while flags and numbers keep what the caller had: the
  // password goes from "p" to empty, but max stays 9.
  Engine().GetServerUser("anna", password, description, admin, max);
  EXPECT_EQ(password, "");
  EXPECT_EQ(description, "");
  EXPECT_TRUE(admin);
  EXPECT_EQ(max, 9);
  TRemoteSessionInfo info;
  info.UserName = "prima";
  info.SessionID = 4;
  // When the session is not found the record is not touched at all, texts included, unlike the
  // user call above.
  EXPECT_FALSE(Engine().GetServerSessionInfo(1, info));
  EXPECT_EQ(info.UserName, "prima");
  EXPECT_EQ(info.SessionID, 4);
  EXPECT_EQ(Engine().GetServerUpTime(), 0);
  EXPECT_EQ(Engine().GetServerSessionCount(), 0);
  EXPECT_FALSE(Engine().DisconnectServerSession(4));
  EXPECT_NO_THROW(Engine().StartMainServer());
  EXPECT_EQ(Engine().GetServerLogCount(), 0);
  EXPECT_EQ(Engine().GetServerLogRecord(1).Text, "");
  TRemoteConfig config;
  // The same split applies inside the configuration record: the list and the folder are emptied,
  // the connection limit stays 5.
  config.BlockedAddresses = {"10.0.0.1"};
  config.TempDirectory = "/tmp";
  config.MaxConnections = 5;
  Engine().GetServerConfig(config);
  EXPECT_TRUE(config.BlockedAddresses.empty());
  EXPECT_EQ(config.TempDirectory, "");
  EXPECT_EQ(config.MaxConnections, 5);
}

INSTANTIATE_TEST_SUITE_P(Types, ServerForwardersTypeTest, testing::Values(etClient, etServer),
                         [](const testing::TestParamInfo<TEngineType>& info) {
                           // The suffix replaces the running index in the test names, so a failure
                           // shows which engine type it belongs to.
                           return std::string(info.param == etServer ? "Server" : "Client");
                         });

TEST_F(ServerForwardersTest, TheLogComesFromTheApplicationsHandlers) {
  Engine().SetActive(true);
  // The handlers are set on the server part itself here; the next test reaches them through the
  // component's events.
  GetEngineInstance().Server().OnServerLogCount = [] { return 3; };
  GetEngineInstance().Server().OnServerLogRecord = [](int32_t n) {
    TDataLogRecord r;
    r.Text = "voce " + std::to_string(n);
    return r;
  };
  EXPECT_EQ(Engine().GetServerLogCount(), 3);
  EXPECT_EQ(Engine().GetServerLogRecord(2).Text, "voce 2");
}

TEST_F(ServerForwardersTest, TheEngineComponentsLogHandlersAnswerTheServerPart) {
  Engine().SetActive(true);
  // Without event handlers the component answers zero entries and an empty record, so callers need
  // no check of their own.
  EXPECT_EQ(Engine().GetServerLogCount(), 0);
  EXPECT_EQ(Engine().GetServerLogRecord(1).Text, "");
  std::vector<int32_t> asked;
  Engine().Events().OnServerLogCount = [](TEventSender, int32_t& Count) { Count = 2; };
  // The handler receives a buffer that already has the size of one log record and fills it in
  // place. The component then turns those bytes back into a record.
  Engine().Events().OnServerLogRecord = [&](TEventSender, int32_t Number, std::vector<uint8_t>& LogRecord) {
    asked.push_back(Number);
    ASSERT_EQ(LogRecord.size(), kDataLogRecordSize);
    TDataLogRecord record;
    record.Text = "voce " + std::to_string(Number);
    record.ClientUser = "anna";
    WriteDataLogRecord(record, LogRecord.data());
  };
  EXPECT_EQ(Engine().GetServerLogCount(), 2);
  const TDataLogRecord record = Engine().GetServerLogRecord(2);
  EXPECT_EQ(record.Text, "voce 2");
  EXPECT_EQ(record.ClientUser, "anna");
  // Asking for the count does not fetch any record, and one request for record 2 calls the handler
  // once.
  EXPECT_EQ(asked, (std::vector<int32_t>{2}));
  // Another server part is routed as well.
  GetEngineInstance().SetServer(std::make_unique<TRecordingServer>());
  // The recording server has no log functions of its own, so the 2 can only come from the
  // component's event handler.
  EXPECT_EQ(Engine().GetServerLogCount(), 2);
  GetEngineInstance().SetServer(nullptr);
  // A negative count and a record the handler cut short stay in bounds.
  Engine().Events().OnServerLogCount = [](TEventSender, int32_t& Count) { Count = -5; };
  // Clearing the buffer leaves no bytes to decode, and the answer must then be an empty record.
  Engine().Events().OnServerLogRecord = [](TEventSender, int32_t, std::vector<uint8_t>& LogRecord) {
    LogRecord.clear();
  };
  // The -5 given by the handler is reported as 0, so a loop over the count simply does not run.
  EXPECT_EQ(Engine().GetServerLogCount(), 0);
  EXPECT_EQ(Engine().GetServerLogRecord(1).Text, "");
}

// One operation to try on an engine that is off. The name becomes part of the test's name, so it
// may hold only letters and digits and must be unique in the list.
struct TOffCase {
  const char* Name;
  std::function<void(TCorvaneEngine&)> Run;
};

class ServerForwardersOffTest : public ServerForwardersTest, public testing::WithParamInterface<TOffCase> {};

TEST_P(ServerForwardersOffTest, AnEngineThatIsOffRefuses) {
  // The refusal means something only if the engine really is off at this point.
  ASSERT_FALSE(Engine().Active());
  EXPECT_EQ(RaisedMessage([&] { GetParam().Run(Engine()); }), kNotActive);
}

// The list mixes plain queries, a call that fills a list, a command and a call with a rights set,
// so the check is shown to come first whatever the arguments are.
INSTANTIATE_TEST_SUITE_P(
    Operations, ServerForwardersOffTest,
    testing::Values(TOffCase{"GetServerSessionCount", [](TCorvaneEngine& e) { e.GetServerSessionCount(); }},
                    TOffCase{"GetServerUserNames",
                             [](TCorvaneEngine& e) {
                               std::vector<std::string> names;
                               e.GetServerUserNames(names);
                             }},
                    TOffCase{"StartMainServer", [](TCorvaneEngine& e) { e.StartMainServer(); }},
                    TOffCase{"GetServerLogCount", [](TCorvaneEngine& e) { e.GetServerLogCount(); }},
                    TOffCase{"AddServerDatabaseUser",
                             [](TCorvaneEngine& e) { e.AddServerDatabaseUser("Pratiche", "anna", {drRead}); }}),
    [](const testing::TestParamInfo<TOffCase>& info) { return std::string(info.param.Name); });

TEST_F(ServerForwardersTest, RightsDaysAndTextsAreConvertedForTheEngineObject) {
  auto server = std::make_unique<TRecordingServer>();
  // Ownership moves to the engine on the next line, so this plain pointer is kept to read the
  // calls. It stays valid only until the server part is replaced at the end of the test.
  TRecordingServer* recording = server.get();
  GetEngineInstance().SetServer(std::move(server));
  Engine().SetActive(true);
  // The insert bit is 2 and the delete bit 8, giving 10; read and update together give 1 + 4 = 5.
  // The two sets share no bit, so a mix-up between them would show.
  Engine().AddServerDatabaseUser("Pratiche", "anna", {drInsert, drDelete});
  Engine().AddServerDatabaseUser("Pratiche", "anna", {drRead, drUpdate});
  Engine().AddServerProcedureUser("Ricalcola", "anna", {prExecute});
  TEventSchedule event;
  // Both the first weekday and the first day of the month become 1, so numbering starts at one and
  // not at zero.
  event.DayOfWeek = wdSunday;
  event.DayOfMonth = md1st;
  Engine().AddServerEvent("Notturno", event);
  // The description is UTF-8 here, with two bytes for the last letter. The engine object gets its
  // 8-bit form, the single byte E0.
  Engine().AddServerUser("anna", "pw", "Città", false, 3);
  EXPECT_EQ(recording->Calls,
            (std::vector<std::string>{"AddServerDatabaseUser Pratiche anna 10", "AddServerDatabaseUser Pratiche anna 5",
                                      "AddServerProcedureUser 1", "AddServerEvent Notturno 1 1",
                                      "AddServerUser anna Citt\xE0"}));
  TEventSchedule read;
  // The way back: 7 becomes Saturday and 36 becomes the last such weekday of the month.
  Engine().GetServerEvent("Mensile", read);
  EXPECT_EQ(read.DayOfWeek, wdSaturday);
  EXPECT_EQ(read.DayOfMonth, mdLastDayOfWeek);
  EXPECT_EQ(read.Description, "Mensile");
  TDatabaseRights rights;
  // 520 splits into 8 for delete and 512 for backup, and no other right may appear.
  Engine().GetServerDatabaseUser("Pratiche", "anna", rights);
  EXPECT_EQ(rights, (TDatabaseRights{drDelete, drBackup}));
  // This destroys the recording server, so the pointer to it must not be used after this line.
  GetEngineInstance().SetServer(nullptr);
}

}  // namespace
}  // namespace corvane
