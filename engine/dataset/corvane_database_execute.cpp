// TCorvaneDatabase::Execute and the provider statement of a database-bound
// dataset: SQL text run through a query component.
#include <memory>

#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_db_dataset.h"
#include "engine/dataset/corvane_query.h"

namespace corvane {

int32_t TCorvaneDatabase::Execute(const std::string& SQL, const TCorvaneParams* Params, TCorvaneQuery* Query) {
  Open();
  std::unique_ptr<TCorvaneQuery> own;
  if (Query == nullptr) {
    own = std::make_unique<TCorvaneQuery>(nullptr);
    Query = own.get();
  }
  // A query passed in may still be open on other SQL; it is closed before its session, database
  // and text are replaced, and it keeps the new ones afterwards.
  Query->Close();
  Query->SetSessionName(FSessionName);
  Query->SetDatabaseName(FDatabaseName);
  TSQLLines lines;
  lines.SetText(SQL);
  Query->SetSQL(lines);
  if (Params != nullptr) Query->SetParams(*Params);
  Query->ExecSQL();
  // The count is read before own goes out of scope and frees a query made here.
  return Query->RowsAffected();
}

int32_t TCorvaneDBDataSet::PSExecuteStatement(const std::string& SQL, const TCorvaneParams* Params,
                                              std::unique_ptr<TCorvaneQuery>* ResultSet) {
  TDBFlagScope flag(*this, dbfProvider);
  std::unique_ptr<TCorvaneParams> params;
  if (Params != nullptr) {
    // The statement runs on a copy that lives until Execute returns; the caller's Params are not
    // touched.
    params = std::make_unique<TCorvaneParams>();
    params->Assign(*Params);
  }
  TCorvaneQuery* query = nullptr;
  if (ResultSet != nullptr) {
    *ResultSet = std::make_unique<TCorvaneQuery>(nullptr);
    // The caller's pointer owns the query before it runs, so it is there even when Execute raises.
    query = ResultSet->get();
  }
  return FDatabase->Execute(SQL, params.get(), query);
}

int32_t TCorvaneDBDataSet::PSExecuteStatement(const std::string& SQL, const TCorvaneParams* Params,
                                              std::unique_ptr<TDataSet>* ResultSet) {
  if (ResultSet == nullptr) return PSExecuteStatement(SQL, Params);
  std::unique_ptr<TCorvaneQuery> query;
  // The query is handed over also when the statement fails.
  struct THandOver {
    std::unique_ptr<TCorvaneQuery>& From;
    std::unique_ptr<TDataSet>& To;
    // Declared after query, hand_over is destroyed first, while query still holds the result. The
    // move frees whatever ResultSet held before.
    ~THandOver() { To = std::move(From); }
  } hand_over{query, *ResultSet};
  return PSExecuteStatement(SQL, Params, &query);
}

}  // namespace corvane
