// TCorvaneDatabase::Execute: SQL text run through a query component.
#include <memory>

#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_query.h"

namespace corvane {

int32_t TCorvaneDatabase::Execute(const std::string& SQL, const TCorvaneParams* Params, TCorvaneQuery* Query) {
  Open();
  std::unique_ptr<TCorvaneQuery> own;
  if (Query == nullptr) {
    own = std::make_unique<TCorvaneQuery>(nullptr);
    Query = own.get();
  }
  Query->Close();
  Query->SetSessionName(FSessionName);
  Query->SetDatabaseName(FDatabaseName);
  TSQLLines lines;
  lines.SetText(SQL);
  Query->SetSQL(lines);
  if (Params != nullptr) Query->Params().Assign(*Params);
  Query->ExecSQL();
  return Query->RowsAffected();
}

}  // namespace corvane
