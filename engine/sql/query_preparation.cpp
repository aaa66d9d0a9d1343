// Preparation of a parsed query: opening its tables, binding and typing its
// expressions, the target columns of INSERT and UPDATE, the live-or-canned
// decision of a SELECT and the result object.
#include <algorithm>
#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/result_table.h"
#include "engine/sql/source_cursor.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/table_folder_check.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

// LASTAUTOINC() and IDENT_CURRENT() met while the guard lives name extra
// tables of Query.
class TExtraTableBinding {
 public:
  // The verifier is the statement's shared one, so the callback holds only while the guard lives
  // and is cleared even when verification throws. Left set, it would go on adding tables to this
  // query. Guards on one verifier must not nest: the inner one clears the callback instead of
  // restoring the outer one's.
  TExtraTableBinding(TExpressionVerifier& Verifier, TPreparedQuery& Query) : FVerifier(Verifier) {
    FVerifier.SetSourceTableCallback(&Query, &TPreparedQuery::AddExtraTable);
  }
  ~TExtraTableBinding() { FVerifier.SetSourceTableCallback(nullptr, nullptr); }
  TExtraTableBinding(const TExtraTableBinding&) = delete;
  TExtraTableBinding& operator=(const TExtraTableBinding&) = delete;

 private:
  TExpressionVerifier& FVerifier;
};

// "\" in a name that came from SQL reads as the path delimiter.
std::string DiskPath(std::string Path) {
  std::replace(Path.begin(), Path.end(), '\\', '/');
  return Path;
}

bool ReadsExtraTable(const TExpToken* Tree) {
  if (!Tree) return false;
  if (Tree->TokenType() == etFUNC &&
      (Tree->TokenOperator() == eoLASTAUTOINC || Tree->TokenOperator() == eoIDENTCURRENT))
    return true;
  if (ReadsExtraTable(Tree->LeftExpToken()) || ReadsExtraTable(Tree->RightExpToken())) return true;
  for (const TExpToken* argument : Tree->ArgumentExpTokens())
    if (ReadsExtraTable(argument)) return true;
  return false;
}

}  // namespace

TPreparedSource::~TPreparedSource() {
  if (CallerOwned) {
    // The caller frees it; the cursor keeps its directory use until then.
    (void)DataCursor.release();
    return;
  }
  if (DataCursor) {
    DataCursor->CloseCursor(true);
    DataCursor.reset();  // gives back the directory use
  }
}

TPreparedQuery::TPreparedQuery(TQueryStatement& Statement, TDataQuery& Query, TPreparedQuery* Parent)
    : FStatement(Statement), FQuery(Query), FParent(Parent), FJoinGraph(std::make_unique<TJoinGraph>(*this)) {
  for (auto& sub : Query.FSubQueries) FSubQueries.push_back(std::make_unique<TPreparedQuery>(Statement, *sub, this));
  for (auto& merge : Query.FMergeQueries)
    FMergeQueries.push_back(std::make_unique<TPreparedQuery>(Statement, *merge, this));
}

TPreparedQuery::~TPreparedQuery() {
  FLiveCursor = nullptr;
  // Filters hold constants whose expressions live in the join conditions.
  // A live result's own filters hold none and stay: the caller reads on.
  for (auto& s : FSources)
    if (s->DataCursor && s->DataCursor->IsOpen() && !s->CallerOwned) s->DataCursor->DropFilter(0);
  if (FResultCursor) {
    FResultCursor->CloseCursor(true);
    FResultCursor.reset();
  }
  FExtraSources.clear();
  while (!FSources.empty()) FSources.pop_back();  // last opened first
  // Given back last: the result cursor was constructed on this directory and must be gone before
  // the directory's use ends.
  if (FResultDataDirectory) FResultDataDirectory->DataSession().CloseDataDirectory(FResultDataDirectory, false);
}

TPreparedSource* TPreparedQuery::Source(const TSourceTable* Table) const {
  for (const auto& s : FSources)
    if (s->Table == Table) return s.get();
  for (const auto& s : FExtraSources)
    if (s->Table == Table) return s.get();
  return nullptr;
}

// The driving table is the one with join order 1, wherever it stands in FSources. When no table
// has that number the first source serves, and a query without sources, such as an identity-only
// SELECT, gives null.
TDataCursor* TPreparedQuery::DrivingCursor() const {
  for (const auto& s : FSources)
    if (s->Table->FJoinOrder == 1) return s->DataCursor.get();
  return FSources.empty() ? nullptr : FSources.front()->DataCursor.get();
}

TDataCursor* TPreparedQuery::ResultTable() const { return FLiveCursor ? FLiveCursor : FResultCursor.get(); }

size_t TPreparedQuery::VisibleColumnCount() const {
  return FQuery.FResultFields.size() - FQuery.FHiddenResultFields.size();
}

// --- Dispatch ----------------------------------------------------------------

void TPreparedQuery::PrepareQuery() {
  // Nested queries go first because the outer one needs their finished result columns: BindField
  // copies the type and size of an IN sub-query's column, and MakeInsertSelectValues makes one
  // value from each visible column of its SELECT.
  for (auto& sub : FSubQueries) sub->PrepareQuery();
  for (auto& merge : FMergeQueries) merge->PrepareQuery();
  switch (FQuery.FQueryType) {
    case qtSelect:
      PrepareSelect();
      break;
    case qtInsert:
      PrepareInsert();
      break;
    case qtUpdate:
    case qtDelete:
      PrepareUpdateOrDelete();
      break;
    case qtStartTransaction:
    case qtRollback:
    case qtCommit:
      break;
    default:
      // Maintenance statements are recognised by their place in the enum between qtCreateTable and
      // qtDropIndex, so where a new statement type is inserted decides whether it is prepared
      // here. A type outside the range that has no case above gets no preparation of its own.
      if (FQuery.FQueryType >= qtCreateTable && FQuery.FQueryType <= qtDropIndex) PrepareMaintenance();
      break;
  }
}

// --- Sources -----------------------------------------------------------------

TDataDirectory* TPreparedQuery::OpenDirectory(const std::string& DirectoryName, const std::string& WrittenName) {
  TDataDirectory& own = FStatement.DataDirectory();
  TDataSession& session = own.DataSession();
  const bool keep = own.KeepTablesOpen();
  TDataDirectoryBase* directory = nullptr;
  if (SameNameIgnoringCase(DirectoryName, "Memory")) {
    std::string path;
    session.DoGetPath("Memory", path);
    directory = session.OpenDataDirectory("Memory", path, keep, false, true);
  } else {
    // A directory part names a folder inside the statement's own folder;
    // an empty one is what is left of a name below the root ("\\x").
    std::string path;
    // A statement whose own directory is in memory has no folder to look in, so a directory part
    // other than Memory is refused there, just like a name that ResolveTableFolder turns down. The
    // error carries the name the caller passed in WrittenName, not a resolved path.
    if (own.InMemory() || DirectoryName.empty() ||
        !ResolveTableFolder(own.Directory(), DiskPath(DirectoryName), path))
      RaiseError(CORVANE_OSEACCES, {.DatabaseName = own.ProperDataDirectoryName(), .TableName = WrittenName});
    directory = session.OpenDataDirectory(path, path, keep, false, false);
  }
  return static_cast<TDataDirectory*>(directory);
}

void TPreparedQuery::OpenSource(TSourceTable& Table, std::vector<std::unique_ptr<TPreparedSource>>& Into,
                                bool ReadOnly) {
  auto source = std::make_unique<TPreparedSource>();
  source->Table = &Table;
  source->DataDirectory = OpenDirectory(Table.DirectoryName(), Table.DirectoryName() + "\\" + Table.TableName());
  source->DataCursor = std::make_unique<TSourceCursor>(*source->DataDirectory);
  // Refers to the heap object, so it stays valid when source is moved into the list below; source
  // itself must not be used after that.
  TDataCursor& cursor = *source->DataCursor;
  cursor.SetTableName(Table.TableName());
  cursor.SetReadOnly(ReadOnly);
  cursor.SetExclusive(Table.FExclusive);
  cursor.SetSourceTable(true);
  // Kept in the list before opening, so that a failed open is released too.
  Into.push_back(std::move(source));
  cursor.OpenCursor();
}

void TPreparedQuery::OpenSources() {
  uint16_t order = 0;
  for (auto& table : FQuery.FSourceTables) {
    table->FJoinOrder = ++order;
    OpenSource(*table, FSources, !FQuery.FWantLiveResult);
    if (order == 1 && !FQuery.FLocaleIDSet) FQuery.FLocaleID = FSources.back()->DataCursor->LocaleID();
  }
}

void TPreparedQuery::InitializeRecordBuffers() {
  // The sizes come from the opened cursors, so this has to follow OpenSources. The live SELECT
  // path skips it and leaves the buffers unsized.
  for (auto& s : FSources) s->CurRecordBuffer.assign(s->DataCursor->RecordSize(), 0);
}

// There are three answers: null when nothing matches, a table with FieldPos 0 for "*", and a table
// with the column's physical position counted from 1. Without an alias the sources are tried in
// their order and the first hit wins, so a name that two tables share binds to the earlier one.
TSourceTable* TPreparedQuery::FindSourceColumn(const std::string& Alias, const std::string& FieldName,
                                               uint16_t& FieldPos) const {
  FieldPos = 0;
  const bool all = FieldName == "*";
  for (const auto& s : FSources) {
    if (!Alias.empty() && !SameNameIgnoringCase(s->Table->AliasName(), Alias)) continue;
    if (all) return s->Table;
    // The table's own columns, also once a live result shows the select list.
    TDataCursor& cursor = *s->DataCursor;
    for (uint16_t pos = 1; pos <= cursor.PhysicalFieldCount(); ++pos) {
      if (SameNameIgnoringCase(cursor.GetPhysicalFieldDefinitionByPos(pos)->FieldName, FieldName)) {
        FieldPos = pos;
        return s->Table;
      }
    }
    if (!Alias.empty()) return nullptr;
  }
  return nullptr;
}

const TFieldDefinition& TPreparedQuery::SourceField(const TSourceTable& Table, uint16_t FieldPos) const {
  return *Source(&Table)->DataCursor->GetPhysicalFieldDefinitionByPos(FieldPos);
}

void TPreparedQuery::BindFieldToken(TExpToken& Token, TSourceTable& Table, uint16_t FieldPos) const {
  const TFieldDefinition& field = SourceField(Table, FieldPos);
  Token.SetDataSource(&Table);
  Token.SetSourceAlias(Table.AliasName());
  Token.SetFieldName(field.FieldName);
  Token.SetFieldNumber(FieldPos);
  Token.SetDataType(field.DataType);
  Token.SetSubType(field.SubType);
  Token.SetDataSize(field.DataSize);
  Token.SetDataDecimals(field.DataDecimals);
}

// The verifier calls this for a field with the query that Verify registered as ClientData; FBinder
// says what a name refers to at that moment. False means that the name could not be resolved, true
// that the token is bound or deliberately left alone.
bool TPreparedQuery::BindField(void* ClientData, TExpToken* Token) {
  auto& self = *static_cast<TPreparedQuery*>(ClientData);
  switch (self.FBinder) {
    case TBinder::bdAggregateArgument: {
      const TExpToken* upper = Token->UpperExpToken();
      // Only a field directly under an aggregate function is bound in this mode; any other is
      // answered true and left as it is. In SUM(a) + b, a falls through to the source look-up and
      // b is passed over.
      if (!upper || upper->TokenType() != etFUNC || !IsAggregateOperator(upper->TokenOperator())) return true;
      [[fallthrough]];
    }
    case TBinder::bdSource: {
      // The column of an IN sub-query: its single result column.
      for (const auto& sub : self.FSubQueries) {
        // The source object is compared by address to find the sub-query the token stands for.
        // That query's first result column already has its type, because PrepareQuery prepares
        // sub-queries first. The null data source set below marks a value that no source table
        // holds.
        if (&sub->FQuery != Token->SourceObject() || Token->TokenType() != etFIELD) continue;
        if (sub->FQuery.FResultFields.empty()) return false;
        const TResultField& column = *sub->FQuery.FResultFields.front();
        Token->SetDataSource(nullptr);
        Token->SetFieldName(column.FResultName);
        Token->SetFieldNumber(column.FResultNum);
        Token->SetDataType(column.FResultDataType);
        Token->SetSubType(column.FResultSubType);
        Token->SetDataSize(column.FResultDataSize);
        Token->SetDataDecimals(column.FResultDataDecimals);
        return true;
      }
      uint16_t pos = 0;
      TSourceTable* table = self.FindSourceColumn(Token->SourceAlias(), Token->FieldName(), pos);
      // Both tests are needed: "*" finds a table but leaves pos at 0, and it is no single column
      // that a token could be bound to.
      if (!table || pos == 0) return false;
      self.BindFieldToken(*Token, *table, pos);
      return true;
    }
    case TBinder::bdResult: {
      TResultField* column = self.FindResultColumn(Token->SourceAlias(), Token->FieldName());
      if (!column) return false;
      // The token is turned from a source table to the result: no data source, the result column
      // as source object, and FResultNum as its number in place of a table position.
      Token->SetDataSource(nullptr);
      Token->SetSourceObject(column);
      Token->SetFieldNumber(column->FResultNum);
      Token->SetDataType(column->FResultDataType);
      Token->SetSubType(column->FResultSubType);
      Token->SetDataSize(column->FResultDataSize);
      Token->SetDataDecimals(column->FResultDataDecimals);
      return true;
    }
  }
  return false;
}

void TPreparedQuery::Verify(TExpToken* Tree, TBinder Binder, bool TransformBooleans, bool AllowUnknownTypes) {
  if (!Tree) return;
  // BindField reads FBinder while VerifyExpression runs, so it has to be set first. The field
  // callback stays registered after this method returns, whereas the extra-table callback goes
  // with its guard.
  FBinder = Binder;
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  verifier.SetFieldCallback(this, &TPreparedQuery::BindField);
  TExtraTableBinding extra(verifier, *this);
  verifier.VerifyExpression(Tree, TransformBooleans, AllowUnknownTypes);
  if (TransformBooleans) verifier.CheckBooleanTypes(Tree, AllowUnknownTypes);
}

void TPreparedQuery::VerifyWhere(bool AllowUnknownTypes) {
  if (FQuery.FWhereExpressionTokens) {
    Verify(FQuery.FWhereExpressionTokens.get(), TBinder::bdSource, true, AllowUnknownTypes);
  }
}

// --- INSERT, UPDATE, DELETE --------------------------------------------------

void TPreparedQuery::PrepareInsert() {
  OpenSources();
  InitializeRecordBuffers();
  // The values must exist before the target columns are resolved, because ResolveTargetColumns
  // compares the two counts at its end.
  MakeInsertSelectValues();
  ResolveTargetColumns(true);
  VerifyValues();
  // Verifying the values is what reports extra tables through AddExtraTable, so they can be opened
  // only afterwards.
  OpenExtraTables();
}

void TPreparedQuery::PrepareUpdateOrDelete() {
  OpenSources();
  InitializeRecordBuffers();
  TJoinGraph& graph = *FJoinGraph;
  graph.LinkTables();
  graph.AttachJoinClauses();
  graph.RerootRightOuterJoins();
  // A comparison with an untyped NULL is allowed here as in SELECT.
  VerifyWhere(true);
  graph.ExtractWhere();
  graph.SortTables();
  graph.PruneLinks();
  if (FQuery.FQueryType == qtUpdate) ResolveTargetColumns(false);
  VerifyValues();
  if (FQuery.FJoinedResult) {
    graph.VerifyJoins();
    graph.ReduceJoins();
    // The first extraction saw the joins before they were reduced, so it runs once more on what
    // ReduceJoins leaves.
    graph.ExtractWhere();
  }
  OpenExtraTables();
}

// Turns INSERT ... SELECT into an INSERT with a value list, one value for each visible column of
// the SELECT, replacing any values already there. Without such a sub-query the list is left as it
// was. Hidden columns are skipped, or the count would no longer match the target columns.
void TPreparedQuery::MakeInsertSelectValues() {
  TPreparedQuery* select = nullptr;
  for (auto& sub : FSubQueries)
    if (sub->FQuery.FSubSelectType == TSubSelectType::stInsertSelect) select = sub.get();
  if (!select) return;
  FQuery.FUpdateValues.clear();
  for (auto& column : select->FQuery.FResultFields) {
    if (column->FIsHidden) continue;
    auto value = std::make_unique<TUpdateValue>(&FQuery);
    value->FExpressionLiteral = column->FExpressionLiteral;
    if (select->FLiveResult && column->FExpressionTokens) {
      value->FExpressionTokens.reset(CopyExpTokenTree(column->FExpressionTokens.get()));
    } else {
      // The value becomes a field that reads the sub-query's result: FResultNum picks the column
      // and the source object names the query. Type and size are copied here because VerifyValues
      // returns early for INSERT ... SELECT and would not fill them in.
      auto token = std::make_unique<TExpToken>();
      token->SetTokenType(etFIELD);
      token->SetTokenOperator(eoFIELD);
      token->SetSourceAlias(column->FAliasName);
      token->SetFieldName(column->FResultName);
      token->SetFieldNumber(column->FResultNum);
      token->SetDataSource(nullptr);
      token->SetSourceObject(&select->FQuery);
      token->SetDataType(column->FResultDataType);
      token->SetSubType(column->FResultSubType);
      token->SetDataSize(column->FResultDataSize);
      token->SetDataDecimals(column->FResultDataDecimals);
      if (column->FExpressionTokens) {
        // The position in the SQL text is carried over so that an error on this value, such as a
        // wrong number of columns, can point at the SELECT item behind it.
        token->SetLine(column->FExpressionTokens->Line());
        token->SetColumn(column->FExpressionTokens->Column());
      }
      value->FExpressionTokens.reset(token.release());
    }
    FQuery.FUpdateValues.push_back(std::move(value));
  }
}

void TPreparedQuery::ResolveTargetColumns(bool AllowAllColumns) {
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  TSourceTable* target = FQuery.MasterSourceTable();
  // A new list is built because one "*" can become many columns. They take its place in the order,
  // and that order matters: column i is later paired with value i.
  std::vector<std::unique_ptr<TUpdateField>> resolved;
  auto bind = [&](TUpdateField& field, TSourceTable& table, uint16_t pos) {
    const TFieldDefinition& definition = SourceField(table, pos);
    BindFieldToken(*field.FExpressionTokens, table, pos);
    field.FSourceTable = &table;
    field.FAliasName = table.AliasName();
    field.FFieldName = definition.FieldName;
    field.FFieldNum = pos;
    field.FDataType = definition.DataType;
    field.FSubType = definition.SubType;
    field.FDataSize = definition.DataSize;
    field.FDataDecimals = definition.DataDecimals;
  };
  for (auto& field : FQuery.FUpdateFields) {
    TExpToken* token = field->FExpressionTokens.get();
    if (field->FFieldName == "*") {
      if (!AllowAllColumns) verifier.ExpectedTokenTypesError(token, {etFIELD});
      TDataCursor& cursor = *Source(target)->DataCursor;
      for (uint16_t pos = 1; pos <= cursor.FieldCount(); ++pos) {
        const TFieldDefinition& definition = *cursor.GetFieldDefinitionByPos(pos);
        if (definition.Hidden) continue;
        auto column = std::make_unique<TUpdateField>(&FQuery);
        auto column_token = std::make_unique<TExpToken>();
        column_token->SetTokenType(etFIELD);
        column_token->SetTokenOperator(eoFIELD);
        column_token->SetLine(token->Line());
        column_token->SetColumn(token->Column());
        column->FExpressionTokens.reset(column_token.release());
        column->FFieldName = definition.FieldName;
        column->FExpressionLiteral = definition.FieldName;
        bind(*column, *target, pos);
        resolved.push_back(std::move(column));
      }
      continue;
    }
    uint16_t pos = 0;
    TSourceTable* table = FindSourceColumn(field->FAliasName, field->FFieldName, pos);
    // The error calls must not return, since the lines below use table and pos as found. Position
    // 0 is tested too, because a found table alone does not mean a found column.
    if (!table || pos == 0) verifier.ExpectedTokenTypesError(token, {etFIELD});
    if (table != target) verifier.GeneralError("Only columns from the table being updated can be assigned a value", token);
    bind(*field, *table, pos);
    // The entry is moved out, so FUpdateFields holds empty pointers until the resolved list
    // replaces it after the loop.
    resolved.push_back(std::move(field));
  }
  FQuery.FUpdateFields = std::move(resolved);

  const size_t columns = FQuery.FUpdateFields.size(), values = FQuery.FUpdateValues.size();
  if (columns != values) {
    // Picks the first item without a partner for the error position. With 3 columns and 2 values
    // that is FUpdateFields[2], the third column; with 2 columns and 4 values it is
    // FUpdateValues[2], the third value.
    const TExpToken* at = columns > values ? FQuery.FUpdateFields[values]->FExpressionTokens.get()
                                           : FQuery.FUpdateValues[columns]->FExpressionTokens.get();
    verifier.GeneralError("The number of columns must match match the number of values", at);
  }
  for (const auto& field : FQuery.FUpdateFields)
    if (field->FDataType == dtBlob) FHasBlobFields = true;
}

void TPreparedQuery::VerifyValues(bool Again) {
  const bool insert = FQuery.FQueryType == qtInsert;
  bool from_select = false;
  for (auto& sub : FSubQueries)
    if (sub->FQuery.FSubSelectType == TSubSelectType::stInsertSelect) from_select = true;
  // Values made from a SELECT were typed when they were built and refer to the sub-query's result,
  // so there is no name left to resolve.
  if (from_select) return;
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  for (size_t i = 0; i < FQuery.FUpdateValues.size() && i < FQuery.FUpdateFields.size(); ++i) {
    TExpToken* value = FQuery.FUpdateValues[i]->FExpressionTokens.get();
    if (!value) continue;
    // A parameter's type is known once it has a value.
    const bool parameters = HoldsParameter(value);
    if (Again && !parameters) continue;
    if (insert) {
      // An INSERT value has no current row to read a column from, so field binding is switched
      // off. This must be done explicitly, because Verify leaves its callback registered on the
      // shared verifier. Types may stay unknown only where a parameter is involved.
      verifier.SetFieldCallback(nullptr, nullptr);
      TExtraTableBinding extra(verifier, *this);
      verifier.VerifyExpression(value, false, parameters);
    } else {
      Verify(value, TBinder::bdSource, false, parameters);
    }
    verifier.VerifyDateTimeLiteral(FQuery.FUpdateFields[i]->FExpressionTokens.get(), value);
  }
}

// --- SELECT ------------------------------------------------------------------

void TPreparedQuery::PrepareSelect() {
  if (FQuery.FIdentityOnly) {
    MakeResultObject();
    TResultTable(*this).Create();
    FResultTableFresh = true;
    return;
  }
  if (FQuery.FDistinctResult && !FQuery.FGroupByFields.empty()) FQuery.FDistinctResult = false;
  OpenSources();
  ResolveSelectList();

  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  if (FQuery.FGroupByFields.empty()) {
    if (FQuery.FHavingExpressionTokens)
      verifier.GeneralError("A GROUP BY clause must exist in order to use the HAVING clause",
                            FQuery.FHavingExpressionTokens.get());
    // Calculated columns and no others, as in SELECT MAX(a), make a one-row result. It is flagged
    // as grouped as well, which keeps CanBeLive from accepting it, while FSingleRowResult spares
    // it the CheckGroupBy call further down.
    FSingleRowResult = FContainsCalcFields && !FContainsNonCalcFields;
    if (FSingleRowResult) FQuery.FGroupedResult = true;
    DecideSimpleFunction();
  } else {
    FQuery.FGroupedResult = true;
  }
  if (!FQuery.FOrderByFields.empty()) CheckOrderBy();
  // Has to come before CanBeLive, which reads the index choice to decide whether an ORDER BY can
  // be met without sorting.
  ChooseExistingIndexOrdering();

  if (CanBeLive()) {
    FLiveResult = FInPlaceResult = true;
    VerifyWhere(true);
    FJoinGraph->ExtractWhere();
    FLiveCursor = DrivingCursor();
    // Only the outermost query has a caller to hand its cursor to. A nested live query is read by
    // its parent, so it gets no result set or installed columns and its source keeps the cursor.
    const bool nested = FParent != nullptr;
    if (!nested) MakeLiveResultSet();
    OpenExtraTables();
    if (!nested) InstallLiveColumns();
    FLiveCursor->SelectIndex(nested ? uint8_t(255) : FOrderByIndexPos);
    // A failed preparation keeps the cursor: it closes with the query.
    if (!nested) GiveLiveResultToCaller();
    return;
  }

  FLiveResult = FInPlaceResult = false;
  InitializeRecordBuffers();
  TJoinGraph& graph = *FJoinGraph;
  graph.LinkTables();
  graph.AttachJoinClauses();
  graph.RerootRightOuterJoins();
  // A canned result uses the source's index order only with TOP n; a negative FTopRows means no
  // TOP. The index is chosen anew because the earlier choice was made for the driving table as it
  // stood before RerootRightOuterJoins.
  if (FQuery.FTopRows < 0) {
    FOrderByExistingIndex = false;
  } else {
    ChooseExistingIndexOrdering();
  }
  VerifyWhere(true);
  graph.ExtractWhere();
  if (FQuery.FHavingExpressionTokens) PrepareHaving();
  graph.SortTables();
  graph.PruneLinks();
  if (FQuery.FGroupedResult && !FSingleRowResult) {
    CheckGroupBy();
  } else if (FQuery.FDistinctResult) {
    CheckDistinct();
  }
  if (FQuery.FJoinedResult) {
    graph.VerifyJoins();
    graph.ReduceJoins();
    graph.ExtractWhere();
  }
  MakeResultObject();
  TResultTable(*this).Create();
  FResultTableFresh = true;
  OpenExtraTables();
}

// Recognises a SELECT over one table whose single visible column is COUNT(*), or MIN or MAX of a
// plain column that leads some index. A WHERE condition is not looked at here, so the flag alone
// does not mean that the condition is absent.
void TPreparedQuery::DecideSimpleFunction() {
  FSimpleFunctionResult = false;
  if (!FQuery.FSubQueries.empty() || FSources.size() != 1 || VisibleColumnCount() != 1) return;
  const TResultField& column = *FQuery.FResultFields.front();
  if (column.FCalculationType == rcCount && column.FCountAll) {
    FSimpleFunctionResult = true;
    return;
  }
  if ((column.FCalculationType != rcMin && column.FCalculationType != rcMax) || column.FIsExpression ||
      !column.FSourceTable)
    return;
  TDataCursor& cursor = *FSources.front()->DataCursor;
  // FFieldNum is a position in the cursor's field list, while index keys hold FieldNum values, so
  // it is translated before comparing.
  const uint16_t number = cursor.GetFieldDefinitionByPos(column.FFieldNum)->FieldNum;
  const uint8_t count = cursor.DataTable() ? cursor.DataTable()->IndexCount() : 0;
  // Positions run from 0 to IndexCount inclusive: with 2 indexes, 0, 1 and 2 are tried. Without a
  // data table only position 0 is. The first index that fits is taken.
  for (uint8_t pos = 0; pos <= count; ++pos) {
    const TIndexDefinition& index = cursor.GetIndexDefinition(pos);
    // Only the leading key field counts. For MAX(b), an index on (a, b) is sorted by a first, so
    // neither of its ends has to hold the largest b.
    if (index.KeyFieldCount > 0 && index.KeyFields[0] == number) {
      FSimpleFunctionResult = true;
      FSimpleFunctionIndexPos = pos;
      return;
    }
  }
}

void TPreparedQuery::ChooseExistingIndexOrdering() {
  // All three answers are reset first, so that each early return below means that no index fits.
  // This also lets PrepareSelect call the method twice without keeping an old choice.
  FOrderByContainsExpressions = false;
  FOrderByIndexPos = 0;
  FOrderByExistingIndex = false;
  if (FQuery.FOrderByFields.empty()) return;
  TDataCursor* cursor = DrivingCursor();
  if (!cursor) return;
  TSourceTable* driving = FSources.front()->Table;
  for (const auto& s : FSources)
    if (s->Table->FJoinOrder == 1) driving = s->Table;

  TIndexDefinition wanted;
  wanted.KeyCaseInsensitive = FQuery.FOrderByCaseInsensitive;
  for (const auto& item : FQuery.FOrderByFields) {
    // FFieldNum is a place in the select list counted from 1. With 3 result columns, 0 and 4 both
    // give up the search, and 3 reads FResultFields[2].
    if (item->FFieldNum == 0 || item->FFieldNum > FQuery.FResultFields.size()) return;
    const TResultField& column = *FQuery.FResultFields[item->FFieldNum - 1];
    if (column.FSourceTable != driving) return;
    if (column.FIsExpression || column.FCalculationType != rcNone) {
      FOrderByContainsExpressions = true;
      return;
    }
    if (wanted.KeyFieldCount >= kMaxKeyFields) return;
    wanted.KeyFields[wanted.KeyFieldCount] = cursor->GetFieldDefinitionByPos(column.FFieldNum)->FieldNum;
    // Direction is kept for each field, and one descending field sets the flag of the whole key.
    // ORDER BY a, b DESC gives the field flags false, true and KeyDescending true.
    wanted.KeyDescendingFields[wanted.KeyFieldCount] = item->FDescending;
    if (item->FDescending) wanted.KeyDescending = true;
    ++wanted.KeyFieldCount;
  }
  // An index on one member's table cannot order rows merged from several queries. The test stands
  // after the loop so that FOrderByContainsExpressions is still set for such a query.
  if (!FQuery.FMergeQueries.empty()) return;
  const bool match_descending =
      !(FQuery.FAutoOrderedResult && FQuery.FSubSelectType == TSubSelectType::stSubSelect);
  const uint8_t count = cursor->DataTable() ? cursor->DataTable()->IndexCount() : 0;
  for (uint8_t pos = 0; pos <= count; ++pos) {
    if (cursor->CompareIndexDefinitions(wanted, cursor->GetIndexDefinition(pos), true, match_descending)) {
      FOrderByExistingIndex = true;
      FOrderByIndexPos = pos;
      return;
    }
  }
}

bool TPreparedQuery::CanBeLive() const {
  const TDataQuery& q = FQuery;
  // A live result shows the table's own records through its own cursor, so whatever joins, groups,
  // merges or cuts off rows rules it out. TOP 0 counts as a TOP, since only a negative FTopRows
  // means none.
  if (!q.FWantLiveResult || !q.FResultTableName.empty() || q.FDistinctResult || FSources.size() != 1 ||
      q.FJoinedResult || !q.FGroupByFields.empty() || q.FGroupedResult || q.FHavingExpressionTokens ||
      q.FTopRows >= 0 || !q.FMergeQueries.empty() || !q.FSubQueries.empty() || FHasBlobExpressions)
    return false;
  // A live cursor is not sorted, so an ORDER BY is possible only when an existing index already
  // gives it. This relies on ChooseExistingIndexOrdering having run for the current select list.
  if (!q.FOrderByFields.empty() && (!FOrderByExistingIndex || FOrderByContainsExpressions)) return false;
  if (!FParent) {
    // A live cursor computes its columns after the statement may be gone,
    // when the extra tables these functions read are closed.
    for (const auto& column : q.FResultFields)
      if (ReadsExtraTable(column->FExpressionTokens.get())) return false;
    return true;
  }
  if (q.FSubSelectType == TSubSelectType::stSubSelect) {
    // InstallLiveColumns is skipped for a nested query, so its parent can read only fields the
    // table really has, not computed ones.
    for (const auto& column : q.FResultFields)
      if (column->FIsExpression) return false;
    return true;
  }
  // INSERT ... SELECT reads a canned result even when its driving table is
  // not the target: the insert reads the sub-query's rows from its result
  // table by result column, one path for every INSERT ... SELECT, and rows
  // copied apart from their table can never be met again by the insert,
  // whichever tables the sub-query reads.
  return false;
}

// --- Result object -----------------------------------------------------------

void TPreparedQuery::MakeResultObject() {
  TDataDirectory& own = FStatement.DataDirectory();
  TDataSession& session = own.DataSession();
  std::string name = FQuery.FResultTableName;
  // Either slash may separate the parts of a result name. They are made uniform so that the search
  // for the last delimiter below needs to know only one.
  std::replace(name.begin(), name.end(), '/', '\\');
  std::string table_name;
  if (name.empty() && FParent && FQuery.FMergeType != mtNone) {
    // A set-operation member's rows live only until they are merged into
    // the statement's result: kept in memory, so that a long UNION chain
    // costs no files.
    FResultDataDirectory = OpenDirectory("Memory", name);
    table_name = StripDataFileExtension(FResultDataDirectory->GetTempDataTableName(), FStatement.DataFileExtension());
    FResultErrorTableName = "query (" + table_name + ")";
  } else if (name.empty()) {
    FResultDataDirectory = static_cast<TDataDirectory*>(session.OpenPrivateDataDirectory());
    table_name = StripDataFileExtension(FResultDataDirectory->GetTempDataTableName(), FStatement.DataFileExtension());
    FResultErrorTableName = "query (" + table_name + ")";
  } else if (const size_t delimiter = name.find_last_of('\\'); delimiter != std::string::npos) {
    // The last delimiter splits folder from table: sales\old\Totals gives the path sales\old and
    // the table Totals.
    std::string path = name.substr(0, delimiter);
    while (!path.empty() && path.back() == '\\') path.pop_back();
    // Leading delimiters are removed in a copy used only to recognise Memory, so \Memory\T also
    // goes to the in-memory directory. Any other path is passed on with them, and OpenDirectory
    // decides whether it is acceptable.
    std::string bare = path;
    while (!bare.empty() && bare.front() == '\\') bare.erase(0, 1);
    FResultDataDirectory = OpenDirectory(SameNameIgnoringCase(bare, "Memory") ? std::string("Memory") : path, name);
    table_name = StripDataFileExtension(name.substr(delimiter + 1), FStatement.DataFileExtension());
  } else {
    FResultDataDirectory = static_cast<TDataDirectory*>(
        session.OpenDataDirectory(own.Name(), own.Directory(), own.KeepTablesOpen(), false, true));
    table_name = StripDataFileExtension(name, FStatement.DataFileExtension());
  }
  // The cursor is only named here, not opened. PrepareSelect has TResultTable create the table
  // right after this, so the directory and name must be settled by now.
  FResultCursor = std::make_unique<TDataCursor>(*FResultDataDirectory);
  FResultCursor->SetTableName(table_name);
  if (!FResultErrorTableName.empty()) FResultCursor->SetErrorTableName(FResultErrorTableName);
}

}  // namespace corvane
