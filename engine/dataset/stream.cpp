/*
 * Implements the copying helpers of TStream on top of its virtual Read, Write, Seek and Size, and
 * a memory stream that keeps its bytes in a string with one position for reading and writing.
 */
#include "engine/dataset/stream.h"

#include <algorithm>
#include <cstring>

namespace corvane {

std::string TStream::ReadRest() {
  std::string out;
  char buf[4096];
  for (size_t n; (n = Read(buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

void TStream::CopyFrom(TStream& Source, int64_t Count) {
  // Only a Count of 0 rewinds Source; another Count starts at its current position.
  if (Count == 0) {
    Source.Seek(0, soBeginning);
    Count = Source.Size();
  }
  char buf[4096];
  while (Count > 0) {
    // A Count of 10000 is copied as 4096, 4096 and 1808 bytes.
    const size_t n = Source.Read(buf, size_t(std::min<int64_t>(Count, sizeof buf)));
    if (n == 0) break;
    Write(buf, n);
    Count -= int64_t(n);
  }
}

size_t TMemoryStream::Read(void* Buffer, size_t Count) {
  // Seek may leave the position beyond the end, where the subtraction would wrap.
  const size_t n = FPosition >= FData.size() ? 0 : std::min(Count, FData.size() - FPosition);
  if (n) std::memcpy(Buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

size_t TMemoryStream::Write(const void* Buffer, size_t Count) {
  if (FPosition + Count > FData.size()) FData.resize(FPosition + Count);
  if (Count) std::memcpy(FData.data() + FPosition, Buffer, Count);
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? int64_t(FPosition) : Size();
  FPosition = size_t(std::max<int64_t>(0, base + Offset));
  return int64_t(FPosition);
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(size_t(std::max<int64_t>(0, NewSize)));
  FPosition = std::min(FPosition, FData.size());
}

}  // namespace corvane
