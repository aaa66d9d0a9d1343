// The record components a cursor's callbacks hand to handlers: one for
// the trigger and error hooks, one for the cache-error callback of cached
// updates. Each is made on first need and kept in the cursor's slot, which
// frees it when the cursor closes.
//
// Threads: the cursor's thread.
#pragma once

namespace corvane {

class TCorvaneRecord;
class TDataCursor;

TCorvaneRecord& TriggerRecordOf(TDataCursor& Cursor);
// nullptr when none was made since the cursor opened.
TCorvaneRecord* ExistingTriggerRecordOf(TDataCursor& Cursor);
TCorvaneRecord& CacheErrorRecordOf(TDataCursor& Cursor);

}  // namespace corvane
