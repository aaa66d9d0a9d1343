/*
 * Produces the rows of a join by nested loops over table cursors, walking from a source table down
 * through its joins. Each table has one current record buffer and begin and end flags;
 * ReadCurrentField serves the buffers to expressions, so a source must be positioned before its
 * targets' filters are evaluated. Single-table steps move a cursor and test conditions, join steps
 * build or reset the target's filter and position it, and complete-row steps combine both,
 * advancing the last join first. A left outer join without a match leaves zeroed buffers in the
 * target and below it.
 */
#include "engine/sql/join_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cursor/cursor_filter_host.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/expression/exp_value.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_plan.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/field_definition.h"

namespace corvane {

// --- Column values --------------------------------------------------------------

bool TJoinReader::ReadCurrentField(void* ClientData, const uint8_t*, TExpToken* FieldToken) {
  // The column may belong to this query or an enclosing one, so the search goes outwards until a
  // source is found.
  auto* query = static_cast<TPreparedQuery*>(ClientData);
  auto* table = static_cast<const TSourceTable*>(FieldToken->DataSource());
  TPreparedSource* source = nullptr;
  for (TPreparedQuery* q = query; q && table && !source; q = q->Parent()) source = q->Source(table);
  // Without a source, cursor, record buffer or column number the value is null, not an error; the
  // callback returns true on each path.
  if (!source || !source->DataCursor || source->CurRecordBuffer.empty() || FieldToken->FieldNumber() == 0) {
    FieldToken->SetIsNull(true);
    return true;
  }
  // Column tokens hold the column's position in the table.
  TDataCursor& cursor = *source->DataCursor;
  const TFieldDefinition& field = *cursor.GetPhysicalFieldDefinitionByPos(FieldToken->FieldNumber());
  const uint16_t number = field.FieldNum;
  bool blank = true;
  if (field.DataType == dtBlob) {
    // Blob calls get a copy of the record, so that opening and freeing leave the current buffer
    // untouched.
    std::vector<uint8_t> record = source->CurRecordBuffer;
    cursor.GetPhysicalField(number, record.data(), nullptr, blank);
    const bool memo = field.SubType == stMemo;
    std::vector<uint8_t> bytes;
    if (!blank) {
      int32_t size = 0;
      cursor.OpenBlob(number, record.data(), bomRead, true, false, size);
      bytes.resize(size_t(std::max(size, 0)));
      uint32_t actual = 0;
      try {
        if (!bytes.empty()) cursor.GetBlob(number, record.data(), 0, bytes.data(), uint32_t(bytes.size()), actual, true);
      } catch (...) {
        // The blob is freed on failure as well; otherwise it would stay open in the cursor.
        cursor.FreeBlob(number, record.data(), true, false);
        throw;
      }
      cursor.FreeBlob(number, record.data(), true, false);
      bytes.resize(std::min<size_t>(actual, bytes.size()));
    }
    // A memo carries a terminating zero, even when blank: abc has size 4, a blank memo size 1, any
    // other blank blob size 0.
    if (memo) bytes.push_back(0);
    FieldToken->SetDataSize(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(FieldToken->Value(), bytes.data(), bytes.size());
    FieldToken->SetIsNull(blank);
    return true;
  }
  // The full field size is set first because the cursor writes the field into the value; strings
  // are shortened afterwards.
  FieldToken->SetDataSize(field.DataSize);
  cursor.GetPhysicalField(number, source->CurRecordBuffer.data(), FieldToken->Value(), blank);
  if (field.DataType == dtString) {
    // One byte is left for the terminator. With DataSize 21, the limit is 20 and Ann ends up with
    // size 4.
    const size_t limit = field.DataSize > 0 ? size_t(field.DataSize) - 1 : 0;
    const size_t length = strnlen(reinterpret_cast<const char*>(FieldToken->Value()), limit);
    FieldToken->SetDataSize(int32_t(length + 1));
    FieldToken->Value()[length] = 0;
  }
  FieldToken->SetIsNull(blank);
  return true;
}

// --- One table --------------------------------------------------------------------

TSourceReadState& TJoinReader::State(const TSourceTable* Table) { return FGraph.FReadStates[Table]; }

bool TJoinReader::IsDriving(const TSourceTable* Table) const { return Table == FGraph.Data().MasterSourceTable(); }

// Judges the record already in the buffer. A non-zero status rejects it before any condition is
// evaluated; then the join scan condition and each early condition must hold.
bool TJoinReader::Accepts(TSourceTable* Table) {
  TPreparedSource& source = FGraph.SourceOf(Table);
  if (TDataCursor::GetRecordStatus(source.CurRecordBuffer.data()) != 0) return false;
  TExpToken* scan = Table->FJoinScanTokens.get();
  if (scan && !FGraph.ConditionHolds(*scan)) return false;
  const auto early = FGraph.FEarlyScanConditions.find(Table);
  if (early == FGraph.FEarlyScanConditions.end()) return true;
  for (TExpToken* condition : early->second)
    if (!FGraph.ConditionHolds(*condition)) return false;
  return true;
}

// Steps forward until a record is accepted. At the end the buffer is zeroed, so that expressions
// cannot read the last record's values.
bool TJoinReader::NextRecord(TSourceTable* Table) {
  TPreparedSource& source = FGraph.SourceOf(Table);
  TSourceReadState& state = State(Table);
  state.BeginOfTable = false;
  for (;;) {
    if (source.DataCursor->GetNextRecord(source.CurRecordBuffer.data()) != 0) {
      state.EndOfTable = true;
      std::fill(source.CurRecordBuffer.begin(), source.CurRecordBuffer.end(), uint8_t(0));
      return false;
    }
    state.EndOfTable = false;
    if (Accepts(Table)) return true;
  }
}

bool TJoinReader::PriorRecord(TSourceTable* Table) {
  TPreparedSource& source = FGraph.SourceOf(Table);
  TSourceReadState& state = State(Table);
  state.EndOfTable = false;
  for (;;) {
    if (source.DataCursor->GetPriorRecord(source.CurRecordBuffer.data()) != 0) {
      state.BeginOfTable = true;
      std::fill(source.CurRecordBuffer.begin(), source.CurRecordBuffer.end(), uint8_t(0));
      return false;
    }
    state.BeginOfTable = false;
    if (Accepts(Table)) return true;
  }
}

bool TJoinReader::FirstRecord(TSourceTable* Table) {
  FGraph.CursorOf(Table).SetToBegin();
  return NextRecord(Table);
}

bool TJoinReader::LastRecord(TSourceTable* Table) {
  FGraph.CursorOf(Table).SetToEnd();
  return PriorRecord(Table);
}

bool TJoinReader::RefreshRecord(TSourceTable* Table) {
  TPreparedSource& source = FGraph.SourceOf(Table);
  TSourceReadState& state = State(Table);
  // After a delete the position may stand on a record outside the range
  // and filters; it moves on to the next one they let through.
  source.DataCursor->VerifyCurrentRecord(rdForward);
  const uint16_t code = source.DataCursor->GetCurrentRecord(source.CurRecordBuffer.data(), false);
  if (code == 0) {
    state.BeginOfTable = state.EndOfTable = false;
    return Accepts(Table) || NextRecord(Table);
  }
  if (code == CORVANE_EOF) {
    state.EndOfTable = true;
    std::fill(source.CurRecordBuffer.begin(), source.CurRecordBuffer.end(), uint8_t(0));
    return false;
  }
  return NextRecord(Table);
}

// With IncludeTable false only the joined tables are blanked, for callers whose own step has
// already zeroed Table's buffer.
void TJoinReader::BlankBelow(TSourceTable* Table, bool IncludeTable, bool AtBegin) {
  if (IncludeTable) {
    TPreparedSource& source = FGraph.SourceOf(Table);
    TSourceReadState& state = State(Table);
    TDataCursor& cursor = *source.DataCursor;
    // A blank table stands past its records on the side the read comes
    // from, so that the next step that way finds none. One that ran off
    // that end (or was blanked) stands there already: a deep tree blanks
    // each table once per level above it.
    if (AtBegin) {
      if (!(state.BeginOfTable && cursor.IsBOF())) cursor.SetToBegin();
    } else if (!(state.EndOfTable && cursor.IsEOF())) {
      cursor.SetToEnd();
    }
    std::fill(source.CurRecordBuffer.begin(), source.CurRecordBuffer.end(), uint8_t(0));
    // Exactly one flag is set: a forward read blanks at the end, a backward read at the beginning.
    // The blank row of an outer join is thus delivered once.
    state.BeginOfTable = AtBegin;
    state.EndOfTable = !AtBegin;
  }
  for (auto& j : Table->FJoins) BlankBelow(j->FTargetTable, true, AtBegin);
}

// --- Joins ------------------------------------------------------------------------

void TJoinReader::WriteJoinFilterPlan(TJoin& Join, int32_t FilterHandle) {
  TQueryPlan plan = FGraph.Plan();
  if (!plan.Enabled()) return;
  TFilter* filter = FGraph.CursorOf(Join.FTargetTable).FindFilter(FilterHandle);
  const TExpToken* condition = Join.FJoinTokens.get();
  WriteConditionNotes(plan, condition);
  plan.AddLine("The expression:");
  plan.AddBlank();
  plan.AddLine(ExpTokenToText(condition));
  plan.AddBlank();
  std::string line = std::string(filter->Rewritten() ? "has been rewritten and is " : "is ") +
                     OptimizeLevelText(filter->OptimizeLevel());
  if (FGraph.Data().FJoinOptimizeCosts) {
    const int64_t cost = filter->FilterTokens() ? filter->FilterTokens()->OptimizeCost() : 0;
    line += " and is estimated to cost " + std::to_string(cost) + " bytes per candidate row";
  }
  plan.AddLine(line);
  plan.AddBlank();
}

// The constants come from the current records of other tables, so the source must be positioned
// before this call. Without a join condition no filter is added.
void TJoinReader::BuildJoinFilter(TJoin& Join) {
  if (!Join.FJoinTokens) return;
  TDataCursor& cursor = FGraph.CursorOf(Join.FTargetTable);
  if (Join.FJoinFilterHandle != 0) {
    cursor.ResetFilter(int32_t(Join.FJoinFilterHandle), nullptr, &FGraph.Query(), &TJoinReader::ReadCurrentField,
                       FGraph.Data().FLocaleID, FGraph.SourceServices());
    return;
  }
  TExpToken* tree = FGraph.BuildNextJoinFilter(Join, Join.FJoinTokens.get());
  const int32_t handle = cursor.AddFilter(nullptr, nullptr, tree, true, nullptr, true, FGraph.Data().FJoinOptimizeCosts,
                                          false, true);
  Join.FJoinFilterHandle = uint32_t(handle);
  WriteJoinFilterPlan(Join, handle);
  cursor.ActivateFilter(handle);
}

// False means an inner join without a match, which rejects the source record. A left outer join
// gives a blank target row and true.
bool TJoinReader::InitializeJoin(TJoin& Join, bool FromEnd) {
  BuildJoinFilter(Join);
  TSourceTable* target = Join.FTargetTable;
  // The flag keeps this plan note to one entry per execution, although the join is initialized
  // again for later source records.
  if (target->FJoinScanTokens && !Join.FScanTokensGenerated) {
    Join.FScanTokensGenerated = true;
    TQueryPlan plan = FGraph.Plan();
    plan.AddLine("The expression:");
    plan.AddBlank();
    plan.AddLine(ExpTokenToText(target->FJoinScanTokens.get()));
    plan.AddBlank();
    plan.AddLine("is UN-OPTIMIZED");
    plan.AddBlank();
  }
  if (PositionTarget(Join, FromEnd)) return true;
  if (Join.FJoinType != jtLeftOuter) return false;
  BlankBelow(target, true, FromEnd);
  return true;
}

bool TJoinReader::SubtreeHolds(const TJoin& Join) {
  auto it = FGraph.FSubtreeConditions.find(&Join);
  return it == FGraph.FSubtreeConditions.end() || !it->second || FGraph.ConditionHolds(*it->second);
}

// Moves by complete rows of the target and its own joins, since the subtree condition may read
// tables below the target.
bool TJoinReader::AdvanceTarget(TJoin& Join, bool Backward) {
  while (Backward ? PriorRecordRead(Join.FTargetTable) : NextRecordRead(Join.FTargetTable))
    if (SubtreeHolds(Join)) return true;
  return false;
}

bool TJoinReader::PositionTarget(TJoin& Join, bool FromEnd) {
  if (!EndRecordRead(Join.FTargetTable, FromEnd)) return false;
  return SubtreeHolds(Join) || AdvanceTarget(Join, FromEnd);
}

// Called when an earlier join of the same table has moved. The source record is unchanged, so a
// filter that reads only the source is still right and the target needs repositioning only.
bool TJoinReader::RestartJoin(TJoin& Join, bool FromEnd) {
  // A condition over a third table changes with that table's row: the
  // filter is re-evaluated, not only restarted.
  if (Join.FJoinTokens && FGraph.JoinReadsOtherTables(Join)) return InitializeJoin(Join, FromEnd);
  if (PositionTarget(Join, FromEnd)) return true;
  if (Join.FJoinType != jtLeftOuter) return false;
  BlankBelow(Join.FTargetTable, true, FromEnd);
  return true;
}

// With All set, the remaining joins are initialized even after a failure; without it the first
// failure ends the loop, as the source record is rejected anyway.
bool TJoinReader::InitializeJoins(TSourceTable* Table, bool All, bool FromEnd) {
  bool all = true;
  for (auto& j : Table->FJoins) {
    if (InitializeJoin(*j, FromEnd)) continue;
    all = false;
    if (!All) break;
  }
  return all;
}

// --- Complete rows ----------------------------------------------------------------

bool TJoinReader::FirstRecordRead(TSourceTable* Table) { return EndRecordRead(Table, false); }

bool TJoinReader::LastRecordRead(TSourceTable* Table) { return EndRecordRead(Table, true); }

// Read from the end, the joined tables are positioned on their last
// matching records, the mirror of a forward read. Positioning them from
// their first match (then stepping backwards from there) would give one
// joined row per driving record and lose the others.
bool TJoinReader::EndRecordRead(TSourceTable* Table, bool FromEnd) {
  if (!(FromEnd ? LastRecord(Table) : FirstRecord(Table))) {
    BlankBelow(Table, false, FromEnd);
    return false;
  }
  if (Table->FJoins.empty()) return true;
  for (;;) {
    if (InitializeJoins(Table, true, FromEnd)) return true;
    if (!(FromEnd ? PriorRecord(Table) : NextRecord(Table))) {
      BlankBelow(Table, false, FromEnd);
      return false;
    }
  }
}

bool TJoinReader::NextRecordRead(TSourceTable* Table) {
  if (Table->FJoins.empty()) return NextRecord(Table);
  // Remaining combinations for the current record come first; only when they are used up does the
  // table itself move.
  if (PriorJoinReadNext(Table, int(Table->FJoins.size()) - 1)) return true;
  for (;;) {
    if (!NextRecord(Table)) {
      BlankBelow(Table, false);
      return false;
    }
    if (InitializeJoins(Table, false, false)) return true;
  }
}

bool TJoinReader::PriorRecordRead(TSourceTable* Table) {
  if (Table->FJoins.empty()) return PriorRecord(Table);
  if (PriorJoinReadPrior(Table, int(Table->FJoins.size()) - 1)) return true;
  for (;;) {
    if (!PriorRecord(Table)) {
      BlankBelow(Table, false, true);
      return false;
    }
    if (InitializeJoins(Table, false, true)) return true;
  }
}

// Works like a counter whose last join turns fastest. With matches x1, x2 for the first join and
// y1, y2 for the second, the rows come as x1 y1, x1 y2, x2 y1, x2 y2: when y runs out, the call
// for Position - 1 moves x, and y is restarted.
bool TJoinReader::PriorJoinReadNext(TSourceTable* Table, int Position) {
  if (Position < 0) return false;
  TJoin& join = *Table->FJoins[size_t(Position)];
  if (AdvanceTarget(join, false)) return true;
  // A restart can fail for an inner join, so earlier joins keep moving until one fits.
  while (PriorJoinReadNext(Table, Position - 1))
    if (RestartJoin(join, false)) return true;
  return false;
}

// The same walk backwards: restarted joins begin at their last match, which gives the reverse
// order.
bool TJoinReader::PriorJoinReadPrior(TSourceTable* Table, int Position) {
  if (Position < 0) return false;
  TJoin& join = *Table->FJoins[size_t(Position)];
  if (AdvanceTarget(join, true)) return true;
  while (PriorJoinReadPrior(Table, Position - 1))
    if (RestartJoin(join, true)) return true;
  return false;
}

// The joins are initialized afresh, so they stand on their first matches again, not on the
// combination read before.
bool TJoinReader::RefreshRecordRead(TSourceTable* Table) {
  if (!RefreshRecord(Table)) {
    BlankBelow(Table, false);
    return false;
  }
  if (Table->FJoins.empty()) return true;
  for (;;) {
    if (InitializeJoins(Table, false, false)) return true;
    if (!NextRecord(Table)) {
      BlankBelow(Table, false);
      return false;
    }
  }
}

}  // namespace corvane
