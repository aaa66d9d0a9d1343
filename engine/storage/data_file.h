// TDataFile: the data file of a table, a buffered file whose blocks are
// records (TRecord, record.h).
//
// The file is the 512-byte header, FieldCount 768-byte field definitions,
// then records of RecordLength bytes numbered from 1. The header and the
// definitions live in memory (TDataFileLayout) while the file is open; the
// shared table writes them back with WriteHeader and WriteFieldDefinitions
// when it flushes. An encrypted table enciphers the definition area and
// every record with the table's password; the header is never enciphered.
// Every error names the table and its database directory.
//
// Threads: owned by one shared table and used under its serialisation;
// each seek-and-transfer runs in one hold of the file section, so other
// users of the same file object in this process never interleave with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/buffered_file.h"
#include "engine/storage/data_file_layout.h"
#include "engine/storage/engine_error.h"

namespace corvane {

class TDataPassword;

// What the data file needs of its shared table beyond the cache's needs.
class TDataFileOwner : public TBufferedFileOwner {
 public:
  // The table's name for messages, and its database directory's name.
  virtual std::string GetProperTableName() const = 0;
  virtual std::string DatabaseName() const = 0;
  // Raises 10498 when no password the session knows proves Digest; else
  // the matching password becomes the table's.
  virtual void VerifyDigest(const TMD5Digest& digest) = 0;
  // The password of an encrypted table; nullptr before VerifyDigest found
  // one, or for a plain table.
  virtual TDataPassword* TablePassword() const = 0;
  // The cursor's read-ahead count for records in that direction.
  virtual int32_t RecordReadAhead(TDataCursor* data_cursor, TReadDirection direction) = 0;
  // One line of a verification or repair log of the cursor.
  virtual void CursorLog(TDataCursor* data_cursor, const std::string& line) = 0;
};

class TDataFile : public TBufferedFile, public TDataFileLayout {
 public:
  TDataFile(TDataEngine& engine, TDataFileOwner& owner);
  ~TDataFile() override;

  // The table's proper name.
  std::string ErrorFileName() const override;
  // Creates the file with the header of a new table (version 6, the engine
  // signature, NextEndingRecord 1, dirty); DefineFields installs the fields.
  void CreateFile() override;
  // Opens, reads the header, checks it (12035, 12036, 8961), has the table
  // verify the password of an encrypted table (10498), reads the field
  // definitions and sizes the cache. After a raise the caller closes.
  void OpenFile() override;
  // Drops the definitions and the cache, then closes.
  void CloseFile() override;

  // DefineFields of the layout, then the cache sized to the new record
  // length (records cached before are dropped).
  void DefineFields(const std::vector<TFieldDefinition>& definitions);

  // --- Cache slots ---
  std::unique_ptr<TBuffer> NewBuffer() override;
  [[noreturn]] void RaiseBuffersCorrupt() override;  // 8962
  void CheckFileLimits() override;                    // 9479
  void NoteBlockAppended() override { NoteRecordAppended(); }
  int32_t MaxBufferCount() override;
  int32_t ReadAheadReserve() override;
  int32_t BlockSize() const override { return RecordLength(); }
  int32_t BufferDataSize() const override { return RecordLength(); }
  int64_t HeaderAreaSize() const override { return TDataFileLayout::HeaderAreaSize(); }
  int32_t BlocksInUse() const override { return TDataFileLayout::BlocksInUse(); }
  int32_t CurrentUpdateStamp() const override { return UpdateStamp(); }
  uint8_t RecentScanDepth() const override { return 4; }
  uint8_t BufferGrowStep() const override { return 64; }
  int32_t ReadAheadBlocks(TDataCursor* data_cursor, TReadDirection direction) override;

  // --- Header ---
  void ReadHeader() override;
  // When forced or dirty: UpdateStamp + 1, LastUpdated := now, the header
  // written at 0, the table written to, clean; true. Else false.
  bool WriteHeader(bool ForceHeader) override;
  void UpdateHeaderStamp() override;
  // The file cut back to its definitions; the record counters start again.
  void ClearHeader() override;
  // The verification check: raises 15878 for a locale that is not
  // installed, 8961 at the first rule the header or definitions break.
  bool CheckHeader() override;
  // Logs one line per finding to the cursor; unless VerifyOnly corrects the
  // header and definitions (both dirty then) and cuts a half-written last
  // record off the file. True when nothing was wrong.
  bool RepairHeader(TDataCursor* DataCursor, bool VerifyOnly);
  bool RepairHeader() override { return RepairHeader(nullptr, false); }

  // --- Field definitions ---
  // Reads the definition area (deciphered for an encrypted table).
  void ReadFieldDefinitions();
  // Writes the definition area when the definitions are dirty (enciphered
  // for an encrypted table, flushed when the session forces flushes); true
  // when written.
  bool WriteFieldDefinitions();
  // Also marks the definitions changed when the range covers them.
  void MarkUnwritten(int64_t position, int32_t size) override;

  // --- Locks (each answers whether the lock or unlock was granted) ---
  bool LockRecord(int32_t RecordToLock);
  bool UnlockRecord(int32_t RecordToUnlock);
  // The bytes of records First to First + Count - 1 in one lock call, and
  // every record lock among them in one unlock call (a record's lock may
  // also be released alone with UnlockRecord).
  bool LockRecords(int32_t First, int32_t Count);
  bool UnlockRecords(int32_t First, int32_t Count);
  bool LockTable();
  // The table lock over record locks of this file object: Held(First,
  // Count) answers whether records First to First + Count - 1 (one lock
  // already in the range) are the caller's; they become part of it.
  bool LockTableCovering(const std::function<bool(int32_t, int32_t)>& Held);
  bool UnlockTable();
  bool LockSemaphore(int32_t SemaphoreToLock);
  bool UnlockSemaphore(int32_t SemaphoreToUnlock);

  // Enciphers or deciphers whole 8-byte blocks in place with the table's
  // password; nothing for a plain table. Raises 10498 for an encrypted
  // table without a password.
  void EncipherBytes(uint8_t* data, int64_t size) const;
  void DecipherBytes(uint8_t* data, int64_t size) const;

  TDataFileOwner& Table() const { return FOwner; }
  // The table and database names of this file's errors.
  TErrorContext ErrorContext() const;

 private:
  TDataPassword& RequirePassword() const;

  TDataFileOwner& FOwner;
};

}  // namespace corvane
