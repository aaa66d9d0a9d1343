// The fixture of the remote client's tests: an engine with a signature of
// its own, one remote session with a short time-out, and a test peer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/remote/remote_protocol_client.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "test_peer.h"

namespace corvane::testpeer {

inline constexpr const char* kTestSignature = "Remote Test Signature";
inline constexpr const char* kDefaultSignature = "Corvane Table Engine Signature";
inline constexpr uint32_t kTestTimeOut = 250;  // ms

class RemoteTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallRemoteProtocolClient();
    Engine.SetSignature(kTestSignature);
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
    Session->SetIsRemote(true);
    Session->SetTimeOutMilliseconds(kTestTimeOut);
  }

  // Starts the peer and points the session at it.
  void StartPeer(TTestPeer::TScript script, THandshake handshake = {}) {
    Peer = std::make_unique<TTestPeer>(std::move(script), std::move(handshake));
    Session->SetPort(Peer->Port());
  }

  // Connects as to a server of Version (raw, 44400 is 4.44).
  void Connect(int64_t version = 44400) {
    Session->Connect();
    Session->RemoteClient().SetRemoteEngineVersion(version, 0);
  }

  // A request frame without values.
  void PackEmpty(uint16_t code) {
    Session->SetRequestCode(code);
    Session->BeginPack();
    Session->EndPack();
  }

  // A script answering each frame read with the next reply, in order.
  static TTestPeer::TScript Serve(std::vector<TBytes> replies) {
    return [replies](TPeerConnection& c, int) {
      for (const TBytes& reply : replies) {
        if (c.ReadFrame().empty()) return;
        c.Write(reply);
      }
    };
  }

  // A script answering every frame with answer(frame, connection index);
  // an empty answer sends nothing back (pings, the logout).
  using TAnswer = std::function<TBytes(const TBytes& frame, int index)>;
  static TTestPeer::TScript AnswerEach(TAnswer answer) {
    return [answer](TPeerConnection& c, int index) {
      for (;;) {
        const TBytes frame = c.ReadFrame();
        if (frame.empty()) return;
        const TBytes reply = answer(frame, index);
        if (!reply.empty()) c.Write(reply);
      }
    };
  }

  // Every received frame with the request code.
  std::vector<TBytes> FramesWithCode(uint16_t code) {
    std::vector<TBytes> frames;
    for (const TBytes& f : Peer->Received())
      if (FrameCode(f) == code) frames.push_back(f);
    return frames;
  }

  // Waits until the peer has read at least count frames; false when they
  // do not come within two seconds.
  bool WaitForFrames(size_t count) {
    return WaitUntil([&] { return Peer->Received().size() >= count; });
  }
  // Waits until done() holds; false when it does not within two seconds.
  static bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  // The engine error raised by f; fails the test when none is.
  template <class F>
  static ECorvaneEngineError ErrorOf(F&& f) {
    try {
      f();
    } catch (const ECorvaneEngineError& e) {
      return e;
    }
    ADD_FAILURE() << "no engine error";
    return ECorvaneEngineError(0, {});
  }

  // An engine error code raised by f, or 0.
  template <class F>
  static uint16_t CodeOf(F&& f) {
    try {
      f();
    } catch (const ECorvaneEngineError& e) {
      return e.ErrorCode;
    }
    return 0;
  }

  TDataEngine Engine;
  TDataSession* Session = nullptr;
  std::unique_ptr<TTestPeer> Peer;
};

}  // namespace corvane::testpeer
