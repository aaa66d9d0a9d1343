// The index-rebuild way of an alteration: changed indexes emptied and built
// again in place, over a copy of the index file that is put back when the
// hook stops the work or anything fails.
#include <algorithm>
#include <cstring>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_alter.h"
#include "engine/cursor/table_alter_internal.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_session.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/string_list.h"

namespace corvane {

// Changes the index file in place behind a copy: the changed indexes are emptied, filled by one
// scan of the records, then rejected records are discarded and the definitions written. Until kept
// is set, a return or an exception puts the copy back.
bool TTableAlter::RebuildIndexes() {
  TDataCursor& c = FCursor;
  TDataTable& table = c.Table();
  TDataDirectory& work = *FWorkDirectory;
  table.InternalBackupIndex(work);
  bool kept = false;
  TReleaseGuard restore([&] {
    if (kept) return;
    // The index file as it was; every change still in the caches (records
    // of the data file included) is dropped with it.
    table.InternalRestoreIndex(work, false, true);
    table.FreeBuffers(true, true, true);
    // The text parameters may have been changed in memory, so both flags are cleared: they are to
    // be read again from the restored file and not written over it.
    c.FTextParamsRead = false;
    c.FTextParamsDirty = false;
    c.ReloadIndexState();
    c.SynchLastUpdateStamps();
  });

  std::array<bool, kIndexPositions> changed{};
  bool text_changed = false;
  ApplyIndexChanges(changed, text_changed);
  TLossReports reports(c);
  std::vector<int32_t> discards;
  const bool completed = ScanRecords(changed, text_changed, discards, reports);
  c.SelectIndex(kPhysicalOrderPos);
  if (!completed) return false;

  // The records the hook let go leave the table only now, with their keys
  // in every index that holds them.
  for (int32_t number : discards) {
    TRecord* record = nullptr;
    if (!table.GetRecord(&c, number, false, rdNone, record)) RaiseError(CORVANE_FILECORRUPT, c.ErrorContext());
    TReleaseGuard put([&] { table.PutRecord(record); });
    c.DiscardRejectedRecord(*record, kPhysicalOrderPos);
  }
  Fault(TAlterStep::asIndexesRebuilt);
  WriteDefinitionsInPlace();
  // Set only after WriteDefinitionsInPlace has flushed its changes. A failure before this line
  // restores the copy; one after it leaves the new indexes in place.
  kept = true;
  table.InternalRestoreIndex(work, true, FParams.SuppressBackups || c.DataDirectory().InMemory());
  return true;
}

void TTableAlter::ApplyIndexChanges(std::array<bool, kIndexPositions>& Changed, bool& TextChanged) {
  TDataCursor& c = FCursor;
  TDataTable& t = c.Table();
  TextChanged = TextIndexChanged();
  const uint8_t old_count = t.IndexCount();
  const uint8_t new_count = FParams.NumberOfIndexes;
  const TFieldLookup old_fields = LookupIn(t.DataFile().FieldDefinitions());
  const TFieldLookup new_fields = LookupIn(FParams.FieldDefinitions);

  // With 4 old and 2 new secondary indexes, positions 4 and 3 are deleted here, highest first, and
  // 0 to 2 are compared below. Going from 2 to 4, this loop does nothing and the last one adds 4
  // and 3.
  for (int pos = old_count; pos > new_count; --pos) {
    c.FreeIndexPages(uint8_t(pos));
    t.DeleteIndex(uint8_t(pos), true);
  }
  for (uint8_t pos = 0; pos <= std::min(old_count, new_count); ++pos) {
    const TIndexDefinition& wanted = FParams.IndexDefinitions[pos];
    if (!IndexDefinitionChanged(t.GetIndexDefinition(pos), wanted, old_fields, new_fields, c.ErrorContext()))
      continue;
    // The pages are freed while the position still carries the old index; only then does the new
    // definition replace it.
    c.FreeIndexPages(pos);
    t.SetIndexDefinition(pos, wanted);
    Changed[pos] = true;
  }
  for (int pos = new_count; pos > old_count; --pos) {
    t.SetIndexDefinition(uint8_t(pos), FParams.IndexDefinitions[size_t(pos)]);
    t.SetDataRootPageNumber(uint8_t(pos), 0);
    Changed[size_t(pos)] = true;
  }
  t.SetIndexCount(new_count);
  if (TextChanged) {
    c.FreeIndexPages(kTextIndexPos);
    t.SetIndexDefinition(kTextIndexPos, FParams.IndexDefinitions[kTextIndexPos]);
    TStringList stop_words;
    for (const std::string& word : FStopWords) stop_words.Add(word);
    c.SetTextIndexParams(&stop_words, FSpaceChars, FIncludeChars);
    c.WriteTextIndexParams();
  }
  // The cursor has to pick up the new definitions and count before ScanRecords selects these
  // indexes to build keys.
  c.ReloadIndexState();
}

bool TTableAlter::ScanRecords(const std::array<bool, kIndexPositions>& Changed, bool TextChanged,
                              std::vector<int32_t>& Discards, TLossReports& Reports) {
  TDataCursor& c = FCursor;
  TDataTable& t = c.Table();
  // Removed indexes are not marked as changed, so going from 3 to 2 indexes with the rest equal
  // needs no scan.
  const bool any = TextChanged || std::find(Changed.begin(), Changed.end(), true) != Changed.end();
  if (!any) return true;
  TAlterProgress progress(c, c.DataDirectory().DataSession().ProgressPercent());
  std::vector<uint8_t> image(size_t(t.RecordSize()));
  const int32_t used = t.PhysicalRecordsUsed();
  for (int32_t number = 1; number <= used; ++number) {
    TRecord* slot = nullptr;
    if (!t.GetRecord(&c, number, true, rdForward, slot)) RaiseError(CORVANE_FILECORRUPT, c.ErrorContext());
    std::memcpy(image.data(), slot->Data(), image.size());
    const bool free_slot = slot->Status() == rsFree;
    // The record is given back before keys are added or the hook is asked; from here on the work
    // uses the copy in image.
    t.PutRecord(slot);
    if (!free_slot) {
      try {
        AddRecordKeys(Changed, TextChanged, image.data(), number);
      } catch (const ECorvaneEngineError& e) {
        // Without a hook a lost record stops the work with the error.
        if (!Reports.HasHook()) throw;
        const bool violation = e.ErrorCode == CORVANE_KEYVIOL;
        // Once the hook has answered continue and asked not to be called again, further lost
        // records are discarded without a call.
        if (!Reports.Ask(violation ? dlKeyViolation : dlUnknown, violation ? e.ErrorIndexName : std::string()))
          return false;
        Discards.push_back(number);
      } catch (const std::exception&) {
        if (!Reports.HasHook()) throw;
        if (!Reports.Ask(dlUnknown, std::string())) return false;
        Discards.push_back(number);
      }
    }
    progress.At(number, used);
  }
  progress.Finish();
  return true;
}

void TTableAlter::AddRecordKeys(const std::array<bool, kIndexPositions>& Changed, bool TextChanged,
                                const uint8_t* Image, int32_t Number) {
  TDataCursor& c = FCursor;
  const uint8_t count = FParams.NumberOfIndexes;
  std::vector<uint8_t> key;
  // The index is selected first because the key size and values are those of the active index. The
  // buffer is zeroed each time so that no bytes of the previous key remain in it.
  auto record_key = [&](uint8_t Pos) {
    c.SelectKeyIndex(Pos);
    key.assign(c.KeySize(), 0);
    c.GetKeyValues(Image, key.data());
  };
  // First every unique index refuses a key it holds, so that a refused
  // record has no key in any changed index.
  for (uint8_t pos = 0; pos <= count; ++pos) {
    // If records 4 and 9 share a key in a unique index, 4 already has its key when 9 arrives, so 9
    // is refused. If a record clashes only in index 2, a single pass would already have added its
    // key to index 1.
    if (!Changed[pos] || !FParams.IndexDefinitions[pos].KeyUnique) continue;
    record_key(pos);
    TBTreeIndex tree(*c.FPages, c, c.ActiveTreeState());
    if (tree.KeyExists(key.data())) tree.RaiseKeyViolation();
  }
  for (uint8_t pos = 0; pos <= count; ++pos) {
    if (!Changed[pos]) continue;
    record_key(pos);
    TBTreeIndex tree(*c.FPages, c, c.ActiveTreeState());
    tree.AddKey(key.data(), Number);
  }
  if (TextChanged) c.AddStoredTextWords(Image, Number);
}

}  // namespace corvane
