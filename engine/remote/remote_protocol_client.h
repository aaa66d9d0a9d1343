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
// Threads: used only inside the session's request lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/remote/data_socket.h"
#include "engine/remote/remote_frame.h"
#include "engine/storage/remote_client.h"

namespace corvane {

class TDataEngine;
class TDataSession;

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

  bool SendFrame();
  TReceiveResult ReceiveFrame();
  // Reads Count bytes, waiting for each piece; false when they do not come.
  bool ReceiveExact(uint8_t* Buffer, int32_t Count);
  void BeginUnpack();
  // The length of the next value, checked against the reply's end.
  int32_t NextValueLength();
  // Answers a password or procedure-progress callback (request 780).
  void SendCallbackResponse(uint8_t Answer);

  TDataSession& FSession;
  TDataEngine& FDataEngine;
  std::unique_ptr<TDataSocket> FSocket;

  bool FReconnectStopAsking = false;
  bool FInitializingConnection = false;  // handshake frames travel plain
  int32_t FRemoteID = 0;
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
};

// Makes remote sessions use TRemoteProtocolClient (the session factory).
void InstallRemoteProtocolClient();

}  // namespace corvane
