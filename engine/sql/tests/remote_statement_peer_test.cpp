// A statement on a remote directory against the test peer: create, prepare,
// execute with parameters and free, each with its values in order and its
// reply read into the statement; the client mirrors the server's
// transaction.
#include <cstring>
#include <string>
#include <vector>

#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/field_definition.h"
#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

TBytes Reply(const std::vector<TBytes>& values) {
  std::vector<TBytes> framed;
  for (const TBytes& v : values) framed.push_back(Value(v));
  return ReplyFrame({.Values = framed});
}

class RemoteStatementPeerTest : public RemoteTest {
 protected:
  // The peer answers the directory's open and close, the statement's create
  // with id 31 and free, and the prepare and execute with the given replies.
  void Start(TBytes prepare, TBytes execute, int64_t version = 44400) {
    StartPeer(AnswerEach([prepare, execute](const TBytes& frame, int) {
      switch (FrameCode(frame)) {
        case REQUEST_OPENDATADIR: return Reply({LE32(9), {0}});
        case REQUEST_CREATESTMT: return Reply({LE32(31)});
        case REQUEST_PREPARESTMT: return prepare;
        case REQUEST_EXECUTESTMT: return execute;
        default: return ReplyFrame({});
      }
    }));
    Connect(version);
    Directory = dynamic_cast<TDataDirectory*>(Session->OpenDataDirectory("Pratiche", "", false, false, false));
  }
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
    EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_EXECUTESTMT).at(0)),
              (std::vector<TBytes>{LE32(31), LE16(1), image, TBytes(record, record + 5), {1}, {0}, {1}, {0}}));
  }
  // Freed with its identifier.
  EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_FREESTMT).at(0)), std::vector<TBytes>{LE32(31)});
}

TEST_F(RemoteStatementPeerTest, OlderServersGetAndGiveLess) {
  Start(Reply({{qtDelete}, {0}, {0}, {0}}), Reply({Double(0), LE32(0)}), 40000);
  TQueryStatement statement(*Directory);
  statement.PrepareStatement("DELETE FROM Clienti");
  EXPECT_EQ(statement.StatementType(), qtDelete);
  EXPECT_EQ(statement.TableName(), "");
  EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_PREPARESTMT).at(0)).size(), 5u);
  TDataCursor* result = nullptr;
  std::string plan = "vecchio";
  statement.ExecuteStatement(result, 0, nullptr, nullptr, true, plan, true, true, true);
  EXPECT_EQ(plan, "");
  EXPECT_EQ(RequestValues(FramesWithCode(REQUEST_EXECUTESTMT).at(0)), (std::vector<TBytes>{LE32(31), LE16(0)}));
}

TEST_F(RemoteStatementPeerTest, TheClientMirrorsTheServersTransaction) {
  Start(Reply({{qtStartTransaction}, {0}, {0}, {0}, LE32(0), Bytes("")}),
        Reply({Double(0), LE32(0), LE32(1), Bytes("Clienti")}));
  TQueryStatement start(*Directory);
  start.PrepareStatement("START TRANSACTION WITH Clienti");
  TDataCursor* result = nullptr;
  std::string plan;
  start.ExecuteStatement(result, 0, nullptr, nullptr, false, plan, false, false, false);
  EXPECT_TRUE(Directory->InTransaction());
  EXPECT_TRUE(Directory->RestrictedTransaction());
  // No transaction request of the directory's own went out.
  EXPECT_TRUE(FramesWithCode(REQUEST_STARTTRANS).empty());
}

TEST_F(RemoteStatementPeerTest, AShortReplyIsRefused) {
  Start(Reply({{qtInsert}, {0}}), Reply({}));
  TQueryStatement statement(*Directory);
  EXPECT_EQ(CodeOf([&] { statement.PrepareStatement("INSERT INTO Clienti VALUES (1)"); }), CORVANE_UNCOMPRESS);
}

}  // namespace
}  // namespace corvane::testpeer
