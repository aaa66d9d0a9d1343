// The extra tables of a query: the tables named only inside LASTAUTOINC()
// and IDENT_CURRENT(). The verifier makes one per call it meets (its node's
// data source); they are opened read-only after the statement's own tables
// and refreshed before each execution, so that the functions read the
// table's current counter.
#include "engine/cursor/data_cursor.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/engine_error.h"

namespace corvane {

void* TPreparedQuery::AddExtraTable(void* ClientData, TExpToken* Token, const std::string& TableName) {
  auto& self = *static_cast<TPreparedQuery*>(ClientData);
  auto table = std::make_unique<TSourceTable>(&self.FQuery);
  table->SetTableName(TableName, self.FStatement.StatementDirectoryName(), self.FStatement.DataFileExtension());
  table->FLine = Token->Line();
  table->FColumn = Token->Column();
  self.FQuery.FExtraTables.push_back(std::move(table));
  return self.FQuery.FExtraTables.back().get();
}

void TPreparedQuery::OpenExtraTables() {
  for (const auto& table : FQuery.FExtraTables) {
    if (Source(table.get())) continue;
    const size_t before = FExtraSources.size();
    try {
      OpenSource(*table, FExtraSources, true);
    } catch (const EDatabaseError&) {
      // A table that cannot be opened leaves no cursor: the functions'
      // execution error follows at the first execution.
      if (FExtraSources.size() == before) {
        FExtraSources.push_back(std::make_unique<TPreparedSource>());
        FExtraSources.back()->Table = table.get();
      }
      FExtraSources.back()->DataCursor.reset();
    }
  }
}

void TPreparedQuery::RefreshExtraTables() {
  for (const auto& source : FExtraSources) {
    if (!source->DataCursor || !source->DataCursor->IsOpen())
      FStatement.ExecuteError("Illegal use of LASTAUTOINC() or IDENT_CURRENT() functions");
    source->DataCursor->Refresh();
  }
}

}  // namespace corvane
