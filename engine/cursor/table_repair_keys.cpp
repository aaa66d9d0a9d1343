// The index keys of the record pass: collected per index and checked
// against each tree in key order, one walk of its leaves per run of keys.
#include <exception>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_repair.h"
#include "engine/storage/data_table.h"

namespace corvane {

void TTableRepair::CheckIndexKeys(uint32_t Number, const uint8_t* Data) {
  TDataTable& table = Table();
  try {
    // Set up at the first record in use. The memory is split evenly, so a table with three
    // secondary indexes gives each of its four collections a quarter. Each index is selected
    // before the cursor is asked for its key size.
    if (FRecordKeys.empty()) {
      const size_t share = FCursor.IndexBuildMemory() / (size_t{table.IndexCount()} + 1);
      for (uint8_t pos = 0; pos <= table.IndexCount(); ++pos) {
        FCursor.SelectKeyIndex(pos);
        FRecordKeys.emplace_back(FCursor.KeySize(), share, size_t(RecordsToWalk()));
      }
    }
    for (uint8_t pos = 0; pos <= table.IndexCount() && pos < FRecordKeys.size() && FIndexOk; ++pos) {
      FCursor.SelectKeyIndex(pos);
      TIndexBuildKeys& keys = FRecordKeys[pos];
      FCursor.GetKeyValues(Data, keys.Next());
      keys.Add(int32_t(Number));
      if (keys.Full()) VerifyRecordKeys(pos);
    }
  } catch (const std::exception&) {
    // A failure here counts against the indexes, not the record, so the record's remaining checks
    // still run.
    FIndexOk = false;
  }
  FCursor.SelectKeyIndex(kPhysicalOrderPos);
}

void TTableRepair::VerifyRecordKeys(uint8_t Pos) {
  TIndexBuildKeys& keys = FRecordKeys[Pos];
  if (FIndexOk && keys.Count() > 0) {
    FCursor.SelectKeyIndex(Pos);
    keys.Sort(FCursor);
    TBTreeIndex tree(*FCursor.FPages, FCursor, FCursor.ActiveTreeState());
    if (!tree.VerifySortedKeys(keys.Sorted())) FIndexOk = false;
  }
  // Cleared even when nothing was verified, so that a full collection can take keys again.
  keys.Clear();
}

void TTableRepair::VerifyCollectedKeys() {
  try {
    // Runs that never filled up are still waiting at this point; without this last round their
    // keys would go unchecked.
    for (size_t pos = 0; pos < FRecordKeys.size(); ++pos) VerifyRecordKeys(uint8_t(pos));
  } catch (const std::exception&) {
    FIndexOk = false;
  }
  FRecordKeys.clear();
  FCursor.SelectKeyIndex(kPhysicalOrderPos);
}

}  // namespace corvane
