// TCommitJournal: the after-images of one flush of a table, kept in a side
// file beside the table files, so that a flush reaches the data, index and
// BLOB files whole or not at all when the process dies in the middle.
//
// Life cycle. The table's flush (outside a transaction, or its commit)
// collects every page, record, block, header and definitions area it would
// write (Add), which go on to the side file in pieces of at most
// StagingLimit() bytes as they are collected, so that a large flush is
// not held in memory a second time; Commit writes the rest and the commit
// mark, Apply writes the images into the table files (read back from the
// side file where they are no longer held) and Finish voids the side
// file's header. The side file is the data file's on-disk
// name followed by ".jnl" (`orders.dat.jnl`), beside it, so that a table
// and its backup copies never share one; it is created at the table's
// first flush, stays open while the table is open, and is deleted when the
// table closes and no other process holds it. It keeps its size between
// flushes: each journal overwrites the last in place (no block of the file
// is allocated or freed per flush), and a header that does not check, as
// after Finish, means that nothing is pending. A kill
// before the commit mark leaves an incomplete journal and untouched table
// files; a kill after it leaves a complete journal that the next user
// replays (Load, then Apply, then Finish). Replaying writes the same bytes
// again, so a replay cut short by another kill is simply replayed again.
//
// Layout of the side file (little-endian):
//   header, 24 bytes:  0 magic "CVJRNL\r\n", 8 u32 version (1),
//                      12 u64 a number new for every journal, 20 u32
//                      CRC-32 of bytes 0..19
//   entry, 24 bytes + image: 0 u8 file (1 data, 2 index, 3 BLOB), 1..3 zero,
//                      4 u32 image length (> 0), 8 i64 file position,
//                      16 u32 check of the image (a word-wise multiply-xor
//                      hash, Check in the .cpp), 20 u32 CRC-32 of bytes
//                      0..19, then the image bytes
//   commit mark, 32 bytes: 0 u8 0xFF, 1..3 zero, 4 u32 entry count,
//                      8 i64 offset of the mark, 16 u64 the header's number,
//                      24 u32 check (as for images) of the header and all
//                      entry heads in order, 28 u32 CRC-32 of bytes 0..27
// Anything after the mark is ignored (an older, longer journal). The mark
// repeats the header's number, so a new header torn off in front of an
// older journal never makes that one whole again. A journal without a
// valid mark, or with any check failing, is incomplete and is dropped.
//
// Threads: one table's object, used under that table's serialisation. The
// caller holds a lock that shuts out every other writer of the table (the
// write range while writing; a read slot, the write range or an exclusive
// open while replaying), so two replays can only write the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/engine_file.h"

namespace corvane {

class TDataEngine;

enum TJournalFileKind : uint8_t { jkData = 1, jkIndex = 2, jkBlob = 3 };

enum TJournalState : uint8_t {
  jsEmpty,       // no side file, or an empty one: nothing pending
  jsIncomplete,  // no valid commit mark: nothing of it reached the table files
  jsComplete,    // a whole journal: to be replayed
};

struct TJournalEntry {
  TJournalFileKind Kind = jkData;
  int64_t Position = 0;
  int32_t Size = 0;
  // Where the image starts in the journal's bytes.
  size_t ImageOffset = 0;
};

// Writes one image into the table file of that kind.
using TJournalWriter =
    std::function<void(TJournalFileKind kind, int64_t position, const uint8_t* bytes, int32_t size)>;

class TCommitJournal {
 public:
  static constexpr size_t kHeaderSize = 24;
  static constexpr size_t kEntryHeadSize = 24;
  static constexpr size_t kMarkSize = 32;
  static constexpr const char* kExtension = ".jnl";
  // Image room that Begin keeps from the previous flush.
  static constexpr size_t kKeptImageCapacity = size_t(1) << 20;
  // Collected bytes beyond this go on to the side file before Commit.
  static constexpr size_t kDefaultStagingLimit = size_t(1) << 20;

  explicit TCommitJournal(TDataEngine& engine);
  ~TCommitJournal();
  TCommitJournal(const TCommitJournal&) = delete;
  TCommitJournal& operator=(const TCommitJournal&) = delete;

  // The side file of a data file: its name followed by kExtension.
  static std::string NameFor(const std::string& data_file_name);
  // REQUIRES: the side file is closed.
  void SetFileName(const std::string& name) { FFile.SetFileName(name); }
  const std::string& FileName() const { return FFile.FileName(); }

  // Bytes held before they go on to the side file (tests lower it).
  size_t StagingLimit() const { return FStagingLimit; }
  void SetStagingLimit(size_t value) { FStagingLimit = value; }
  // The staging limit of journals made from now on in this process
  // (crash tests lower it; kDefaultStagingLimit otherwise).
  static void SetNewStagingLimit(size_t value);

  // --- Writing a flush ---
  // Forgets the images of the previous flush. sync: the side file, when
  // this journal creates it, gets a durable directory entry.
  void Begin(bool sync = false);
  // Room for this many more image bytes in at most entries images, so that
  // a large flush's images are not grown by doubling.
  void Reserve(size_t image_bytes, size_t entries);
  // Raises the file layer's errors when the images go on to the side file.
  void Add(TJournalFileKind kind, int64_t position, const void* bytes, int32_t size);
  // Drops a journal that will not be committed; a part of it that reached
  // the side file is voided there (best effort: it has no mark anyway).
  void Abandon();
  bool Empty() const { return FEntries.empty(); }
  bool Holds(TJournalFileKind kind, int64_t position) const;
  const std::vector<TJournalEntry>& Entries() const { return FEntries; }
  // Writes the images and the commit mark to the side file, creating it
  // when needed; with sync the side file (and a new directory entry) reach
  // the disk first. Raises the file layer's errors.
  void Commit(bool sync);
  // Hands every image to write, the data header (position 0) first, so
  // that another process's change detection sees that a replay may be due.
  // Images no longer held are read back from the side file piece by piece
  // (raises the file layer's errors).
  void Apply(const TJournalWriter& write);
  // Voids the side file's header: nothing is pending any more.
  void Finish();
  // Closes the side file; with remove, deletes it when nothing is pending
  // and no other process holds it (a refused delete is no error).
  void Close(bool remove);

  // --- Replaying ---
  // Whether the side file (exact name) starts with a header that checks.
  bool Pending() const;
  // Reads the side file into this object. jsComplete: Entries() and Apply
  // replay it. Raises the file layer's errors for an unreadable file.
  TJournalState Load(int64_t max_file_size);
  // Checks a journal image; with jsComplete the entries are filled.
  // Positions and lengths beyond max_file_size make it incomplete.
  static TJournalState Parse(const uint8_t* bytes, size_t size, int64_t max_file_size,
                             std::vector<TJournalEntry>& entries);

 private:
  void OpenSideFile(bool sync);
  // Writes the held bytes at FImageStart and holds none.
  void Spill();
  // The image of entry e, held or read into FWindow with the entries after
  // it that fit.
  const uint8_t* ImageOf(size_t e);

  TEngineFile FFile;
  // The journal's bytes from FImageStart on; those before it are in the
  // side file.
  std::vector<uint8_t> FImage;
  size_t FImageStart = 0;
  std::vector<TJournalEntry> FEntries;
  // The header and every entry head in order, for the mark's check.
  std::vector<uint8_t> FHeads;
  // Side-file bytes read back by Apply: journal offsets [FWindowStart,
  // FWindowStart + FWindow.size()).
  std::vector<uint8_t> FWindow;
  size_t FWindowStart = 0;
  size_t FStagingLimit;
  bool FSync = false;
  // The side file may hold a journal that Finish has not voided.
  bool FPending = false;
  // A committed journal that Finish has not voided: it is the only record
  // of what the table files may lack, so the next journal is held whole
  // until its own mark is written.
  bool FUnfinished = false;
};

}  // namespace corvane
