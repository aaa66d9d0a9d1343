// A live SELECT result: the driving table's own cursor, handed to the
// caller and showing the select list (plain columns where they lie in the
// table's record, computed columns evaluated by the cursor).
#include <string>
#include <vector>

#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/result_table.h"
#include "engine/sql/source_cursor.h"
#include "engine/storage/data_table.h"
#include "engine/storage/field_definition.h"

namespace corvane {

namespace {

std::string CutTo(const std::string& Text, size_t Count) {
  return Text.size() > Count ? Text.substr(0, Count) : Text;
}

}  // namespace

void TPreparedQuery::MakeLiveResultSet() {
  TSourceTable* driving = FSources.front()->Table;
  for (const auto& s : FSources)
    if (s->Table->FJoinOrder == 1) driving = s->Table;
  TPreparedSource& source = *Source(driving);
  TDataCursor& cursor = *source.DataCursor;
  // Opened as a source table, the cursor was no client of its table; as a
  // result set it is one, and its close will count it off again.
  cursor.SetResultSet(true);
  if (cursor.DataTable()) cursor.DataTable()->IncClientUseCount();
}

void TPreparedQuery::GiveLiveResultToCaller() {
  for (const auto& s : FSources)
    if (s->DataCursor.get() == FLiveCursor) s->CallerOwned = true;
}

void TPreparedQuery::InstallLiveColumns() {
  auto& cursor = static_cast<TSourceCursor&>(*FLiveCursor);
  TSourceTable* driving = FSources.front()->Table;
  for (const auto& s : FSources)
    if (s->Table->FJoinOrder == 1) driving = s->Table;
  const TPreparedSource& source = *Source(driving);
  if (FQuery.FSelectAllColumns) {
    cursor.SetDefaultFieldMapping();
    return;
  }
  std::vector<TFieldDefinition> fields;
  std::vector<TSourceCursor::TComputedColumn> computed;
  TResultTable shapes(*this);
  for (const auto& column : FQuery.FResultFields) {
    if (column->FIsHidden) continue;
    TFieldDefinition field;
    if (column->FIsExpression || !column->FSourceTable) {
      field = shapes.ColumnDefinition(*column);
      field.ExpressionField = true;
      computed.push_back({column->FResultNum, column->FExpressionTokens.get()});
    } else {
      // The source column's own definition, at its place in the record.
      const TFieldDefinition& physical = SourceField(*column->FSourceTable, column->FFieldNum);
      field = physical;
      field.ExpressionField = false;
      field.ExpressionTokens = nullptr;
      field.OriginFieldNum = physical.FieldNum;
      field.FieldOrigin = CutTo(column->FSourceTable->TableName() + "." + physical.FieldName, kMaxFieldOriginLength);
      field.FieldDatabaseOrigin =
          CutTo(source.DataDirectory ? source.DataDirectory->Directory() : std::string(), kMaxFieldOriginLength);
      field.FieldNum = column->FResultNum;
      field.FieldName = CutTo(column->FResultName, kMaxResultNameLength);
    }
    fields.push_back(field);
  }
  cursor.ShowResultColumns(fields, computed, driving);
}

}  // namespace corvane
