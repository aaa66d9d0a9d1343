/*
 * Copies file contents between handles in chunks, either raw or as a compressed image: a 16-byte
 * digest, a level byte, then blocks that each carry a 4-byte length. CopyOut writes either form
 * and CopyIn recognises which one it reads; the public functions open handles where needed, take
 * both file sections and call one of the two. Read and write failures return negated error codes
 * and success returns 0, while damaged images and bad levels go through RaiseError.
 */
#include "engine/storage/file_copy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/storage/base_file.h"
#include "engine/storage/critical_section.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/engine_hooks.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/file_registry.h"

namespace corvane {

namespace {

constexpr int32_t kReadFailed = -int32_t(CORVANE_READERR);
constexpr int32_t kWriteFailed = -int32_t(CORVANE_WRITEERR);
constexpr int64_t kWholeFile = -1;

// The buffers handed back by the compression hooks are released with std::free, not delete, on
// each way out of the block loops.
struct TFreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using TMallocBuffer = std::unique_ptr<uint8_t, TFreeDeleter>;

class TProgressReporter {
 public:
  TProgressReporter(const TCopyProgress& progress, const std::string& name)
      : FProgress(progress), FName(name) {}
  void Start() { Report(0); }
  void Update(int64_t done, int64_t total) {
    if (FProgress.CopyFileCallback == nullptr || total <= 0) return;
    // Clamping keeps the percentage within 0 to 100 even if the file grows while it is copied.
    // With 300 of 1000 bytes done, a last report of 20 and a step of 10, percent is 30 and is
    // reported. A step of 0 counts as 1, and 100 is left to Finish.
    int32_t percent = int32_t(std::clamp<int64_t>(done, 0, total) * 100 / total);
    if (percent < 100 && percent - FLast >= std::max<int32_t>(FProgress.ProgressPercent, 1))
      Report(percent);
  }
  void Finish() { Report(100); }

 private:
  void Report(int32_t percent) {
    if (FProgress.CopyFileCallback == nullptr) return;
    FLast = percent;
    FProgress.CopyFileCallback(FProgress.ClientData, FName, percent);
  }
  // Both references must outlive the reporter, which keeps no copies.
  const TCopyProgress& FProgress;
  const std::string& FName;
  int32_t FLast = 0;
};

// Where an image goes: a file handle, or nowhere when skipping.
struct TSink {
  TBaseFile* File;
  int32_t Handle;
  int32_t Put(const void* buffer, int32_t count) const {
    // The zero count must stop here: IntoTarget uses a zero-length Write to end a file at its
    // current position, so passing one on would cut the target.
    if (File == nullptr || count == 0) return 0;
    return File->Write(Handle, buffer, count) == count ? 0 : kWriteFailed;
  }
};

[[noreturn]] void RaiseDamaged() { RaiseError(CORVANE_UNCOMPRESS); }

// Reads exactly count bytes; false at an early end. -1 from the OS is a read failure.
bool ReadExactly(TBaseFile& file, int32_t handle, void* buffer, int32_t count, int32_t& result) {
  int32_t n = file.Read(handle, buffer, count);
  // result is set only on a read failure, so callers start it at 0 and test it after a false
  // return to tell a failure from an early end.
  if (n < 0) result = kReadFailed;
  return n == count;
}

uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Copies the source from offset 0 to the sink, compressed at level when not 0.
int32_t CopyOut(const TEngineHooks& hooks, TBaseFile& from, int32_t from_handle, const TSink& sink,
                uint8_t compression, const TCopyProgress& progress) {
  if (compression > 9) RaiseError(CORVANE_COMPRESS);
  TProgressReporter reporter(progress, from.FileName());
  int64_t total = from.CurrentSize();
  from.Seek(from_handle, 0, kSeekFromStart);
  if (compression > 0) {
    uint8_t prologue[17];
    std::memcpy(prologue, kCompressedCopyDigest.data(), 16);
    prologue[16] = compression;
    if (int32_t r = sink.Put(prologue, 17); r != 0) return r;
  }
  reporter.Start();
  std::vector<uint8_t> buffer(kCopyChunkSize);
  int64_t done = 0;
  for (;;) {
    int32_t n = from.Read(from_handle, buffer.data(), kCopyChunkSize);
    if (n < 0) return kReadFailed;
    // An empty source produces no block, leaving just the 17-byte prologue when compressing;
    // CopyIn turns that back into an empty file.
    if (n > 0) {
      if (compression > 0) {
        void* packed = nullptr;
        int32_t packed_bytes = 0;
        hooks.Compress(buffer.data(), n, compression, packed, packed_bytes);
        TMallocBuffer owned(static_cast<uint8_t*>(packed));
        // The length is stored low byte first, as GetLE32 expects: 300 becomes 2C 01 00 00.
        uint8_t length[4] = {uint8_t(packed_bytes), uint8_t(packed_bytes >> 8),
                             uint8_t(packed_bytes >> 16), uint8_t(packed_bytes >> 24)};
        if (int32_t r = sink.Put(length, 4); r != 0) return r;
        if (int32_t r = sink.Put(owned.get(), packed_bytes); r != 0) return r;
      } else if (int32_t r = sink.Put(buffer.data(), n); r != 0) {
        return r;
      }
      done += n;
      reporter.Update(done, total);
    }
    // A short read marks the end. When the size is an exact multiple of the chunk, one more read
    // returns 0 and ends the loop here.
    if (n < kCopyChunkSize) break;
  }
  reporter.Finish();
  return 0;
}

// Reads one image at the source's position into the sink: the rest of the
// file (total_bytes kWholeFile) or total_bytes uncompressed bytes.
int32_t CopyIn(const TEngineHooks& hooks, TBaseFile& from, int32_t from_handle, const TSink& sink,
               int64_t total_bytes, const TCopyProgress& progress, const std::string& name) {
  TProgressReporter reporter(progress, name);
  bool whole_file = total_bytes == kWholeFile;
  int64_t start = from.Seek(from_handle, 0, kSeekFromCurrent);
  int64_t total = total_bytes;
  if (whole_file) {
    total = from.CurrentSize() - start;
    // Reading must resume at start whatever CurrentSize did to the position.
    from.Seek(from_handle, start, kSeekFromStart);
  }
  int32_t result = 0;
  uint8_t marker[16];
  int32_t got = from.Read(from_handle, marker, 16);
  if (got < 0) return kReadFailed;
  // A source with fewer than 16 bytes left cannot hold the digest and is taken as raw.
  bool compressed = got == 16 && std::memcmp(marker, kCompressedCopyDigest.data(), 16) == 0;
  reporter.Start();
  int64_t done = 0;
  if (compressed) {
    uint8_t level;
    if (!ReadExactly(from, from_handle, &level, 1, result)) {
      if (result != 0) return result;
      RaiseDamaged();
    }
    if (level < 1 || level > 9) RaiseDamaged();
    // Counts the image bytes read, beginning with the digest and level. A whole-file copy does not
    // know its uncompressed size, so its progress compares this with the file size: after one
    // block of 300 packed bytes it is 17 + 4 + 300 = 321.
    int64_t consumed = 17;
    std::vector<uint8_t> packed(kMaxCompressedChunkSize);
    while (whole_file || done < total_bytes) {
      uint8_t length_bytes[4];
      int32_t n = from.Read(from_handle, length_bytes, 4);
      if (n < 0) return kReadFailed;
      // End of file between blocks, or a zero length, ends a whole-file image normally. A sized
      // image still owes bytes at this point, so both count as damage there.
      if (whole_file && n == 0) break;
      if (n != 4) RaiseDamaged();
      uint32_t length = GetLE32(length_bytes);
      if (whole_file && length == 0) break;
      // The length must be checked before it is used, because packed has a fixed size. Comparing
      // as unsigned also refuses values that would turn negative in the int32_t casts below.
      if (length == 0 || length > uint32_t(kMaxCompressedChunkSize)) RaiseDamaged();
      if (!ReadExactly(from, from_handle, packed.data(), int32_t(length), result)) {
        if (result != 0) return result;
        RaiseDamaged();
      }
      // A sized image may be followed by other data, so the last block is limited to what is still
      // owed: with total_bytes 1000 and done 900, at most 100 bytes, given a chunk size no smaller
      // than that.
      int32_t limit = whole_file ? kCopyChunkSize
                                 : int32_t(std::min<int64_t>(kCopyChunkSize, total_bytes - done));
      void* plain = nullptr;
      int32_t plain_bytes = 0;
      hooks.Decompress(packed.data(), int32_t(length), plain, plain_bytes, limit);
      TMallocBuffer owned(static_cast<uint8_t*>(plain));
      // CopyOut never writes an empty block, and one would leave done unchanged in a loop that
      // waits for it to grow.
      if (plain_bytes == 0) RaiseDamaged();
      if (int32_t r = sink.Put(owned.get(), plain_bytes); r != 0) return r;
      consumed += 4 + length;
      done += plain_bytes;
      reporter.Update(whole_file ? consumed : done, total);
    }
  } else {
    // The bytes read as a possible digest are ordinary data in a raw image, so they are read again
    // from start.
    from.Seek(from_handle, start, kSeekFromStart);
    std::vector<uint8_t> buffer(kCopyChunkSize);
    while (whole_file || done < total_bytes) {
      int32_t want = whole_file ? kCopyChunkSize
                                : int32_t(std::min<int64_t>(kCopyChunkSize, total_bytes - done));
      int32_t n = from.Read(from_handle, buffer.data(), want);
      if (n < 0) return kReadFailed;
      // Without this test a sized raw copy would loop forever at end of file, as done would stop
      // growing.
      if (!whole_file && n == 0) return kReadFailed;  // the image ends early
      if (int32_t r = sink.Put(buffer.data(), n); r != 0) return r;
      done += n;
      reporter.Update(done, total);
      if (whole_file && n < want) break;
    }
  }
  reporter.Finish();
  return 0;
}

// Rewinds the target, runs the copy, and ends the target where it stopped.
template <class TCopy>
int32_t IntoTarget(TBaseFile& to, int32_t to_handle, TCopy copy) {
  // Writing from offset 0 and cutting afterwards removes old content: a 1000-byte target that
  // receives 400 bytes ends at 400. If the copy fails the cut is skipped, so the target can hold
  // new bytes followed by old ones.
  to.Seek(to_handle, 0, kSeekFromStart);
  int32_t result = copy();
  if (result != 0) return result;
  return to.Write(to_handle, nullptr, 0) == 0 ? 0 : kWriteFailed;
}

// Closes a handle the copy opened through the registry, on every path.
class TRegistryHandle {
 public:
  TRegistryHandle(TFileRegistry& registry, bool is_memory) : FRegistry(registry), FIsMemory(is_memory) {}
  ~TRegistryHandle() {
    // The caller fills FFile and FHandle after construction; a failed open leaves no positive
    // handle and so nothing to close.
    if (FFile != nullptr && FHandle > 0) FRegistry.CloseFile(FFile, FIsMemory, FHandle);
  }
  TRegistryHandle(const TRegistryHandle&) = delete;
  TRegistryHandle& operator=(const TRegistryHandle&) = delete;

  TBaseFile* FFile = nullptr;
  int32_t FHandle = 0;

 private:
  TFileRegistry& FRegistry;
  bool FIsMemory;
};

}  // namespace

int32_t CopyToFile(TFileRegistry& registry, const TEngineHooks& hooks, TBaseFile& from_file,
                   int32_t from_handle, bool to_is_memory, const std::string& to_name,
                   uint8_t compression, const TCopyProgress& progress) {
  // CopyOut checks this too, but checking here keeps a bad level from creating the target first.
  if (compression > 9) RaiseError(CORVANE_COMPRESS);
  // The target is created before either file section is taken, so that no
  // registry section is ever awaited while a file section is held.
  TRegistryHandle target(registry, to_is_memory);
  target.FHandle = registry.CreateFile(to_name, to_is_memory, target.FFile, false, false);
  if (target.FHandle <= 0) return target.FHandle;
  // Each copy function locks the file of its first TBaseFile parameter before the other one.
  // Keeping that order lets copies in both directions between the same pair avoid waiting on each
  // other. The guards are declared after the registry handle, so they release their sections
  // before CloseFile runs.
  TSectionGuard source_guard(from_file.FileSection());
  TSectionGuard target_guard(target.FFile->FileSection());
  return CopyOut(hooks, from_file, from_handle, TSink{target.FFile, target.FHandle}, compression,
                 progress);
}

int32_t CopyFromFile(TFileRegistry& registry, const TEngineHooks& hooks, TBaseFile& to_file,
                     int32_t to_handle, bool from_is_memory, const std::string& from_name,
                     const TCopyProgress& progress) {
  TRegistryHandle source(registry, from_is_memory);
  bool marked_read_only = false, read_only = true;
  source.FHandle = registry.OpenFile(from_name, from_is_memory, source.FFile, marked_read_only,
                                     read_only, true, false, false);
  if (source.FHandle <= 0) return source.FHandle;
  TSectionGuard target_guard(to_file.FileSection());
  TSectionGuard source_guard(source.FFile->FileSection());
  // CopyIn starts at the current position, so a whole-file copy has to be placed at 0 first.
  source.FFile->Seek(source.FHandle, 0, kSeekFromStart);
  return IntoTarget(to_file, to_handle, [&] {
    return CopyIn(hooks, *source.FFile, source.FHandle, TSink{&to_file, to_handle}, kWholeFile,
                  progress, to_file.FileName());
  });
}

int32_t CopyToHandle(const TEngineHooks& hooks, TBaseFile& from_file, int32_t from_handle,
                     TBaseFile& to_file, int32_t to_handle, uint8_t compression,
                     const TCopyProgress& progress) {
  TSectionGuard source_guard(from_file.FileSection());
  TSectionGuard target_guard(to_file.FileSection());
  return CopyOut(hooks, from_file, from_handle, TSink{&to_file, to_handle}, compression, progress);
}

int32_t CopyFromHandle(const TEngineHooks& hooks, TBaseFile& to_file, int32_t to_handle,
                       TBaseFile& from_file, int32_t from_handle, int64_t total_bytes,
                       const TCopyProgress& progress) {
  // The value -1 equals kWholeFile and would make CopyIn read to the end of the source instead of
  // one image.
  if (total_bytes < 0) return kReadFailed;
  TSectionGuard target_guard(to_file.FileSection());
  TSectionGuard source_guard(from_file.FileSection());
  return IntoTarget(to_file, to_handle, [&] {
    return CopyIn(hooks, from_file, from_handle, TSink{&to_file, to_handle}, total_bytes, progress,
                  to_file.FileName());
  });
}

int32_t SkipFromHandle(const TEngineHooks& hooks, TBaseFile& from_file, int32_t from_handle,
                       int64_t total_bytes) {
  if (total_bytes < 0) return kReadFailed;
  TSectionGuard source_guard(from_file.FileSection());
  // With no file in the sink, Put discards the data, but the image is still read and decompressed:
  // total_bytes counts uncompressed bytes, so the end of a compressed image is found only by going
  // through its blocks. The source is left just after the image, ready for the next one.
  return CopyIn(hooks, from_file, from_handle, TSink{nullptr, 0}, total_bytes, {},
                from_file.FileName());
}

}  // namespace corvane
