#include "engine/storage/combined_writes.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/engine_file.h"

namespace corvane {

void TCombinedWrites::Write(TEngineFile& file, int64_t position, const uint8_t* bytes, int32_t size) {
  if (size <= 0) return;
  if (!FPieces.empty()) {
    const TPiece& last = FPieces.back();
    const int64_t end = last.Position + last.Size;
    const bool joins = &file == FFile && position >= end && position - end <= FMaxGap &&
                       position + size - FPieces.front().Position <= FMaxSpan;
    if (!joins) Flush();
  }
  if (FPieces.empty() && int64_t(size) >= FMaxSpan) {
    // Nothing to join it with: written from the caller's bytes.
    file.WriteAt(position, bytes, size);
    ++FTransfers;
    return;
  }
  FFile = &file;
  FPieces.push_back({position, size, FImages.size()});
  FImages.insert(FImages.end(), bytes, bytes + size);
}

void TCombinedWrites::Flush() {
  if (FPieces.empty()) return;
  struct TClear {
    TCombinedWrites& W;
    ~TClear() {
      W.FPieces.clear();
      W.FImages.clear();
    }
  } clear{*this};
  TEngineFile& file = *FFile;
  if (FPieces.size() == 1) {
    file.WriteAt(FPieces[0].Position, FImages.data(), FPieces[0].Size);
    ++FTransfers;
    return;
  }
  const int64_t start = FPieces.front().Position;
  const int64_t end = FPieces.back().Position + FPieces.back().Size;
  const size_t size = size_t(end - start);
  if (size > FSpanCapacity) {
    FSpan.reset(new uint8_t[size]);
    FSpanCapacity = size;
  }
  uint8_t* const span = FSpan.get();
  // Past the end of the file the span reads short: those bytes are zero,
  // as the file would be there after the images alone were written.
  int32_t read = file.ReadAt(start, span, int32_t(size), true);
  if (read < 0) read = file.ReadAt(start, span, int32_t(size));  // raises the read error
  read = std::clamp<int32_t>(read, 0, int32_t(size));
  std::memset(span + read, 0, size - size_t(read));
  ++FTransfers;
  for (const TPiece& p : FPieces)
    std::memcpy(span + (p.Position - start), FImages.data() + p.At, size_t(p.Size));
  file.WriteAt(start, span, int32_t(size));
  ++FTransfers;
}

}  // namespace corvane
