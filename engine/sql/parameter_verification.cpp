// Verification of a prepared query's trees again once the statement's "?"
// place-holders have values (and so their types): every tree that can hold
// one, so that an operator typed against an unknown parameter at
// preparation is typed against the value now given.
#include <algorithm>

#include "engine/sql/join_graph.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"

namespace corvane {

bool TPreparedQuery::HoldsParameter(const TExpToken* Tree) const {
  if (!Tree) return false;
  const std::vector<TExpToken*>& parameters = FStatement.ConstantParameters();
  if (std::find(parameters.begin(), parameters.end(), Tree) != parameters.end()) return true;
  if (HoldsParameter(Tree->LeftExpToken()) || HoldsParameter(Tree->RightExpToken())) return true;
  for (const TExpToken* argument : Tree->ArgumentExpTokens())
    if (HoldsParameter(argument)) return true;
  return false;
}

void TPreparedQuery::VerifyWithParameterValues() {
  bool has_values = false;
  for (const TExpToken* parameter : FStatement.ConstantParameters())
    if (parameter->DataType() != 0) has_values = true;
  if (!has_values) return;
  auto condition = [&](TExpToken* Tree) {
    if (HoldsParameter(Tree)) Verify(Tree, TBinder::bdSource, true, true);
  };
  condition(FQuery.FWhereExpressionTokens.get());
  condition(FJoinGraph->FScanExpressionTokens.get());
  for (const auto& table : FQuery.FSourceTables) {
    for (const auto& join : table->FJoins) condition(join->FJoinTokens.get());
    condition(table->FJoinScanTokens.get());
  }
  for (auto& [join, below] : FJoinGraph->FSubtreeConditions) condition(below.get());
  if (FQuery.FQueryType == qtInsert || FQuery.FQueryType == qtUpdate) VerifyValues(true);
}

}  // namespace corvane
