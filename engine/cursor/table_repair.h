// TTableRepair: one verification or repair walk over a table open in a
// repairing cursor: the file headers, the full-text parameters, every
// physical record (RecordID, hash, BLOB chains, index keys, full-text
// words), the index trees and the header counters, and the rebuild of all
// indexes when they do not match the records.
//
// Every finding is logged through the cursor (when logging is asked for)
// and makes the result false; in repair mode it is fixed as well. A verify
// walk works on copies of the records and blocks and never marks a buffer
// or a header changed, so it writes nothing, whatever the other options.
//
// Threads: the cursor's thread; the cursor is exclusive, so no other user
// of the table runs meanwhile.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/cursor/cursor_callbacks.h"
#include "engine/cursor/index_build_keys.h"
#include "engine/storage/data_bitmap.h"

namespace corvane {

class TBlock;
class TDataCursor;
class TDataTable;
class TRecord;
struct TFieldDefinition;

struct TRepairOptions {
  bool VerifyOnly = true;
  bool FixBlobSignatures = false;
  bool SendProgress = false;
  bool SendLog = false;
  bool ForceIndexRebuild = false;
  bool RecoverDeletedRecords = false;
};

class TTableRepair {
 public:
  // REQUIRES: Cursor is open with its repairing flag set.
  TTableRepair(TDataCursor& Cursor, const TRepairOptions& Options);
  TTableRepair(const TTableRepair&) = delete;
  TTableRepair& operator=(const TTableRepair&) = delete;

  // The whole walk from the start line to the completion line; true when
  // nothing was found.
  bool Run();

 private:
  // --- Reporting (table_repair.cpp) ---
  void Log(const std::string& Line) const;
  // Line, with ", error fixed" appended in repair mode.
  void LogFinding(const std::string& Line) const;
  // "physical record # <n> (logical record ID of <id>)".
  static std::string RecordText(uint32_t Number, int32_t RecordID);
  // Stepped progress of one phase: a new percentage only when it grew by
  // the session's step; Finish reports 100 unless done.
  void StartPhase(const std::string& Step);
  void PhaseAt(int64_t Done, int64_t Total);
  void FinishPhase();

  // --- Phases (table_repair.cpp) ---
  void CheckHeaders();
  // Key layouts the index pages cannot hold (a compression type beyond the
  // known ones), which the header checks of the index file leave alone.
  void CheckKeyLayouts();
  void CheckTextParams();
  void CheckCounters();

  // --- Record pass (table_repair_records.cpp) ---
  void RecordPass();
  // The physical records in use that the data file holds. The file does not
  // shrink during a walk: its size is asked again only when the header
  // claims more records than it was last found to hold.
  int32_t RecordsToWalk() const;
  // Record Number of the table, held (read ahead on a miss).
  TRecord* HoldRecord(uint32_t Number);
  // One record; Data is the held slot (repair) or a copy (verify).
  void CheckRecord(uint32_t Number, uint8_t* Data, bool& Changed);
  void CheckRecordID(uint32_t Number, uint8_t* Data, bool& Changed);
  // Collects the record's key of every index; a run of keys is checked
  // against its tree when the collection is full and at the end of the
  // pass (VerifyCollectedKeys), which answers what a descent per record
  // would.
  void CheckIndexKeys(uint32_t Number, const uint8_t* Data);
  void VerifyRecordKeys(uint8_t Pos);
  void VerifyCollectedKeys();
  void CheckAutoIncFields(const uint8_t* Data);
  void ChainFreeRecord(uint32_t Number, uint8_t* Data);

  // --- BLOB chains (table_repair_blobs.cpp) ---
  void CheckBlobFields(uint32_t Number, uint8_t* Data, bool& Changed);
  // The chain at First of one BLOB field; First may become 0 (repair).
  bool CheckBlobChain(int32_t& First, int32_t RecordID, uint32_t Number, int32_t Signature);
  // The block, held, without the file's checks of its header (which this
  // walk makes itself). REQUIRES: 1 <= BlockNumber <= blocks in use.
  TBlock* HoldBlock(int32_t BlockNumber);

  // --- Indexes (table_repair_indexes.cpp) ---
  void IndexPass();
  void RebuildIndexes();
  // Keys and words of one record into the emptied indexes; 9729 before any
  // key is added when a unique index holds the key already.
  void AddRecordKeys(uint32_t Number, const uint8_t* Data);
  void DropRebuildRecord(uint32_t Number, uint8_t* Data);

  bool Repairing() const { return !FOptions.VerifyOnly; }
  bool IndexesRebuilt() const { return FOptions.ForceIndexRebuild || !FIndexOk; }

  // The table the cursor has open (again after Reopen).
  TDataTable& Table() const;
  // Closed and opened again, still repairing, with the callbacks kept.
  void Reopen();

  TDataCursor& FCursor;
  TRepairOptions FOptions;
  TCursorCallbacks FCallbacks;
  uint16_t FProgressStep;

  bool FValid = true;
  bool FDataOk = true;
  bool FIndexOk = true;
  bool FBlobOk = true;
  // The RecordIDs met so far, in ascending order.
  std::set<int32_t> FRecordIDList;
  // The BLOB blocks that belong to a chain met earlier.
  TDataBitmap FBlockOffsetBitmap;
  int32_t FStartLastRecordID = 0;
  int32_t FNextIDCounter = 0;
  int32_t FLargestRecordID = 0;
  int32_t FLargestAutoIncID = 0;
  int32_t FActiveCount = 0;
  int32_t FBlocksInUse = 0;
  mutable int64_t FDataFileBlocks = -1;

  std::string FPhaseStep;
  int FLastPercent = -1;
  std::vector<uint8_t> FKey;
  // Per index position, the record keys of the pass not yet checked
  // against the tree (table_repair_keys.cpp).
  std::vector<TIndexBuildKeys> FRecordKeys;
};

}  // namespace corvane
