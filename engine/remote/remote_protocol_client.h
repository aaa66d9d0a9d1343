// TRemoteProtocolClient: the client side of the remote protocol, the object
// a remote TDataSession forwards its request services to.
//
// It packs a request's values into a frame (each a 32-bit length and its
// bytes), compresses and enciphers the frame as the session's settings say,
// sends it in pieces of at most 64 KiB with progress, receives the reply
// (serving password and procedure-progress callbacks in between), inflates
// and unpacks it, and turns an error reply into the server's engine error.
//
// Sound where the peer's bytes cannot be trusted: a received total size below
// 27, not a multiple of 8 or above kMaxFrameSize fails the receive before
// anything is allocated, inflated replies are capped the same way, a value
// is unpacked only into a destination of its exact width, and a time-out in
// the middle of a frame fails the receive (the framing would be lost).
//
// Connecting runs the connect handshake (version and client identity, its
// frames never enciphered); reconnecting runs the reconnect handshake, which
// keeps the interrupted frame for its resend. Login sends the credentials in
// a block enciphered with the session cipher; after it the keep-alive pings
// an idle server from a thread of its own.
//
// Threads: used only inside the session's request lock; the keep-alive
// thread takes that lock for every ping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/remote/data_socket.h"
#include "engine/remote/remote_frame.h"
#include "engine/storage/remote_client.h"

namespace corvane {

class TDataEngine;
class TDataSession;
class TKeepAlive;

class TRemoteProtocolClient : public TRemoteClient {
 public:
  explicit TRemoteProtocolClient(TDataSession& Session);
  ~TRemoteProtocolClient() override;

  // --- Connection ---
  bool Connected() const override { return FSocket && FSocket->Connected(); }
  void Connect() override;
  void Reconnect() override;
  void Disconnect() noexcept override;
  void CheckForConnection(bool Interactive) override;
  void HandleReconnect() override;
  int64_t RemoteEngineVersion() const override { return FRemoteEngineVersion; }
  uint32_t RemoteEngineBuildNumber() const override { return FRemoteEngineBuildNumber; }
  void SetRemoteEngineVersion(int64_t Version, uint32_t BuildNumber) override;
  bool ReconnectStopAsking() const { return FReconnectStopAsking; }
  int32_t RemoteID() const override { return FRemoteID; }
  const std::string& RemoteUniqueID() const override { return FRemoteUniqueID; }

  // --- Login and keep-alive ---
  void Login() override;
  void Logout() noexcept override;
  bool LoggedIn() const override { return FLoggedIn; }
  void SetSessionParams() override;
  void PingSettingsChanged() override;
  bool Pinging() const override;
  // The running keep-alive thread's id; a default id when none runs.
  std::thread::id PingThreadID() const;

  // --- The request frame ---
  void SetRequestCode(uint16_t Code) override { FRequestHeader.Code = Code; }
  uint16_t GetRequestCode() const override { return FRequestHeader.Code; }
  void BeginPack() override;
  void Pack(const void* Buffer, int32_t Size) override;
  void PackString(const std::string& Text) override;
  void EndPack() override;
  void Send() override;
  void Receive(uint16_t& CallbackType) override;
  void SendReceive(uint16_t& CallbackType) override;
  void SendCallbackResponse(const std::vector<uint8_t>& Answers) override;

  // --- The reply ---
  uint16_t GetResultCode() const override { return FReplyHeader.Code; }
  int32_t Unpack(void* Buffer, int32_t Width) override;
  int32_t UnpackString(std::string& Text) override;
  int32_t SkipUnpack() override;
  int32_t RemainingReplySize() const override { return FReplyHeader.TotalSize - FUnpackPos; }
  void CheckForException() override;

  // --- Buffers and headers ---
  const uint8_t* GetSendBuffer() const override { return FSendBuffer.Data(); }
  int32_t SendBufferSize() const override { return FSendBuffer.Size(); }
  const uint8_t* GetReceiveBuffer() const override { return FReceiveBuffer.Data(); }
  int32_t ReceiveBufferSize() const override { return FReceiveBuffer.Size(); }
  const TRequestHeader& LastRequestHeader() const override { return FLastRequestHeader; }
  const TReplyHeader& ReplyHeader() const override { return FReplyHeader; }
  void EndRequest() noexcept override;

 private:
  enum TReceiveResult { rrTimeOut = 0, rrReceived = 1, rrFailed = 2 };

  const TRemoteSettings& Settings() const;
  void OpenSocket();
  void KeyCipher();
  void FreeCipher() noexcept;
  [[noreturn]] void RaiseCommLost();
  // Disconnects and raises Code with the remote location (and UserName).
  [[noreturn]] void FailConnection(uint16_t Code, const std::string& UserName = "");

  // The handshakes; their frames travel plain.
  void SendConnectParams();
  void SendReconnectParams();
  void ExchangeHandshake();
  // Computer name (at most 15 characters) and process id.
  static std::string ClientText();
  // The kept credentials when both are set, else the login hook's.
  bool AskForLogin();

  void StartPinging();
  void StopPinging() noexcept;
  // Runs on the keep-alive thread; never raises.
  void SendPing() noexcept;
  // The progress hook, silenced while a ping is sent.
  TRemoteHook<pSendReceiveCallback> ProgressHook(const TRemoteHook<pSendReceiveCallback>& Hook) const;

  // A trace record of the event; a request or reply one describes the
  // frame just sent or received.
  void Trace(TTraceEventType Type, uint32_t Elapsed);
  void DoTrace(TDataTraceRecord& Record);

  bool SendFrame();
  TReceiveResult ReceiveFrame();
  // Reads Count bytes, waiting for each piece; false when they do not come.
  bool ReceiveExact(uint8_t* Buffer, int32_t Count);
  void BeginUnpack();
  // The length of the next value, checked against the reply's end.
  int32_t NextValueLength();

  // Keeps the frame being built or sent aside while another one is
  // exchanged (a handshake or a callback answer) and puts it back, with
  // its headers, on every path.
  class TKeptFrame {
   public:
    explicit TKeptFrame(TRemoteProtocolClient& Client);
    ~TKeptFrame();
    TKeptFrame(const TKeptFrame&) = delete;
    TKeptFrame& operator=(const TKeptFrame&) = delete;

   private:
    TRemoteProtocolClient& FClient;
    TFrameBuffer FBuffer;
    TRequestHeader FHeader;
    TRequestHeader FLastHeader;
    int32_t FPackPos;
  };

  TDataSession& FSession;
  TDataEngine& FDataEngine;
  std::unique_ptr<TDataSocket> FSocket;

  bool FReconnectStopAsking = false;
  bool FInitializingConnection = false;  // handshake frames travel plain
  bool FLoggedIn = false;
  bool FSendingPing = false;  // set by the keep-alive thread inside the lock
  std::unique_ptr<TKeepAlive> FKeepAlive;
  int32_t FRemoteID = 0;
  std::string FRemoteUniqueID;
  int64_t FRemoteEngineVersion = 0;
  uint32_t FRemoteEngineBuildNumber = 0;

  TMD5Digest FEncryptDigest;
  void* FEncryptData = nullptr;
  int32_t FEncryptDataSize = 0;

  int32_t FPackPos = kFrameHeaderSize;
  TRequestHeader FRequestHeader;
  TRequestHeader FLastRequestHeader;
  TFrameBuffer FSendBuffer;

  int32_t FUnpackPos = 0;
  TReplyHeader FReplyHeader;
  TFrameBuffer FReceiveBuffer;
  uint32_t FReceiveElapsed = 0;  // milliseconds the last frame took to arrive
};

// Makes remote sessions use TRemoteProtocolClient (the session factory).
void InstallRemoteProtocolClient();

}  // namespace corvane
