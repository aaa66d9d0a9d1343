// TCursorCloseGuard: closes a cursor a statement opened for itself when
// the scope ends, on every path; an error while closing is not raised
// over the one that ended the scope.
#pragma once

#include "engine/cursor/data_cursor.h"

namespace corvane {

class TCursorCloseGuard {
 public:
  explicit TCursorCloseGuard(TDataCursor& Cursor) : FCursor(Cursor) {}
  ~TCursorCloseGuard() {
    try {
      if (FCursor.IsOpen()) FCursor.CloseCursor(false);
      FCursor.SetSystemOpen(false);
    } catch (...) {
    }
  }
  TCursorCloseGuard(const TCursorCloseGuard&) = delete;
  TCursorCloseGuard& operator=(const TCursorCloseGuard&) = delete;

 private:
  TDataCursor& FCursor;
};

}  // namespace corvane
