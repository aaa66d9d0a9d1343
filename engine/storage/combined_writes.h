// TCombinedWrites: the images of a commit written with few transfers.
//
// A commit hands its images in order (TCommitJournal::Apply), often many
// small ones a few bytes apart (every tenth record of a table). Images of
// one file that follow each other in ascending order with at most
// MaxGap() bytes between them are joined: the span they cover is read from
// the file once, the images are laid over it and it is written back in one
// transfer. The bytes between the images are written back as they were
// read, so that the file ends up as if each image had been written alone.
// That is only sound while the caller holds what shuts out every other
// writer of the file (the table's write range, or an exclusive open), as
// the commit and the replay of a journal do.
//
// Threads: used by one flush at a time under its table's serialisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class TEngineFile;

class TCombinedWrites {
 public:
  static constexpr int64_t kDefaultMaxGap = 4096;
  static constexpr int64_t kDefaultMaxSpan = int64_t(1) << 20;

  explicit TCombinedWrites(int64_t max_gap = kDefaultMaxGap, int64_t max_span = kDefaultMaxSpan)
      : FMaxGap(max_gap), FMaxSpan(max_span) {}
  // Flush() must have been called (after an error the held images are
  // simply dropped).
  ~TCombinedWrites() = default;
  TCombinedWrites(const TCombinedWrites&) = delete;
  TCombinedWrites& operator=(const TCombinedWrites&) = delete;

  int64_t MaxGap() const { return FMaxGap; }

  // Writes size bytes at position of file, now or joined with the next
  // images; the bytes are copied. Raises what the file's ReadAt and
  // WriteAt raise.
  void Write(TEngineFile& file, int64_t position, const uint8_t* bytes, int32_t size);
  // Writes what is held.
  void Flush();
  // The transfers made to the files (tests).
  int32_t Transfers() const { return FTransfers; }

 private:
  struct TPiece {
    int64_t Position;
    int32_t Size;
    size_t At;  // in FImages
  };

  const int64_t FMaxGap;
  const int64_t FMaxSpan;
  TEngineFile* FFile = nullptr;
  std::vector<TPiece> FPieces;
  std::vector<uint8_t> FImages;
  // The span being joined; not cleared when made, as the read and the fill
  // after it cover every byte.
  std::unique_ptr<uint8_t[]> FSpan;
  size_t FSpanCapacity = 0;
  int32_t FTransfers = 0;
};

}  // namespace corvane
