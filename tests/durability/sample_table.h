// TSampleTable: the table the durability tests write, and its records.
//
// Fields: Key (integer, unique index "ByKey"), Value (integer, index
// "ByValue"), Note (string of 24, follows Value so that a torn record
// shows), Memo (a BLOB of 40 to 1,239 bytes, of one to three blocks, that
// also follows Value; a table may be made without it, for workloads where
// BLOBs would only cost time). The primary index is the automatic one over
// the record ids.
// Record images are cursor record buffers. Threads: one thread per cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"

namespace corvane {

class TSampleTable {
 public:
  static constexpr const char* kTableName = "Durable";
  static constexpr uint16_t kKeyField = 1, kValueField = 2, kNoteField = 3, kMemoField = 4;
  static constexpr uint8_t kByKeyPos = 1, kByValuePos = 2;

  // Creates the table in Directory (replacing none) and closes it.
  static void Create(TDataDirectory& Directory, bool WithMemo = true);
  // The open table of Cursor has the Memo field.
  static bool HasMemo(TDataCursor& Cursor);
  // The two secondary index definitions, for creation and index rebuilds.
  static std::vector<TIndexDefinition> SecondaryIndexes();

  // A cursor of Directory open on the table; Repairing skips the header
  // checks of the open.
  static std::unique_ptr<TDataCursor> Open(TDataDirectory& Directory, bool Exclusive = false,
                                           bool Repairing = false);

  // A record image of Cursor's table with Key, Value and the Note and Memo
  // that belong to Value (the Memo open in the cursor until the record is
  // appended).
  static std::vector<uint8_t> Make(TDataCursor& Cursor, int32_t Key, int32_t Value);
  // Value, Note and Memo of a record read with its lock, for a modify.
  static void SetValue(TDataCursor& Cursor, std::vector<uint8_t>& Record, int32_t Value);
  static int32_t Key(TDataCursor& Cursor, const uint8_t* Record);
  static int32_t Value(TDataCursor& Cursor, const uint8_t* Record);
  // The Note field matches the Value field.
  static bool NoteMatches(TDataCursor& Cursor, const uint8_t* Record);
  // The Memo's bytes are those of the Value field (read through a copy of
  // the record image).
  static bool MemoMatches(TDataCursor& Cursor, const uint8_t* Record);

  // Moves Cursor onto the record with Key over the "ByKey" index (selected
  // and ranged to that key); true and the record in Record when found.
  static bool Find(TDataCursor& Cursor, int32_t Key, std::vector<uint8_t>& Record);
};

}  // namespace corvane
