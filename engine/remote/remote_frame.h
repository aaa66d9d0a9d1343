// The frame layout of the remote protocol and the pieces every frame needs:
// the header at its fixed offsets, the compression byte, the size rules and
// a buffer that grows in 64 KiB steps. Pure functions; safe from any thread.
//
// Layout (all integers little-endian): 0 signature digest (16), 16 total
// size (4, signed), 20 compression (1), 21 request or result code (2),
// 23 parameter or result size (4, signed); the parameter area follows at
// 27, padded to the total size, a multiple of 8.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/remote_client.h"

namespace corvane {

inline constexpr int32_t kFrameTotalSizeOffset = 16;
inline constexpr int32_t kFrameCipherOffset = 20;  // signature and total size travel plain
inline constexpr int32_t kFramePiece = 65536;      // socket pieces and buffer steps
// A received frame larger than this is refused before anything is allocated.
inline constexpr int32_t kMaxFrameSize = 256 * 1024 * 1024;

// Servers from this version take small areas plain or at level 1.
inline constexpr int64_t kSmallAreaCompressionVersion = 41100;
// Servers from this version send line and column with an error.
inline constexpr int64_t kErrorPositionVersion = 40900;

void WriteFrameHeader(uint8_t* Frame, const TFrameHeader& Header);
TFrameHeader ReadFrameHeader(const uint8_t* Frame);

// 27 plus the area, rounded up to a multiple of 8.
int64_t FrameSizeFor(int64_t AreaSize);
// A total size a receiver accepts: at least 27, a multiple of 8, at most
// kMaxFrameSize.
bool ValidFrameSize(int32_t TotalSize);

// The level a request area of AreaSize bytes is compressed with.
uint8_t RequestLevel(uint8_t Compression, int32_t AreaSize, int64_t ServerVersion);
// The compression byte for a frame compressed at Level when Compression is
// wanted: the level alone when they agree, else Level + 10 x Compression.
uint8_t CompressionByte(uint8_t Level, uint8_t Compression);
// The level a frame's compression byte says was used.
uint8_t LevelUsed(uint8_t CompressionByte);

// Bytes of one frame. Grows in kFramePiece steps, the new part zeroed;
// Shrink cuts it back to one step and gives the rest back.
class TFrameBuffer {
 public:
  TFrameBuffer() : FBytes(kFramePiece, 0) {}
  // REQUIRES: 0 <= Size.
  void Reserve(int64_t Size);
  void Shrink();
  uint8_t* Data() { return FBytes.data(); }
  const uint8_t* Data() const { return FBytes.data(); }
  int32_t Size() const { return int32_t(FBytes.size()); }

 private:
  std::vector<uint8_t> FBytes;
};

// Reports transfer progress: (0, 0) first, then whenever the percentage
// grew by at least Step, then (Total, 100) once at the end.
class TTransferProgress {
 public:
  TTransferProgress(const TRemoteHook<pSendReceiveCallback>& Hook, uint16_t Step);
  void Start();
  // Done bytes of Total; the last piece is left to Finish.
  void Update(int64_t Done, int64_t Total);
  void Finish(int64_t Total);

 private:
  void Report(int64_t Bytes, uint16_t Percent);
  TRemoteHook<pSendReceiveCallback> FHook;
  uint16_t FStep;
  uint16_t FLast = 0;
};

}  // namespace corvane
