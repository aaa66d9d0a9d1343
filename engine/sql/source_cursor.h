// TSourceCursor: the cursor a query opens on one of its source tables.
//
// It carries the use of its directory that opening took and gives it back
// only after the cursor itself is gone, so that a live result cursor the
// caller keeps after its statement was freed still has its directory (and
// the directory never frees a cursor that is still in use). Once a live
// result's columns are installed (ShowResultColumns) it shows exactly the
// select list: plain columns read the table's record where they lie, and
// the computed columns are evaluated by the cursor itself from its own
// copies of their expressions, so they need nothing of the statement.
//
// Ownership: a query owns its source cursors; the cursor of a top-level
// live result passes to the caller, who frees it (which closes it and
// releases the table and the directory).
//
// Threads: one thread at a time, the cursor's user.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cursor/cursor_fields.h"
#include "engine/cursor/data_cursor.h"
#include "engine/sql/expression/exp_token_tree.h"

namespace corvane {

// One use of a directory, released when the holder goes. A base class of
// TSourceCursor so that it outlives the cursor part.
class TDirectoryUse {
 protected:
  explicit TDirectoryUse(TDataDirectory* UsedDirectory) : FUsedDirectory(UsedDirectory) {}
  ~TDirectoryUse();
  TDirectoryUse(const TDirectoryUse&) = delete;
  TDirectoryUse& operator=(const TDirectoryUse&) = delete;

 private:
  TDataDirectory* FUsedDirectory;
};

class TSourceCursor final : private TDirectoryUse, public TDataCursor, private TExpressionFieldCalculator {
 public:
  // Takes over one use of Owner (from the session's OpenDataDirectory).
  explicit TSourceCursor(TDataDirectory& Owner);
  ~TSourceCursor() override;

  // One computed column: its position in the installed list and its
  // expression, bound to the source table Source.
  struct TComputedColumn {
    uint16_t FieldPos = 0;
    const TExpToken* Expression = nullptr;
  };
  // The cursor's fields become Fields (plain columns at their places in
  // the record, expression fields behind it); every computed column gets a
  // private copy of its expression whose columns of Source read this
  // cursor's physical fields. Raises SetFieldMapping's errors and leaves
  // the fields unchanged then.
  // REQUIRES: open; each expression verified, its columns bound to Source
  // by position in the table.
  void ShowResultColumns(const std::vector<TFieldDefinition>& Fields, const std::vector<TComputedColumn>& Computed,
                         const void* Source);

 private:
  struct TExpression {
    uint16_t FieldPos = 0;
    TExpTokenTreePtr Tree;
  };

  void CalculateExpressionFields(uint8_t* RecordBuffer) override;
  // Column tokens carry physical field numbers of this cursor.
  static bool ReadPhysicalField(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken);
  void BindToPhysicalFields(TExpToken* Tree, const void* Source);

  std::vector<TExpression> FExpressions;
};

}  // namespace corvane
