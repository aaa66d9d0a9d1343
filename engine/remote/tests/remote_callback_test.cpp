// Callback frames in the middle of a request.
#include <string>
#include <vector>

#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

// Every test passes the callback's type as the first value, a 16-bit number. The result code marks
// the frame as a callback, so the request it interrupts is still waiting for its real reply.
TBytes CallbackFrame(const std::vector<TBytes>& values) {
  return ReplyFrame({.Result = CORVANE_REMOTECALLBACK, .Values = values});
}

const TBytes kDone = ReplyFrame({.Values = {Value("fatto")}});

// Reads the request, sends the callback, reads its answer, then the reply.
TTestPeer::TScript CallbackScript(const TBytes& callback) {
  // The frame is captured by copy because the script runs after this helper has returned. Each
  // read must come before the next write, which keeps the client and the peer in step.
  return [callback](TPeerConnection& c, int) {
    if (c.ReadFrame().empty()) return;
    c.Write(callback);
    if (c.ReadFrame().empty()) return;
    c.Write(kDone);
  };
}

struct TAsked {
  int Count = 0;
  std::string Status;
  uint16_t Percent = 0;
};

TEST_F(RemoteTest, APasswordCallbackIsAnsweredWithAskForPassword) {
  TAsked asked;
  // The hook captures nothing and reaches the test's state through the data pointer registered
  // with it, so asked must outlive the request.
  Session->SetPasswordCallback(&asked, [](void* data) {
    ++static_cast<TAsked*>(data)->Count;
    return true;
  });
  StartPeer(CallbackScript(CallbackFrame({Value(LE16(0))})));
  Connect();
  // Type 0 is answered inside RemoteRequest; the caller sees just the values of the final reply.
  EXPECT_EQ(Session->RemoteRequest(REQUEST_OPENCURSOR, {"Clienti"}), std::vector<std::string>{"fatto"});
  EXPECT_EQ(asked.Count, 1);
  const std::vector<TBytes> frames = Peer->Received();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(ReadLE16(frames[1], 21), REQUEST_CALLBACKRESPONSE);
  EXPECT_EQ(RequestValues(frames[1]), std::vector<TBytes>{{1}});
  // The values start at offset 27, so a length of 32 leaves five bytes for the one-byte answer.
  EXPECT_EQ(frames[1].size(), 32u);
}

TEST_F(RemoteTest, WithoutAPasswordHookTheAnswerIsFalse) {
  StartPeer(CallbackScript(CallbackFrame({Value(LE16(0))})));
  Connect();
  Session->RemoteRequest(REQUEST_OPENCURSOR);
  EXPECT_EQ(RequestValues(Peer->Received().at(1)), std::vector<TBytes>{{0}});
}

TEST_F(RemoteTest, ProcedureProgressReachesTheHookAndItsAbortGoesBack) {
  TAsked asked;
  Session->SetProcedureProgressCallback(&asked, [](void* data, const std::string& status, uint16_t percent,
                                                   bool& abort) {
    auto* a = static_cast<TAsked*>(data);
    ++a->Count;
    a->Status = status;
    a->Percent = percent;
    abort = true;
  });
  // Type 7 carries the status, the percentage and an abort byte of 0. The hook sets abort to true,
  // so the answer must be 1 and not the byte that came in.
  StartPeer(CallbackScript(CallbackFrame({Value(LE16(7)), Value("A meta"), Value(LE16(50)), Value(TBytes{0})})));
  Connect();
  Session->RemoteRequest(REQUEST_PROCEDURE);
  EXPECT_EQ(asked.Count, 1);
  EXPECT_EQ(asked.Status, "A meta");
  EXPECT_EQ(asked.Percent, 50);
  EXPECT_EQ(RequestValues(Peer->Received().at(1)), std::vector<TBytes>{{1}});
}

TEST_F(RemoteTest, OtherCallbackTypesReturnToTheCaller) {
  StartPeer([](TPeerConnection& c, int) {
    if (c.ReadFrame().empty()) return;
    c.Write(CallbackFrame({Value(LE16(4)), Value("Copia"), Value(LE16(40)), Value("log")}));
    c.Write(kDone);
  });
  Connect();
  TRemoteRequestGuard guard(*Session);
  PackEmpty(REQUEST_COPYTABLE);
  // Starts at a value the peer never sends, so the check for 4 proves that SendReceive wrote it.
  uint16_t type = 99;
  Session->SendReceive(type);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(Session->GetResultCode(), CORVANE_REMOTECALLBACK);
  std::string status;
  Session->UnpackString(status);
  EXPECT_EQ(status, "Copia");
  // Takes the next frame without sending one. The percentage and the last text of the callback are
  // still unread here, and they must not leak into the values of the new reply.
  Session->Receive(type);
  EXPECT_EQ(Session->GetResultCode(), 0);
  std::string done;
  Session->UnpackString(done);
  EXPECT_EQ(done, "fatto");
  // No answer went to the peer for type 4.
  EXPECT_EQ(Peer->Received().size(), 1u);
}

TEST_F(RemoteTest, TheRequestBeingServedSurvivesACallbackAnswer) {
  // The reply after the answer is lost; the resend must repeat the request.
  StartPeer([](TPeerConnection& c, int index) {
    if (c.ReadFrame().empty()) return;
    if (index == 0) {
      c.Write(CallbackFrame({Value(LE16(0))}));
      // Reading the answer first puts it into Received() as the second frame, so what gets lost is
      // the reply alone.
      c.ReadFrame();
      return;  // closed without the reply
    }
    c.Write(kDone);
  });
  Connect();
  EXPECT_EQ(Session->RemoteRequest(REQUEST_OPENCURSOR, {"Clienti"}), std::vector<std::string>{"fatto"});
  const std::vector<TBytes> frames = Peer->Received();
  ASSERT_EQ(frames.size(), 3u);
  // The frames are request, answer, request. Had the answer overwritten the kept request, the
  // resend would equal frames[1] instead.
  EXPECT_EQ(frames[2], frames[0]);
}

}  // namespace
}  // namespace corvane::testpeer
