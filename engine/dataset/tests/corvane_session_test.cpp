/*
 * Drives the session component through its setters and, once opened, through the engine session
 * that Handle() returns. Most cases share the one ownerless session the fixture builds closed and
 * named: a case sets values on it, opens it and compares the component with the engine side. Cases
 * about names and numbers build further sessions of their own. Errors are compared as message text
 * through RaisedMessage, where an empty text means that nothing was raised.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/dataset_messages.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/engine_error.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

// The text expected from setters that accept a new value only while the session is closed.
constexpr const char* kActiveSession = "Cannot perform this operation on an active session";

// The session is made after the base fixture is set up and freed before it is torn down. Keep that
// order, so that the session does not outlive what the base class prepares.
class SessionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Session = std::make_unique<TCorvaneSession>(nullptr);
    Session->SetSessionName("Session_Pratica2");
  }
  void TearDown() override {
    Session.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<TCorvaneSession> Session;
};

TEST_F(SessionTest, Defaults) {
  EXPECT_EQ(Session->EngineVersion(), "4.44 Build 3");
  EXPECT_FALSE(Session->Active());
  EXPECT_TRUE(Session->KeepConnections());
  EXPECT_EQ(Session->LockRetryCount(), 15);
  EXPECT_EQ(Session->LockWaitTime(), 100);
  EXPECT_EQ(Session->LockProtocol(), lpPessimistic);
  EXPECT_EQ(Session->ProgressSteps(), 20);
  EXPECT_EQ(Session->SessionType(), stLocal);
  EXPECT_EQ(Session->RemoteAddress(), "127.0.0.1");
  EXPECT_EQ(Session->RemotePort(), 12005);
  EXPECT_EQ(Session->RemoteTimeout(), 300);
  EXPECT_EQ(Session->RemotePingInterval(), 60);
  EXPECT_EQ(Session->RemoteEncryptionPassword(), "vuzizavezud");
  EXPECT_FALSE(Session->PrivateDir().empty());
  // -1 stands for no number: one is held only while the automatic name is switched on.
  EXPECT_EQ(Session->SessionNumber(), -1);
}

TEST_F(SessionTest, OpeningPassesEverySettingToTheEngineSession) {
  Session->SetPrivateDir("/tmp/lavoro");
  Session->SetLockRetryCount(3);
  Session->SetLockWaitTime(7);
  Session->SetLockProtocol(lpOptimistic);
  Session->SetProgressSteps(7);
  Session->SetStrictChangeDetection(true);
  Session->SetForceBufferFlush(true);
  int started = 0;
  // The comparison adds 1 only when the handler receives this very session, so a total of 1 proves
  // both a single call and the right sender.
  Session->OnStartup = [&](TCorvaneSession* s) { started += s == Session.get(); };
  Session->Open();
  EXPECT_EQ(started, 1);
  TDataSession* h = Session->Handle();
  ASSERT_NE(h, nullptr);
  // The engine's name is the session name, an underscore and the session number, which is still -1
  // here.
  EXPECT_EQ(h->Name(), "Session_Pratica2_-1");
  // The directory was given without its final slash; the engine session holds it with one.
  EXPECT_EQ(h->PrivateDirectory(), "/tmp/lavoro/");
  EXPECT_EQ(h->LockRetries(), 3);
  EXPECT_EQ(h->LockWait(), 7u);
  EXPECT_EQ(h->LockProtocol(), lpOptimistic);
  EXPECT_EQ(h->Progress(), 7);
  // Seven steps put 100 / 7 = 14 percent between reports, the remainder dropped.
  EXPECT_EQ(h->ProgressPercent(), 14);
  EXPECT_TRUE(h->StrictChangeDetection());
  EXPECT_TRUE(h->ForceBufferFlush());
  EXPECT_TRUE(h->InsideEngine());
}

TEST_F(SessionTest, LiveSettingsReachTheEngineSessionAtOnce) {
  Session->Open();
  // The handle is fetched once and read after each setter, so the settings must be written into
  // the running engine session rather than take effect through a reopen.
  TDataSession* h = Session->Handle();
  Session->SetLockWaitTime(250);
  EXPECT_EQ(h->LockWait(), 250u);
  Session->SetLockRetryCount(2);
  EXPECT_EQ(h->LockRetries(), 2);
  Session->SetPrivateDir("/tmp/altro");
  EXPECT_EQ(h->PrivateDirectory(), "/tmp/altro/");
  // A step count out of range leaves the old value, the default 20, on both sides. It is not cut
  // to a limit as the remote values are.
  Session->SetProgressSteps(101);  // ignored
  EXPECT_EQ(Session->ProgressSteps(), 20);
  EXPECT_EQ(h->Progress(), 20);
  // Zero is accepted and gives an interval of 100 percent, so no division by the step count may
  // happen here.
  Session->SetProgressSteps(0);
  EXPECT_EQ(h->ProgressPercent(), 100);
}

TEST_F(SessionTest, RemoteValuesAreBoundedAndInactiveOnlyOnesRefuseAnActiveSession) {
  // Values past a limit are moved to it without an error: a timeout of 59 becomes 60 while 61
  // stays, a ping interval of 29 becomes 30, and compression 12 becomes 9.
  Session->SetRemoteTimeout(59);
  EXPECT_EQ(Session->RemoteTimeout(), 60);
  Session->SetRemoteTimeout(61);
  EXPECT_EQ(Session->RemoteTimeout(), 61);
  Session->SetRemotePingInterval(29);
  EXPECT_EQ(Session->RemotePingInterval(), 30);
  Session->SetRemoteCompression(12);
  EXPECT_EQ(Session->RemoteCompression(), 9);
  Session->SetRemoteHost("server.studio");

  Session->Open();
  EXPECT_EQ(RaisedMessage([&] { Session->SetRemoteHost("altro.studio"); }), kActiveSession);
  EXPECT_EQ(Session->RemoteHost(), "server.studio");
  // Assigning the value already held is no change, so it passes even on an active session.
  EXPECT_EQ(RaisedMessage([&] { Session->SetRemoteHost("server.studio"); }), "");
  EXPECT_EQ(RaisedMessage([&] { Session->SetRemotePort(1); }), kActiveSession);
  EXPECT_EQ(RaisedMessage([&] { Session->SetSessionType(stRemote); }), kActiveSession);
  EXPECT_EQ(RaisedMessage([&] { Session->SetRemotePassword("x"); }), kActiveSession);
  EXPECT_EQ(RaisedMessage([&] { Session->SetSessionName("Altro"); }), kActiveSession);
  Session->SetRemoteTimeout(120);  // live
  EXPECT_EQ(Session->RemoteTimeout(), 120);
}

TEST_F(SessionTest, AnEmptyNameRefusesToOpenAndLeavesNoEngineSession) {
  TCorvaneSession unnamed(nullptr);
  EXPECT_EQ(RaisedMessage([&] { unnamed.Open(); }), "Session name is missing");
  EXPECT_FALSE(unnamed.Active());
  EXPECT_TRUE(GetEngine()->Active());
  // The fixture's own session is not opened in this case, so the count of zero speaks for the
  // failed open alone.
  EXPECT_EQ(CurrentDataEngine()->DataSessionCount(), 0u);
}

TEST_F(SessionTest, SessionNamesAreUniqueWithoutRegardToCase) {
  TCorvaneSession other(nullptr);
  other.SetSessionName("PRATICA");
  TCorvaneSession second(nullptr);
  // The clash is found although the case differs, and the message quotes the name as the second
  // session gave it.
  EXPECT_EQ(RaisedMessage([&] { second.SetSessionName("pratica"); }),
            "Session name 'pratica' already exists");
  EXPECT_EQ(second.SessionName(), "");
  // The uniqueness check has to leave out the session being named, or a mere change of case would
  // clash with itself.
  other.SetSessionName("Pratica");  // its own name in another case
  EXPECT_EQ(other.SessionName(), "Pratica");
}

TEST_F(SessionTest, AutoSessionNamesFollowTheComponentNameAndNumber) {
  TComponent form(nullptr);
  TCorvaneEngineComponents& components = EngineComponents();
  // Takes numbers 0 and 1, so the session below receives 2 and its name can be told from its
  // number.
  components.AllocateSessionNumber();
  components.AllocateSessionNumber();
  auto* auto_session = new TCorvaneSession(&form);  // freed with the form
  auto_session->SetName("Sess");
  auto_session->SetAutoSessionName(true);
  EXPECT_EQ(auto_session->SessionNumber(), 2);
  // The automatic name ends in the number plus one, 2 + 1 = 3, while the engine's name further
  // down appends the plain number as well: Pratica_3_2.
  EXPECT_EQ(auto_session->SessionName(), "Sess_3");
  auto_session->SetName("Pratica");
  EXPECT_EQ(auto_session->SessionName(), "Pratica_3");
  EXPECT_EQ(RaisedMessage([&] { auto_session->SetSessionName("Mano"); }),
            "Cannot perform this operation on the active auto-session");
  // The constructor itself raises, so the language frees the memory; the count of 1 after it shows
  // that the form keeps no entry for the failed session.
  EXPECT_EQ(RaisedMessage([&] { new TCorvaneSession(&form); }), "This auto-session already exists");
  EXPECT_EQ(form.ComponentCount(), 1);
  auto_session->Open();
  EXPECT_EQ(auto_session->Handle()->Name(), "Pratica_3_2");

  // The number goes back with the session.
  auto_session->Close();
  auto_session->SetAutoSessionName(false);
  EXPECT_EQ(auto_session->SessionNumber(), -1);
  // Numbers 0 and 1 are still held, so getting 2 again, not 3, shows that the released number is
  // reused.
  EXPECT_EQ(components.AllocateSessionNumber(), 2);
}

TEST_F(SessionTest, AnAutoSessionMustBeTheOnlySessionOfItsOwner) {
  TComponent form(nullptr);
  auto* first = new TCorvaneSession(&form);
  first->SetName("Prima");
  auto* second = new TCorvaneSession(&form);
  second->SetName("Seconda");
  // The other session of the same form is enough for the refusal, though neither is open. The flag
  // must stay false afterwards.
  EXPECT_EQ(RaisedMessage([&] { second->SetAutoSessionName(true); }),
            "The active auto-session can be the only active session");
  EXPECT_FALSE(second->AutoSessionName());
}

TEST_F(SessionTest, PasswordsNeedAnActiveSessionAndAreRevivedAfterRemoval) {
  EXPECT_EQ(RaisedMessage([&] { Session->AddPassword("uno"); }),
            "Cannot perform this operation on an inactive session");
  Session->Open();
  Session->AddPassword("uno");
  Session->AddPassword("due");
  TDataSession* h = Session->Handle();
  // Kept to compare after the removal: the count falls to zero, yet adding the same password again
  // must bring back this same object.
  TDataPassword* uno = h->GetDataPassword("uno");
  ASSERT_NE(uno, nullptr);
  Session->RemoveAllPasswords();
  EXPECT_EQ(h->PasswordCount(), 0u);
  Session->AddPassword("uno");
  EXPECT_EQ(h->GetDataPassword("uno"), uno);
  Session->RemovePassword("uno");
  EXPECT_FALSE(h->CheckForPassword("uno"));
}

TEST_F(SessionTest, WithoutHandlersTheDialogsAnswerFalse) {
  std::string user = "tecnico", password;
  EXPECT_FALSE(Session->GetPassword());
  EXPECT_FALSE(Session->GetRemoteLogin(user, password));
  // The two handlers start from opposite answers. A password handler must set proceed itself,
  // while a login handler that only fills in the name and password is taken as a yes.
  Session->OnPassword = [](TCorvaneSession*, bool& proceed) {
    EXPECT_FALSE(proceed);
    proceed = true;
  };
  Session->OnRemoteLogin = [](TCorvaneSession*, std::string& u, std::string& p, bool& proceed) {
    EXPECT_TRUE(proceed);
    u = "geometra";
    p = "x";
  };
  EXPECT_TRUE(Session->GetPassword());
  EXPECT_TRUE(Session->GetRemoteLogin(user, password));
  EXPECT_EQ(user, "geometra");
}

TEST_F(SessionTest, InstalledDialogsAnswerWhenNoHandlerDoes) {
  int asked = 0;
  SessionDialogs().Password = [&](TCorvaneSession& s) {
    asked += &s == Session.get();
    return true;
  };
  SessionDialogs().RemoteLogin = [](TCorvaneSession&, std::string& user, std::string&) {
    user = "dal dialogo";
    return true;
  };
  std::string user, password;
  EXPECT_TRUE(Session->GetPassword());
  EXPECT_TRUE(Session->GetRemoteLogin(user, password));
  EXPECT_EQ(user, "dal dialogo");
  // A server engine asks no one.
  GetEngine()->SetEngineType(etServer);
  // The answer is false although the dialog is still installed, and the count staying at 1 shows
  // that it was not called.
  EXPECT_FALSE(Session->GetPassword());
  EXPECT_EQ(asked, 1);
  // The dialogs are shared state, and the password one refers to the local counter, so they are
  // cleared before that counter goes out of scope.
  SessionDialogs() = {};
}

TEST_F(SessionTest, ARemoteSessionWithoutAServerStaysInactive) {
  Session->SetSessionType(stRemote);
  Session->SetRemotePort(1);  // no server listens there
  int shut_down = 0;
  Session->OnShutdown = [&](TCorvaneSession*) { ++shut_down; };
  try {
    Session->Open();
    // FAIL returns from the test, so the checks after the handler run only when the open was
    // refused.
    FAIL() << "a remote session opened";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_REMOTECONNECT);
  }
  EXPECT_FALSE(Session->Active());
  // The shutdown handler runs once for the failed attempt, even though the session did not become
  // active.
  EXPECT_EQ(shut_down, 1);
  EXPECT_EQ(CurrentDataEngine()->DataSessionCount(), 1u);  // only the default session's
}

TEST_F(SessionTest, RemotePasswordsAppearInNoErrorText) {
  const std::string password_marker = "MARKER-pw-7F3A";
  const std::string encryption_marker = "MARKER-enc-91C2";
  Session->SetSessionType(stRemote);
  Session->SetRemoteUser("tecnico");
  Session->SetRemotePassword(password_marker);
  Session->SetRemoteEncryptionPassword(encryption_marker);
  std::vector<std::string> texts;
  try {
    Session->Open();
  } catch (const ECorvaneEngineError& e) {
    texts = {e.what(), e.ErrorRemoteName, e.ErrorUserName, e.ErrorDatabaseName, e.ErrorTableName,
             e.ErrorFieldName, e.ErrorIndexName, e.ErrorMessage, e.ErrorProcedureName,
             e.ErrorEventName};
  }
  // Without this check an open that raised nothing would leave the list empty, and the loop would
  // pass having compared nothing.
  ASSERT_FALSE(texts.empty());
  // The last error is a separate record with texts of its own, so it is searched along with the
  // exception's fields.
  const TLastErrorRecord last = LastError();
  texts.insert(texts.end(), {last.RemoteName, last.UserName, last.Message});
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find(password_marker), std::string::npos) << text;
    EXPECT_EQ(text.find(encryption_marker), std::string::npos) << text;
  }
  // Kept for the component only.
  EXPECT_EQ(Session->RemotePassword(), password_marker);
}

}  // namespace
}  // namespace corvane
