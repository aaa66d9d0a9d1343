// Reading replies: values of exact width, the reply's end, and error replies.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

// A reply whose result area is Area exactly as given.
TBytes RawReply(const TBytes& area) { return ReplyFrame({.Values = {area}}); }

struct TUnpackCase {
  const char* Name;
  // The raw result area, length bytes included, so that a case can give a length that does not
  // fit.
  TBytes Area;
  std::function<void(TDataSession&)> Read;
  uint16_t Code;  // 0: reads fine
};

TEST_F(RemoteTest, UnpackStopsAtTheReplysEndAndAtTheDestinationsWidth) {
  // The width is captured by value because the returned reader runs after this call has ended. The
  // buffer is larger than the 4 bytes asked for, and the limit under test is the width passed to
  // Unpack.
  const auto fixed = [](int32_t width) {
    return [width](TDataSession& s) {
      uint8_t buffer[16];
      s.Unpack(buffer, width);
    };
  };
  const auto text = [](TDataSession& s) {
    std::string t;
    s.UnpackString(t);
  };
  // A value must have exactly the width asked for: 3 and 5 bytes both fail for 4. Lengths are
  // checked against what is left of the reply, so 10 fails with 9 bytes there, and 0xFFFFFFFF,
  // read as signed, is -1. A length of 0 is a valid empty value, while an empty area has no length
  // to read.
  const TUnpackCase cases[] = {
      {"exact width", Concat({LE32(4), LE32(7)}), fixed(4), 0},
      {"three bytes into four", Concat({LE32(3), {1, 2, 3}}), fixed(4), CORVANE_UNCOMPRESS},
      {"five bytes into four", Concat({LE32(5), {1, 2, 3, 4, 5}}), fixed(4), CORVANE_UNCOMPRESS},
      {"one byte past the reply", Concat({LE32(10), Bytes("123456789")}), text, CORVANE_UNCOMPRESS},
      {"length cut short", {9, 0, 0}, text, CORVANE_UNCOMPRESS},
      {"negative length", LE32(0xFFFFFFFFu), text, CORVANE_UNCOMPRESS},
      {"nothing left", {}, text, CORVANE_UNCOMPRESS},
      {"empty value", LE32(0), text, 0},
  };
  // The peer walks its own copy of the cases in the same order as the loop below, so each request
  // meets the reply of its case.
  StartPeer([cases](TPeerConnection& c, int) {
    for (const TUnpackCase& k : cases) {
      if (c.ReadFrame().empty()) return;
      c.Write(RawReply(k.Area));
    }
  });
  Connect();
  for (const TUnpackCase& k : cases) {
    // The guard lives for one round, and the value is unpacked while it is still held.
    TRemoteRequestGuard guard(*Session);
    PackEmpty(REQUEST_PING);
    Session->SendReceive();
    EXPECT_EQ(CodeOf([&] { k.Read(*Session); }), k.Code) << k.Name;
  }
}

TEST_F(RemoteTest, AnUnpackedValueLandsInItsDestination) {
  StartPeer(Serve({ReplyFrame({.Values = {Value(LE32(0x01020304)), Value(LE16(77)), Value("testo")}})}));
  Connect();
  TRemoteRequestGuard guard(*Session);
  PackEmpty(REQUEST_TABLESIZE);
  Session->SendReceive();
  // Comes before the first Unpack, since an error reply carries its error context where the values
  // would be.
  Session->CheckForException();
  uint32_t number = 0;
  uint16_t small = 0;
  std::string text;
  EXPECT_EQ(Session->Unpack(&number, 4), 4);
  EXPECT_EQ(number, 0x01020304u);
  EXPECT_EQ(Session->Unpack(&small, 2), 2);
  EXPECT_EQ(small, 77);
  // The three values take 8, 6 and 9 bytes. After the first two, 9 are left: 4 of length and 5 of
  // text.
  EXPECT_EQ(Session->RemainingReplySize(), 9);
  EXPECT_EQ(Session->UnpackString(text), 5);
  EXPECT_EQ(text, "testo");
  EXPECT_EQ(Session->RemainingReplySize(), 0);
}

TEST_F(RemoteTest, AResultSizeBeyondTheFrameIsRefused) {
  TBytes reply = ReplyFrame({.Values = {Value("abc")}});
  // The area really has 7 bytes, 4 of length and 3 of text. Offset 23 is the lowest byte of its
  // size, so the claim becomes 200.
  reply[23] = 200;  // the area claims more than the frame holds
  StartPeer([reply](TPeerConnection& c, int) {
    while (!c.ReadFrame().empty()) c.Write(reply);
  });
  Connect();
  EXPECT_EQ(CodeOf([&] { Session->RemoteRequest(REQUEST_PING); }), CORVANE_UNCOMPRESS);
}

struct TErrorCase {
  int64_t Version;
  std::string Host;
  // Whether the reply carries line and column after its eight texts.
  bool SendsPosition;
  uint32_t Line, Column;
  std::string RemoteName;
};

class RemoteErrorTest : public RemoteTest, public testing::WithParamInterface<TErrorCase> {};

TEST_P(RemoteErrorTest, AnErrorReplyIsRaisedWithItsContext) {
  const TErrorCase k = GetParam();
  std::vector<TBytes> values;
  // The order is fixed, as the values carry no names. Each text is different, so two fields read
  // in the wrong order would show.
  for (const char* t : {"utente", "Pratiche", "Clienti", "Nome", "ByName", "messaggio", "Calcola", "Notte"})
    values.push_back(Value(t));
  if (k.SendsPosition) {
    values.push_back(Value(LE32(12)));
    values.push_back(Value(LE32(34)));
  }
  StartPeer(Serve({ReplyFrame({.Result = CORVANE_NOTSUFFTABLERIGHTS, .Values = values})}));
  Session->SetHost(k.Host);
  Connect(k.Version);
  try {
    Session->RemoteRequest(REQUEST_OPENCURSOR);
    // Reached only if no error was raised; without it the test would pass silently.
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_NOTSUFFTABLERIGHTS);
    EXPECT_EQ(e.ErrorUserName, "utente");
    EXPECT_EQ(e.ErrorDatabaseName, "Pratiche");
    EXPECT_EQ(e.ErrorTableName, "Clienti");
    EXPECT_EQ(e.ErrorFieldName, "Nome");
    EXPECT_EQ(e.ErrorIndexName, "ByName");
    EXPECT_EQ(e.ErrorMessage, "messaggio");
    EXPECT_EQ(e.ErrorProcedureName, "Calcola");
    EXPECT_EQ(e.ErrorEventName, "Notte");
    EXPECT_EQ(e.ErrorLine, k.Line);
    EXPECT_EQ(e.ErrorColumn, k.Column);
    EXPECT_EQ(e.ErrorRemoteName, k.RemoteName);
    EXPECT_STREQ(e.what(), "Corvane Engine Error # 10498 Insufficient rights to the table 'Clienti', a password is "
                           "required");
  }
  // An error reply leaves the connection as it was.
  EXPECT_TRUE(Session->Connected());
}

// Without a host the error names the address, otherwise the host. The 40800 case sends no
// position, and line and column must then be 0.
INSTANTIATE_TEST_SUITE_P(Versions, RemoteErrorTest,
                         testing::Values(TErrorCase{40900, "", true, 12, 34, "127.0.0.1"},
                                         TErrorCase{44400, "localhost", true, 12, 34, "localhost"},
                                         TErrorCase{40800, "", false, 0, 0, "127.0.0.1"}));

}  // namespace
}  // namespace corvane::testpeer
