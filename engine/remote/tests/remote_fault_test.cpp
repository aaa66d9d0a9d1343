// Broken peers: every fault fails the request with the connection closed,
// after the one reconnect and resend; time-outs and their handler.
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "remote_fixture.h"
#include "engine/storage/silent_abort.h"

namespace corvane::testpeer {
namespace {

// The plain good reply. It also serves as the raw material for frames whose stated size is wrong.
const TBytes kOk = ReplyFrame({.Values = {Value("ok")}});

// Overwrites the 32-bit little-endian total at bytes 16 to 19 and leaves everything else alone, so
// the stated size no longer matches the bytes sent. Values such as 0xFFFFFFF8, which is -8 as a
// signed number, are still multiples of 8 and must be caught by their range.
TBytes WithTotal(TBytes frame, uint32_t total) {
  const TBytes size = LE32(total);
  std::copy(size.begin(), size.end(), frame.begin() + 16);
  return frame;
}

// Code and Connected are the expected outcome once the resend has failed too: the error raised,
// and whether the connection is still open.
struct TFaultCase {
  const char* Name;
  // What the peer does after reading a request, on every connection.
  std::function<void(TPeerConnection&)> Fault;
  uint16_t Code;
  bool Connected;
};

class RemoteFaultTest : public RemoteTest, public testing::WithParamInterface<TFaultCase> {};

// The peer misbehaves on each request and each connection, so the resend meets the same fault and
// the error reaches the caller.
TEST_P(RemoteFaultTest, AFaultFailsTheRequestAfterOneResend) {
  const TFaultCase& k = GetParam();
  StartPeer([k](TPeerConnection& c, int) {
    while (!c.ReadFrame().empty()) k.Fault(c);
  });
  Connect();
  uint16_t code = 0;
  {
    // The buffer size must be read inside this block. Ending a request shrinks the buffer to
    // 65536, so a check after the guard would pass even if a false total had made it grow.
    TRemoteRequestGuard guard(*Session);
    PackEmpty(REQUEST_PING);
    code = CodeOf([&] { Session->SendReceive(); });
    // Nothing was allocated for a size the frame cannot have, nor for bytes
    // that never came.
    EXPECT_EQ(Session->ReceiveBufferSize(), 65536) << k.Name;
  }
  EXPECT_EQ(code, k.Code) << k.Name;
  EXPECT_EQ(Session->Connected(), k.Connected) << k.Name;
  const std::vector<TBytes> frames = Peer->Received();
  // Two identical frames mean one original and one resend. Fewer would mean that no second attempt
  // was made, more that the client kept trying.
  ASSERT_EQ(frames.size(), 2u) << k.Name;
  EXPECT_EQ(frames[0], frames[1]) << k.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RemoteFaultTest,
    testing::Values(
        TFaultCase{"foreign signature",
                   [](TPeerConnection& c) { c.Write(ReplyFrame({.Values = {Value("x")}, .Signature = "Other"})); },
                   CORVANE_REMOTECOMMLOST, false},
        TFaultCase{"truncated frame",
                   [](TPeerConnection& c) {
                     const TBytes reply = ReplyFrame({.Values = {Value(std::string(30, 'x'))}});
                     // The whole frame would be 27 + 4 + 30 = 61 bytes, padded to 64. After 30 of
                     // them the peer stays silent but connected, so the client has to notice by
                     // its time-out.
                     c.Write(TBytes(reply.begin(), reply.begin() + 30));
                     c.Pause(int(kTestTimeOut) * 3);
                   },
                   CORVANE_REMOTECOMMLOST, false},
        TFaultCase{"close mid-frame",
                   [](TPeerConnection& c) {
                     const TBytes reply = ReplyFrame({.Values = {Value(std::string(30, 'x'))}});
                     // 18 bytes end in the middle of the total at bytes 16 to 19, so the client
                     // can't even know the frame's size when the connection closes.
                     c.Write(TBytes(reply.begin(), reply.begin() + 18));
                     c.Close();
                   },
                   CORVANE_REMOTECOMMLOST, false},
        TFaultCase{"delay past the time-out", [](TPeerConnection& c) { c.Pause(int(kTestTimeOut) * 3); },
                   CORVANE_REMOTECOMMLOST, false},
        TFaultCase{"total of 2,147,483,640",
                   [](TPeerConnection& c) { c.Write(WithTotal(kOk, 2147483640u)); }, CORVANE_REMOTECOMMLOST,
                   false},
        TFaultCase{"a large total that never comes",
                   [](TPeerConnection& c) {
                     // The header claims 209,715,200 bytes, but less than 1 KB follows. The buffer
                     // must not be sized from the claim alone.
                     c.Write(WithTotal(ReplyFrame({.Values = {Value(std::string(900, 'x'))}}), 200u << 20));
                     c.Close();
                   },
                   CORVANE_REMOTECOMMLOST, false},
        TFaultCase{"total below the header",
                   [](TPeerConnection& c) { c.Write(WithTotal(kOk, 24)); }, CORVANE_REMOTECOMMLOST, false},
        TFaultCase{"total not a multiple of 8",
                   [](TPeerConnection& c) { c.Write(WithTotal(kOk, 33)); }, CORVANE_REMOTECOMMLOST, false},
        TFaultCase{"negative total",
                   [](TPeerConnection& c) { c.Write(WithTotal(kOk, 0xFFFFFFF8u)); }, CORVANE_REMOTECOMMLOST,
                   false},
        TFaultCase{"corrupt deflate data",
                   [](TPeerConnection& c) {
                     TBytes reply = ReplyFrame({.Values = {Value(std::string(40, 'x'))}, .CompressionByte = 6});
                     // The header and its total stay intact, so the frame is read completely and
                     // the failure comes from decompression. That is why this row expects the
                     // connection to remain open.
                     for (size_t i = 29; i < 40; ++i) reply[i] ^= 0x5A;
                     c.Write(reply);
                   },
                   CORVANE_UNCOMPRESS, true}),
    [](const testing::TestParamInfo<TFaultCase>& info) {
      // GoogleTest allows no spaces or punctuation in these names, so they are dropped: "total of
      // 2,147,483,640" becomes "totalof2147483640".
      std::string name;
      for (const char* p = info.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// Asked counts the handler's calls, and Stay is the answer it gives each time.
struct TTimeoutAnswer {
  int Asked = 0;
  bool Stay = false;
};

// The decision travels through stay_connected; the return value is the same for both answers.
bool AnswerTimeout(void* data, bool& stay_connected) {
  auto* answer = static_cast<TTimeoutAnswer*>(data);
  ++answer->Asked;
  stay_connected = answer->Stay;
  return true;
}

// A peer that never answers, and a session whose time-out handler gives up.
class RemoteDecliningTest : public RemoteTest {
 protected:
  // The base set-up has to run first, because the lines after it use the session. The answer is a
  // member, so its address stays valid for as long as the fixture lives.
  void SetUp() override {
    RemoteTest::SetUp();
    Session->SetTimeoutCallback(&Answer, &AnswerTimeout);
    StartPeer([](TPeerConnection& c, int) {
      while (!c.ReadFrame().empty()) c.Pause(int(kTestTimeOut) * 3);
    });
    Connect();
  }
  TTimeoutAnswer Answer{.Stay = false};
};

// When the handler gives up, the request isn't sent again: it is asked once, the peer sees one
// frame, and the connection is closed.
TEST_F(RemoteDecliningTest, SendReceiveReportsTheRequestAsLost) {
  {
    TRemoteRequestGuard guard(*Session);
    PackEmpty(REQUEST_PING);
    // Receive alone gives the silent abort; SendReceive reports it as lost.
    EXPECT_EQ(CodeOf([&] { Session->SendReceive(); }), CORVANE_REMOTECOMMLOST);
  }
  EXPECT_EQ(Answer.Asked, 1);
  EXPECT_FALSE(Session->Connected());
  EXPECT_EQ(Peer->Received().size(), 1u);
}

// Sending and receiving are called separately here, to see the exception that SendReceive would
// turn into an error code.
TEST_F(RemoteDecliningTest, ReceiveRaisesTheSilentAbort) {
  TRemoteRequestGuard guard(*Session);
  PackEmpty(REQUEST_PING);
  Session->Send();
  uint16_t type = 0;
  EXPECT_THROW(Session->Receive(type), EAbort);
  EXPECT_FALSE(Session->Connected());
}

TEST_F(RemoteTest, ATimeoutHandlerAnsweringTrueKeepsWaiting) {
  TTimeoutAnswer answer{.Stay = true};
  Session->SetTimeoutCallback(&answer, &AnswerTimeout);
  StartPeer([](TPeerConnection& c, int) {
    if (c.ReadFrame().empty()) return;
    // Two and a half time-outs of silence make the handler answer at least once before the reply
    // comes. The exact number depends on timing, so the check below sets only a lower bound.
    c.Pause(int(kTestTimeOut) * 2 + kTestTimeOut / 2);
    c.Write(kOk);
  });
  Connect();
  EXPECT_EQ(Session->RemoteRequest(REQUEST_PING), std::vector<std::string>{"ok"});
  EXPECT_GE(answer.Asked, 1);
  EXPECT_TRUE(Session->Connected());
  // A single frame shows that the client went on waiting on the same connection and didn't resend.
  EXPECT_EQ(Peer->Received().size(), 1u);
}

// The first connection answers two requests, reads the third and drops. The client reconnects and
// repeats that request, so the peer sees requests 0, 1, 2, 2, 3 and the caller notices nothing.
TEST_F(RemoteTest, ADropAfterSomeFramesIsMendedByTheResend) {
  StartPeer([](TPeerConnection& c, int index) {
    for (int served = 0;; ++served) {
      if (c.ReadFrame().empty()) return;
      // The test comes after the read, so the third request is already recorded when the
      // connection drops.
      if (index == 0 && served == 2) return;  // dropped without a reply
      c.Write(kOk);
    }
  });
  Connect();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Session->RemoteRequest(REQUEST_PING, {std::to_string(i)}),
                                        std::vector<std::string>{"ok"}) << i;
  EXPECT_EQ(Peer->Connections(), 2);
  const std::vector<TBytes> frames = Peer->Received();
  ASSERT_EQ(frames.size(), 5u);  // the third went out twice
  EXPECT_EQ(frames[2], frames[3]);
}

// Holds the handler's two answers, whether to reconnect and whether to stop asking, along with the
// number of times it was asked.
struct TReconnectAnswer {
  int Asked = 0;
  bool Continue = true;
  bool StopAsking = false;
};

// A refused reconnect ends the request with the silent abort. As the handler also asked not to be
// consulted again, the second request aborts without a call and without a new connection.
TEST_F(RemoteTest, AReconnectRefusedStopsSilentlyAndCanStopTheAsking) {
  TReconnectAnswer answer{.Continue = false, .StopAsking = true};
  Session->SetReconnectCallback(&answer, [](void* data, bool& go_on, bool& stop_asking) {
    auto* a = static_cast<TReconnectAnswer*>(data);
    ++a->Asked;
    go_on = a->Continue;
    stop_asking = a->StopAsking;
    return true;
  });
  // Returning after one frame drops the connection without a reply, which is what makes the client
  // want to reconnect.
  StartPeer([](TPeerConnection& c, int) { c.ReadFrame(); });
  Connect();
  EXPECT_THROW(Session->RemoteRequest(REQUEST_PING), EAbort);
  EXPECT_THROW(Session->RemoteRequest(REQUEST_PING), EAbort);
  EXPECT_EQ(answer.Asked, 1);
  EXPECT_EQ(Peer->Connections(), 1);
}

TEST_F(RemoteTest, ANewConnectionOpensForTheNextRequest) {
  StartPeer(Serve({kOk}));
  // Never connected: the request opens the socket itself.
  EXPECT_EQ(Session->RemoteRequest(REQUEST_PING), std::vector<std::string>{"ok"});
  EXPECT_TRUE(Session->Connected());
}

TEST_F(RemoteTest, NoServerGivesTheConnectError) {
  StartPeer(Serve({}));
  // The port is read before the peer is destroyed. It was in use a moment ago and now has no
  // listener, so the connection attempt should be refused.
  const int port = Peer->Port();
  Peer.reset();
  Session->SetPort(port);
  EXPECT_EQ(CodeOf([&] { Session->Connect(); }), CORVANE_REMOTECONNECT);
  EXPECT_FALSE(Session->Connected());
  // The error keeps the socket's own number beside the engine's code, so the cause can still be
  // told.
  EXPECT_NE(LastError().SocketErrorNumber, 0);
}

}  // namespace
}  // namespace corvane::testpeer
