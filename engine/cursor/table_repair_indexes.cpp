// The index phases of a verification or repair: the walk of every index
// tree, and the rebuild of all indexes from the records when they do not
// match (or when asked to), which removes the records that break a unique
// index.
#include <cmath>
#include <exception>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_repair.h"
#include "engine/storage/data_table.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"

namespace corvane {

// Needs the FActiveCount of the record pass, so it runs after it. A bad tree only clears FIndexOk,
// which makes Run go on to RebuildIndexes; FValid is left to that method. When a rebuild is
// already due, walking the trees would change nothing.
void TTableRepair::IndexPass() {
  if (IndexesRebuilt()) return;
  TDataTable& table = Table();
  const uint8_t count = table.IndexCount();
  StartPhase(Repairing() ? "Repairing index data" : "Verifying index data");
  // Position 0 comes on top of the secondary indexes, so a table with three of them has four trees
  // to walk. The first bad tree ends the loop, since a rebuild replaces them all.
  for (uint8_t pos = 0; pos <= count && FIndexOk; ++pos) {
    if (FActiveCount > 0) {
      try {
        FCursor.SelectKeyIndex(pos);
        const int32_t root = table.GetRootPageNumber(pos);
        TBTreeIndex tree(*FCursor.FPages, FCursor, FCursor.ActiveTreeState());
        if (root <= 0 || !tree.VerifyIndexPage(root, nullptr, FActiveCount, table.PhysicalRecordsUsed()))
          FIndexOk = false;
      } catch (const std::exception&) {
        FIndexOk = false;
      }
    }
    if (count > 0) PhaseAt(pos, count);
  }
  FCursor.SelectKeyIndex(kPhysicalOrderPos);
  FinishPhase();
}

void TTableRepair::RebuildIndexes() {
  const bool forced = FOptions.ForceIndexRebuild;
  if (!Repairing()) {
    Log("Indexes do not match record data and are invalid");
    if (!forced) FValid = false;
    return;
  }
  if (!forced) Log("Indexes do not match record data and are invalid, starting to fix indexes");
  TDataTable& table = Table();
  FCursor.FTextParamsDirty = true;
  table.EmptyIndex();
  FCursor.SelectIndex(kPhysicalOrderPos);
  StartPhase(forced ? "Rebuilding indexes" : "Repairing indexes");
  for (uint32_t n = 1; int64_t(n) <= int64_t(RecordsToWalk()); ++n) {
    TRecord* slot = nullptr;
    TReleaseGuard put_back([&] {
      if (slot != nullptr) table.PutRecord(slot);
    });
    // Stays 0 when HoldRecord throws, so the log line of an unreadable record names a logical ID
    // of 0.
    int32_t id = 0;
    try {
      slot = HoldRecord(n);
      id = slot->ID();
      if (slot->Status() != rsFree) {
        try {
          AddRecordKeys(n, slot->Data());
        } catch (const ECorvaneEngineError& e) {
          // Only a key violation costs the record its place. With records 3 and 8 holding the same
          // unique key, 3 is already in the tree when 8 arrives, so 8 is dropped. Other errors go
          // to the outer catch, which logs them and moves on.
          if (e.ErrorCode != CORVANE_KEYVIOL) throw;
          Log("Error rebuilding index keys for " + RecordText(n, id) + ", " +
              "error fixed but physical record deleted");
          DropRebuildRecord(n, slot->Data());
          slot->SetDirty(true);
          FValid = false;
        }
      }
    } catch (const std::exception& e) {
      Log("Unexpected error '" + std::string(e.what()) + "'" + " during rebuild of index keys for " +
          RecordText(n, id) + ", " + "continuing with repair");
      FValid = false;
    }
    put_back.Release();
    FCursor.FreeAllBlobs(true);
    PhaseAt(n, RecordsToWalk());
  }
  FCursor.SelectKeyIndex(kPhysicalOrderPos);
  FinishPhase();
  if (!forced) {
    Log("Invalid indexes fixed");
    FValid = false;
  }
}

void TTableRepair::AddRecordKeys(uint32_t Number, const uint8_t* Data) {
  TDataTable& table = Table();
  const uint8_t count = table.IndexCount();
  for (uint8_t pos = 0; pos <= count; ++pos) {
    // Unique indexes are asked before the first key is added. Adding along the way would leave
    // keys of a rejected record in the earlier trees, and DropRebuildRecord removes none.
    if (!table.GetIndexDefinition(pos).KeyUnique) continue;
    FCursor.SelectKeyIndex(pos);
    // RecordPass gave FKey its size. The buffer is shared by the indexes, so it is zeroed lest
    // bytes of a longer key remain behind a shorter one.
    std::fill(FKey.begin(), FKey.end(), 0);
    FCursor.GetKeyValues(Data, FKey.data());
    TBTreeIndex tree(*FCursor.FPages, FCursor, FCursor.ActiveTreeState());
    if (tree.KeyExists(FKey.data())) tree.RaiseKeyViolation();
  }
  for (uint8_t pos = 0; pos <= count; ++pos) {
    FCursor.SelectKeyIndex(pos);
    std::fill(FKey.begin(), FKey.end(), 0);
    FCursor.GetKeyValues(Data, FKey.data());
    TBTreeIndex(*FCursor.FPages, FCursor, FCursor.ActiveTreeState()).AddKey(FKey.data(), int32_t(Number));
  }
  FCursor.SelectKeyIndex(kPhysicalOrderPos);
  if (FCursor.GetIndexDefinition(kTextIndexPos).KeyFieldCount > 0) FCursor.AddStoredTextWords(Data, int32_t(Number));
}

void TTableRepair::DropRebuildRecord(uint32_t Number, uint8_t* Data) {
  TDataTable& table = Table();
  FCursor.SelectKeyIndex(kPhysicalOrderPos);
  // No key or word of the record was added: its BLOBs go, then the slot
  // joins the free chain.
  if (table.HasBlobFile()) {
    TReleaseGuard drop_blobs([&] { FCursor.DropEngineBlobs(Data); });
    FCursor.DeleteAllBlobs(Data);
    FCursor.PostRecordBlobs(Data);
    drop_blobs.Release();
  }
  SetRecordStatus(Data, rsFree);
  const int32_t head = table.GetNextFreeRecordNumber();
  // A head one past the last used record names no record and is stored as 0. With 10 records used,
  // a head of 11 gives 0 and a head of 4 gives 4; Number then becomes the head.
  SetRecordNumberWord(Data, head == table.PhysicalRecordsUsed() + 1 ? 0u : uint32_t(head));
  table.SetNextFreeRecordNumber(int32_t(Number));
  // Both counts fall together, because CheckCounters compares them after the rebuild.
  table.DecRecordCount();
  --FActiveCount;
}

}  // namespace corvane
