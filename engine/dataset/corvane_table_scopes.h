// The guards every table operation takes: one database-use flag, put back
// as it was on every path, and the cursor an operation works on (the
// table's own when open, else a private one that goes with the guard).
#pragma once

#include <memory>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_table.h"

namespace corvane {

// A bool of the table set for the guard's life.
class TRaisedFlag {
 public:
  explicit TRaisedFlag(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TRaisedFlag() { FFlag = false; }
  TRaisedFlag(const TRaisedFlag&) = delete;
  TRaisedFlag& operator=(const TRaisedFlag&) = delete;

 private:
  bool& FFlag;
};

class TCorvaneTable::TFlagScope : public TDBFlagScope {
 public:
  using TDBFlagScope::TDBFlagScope;
};

class TCorvaneTable::TTemporaryCursor {
 public:
  // The table's own cursor when it has one (unless Private), else a new
  // one, opened when Open.
  TTemporaryCursor(TCorvaneTable& Table, bool Open, bool Exclusive, bool Private = false) {
    if (!Private && Table.FHandle != nullptr) {
      FCursor = Table.FHandle;
      return;
    }
    FOwned = Table.NewTableCursor(Open, Exclusive, Table.FReadOnly);
    FCursor = FOwned.get();
  }
  TTemporaryCursor(const TTemporaryCursor&) = delete;
  TTemporaryCursor& operator=(const TTemporaryCursor&) = delete;

  bool Own() const { return FOwned == nullptr; }
  TDataCursor* operator->() const { return FCursor; }
  TDataCursor& operator*() const { return *FCursor; }

 private:
  std::unique_ptr<TDataCursor> FOwned;
  TDataCursor* FCursor = nullptr;
};

// The cursor's progress, log and data-lost routines are dropped when the
// operation ends, also on error.
class TCorvaneTable::TCallbackScope {
 public:
  explicit TCallbackScope(TDataCursor& Cursor) : FCursor(Cursor) {}
  ~TCallbackScope() { FCursor.ClearCallbacks(); }
  TCallbackScope(const TCallbackScope&) = delete;
  TCallbackScope& operator=(const TCallbackScope&) = delete;

 private:
  TDataCursor& FCursor;
};

}  // namespace corvane
