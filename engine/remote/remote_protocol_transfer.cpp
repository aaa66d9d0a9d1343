// Sending and receiving of TRemoteProtocolClient: frames in pieces with
// progress and time-outs, server callbacks, and the resend after a failure.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/remote/remote_protocol_client.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/os_system.h"
#include "engine/storage/silent_abort.h"

namespace corvane {
namespace {

// The least the receive buffer grows to, 4 MiB. Starting from a small buffer, a reply of 10 MiB
// asks for 4, then 8, then 10 MiB as its bytes arrive.
constexpr int64_t kFirstGrowth = 4 << 20;

}  // namespace

// Reports every failure as false and raises nothing, so each caller picks its own answer: Send
// gives the connection up, while SendPing and Logout reconnect and send once more.
bool TRemoteProtocolClient::SendFrame() {
  try {
    const uint32_t start = GetTicks();
    TTransferProgress progress(ProgressHook(Settings().SendProgress), FSession.ProgressPercent());
    progress.Start();
    // The length comes from the header because the buffer can be larger than the frame. Header and
    // buffer must therefore belong to the same frame, which is why TKeptFrame exchanges them
    // together.
    const int32_t total = FRequestHeader.TotalSize;
    const uint8_t* frame = FSendBuffer.Data();
    int32_t sent = 0;
    while (FSocket && FSocket->Connected() && sent < total) {
      // SendBuf may take less than it is offered, so the loop advances by what it returns. A frame
      // of 150000 bytes needs at least three calls: 65536, 65536 and 18928.
      sent += FSocket->SendBuf(frame + sent, std::min(kFramePiece, total - sent));
      progress.Update(sent, total);
    }
    if (sent < total) return false;
    progress.Finish(sent);
    Trace(teRequest, TicksBetween(start, GetTicks()));
    return true;
  } catch (...) {
    return false;
  }
}

void TRemoteProtocolClient::Send() {
  if (SendFrame()) return;
  Disconnect();
  RaiseCommLost();
}

bool TRemoteProtocolClient::ReceiveExact(uint8_t* Buffer, int32_t Count) {
  for (int32_t done = 0; done < Count;) {
    if (!FSocket) return false;
    // The time-out starts again with each piece, so a slow but steady peer may take longer in all.
    const int32_t n = FSocket->ReceiveWithin(Buffer + done, Count - done, Settings().TimeOutMilliseconds);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

TRemoteProtocolClient::TReceiveResult TRemoteProtocolClient::ReceiveFrame() {
  try {
    if (!FSocket) return rrFailed;
    // Signature and total size first; nothing at all within the time-out
    // is a time-out, while from the first byte on a wait that brings
    // nothing fails the frame.
    const uint32_t started = GetTicks();
    uint8_t start[kFrameCipherOffset];
    // A negative result means nothing came in time, and zero fails the frame. A positive one may
    // be short, and ReceiveExact then fetches the rest of the start.
    const int32_t first = FSocket->ReceiveWithin(start, kFrameCipherOffset, Settings().TimeOutMilliseconds);
    if (first < 0) return rrTimeOut;
    TTransferProgress progress(ProgressHook(Settings().ReceiveProgress), FSession.ProgressPercent());
    progress.Start();
    if (first == 0 || !ReceiveExact(start + first, kFrameCipherOffset - first)) return rrFailed;
    const TMD5Digest signature = MD5DigestFromBytes(start);
    const TAcceptedSignatures accepted = FDataEngine.AcceptedSignatures();
    // A frame signed with neither digest is refused before its size field is read.
    if (signature != accepted.EngineDigest && signature != accepted.DefaultDigest) return rrFailed;
    const int32_t total = GetLEInt32(start + kFrameTotalSizeOffset);
    if (!ValidFrameSize(total)) return rrFailed;
    // The start is copied only after both checks, so a time-out or a refused start leaves the
    // previous reply in the buffer.
    std::memcpy(FReceiveBuffer.Data(), start, sizeof start);
    int32_t received = kFrameCipherOffset;
    while (received < total) {
      // The buffer grows with what arrives, not with what the size claims
      // (beyond a first step that most replies fit in).
      if (received == FReceiveBuffer.Size())
        FReceiveBuffer.Reserve(std::min<int64_t>(total, std::max<int64_t>(int64_t(received) * 2, kFirstGrowth)));
      // The third bound keeps the read inside the space reserved so far, which can be less than
      // the rest of the frame.
      const int32_t piece = std::min({kFramePiece, total - received, FReceiveBuffer.Size() - received});
      const int32_t n = FSocket->ReceiveWithin(FReceiveBuffer.Data() + received, piece,
                                               Settings().TimeOutMilliseconds);
      if (n <= 0) return rrFailed;
      received += n;
      progress.Update(received, total);
    }
    progress.Finish(received);
    // The time counts from before the first wait, so it includes the server's work. Waits that
    // ended in a time-out are left out, as each call starts its own clock.
    FReceiveElapsed = TicksBetween(started, GetTicks());
    return rrReceived;
  } catch (...) {
    return rrFailed;
  }
}

TRemoteProtocolClient::TKeptFrame::TKeptFrame(TRemoteProtocolClient& Client)
    : FClient(Client), FHeader(Client.FRequestHeader), FLastHeader(Client.FLastRequestHeader),
      FPackPos(Client.FPackPos) {
  // Swapping moves the kept frame out without copying it and leaves the client an empty buffer for
  // the other exchange.
  std::swap(FBuffer, FClient.FSendBuffer);
}

TRemoteProtocolClient::TKeptFrame::~TKeptFrame() {
  std::swap(FBuffer, FClient.FSendBuffer);
  FClient.FRequestHeader = FHeader;
  FClient.FLastRequestHeader = FLastHeader;
  FClient.FPackPos = FPackPos;
}

void TRemoteProtocolClient::SendCallbackResponse(const std::vector<uint8_t>& Answers) {
  // The answer is a frame of its own; the request being served stays ready
  // for a resend.
  TKeptFrame kept(*this);
  SetRequestCode(REQUEST_CALLBACKRESPONSE);
  BeginPack();
  for (uint8_t answer : Answers) Pack(&answer, 1);
  EndPack();
  Send();
}

void TRemoteProtocolClient::Receive(uint16_t& CallbackType) {
  for (;;) {
    const TReceiveResult result = ReceiveFrame();
    if (result == rrFailed) {
      Disconnect();
      RaiseCommLost();
    }
    if (result == rrTimeOut) {
      const TRemoteHook<pTimeoutCallback>& hook = Settings().Timeout;
      if (!hook.Callback) {
        Disconnect();
        RaiseCommLost();
      }
      // A hook that leaves the flag alone ends the connection. Staying connected only waits again;
      // the request is not sent a second time.
      bool stay_connected = false;
      hook.Callback(hook.ClientData, stay_connected);
      if (!stay_connected) {
        Disconnect();
        throw EAbort();
      }
      continue;
    }
    BeginUnpack();
    // Traced after BeginUnpack, because only then does the reply header describe this frame.
    Trace(teReply, FReceiveElapsed);
    // An error reply returns here like a successful one; CheckForException raises it when the
    // caller asks.
    if (GetResultCode() != CORVANE_REMOTECALLBACK) return;
    uint8_t value[2];
    Unpack(value, 2);
    const uint16_t type = GetLE16(value);
    if (type == rcPassword) {
      SendCallbackResponse({uint8_t(FSession.AskForPassword() ? 1 : 0)});
    } else if (type == rcProcedureProgress) {
      std::string status;
      UnpackString(status);
      Unpack(value, 2);
      uint8_t abort_flag = 0;
      Unpack(&abort_flag, 1);
      bool abort = abort_flag != 0;
      // The server's flag goes in as the starting value, and what the call leaves in it becomes
      // the answer.
      FSession.DoProcedureProgress(status, GetLE16(value), abort);
      SendCallbackResponse({uint8_t(abort ? 1 : 0)});
    } else {
      // The callback's remaining values stay unread for the caller. An ordinary reply leaves
      // CallbackType untouched, so callers set it to 0 beforehand, as ExchangeHandshake does.
      CallbackType = type;
      return;
    }
  }
}

void TRemoteProtocolClient::SendReceive(uint16_t& CallbackType) {
  for (bool resent = false;; resent = true) {
    try {
      Send();
      Receive(CallbackType);
      return;
    } catch (const EAbort&) {
      // An abort chosen in the time-out hook is reported as a lost connection and gets no resend.
      RaiseCommLost();
    } catch (...) {
      // The first failure of any other kind leads to one reconnect and one resend, the second goes
      // to the caller.
      if (resent) throw;
    }
    // Outside the try block, so a failed reconnect reaches the caller directly. The finished frame
    // is still in the send buffer for the next Send.
    HandleReconnect();
  }
}

}  // namespace corvane
