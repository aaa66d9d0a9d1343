// TDeferredResultIndexes: a canned result filled by a plain row loop gets
// its indexes built once, sorted and loaded densely, after the last row,
// instead of one key insert per appended row.
//
// Made around a loop that only appends to the result (no search, no
// positioning through an index of the result while it runs). Deferring
// takes effect only on an exclusive result outside a transaction whose
// indexes hold no key yet (the loop starts from an emptied result); keys
// of index 0 end in the RecordID, so the build meets no duplicate. Build
// ends the deferral; a loop or build left by an exception empties the
// result, so that it never holds records its indexes do not know.
//
// Threads: one thread at a time, the statement's.
#pragma once

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_table.h"

namespace corvane {

class TDeferredResultIndexes {
 public:
  TDeferredResultIndexes(TDataCursor& Result, bool Wanted) : FResult(Result) {
    if (!Wanted || !Result.Exclusive() || Result.InTransaction() || Result.CachedUpdates() ||
        Result.DeferIndexKeys())
      return;
    const TDataTable* table = Result.DataTable();
    if (table == nullptr || table->PhysicalRecordsUsed() != 0) return;
    for (uint8_t pos = 0; pos <= table->IndexCount(); ++pos)
      if (table->GetRootPageNumber(pos) != 0) return;
    FResult.SetDeferIndexKeys(true);
    FDeferring = true;
  }
  ~TDeferredResultIndexes() {
    if (!FDeferring) return;
    FResult.SetDeferIndexKeys(false);
    try {
      FResult.EmptyTable();
    } catch (...) {
      // The error that left the loop is the one reported; the next
      // execution empties the result before it fills it.
    }
  }
  TDeferredResultIndexes(const TDeferredResultIndexes&) = delete;
  TDeferredResultIndexes& operator=(const TDeferredResultIndexes&) = delete;

  bool Deferring() const { return FDeferring; }

  // Builds every index of the result from its records and ends deferring.
  void Build() {
    if (!FDeferring) return;
    FResult.BuildDeferredIndexes();
    FDeferring = false;
  }

 private:
  TDataCursor& FResult;
  bool FDeferring = false;
};

}  // namespace corvane
