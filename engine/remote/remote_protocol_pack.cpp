// Packing and unpacking of TRemoteProtocolClient: the request frame's values,
// compression and encryption, and the reply's values and errors.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/remote/remote_protocol_client.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/le_bytes.h"

namespace corvane {
namespace {

// Compress and Decompress hand their result back through an out pointer. Holding it in TMallocPtr
// frees the block with std::free even when a later step raises, as the size check in EndPack can.
struct TFree {
  void operator()(void* p) const { std::free(p); }
};
using TMallocPtr = std::unique_ptr<void, TFree>;

}  // namespace

void TRemoteProtocolClient::BeginPack() {
  // Values start behind the header, which EndPack writes last because its sizes are known only
  // then.
  FPackPos = kFrameHeaderSize;
  FSendBuffer.Reserve(kFrameHeaderSize);
  FRequestHeader.ParamSize = 0;
}

void TRemoteProtocolClient::Pack(const void* Buffer, int32_t Size) {
  // A negative size packs an empty value: a zero length and no bytes. Buffer is not read in that
  // case.
  if (Size < 0) Size = 0;
  // The end is computed in 64 bits so that a huge Size cannot wrap before the limit check. The
  // check precedes every change, so a refused value leaves the frame as it was.
  const int64_t end = int64_t(FPackPos) + 4 + Size;
  if (FrameSizeFor(end - kFrameHeaderSize) > kMaxFrameSize) RaiseError(CORVANE_COMPRESS);
  FSendBuffer.Reserve(end);
  uint8_t* p = FSendBuffer.Data() + FPackPos;
  PutLEInt32(p, Size);
  if (Size > 0) std::memcpy(p + 4, Buffer, size_t(Size));
  FPackPos = int32_t(end);
  // A 4-byte value adds 8 here, an empty one adds 4.
  FRequestHeader.ParamSize += 4 + Size;
}

void TRemoteProtocolClient::PackString(const std::string& Text) {
  Pack(Text.data(), int32_t(Text.size()));
}

// Finishes the frame in a fixed order: compress the values, pad, write the header, encipher. The
// enciphering works in place, so this runs once per frame; a resend sends the finished bytes again
// without coming back here.
void TRemoteProtocolClient::EndPack() {
  const TRemoteSettings& s = Settings();
  const uint8_t level = RequestLevel(s.Compression, FRequestHeader.ParamSize, FRemoteEngineVersion);
  FRequestHeader.Compression = CompressionByte(level, s.Compression);
  FRequestHeader.Signature = FDataEngine.SignatureDigest();
  if (level != 0) {
    void* out = nullptr;
    int32_t out_bytes = 0;
    FDataEngine.Hooks().Compress(FSendBuffer.Data() + kFrameHeaderSize, FRequestHeader.ParamSize,
                                 level, out, out_bytes);
    TMallocPtr compressed(out);
    if (FrameSizeFor(out_bytes) > kMaxFrameSize) RaiseError(CORVANE_COMPRESS);
    // The compressed form can be longer than the values it replaces, so room is reserved again.
    FSendBuffer.Reserve(kFrameHeaderSize + int64_t(out_bytes));
    if (out_bytes > 0) std::memcpy(FSendBuffer.Data() + kFrameHeaderSize, out, size_t(out_bytes));
    FRequestHeader.ParamSize = out_bytes;
  }
  const auto total = int32_t(FrameSizeFor(FRequestHeader.ParamSize));
  FSendBuffer.Reserve(total);
  uint8_t* frame = FSendBuffer.Data();
  const int32_t area_end = kFrameHeaderSize + FRequestHeader.ParamSize;
  // The padding is cleared because the reused buffer may hold bytes of an earlier frame, which
  // would otherwise go out with this one.
  std::memset(frame + area_end, 0, size_t(total - area_end));
  FRequestHeader.TotalSize = total;
  WriteFrameHeader(frame, FRequestHeader);
  FLastRequestHeader = FRequestHeader;
  if (!FInitializingConnection && s.IsEncrypted) {
    if (FEncryptData == nullptr) KeyCipher();
    // The bytes before kFrameCipherOffset stay plain: the receiver needs the signature and total
    // size before it can decipher the rest.
    FDataEngine.Encrypt(FEncryptData, frame + kFrameCipherOffset, total - kFrameCipherOffset);
  }
}

void TRemoteProtocolClient::BeginUnpack() {
  FUnpackPos = 0;
  uint8_t* frame = FReceiveBuffer.Data();
  const int32_t total = GetLEInt32(frame + kFrameTotalSizeOffset);
  if (!FInitializingConnection && Settings().IsEncrypted) {
    if (FEncryptData == nullptr) KeyCipher();
    FDataEngine.Decrypt(FEncryptData, frame + kFrameCipherOffset, total - kFrameCipherOffset);
  }
  FReplyHeader = ReadFrameHeader(frame);
  FUnpackPos = kFrameHeaderSize;
  const int32_t area = FReplyHeader.ParamSize;
  // Until the area is known to fit, nothing of the reply can be read.
  FReplyHeader.TotalSize = kFrameHeaderSize;
  // The area size was enciphered with the rest, so a wrong key can turn it into any number. It is
  // checked before anything reads by it.
  if (area < 0 || area > total - kFrameHeaderSize) RaiseError(CORVANE_UNCOMPRESS);
  if (LevelUsed(FReplyHeader.Compression) != 0) {
    void* out = nullptr;
    int32_t out_bytes = 0;
    FDataEngine.Hooks().Decompress(frame + kFrameHeaderSize, area, out, out_bytes,
                                   kMaxFrameSize - kFrameHeaderSize);
    TMallocPtr inflated(out);
    FReceiveBuffer.Reserve(kFrameHeaderSize + int64_t(out_bytes));
    // The data pointer is fetched anew because Reserve may have moved the buffer, leaving frame
    // stale.
    if (out_bytes > 0) std::memcpy(FReceiveBuffer.Data() + kFrameHeaderSize, out, size_t(out_bytes));
    FReplyHeader.ParamSize = out_bytes;
  }
  // From here TotalSize marks the end of the inflated values, without padding, and
  // RemainingReplySize counts down to it.
  FReplyHeader.TotalSize = kFrameHeaderSize + FReplyHeader.ParamSize;
}

int32_t TRemoteProtocolClient::NextValueLength() {
  if (RemainingReplySize() < 4) RaiseError(CORVANE_UNCOMPRESS);
  const int32_t length = GetLEInt32(FReceiveBuffer.Data() + FUnpackPos);
  // Subtracting on the right avoids the overflow that length + 4 could cause. With 10 bytes
  // remaining, a length of 6 passes and 7 raises. The position is not moved; the callers advance
  // it after taking the value.
  if (length < 0 || length > RemainingReplySize() - 4) RaiseError(CORVANE_UNCOMPRESS);
  return length;
}

int32_t TRemoteProtocolClient::Unpack(void* Buffer, int32_t Width) {
  const int32_t length = NextValueLength();
  if (length != Width) RaiseError(CORVANE_UNCOMPRESS);
  if (length > 0) std::memcpy(Buffer, FReceiveBuffer.Data() + FUnpackPos + 4, size_t(length));
  FUnpackPos += 4 + length;
  return length;
}

int32_t TRemoteProtocolClient::UnpackString(std::string& Text) {
  const int32_t length = NextValueLength();
  Text.assign(reinterpret_cast<const char*>(FReceiveBuffer.Data()) + FUnpackPos + 4, size_t(length));
  FUnpackPos += 4 + length;
  return length;
}

int32_t TRemoteProtocolClient::SkipUnpack() {
  const int32_t length = NextValueLength();
  FUnpackPos += 4 + length;
  return length;
}

void TRemoteProtocolClient::CheckForException() {
  const uint16_t code = GetResultCode();
  if (code == 0) return;
  TErrorContext context;
  // The values carry no names, so this order must match the order in the reply.
  for (std::string* text : {&context.UserName, &context.DatabaseName, &context.TableName,
                            &context.FieldName, &context.IndexName, &context.Message,
                            &context.ProcedureName, &context.EventName})
    UnpackString(*text);
  // An older server sends no position. Trying to read one would raise CORVANE_UNCOMPRESS in place
  // of the server's own error.
  if (FRemoteEngineVersion >= kErrorPositionVersion) {
    uint8_t value[4];
    Unpack(value, 4);
    context.Line = GetLE32(value);
    Unpack(value, 4);
    context.Column = GetLE32(value);
  }
  context.RemoteName = FSession.GetRemoteLocation();
  RaiseError(code, context);
}

}  // namespace corvane
