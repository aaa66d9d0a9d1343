// TBufferedFile: a table file made of a header area followed by numbered
// fixed-size blocks (block n at HeaderAreaSize() + (n - 1) * BlockSize()),
// with a cache of block buffers in front of it.
//
// The shared table asks for a block by number (GetBuffer), works on the
// buffer in place and hands it back (PutBuffer); changed buffers are queued
// and written back in runs of consecutive blocks (FlushBuffers). Changed
// buffers stay in the cache until the table flushes them, which is how a
// transaction works without a log: commit flushes, rollback frees the
// buffers (FreeBuffers) and re-reads the headers. A miss reads several
// blocks in one transfer in the direction the cursor moves; a short scan of
// the most recently used buffers precedes a look-up by block number. A failed flush leaves the unwritten buffers dirty and queued, so
// the next flush writes them; a buffer whose Read raised while its block
// was loaded leaves the cache, so the next access reads the block again.
//
// The data, index and BLOB file kinds supply the sizes, limits, header and
// buffer objects through the abstract operations.
//
// Threads: the cache belongs to one shared table and is used under that
// table's serialisation; it takes no lock of its own except the file
// section around every seek-and-transfer pair.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/buffer.h"
#include "engine/storage/buffer_index.h"
#include "engine/storage/engine_file.h"

namespace corvane {

class TBufferedFile;
class TDataCursor;
class TDataSession;

// Direction of a read-ahead.
enum TReadDirection : uint8_t {
  rdNone = 0,
  rdForward = 1,   // towards higher block numbers
  rdBackward = 2,  // towards lower block numbers
};

// What a buffered file needs of the shared table that owns it.
class TBufferedFileOwner {
 public:
  virtual ~TBufferedFileOwner() = default;
  virtual TDataSession& DataSession() const = 0;
  virtual bool InTransaction() const = 0;
  // Something was written to one of the table's files since it was opened.
  virtual bool WrittenTo() const = 0;
  virtual void SetWrittenTo() = 0;
  // On a cache miss (without strict change detection): the cursor takes
  // its table read lock, unless it is exclusive or read-only; true when
  // that showed the table changed.
  virtual bool CursorLockTableForRead(TDataCursor* data_cursor) = 0;
};

// Where a flush's writes go instead of the file while the table collects
// them for its commit journal (commit_journal.h).
class TWriteCapture {
 public:
  virtual ~TWriteCapture() = default;
  virtual void Capture(TBufferedFile& file, int64_t position, const uint8_t* bytes, int32_t size) = 0;
};

// The fixed bytes accounted per buffer object besides its data.
inline constexpr int32_t kBufferObjectSize = 64;

class TBufferedFile : public TEngineFile {
 public:
  TBufferedFile(TDataEngine& engine, TBufferedFileOwner& owner);
  // Closes the file (freeing the buffers).
  ~TBufferedFile() override;

  // Frees the buffers, then closes.
  void CloseFile() override;
  // Frees the buffers of a previous file, then creates.
  void CreateFile() override;

  // --- Supplied by each file kind ---
  virtual std::unique_ptr<TBuffer> NewBuffer() = 0;
  // Raises the kind's buffers-corrupt error (8962, 8965 or 8963).
  [[noreturn]] virtual void RaiseBuffersCorrupt() = 0;
  // Raises 9479 when one more block would exceed the engine's limits.
  virtual void CheckFileLimits() = 0;
  // The header's next-ending block number + 1; the header is dirty.
  virtual void NoteBlockAppended() = 0;
  virtual int32_t MaxBufferCount() = 0;
  virtual int32_t ReadAheadReserve() = 0;
  virtual int32_t BlockSize() const = 0;
  virtual int32_t BufferDataSize() const = 0;
  virtual int64_t HeaderAreaSize() const = 0;
  // Blocks 1 to this number exist.
  virtual int32_t BlocksInUse() const = 0;
  // The update stamp of the header held in memory.
  virtual int32_t CurrentUpdateStamp() const = 0;
  virtual uint8_t RecentScanDepth() const = 0;
  virtual uint8_t BufferGrowStep() const = 0;
  // How many blocks the cursor wants read in that direction; 1 here.
  virtual int32_t ReadAheadBlocks(TDataCursor* data_cursor, TReadDirection direction);

  // --- Header ---
  // Reads the header at offset 0 in one hold of the file section and
  // clears its dirty flag.
  virtual void ReadHeader() = 0;
  // When forced or dirty: stamp + 1, written at 0, table written to, clean;
  // true. Otherwise false.
  virtual bool WriteHeader(bool force_header) = 0;
  // Stamp + 1, dirty, table written to; nothing written.
  virtual void UpdateHeaderStamp() = 0;
  // Cuts the file back to its header area (flushed to disk when the
  // session forces buffer flushes) and marks the table written to; the
  // kinds then reset their header counters.
  virtual void ClearHeader();
  virtual bool CheckHeader() = 0;
  virtual bool RepairHeader() = 0;
  // Re-reads the header; true when its update stamp differs from the one
  // held before, which is how another process's writes are noticed.
  virtual bool CheckForChanges();

  // --- Cache ---
  // Holds the buffer of block buffer_num in buffer_to_get. Block
  // BlocksInUse() + 1 is appended without a read. False (and no buffer)
  // when a miss found that the table changed: the caller re-synchronises
  // and retries. Raises the kind's corrupt code for a block number outside
  // 1..BlocksInUse() + 1, 9217 for a failed read, 9479 at the limits, and
  // what a buffer's Read raises (the blocks filled before it stay cached).
  bool GetBuffer(TDataCursor* data_cursor, int32_t definition_pos, int32_t buffer_num,
                 bool read_ahead, TReadDirection direction, TBuffer*& buffer_to_get);
  // Releases one hold; a dirty buffer not yet queued is queued. nullptr is
  // ignored.
  void PutBuffer(TBuffer* buffer_to_release);
  // Writes the queued buffers in runs of consecutive blocks; true when a
  // run was written. Raises 9218 for a failed write, the kind's corrupt
  // code for a held buffer in a run, and what a buffer's Write raises; the
  // failed run and the later ones stay dirty and queued.
  bool FlushBuffers();
  // Drops every buffer; unflushed changes are lost.
  void FreeBuffers();
  // Brings the cache back towards MaxBufferCount().
  void AdjustBuffers();
  // Statistics to 0; limit, write queue and read-ahead reserve from the kind.
  void InitializeBuffers();
  // HeaderAreaSize() + BlocksInUse() * BlockSize().
  int64_t GetFileSize() const;

  // --- Commit journal ---
  // While set, the writes of a flush (block runs, header, definitions) go
  // to the capture instead of the file. nullptr writes to the file again.
  void SetWriteCapture(TWriteCapture* capture) { FCapture = capture; }
  bool Capturing() const { return FCapture != nullptr; }
  // size bytes at position in one hold of the file section, or to the
  // capture while one is set; raises 9218.
  void WriteAt(int64_t position, const void* bytes, int32_t size) override;
  // Captured writes that never reached the file: the cached blocks of the
  // range are dirty and queued again, and a range in the header area marks
  // the header changed, so that the next flush writes them.
  virtual void MarkUnwritten(int64_t position, int32_t size);

  // Blocks first to first + count - 1 as the file holds them, count *
  // BlockSize() bytes into dest (not deciphered), in one read that passes
  // by the cache; true when the file is on disk, every block is there and
  // none of them is changed or held in the cache (dirty, queued, held or
  // flagged). False, and dest is not to be used, otherwise.
  // REQUIRES: first >= 1, count >= 1.
  bool ReadUnchangedBlocks(int32_t first, int32_t count, std::vector<uint8_t>& dest);

  // The cached buffer of a block, or nullptr; touches neither the
  // most-recently-used order nor the statistics.
  TBuffer* CachedBuffer(int32_t number) const;
  // The most recently used buffer; TBuffer::NextBuffer walks the list.
  TBuffer* FirstBuffer() const { return FFirstBuffer; }
  TBuffer* LastBuffer() const { return FLastBuffer; }
  int32_t BufferCount() const { return FBuffers.Size(); }
  int32_t BufferLimit() const { return FBufferLimit; }
  int32_t WriteQueueCount() const { return int32_t(FWriteBuffers.size()); }
  // The writes FlushBuffers would make of the queue as it stands (a shared
  // file's queue; an exclusive file's is rebuilt by the flush).
  int32_t QueuedWriteRuns() const;
  int32_t ReadAheadBuffers() const { return FReadAheadBuffers; }
  // Never evict in exclusive mode.
  bool BufferAll() const { return FBufferAll; }
  void SetBufferAll(bool value) { FBufferAll = value; }

  int32_t CacheHits() const { return FCacheHits; }
  int32_t CacheMisses() const { return FCacheMisses; }
  int32_t Reads() const { return FReads; }
  int64_t TotalReads() const { return FTotalReads; }
  int32_t Writes() const { return FWrites; }

  TBufferedFileOwner& DataTable() const { return FDataTable; }

  // max(1, min(max_size / (block_size + kBufferObjectSize), max_count)),
  // or max_count for a block size of 0: the cache limit of a file kind.
  static int32_t CacheLimit(int32_t max_size, int32_t max_count, int32_t block_size);

 protected:
  // Reads size bytes of the header at offset 0 in one hold of the file
  // section; raises 9217 when fewer arrive.
  void ReadHeaderImage(void* image, int32_t size);
  // Writes the header image at offset 0 in one hold of the file section
  // and marks the table written to; raises 9218.
  void WriteHeaderImage(const void* image, int32_t size);

  TBufferedFileOwner& FDataTable;

 private:
  int64_t BlockPosition(int32_t number) const {
    return HeaderAreaSize() + int64_t(number - 1) * BlockSize();
  }
  void MoveToFront(TBuffer* buffer);
  void Unlink(TBuffer* buffer);
  void LinkFront(TBuffer* buffer);
  // A buffer for block number (not cached) at the front of the MRU list.
  TBuffer* ObtainBuffer(int32_t number, int32_t definition_pos);
  // The least recently used buffer that may be reused, or nullptr.
  TBuffer* FindVictim();
  bool MayBeReused(const TBuffer& buffer) const;
  // The end (one past) of the write run that starts at start of the queue.
  size_t RunEnd(size_t start) const;
  bool InReadWindow(int32_t number) const;
  int32_t LimitReadAhead(int32_t buffer_num, TReadDirection direction, int32_t count) const;
  TBuffer* Load(int32_t definition_pos, int32_t buffer_num, TReadDirection direction,
                int32_t count);
  void WriteRun(size_t first, size_t count);
  // Removes a buffer from every list and frees it.
  void DiscardBuffer(TBuffer* buffer);
  void ResetReadWindow();

  std::vector<uint8_t> FReadBuffer;
  int32_t FReadSize = 0;
  int64_t FReadFilePos = 0;
  // A flush flagged buffers of the read window (ResetReadWindow clears them).
  bool FReadFlagsSet = false;
  std::vector<uint8_t> FWriteBuffer;
  TBuffer* FFirstBuffer = nullptr;
  TBuffer* FLastBuffer = nullptr;
  // By block number. The buffers belong to the cache: each is on the MRU
  // list exactly once and is freed when it leaves the cache.
  TBufferIndex FBuffers;
  int32_t FBufferLimit = 1;
  std::vector<TBuffer*> FWriteBuffers;
  int32_t FCacheHits = 0;
  int32_t FCacheMisses = 0;
  int32_t FReads = 0;
  int64_t FTotalReads = 0;
  int32_t FWrites = 0;
  int32_t FReadAheadBuffers = 1;
  bool FBufferAll = false;
  TWriteCapture* FCapture = nullptr;
};

}  // namespace corvane
