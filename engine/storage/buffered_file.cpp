#include "engine/storage/buffered_file.h"

#include <algorithm>
#include <limits>

#include "engine/storage/base_file.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"

namespace corvane {

namespace {

// A read-ahead never stages more than this.
constexpr int64_t kMaxReadAheadBytes = 16 << 20;
// A flush writes longer runs of consecutive blocks in pieces of this size.
constexpr int64_t kMaxWriteRunBytes = 1 << 20;
// A staging area up to this size is kept for the next transfer, so that a
// cache miss or a write run does not allocate.
constexpr size_t kKeptStagingBytes = 256 << 10;

void ReleaseStaging(std::vector<uint8_t>& staging) {
  staging.clear();
  if (staging.capacity() > kKeptStagingBytes) staging.shrink_to_fit();
}

}  // namespace

TBufferedFile::TBufferedFile(TDataEngine& engine, TBufferedFileOwner& owner)
    : TEngineFile(engine), FDataTable(owner) {}

TBufferedFile::~TBufferedFile() {
  FreeBuffers();
  if (IsOpen()) TEngineFile::CloseFile();
}

void TBufferedFile::CloseFile() {
  if (IsOpen()) FreeBuffers();
  TEngineFile::CloseFile();
}

void TBufferedFile::CreateFile() {
  FreeBuffers();
  TEngineFile::CreateFile();
}

int32_t TBufferedFile::ReadAheadBlocks(TDataCursor* /*data_cursor*/, TReadDirection /*direction*/) {
  return 1;
}

int32_t TBufferedFile::CacheLimit(int32_t max_size, int32_t max_count, int32_t block_size) {
  int32_t limit = block_size <= 0 ? max_count : max_size / (block_size + kBufferObjectSize);
  return std::max(1, std::min(limit, max_count));
}

// --- Header ---

void TBufferedFile::ClearHeader() {
  {
    TEngineFileLock lock(*this);
    int64_t position = HeaderAreaSize();
    if (Seek(position, kSeekFromStart) != position) RaiseFileError(CORVANE_WRITEERR);
    Write(nullptr, 0);
  }
  if (FDataTable.DataSession().ForceBufferFlush() && !Flush()) RaiseFileError(CORVANE_WRITEERR);
  FDataTable.SetWrittenTo();
}

bool TBufferedFile::CheckForChanges() {
  int32_t held = CurrentUpdateStamp();
  ReadHeader();
  return CurrentUpdateStamp() != held;
}

void TBufferedFile::ReadHeaderImage(void* image, int32_t size) { ReadAt(0, image, size); }

void TBufferedFile::WriteHeaderImage(const void* image, int32_t size) {
  if (FCapture != nullptr) {
    WriteAt(0, image, size);
  } else {
    // Seek and write: what follows the header is written from where it ends.
    TEngineFileLock lock(*this);
    if (Seek(0, kSeekFromStart) != 0) RaiseFileError(CORVANE_WRITEERR);
    Write(image, size);
  }
  FDataTable.SetWrittenTo();
}

void TBufferedFile::WriteAt(int64_t position, const void* bytes, int32_t size) {
  if (FCapture != nullptr) {
    FCapture->Capture(*this, position, static_cast<const uint8_t*>(bytes), size);
    return;
  }
  TEngineFile::WriteAt(position, bytes, size);
}

void TBufferedFile::MarkUnwritten(int64_t position, int32_t size) {
  const int64_t header_area = HeaderAreaSize();
  if (position < header_area) UpdateHeaderStamp();
  const int64_t end = position + size;
  if (end <= header_area || BlockSize() <= 0) return;
  const int64_t first = std::max(position, header_area);
  for (int64_t at = first; at < end; at += BlockSize()) {
    TBuffer* buffer = CachedBuffer(int32_t((at - header_area) / BlockSize() + 1));
    if (buffer == nullptr) continue;
    buffer->FIsDirty = true;
    if (!buffer->FWriteFlag) {
      buffer->FWriteFlag = true;
      FWriteBuffers.push_back(buffer);
    }
  }
}

int64_t TBufferedFile::GetFileSize() const {
  return HeaderAreaSize() + int64_t(BlocksInUse()) * BlockSize();
}

// --- Lists ---

TBuffer* TBufferedFile::CachedBuffer(int32_t number) const { return FBuffers.Find(number); }

bool TBufferedFile::ReadUnchangedBlocks(int32_t first, int32_t count, std::vector<uint8_t>& dest) {
  if (!IsOpen() || InMemory() || first < 1 || count < 1 || int64_t(first) + count - 1 > BlocksInUse()) return false;
  for (int32_t n = first; n < first + count; ++n)
    if (const TBuffer* b = CachedBuffer(n); b != nullptr && !MayBeReused(*b)) return false;
  const int64_t size = int64_t(count) * BlockSize();
  if (size > std::numeric_limits<int32_t>::max()) return false;
  dest.resize(size_t(size));
  return ReadAt(BlockPosition(first), dest.data(), int32_t(size), true) == int32_t(size);
}

void TBufferedFile::Unlink(TBuffer* buffer) {
  if (buffer->FPrevBuffer != nullptr) buffer->FPrevBuffer->FNextBuffer = buffer->FNextBuffer;
  else FFirstBuffer = buffer->FNextBuffer;
  if (buffer->FNextBuffer != nullptr) buffer->FNextBuffer->FPrevBuffer = buffer->FPrevBuffer;
  else FLastBuffer = buffer->FPrevBuffer;
  buffer->FPrevBuffer = buffer->FNextBuffer = nullptr;
}

void TBufferedFile::LinkFront(TBuffer* buffer) {
  buffer->FPrevBuffer = nullptr;
  buffer->FNextBuffer = FFirstBuffer;
  if (FFirstBuffer != nullptr) FFirstBuffer->FPrevBuffer = buffer;
  FFirstBuffer = buffer;
  if (FLastBuffer == nullptr) FLastBuffer = buffer;
}

void TBufferedFile::MoveToFront(TBuffer* buffer) {
  if (buffer == FFirstBuffer) return;
  Unlink(buffer);
  LinkFront(buffer);
}

bool TBufferedFile::MayBeReused(const TBuffer& buffer) const {
  // A flagged buffer holds contents newer than the read being distributed.
  return !buffer.FIsDirty && buffer.FUseCount == 0 && !buffer.FWriteFlag && !buffer.FReadFlag;
}

TBuffer* TBufferedFile::FindVictim() {
  if (!Exclusive()) {
    // The buffers that are not queued must outnumber the queued ones plus
    // the read-ahead reserve: 100 cached, 70 queued and a reserve of 25
    // evict nothing, the cache grows instead.
    int32_t queued = WriteQueueCount();
    if (queued + FReadAheadBuffers >= BufferCount() - queued) return nullptr;
  } else if (FBufferAll) {
    return nullptr;
  }
  // Queued buffers met on the way go to the front: they stay unusable until
  // the next flush, and a transaction's many changed blocks would otherwise
  // be walked past on every miss. The order of the others is kept, so the
  // victim is still the least recently used free buffer.
  TBuffer* const front = FFirstBuffer;
  for (TBuffer* b = FLastBuffer; b != nullptr;) {
    if (MayBeReused(*b)) return b;
    TBuffer* const previous = b == front ? nullptr : b->FPrevBuffer;
    if (b->FWriteFlag) MoveToFront(b);
    b = previous;
  }
  return nullptr;
}

TBuffer* TBufferedFile::ObtainBuffer(int32_t number, int32_t definition_pos) {
  if (BufferCount() >= FBufferLimit) {
    TBuffer* victim = FindVictim();
    if (victim == nullptr && Exclusive() && !FBufferAll && FlushBuffers()) victim = FindVictim();
    if (victim != nullptr) {
      if (FBuffers.Erase(victim->Number()) != victim) RaiseBuffersCorrupt();
      MoveToFront(victim);
      victim->Initialize(definition_pos);
      victim->SetNumber(number);
      FBuffers.Insert(victim);
      return victim;
    }
    FBufferLimit += BufferGrowStep();
  }
  std::unique_ptr<TBuffer> created = NewBuffer();
  created->Initialize(definition_pos);
  created->SetNumber(number);
  FBuffers.Insert(created.get());
  TBuffer* buffer = created.release();
  LinkFront(buffer);
  return buffer;
}

void TBufferedFile::DiscardBuffer(TBuffer* buffer) {
  if (buffer->FWriteFlag) std::erase(FWriteBuffers, buffer);
  Unlink(buffer);
  if (FBuffers.Find(buffer->Number()) == buffer) FBuffers.Erase(buffer->Number());
  delete buffer;
}

// --- Fetch ---

bool TBufferedFile::GetBuffer(TDataCursor* data_cursor, int32_t definition_pos,
                              int32_t buffer_num, bool read_ahead, TReadDirection direction,
                              TBuffer*& buffer_to_get) {
  buffer_to_get = nullptr;
  int32_t blocks_in_use = BlocksInUse();
  if (buffer_num <= 0 || buffer_num > blocks_in_use + 1) RaiseBuffersCorrupt();

  if (buffer_num == blocks_in_use + 1) {
    CheckFileLimits();
    TBuffer* buffer = FBuffers.Find(buffer_num);
    if (buffer != nullptr) {
      // Left over from before the header was cut back.
      if (!MayBeReused(*buffer)) RaiseBuffersCorrupt();
      buffer->Initialize(definition_pos);
      MoveToFront(buffer);
    } else {
      buffer = ObtainBuffer(buffer_num, definition_pos);
    }
    buffer->IncUseCount();
    ++FCacheHits;
    NoteBlockAppended();
    buffer_to_get = buffer;
    return true;
  }

  TBuffer* recent = FFirstBuffer;
  for (int depth = RecentScanDepth(); recent != nullptr && depth > 0;
       --depth, recent = recent->FNextBuffer) {
    if (recent->Number() == buffer_num) break;
  }
  if (recent != nullptr && recent->Number() != buffer_num) recent = nullptr;
  if (recent == nullptr) recent = FBuffers.Find(buffer_num);
  if (recent != nullptr) {
    MoveToFront(recent);
    ++FCacheHits;
    recent->IncUseCount();
    buffer_to_get = recent;
    return true;
  }

  if (!FDataTable.DataSession().StrictChangeDetection() &&
      FDataTable.CursorLockTableForRead(data_cursor))
    return false;

  int32_t count = 1;
  if (read_ahead && direction != rdNone)
    count = LimitReadAhead(buffer_num, direction, ReadAheadBlocks(data_cursor, direction));
  TBuffer* buffer = Load(definition_pos, buffer_num, direction, count);
  if (buffer == nullptr || buffer->Number() != buffer_num) RaiseBuffersCorrupt();
  buffer->IncUseCount();
  buffer_to_get = buffer;
  return true;
}

int32_t TBufferedFile::LimitReadAhead(int32_t buffer_num, TReadDirection direction, int32_t count) const {
  // The read stops short of the nearest cached block in its direction, so
  // it never stages a block the cache holds (also when that block is the
  // first cached one), nor more than kMaxReadAheadBytes.
  int32_t limit = direction == rdForward ? BlocksInUse() - buffer_num + 1 : buffer_num;
  limit = int32_t(std::min<int64_t>(limit, std::max<int64_t>(1, kMaxReadAheadBytes / BlockSize())));
  limit = std::clamp(count, 1, std::max(1, limit));
  const int32_t step = direction == rdForward ? 1 : -1;
  for (int32_t n = 1; n < limit; ++n)
    if (FBuffers.Find(buffer_num + n * step) != nullptr) return n;
  return limit;
}

bool TBufferedFile::InReadWindow(int32_t number) const {
  if (FReadSize <= 0) return false;
  int64_t position = BlockPosition(number);
  return position >= FReadFilePos && position < FReadFilePos + FReadSize;
}

void TBufferedFile::ResetReadWindow() {
  if (FReadSize > 0 && FReadFlagsSet) {
    int32_t block_size = BlockSize();
    int32_t first = int32_t((FReadFilePos - HeaderAreaSize()) / block_size) + 1;
    for (int32_t n = first; n < first + FReadSize / block_size; ++n)
      if (TBuffer* b = CachedBuffer(n)) b->FReadFlag = false;
  }
  FReadFlagsSet = false;
  FReadSize = 0;
  FReadFilePos = 0;
  // A kept window keeps its size too, so that the next miss does not zero
  // it again: only the blocks a read fills are ever taken from it.
  if (FReadBuffer.capacity() > kKeptStagingBytes) ReleaseStaging(FReadBuffer);
}

TBuffer* TBufferedFile::Load(int32_t definition_pos, int32_t buffer_num, TReadDirection direction,
                             int32_t count) {
  struct TWindowReset {
    TBufferedFile& File;
    ~TWindowReset() { File.ResetReadWindow(); }
  } window_reset{*this};

  ++FCacheMisses;
  const int32_t block_size = BlockSize();
  const int32_t read_size = count * block_size;
  const int32_t first = direction == rdBackward ? buffer_num - count + 1 : buffer_num;
  // Only the bytes read are used: a kept staging area is not cleared again.
  if (FReadBuffer.size() < size_t(read_size)) FReadBuffer.resize(size_t(read_size));
  FReadFilePos = BlockPosition(first);
  FReadSize = read_size;

  const int32_t bytes = ReadAt(FReadFilePos, FReadBuffer.data(), read_size, true);
  if (bytes != read_size) {
    // Blocks may exist only in the cache of an exclusive file or of a
    // transaction after the table was written to.
    bool accepted = bytes >= 0 && (Exclusive() || FDataTable.InTransaction()) &&
                    FDataTable.WrittenTo();
    if (!accepted) RaiseFileError(CORVANE_READERR);
  }
  ++FReads;
  FTotalReads += std::max(bytes, 0);

  const int32_t whole = std::max(bytes, 0) / block_size;
  if (buffer_num - first >= whole) RaiseBuffersCorrupt();  // the block itself was not read
  auto fill = [&](int32_t n) {
    TBuffer* buffer = FBuffers.Find(n);
    if (buffer != nullptr) MoveToFront(buffer);
    else buffer = ObtainBuffer(n, definition_pos);
    try {
      buffer->Read(FReadBuffer.data() + size_t(n - first) * size_t(block_size));
    } catch (...) {
      // What a failed read left in the buffer is not the block: drop it, so
      // that the next access reads the block again.
      if (MayBeReused(*buffer)) DiscardBuffer(buffer);
      throw;
    }
    return buffer;
  };
  TBuffer* buffer = nullptr;
  if (direction == rdBackward) {
    for (int32_t n = first; n <= buffer_num; ++n) buffer = fill(n);
  } else {
    for (int32_t n = first + whole - 1; n >= buffer_num; --n) buffer = fill(n);
  }
  return buffer;
}

// --- Release and write ---

void TBufferedFile::PutBuffer(TBuffer* buffer_to_release) {
  if (buffer_to_release == nullptr) return;
  buffer_to_release->DecUseCount();
  // Whoever held it may have written into its bytes.
  if (buffer_to_release->IsDirty()) buffer_to_release->Changed();
  if (buffer_to_release->IsDirty() && !buffer_to_release->FWriteFlag) {
    buffer_to_release->FWriteFlag = true;
    FWriteBuffers.push_back(buffer_to_release);
  }
}

void TBufferedFile::WriteRun(size_t first, size_t count) {
  const int32_t block_size = BlockSize();
  for (size_t i = 0; i < count; ++i)
    if (FWriteBuffers[first + i]->UseCount() > 0) RaiseBuffersCorrupt();
  bool transferring = false;
  try {
    FWriteBuffer.resize(count * size_t(block_size));
    for (size_t i = 0; i < count; ++i) {
      TBuffer* buffer = FWriteBuffers[first + i];
      buffer->Write(FWriteBuffer.data() + i * size_t(block_size));
      if (InReadWindow(buffer->Number())) buffer->FReadFlag = FReadFlagsSet = true;
    }
    transferring = true;
    WriteAt(BlockPosition(FWriteBuffers[first]->Number()), FWriteBuffer.data(), int32_t(FWriteBuffer.size()));
  } catch (...) {
    // Staging cleared the flags of the buffers it passed, and a failed
    // transfer may have left part of the run on disk: every buffer of the
    // run stays dirty and queued.
    if (transferring) FDataTable.SetWrittenTo();
    for (size_t i = 0; i < count; ++i) {
      TBuffer* buffer = FWriteBuffers[first + i];
      buffer->FIsDirty = true;
      buffer->FWriteFlag = true;
      buffer->FReadFlag = false;
    }
    throw;
  }
  FDataTable.SetWrittenTo();
  ++FWrites;
}

size_t TBufferedFile::RunEnd(size_t start) const {
  // A run's staging area stays within kMaxWriteRunBytes.
  const size_t most = size_t(std::max<int64_t>(1, kMaxWriteRunBytes / std::max(BlockSize(), 1)));
  size_t end = start + 1;
  while (end < FWriteBuffers.size() && end - start < most &&
         FWriteBuffers[end]->Number() == FWriteBuffers[end - 1]->Number() + 1)
    ++end;
  return end;
}

int32_t TBufferedFile::QueuedWriteRuns() const {
  int32_t runs = 0;
  for (size_t start = 0; start < FWriteBuffers.size(); start = RunEnd(start)) ++runs;
  return runs;
}

bool TBufferedFile::FlushBuffers() {
  if (Exclusive()) {
    FWriteBuffers.clear();
    FBuffers.ForEach([this](TBuffer* b) {
      if (b->FWriteFlag && b->UseCount() == 0) FWriteBuffers.push_back(b);
    });
    std::sort(FWriteBuffers.begin(), FWriteBuffers.end(),
              [](const TBuffer* a, const TBuffer* b) { return a->Number() < b->Number(); });
  }
  bool written = false;
  size_t start = 0;
  try {
    while (start < FWriteBuffers.size()) {
      const size_t end = RunEnd(start);
      WriteRun(start, end - start);
      written = true;
      start = end;
    }
  } catch (...) {
    FWriteBuffers.erase(FWriteBuffers.begin(), FWriteBuffers.begin() + std::ptrdiff_t(start));
    ReleaseStaging(FWriteBuffer);
    throw;
  }
  FWriteBuffers.clear();
  ReleaseStaging(FWriteBuffer);
  return written;
}

// --- Whole cache ---

void TBufferedFile::FreeBuffers() {
  FWriteBuffers.clear();
  FBuffers.Clear();
  while (FFirstBuffer != nullptr) {
    TBuffer* next = FFirstBuffer->FNextBuffer;
    delete FFirstBuffer;
    FFirstBuffer = next;
  }
  FLastBuffer = nullptr;
}

void TBufferedFile::AdjustBuffers() {
  int32_t limit = std::max(1, MaxBufferCount());
  auto least_recent_free = [this]() -> TBuffer* {
    for (TBuffer* b = FLastBuffer; b != nullptr; b = b->FPrevBuffer)
      if (MayBeReused(*b)) return b;
    return nullptr;
  };
  // Victims leave the recently-used list at once and the index at the end.
  std::vector<TBuffer*> victims;
  auto discard_victims = [&] {
    for (TBuffer* b : victims) {
      FBuffers.Erase(b->Number());
      delete b;
    }
    victims.clear();
  };
  int32_t count = BufferCount();
  while (count > limit) {
    TBuffer* buffer = least_recent_free();
    if (buffer == nullptr && Exclusive()) {
      discard_victims();
      if (FlushBuffers()) buffer = least_recent_free();
    }
    if (buffer == nullptr) break;
    Unlink(buffer);
    victims.push_back(buffer);
    --count;
  }
  discard_victims();
  FBufferLimit = std::max(BufferCount(), limit);
}

void TBufferedFile::InitializeBuffers() {
  FCacheHits = FCacheMisses = FReads = FWrites = 0;
  FTotalReads = 0;
  FBufferLimit = std::max(1, MaxBufferCount());
  FReadAheadBuffers = ReadAheadReserve();
}

}  // namespace corvane
