// TRemoteClient: the seam between a remote session and its wire protocol.
//
// A remote TDataSession does no file work: each operation of the session,
// its directories, cursors and statements becomes one request frame to a
// database server. The session forwards its request services to a client
// object made by the installed TRemoteClientFactory (engine/remote installs
// its protocol client, the way the directory layer installs its directory
// class); cursors and statements reach the client only through the session.
//
// The settings a client reads (TRemoteSettings) belong to the session; the
// connection state, frame buffers and headers belong to the client.
//
// Threads: a client is used inside its session's request lock
// (TDataSession::StartRemoteRequest ... EndRemoteRequest), so by one thread
// at a time; the callbacks run on that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/md5_digest.h"

namespace corvane {

class TDataSession;

// The 27-byte header that opens every frame, request and reply alike.
inline constexpr int32_t kFrameHeaderSize = 27;

struct TFrameHeader {
  TMD5Digest Signature;     // digest of the engine signature
  int32_t TotalSize = 0;    // header, parameter area and padding; a multiple of 8
  uint8_t Compression = 0;  // level used (units) and level wanted (tens)
  uint16_t Code = 0;        // request code, or the reply's result code
  int32_t ParamSize = 0;    // parameter (result) area as it travels
};
using TRequestHeader = TFrameHeader;
using TReplyHeader = TFrameHeader;

// Asked when no data came within the time-out; StayConnected true waits on.
using pTimeoutCallback = bool (*)(void* ClientData, bool& StayConnected);
// Progress of sending or receiving one frame.
using pSendReceiveCallback = bool (*)(void* ClientData, int32_t NumBytes, uint16_t PercentDone);
// Asked before reconnecting a lost connection; Continue false stops, and
// StopAsking true stops every later request without asking.
using pReconnectCallback = bool (*)(void* ClientData, bool& Continue, bool& StopAsking);

// Asked for login credentials; both may be edited. False gives up.
using pLoginCallback = bool (*)(void* ClientData, std::string& UserName, std::string& Password);

enum TTraceEventType : uint8_t { teConnect = 0, teReconnect, teDisconnect, teRequest, teReply };

// What the trace hook gets at connect, reconnect and disconnect (the common
// fields), after a request was sent (plus the request fields) and after a
// reply was received (plus the reply fields). Texts hold at most 255
// characters. Never holds a password.
struct TDataTraceRecord {
  double DateTime = 0;  // local time of the event
  TTraceEventType EventType = teConnect;
  uint32_t ElapsedTime = 0;  // milliseconds
  bool RemoteEncryption = false;
  uint8_t RemoteCompression = 0;
  std::string RemoteHost;
  std::string RemoteAddress;
  int32_t RemotePort = 0;
  std::string RemoteService;
  std::string RemoteUser;
  uint16_t RemoteRequestID = 0;
  std::string RemoteRequestName;
  int32_t RemoteRequestSize = 0;
  uint16_t RemoteReplyResultID = 0;
  std::string RemoteReplyResultName;
  int32_t RemoteReplySize = 0;
};
using pTraceCallback = bool (*)(void* ClientData, const TDataTraceRecord& TraceRecord);

template <class TCallback>
struct TRemoteHook {
  void* ClientData = nullptr;
  TCallback Callback = nullptr;
};

inline constexpr const char* kDefaultEncryptPassword = "vuzizavezud";
inline constexpr uint16_t kDefaultRemoteTimeOut = 300;  // seconds
inline constexpr int32_t kDefaultRemotePort = 12005;
inline constexpr uint16_t kDefaultPingInterval = 60;  // seconds
// The client engine version every handshake announces (4.44).
inline constexpr int64_t kClientEngineVersion = 44400;

struct TRemoteSettings {
  bool IsEncrypted = false;
  std::string EncryptPassword = kDefaultEncryptPassword;
  uint8_t Compression = 0;  // wanted zlib level 0..9
  uint32_t TimeOutMilliseconds = kDefaultRemoteTimeOut * 1000u;
  std::string Host;
  std::string Address = "127.0.0.1";
  int32_t Port = kDefaultRemotePort;
  std::string Service;
  TRemoteHook<pTimeoutCallback> Timeout;
  TRemoteHook<pSendReceiveCallback> SendProgress;
  TRemoteHook<pSendReceiveCallback> ReceiveProgress;
  TRemoteHook<pReconnectCallback> Reconnect;
  // Login credentials; the password travels only inside the enciphered
  // login block.
  std::string UserName;
  std::string Password;
  bool Tracing = false;
  bool Ping = false;
  uint32_t PingIntervalMilliseconds = kDefaultPingInterval * 1000u;
  TRemoteHook<pLoginCallback> Login;
  TRemoteHook<pTraceCallback> Trace;
};

class TRemoteClient {
 public:
  virtual ~TRemoteClient() = default;

  // --- Connection ---
  virtual bool Connected() const = 0;
  // Opens the socket and keys the cipher with MD5 of EncryptPassword;
  // nothing when connected. Failure: disconnected, 11280.
  virtual void Connect() = 0;
  // Opens the socket again; nothing when connected. Failure: 11280.
  virtual void Reconnect() = 0;
  // Closes the socket; never raises.
  virtual void Disconnect() noexcept = 0;
  // Nothing when connected; else HandleReconnect (interactive) or Reconnect.
  virtual void CheckForConnection(bool Interactive) = 0;
  // Asks the reconnect hook (a refusal is a silent abort), then reconnects.
  virtual void HandleReconnect() = 0;
  // Fixed point with four decimals (40900 is 4.09), set at connect.
  virtual int64_t RemoteEngineVersion() const = 0;
  virtual uint32_t RemoteEngineBuildNumber() const = 0;
  virtual void SetRemoteEngineVersion(int64_t Version, uint32_t BuildNumber) = 0;
  // The server's handle and unique identifier of this session, from the
  // connect reply (the identifier from servers of 4.38 on).
  virtual int32_t RemoteID() const = 0;
  virtual const std::string& RemoteUniqueID() const = 0;

  // --- Login and keep-alive ---
  // Logs in with the kept credentials, else those the login hook gives; at
  // most three tries. Refused: disconnected, 11287; the hook gives up:
  // disconnected, silent abort. Success starts the keep-alive.
  virtual void Login() = 0;
  // Stops the keep-alive, sends the logout without awaiting a reply and
  // disconnects; nothing when not logged in. Never raises.
  virtual void Logout() noexcept = 0;
  virtual bool LoggedIn() const = 0;
  // Sends the session's six settings to the server.
  virtual void SetSessionParams() = 0;
  // Ping or its interval changed: starts, re-arms or stops the keep-alive.
  virtual void PingSettingsChanged() = 0;
  // A keep-alive ping is due or being sent.
  virtual bool Pinging() const = 0;

  // --- The request frame ---
  virtual void SetRequestCode(uint16_t Code) = 0;
  virtual uint16_t GetRequestCode() const = 0;
  virtual void BeginPack() = 0;
  // Appends a 32-bit length and then Size bytes.
  virtual void Pack(const void* Buffer, int32_t Size) = 0;
  virtual void PackString(const std::string& Text) = 0;
  // Completes the frame: header, compression, encryption.
  virtual void EndPack() = 0;
  // A failed send disconnects and raises 11276.
  virtual void Send() = 0;
  // Receives the reply, serving password and procedure-progress callbacks;
  // a callback of any other type returns with its type in CallbackType.
  virtual void Receive(uint16_t& CallbackType) = 0;
  // Send and Receive, with one reconnect and resend after a failure.
  virtual void SendReceive(uint16_t& CallbackType) = 0;
  // Answers the callback being served (request 780) with one 1-byte value
  // per answer, in order; the request being served stays ready for a
  // resend.
  virtual void SendCallbackResponse(const std::vector<uint8_t>& Answers) = 0;

  // --- The reply ---
  virtual uint16_t GetResultCode() const = 0;
  // The next value into Buffer. A value ending beyond the reply, or whose
  // length is not Width, raises 15002.
  virtual int32_t Unpack(void* Buffer, int32_t Width) = 0;
  virtual int32_t UnpackString(std::string& Text) = 0;
  virtual int32_t SkipUnpack() = 0;
  virtual int32_t RemainingReplySize() const = 0;
  // Raises the server's error when the result code is not 0.
  virtual void CheckForException() = 0;

  // --- Buffers and headers ---
  virtual const uint8_t* GetSendBuffer() const = 0;
  virtual int32_t SendBufferSize() const = 0;
  virtual const uint8_t* GetReceiveBuffer() const = 0;
  virtual int32_t ReceiveBufferSize() const = 0;
  virtual const TRequestHeader& LastRequestHeader() const = 0;
  virtual const TReplyHeader& ReplyHeader() const = 0;
  // End of a request: both buffers are cut back. Never raises.
  virtual void EndRequest() noexcept = 0;
};

using TRemoteClientFactory = std::unique_ptr<TRemoteClient> (*)(TDataSession& Session);

// The kinds of the callback frames a peer sends while it serves a request
// (the first value of a frame whose result code is 11284). The session
// serves 0 and 7 itself; directories 4 and 5; cursors 1, 2, 4, 5, 6 and 8;
// statements 2 to 6.
enum TRemoteCallbackType : uint16_t {
  rcPassword = 0,
  rcFilter = 1,
  rcProgress = 2,
  rcAbortProgress = 3,
  rcSteppedProgress = 4,
  rcLog = 5,
  rcDataLost = 6,
  rcProcedureProgress = 7,
  rcCacheError = 8,
};

// Serves a callback that waits for an answer: Serve reads the frame and
// returns the answer, which is sent (request 780); when Serve raises,
// Default is sent before the error passes on, so that the peer never waits.
template <class F>
void AnswerCallback(TRemoteClient& Client, const std::vector<uint8_t>& Default, F&& Serve) {
  std::vector<uint8_t> answer;
  try {
    answer = Serve();
  } catch (...) {
    Client.SendCallbackResponse(Default);
    throw;
  }
  Client.SendCallbackResponse(answer);
}

// The next value of a reply at its width; another width raises 15002.
uint8_t UnpackByte(TRemoteClient& Client);
inline bool UnpackFlag(TRemoteClient& Client) { return UnpackByte(Client) != 0; }
uint16_t UnpackInt16(TRemoteClient& Client);
uint32_t UnpackInt32(TRemoteClient& Client);
std::string UnpackText(TRemoteClient& Client);
// A percentage of a progress callback, sent in 2 or in 4 bytes.
uint16_t UnpackPercent(TRemoteClient& Client);

// A data-lost callback: the cause (4 bytes), the context, Continue and
// StopAsking; Serve(Cause, Context, Continue, StopAsking) may change the
// two flags, which are the answer. Unread or unserved: stop, ask no more.
template <class F>
void AnswerDataLost(TRemoteClient& Client, F&& Serve) {
  AnswerCallback(Client, {0, 1}, [&] {
    const uint32_t cause = UnpackInt32(Client);
    const std::string context = UnpackText(Client);
    bool go_on = UnpackFlag(Client);
    bool stop_asking = UnpackFlag(Client);
    Serve(cause, context, go_on, stop_asking);
    return std::vector<uint8_t>{uint8_t(go_on), uint8_t(stop_asking)};
  });
}

}  // namespace corvane
