// The record pass of a verification or repair: every physical record's
// RecordID, free-chain place, hash, index keys, auto-increment values, BLOB
// fields and full-text words.
#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_repair.h"
#include "engine/storage/data_table.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/numbers.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// Records read at once while walking the data file.
constexpr int32_t kRepairReadAhead = 64;

// Sets the cursor's read-ahead for a scope.
class TReadAheadScope {
 public:
  // The old count is read before the new one is set, and the destructor puts it back even when the
  // scope ends by an exception.
  TReadAheadScope(TDataCursor& Cursor, int32_t Count) : FCursor(Cursor), FSaved(Cursor.ReadAheadRecords()) {
    FCursor.SetReadAheadRecords(Count);
  }
  ~TReadAheadScope() { FCursor.SetReadAheadRecords(FSaved); }
  TReadAheadScope(const TReadAheadScope&) = delete;
  TReadAheadScope& operator=(const TReadAheadScope&) = delete;

 private:
  TDataCursor& FCursor;
  int32_t FSaved;
};

// Whole blocks the file holds behind its header area.
int64_t BlocksInFile(TBufferedFile& File) {
  const int64_t bytes = File.GetSize() - File.HeaderAreaSize();
  // The division drops a partial block at the end: 950 bytes behind the header area with blocks of
  // 300 give 3. A file shorter than its header area gives 0.
  return bytes > 0 && File.BlockSize() > 0 ? bytes / File.BlockSize() : 0;
}

}  // namespace

int32_t TTableRepair::RecordsToWalk() const {
  TDataTable& table = Table();
  const int64_t used = std::max(table.PhysicalRecordsUsed(), 0);
  // FDataFileBlocks starts at -1, so the first call measures the file. A header claiming 300
  // records over a file of 320 needs no second look; one claiming 500 is cut to 320 and the file
  // is measured again on each call.
  if (used > FDataFileBlocks) FDataFileBlocks = BlocksInFile(table.DataFile());
  return int32_t(std::min(used, FDataFileBlocks));
}

TRecord* TTableRepair::HoldRecord(uint32_t Number) {
  TRecord* slot = nullptr;
  // A failed read through the cursor is tried once more without it before the error is raised.
  // Both record loops catch that error per record, so one unreadable record does not end them. The
  // caller must give the slot back with PutRecord.
  if (!Table().GetRecord(&FCursor, int32_t(Number), true, rdForward, slot) &&
      !Table().GetRecord(nullptr, int32_t(Number), false, rdNone, slot))
    RaiseError(CORVANE_FILECORRUPT, FCursor.ErrorContext());
  return slot;
}

void TTableRepair::RecordPass() {
  TDataTable& table = Table();
  TReadAheadScope read_ahead(FCursor, kRepairReadAhead);
  FRecordIDList.clear();
  // Kept because a repair can move the table's own counter when it assigns new IDs, while
  // CheckCounters must know whether it stood at INT32_MAX at the start. A verify walk counts on in
  // FNextIDCounter and leaves the table's counter alone.
  FStartLastRecordID = table.GetLastRecordID();
  FNextIDCounter = FStartLastRecordID;
  FLargestRecordID = 0;
  FLargestAutoIncID = 0;
  FActiveCount = 0;
  // Counters of a damaged header (not corrected when verifying) never
  // reach beyond what the files hold.
  FBlocksInUse = table.HasBlobFile()
                     ? int32_t(std::min<int64_t>(std::max(table.PhysicalBlocksUsed(), 0), BlocksInFile(table.BlobFile())))
                     : 0;
  FBlockOffsetBitmap.SetBitCount(0);
  FBlockOffsetBitmap.SetBitCount(uint32_t(FBlocksInUse > 0 ? FBlocksInUse : 0));
  FKey.assign(kKeyBufferSize, 0);
  // The free-record chain is made anew from the free records met.
  if (Repairing()) table.SetNextFreeRecordNumber(0);
  StartPhase(Repairing() ? "Repairing record, index, and BLOB data" : "Verifying record, index, and BLOB data");
  const std::string during = Repairing() ? " during repair for " : " during verification for ";
  const std::string going_on = Repairing() ? "continuing with repair" : "continuing with verification";
  std::vector<uint8_t> copy(size_t(table.RecordSize()));
  for (uint32_t n = 1; int64_t(n) <= int64_t(RecordsToWalk()); ++n) {
    int32_t id = 0;
    TRecord* slot = nullptr;
    TReleaseGuard put_back([&] {
      if (slot != nullptr) table.PutRecord(slot);
    });
    try {
      slot = HoldRecord(n);
      uint8_t* data = slot->Data();
      if (!Repairing()) {
        std::memcpy(copy.data(), slot->Data(), copy.size());
        table.PutRecord(slot);
        // With slot empty, neither the dirty mark below nor the guard can reach the buffer that
        // was just given back.
        slot = nullptr;
        data = copy.data();
      }
      id = GetRecordID(data);
      bool changed = false;
      CheckRecord(n, data, changed);
      if (changed && slot != nullptr) slot->SetDirty(true);
    } catch (const std::exception& e) {
      Log("Unexpected error '" + std::string(e.what()) + "'" + during + RecordText(n, id) + ", " + going_on);
      FValid = false;
    }
    put_back.Release();
    FCursor.FreeAllBlobs(true);
    PhaseAt(n, RecordsToWalk());
  }
  VerifyCollectedKeys();
  FinishPhase();
}

void TTableRepair::CheckRecord(uint32_t Number, uint8_t* Data, bool& Changed) {
  CheckRecordID(Number, Data, Changed);
  if (FOptions.RecoverDeletedRecords && GetRecordStatus(Data) == rsFree) {
    // The status changes before the test for free records below, so a recovered record runs
    // through the checks of a record in use and is counted. Its number word now holds its own
    // number instead of a link to another free record.
    SetRecordStatus(Data, rsInUse);
    SetRecordNumberWord(Data, Number);
    Changed = true;
  }
  if (GetRecordStatus(Data) == rsFree) {
    if (Repairing()) ChainFreeRecord(Number, Data);
    // A free record has no hash or key check and is not counted, but its BLOB slots are still
    // followed, which marks the blocks they use as taken in the bitmap.
    CheckBlobFields(Number, Data, Changed);
    return;
  }
  TMD5Digest digest;
  FCursor.CalcRecordHash(Data, digest);
  if (digest != TCursorFields::GetRecordHash(Data)) {
    LogFinding("Checksum for " + RecordText(Number, GetRecordID(Data)) + " is invalid and " +
               "the data is most likely corrupted");
    if (Repairing()) {
      TCursorFields::PutRecordHash(Data, digest);
      Changed = true;
    }
    FValid = false;
  }
  ++FActiveCount;
  // FIndexOk is asked afresh for each record: once a key or word check has failed, the rebuild is
  // certain and the rest of the pass skips these checks.
  if (!IndexesRebuilt()) CheckIndexKeys(Number, Data);
  CheckAutoIncFields(Data);
  CheckBlobFields(Number, Data, Changed);
  if (!IndexesRebuilt() && FCursor.GetIndexDefinition(kTextIndexPos).KeyFieldCount > 0) {
    try {
      if (!FCursor.VerifyTextWords(Data, int32_t(Number))) FIndexOk = false;
    } catch (const std::exception&) {
      FIndexOk = false;
    }
  }
}

void TTableRepair::CheckRecordID(uint32_t Number, uint8_t* Data, bool& Changed) {
  const int32_t id = GetRecordID(Data);
  // The first record to show an ID keeps it: when records 2 and 9 both hold 40, the insert fails
  // for 9 and only 9 is renumbered. An ID of 0 is refused before it can enter the set.
  if (id != 0 && FRecordIDList.insert(id).second) {
    if (id > FLargestRecordID) FLargestRecordID = id;
    return;
  }
  const std::string line = "Record ID " + std::to_string(id) + " for physical record # " + std::to_string(Number) +
                           " is invalid";
  int32_t new_id = 0;
  Log(Repairing() ? line + ", error fixed" : line);
  // A new ID must not repeat one that an earlier record already holds.
  do {
    if (Repairing()) {
      new_id = FCursor.NextRecordID();
    } else {
      FNextIDCounter = NextWrappedID(FNextIDCounter);
      new_id = FNextIDCounter;
    }
  } while (new_id == 0 || FRecordIDList.count(new_id) != 0);
  SetRecordID(Data, new_id);
  Changed = true;
  FValid = false;
  FRecordIDList.insert(new_id);
  if (new_id > FLargestRecordID) FLargestRecordID = new_id;
}

void TTableRepair::ChainFreeRecord(uint32_t Number, uint8_t* Data) {
  TDataTable& table = Table();
  const int32_t head = table.GetNextFreeRecordNumber();
  SetRecordNumberWord(Data, head == table.PhysicalRecordsUsed() + 1 ? 0u : uint32_t(head));
  table.SetNextFreeRecordNumber(int32_t(Number));
}

void TTableRepair::CheckAutoIncFields(const uint8_t* Data) {
  for (uint16_t pos = 1; pos <= FCursor.PhysicalFieldCount(); ++pos) {
    const TFieldDefinition& field = *FCursor.GetPhysicalFieldDefinitionByPos(pos);
    if (field.DataType != dtInteger || field.SubType != stAutoInc || FieldIsNull(Data, field)) continue;
    const int32_t value = GetLEInt32(FieldValue(Data, field));
    // Starting from 0, values 5, 12 and 9 leave 12, and negative ones change nothing.
    // CheckCounters then reports a stored counter of 10, and a repair raises it to 12.
    if (value != 0 && value > FLargestAutoIncID) FLargestAutoIncID = value;
  }
}

}  // namespace corvane
