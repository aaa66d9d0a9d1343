// TIndexFile: the index file of a table, a buffered file whose blocks are
// index pages (TPage, page.h).
//
// The file is the 512-byte header, 32 index definitions of 768 bytes
// (25,088 bytes in all), then pages of IndexPageSize bytes numbered from 1.
// The header and the definitions live in memory (TIndexHeaderArea) while
// the file is open; the shared table writes them back with WriteHeader and
// WriteIndexDefinitions. An encrypted table enciphers the header, the
// definition area as one buffer, and every page. The B-tree code of the
// cursor walks the pages through GetPage and PutBuffer. Every error names
// the table and its database directory.
//
// Threads: owned by one shared table and used under its serialisation;
// each seek-and-transfer runs in one hold of the file section.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/buffered_file.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/index_header.h"
#include "engine/storage/index_page.h"
#include "engine/storage/table_file_owner.h"

namespace corvane {

class TPage;

// What the index file needs of its shared table beyond the common needs.
class TIndexFileOwner : public TTableFileOwner {
 public:
  // The table's page size (its data header's; 1,024 to 16,384).
  virtual int32_t IndexPageSize() const = 0;
  // The table's field with that FieldNum, or nullptr.
  virtual const TFieldDefinition* GetFieldDefinitionByNumber(uint16_t field_num) const = 0;
};

class TIndexFile : public TBufferedFile {
 public:
  TIndexFile(TDataEngine& engine, TIndexFileOwner& owner);
  ~TIndexFile() override;

  // The table's proper name.
  std::string ErrorFileName() const override;
  // Creates the file with a zero header and zero definitions (version 6,
  // the engine signature, NextEndingPage 1, header dirty). The table then
  // sets its definitions and writes header and definitions.
  void CreateFile() override;
  // Opens, reads and checks the header (12035, 12036, 8961 for more than
  // 30 indexes), reads the definitions and sizes the cache. After a raise
  // the caller closes.
  void OpenFile() override;
  // Drops the definitions and the cache, then closes.
  void CloseFile() override;

  // --- Cache slots ---
  std::unique_ptr<TBuffer> NewBuffer() override;
  [[noreturn]] void RaiseBuffersCorrupt() override;  // 8965
  void CheckFileLimits() override;                    // 9479
  void NoteBlockAppended() override;
  int32_t MaxBufferCount() override;
  int32_t ReadAheadReserve() override { return 1; }
  int32_t BlockSize() const override { return IndexPageSize(); }
  int32_t BufferDataSize() const override { return IndexPageSize() - int32_t(kPageHeaderSize); }
  int64_t HeaderAreaSize() const override { return int64_t(kIndexHeaderAreaSize); }
  int32_t BlocksInUse() const override { return FArea.BlocksInUse(); }
  int32_t CurrentUpdateStamp() const override { return FArea.Header.UpdateStamp; }
  uint8_t RecentScanDepth() const override { return 2; }
  uint8_t BufferGrowStep() const override { return 4; }

  // --- Header ---
  void ReadHeader() override;
  // When forced or dirty: UpdateStamp + 1, the (enciphered) header written
  // at 0, the table written to, clean; true. Else false.
  bool WriteHeader(bool force_header) override;
  void UpdateHeaderStamp() override;
  // The file cut back to its definitions; every root page 0, no pages.
  void ClearHeader() override;
  // The verification check: 8961 at the first rule broken.
  bool CheckHeader() override;
  // Logs one line per finding to the cursor; unless verify_only corrects
  // the header and definitions (both dirty then) and removes the indexes
  // that cannot be kept. True when nothing was wrong.
  bool RepairHeader(TDataCursor* data_cursor, bool verify_only);
  bool RepairHeader() override { return RepairHeader(nullptr, false); }
  // The 512 header bytes as held in memory (plain).
  std::array<uint8_t, kIndexHeaderSize> GetHeader() const;
  const TIndexHeader& Header() const { return FArea.Header; }
  bool HeaderDirty() const { return FArea.Header.IsDirty; }

  // --- Definitions ---
  // Reads the 24,576 bytes at 512 (deciphered); positions 0 to IndexCount
  // and 31 are taken.
  void ReadIndexDefinitions();
  // When forced or changed: writes the definition area (enciphered),
  // flushed when the session forces flushes; true when written.
  bool WriteIndexDefinitions(bool force);
  // Also marks the definitions changed when the range covers them.
  void MarkUnwritten(int64_t position, int32_t size) override;
  void ClearIndexDefinitions();
  bool IndexesAreDirty() const { return FArea.DefinitionsDirty; }

  // REQUIRES: pos < 32 for every position argument.
  const TIndexDefinition& GetIndexDefinition(uint8_t pos) const { return FArea.Definitions[pos]; }
  void SetIndexDefinition(uint8_t pos, const TIndexDefinition& definition);
  void UpdateIndexDefinition(uint8_t pos, const TIndexDefinition& definition);
  // 9993, 9487, 12292 naming "Primary".
  void AddPrimaryIndex(const TIndexDefinition& definition);
  // 9487, 10010, 10022, 10027, 12292 naming the index.
  void AddSecondaryIndex(const TIndexDefinition& definition);
  // The caller has freed the index's pages.
  void DeleteIndex(uint8_t pos, bool adjust_index_definitions);
  bool IndexExists(const std::string& new_name) const { return FArea.IndexExists(new_name); }

  uint8_t IndexCount() const { return FArea.Header.IndexCount; }
  // REQUIRES: value <= 30.
  void SetIndexCount(uint8_t value);
  bool AutoPrimaryIndex() const { return FArea.AutoPrimaryIndex(); }

  int32_t GetRootPageNumber(uint8_t pos) const { return FArea.RootPageNumber(pos); }
  void SetRootPageNumber(uint8_t pos, int32_t value) { FArea.SetRootPageNumber(pos, value); }
  int32_t GetDataRootPageNumber(uint8_t pos) const { return FArea.DataRootPageNumber(pos); }
  void SetDataRootPageNumber(uint8_t pos, int32_t value) { FArea.SetDataRootPageNumber(pos, value); }
  // NextFreePage when the free chain is not empty, else NextEndingPage.
  int32_t GetNextFreePageNumber() const { return FArea.NextFreePageNumber(); }
  void SetNextFreePageNumber(int32_t value) { FArea.SetNextFreePageNumber(value); }
  // 0 always; else 1 to BlocksInUse(), nothing in a file without pages.
  bool IsValidPageNumber(int32_t number) const { return FArea.IsValidPageNumber(number); }

  // --- Pages ---
  // The cached page page_num of the index at definition_pos, held (give it
  // back with PutBuffer). Page BlocksInUse() + 1 is appended empty. False
  // (and no page) when the table changed: re-synchronise and retry. 8965
  // for a page number outside the file or a page that does not unpack.
  bool GetPage(TDataCursor* data_cursor, int32_t definition_pos, int32_t page_num, TPage*& page_to_get);
  // A private page buffer initialised for index_pos, in no cache list.
  std::unique_ptr<TPage> CreatePage(int32_t index_pos);

  int32_t IndexPageSize() const { return FOwner.IndexPageSize(); }
  TIndexFileOwner& Table() const { return FOwner; }
  // The table and database names of this file's errors.
  TErrorContext ErrorContext() const;

 private:
  TFieldLookup FieldLookup() const;
  void CheckPageSize() const;

  TIndexFileOwner& FOwner;
  TIndexHeaderArea FArea;
};

}  // namespace corvane
