// IN and NOT IN with a sub-select: a filter on the sub-query's result table
// whose constant is the outer row's value, re-evaluated for every outer row.
#include "engine/expression/exp_engine_functions.h"
#include "engine/cursor/cursor_filter_host.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_filter_tree.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/expression/exp_value.h"
#include "engine/expression/expression_verifier.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/join_reader.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/field_definition.h"

namespace corvane {

namespace {

// The prepared query of a parsed sub-query, searched from Query outwards.
TPreparedQuery* FindSubQuery(TPreparedQuery& Query, const void* SubQuery) {
  // Sub-queries are matched by the address of their parsed query, the innermost level first.
  for (TPreparedQuery* q = &Query; q; q = q->Parent())
    for (const auto& sub : q->SubQueries())
      if (&sub->Query() == SubQuery) return sub.get();
  return nullptr;
}

// Answers what expressions ask about tables and sub-queries through the graph that owns it; the
// reference therefore stays valid for its whole life.
class TQuerySourceServices final : public TExpSourceServices {
 public:
  explicit TQuerySourceServices(TJoinGraph& Graph) : FGraph(Graph) {}

  // Asked when the IN is evaluated: the sub-query's graph builds its filter at the first call and
  // only re-evaluates it later.
  bool SubSelectHasRecords(TExpToken& SubSelectInToken, void* SubQuery) override {
    TPreparedQuery* sub = FindSubQuery(FGraph.Query(), SubQuery);
    if (!sub) FGraph.Query().Statement().ExecuteError("Internal error: sub-query is not prepared");
    return sub->JoinGraph().BuildSubSelectFilter(SubSelectInToken);
  }
  std::string SourceTableName(void* DataSource) override {
    for (const auto& t : FGraph.Data().FSourceTables)
      if (t.get() == DataSource) return t->TableName();
    return std::string();
  }
  bool TextSearch(void* DataSource, uint16_t FieldNumber, const std::string& FieldName,
                  const std::string& ColumnValue, const std::string& Words, bool& Bound) override {
    TDataCursor* cursor = CursorOf(DataSource, FieldNumber);
    // Bound tells a column without an open cursor from text that was searched and not found; both
    // return false.
    Bound = cursor != nullptr;
    return cursor && cursor->TextSearch(FieldNumber, FieldName, Words.data(), int32_t(Words.size()),
                                        ColumnValue.data(), int32_t(ColumnValue.size()));
  }
  int32_t TextOccurs(void* DataSource, uint16_t FieldNumber, const std::string& FieldName,
                     const std::string& ColumnValue, const std::string& Words, bool& Bound) override {
    TDataCursor* cursor = CursorOf(DataSource, FieldNumber);
    Bound = cursor != nullptr;
    if (!cursor) return 0;
    // A negative count from the cursor is reported as 0.
    return std::max(0, cursor->TextOccurs(FieldNumber, FieldName, Words.data(), int32_t(Words.size()),
                                          ColumnValue.data(), int32_t(ColumnValue.size())));
  }
  int32_t LastAutoIncValue(void* DataSource) override {
    TDataCursor* cursor = CursorOf(DataSource, 0);
    return cursor ? cursor->LastAutoIncID() : 0;
  }

 private:
  // The open cursor of a source table of the query or an enclosing one.
  TDataCursor* CursorOf(void* DataSource, uint16_t) {
    if (!DataSource) return nullptr;
    // Enclosing queries are searched too, so that a sub-query can reach the outer tables; a closed
    // cursor does not end the search.
    for (TPreparedQuery* q = &FGraph.Query(); q; q = q->Parent()) {
      TPreparedSource* source = q->Source(static_cast<const TSourceTable*>(DataSource));
      if (source && source->DataCursor && source->DataCursor->IsOpen()) return source->DataCursor.get();
    }
    return nullptr;
  }

  TJoinGraph& FGraph;
};

// Accepts null, which a result column without an expression gives.
bool CaseFoldOf(const TExpToken* t, TExpOperator Op) {
  return t && t->TokenType() == etFUNC && t->TokenOperator() == Op;
}

}  // namespace

TExpSourceServices* TJoinGraph::SourceServices() {
  // Created at first use and kept by the graph, so callers may use the pointer but not free it.
  if (!FSourceServices) FSourceServices = std::make_unique<TQuerySourceServices>(*this);
  return FSourceServices.get();
}

bool TJoinGraph::ConditionHolds(TExpToken& Condition) {
  TEvaluateContext context;
  context.ClientData = &FQuery;
  context.LocaleID = Data().FLocaleID;
  context.FieldCallback = &TJoinReader::ReadCurrentField;
  context.Sources = SourceServices();
  context.CustomFunctions = EngineCustomFunctions();
  EvaluateExpToken(Condition, context);
  // The result is left in the condition's own token. A null result, such as SQL gives for a
  // comparison with a null operand, counts as not holding.
  return !Condition.IsNull() && BooleanWord(Condition);
}

// Runs on the sub-query's graph, while InToken and the row it reads belong to the parent. The
// return value says whether any result row equals the outer value.
bool TJoinGraph::BuildSubSelectFilter(TExpToken& InToken) {
  TDataCursor* result = FQuery.ResultTable();
  TDataQuery& query = Data();
  if (!result || !result->IsOpen() || query.FResultFields.empty())
    FQuery.Statement().ExecuteError("Internal error: sub-query result is not available");
  // Later outer rows take this path: only the constant changes. With outer values 7 and then 9,
  // the first call builds column = 7 and the second recomputes it to column = 9.
  if (FSubSelectFilterHandle != 0) {
    result->ResetFilter(FSubSelectFilterHandle, nullptr, FQuery.Parent(), &TJoinReader::ReadCurrentField,
                        query.FLocaleID, FQuery.Parent() ? FQuery.Parent()->JoinGraph().SourceServices() : nullptr);
    return result->RecordCount() > 0;
  }
  TExpToken* outer = InToken.GetArgumentExpToken(0);
  if (!outer) FQuery.Statement().ExecuteError("Internal error: sub-query condition is invalid");
  const TResultField& column = *query.FResultFields.front();
  // For a live result the field's own number applies; otherwise the column is found by its number
  // in the result table.
  const uint16_t number = FQuery.FLiveResult ? column.FFieldNum : column.FResultNum;
  const TFieldDefinition* field = result->GetPhysicalFieldDefinitionByNumber(number);

  TExpTokenTreePtr equal(new TExpToken);
  equal->SetTokenType(etBINARY);
  equal->SetTokenOperator(eoEQ);
  equal->SetTokenLiteral("=");
  equal->SetDataType(dtBoolean);
  equal->SetDataSize(2);
  auto* left = new TExpToken;
  left->SetTokenType(etFIELD);
  left->SetTokenOperator(eoFIELD);
  left->SetFieldName(field->FieldName);
  left->SetTokenLiteral(field->FieldName);
  left->SetFieldNumber(field->FieldNum);
  left->SetDataType(field->DataType);
  left->SetSubType(field->SubType);
  left->SetDataSize(field->DataSize);
  left->SetDataDecimals(field->DataDecimals);
  left->SetUpperExpToken(equal.get());
  equal->SetLeftExpToken(left);
  // The outer value is computed with the parent as client data, because its columns are read from
  // the parent's current records.
  TExpToken* constant =
      EvaluateToConstantToken(*outer, *outer, nullptr, query.FLocaleID, &TJoinReader::ReadCurrentField, FQuery.Parent(),
                              FQuery.Parent() ? FQuery.Parent()->JoinGraph().SourceServices() : nullptr);
  // ResetFilter recomputes from this expression, so InToken must live as long as the filter.
  constant->SetParamExpToken(outer);
  constant->SetUpperExpToken(equal.get());
  equal->SetRightExpToken(constant);
  const TExpToken* inner = column.FExpressionTokens.get();
  // Case is ignored here only if both sides are folded the same way; UPPER against LOWER does not
  // set the flag.
  if ((CaseFoldOf(outer, eoUPPER) && CaseFoldOf(inner, eoUPPER)) ||
      (CaseFoldOf(outer, eoLOWER) && CaseFoldOf(inner, eoLOWER)))
    equal->SetCaseInsensitive(true);
  const std::string text = ExpTokenToText(&InToken);
  // The tree is handed over to the cursor; the stored handle marks the filter as built until
  // ResetExecution clears it.
  FSubSelectFilterHandle = result->AddFilter(nullptr, nullptr, equal.release(), true, nullptr, true, true, false, true);
  TFilter* filter = result->FindFilter(FSubSelectFilterHandle);
  // The text goes to the parent's plan and is written only at this first build, not on later
  // resets.
  TQueryPlan plan = FQuery.Parent() ? FQuery.Parent()->JoinGraph().Plan() : Plan();
  plan.AddLine("Sub-Query Execution");
  plan.AddLine("-------------------");
  plan.AddBlank();
  plan.AddLine("The expression:");
  plan.AddBlank();
  plan.AddLine(text);
  plan.AddBlank();
  // A filter without tokens is listed with cost 0.
  const int64_t cost = filter->FilterTokens() ? filter->FilterTokens()->OptimizeCost() : 0;
  plan.AddLine(std::string(filter->Rewritten() ? "has been rewritten and is " : "is ") +
               OptimizeLevelText(filter->OptimizeLevel()) + " and is estimated to cost " + std::to_string(cost) +
               " bytes per candidate row");
  plan.AddBlank();
  // The count below must see the filter, so activation comes first.
  result->ActivateFilter(FSubSelectFilterHandle);
  return result->RecordCount() > 0;
}

}  // namespace corvane
