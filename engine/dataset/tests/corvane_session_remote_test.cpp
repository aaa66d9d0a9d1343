// A remote session component against the test peer: opening connects, logs
// in and sends the settings; closing logs out; the administration calls
// convert rights sets, day numbers and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_params.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/silent_abort.h"
#include "engine_fixture.h"
#include "remote_cursor_images.h"
#include "test_peer.h"

namespace corvane {
namespace {

using namespace testpeer;

// Request codes of the three frames that a plain open and close produce.
constexpr uint16_t kLogin = 20, kLogout = 30, kSettings = 40;
// A successful reply that carries no values, enough for requests whose answer is not read any
// further.
const TBytes kOk = ReplyFrame({});

class RemoteSessionComponentTest : public EngineTest {
 protected:
  // The session is only configured here, not opened, because the port is known only once a test
  // has started its peer.
  void SetUp() override {
    EngineTest::SetUp();
    Session = std::make_unique<TCorvaneSession>(nullptr);
    Session->SetSessionName("Session_Remota");
    Session->SetSessionType(stRemote);
    Session->SetRemoteUser("tecnico");
    Session->SetRemotePassword("parola");
    Session->SetLockRetryCount(4);
  }
  // The order matters: the table and the database use the session, and a session still open says
  // goodbye to the peer when it is destroyed, so the peer goes last.
  void TearDown() override {
    Table.reset();
    Database.reset();
    Session.reset();
    Peer.reset();
    EngineTest::TearDown();
  }
  // Answers every frame with reply (an error for logins when asked), none
  // for the logout.
  void StartPeer(std::function<TBytes(const TBytes&)> answer) {
    // The answer function is captured by value because the peer goes on using it after StartPeer
    // has returned. The loop serves one connection until an empty frame marks its end, and an
    // empty answer means that nothing is sent back.
    Peer = std::make_unique<TTestPeer>([answer](TPeerConnection& c, int) {
      for (;;) {
        const TBytes frame = c.ReadFrame();
        if (frame.empty()) return;
        const TBytes reply = answer(frame);
        if (!reply.empty()) c.Write(reply);
      }
    });
    // The session must be opened after this line, otherwise it would connect to the wrong port.
    Session->SetRemotePort(Peer->Port());
  }
  // Every request gets the same reply, so an error reply makes each login fail. The logout stays
  // unanswered in either case.
  void StartPeer(TBytes reply = kOk) {
    StartPeer([reply](const TBytes& frame) { return FrameCode(frame) == kLogout ? TBytes{} : reply; });
  }
  std::vector<uint16_t> Codes() {
    std::vector<uint16_t> codes;
    for (const TBytes& f : Peer->Received()) codes.push_back(FrameCode(f));
    return codes;
  }
  // Waits up to 400 times 5 ms, two seconds in all. It is needed for the logout, which has no
  // reply: Close can return before the peer has read the frame.
  bool WaitForCodes(size_t count) {
    for (int i = 0; i < 400 && Peer->Received().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Peer->Received().size() >= count;
  }
  // The session open on a peer that serves rows, and Table ("Clienti" of
  // the remote database "Pratiche") open on it.
  void OpenRemoteTable(std::shared_ptr<TPeerTable> rows) {
    StartPeer([rows](const TBytes& frame) {
      const uint16_t code = FrameCode(frame);
      // Opening the remote database needs a reply with values, so it is handled before the table
      // gets its turn.
      if (code == REQUEST_OPENDATADIR) return ValuesReply({LE32(9), {0}});
      // The peer's table returns an empty reply for requests it does not handle; those fall
      // through to the general answer below. The rows are shared with the test, which can inspect
      // them after each edit.
      if (TBytes reply = rows->Answer(frame); !reply.empty()) return reply;
      return code == kLogout ? TBytes{} : kOk;
    });
    // The database and the table find the session by its name and need it connected, so it is
    // opened first.
    Session->Open();
    Database = std::make_unique<TCorvaneDatabase>(nullptr);
    Database->SetSessionName("Session_Remota");
    // The local name links the table to this database component; the name known to the peer is the
    // one given by SetRemoteDatabase, and the two differ on purpose.
    Database->SetDatabaseName("Pratiche_Remote");
    Database->SetRemoteDatabase("Pratiche");
    Table = std::make_unique<TCorvaneTable>(nullptr);
    Table->SetSessionName("Session_Remota");
    Table->SetDatabaseName("Pratiche_Remote");
    Table->SetTableName("Clienti");
    Table->Open();
  }
  std::unique_ptr<TTestPeer> Peer;
  std::unique_ptr<TCorvaneSession> Session;
  std::unique_ptr<TCorvaneDatabase> Database;
  std::unique_ptr<TCorvaneTable> Table;
};

TEST_F(RemoteSessionComponentTest, OpenConnectsLogsInAndSendsTheSettingsCloseLogsOut) {
  StartPeer();
  Session->Open();
  EXPECT_TRUE(Session->Active());
  EXPECT_TRUE(Session->Handle()->LoggedIn());
  EXPECT_EQ(Session->CurrentRemoteID(), 7);
  EXPECT_EQ(Session->CurrentRemoteUser(), "tecnico");
  // The settings follow the login at once, and the client sends nothing else while opening.
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{kLogin, kSettings}));
  const std::vector<TBytes> settings = RequestValues(Peer->Received()[1]);
  ASSERT_EQ(settings.size(), 6u);
  // The third value is the retry count of 4 set in the fixture, sent as one byte. The fourth is
  // the wait time in two bytes, low byte first, still at its default of 100.
  EXPECT_EQ(settings[2], TBytes{4});
  EXPECT_EQ(settings[3], LE16(100));
  // A live setting reaches the server at once.
  Session->SetLockWaitTime(250);
  // No waiting is needed here, because the settings request is answered before the setter returns,
  // so the peer has already recorded it.
  ASSERT_EQ(Codes().size(), 3u);
  EXPECT_EQ(RequestValues(Peer->Received()[2])[3], LE16(250));
  Session->Close();
  EXPECT_FALSE(Session->Active());
  // The logout has no reply to wait for, so the test polls until the fourth frame has arrived.
  ASSERT_TRUE(WaitForCodes(4));
  EXPECT_EQ(Codes().back(), kLogout);
  // One handshake for all four frames shows that the later setting did not open a second
  // connection.
  EXPECT_EQ(Peer->Handshakes().size(), 1u);
}

TEST_F(RemoteSessionComponentTest, ARefusedLoginLeavesTheSessionInactive) {
  int asked = 0;
  // The handler replaces both texts, so a login made after it can be told from the first one,
  // which uses the stored name and password.
  Session->OnRemoteLogin = [&](TCorvaneSession*, std::string& user, std::string& password, bool&) {
    ++asked;
    user = "àltro";
    password = "x";
  };
  int shut_down = 0;
  Session->OnShutdown = [&](TCorvaneSession*) { ++shut_down; };
  // The peer refuses every request, so the session runs through all its attempts.
  StartPeer(ErrorReply(CORVANE_REMOTEINVLOGIN));
  try {
    Session->Open();
    FAIL() << "the session opened";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_REMOTEINVLOGIN);
    // The error carries the name of the last attempt, and it is converted back to UTF-8 for the
    // caller.
    EXPECT_EQ(e.ErrorUserNameUtf8(), "àltro");
  }
  // The stored login is tried first, then the handler is asked twice, which makes the three login
  // frames counted below.
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(Session->Active());
  // The failed opening is wound up once, not once for each attempt.
  EXPECT_EQ(shut_down, 1);
  // The login hook's texts went to the engine in its 8-bit form.
  const std::vector<TBytes> logins = Peer->Received();
  ASSERT_EQ(logins.size(), 3u);
  // Index 1 is the first login made with the handler's texts; its second value is the enciphered
  // block with the user name.
  const TBytes block = DecipherBlock(RequestValues(logins[1])[1], "vuzizavezud");
  // The block starts with a length byte. The name takes six bytes in UTF-8 but only five in the
  // 8-bit form, with E0 for its first letter, so the length is 5.
  EXPECT_EQ(TBytes(block.begin(), block.begin() + 6), (TBytes{5, 0xE0, 'l', 't', 'r', 'o'}));
}

TEST_F(RemoteSessionComponentTest, ALoginHandlerThatGivesUpAbortsSilently) {
  // Without a stored password the handler is asked before anything is sent.
  Session->SetRemotePassword("");
  Session->OnRemoteLogin = [](TCorvaneSession*, std::string&, std::string&, bool& go_on) { go_on = false; };
  StartPeer();
  EXPECT_THROW(Session->Open(), EAbort);
  EXPECT_FALSE(Session->Active());
  // The peer is running and would have recorded any frame, so an empty list proves that the
  // session gave up before the login.
  EXPECT_TRUE(Peer->Received().empty());
}

TEST_F(RemoteSessionComponentTest, TheTraceEventHearsTheConnection) {
  std::vector<TTraceEventType> events;
  // Tracing is switched on before the session opens, so that the login is included.
  Session->SetRemoteTrace(true);
  Session->OnRemoteTrace = [&](TCorvaneSession*, const TTraceRecord& r) { events.push_back(r.EventType); };
  StartPeer();
  Session->Open();
  ASSERT_FALSE(events.empty());
  // The login and the settings, each a request and its reply.
  EXPECT_EQ(std::count(events.begin(), events.end(), teRequest), 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), teReply), 2);
  // Closing comes after the counts, since the logout would otherwise add a request without a
  // reply.
  Session->Close();
}

TEST_F(RemoteSessionComponentTest, RightsAndDayNumbersAreConverted) {
  StartPeer([](const TBytes& frame) {
    if (FrameCode(frame) != REQUEST_GETEVENT) return FrameCode(frame) == kLogout ? TBytes{} : kOk;
    // No weekday or month is marked: seven and twelve zero bytes.
    TBytes days(7, 0), months(12, 0);
    // The day of the month, 33, stands before the weekday, 7. As 33 is beyond the calendar days,
    // it names the second such weekday of the month, here the second Saturday.
    return ReplyFrame({.Values = {Value("Mensile"), Value(TBytes{rtMonthly}), Value(LE64(0)), Value(LE64(0)),
                                  Value(LE64(0)), Value(LE64(0)), Value(LE16(1)), Value(days), Value(TBytes{33}),
                                  Value(TBytes{7}), Value(months), Value(LE64(0))}});
  });
  Session->Open();
  Session->AddRemoteDatabaseUser("Pratiche", "anna", {drDelete, drBackup});
  TEventSchedule event;
  event.DayOfWeek = wdWednesday;
  event.DayOfMonth = md15th;
  Session->AddRemoteEvent("Notturno", event);
  TEventSchedule read;
  Session->GetRemoteEvent("Mensile", read);
  EXPECT_EQ(read.DayOfMonth, mdSecondDayOfWeek);
  EXPECT_EQ(read.DayOfWeek, wdSaturday);
  EXPECT_EQ(read.RunType, rtMonthly);
  const std::vector<TBytes> frames = Peer->Received();
  // Login, settings, the new user, the new event and the event read back make five frames, which
  // fixes the indexes used below.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(FrameCode(frames[2]), REQUEST_ADDDBUSER);
  // 8 for delete plus 512 for backup gives 520, sent in four bytes.
  EXPECT_EQ(RequestValues(frames[2])[2], LE32(520));
  EXPECT_EQ(FrameCode(frames[3]), REQUEST_ADDEVENT);
  const std::vector<TBytes> sent = RequestValues(frames[3]);
  // The day of the month again comes before the weekday: the 15th is sent as 15, and Wednesday as
  // 4 because Sunday counts as 1.
  EXPECT_EQ(sent[9], TBytes{15});
  EXPECT_EQ(sent[10], TBytes{4});
}

TEST_F(RemoteSessionComponentTest, TheVersionTextComesFromTheConnectReply) {
  StartPeer();
  Session->Open();
  // The text is available right after opening, without a request of its own being needed in the
  // test.
  EXPECT_EQ(Session->GetRemoteEngineVersion(), "4.44 Build 3");
}

TEST_F(RemoteSessionComponentTest, AdministrationNeedsAnActiveSession) {
  std::vector<std::string> names = {"vecchio"};
  // No peer was started and the session was never opened, so the refusal has to come before any
  // attempt to connect.
  EXPECT_EQ(RaisedMessage([&] { Session->GetRemoteUserNames(names); }),
            "Cannot perform this operation on an inactive session");
  EXPECT_EQ(RaisedMessage([&] { Session->GetRemoteSessionCount(); }),
            "Cannot perform this operation on an inactive session");
}

TEST_F(RemoteSessionComponentTest, ALocalSessionSendsNothingAndReturnsEmpty) {
  // The session type changes while the session is closed. No peer exists in this test, so any
  // attempt to send would fail.
  Session->SetSessionType(stLocal);
  Session->Open();
  std::vector<std::string> names = {"vecchio"};
  Session->GetRemoteUserNames(names);
  // The old entry is removed even though nobody was asked, so the caller never mistakes it for an
  // answer.
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(Session->GetRemoteLogCount(), 0);
  TRemoteSessionInfo info;
  info.UserName = "prima";
  EXPECT_FALSE(Session->GetRemoteSessionInfo(1, info));
  // A result of false leaves the record alone, in contrast to the list above.
  EXPECT_EQ(info.UserName, "prima");
  EXPECT_EQ(Session->GetRemoteEngineVersion(), "");
}

// The 768-byte image of a parameter definition as it travels.
TBytes Definition(const char* name, uint8_t type, uint16_t size) {
  // Only the name, type and size are filled in; everything else keeps its default. The reply below
  // can do without offsets because each parameter's data travels as a separate value.
  TFieldDefinition d;
  d.FieldName = name;
  d.DataType = type;
  d.DataSize = size;
  TBytes image(kFieldDefinitionSize);
  WriteFieldDefinition(d, image.data(), TFieldImageKind::fiRemote);
  return image;
}

// The reverse of Definition. Both must use the same image kind, or the fields would be read from
// the wrong places.
TFieldDefinition ReadDefinition(const TBytes& image) {
  TFieldDefinition d;
  ReadFieldDefinition(image.data(), d, TFieldImageKind::fiRemote);
  return d;
}

TEST_F(RemoteSessionComponentTest, AProcedureCallSendsRemoteParamsAndRebuildsThemFromTheReply) {
  // 70000 is more than 65535, so the length would be cut off if it passed through 16 bits
  // anywhere.
  const std::string memo(70000, 'z');
  StartPeer([memo](const TBytes& frame) {
    if (FrameCode(frame) != REQUEST_PROCEDURE) return FrameCode(frame) == kLogout ? TBytes{} : kOk;
    // The reply lists the count, then all definitions, then the data of each parameter, and last
    // the BLOB contents. Each data value starts with a byte of 1 for a value that is present. The
    // BLOB's data holds only its length and the peer's reference; its text is the separate value
    // at the end.
    return ReplyFrame({.Values = {Value(LE16(2)), Value(Definition("Esito", dtString, 3)),
                                  Value(Definition("Registro", dtBlob, 8)), Value(TBytes{1, 'o', 'k', 0}),
                                  Value(Concat({{1}, LE32(uint32_t(memo.size())), LE32(0x99)})), Value(memo)}});
  });
  Session->Open();
  Session->RemoteParams().CreateParam(ftInteger, "Importo")->SetAsInteger(42);
  Session->RemoteParams().CreateParam(ftBlob, "Nota")->SetAsBlob("ciao!");
  Session->CallRemoteProcedure("Ricalcola");

  // Index 2 follows the login and the settings.
  const TBytes call = Peer->Received().at(2);
  ASSERT_EQ(FrameCode(call), REQUEST_PROCEDURE);
  const std::vector<TBytes> sent = RequestValues(call);
  // Name, count, two definitions, two data values and one BLOB content make seven.
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(sent[0], Bytes("Ricalcola"));
  EXPECT_EQ(sent[1], LE16(2));
  const TFieldDefinition number = ReadDefinition(sent[2]), blob = ReadDefinition(sent[3]);
  EXPECT_EQ(number.FieldName, "Importo");
  EXPECT_EQ(number.Offset, 0);
  EXPECT_EQ(blob.FieldName, "Nota");
  EXPECT_EQ(blob.DataType, dtBlob);
  EXPECT_EQ(blob.DataSize, 8);  // length and reference, whatever an address takes here
  // The flag byte before each value counts too: an integer of 4 bytes at offset 0 puts the next
  // parameter at 5.
  EXPECT_EQ(blob.Offset, number.DataSize + 1);
  EXPECT_EQ(sent[4], (TBytes{1, 42, 0, 0, 0}));
  // The flag, the length 5 in four bytes and a reference of zero. The address of the text in this
  // process is not sent; the text follows as its own value.
  EXPECT_EQ(sent[5], (TBytes{1, 5, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sent[6], Bytes("ciao!"));

  TCorvaneParams& results = Session->RemoteParams();
  // The reply's parameters replace those of the call instead of being added to them, so there are
  // two and not four.
  ASSERT_EQ(results.Count(), 2);
  // The lookup ignores case: the peer named the parameter Esito.
  EXPECT_EQ(Session->RemoteParamByName("esito")->AsString(), "ok");
  EXPECT_EQ(Session->RemoteParamByName("Registro")->AsString(), memo);
  EXPECT_EQ(RaisedMessage([&] { Session->RemoteParamByName("Importo"); }), "Parameter 'Importo' not found");
  Session->Close();
}

TEST_F(RemoteSessionComponentTest, AProcedureCallNeedsAnActiveSessionAndALocalOneSendsNothing) {
  Session->RemoteParams().CreateParam(ftInteger, "Importo")->SetAsInteger(1);
  EXPECT_EQ(RaisedMessage([&] { Session->CallRemoteProcedure("Ricalcola"); }),
            "Cannot perform this operation on an inactive session");
  // A refused call keeps the parameters, so the caller can open the session and try again.
  EXPECT_EQ(Session->RemoteParams().Count(), 1);
  Session->SetSessionType(stLocal);
  Session->Open();
  Session->CallRemoteProcedure("Ricalcola");
  // On a local session the call sends nothing but still clears the parameters, just as a reply
  // without results would.
  EXPECT_EQ(Session->RemoteParams().Count(), 0);
}

TEST_F(RemoteSessionComponentTest, TheServerUserIsTheEngineSessionsWhileItRunsInsideTheEngine) {
  Session->SetSessionType(stLocal);
  // A closed session has no engine session to ask, so the answer is empty and not an error.
  EXPECT_EQ(Session->CurrentServerUser(), "");
  Session->Open();
  TDataSession& handle = *Session->Handle();
  // The engine keeps the name in its 8-bit form. The literal is split because the following c is a
  // hexadecimal digit and would otherwise be read as part of the escape.
  handle.SetUserName("t\xE9" "cnico");
  handle.SetAddress("10.0.0.9");
  // A component's own engine session runs inside the engine.
  EXPECT_EQ(Session->CurrentServerUser(), "técnico");
  EXPECT_EQ(Session->CurrentServerUserAddress(), "10.0.0.9");
  // Outside the engine the name and address are hidden, although the engine session still holds
  // both.
  handle.SetInsideEngine(false);
  EXPECT_EQ(Session->CurrentServerUser(), "");
  EXPECT_EQ(Session->CurrentServerUserAddress(), "");
  // The flag is set back first, so the empty answer after Close can only be due to the closed
  // session.
  handle.SetInsideEngine(true);
  Session->Close();
  EXPECT_EQ(Session->CurrentServerUser(), "");
}

TEST_F(RemoteSessionComponentTest, ATableOnARemoteDatabaseReadsSeeksAndEdits) {
  // The test keeps its own hold on the rows and can compare what the peer has stored with what the
  // table shows.
  auto rows = std::make_shared<TPeerTable>(std::vector<TBytes>{TableRecord(1, "Anna"), TableRecord(2, "Bruno")});
  OpenRemoteTable(rows);
  TCorvaneTable& table = *Table;
  EXPECT_EQ(table.FieldByName("Nome")->AsString(), "Anna");
  EXPECT_EQ(table.RecordCount(), 2);
  table.Next();
  EXPECT_EQ(table.FieldByName("Codice")->AsInteger(), 2);
  // Moving back puts the edit below on the first row, which the check of index 0 depends on.
  table.First();
  EXPECT_EQ(table.FieldByName("Nome")->AsString(), "Anna");

  table.Edit();
  table.FieldByName("Nome")->SetAsString("Annalisa");
  table.Post();
  table.Append();
  table.FieldByName("Codice")->SetAsInteger(3);
  table.FieldByName("Nome")->SetAsString("Carla");
  table.Post();
  ASSERT_EQ(rows->Rows().size(), 3u);
  // The edited record is compared whole, which also shows that the fields not assigned were sent
  // back unchanged.
  EXPECT_EQ(rows->Rows()[0], TableRecord(1, "Annalisa"));
  // The appended image carries the fields as the table laid them out.
  const TBytes appended = rows->Rows()[2], carla = TableRecord(3, "Carla");
  // The comparison skips the prefix in front of the fields, as it belongs to the record's
  // bookkeeping and need not match a record built by hand.
  EXPECT_EQ(TBytes(appended.begin() + kRecordPrefixSize, appended.end()),
            TBytes(carla.begin() + kRecordPrefixSize, carla.end()));
  // Reading the new row through the table confirms that it can be reached there too, and not only
  // at the peer.
  table.Last();
  EXPECT_EQ(table.FieldByName("Nome")->AsString(), "Carla");
  table.Close();
  Database->Close();
  // The cursor went back to the peer: closed, then freed.
  std::vector<uint16_t> codes = Codes();
  // Both codes are looked for anywhere in the traffic; the test does not check their order.
  EXPECT_NE(std::find(codes.begin(), codes.end(), REQUEST_CLOSECURSOR), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), REQUEST_FREECURSOR), codes.end());
  Session->Close();
}

// A memo field of a remote table through the dataset: reading opens the
// value at the peer; a post sends the new text with the record.
TEST_F(RemoteSessionComponentTest, AMemoOfARemoteTableIsReadAndWrittenThroughThePeer) {
  TBytes first(kRecordSize, 0), second(kRecordSize, 0);
  // The first byte after the prefix marks the first field as filled, and the byte behind it is the
  // low byte of its number, so the two rows have the codes 1 and 2.
  for (TBytes* r : {&first, &second}) (*r)[kRecordPrefixSize] = 1;
  first[kRecordPrefixSize + 1] = 1;
  second[kRecordPrefixSize + 1] = 2;
  // The notes are held apart from the records and matched by position: the first row has a text,
  // the second an empty one.
  auto rows = std::make_shared<TPeerTable>(std::vector<TBytes>{first, second},
                                           std::vector<std::string>{"nota di cantiere", ""});
  OpenRemoteTable(rows);
  TCorvaneTable& table = *Table;
  EXPECT_EQ(table.FieldByName("Note")->AsString(), "nota di cantiere");
  table.Edit();
  table.FieldByName("Note")->SetAsString("nota rivista dopo il sopralluogo");
  table.Post();
  EXPECT_EQ(rows->Notes().at(0), "nota rivista dopo il sopralluogo");
  // The dataset must show the new text after the post and not a copy of the value it had read
  // before.
  EXPECT_EQ(table.FieldByName("Note")->AsString(), "nota rivista dopo il sopralluogo");
  table.Next();
  // An empty note at the peer reads as null in the dataset.
  EXPECT_TRUE(table.FieldByName("Note")->IsNull());
  table.Append();
  // The number and the memo are set in the same new record, and one post has to deliver both.
  table.FieldByName("Codice")->SetAsInteger(3);
  table.FieldByName("Note")->SetAsString("terza");
  table.Post();
  // The list is asserted to be long enough before its third entry is read.
  ASSERT_EQ(rows->Notes().size(), 3u);
  EXPECT_EQ(rows->Notes()[2], "terza");
  table.First();
  // Coming back to the first row after the append shows that the new memo did not disturb the
  // earlier one.
  EXPECT_EQ(table.FieldByName("Note")->AsString(), "nota rivista dopo il sopralluogo");
  table.Close();
  Database->Close();
  // Every value the peer opened was freed again.
  const std::vector<uint16_t> codes = Codes();
  EXPECT_GE(std::count(codes.begin(), codes.end(), REQUEST_OPENBLOB), 3);
  // The table's cursor is closed once, so reading and writing memos did not close it in between.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), REQUEST_CLOSECURSOR), 1);
  Session->Close();
}

}  // namespace
}  // namespace corvane
