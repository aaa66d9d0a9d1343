// The keep-alive, reconnecting a logged-in session after a drop, and the
// trace records, against the test peer.
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/remote/keep_alive.h"
#include "engine/storage/os_system.h"
#include "engine/storage/silent_abort.h"
#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

const TBytes kOk = ReplyFrame({});
// The value takes 4 length bytes and 5 characters; the trace test counts on these 9 bytes.
const TBytes kDone = ReplyFrame({.Values = {Value("fatto")}});
constexpr uint16_t kPing = 1, kLogin = 20, kLogout = 30;

class RemoteSessionTest : public RemoteTest {
 protected:
  // The trace test looks for this user name in its records and makes sure this password is in none
  // of them.
  void LogIn() {
    Session->SetUserName("ab");
    Session->SetPassword("xyz");
    Session->Connect();
    Session->Login();
  }
  // Every frame answered except pings and the logout.
  static TAnswer Quietly(TBytes reply = kOk) {
    // The reply is captured by copy because the returned function outlives this call.
    return [reply](const TBytes& frame, int) {
      const uint16_t code = FrameCode(frame);
      return code == kPing || code == kLogout ? TBytes{} : reply;
    };
  }
  // The cast is unchecked: it holds only while the session's remote client is a
  // TRemoteProtocolClient.
  TRemoteProtocolClient& Client() { return static_cast<TRemoteProtocolClient&>(Session->RemoteClient()); }
  // Waits until the peer has read count pings.
  bool WaitForPings(size_t count) {
    // The count covers all pings read since the peer started. To wait for new ones, a caller adds
    // the number already seen.
    return WaitUntil([&] { return FramesWithCode(kPing).size() >= count; });
  }
};

// The nice value of the calling thread.
int ThreadNice() { return getpriority(PRIO_PROCESS, id_t(gettid())); }

TEST(KeepAliveTest, ThePingThreadRunsBelowTheThreadThatStartedIt) {
  // Nice values run from -20 to 19, so -100 can only mean that no ping has come yet. The variable
  // is atomic because the ping thread writes it while this one polls.
  std::atomic<int> ping_nice{-100};
  TKeepAlive keep_alive([&] { ping_nice = ThreadNice(); });
  const int starter = ThreadNice();
  keep_alive.Start(1);
  for (int i = 0; i < 400 && ping_nice == -100; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(ping_nice, -100) << "no ping within two seconds";
  keep_alive.Stop();
  // A starter at 0 expects 1; a starter already at 19 expects 19, the largest nice value there is.
  EXPECT_EQ(ping_nice, std::min(starter + 1, 19));
  // The starter keeps its own priority.
  EXPECT_EQ(ThreadNice(), starter);
}

TEST_F(RemoteSessionTest, PingsReachTheServerUntilLogout) {
  // Interval and switch are set before the login here, which shows that they alone start no
  // thread.
  Session->SetPingIntervalMilliseconds(20);
  Session->SetPing(true);
  StartPeer(AnswerEach(Quietly()));
  EXPECT_EQ(Client().PingThreadID(), std::thread::id());  // not before the login
  LogIn();
  ASSERT_TRUE(WaitForPings(3));
  const std::thread::id pinger = Client().PingThreadID();
  EXPECT_NE(pinger, std::thread::id());
  Session->SetPingIntervalMilliseconds(10);
  // A new interval is taken up by the running thread; no second one replaces it.
  EXPECT_EQ(Client().PingThreadID(), pinger);
  const size_t before = FramesWithCode(kPing).size();
  ASSERT_TRUE(WaitForPings(before + 3));
  for (const TBytes& ping : FramesWithCode(kPing)) EXPECT_TRUE(RequestValues(ping).empty());
  Session->Logout();
  // The thread is already gone when Logout returns, so its id is the default one again.
  EXPECT_EQ(Client().PingThreadID(), std::thread::id());
  // The logout gets no answer, so Logout may return before the peer has read the frame. Only after
  // this wait is it certain that the last frame is the logout and not a ping.
  ASSERT_TRUE(WaitUntil([&] { return FramesWithCode(kLogout).size() == 1; }));
  EXPECT_EQ(FrameCode(Peer->Received().back()), kLogout);
  const size_t after = Peer->Received().size();
  // Six intervals of 10 ms, long enough for a thread still running to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(Peer->Received().size(), after);
}

TEST_F(RemoteSessionTest, SwitchingPingOffStopsTheThread) {
  Session->SetPingIntervalMilliseconds(10);
  StartPeer(AnswerEach(Quietly()));
  LogIn();
  // Here the session is already logged in, so the switch itself has to start the thread.
  Session->SetPing(true);
  ASSERT_TRUE(WaitForPings(2));
  Session->SetPing(false);
  EXPECT_EQ(Client().PingThreadID(), std::thread::id());
  // A ping already sent may still be on its way; then nothing more comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const size_t pings = FramesWithCode(kPing).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(FramesWithCode(kPing).size(), pings);
}

// The peer holds back each reply and watches the line meanwhile. A ping sent between a request and
// its reply would be readable there and be counted.
TEST_F(RemoteSessionTest, APingNeverInterleavesWithARequest) {
  Session->SetPingIntervalMilliseconds(5);
  Session->SetPing(true);
  std::atomic<int> interleaved{0};
  StartPeer([&interleaved](TPeerConnection& c, int) {
    for (;;) {
      const TBytes frame = c.ReadFrame();
      if (frame.empty()) return;
      const uint16_t code = FrameCode(frame);
      // Pings and the logout get no answer; an extra reply would be taken for that of the next
      // request.
      if (code == kPing || code == kLogout) continue;
      if (code == REQUEST_OPENCURSOR) {
        // While the client waits for this reply, nothing else may arrive.
        pollfd p{c.Handle(), POLLIN, 0};
        // The 60 ms span twelve ping intervals, so a ping that ignored the pending request would
        // very likely fall within them.
        if (::poll(&p, 1, 60) > 0) ++interleaved;
      }
      c.Write(kDone);
    }
  });
  LogIn();
  // Without a first ping the test could pass with no ping thread running at all.
  ASSERT_TRUE(WaitForPings(1));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Session->RemoteRequest(REQUEST_OPENCURSOR, {"Clienti"}), std::vector<std::string>{"fatto"});
  EXPECT_EQ(interleaved, 0);
  Session->Logout();
}

TEST_F(RemoteSessionTest, PingsReportNoProgress) {
  int reports = 0;
  Session->SetPingIntervalMilliseconds(5);
  Session->SetPing(true);
  StartPeer(AnswerEach(Quietly()));
  LogIn();
  // Set only after the login, so that the login's own progress is not counted.
  Session->SetSendCallback(&reports, [](void* data, int32_t, uint16_t) {
    ++*static_cast<int*>(data);
    return true;
  });
  ASSERT_TRUE(WaitForPings(FramesWithCode(kPing).size() + 3));
  // The ping thread is stopped before the counter is read, as reports is a plain int that the
  // callback could otherwise change from that thread.
  Session->SetPing(false);
  EXPECT_EQ(reports, 0);
}

// --- Reconnecting ---

struct TReconnectLog {
  int Asked = 0;
};

// Agrees each time it is asked and counts the calls, so the tests can tell how often the session
// asked.
bool AgreeToReconnect(void* data, bool& go_on, bool&) {
  ++static_cast<TReconnectLog*>(data)->Asked;
  go_on = true;
  return true;
}

TEST_F(RemoteSessionTest, ADroppedLineIsReconnectedWithTheSessionIdentity) {
  TReconnectLog log;
  Session->SetReconnectCallback(&log, &AgreeToReconnect);
  StartPeer([](TPeerConnection& c, int index) {
    for (;;) {
      const TBytes frame = c.ReadFrame();
      if (frame.empty()) return;
      // Returning from the handler closes the connection. Only the first one, index 0, drops; the
      // second answers the same request.
      if (index == 0 && FrameCode(frame) == REQUEST_OPENCURSOR) return;  // the line drops
      c.Write(FrameCode(frame) == REQUEST_OPENCURSOR ? kDone : kOk);
    }
  });
  LogIn();
  // The caller sees just the answer: the drop, the reconnect and the repeated request all happen
  // inside this call.
  EXPECT_EQ(Session->RemoteRequest(REQUEST_OPENCURSOR, {"Clienti"}), std::vector<std::string>{"fatto"});
  EXPECT_EQ(log.Asked, 1);
  EXPECT_EQ(Peer->Connections(), 2);
  const std::vector<TBytes> handshakes = Peer->Handshakes();
  ASSERT_EQ(handshakes.size(), 2u);
  EXPECT_EQ(FrameCode(handshakes[1]), kReconnectCode);
  const std::vector<TBytes> values = RequestValues(handshakes[1]);
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[0], LE64(44400));
  EXPECT_EQ(values[1], LE32(7));  // the RemoteID the connect reply gave
  EXPECT_EQ(values[2], TBytes{0});
  // The computer name is cut to 15 characters before the process number is appended, so a name of
  // 20 characters loses its last five.
  EXPECT_EQ(values[3], Bytes(GetComputerNameText().substr(0, 15) + std::to_string(CurrentProcessID())));
  EXPECT_EQ(values[4], LE32(CurrentThreadID()));
  EXPECT_EQ(values[5], Bytes("peer-session-7"));
  // Not logged in again; the request went out twice, alike.
  EXPECT_EQ(FramesWithCode(kLogin).size(), 1u);
  const std::vector<TBytes> requests = FramesWithCode(REQUEST_OPENCURSOR);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], requests[1]);
  EXPECT_TRUE(Session->LoggedIn());
}

TEST_F(RemoteSessionTest, ASecondDropPassesTheErrorOn) {
  TReconnectLog log;
  Session->SetReconnectCallback(&log, &AgreeToReconnect);
  StartPeer([](TPeerConnection& c, int) {
    for (;;) {
      const TBytes frame = c.ReadFrame();
      // The drop does not depend on the connection's index, so the repeated request fails as well.
      // The session then raises the error and does not ask a second time.
      if (frame.empty() || FrameCode(frame) == REQUEST_OPENCURSOR) return;
      c.Write(kOk);
    }
  });
  LogIn();
  EXPECT_EQ(CodeOf([&] { Session->RemoteRequest(REQUEST_OPENCURSOR, {"Clienti"}); }), CORVANE_REMOTECOMMLOST);
  EXPECT_EQ(log.Asked, 1);
}

TEST_F(RemoteSessionTest, AReconnectRefusedByTheServerRaisesItsError) {
  TReconnectLog log;
  Session->SetReconnectCallback(&log, &AgreeToReconnect);
  StartPeer(
      [](TPeerConnection& c, int index) {
        // With Answer off the handler must read and answer the handshake itself, which lets it
        // refuse the second one.
        const TBytes first = c.ReadFrame(false);
        if (first.empty()) return;
        if (index > 0) {
          c.Write(ReplyFrame({.Result = CORVANE_REMOTECONNECT}));  // the server forgot the session
          return;
        }
        c.Write(ConnectReply({}));
        for (;;) {
          const TBytes frame = c.ReadFrame();
          if (frame.empty() || FrameCode(frame) == REQUEST_OPENCURSOR) return;
          c.Write(kOk);
        }
      },
      {.Answer = false});
  LogIn();
  const ECorvaneEngineError e = ErrorOf([&] { Session->RemoteRequest(REQUEST_OPENCURSOR, {"Clienti"}); });
  // The error raised is the one from the refused handshake, not the lost connection that led to
  // it.
  EXPECT_EQ(e.ErrorCode, CORVANE_REMOTECONNECT);
  EXPECT_EQ(e.ErrorRemoteName, "127.0.0.1");
  EXPECT_FALSE(Session->Connected());
}

// --- Trace ---

struct TTraceLog {
  std::vector<TDataTraceRecord> Records;
};

bool Collect(void* data, const TDataTraceRecord& record) {
  static_cast<TTraceLog*>(data)->Records.push_back(record);
  return true;
}

TEST_F(RemoteSessionTest, TraceRecordsFollowTheConnectionAndNeverHoldThePassword) {
  TTraceLog log;
  // Tracing is switched on before the login helper connects, or the connect and handshake records
  // would be missing.
  Session->SetTracing(true);
  Session->SetTraceCallback(&log, &Collect);
  Session->SetCompression(3);
  StartPeer(AnswerEach(Quietly(kDone)));
  LogIn();
  Session->RemoteRequest(REQUEST_OPENCURSOR, {"Clienti"});
  Session->Disconnect();
  std::vector<TTraceEventType> types;
  for (const TDataTraceRecord& r : log.Records) types.push_back(r.EventType);
  // Connect, the handshake, the login, the request, the disconnect.
  EXPECT_EQ(types, (std::vector<TTraceEventType>{teConnect, teRequest, teReply, teRequest, teReply, teRequest,
                                                 teReply, teDisconnect}));
  // Record 0 is the connect, 1 and 2 the handshake, 3 and 4 the login, which puts the request at 5
  // and its reply at 6.
  const TDataTraceRecord& request = log.Records[5];
  EXPECT_EQ(request.RemoteRequestID, REQUEST_OPENCURSOR);
  EXPECT_EQ(request.RemoteRequestName, "REQUEST_OPENCURSOR");
  EXPECT_EQ(request.RemoteRequestSize, int32_t(Session->LastRequestHeader().TotalSize));
  const TDataTraceRecord& reply = log.Records[6];
  EXPECT_EQ(reply.RemoteReplyResultID, 0);
  // The reply size is 27 header bytes plus the 9 of the value, 36, and is not rounded up to 40.
  EXPECT_EQ(reply.RemoteReplySize, int32_t(27 + 9));
  for (const TDataTraceRecord& r : log.Records) {
    EXPECT_EQ(r.RemoteAddress, "127.0.0.1");
    EXPECT_EQ(r.RemotePort, Peer->Port());
    // This is the level set on the session, the same in each record, whatever the single frame
    // used.
    EXPECT_EQ(r.RemoteCompression, 3);
    EXPECT_GT(r.DateTime, 0);
    // Each of these text fields is searched for the password that LogIn set.
    for (const std::string* text : {&r.RemoteHost, &r.RemoteAddress, &r.RemoteService, &r.RemoteUser,
                                    &r.RemoteRequestName, &r.RemoteReplyResultName})
      EXPECT_EQ(text->find("xyz"), std::string::npos);
  }
  EXPECT_EQ(log.Records[3].RemoteUser, "ab");
}

TEST_F(RemoteSessionTest, WithoutTracingTheHookHearsNothing) {
  TTraceLog log;
  // A callback alone is not enough: without SetTracing no record reaches it.
  Session->SetTraceCallback(&log, &Collect);
  StartPeer(AnswerEach(Quietly(kDone)));
  LogIn();
  Session->RemoteRequest(REQUEST_OPENCURSOR, {"Clienti"});
  EXPECT_TRUE(log.Records.empty());
}

}  // namespace
}  // namespace corvane::testpeer
