// A statement on a remote directory against the test peer: create, prepare,
// execute with parameters and free, each with its values in order and its
// reply read into the statement; the client mirrors the server's
// transaction.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/field_definition.h"
#include "remote_cursor_images.h"
#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

TBytes Reply(const std::vector<TBytes>& values) { return ValuesReply(values); }

// Start sets up the peer, connects the session and opens the directory in one go, so a test calls
// it first and then builds a statement on Directory. The peer gives the directory id 9 and the
// statement id 31, the numbers the request checks look for.
class RemoteStatementPeerTest : public RemoteTest {
 protected:
  // The peer answers the directory's open and close, the statement's create
  // with id 31 and free, and the prepare and execute with the given replies.
  void Start(TBytes prepare, TBytes execute, int64_t version = 44400) {
    // Any frame handed on that is not a prepare gets the execute reply. The replies are captured
    // by value, since the peer goes on using them after Start has returned.
    Start([prepare, execute](TPeerConnection& c, const TBytes& frame) {
      c.Write(FrameCode(frame) == REQUEST_PREPARESTMT ? prepare : execute);
    }, version);
  }
  using TServe = std::function<void(TPeerConnection&, const TBytes& frame)>;
  // The peer answers the directory's open and close and the statement's
  // create (id 31) and free itself; Serve answers the prepare, execute and
  // save.
  void Start(TServe serve, int64_t version = 44400) {
    StartPeer([serve](TPeerConnection& c, int) {
      for (;;) {
        const TBytes frame = c.ReadFrame();
        if (frame.empty()) return;
        switch (FrameCode(frame)) {
          case REQUEST_OPENDATADIR: c.Write(Reply({LE32(9), {0}})); break;
          case REQUEST_CREATESTMT: c.Write(Reply({LE32(31)})); break;
          case REQUEST_PREPARESTMT:
          case REQUEST_EXECUTESTMT:
          // serve has to write a final reply for each frame it gets, after whatever callbacks it
          // sends, because the client waits for one before its call returns.
          case REQUEST_SAVERESULT: serve(c, frame); break;
          // Frees, closes and fetches alike get a success without values, enough for a free but
          // too little for a record read, which one test below relies on.
          default: c.Write(ReplyFrame({})); break;
        }
      }
    });
    Connect(version);
    Directory = dynamic_cast<TDataDirectory*>(Session->OpenDataDirectory("Pratiche", "", false, false, false));
  }
  // Runs after the test body, whose local statements have sent their free requests by then, and
  // closes the directory while the session is still there for it.
  void TearDown() override {
    if (Directory) Session->CloseDataDirectory(Directory, true);
    RemoteTest::TearDown();
  }
  TDataDirectory* Directory = nullptr;
};

TEST_F(RemoteStatementPeerTest, AStatementIsPreparedAndExecutedWithItsParameters) {
  Start(Reply({{qtInsert}, {0}, {0}, {0}, LE32(1), Bytes("Clienti")}),
        Reply({Double(0.5), LE32(3), LE32(12), Bytes("INSERT piano")}));
  {
    TQueryStatement statement(*Directory);
    EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_CREATESTMT).at(0)), std::vector<TBytes>{LE32(9)});
    statement.PrepareStatement("INSERT INTO Clienti VALUES (:a)", 2, 5);
    EXPECT_EQ(statement.StatementType(), qtInsert);
    EXPECT_EQ(statement.TableName(), "Clienti");
    const std::string sql = "INSERT INTO Clienti VALUES (:a)";
    // The text is 31 bytes long, by coincidence the same number as the statement's id, so the
    // first two values look alike. The last two are the call's arguments 2 and 5.
    EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_PREPARESTMT).at(0)),
              (std::vector<TBytes>{LE32(31), LE32(uint32_t(sql.size())), Bytes(sql), {0}, LE32(0xFFFFFFFFu),
                                   LE32(2), LE32(5)}));
    TFieldDefinition param;
    param.FieldName = "a";
    param.DataType = dtInteger;
    param.DataSize = 4;
    param.Offset = 0;
    const uint8_t record[5] = {1, 7, 0, 0, 0};
    TDataCursor* result = nullptr;
    std::string plan;
    EXPECT_TRUE(statement.ExecuteStatement(result, 1, &param, record, true, plan, false, true, false));
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(plan, "INSERT piano");
    TBytes image(768);
    WriteFieldDefinition(param, image.data(), TFieldImageKind::fiRemote);
    // After the id come the parameter count as two bytes, the definition and the record. The last
    // four bytes repeat the call's flags in order: true, false, true, false.
    EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_EXECUTESTMT).at(0)),
              (std::vector<TBytes>{LE32(31), LE16(1), image, TBytes(record, record + 5), {1}, {0}, {1}, {0}}));
  }
  // Freed with its identifier.
  EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_FREESTMT).at(0)), std::vector<TBytes>{LE32(31)});
}

TEST_F(RemoteStatementPeerTest, OlderServersGetAndGiveLess) {
  // With the lower version the prepare reply ends before the integer and the table name, and the
  // execute reply ends after the row count.
  Start(Reply({{qtDelete}, {0}, {0}, {0}}), Reply({Double(0), LE32(0)}), 40000);
  TQueryStatement statement(*Directory);
  statement.PrepareStatement("DELETE FROM Clienti");
  EXPECT_EQ(statement.StatementType(), qtDelete);
  EXPECT_EQ(statement.TableName(), "");
  EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_PREPARESTMT).at(0)).size(), 5u);
  TDataCursor* result = nullptr;
  // Starts out filled to show that the call empties it: a plan is asked for below, but this server
  // sends none and the old text must not survive.
  std::string plan = "vecchio";
  statement.ExecuteStatement(result, 0, nullptr, nullptr, true, plan, true, true, true);
  EXPECT_EQ(plan, "");
  EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_EXECUTESTMT).at(0)), (std::vector<TBytes>{LE32(31), LE16(0)}));
}

TEST_F(RemoteStatementPeerTest, TheClientMirrorsTheServersTransaction) {
  // No plan is asked for, so the execute reply goes straight from the row count to the
  // transaction's tables: one name, Clienti.
  Start(Reply({{qtStartTransaction}, {0}, {0}, {0}, LE32(0), Bytes("")}),
        Reply({Double(0), LE32(0), LE32(1), Bytes("Clienti")}));
  TQueryStatement start(*Directory);
  start.PrepareStatement("START TRANSACTION WITH Clienti");
  TDataCursor* result = nullptr;
  std::string plan;
  start.ExecuteStatement(result, 0, nullptr, nullptr, false, plan, false, false, false);
  // The state is set on the client from the reply alone, restricted because the reply lists a
  // table; a start of the directory's own would have sent a request, which the last check rules
  // out.
  EXPECT_TRUE(Directory->InTransaction());
  EXPECT_TRUE(Directory->RestrictedTransaction());
  // No transaction request of the directory's own went out.
  EXPECT_TRUE(FramesWithCode(REQUEST_STARTTRANS).empty());
}

TEST_F(RemoteStatementPeerTest, AShortReplyIsRefused) {
  // Two values where a prepare reply of this version has six; the read runs out and raises instead
  // of leaving the rest at defaults.
  Start(Reply({{qtInsert}, {0}}), Reply({}));
  TQueryStatement statement(*Directory);
  EXPECT_EQ(CodeOf([&] { statement.PrepareStatement("INSERT INTO Clienti VALUES (1)"); }), CORVANE_UNCOMPRESS);
}

// The result a SELECT's prepare describes: the peer's result set 44.
std::vector<TBytes> ResultDescription(bool live) {
  const TInfo opened{.Sequence = 0, .Record = 0, .Bookmark = LE32(0), .BOF = true};
  // Values are read by position, so their order is the format: the type, the live flag, and
  // further on the result set's id 44 with its table, fields and cursor state.
  std::vector<TBytes> values = {{qtSelect}, {uint8_t(live)}, {0}, {0}, LE32(0)};
  // The server's directory comes along with id 77, unlike the 9 its open gave, so a test can tell
  // whether the client keeps the first number or takes over the later one.
  if (live) values.insert(values.end(), {Bytes("Pratiche"), LE32(77)});
  values = Join({values, {LE32(44), Bytes("Clienti"), {0}, {1}, {1}, {uint8_t(live)}},
                 StaticInfo(false, TableFields()), CursorInfo(opened), {{0}}});
  if (live) {
    // Nome is the second field of the table but the first of the result, so it is renumbered to 1
    // before it is written.
    TFieldDefinition nome = TableFields()[1];
    nome.FieldNum = 1;
    TBytes image(kFieldDefinitionSize);
    WriteFieldDefinition(nome, image.data(), TFieldImageKind::fiRemote);
    values = Join({values, {LE16(1), image}});
  }
  return values;
}

TEST_F(RemoteStatementPeerTest, ACopiedSelectResultIsACursorOnTheClientsResultDirectory) {
  const TInfo ran{.Sequence = 0, .Record = 0, .Count = 2, .Bookmark = LE32(0), .BOF = true};
  Start(Reply(ResultDescription(false)), Reply(Join({{Double(0.25), LE32(2)}, CursorInfo(ran)})));
  {
    TQueryStatement statement(*Directory);
    statement.PrepareStatement("SELECT * FROM Clienti");
    TDataCursor* result = statement.ResultTable();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->IsOpen());
    EXPECT_EQ(result->RemoteID(), 44u);
    EXPECT_TRUE(result->ResultSet());
    EXPECT_TRUE(result->Temporary());
    EXPECT_EQ(result->DataDirectory().Name(), "Remote_Query");
    EXPECT_EQ(result->FieldCount(), 2);
    // The result directory is the client's own: no request opened it.
    EXPECT_EQ(FramesWithCode(REQUEST_OPENDATADIR).size(), 1u);
    TDataCursor* executed = nullptr;
    std::string plan;
    EXPECT_TRUE(statement.ExecuteStatement(executed, 0, nullptr, nullptr, false, plan, false, false, false));
    // Execution refreshes the cursor that preparation made and hands out that same object; a
    // caller who kept it from ResultTable need not fetch it again.
    EXPECT_EQ(executed, result);
    EXPECT_EQ(result->RecordCount(), 2);
    EXPECT_EQ(statement.RowsAffected(), 2);
    // Reading the result asks the peer's result set (whose empty answer
    // here is refused).
    EXPECT_EQ(CodeOf([&] { result->GetNextRecord(nullptr); }), CORVANE_UNCOMPRESS);
    EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_GETNEXTRECORD).at(0)).at(0), LE32(44));
  }
  // The server frees its result with the statement; the client sends no
  // close or free of the result cursor.
  EXPECT_TRUE(FramesWithCode(REQUEST_CLOSECURSOR).empty());
  EXPECT_TRUE(FramesWithCode(REQUEST_FREECURSOR).empty());
  EXPECT_EQ(FramesWithCode(REQUEST_FREESTMT).size(), 1u);
}

TEST_F(RemoteStatementPeerTest, ALiveSelectResultTakesTheServersDirectoryAndItsFields) {
  Start(Reply(ResultDescription(true)), Reply({Double(0), LE32(0)}));
  TQueryStatement statement(*Directory);
  statement.PrepareStatement("SELECT Nome FROM Clienti");
  TDataCursor* result = statement.ResultTable();
  ASSERT_NE(result, nullptr);
  // A live result works on the caller's own directory object, where a copied one gets
  // Remote_Query.
  EXPECT_EQ(&result->DataDirectory(), Directory);
  // The directory keeps the identity its own open gave it.
  EXPECT_EQ(Directory->RemoteID(), 9u);
  EXPECT_TRUE(result->SourceTable());
  ASSERT_EQ(result->FieldCount(), 1);
  EXPECT_EQ(result->GetFieldDefinitionByNumber(1)->FieldName, "Nome");
}

TEST_F(RemoteStatementPeerTest, AResultDescriptionCutShortLeavesNoResult) {
  std::vector<TBytes> cut = ResultDescription(false);
  // Drops the last three values, so the description breaks off when part of the result has already
  // been read; a half-built cursor must not stay in the statement.
  cut.resize(cut.size() - 3);
  Start(Reply(cut), Reply({}));
  TQueryStatement statement(*Directory);
  EXPECT_EQ(CodeOf([&] { statement.PrepareStatement("SELECT * FROM Clienti"); }), CORVANE_UNCOMPRESS);
  EXPECT_EQ(statement.ResultTable(), nullptr);
}

// Builds a frame that looks like a reply but carries the callback code, so the client handles it
// and goes on waiting for the real reply. The first value is the callback's number.
TBytes CallbackFrame(const std::vector<TBytes>& values) {
  std::vector<TBytes> framed;
  for (const TBytes& v : values) framed.push_back(Value(v));
  return ReplyFrame({.Result = CORVANE_REMOTECALLBACK, .Values = framed});
}

// What the statement's callbacks heard.
struct THeard {
  std::vector<std::string> Calls;
};

TEST_F(RemoteStatementPeerTest, TheServersCallbacksReachTheStatementAndTwoAreAnswered) {
  // Filled by the peer before it writes the final reply, so complete by the time ExecuteStatement
  // returns.
  std::vector<TBytes> answers;
  Start([&answers](TPeerConnection& c, const TBytes& frame) {
    if (FrameCode(frame) == REQUEST_PREPARESTMT) return c.Write(Reply({{qtUpdate}, {0}, {0}, {0}, LE32(0), Bytes("")}));
    c.Write(CallbackFrame({LE16(2), LE32(30)}));
    c.Write(CallbackFrame({LE16(3), LE32(60), {0}}));
    // Callbacks 3 and 6 are the two that expect an answer, so the peer reads here and after 6.
    // Answering 2, 4 or 5 as well would put a wrong frame in one of these places.
    answers.push_back(c.ReadFrame());
    c.Write(CallbackFrame({LE16(4), Bytes("Indici"), LE32(70)}));
    c.Write(CallbackFrame({LE16(5), Bytes("riga 4 scartata")}));
    // Cause 1 and its context, then the starting values of go_on and stop_asking, 1 and 0; the
    // handler turns both round and the answer brings back 0 and 1.
    c.Write(CallbackFrame({LE16(6), LE32(1), Bytes("Primaria"), {1}, {0}}));
    answers.push_back(c.ReadFrame());
    c.Write(Reply({Double(0), LE32(4)}));
  });
  THeard heard;
  TQueryStatement statement(*Directory);
  statement.SetProgressCallback(&heard, [](void* d, uint16_t p) {
    static_cast<THeard*>(d)->Calls.push_back("progress " + std::to_string(p));
  });
  statement.SetAbortProgressCallback(&heard, [](void* d, uint16_t p, bool& abort) {
    static_cast<THeard*>(d)->Calls.push_back("abortable " + std::to_string(p));
    // Goes back to the peer as the answer 1. This peer takes no notice and finishes, which is why
    // the execution still returns true with 4 rows.
    abort = true;
  });
  statement.SetSteppedProgressCallback(&heard, [](void* d, const std::string& step, uint16_t p) {
    static_cast<THeard*>(d)->Calls.push_back(step + " " + std::to_string(p));
  });
  statement.SetLogCallback(&heard, [](void* d, const std::string& m) { static_cast<THeard*>(d)->Calls.push_back(m); });
  statement.SetDataLostCallback(&heard, [](void* d, TDataLossCause cause, const std::string& context, bool& go_on,
                                           bool& stop_asking) {
    static_cast<THeard*>(d)->Calls.push_back("lost " + std::to_string(cause) + " " + context);
    go_on = false;
    stop_asking = true;
  });
  statement.PrepareStatement("UPDATE Clienti SET Nome = 'x'");
  TDataCursor* result = nullptr;
  std::string plan;
  EXPECT_TRUE(statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan, true, true, true));
  EXPECT_EQ(statement.RowsAffected(), 4);
  EXPECT_EQ(heard.Calls, (std::vector<std::string>{"progress 30", "abortable 60", "Indici 70", "riga 4 scartata",
                                                   "lost 1 Primaria"}));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(FrameCode(answers[0]), REQUEST_CALLBACKRESPONSE);
  EXPECT_EQ(RequestValues(answers[0]), std::vector<TBytes>{{1}});
  EXPECT_EQ(FrameCode(answers[1]), REQUEST_CALLBACKRESPONSE);
  EXPECT_EQ(RequestValues(answers[1]), (std::vector<TBytes>{{0}, {1}}));
}

TEST_F(RemoteStatementPeerTest, ACallbackWithoutItsHandlerIsStillAnsweredAsReceived) {
  std::vector<TBytes> answers;
  Start([&answers](TPeerConnection& c, const TBytes& frame) {
    if (FrameCode(frame) == REQUEST_PREPARESTMT) return c.Write(Reply({{qtDelete}, {0}, {0}, {0}, LE32(0), Bytes("")}));
    // With no handler set, the client must answer all the same: the peer waits in ReadFrame and
    // would not send the final reply otherwise. The answer repeats the received 1 and 0.
    c.Write(CallbackFrame({LE16(6), LE32(0), Bytes("x"), {1}, {0}}));
    answers.push_back(c.ReadFrame());
    c.Write(Reply({Double(0), LE32(0)}));
  });
  TQueryStatement statement(*Directory);
  statement.PrepareStatement("DELETE FROM Clienti");
  TDataCursor* result = nullptr;
  std::string plan;
  statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan, false, true, false);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(RequestValues(answers[0]), (std::vector<TBytes>{{1}, {0}}));
}

// A routine that raises while the peer waits: the peer still gets the
// abort, the execution reads its reply and then raises, and the next
// execution gets its own reply.
TEST_F(RemoteStatementPeerTest, ARoutineThatRaisesStillAnswersThePeer) {
  int executions = 0;
  Start([&executions](TPeerConnection& c, const TBytes& frame) {
    if (FrameCode(frame) == REQUEST_PREPARESTMT) return c.Write(Reply({{qtUpdate}, {0}, {0}, {0}, LE32(0), Bytes("")}));
    // Counts up while testing for the first run, so the replies report 1 row and then 2. Reading 2
    // after the second run shows that the first reply was not left over in the connection.
    if (executions++ == 0) {
      c.Write(CallbackFrame({LE16(3), LE32(60), {0}}));
      c.ReadFrame();
    }
    c.Write(Reply({Double(0), LE32(executions)}));
  });
  TQueryStatement statement(*Directory);
  bool raise = true;
  statement.SetAbortProgressCallback(&raise, [](void* d, uint16_t, bool&) {
    // Throws before the abort flag is touched; the 1 the peer receives is thus the client's own
    // doing and not the routine's choice.
    if (*static_cast<bool*>(d)) throw std::runtime_error("interrotto");
  });
  statement.PrepareStatement("UPDATE Clienti SET Nome = 'x'");
  TDataCursor* result = nullptr;
  std::string plan;
  EXPECT_THROW(statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan, false, true, false),
               std::runtime_error);
  const std::vector<TBytes> answers = FramesWithCode(REQUEST_CALLBACKRESPONSE);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(RequestValues(answers[0]), std::vector<TBytes>{{1}});
  raise = false;
  statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan, false, true, false);
  EXPECT_EQ(statement.RowsAffected(), 2);
}

// Saving a result asks the peer to copy its result set: the statement's
// identifier, the target directory and table and the progress flag, with
// the peer's progress reaching the statement and its refusal raised.
struct TSaveResultCase {
  // Becomes part of the test's name, where gtest accepts only letters, digits and underscores.
  const char* Name;
  bool SendProgress;
  uint16_t Refusal;  // 0: the peer saves
};

class RemoteSaveResultTest : public RemoteStatementPeerTest, public testing::WithParamInterface<TSaveResultCase> {};

TEST_P(RemoteSaveResultTest, SendsTheTargetAndHearsThePeer) {
  const TSaveResultCase& c = GetParam();
  Start([&c](TPeerConnection& peer, const TBytes& frame) {
    if (FrameCode(frame) == REQUEST_PREPARESTMT) return peer.Write(Reply(ResultDescription(false)));
    // Progress goes out before the refusal as well, so the refused case also checks that callbacks
    // are heard ahead of the error.
    if (c.SendProgress) peer.Write(CallbackFrame({LE16(2), LE32(40)}));
    peer.Write(c.Refusal ? ErrorReply(c.Refusal) : Reply({}));
  });
  THeard heard;
  TQueryStatement statement(*Directory);
  statement.SetProgressCallback(&heard, [](void* d, uint16_t p) {
    static_cast<THeard*>(d)->Calls.push_back("progress " + std::to_string(p));
  });
  statement.PrepareStatement("SELECT * FROM Clienti");
  const auto save = [&] { statement.SaveResultToTable("Archivio", "Copia", c.SendProgress); };
  if (c.Refusal)
    EXPECT_EQ(CodeOf(save), c.Refusal);
  else
    EXPECT_NO_THROW(save());
  ASSERT_EQ(FramesWithCode(REQUEST_SAVERESULT).size(), 1u);
  EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_SAVERESULT)[0]),
            (std::vector<TBytes>{LE32(31), Bytes("Archivio"), Bytes("Copia"), {uint8_t(c.SendProgress)}}));
  EXPECT_EQ(heard.Calls, c.SendProgress ? std::vector<std::string>{"progress 40"} : std::vector<std::string>{});
  // Nothing of the save is done here: no local copy opened a directory.
  EXPECT_EQ(FramesWithCode(REQUEST_OPENDATADIR).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Saves, RemoteSaveResultTest,
                         testing::Values(TSaveResultCase{"WithProgress", true, 0},
                                         TSaveResultCase{"Quietly", false, 0},
                                         TSaveResultCase{"RefusedByThePeer", true, CORVANE_TABLEEXISTS}),
                         [](const testing::TestParamInfo<TSaveResultCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvane::testpeer
