// The set operations: after the first query of a UNION, INTERSECT or
// EXCEPT chain has its rows in its result table, each member's result
// table is merged into it in list order, left to right. Rows are compared
// through their RecordHash (every column, hidden ones and the
// intersection flag included) on a temporary "Merge" index of the result
// table, unique for the distinct forms: building it unique drops the
// duplicates already in the table.
//
// Threads: one thread at a time, the statement's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/sql_statement_model.h"

namespace corvane {

class TDataCursor;

struct TMergeMember {
  TDataCursor* Result = nullptr;  // the member's own result table, open
  TMergeType MergeType = mtNone;
};

// Merges Members into Result, whose first VisibleColumns columns take the
// members' visible columns by position (converted to Result's types; a
// failed conversion raises through RaiseExecuteError with "Internal error:
// type mismatch between columns in UNION, INTERSECT, or EXCEPT
// operation"). IntersectFlagField is the position of Result's intersection
// flag column (0 when no member intersects). TopRows >= 0 then cuts the
// result to that many rows in primary order. On an error the "Merge" index
// is removed before the error passes on; the rows merged so far stay.
// REQUIRES: Result open exclusively, on its primary index.
void MergeResultTables(TDataCursor& Result, const std::vector<TMergeMember>& Members, uint16_t VisibleColumns,
                       uint16_t IntersectFlagField, int32_t TopRows,
                       void (*RaiseExecuteError)(void* Context, const std::string& Message), void* Context);

}  // namespace corvane
