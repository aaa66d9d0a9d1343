#include "engine/storage/commit_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <cstring>

#include "engine/storage/base_file.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/os_file.h"

namespace corvane {

namespace {

constexpr uint8_t kMagic[8] = {'C', 'V', 'J', 'R', 'N', 'L', '\r', '\n'};
constexpr uint32_t kVersion = 1;
constexpr uint8_t kMarkKind = 0xFF;
// The largest piece handed to one file write.
constexpr size_t kWriteChunk = size_t(1) << 30;

uint32_t Crc(const uint8_t* bytes, size_t size, uint32_t crc = 0) {
  while (size > 0) {
    const uInt piece = uInt(std::min<size_t>(size, 1u << 30));
    crc = uint32_t(crc32(crc, bytes, piece));
    bytes += piece;
    size -= piece;
  }
  return crc;
}

// The check of an image and the mark's check of the heads: eight bytes at
// a time, each step a bijection of the state, so a change inside any one
// word always shows. Not a CRC: every head ends in the CRC of its own
// bytes, which a CRC over the heads would not see change.
uint32_t Check(const uint8_t* bytes, size_t size) {
  uint64_t h = 0x243F6A8885A308D3ull ^ size;
  auto step = [&h](uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  };
  size_t at = 0;
  for (; at + 8 <= size; at += 8) step(GetLE64(bytes + at));
  uint64_t tail = 0;
  for (size_t i = 0; at + i < size; ++i) tail |= uint64_t(bytes[at + i]) << (8 * i);
  step(tail);
  step(size);
  return uint32_t(h ^ (h >> 32));
}

// The header and every entry head, in order (the heads hold their images'
// checks).
uint32_t HeadsCheck(const uint8_t* bytes, const std::vector<TJournalEntry>& entries) {
  std::vector<uint8_t> heads(bytes, bytes + TCommitJournal::kHeaderSize);
  for (const TJournalEntry& e : entries) {
    const uint8_t* head = bytes + e.ImageOffset - TCommitJournal::kEntryHeadSize;
    heads.insert(heads.end(), head, head + TCommitJournal::kEntryHeadSize);
  }
  return Check(heads.data(), heads.size());
}

bool HeaderChecks(const uint8_t* bytes) {
  return std::memcmp(bytes, kMagic, sizeof(kMagic)) == 0 && GetLE32(bytes + 8) == kVersion &&
         GetLE32(bytes + 20) == Crc(bytes, 20);
}

// Different for every journal of every process: a random start, counted on.
uint64_t NextJournalNumber() {
  static std::atomic<uint64_t> next{[] {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device() ^
           uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  }()};
  return next.fetch_add(1);
}

// Makes a new directory entry durable: the folder of name is synced.
void SyncFolderOf(const std::string& name) {
  const std::string path = NormalizeOSFileName(name);
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

namespace {
std::atomic<size_t> gNewStagingLimit{TCommitJournal::kDefaultStagingLimit};
}  // namespace

TCommitJournal::TCommitJournal(TDataEngine& engine) : FFile(engine), FStagingLimit(gNewStagingLimit.load()) {}

void TCommitJournal::SetNewStagingLimit(size_t value) { gNewStagingLimit.store(value); }

TCommitJournal::~TCommitJournal() = default;

std::string TCommitJournal::NameFor(const std::string& data_file_name) { return data_file_name + kExtension; }

// --- Writing ---

void TCommitJournal::Begin(bool sync) {
  FEntries.clear();
  FHeads.clear();
  FImageStart = 0;
  FSync = sync;
  // A large flush's images are not kept for the life of the table.
  if (FImage.capacity() > kKeptImageCapacity) std::vector<uint8_t>().swap(FImage);
  if (FEntries.capacity() > kKeptImageCapacity / kEntryHeadSize) {
    std::vector<TJournalEntry>().swap(FEntries);
    std::vector<uint8_t>().swap(FHeads);
  }
  std::vector<uint8_t>().swap(FWindow);
  FImage.assign(kHeaderSize, 0);
  std::memcpy(FImage.data(), kMagic, sizeof(kMagic));
  PutLE32(FImage.data() + 8, kVersion);
  PutLE64(FImage.data() + 12, NextJournalNumber());
  PutLE32(FImage.data() + 20, Crc(FImage.data(), 20));
  FHeads.assign(FImage.begin(), FImage.end());
}

void TCommitJournal::Reserve(size_t image_bytes, size_t entries) {
  size_t room = image_bytes + entries * kEntryHeadSize;
  // Only a journal held whole until its mark needs room for all of it.
  if (!FUnfinished) room = std::min(room, FStagingLimit);
  FImage.reserve(FImage.size() + room + kMarkSize);
  FEntries.reserve(FEntries.size() + entries);
  FHeads.reserve(FHeads.size() + entries * kEntryHeadSize);
}

void TCommitJournal::Add(TJournalFileKind kind, int64_t position, const void* bytes, int32_t size) {
  if (size <= 0) return;
  if (FImage.empty() && FImageStart == 0) Begin(FSync);
  const size_t head = FImage.size();
  const size_t needed = head + kEntryHeadSize + size_t(size);
  // Past the reserved room the images grow by an eighth, not by doubling.
  if (needed > FImage.capacity()) FImage.reserve(needed + head / 8);
  FImage.resize(needed);
  uint8_t* p = FImage.data() + head;
  PutU8(p, kind);
  PutLE32(p + 4, uint32_t(size));
  PutLEInt64(p + 8, position);
  std::memcpy(p + kEntryHeadSize, bytes, size_t(size));
  PutLE32(p + 16, Check(p + kEntryHeadSize, size_t(size)));
  PutLE32(p + 20, Crc(p, 20));
  FEntries.push_back({kind, position, size, FImageStart + head + kEntryHeadSize});
  FHeads.insert(FHeads.end(), p, p + kEntryHeadSize);
  if (!FUnfinished && FImage.size() >= FStagingLimit) Spill();
}

void TCommitJournal::Spill() {
  OpenSideFile(FSync);
  FPending = true;
  for (size_t done = 0; done < FImage.size();) {
    const size_t piece = std::min(kWriteChunk, FImage.size() - done);
    FFile.WriteAt(int64_t(FImageStart + done), FImage.data() + done, int32_t(piece));
    done += piece;
  }
  FImageStart += FImage.size();
  FImage.clear();
}

void TCommitJournal::Abandon() {
  if (FImageStart > 0) {
    try {
      Finish();
    } catch (const ECorvaneEngineError&) {
      // Without its mark the part written is dropped by the next reader.
    }
  }
  Begin(FSync);
}

bool TCommitJournal::Holds(TJournalFileKind kind, int64_t position) const {
  return std::any_of(FEntries.begin(), FEntries.end(),
                     [&](const TJournalEntry& e) { return e.Kind == kind && e.Position == position; });
}

void TCommitJournal::OpenSideFile(bool sync) {
  if (FFile.IsOpen()) return;
  // A process closing the table may delete an empty side file meanwhile:
  // a file opened just before that delete is no longer the one at the name.
  for (int attempt = 0;; ++attempt) {
    try {
      if (FFile.Exists()) {
        FFile.OpenFile();
      } else {
        FFile.CreateFile();
        FFile.CloseFile();
        if (sync) SyncFolderOf(FFile.FileName());
        FFile.OpenFile();
      }
    } catch (const ECorvaneEngineError& e) {
      if (attempt >= 8 || (e.ErrorCode != CORVANE_OSENOENT && e.ErrorCode != CORVANE_OSEACCES)) throw;
      continue;
    }
    struct stat st;
    if (stat(ResolveOSFileName(FFile.FileName()).c_str(), &st) == 0) break;
    FFile.CloseFile();
    if (attempt >= 8) RaiseError(CORVANE_OSENOENT, {.TableName = FFile.FileName()});
  }
  FPending = true;
}

void TCommitJournal::Commit(bool sync) {
  if (FImage.empty() && FImageStart == 0) Begin(sync);
  const size_t mark = FImage.size();
  FImage.resize(mark + kMarkSize);
  uint8_t* p = FImage.data() + mark;
  PutU8(p, kMarkKind);
  PutLE32(p + 4, uint32_t(FEntries.size()));
  PutLEInt64(p + 8, int64_t(FImageStart + mark));
  PutLE64(p + 16, GetLE64(FHeads.data() + 12));
  PutLE32(p + 24, Check(FHeads.data(), FHeads.size()));
  PutLE32(p + 28, Crc(p, 28));

  OpenSideFile(sync || FSync);
  FPending = true;
  // The held bytes stay for Apply.
  for (size_t done = 0; done < FImage.size();) {
    const size_t piece = std::min(kWriteChunk, FImage.size() - done);
    FFile.WriteAt(int64_t(FImageStart + done), FImage.data() + done, int32_t(piece));
    done += piece;
  }
  if (sync && !FFile.Flush()) RaiseError(CORVANE_WRITEERR, {.TableName = FFile.FileName()});
  FUnfinished = true;
}

const uint8_t* TCommitJournal::ImageOf(size_t e) {
  const TJournalEntry& entry = FEntries[e];
  const size_t start = entry.ImageOffset;
  if (start >= FImageStart) return FImage.data() + (start - FImageStart);
  if (start >= FWindowStart && start + size_t(entry.Size) <= FWindowStart + FWindow.size())
    return FWindow.data() + (start - FWindowStart);
  // The entry and the ones after it that fit in a staging piece, up to
  // the bytes still held.
  size_t end = start + size_t(entry.Size);
  for (size_t next = e + 1; next < FEntries.size(); ++next) {
    const size_t next_end = FEntries[next].ImageOffset + size_t(FEntries[next].Size);
    if (next_end > FImageStart || next_end - start > FStagingLimit) break;
    end = next_end;
  }
  FWindow.resize(end - start);
  FWindowStart = start;
  for (size_t done = 0; done < FWindow.size();) {
    const size_t piece = std::min(kWriteChunk, FWindow.size() - done);
    FFile.ReadAt(int64_t(start + done), FWindow.data() + done, int32_t(piece));
    done += piece;
  }
  return FWindow.data();
}

void TCommitJournal::Apply(const TJournalWriter& write) {
  // The data header goes first: it carries the update stamp that tells
  // every other user of the table to look for a journal to replay.
  for (size_t e = FEntries.size(); e-- > 0;) {
    if (FEntries[e].Kind != jkData || FEntries[e].Position != 0) continue;
    write(jkData, 0, ImageOf(e), FEntries[e].Size);
    break;
  }
  for (size_t e = 0; e < FEntries.size(); ++e) {
    const TJournalEntry& entry = FEntries[e];
    if (entry.Kind == jkData && entry.Position == 0) continue;
    write(entry.Kind, entry.Position, ImageOf(e), entry.Size);
  }
  std::vector<uint8_t>().swap(FWindow);
  FWindowStart = 0;
}

void TCommitJournal::Finish() {
  FEntries.clear();
  FImage.clear();
  FHeads.clear();
  FImageStart = 0;
  std::vector<uint8_t>().swap(FWindow);
  FWindowStart = 0;
  if (!FFile.IsOpen()) {
    FUnfinished = false;
    return;
  }
  const uint8_t voided[kHeaderSize] = {};
  FFile.WriteAt(0, voided, int32_t(kHeaderSize));
  FPending = false;
  FUnfinished = false;
}

void TCommitJournal::Close(bool remove) {
  FEntries.clear();
  FImage.clear();
  FImage.shrink_to_fit();
  FHeads.clear();
  FHeads.shrink_to_fit();
  FImageStart = 0;
  std::vector<uint8_t>().swap(FWindow);
  FWindowStart = 0;
  if (!FFile.IsOpen()) return;
  const bool pending = FPending;
  FFile.CloseFile();
  if (!remove || pending) return;
  try {
    FFile.DeleteFile();
  } catch (const ECorvaneEngineError&) {
    // Another process holds it: the last one to close deletes it.
  }
}

// --- Replaying ---

bool TCommitJournal::Pending() const {
  const int fd = open(ResolveOSFileName(FFile.FileName()).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t header[kHeaderSize];
  const bool whole = pread(fd, header, sizeof(header), 0) == ssize_t(sizeof(header));
  close(fd);
  return whole && HeaderChecks(header);
}

TJournalState TCommitJournal::Load(int64_t max_file_size) {
  FEntries.clear();
  FImage.clear();
  FImageStart = 0;
  std::vector<uint8_t>().swap(FWindow);
  FWindowStart = 0;
  if (!Pending()) return jsEmpty;
  OpenSideFile(false);
  {
    TEngineFileLock lock(FFile);
    const int64_t size = FFile.GetSize();
    if (size <= 0) return jsEmpty;
    FImage.resize(size_t(size));
    if (FFile.Seek(0, kSeekFromStart) != 0) RaiseError(CORVANE_READERR, {.TableName = FFile.FileName()});
    for (size_t done = 0; done < FImage.size();) {
      const size_t piece = std::min(kWriteChunk, FImage.size() - done);
      FFile.Read(FImage.data() + done, int32_t(piece));
      done += piece;
    }
  }
  const TJournalState state = Parse(FImage.data(), FImage.size(), max_file_size, FEntries);
  if (state != jsComplete) {
    FEntries.clear();
    FImage.clear();
  }
  // Until it is replayed and voided, no new journal may cover it in part.
  if (state == jsComplete) FUnfinished = true;
  return state;
}

TJournalState TCommitJournal::Parse(const uint8_t* bytes, size_t size, int64_t max_file_size,
                                    std::vector<TJournalEntry>& entries) {
  entries.clear();
  if (size == 0) return jsEmpty;
  if (size < kHeaderSize) return jsIncomplete;
  if (!HeaderChecks(bytes)) {
    // A voided header: whatever follows was replayed or never counted.
    return std::all_of(bytes, bytes + kHeaderSize, [](uint8_t b) { return b == 0; }) ? jsEmpty : jsIncomplete;
  }
  size_t at = kHeaderSize;
  while (size - at >= kEntryHeadSize) {
    const uint8_t* p = bytes + at;
    if (p[0] == kMarkKind) {
      if (size - at < kMarkSize || GetLE32(p + 28) != Crc(p, 28) || p[1] != 0 || p[2] != 0 || p[3] != 0 ||
          GetLE32(p + 4) != entries.size() || GetLEInt64(p + 8) != int64_t(at) ||
          GetLE64(p + 16) != GetLE64(bytes + 12) || GetLE32(p + 24) != HeadsCheck(bytes, entries))
        break;
      return jsComplete;
    }
    if (GetLE32(p + 20) != Crc(p, 20) || p[1] != 0 || p[2] != 0 || p[3] != 0) break;
    const uint32_t length = GetLE32(p + 4);
    const int64_t position = GetLEInt64(p + 8);
    if (p[0] < jkData || p[0] > jkBlob || length == 0 || length > uint32_t(INT32_MAX) ||
        length > size - at - kEntryHeadSize || position < 0 || position > max_file_size ||
        int64_t(length) > max_file_size - position)
      break;
    if (GetLE32(p + 16) != Check(p + kEntryHeadSize, length)) break;
    entries.push_back({TJournalFileKind(p[0]), position, int32_t(length), at + kEntryHeadSize});
    at += kEntryHeadSize + length;
  }
  entries.clear();
  return jsIncomplete;
}

}  // namespace corvane
