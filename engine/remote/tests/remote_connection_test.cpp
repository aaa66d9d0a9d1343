// Connecting, logging in and out, and the session's settings, against the
// test peer: the handshakes' values in their order and widths, the login
// block, refusals, and the settings frame.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/data_directory_base.h"
#include "engine/storage/os_system.h"
#include "engine/storage/silent_abort.h"
#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

const TBytes kOk = ReplyFrame({});

// The text the client is expected to send in its handshake: at most 15 characters of the computer
// name, then the process ID in decimal with no separator. For example, "workstation-name" and 812
// give "workstation-nam812".
TBytes ClientText() {
  return Bytes(GetComputerNameText().substr(0, 15) + std::to_string(CurrentProcessID()));
}

// What the session must report for a given server version. The server's build 12 and identifier
// "u-41" are the same in each case, so the differences come from the version alone.
struct TVersionCase {
  int64_t Version;
  uint32_t ExpectedBuild;
  std::string ExpectedUniqueID;
};

class RemoteConnectTest : public RemoteTest, public testing::WithParamInterface<TVersionCase> {};

TEST_P(RemoteConnectTest, TheHandshakeCarriesTheClientAndReadsTheServer) {
  const TVersionCase& c = GetParam();
  const THandshake server{.RemoteID = 41, .Version = c.Version, .Build = 12, .UniqueID = "u-41"};
  Session->SetIsEncrypted(true);
  StartPeer(
      [server](TPeerConnection& connection, int) {
        if (connection.ReadFrame().empty()) return;
        connection.Write(ConnectReply(server));
        // Returning from the script closes the connection, so this read holds it open while the
        // client finishes connecting.
        connection.ReadFrame();
      },
      {.Answer = false});
  Session->Connect();
  const std::vector<TBytes> frames = Peer->Received();
  // With Answer set to false the script plays the handshake itself, and the connect frame is
  // counted here. In the tests that leave this option alone, Received() starts after the
  // handshake.
  ASSERT_EQ(frames.size(), 1u);
  // Plain although the session is encrypted.
  EXPECT_EQ(FrameCode(frames[0]), kConnectCode);
  const std::vector<TBytes> values = RequestValues(frames[0]);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], LE64(44400));
  EXPECT_EQ(values[1], TBytes{1});
  EXPECT_EQ(values[2], ClientText());
  EXPECT_EQ(values[3], LE32(CurrentThreadID()));
  EXPECT_EQ(Session->RemoteID(), 41);
  EXPECT_EQ(Session->RemoteEngineVersion(), c.Version);
  EXPECT_EQ(Session->RemoteEngineBuildNumber(), c.ExpectedBuild);
  EXPECT_EQ(Session->RemoteUniqueID(), c.ExpectedUniqueID);
}

// At 42200 the build is reported as 0 and the identifier as empty; at 42300 the build appears, and
// at 43800 the identifier does too.
INSTANTIATE_TEST_SUITE_P(Versions, RemoteConnectTest,
                         testing::Values(TVersionCase{42200, 0, ""}, TVersionCase{42300, 12, ""},
                                         TVersionCase{43800, 12, "u-41"}, TVersionCase{44400, 12, "u-41"}));

class RemoteConnectRefusalTest : public RemoteTest, public testing::WithParamInterface<uint16_t> {};

TEST_P(RemoteConnectRefusalTest, ARefusedHandshakeRaisesWithTheLocationAndDisconnects) {
  const uint16_t code = GetParam();
  StartPeer(
      [code](TPeerConnection& connection, int) {
        if (connection.ReadFrame().empty()) return;
        connection.Write(ReplyFrame({.Result = code}));
        connection.ReadFrame();
      },
      {.Answer = false});
  // The result code of the handshake reply becomes the error's code unchanged, and the session
  // must not stay half connected after the throw.
  const ECorvaneEngineError e = ErrorOf([&] { Session->Connect(); });
  EXPECT_EQ(e.ErrorCode, code);
  EXPECT_EQ(e.ErrorRemoteName, "127.0.0.1");
  EXPECT_FALSE(Session->Connected());
}

INSTANTIATE_TEST_SUITE_P(Codes, RemoteConnectRefusalTest,
                         testing::Values(CORVANE_REMOTEVERSION, CORVANE_REMOTEENCRYPTREQ,
                                         CORVANE_REMOTEMAXCONNECT, CORVANE_REMOTEADDRESSBLOCK));

TEST_F(RemoteTest, AHostNameIsTheRemoteLocationOfAnError) {
  // Without a host name the error gives the address, as in the refusal test above; a name that has
  // been set takes its place.
  Session->SetHost("localhost");
  StartPeer(
      [](TPeerConnection& connection, int) {
        if (connection.ReadFrame().empty()) return;
        connection.Write(ReplyFrame({.Result = CORVANE_REMOTEMAXCONNECT}));
      },
      {.Answer = false});
  EXPECT_EQ(ErrorOf([&] { Session->Connect(); }).ErrorRemoteName, "localhost");
}

// --- Login ---

struct TLoginCase {
  std::string User, Password;
  bool Encrypted;
  // A length byte and the text for the user, the same for the password, then zeros up to a
  // multiple of eight. "ab" and "xyz" take 1+2+1+3 = 7 bytes and get one zero; "utente7" and
  // "segreto" take exactly 16 and get none.
  TBytes Block;  // before enciphering
};

class RemoteLoginBlockTest : public RemoteTest, public testing::WithParamInterface<TLoginCase> {};

TEST_P(RemoteLoginBlockTest, TheBlockIsEncipheredWithTheSessionKey) {
  const TLoginCase& c = GetParam();
  Session->SetIsEncrypted(c.Encrypted);
  // The key is set in the unencrypted cases too, because the login block is enciphered whether or
  // not the whole frame is.
  Session->SetEncryptPassword("chiave di sessione");
  Session->SetUserName(c.User);
  Session->SetPassword(c.Password);
  StartPeer(AnswerEach([&](const TBytes&, int) {
    TBytes reply = kOk;
    if (c.Encrypted) Encipher(reply, "chiave di sessione");
    return reply;
  }));
  Session->Connect();
  Session->Login();
  EXPECT_TRUE(Session->LoggedIn());
  ASSERT_EQ(Peer->Received().size(), 1u);
  TBytes frame = Peer->Received()[0];
  // This removes the outer layer only. The block inside has its own encipherment with the same key
  // and is undone separately below.
  if (c.Encrypted) Decipher(frame, "chiave di sessione");
  EXPECT_EQ(FrameCode(frame), 20);
  const std::vector<TBytes> values = RequestValues(frame);
  ASSERT_EQ(values.size(), 2u);
  // The length sent ahead of the block includes the padding: 8, 8 and 16 for the three cases.
  EXPECT_EQ(values[0], LE32(uint32_t(c.Block.size())));
  EXPECT_NE(values[1], c.Block);
  EXPECT_EQ(DecipherBlock(values[1], "chiave di sessione"), c.Block);
  // The password is nowhere in the frame as it travelled.
  const TBytes sent = Peer->Received()[0];
  const TBytes password = Bytes(c.Password);
  EXPECT_EQ(std::search(sent.begin(), sent.end(), password.begin(), password.end()), sent.end());
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, RemoteLoginBlockTest,
    testing::Values(TLoginCase{"ab", "xyz", false, {2, 'a', 'b', 3, 'x', 'y', 'z', 0}},
                    TLoginCase{"a", "b", false, {1, 'a', 1, 'b', 0, 0, 0, 0}},
                    TLoginCase{"utente7", "segreto", true,
                               {7, 'u', 't', 'e', 'n', 't', 'e', '7', 7, 's', 'e', 'g', 'r', 'e', 't', 'o'}}));

struct TLoginPrompt {
  int Asked = 0;
  int GiveUpAt = 0;  // the prompt that answers false; 0: never
};

bool Prompt(void* data, std::string& user, std::string& password) {
  auto* p = static_cast<TLoginPrompt*>(data);
  // Counting comes before the comparison, so GiveUpAt is 1-based and 0 can never match. A prompt
  // that gives up leaves user and password untouched.
  ++p->Asked;
  if (p->Asked == p->GiveUpAt) return false;
  user = "utente" + std::to_string(p->Asked);
  password = "parola" + std::to_string(p->Asked);
  return true;
}

TEST_F(RemoteTest, ThreeRefusedLoginsEndInTheInvalidLoginError) {
  TLoginPrompt prompt;
  Session->SetLoginCallback(&prompt, &Prompt);
  Session->SetUserName("primo");
  Session->SetPassword("sbagliata");
  // The three attempts are "primo" from the session, then "utente1" and "utente2" from the prompt.
  // The error names the last user tried.
  StartPeer(AnswerEach([](const TBytes&, int) { return ErrorReply(CORVANE_REMOTEINVLOGIN); }));
  Session->Connect();
  const ECorvaneEngineError e = ErrorOf([&] { Session->Login(); });
  EXPECT_EQ(e.ErrorCode, CORVANE_REMOTEINVLOGIN);
  EXPECT_EQ(e.ErrorUserName, "utente2");
  EXPECT_EQ(e.ErrorRemoteName, "127.0.0.1");
  // No password tried is in the message.
  for (const char* password : {"sbagliata", "parola"}) EXPECT_EQ(e.ErrorMessage.find(password), std::string::npos);
  EXPECT_EQ(prompt.Asked, 2);  // the kept credentials went first
  EXPECT_EQ(FramesWithCode(20).size(), 3u);
  EXPECT_FALSE(Session->Connected());
  EXPECT_FALSE(Session->LoggedIn());
}

TEST_F(RemoteTest, APromptThatGivesUpEndsInASilentAbort) {
  // No credentials are kept, so the first prompt supplies the only login frame. Its refusal leads
  // to the second prompt, which gives up before anything more is sent.
  TLoginPrompt prompt{.GiveUpAt = 2};
  Session->SetLoginCallback(&prompt, &Prompt);
  StartPeer(AnswerEach([](const TBytes&, int) { return ErrorReply(CORVANE_REMOTEINVLOGIN); }));
  Session->Connect();
  EXPECT_THROW(Session->Login(), EAbort);
  EXPECT_EQ(FramesWithCode(20).size(), 1u);
  EXPECT_FALSE(Session->Connected());
}

TEST_F(RemoteTest, WithoutCredentialsOrPromptNothingIsSent) {
  StartPeer(AnswerEach([](const TBytes&, int) { return kOk; }));
  Session->Connect();
  // With neither credentials nor a callback, Login ends in the same silent abort as a prompt that
  // gives up.
  EXPECT_THROW(Session->Login(), EAbort);
  EXPECT_TRUE(Peer->Received().empty());
}

TEST_F(RemoteTest, AnotherRefusalIsRaisedAtOnce) {
  TLoginPrompt prompt;
  Session->SetLoginCallback(&prompt, &Prompt);
  // Unlike CORVANE_REMOTEINVLOGIN, this code does not lead to another prompt: one frame goes out
  // and the error names the first prompted user.
  StartPeer(AnswerEach([](const TBytes&, int) { return ErrorReply(CORVANE_REMOTENOLOGIN); }));
  Session->Connect();
  const ECorvaneEngineError e = ErrorOf([&] { Session->Login(); });
  EXPECT_EQ(e.ErrorCode, CORVANE_REMOTENOLOGIN);
  EXPECT_EQ(e.ErrorUserName, "utente1");
  EXPECT_EQ(FramesWithCode(20).size(), 1u);
  EXPECT_FALSE(Session->Connected());
}

struct TLengthCase {
  size_t User, Password;
};

class RemoteLoginLengthTest : public RemoteTest, public testing::WithParamInterface<TLengthCase> {};

TEST_P(RemoteLoginLengthTest, ATextOverTheLengthByteIsRefusedBeforeSending) {
  Session->SetUserName(std::string(GetParam().User, 'u'));
  Session->SetPassword(std::string(GetParam().Password, 'p'));
  StartPeer(AnswerEach([](const TBytes&, int) { return kOk; }));
  Session->Connect();
  // The code is the same as for a login the server refuses, but it is raised locally: a length
  // byte holds at most 255, and each case puts one text at 256.
  EXPECT_EQ(CodeOf([&] { Session->Login(); }), CORVANE_REMOTEINVLOGIN);
  EXPECT_TRUE(Peer->Received().empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, RemoteLoginLengthTest,
                         testing::Values(TLengthCase{256, 3}, TLengthCase{3, 256}));

TEST_F(RemoteTest, TheLongestTextsStillLogIn) {
  Session->SetUserName(std::string(255, 'u'));
  Session->SetPassword(std::string(255, 'p'));
  StartPeer(AnswerEach([](const TBytes&, int) { return kOk; }));
  Session->Connect();
  Session->Login();
  const std::vector<TBytes> values = RequestValues(Peer->Received().at(0));
  // 1+255+1+255 = 512, already a multiple of eight, so the longest block needs no padding.
  EXPECT_EQ(values.at(0), LE32(512));
}

// --- Settings ---

TBytes SettingsValues(const TDataSession& s) {
  return Concat({Value(TBytes{uint8_t(s.ForceBufferFlush())}), Value(TBytes{uint8_t(s.StrictChangeDetection())}),
                 Value(TBytes{s.LockRetries()}), Value(LE16(uint16_t(s.LockWait()))),
                 Value(TBytes{uint8_t(s.LockProtocol())}), Value(LE16(s.Progress()))});
}

// The area's length is the 32-bit number at offset 23 and its bytes start at 27. The frame must
// hold at least 27 bytes plus that length, as nothing is checked here.
TBytes AreaOf(const TBytes& frame) {
  return TBytes(frame.begin() + 27, frame.begin() + 27 + ReadLE32(frame, 23));
}

TEST_F(RemoteTest, TheSettingsFollowTheLoginAndEveryChange) {
  Session->SetUserName("ab");
  Session->SetPassword("xyz");
  Session->SetForceBufferFlush(true);
  Session->SetLockRetries(4);
  Session->SetLockWait(700);
  Session->SetLockProtocol(lpOptimistic);
  Session->SetProgress(10);
  StartPeer(AnswerEach([](const TBytes&, int) { return kOk; }));
  Session->Connect();
  Session->Login();
  Session->SetSessionParams();
  std::vector<TBytes> sent = FramesWithCode(40);
  ASSERT_EQ(sent.size(), 1u);
  // Spelled out as literals rather than through SettingsValues, so the getters are not the only
  // source for the expected bytes. They also pin lpOptimistic to 1 on the wire.
  EXPECT_EQ(AreaOf(sent[0]), Concat({Value(TBytes{1}), Value(TBytes{0}), Value(TBytes{4}), Value(LE16(700)),
                                     Value(TBytes{1}), Value(LE16(10))}));
  Session->SetLockWait(250);
  sent = FramesWithCode(40);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(AreaOf(sent[1]), SettingsValues(*Session));
  // The same value again sends nothing.
  Session->SetLockWait(250);
  // The first settings frame already carried 0 for this flag, so false is no change and the count
  // stays at 2. Setting true is a change and sends the third frame.
  Session->SetStrictChangeDetection(false);
  EXPECT_EQ(FramesWithCode(40).size(), 2u);
  Session->SetStrictChangeDetection(true);
  EXPECT_EQ(FramesWithCode(40).size(), 3u);
}

TEST_F(RemoteTest, ASessionNotLoggedInSendsNoSettings) {
  StartPeer(AnswerEach([](const TBytes&, int) { return kOk; }));
  Session->Connect();
  Session->SetLockRetries(3);
  EXPECT_TRUE(Peer->Received().empty());
}

TEST_F(RemoteTest, LogoutSendsItsFrameWithoutAwaitingAReply) {
  Session->SetUserName("ab");
  Session->SetPassword("xyz");
  // The peer has no reply for code 30, so a Logout that waited for one could not finish normally.
  StartPeer(AnswerEach([](const TBytes& frame, int) { return FrameCode(frame) == 30 ? TBytes{} : kOk; }));
  Session->Connect();
  Session->Login();
  Session->Logout();
  EXPECT_FALSE(Session->LoggedIn());
  EXPECT_FALSE(Session->Connected());
  // Logout may return before the peer has read the frame, since no reply keeps the two in step.
  // Reading Received() without this wait would be a race.
  ASSERT_TRUE(WaitForFrames(2));
  const std::vector<TBytes> frames = Peer->Received();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(FrameCode(frames[1]), 30);
  EXPECT_TRUE(RequestValues(frames[1]).empty());
  // Not logged in: nothing more goes out.
  Session->Logout();
  EXPECT_EQ(Peer->Received().size(), 2u);
}

// --- The session's own requests ---

const TBytes kDirectoryReply = ReplyFrame({.Values = {Value(LE32(9)), Value(TBytes{1})}});

struct TSessionRequestCase {
  // Becomes the suffix of the test's name, so GoogleTest needs it to be unique and made of
  // letters, digits or underscores.
  const char* Name;
  // The server version given to Connect. It decides which values go out: the open request carries
  // the keep flag at 41700 but leaves it out at 41600.
  int64_t Version;
  std::function<void(TDataSession&)> Run;
  uint16_t Code;
  std::vector<TBytes> Values;
};

class RemoteSessionRequestTest : public RemoteTest, public testing::WithParamInterface<TSessionRequestCase> {};

TEST_P(RemoteSessionRequestTest, SendsItsCodeAndValues) {
  const TSessionRequestCase& c = GetParam();
  StartPeer(AnswerEach([](const TBytes& frame, int) { return FrameCode(frame) == 60 ? kDirectoryReply : kOk; }));
  Connect(c.Version);
  c.Run(*Session);
  const std::vector<TBytes> frames = Peer->Received();
  // One frame in all, so the call under test sends its request once and nothing else beside it.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(FrameCode(frames[0]), c.Code);
  EXPECT_EQ(RequestValues(frames[0]), c.Values);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RemoteSessionRequestTest,
    testing::Values(
        TSessionRequestCase{"AddPassword", 44400, [](TDataSession& s) { s.AddPassword("Segreto"); }, 80,
                            {Bytes("Segreto")}},
        TSessionRequestCase{"DeletePassword", 44400, [](TDataSession& s) { s.DeletePassword("Segreto"); }, 90,
                            {Bytes("Segreto")}},
        TSessionRequestCase{"DeleteAllPasswords", 44400, [](TDataSession& s) { s.DeleteAllPasswords(); }, 100, {}},
        TSessionRequestCase{"OpenWithKeepFlag", 41700,
                            [](TDataSession& s) { s.OpenDataDirectory("Pratiche", "", true, false, false); }, 60,
                            {Bytes("Pratiche"), TBytes{1}}},
        TSessionRequestCase{"OpenBeforeTheKeepFlag", 41600,
                            [](TDataSession& s) { s.OpenDataDirectory("Pratiche", "", true, false, false); }, 60,
                            {Bytes("Pratiche")}}),
    [](const testing::TestParamInfo<TSessionRequestCase>& info) { return std::string(info.param.Name); });

TEST_F(RemoteTest, ARemoteDirectoryKeepsTheServersIdentifierUntilItCloses) {
  StartPeer(AnswerEach([](const TBytes& frame, int) { return FrameCode(frame) == 60 ? kDirectoryReply : kOk; }));
  Connect();
  // The name has blanks at both ends and is found below without them, so the lookup disregards
  // them. The keep flag passed here is false, yet the directory reports true: the server's byte
  // wins.
  TDataDirectoryBase* directory = Session->OpenDataDirectory(" Pratiche ", "", false, false, false);
  EXPECT_EQ(directory->RemoteID(), 9u);
  EXPECT_TRUE(directory->KeepTablesOpen());
  EXPECT_TRUE(directory->Directory().empty());
  // Found again by name, without regard to case.
  EXPECT_EQ(Session->OpenDataDirectory("pratiche", "", false, false, false), directory);
  EXPECT_EQ(directory->UseCount(), 2);
  Session->CloseDataDirectory(directory, false);
  EXPECT_EQ(FramesWithCode(70).size(), 0u);  // still in use
  // The second close brings the use count to zero, which sends the request with the server's
  // identifier and drops the directory from the session. The pointer must not be used after this.
  Session->CloseDataDirectory(directory, false);
  const std::vector<TBytes> closes = FramesWithCode(70);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(RequestValues(closes[0]), std::vector<TBytes>{LE32(9)});
  EXPECT_EQ(Session->DataDirectoryCount(), 0u);
}

TEST_F(RemoteTest, AFailingCloseRequestIsIgnored) {
  StartPeer(AnswerEach([](const TBytes& frame, int) {
    // The open has to succeed for there to be something to close; every other request gets the
    // error.
    return FrameCode(frame) == 60 ? kDirectoryReply : ErrorReply(CORVANE_REMOTENODB);
  }));
  Connect();
  TDataDirectoryBase* directory = Session->OpenDataDirectory("Pratiche", "", false, false, false);
  EXPECT_NO_THROW(Session->CloseDataDirectory(directory, false));
  EXPECT_EQ(FramesWithCode(70).size(), 1u);
  // The directory leaves the session even though the server refused, so a failed close leaves no
  // stale entry behind.
  EXPECT_EQ(Session->DataDirectoryCount(), 0u);
}

TEST_F(RemoteTest, WithoutRemoteCallsADirectoryIsLocalBookkeeping) {
  StartPeer(AnswerEach([](const TBytes&, int) { return kOk; }));
  Connect();
  // The fourth argument turns the remote calls off: the identifier stays 0 and the open sends
  // nothing. The close passes true for the same effect.
  TDataDirectoryBase* directory = Session->OpenDataDirectory("Pratiche", "", false, true, false);
  EXPECT_EQ(directory->RemoteID(), 0u);
  Session->CloseDataDirectory(directory, true);
  EXPECT_TRUE(Peer->Received().empty());
}

TEST_F(RemoteTest, AnOpenReplyWithoutTheIdentifierIsRefused) {
  StartPeer(AnswerEach([](const TBytes&, int) { return kOk; }));
  Connect();
  // The reply reports success but has no values, so reading the identifier fails. The directory
  // must not be left registered without one, which the count of 0 confirms.
  EXPECT_EQ(CodeOf([&] { Session->OpenDataDirectory("Pratiche", "", false, false, false); }), CORVANE_UNCOMPRESS);
  EXPECT_EQ(Session->DataDirectoryCount(), 0u);
}

}  // namespace
}  // namespace corvane::testpeer
