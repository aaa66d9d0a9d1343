/*
 * Keeps a TCorvaneRecord inside a cursor's callback slot, wrapped in the object type that the slot
 * holds, and finds it again by a cast. The trigger and cache-error accessors share one
 * find-or-create template and differ only in the getter and setter they pass.
 */
#include "engine/dataset/callback_records.h"

#include <memory>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_record_dataset.h"

namespace corvane {
namespace {

class TRecordSlot : public TCallbackRecordObject {
 public:
  TCorvaneRecord Record;
};

template <class TGet, class TSet>
TCorvaneRecord& RecordOf(TDataCursor& Cursor, TGet Get, TSet Set) {
  if (auto* slot = dynamic_cast<TRecordSlot*>((Cursor.*Get)())) return slot->Record;
  auto slot = std::make_unique<TRecordSlot>();
  // Taken before the move: the record lives inside the heap object, so the reference outlasts the
  // local pointer.
  TCorvaneRecord& record = slot->Record;
  (Cursor.*Set)(std::move(slot));
  return record;
}

}  // namespace

TCorvaneRecord& TriggerRecordOf(TDataCursor& Cursor) {
  return RecordOf(Cursor, &TDataCursor::CallbackRecordObject, &TDataCursor::SetCallbackRecordObject);
}

TCorvaneRecord* ExistingTriggerRecordOf(TDataCursor& Cursor) {
  auto* slot = dynamic_cast<TRecordSlot*>(Cursor.CallbackRecordObject());
  return slot != nullptr ? &slot->Record : nullptr;
}

TCorvaneRecord& CacheErrorRecordOf(TDataCursor& Cursor) {
  return RecordOf(Cursor, &TDataCursor::CacheCallbackRecordObject, &TDataCursor::SetCacheCallbackRecordObject);
}

}  // namespace corvane
