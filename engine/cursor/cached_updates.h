// Cached updates of a data cursor: a dataset edits a private in-memory copy
// of its table (the cache cursor) and later applies every change to the
// table at once. The cache lives in an engine session of its own, in the
// in-memory directory of that session, so no other session sees it; it is
// filled from the source through an all-records stream image and applied
// through a changes-only image (table_stream.h).
//
// TCachedUpdates holds the steps the cursor's cached-update members run;
// the state (session, directory, cache cursor, error callback) lives on the
// source cursor.
//
// Threads: the source cursor's thread; the cache session is used only from
// it.
#pragma once

#include <cstdint>
#include <exception>

namespace corvane {

class TDataCursor;

// Asked about each change an apply cannot make. Response (0 on entry): 0
// raise the error, 1 abort silently, 2 retry the change (Retrying is then
// true), any other value skip it. OperationType: 0 append (RecordNumber 0),
// 1 modify, 2 delete.
using pCacheErrorCallback = void (*)(void* ClientData, uint32_t RecordNumber, uint16_t RecordSize, int& Response,
                                     bool Retrying, uint8_t OperationType, const std::exception_ptr& E,
                                     uint8_t* OldRecordBuffer, uint8_t* RecordBuffer);

class TCachedUpdates {
 public:
  // The cache cursor of Source, made when missing (any failure drops what
  // was made and re-raises), on the index named like Source's, refilled.
  // REQUIRES: Source is open.
  static TDataCursor& CacheCursor(TDataCursor& Source);
  // Cache := every record of Source, keeping record numbers and RecordIDs.
  static void Populate(TDataCursor& Source);
  static void Drop(TDataCursor& Source);

 private:
  static void CreateCache(TDataCursor& Source);
};

}  // namespace corvane
