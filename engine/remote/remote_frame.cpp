/*
 * Packs and unpacks frame headers, applies the size and compression rules, and provides the frame
 * buffer and progress reporter. RequestLevel chooses a level, CompressionByte joins it with the
 * wanted one in a single byte, and LevelUsed gets it back. Buffer and reporter keep their state
 * per object; the free functions keep none.
 */
#include "engine/remote/remote_frame.h"

#include <new>

#include "engine/storage/le_bytes.h"

namespace corvane {

// Frame needs room for 27 bytes, and the offsets must stay the same as in ReadFrameHeader.
void WriteFrameHeader(uint8_t* Frame, const TFrameHeader& Header) {
  MD5DigestToBytes(Header.Signature, Frame);
  PutLEInt32(Frame + 16, Header.TotalSize);
  PutU8(Frame + 20, Header.Compression);
  PutLE16(Frame + 21, Header.Code);
  PutLEInt32(Frame + 23, Header.ParamSize);
}

TFrameHeader ReadFrameHeader(const uint8_t* Frame) {
  TFrameHeader header;
  header.Signature = MD5DigestFromBytes(Frame);
  header.TotalSize = GetLEInt32(Frame + 16);
  header.Compression = GetU8(Frame + 20);
  header.Code = GetLE16(Frame + 21);
  header.ParamSize = GetLEInt32(Frame + 23);
  return header;
}

// An area of 5 bytes gives 32, one of 6 gives 40.
int64_t FrameSizeFor(int64_t AreaSize) { return (kFrameHeaderSize + AreaSize + 7) / 8 * 8; }

bool ValidFrameSize(int32_t TotalSize) {
  // The smallest size that passes is 32, as 27 is no multiple of 8.
  return TotalSize >= kFrameHeaderSize && TotalSize % 8 == 0 && TotalSize <= kMaxFrameSize;
}

uint8_t RequestLevel(uint8_t Compression, int32_t AreaSize, int64_t ServerVersion) {
  if (Compression == 0 || ServerVersion < kSmallAreaCompressionVersion) return Compression;
  // For newer servers 16 bytes go plain, 17 to 1024 at level 1, and 1025 or more at the wanted
  // level.
  if (AreaSize <= 16) return 0;
  if (AreaSize <= 1024) return 1;
  return Compression;
}

uint8_t CompressionByte(uint8_t Level, uint8_t Compression) {
  // Level 1 with 6 wanted gives 61, level 0 gives 60, and level 6 gives plain 6.
  return Level == Compression ? Level : uint8_t(Level + 10 * Compression);
}

uint8_t LevelUsed(uint8_t CompressionByte) {
  return CompressionByte < 10 ? CompressionByte : uint8_t(CompressionByte % 10);
}

void TFrameBuffer::Reserve(int64_t Size) {
  if (Size <= int64_t(FBytes.size())) return;
  const int64_t steps = (Size + kFramePiece - 1) / kFramePiece;
  // Size() returns an int32_t, so at most 32767 steps fit.
  if (steps * kFramePiece > INT32_MAX) throw std::bad_alloc();
  FBytes.resize(size_t(steps * kFramePiece), 0);
}

void TFrameBuffer::Shrink() {
  if (FBytes.size() == size_t(kFramePiece)) return;
  // Swapped rather than resized, because a smaller resize would keep the memory. The old bytes are
  // lost.
  std::vector<uint8_t> fresh(kFramePiece, 0);
  FBytes.swap(fresh);
}

TTransferProgress::TTransferProgress(const TRemoteHook<pSendReceiveCallback>& Hook, uint16_t Step)
    : FHook(Hook), FStep(Step) {}

void TTransferProgress::Start() {
  FLast = 0;
  Report(0, 0);
}

void TTransferProgress::Update(int64_t Done, int64_t Total) {
  // Also keeps a zero Total out of the division below.
  if (Total <= 0 || Done >= Total) return;
  const auto percent = uint16_t(Done * 100 / Total);
  // With a Step of 10, a report at 13 percent makes 23 the next one due.
  if (percent >= FLast + FStep) {
    FLast = percent;
    Report(Done, percent);
  }
}

void TTransferProgress::Finish(int64_t Total) { Report(Total, 100); }

void TTransferProgress::Report(int64_t Bytes, uint16_t Percent) {
  if (FHook.Callback) FHook.Callback(FHook.ClientData, int32_t(Bytes), Percent);
}

}  // namespace corvane
