#include "engine/sql/query_rows.h"

#include "engine/cursor/data_cursor.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"

namespace corvane {

namespace {

// The driving table's open side. Joined reading is not built yet: a
// statement over more than one table is refused rather than read wrongly.
TPreparedSource& DrivingSource(TPreparedQuery& Query) {
  TDataQuery& query = Query.Query();
  if (query.FSourceTables.size() != 1 || query.FJoinedResult)
    Query.Statement().ExecuteError("Execution of statements over more than one table is not available");
  TPreparedSource* source = Query.Source(query.MasterSourceTable());
  if (!source || !source->DataCursor) Query.Statement().ExecuteError("Internal error: driving table is not open");
  return *source;
}

}  // namespace

bool TQueryRows::FirstRow() {
  TPreparedSource& source = DrivingSource(FQuery);
  source.DataCursor->SetToBegin();
  return source.DataCursor->GetNextRecord(source.CurRecordBuffer.data()) == 0;
}

bool TQueryRows::LastRow() {
  TPreparedSource& source = DrivingSource(FQuery);
  source.DataCursor->SetToEnd();
  return source.DataCursor->GetPriorRecord(source.CurRecordBuffer.data()) == 0;
}

bool TQueryRows::NextRow() {
  TPreparedSource& source = DrivingSource(FQuery);
  return source.DataCursor->GetNextRecord(source.CurRecordBuffer.data()) == 0;
}

bool TQueryRows::PriorRow() {
  TPreparedSource& source = DrivingSource(FQuery);
  return source.DataCursor->GetPriorRecord(source.CurRecordBuffer.data()) == 0;
}

bool TQueryRows::NextRowAfterDelete() {
  // A delete leaves the cursor on the record that followed the deleted one.
  TPreparedSource& source = DrivingSource(FQuery);
  return source.DataCursor->GetCurrentRecord(source.CurRecordBuffer.data(), false) == 0;
}

}  // namespace corvane
