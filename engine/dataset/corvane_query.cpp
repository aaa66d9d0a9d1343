/*
 * Turns SQL text into a prepared engine statement and gives the dataset a cursor on its result. A
 * change of the text reaches SQLChanged, which closes and unprepares the query and lets
 * ParseNextStatement cut out the first statement with its parameters. Prepare passes that
 * statement to PrepareStatementText, which fills FStmtHandle and, for a live result, FLiveResult;
 * CreateHandle then runs the text. Closing has to come before unpreparing, because
 * SetPreparedState insists on an inactive dataset. A master dataset drives the query through its
 * data link, which closes and reopens it for each new record.
 */
#include "engine/dataset/corvane_query.h"

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/win1252.h"

namespace corvane {

// ---- the link to DataSource

void TCorvaneQueryDataLink::ActiveChanged() {
  if (FQuery.Active()) FQuery.RefreshFromMaster();
}

void TCorvaneQueryDataLink::RecordChanged(TField* Field) {
  // A null Field means the record changed as a whole. Edits of a single master field do not run
  // the query again.
  if (Field == nullptr && FQuery.Active()) FQuery.RefreshFromMaster();
}

void TCorvaneQueryDataLink::CheckBrowseMode() {
  if (FQuery.Active()) FQuery.CheckBrowseMode();
}

// ---- creation

TCorvaneQuery::TCorvaneQuery(TComponent* AOwner)
    : TCorvaneDBDataSet(AOwner), FParams(std::make_unique<TCorvaneParams>(this)), FDataLink(*this) {
  FSQL.OnChange = [this] { SQLChanged(); };
}

// The query closes before it unprepares, as SetPreparedState requires. The link and the change
// handler, which both refer back to this object, are detached before the members are destroyed.
TCorvaneQuery::~TCorvaneQuery() {
  Destroying();
  Close();
  UnPrepare();
  FDataLink.SetDataSource(nullptr);
  FSQL.OnChange = nullptr;
}

// ---- the text

void TCorvaneQuery::SetSQL(const TSQLLines& Value) {
  if (Value.Text() == FSQL.Text()) return;
  // The old result and statement go before the text is touched. SQLChanged repeats both calls
  // because lines edited through SQL() do not pass through here.
  Close();
  UnPrepare();
  FSQL.BeginUpdate();
  struct End {
    TSQLLines& Lines;
    ~End() { Lines.EndUpdate(); }
  } end{FSQL};
  FSQL.Assign(Value);
}

// Works on a snapshot of the lines, and FPositions is reset to its start, so the positions and the
// text they index always belong together.
void TCorvaneQuery::SQLChanged() {
  FSQLText = FSQL.Text();
  FPositions = TTextPositions();
  Close();
  UnPrepare();
  try {
    ParseNextStatement(FParamCheck);
  } catch (...) {
    // A text that cannot be cut (too many parameters) leaves no statement.
    FText.clear();
    FParams->Clear();
    throw;
  }
  DataEvent(dePropertyChange);
}

void TCorvaneQuery::ParseNextStatement(bool DoCreate) {
  // Remembers where this cut begins, since ParseSQL moves FPositions on.
  FSavedPositions = FPositions;
  TTextPositions& p = FPositions;
  std::string statement;
  if (DoCreate) {
    // The statement is parsed into a temporary list, so values already set survive. They are
    // copied by name into the new list, which then replaces FParams. A value for "id" is kept if
    // the new text still has "id", and is dropped otherwise.
    TCorvaneParams cut(this);
    cut.ParseSQL(FSQLText, p.Pos, p.Line, p.Column, p.LastLine, p.LastColumn, true, statement);
    cut.AssignValues(*FParams);
    FParams->Assign(cut);
  } else {
    FParams->ParseSQL(FSQLText, p.Pos, p.Line, p.Column, p.LastLine, p.LastColumn, false, statement);
  }
  FText = std::move(statement);
}

// Pos counts from 1. In a text of 10 characters, position 10 still has one left and 11 is the end;
// an empty text has nothing at position 1.
bool TCorvaneQuery::MoreStatements() const { return FPositions.Pos <= int(FSQLText.size()); }

// ---- preparing

void TCorvaneQuery::Prepare() {
  // The flag is set first because preparing needs the open database that the flag holds. If
  // preparing fails, the flag is dropped again unless it was set before this call.
  const bool was_set = SetDBFlag(dbfPrepared, true);
  try {
    SetPreparedState(true);
  } catch (...) {
    if (!was_set) SetDBFlag(dbfPrepared, false);
    throw;
  }
}

// The statement is freed while the flag still holds the database it was prepared on.
void TCorvaneQuery::UnPrepare() {
  SetPreparedState(false);
  SetDBFlag(dbfPrepared, false);
}

void TCorvaneQuery::SetPreparedState(bool Value) {
  // This runs before the comparison, so an open query is refused even when the state would not
  // change.
  CheckInactive();
  if (FPrepared == Value) return;
  if (Value) {
    if (IsBlankStatement(FText)) DatabaseError(ComponentMessage(this, SNoSQLStatement));
    PrepareStatementText(Utf8ToWin1252(FText));
  } else {
    FreeStatement();
  }
  // Reached only when the step above did not raise, so a failed prepare leaves the query
  // unprepared.
  FPrepared = Value;
}

void TCorvaneQuery::PrepareStatementText(const std::string& Text) {
  TDataDirectory* directory = DBHandle();
  if (directory == nullptr) DatabaseError(ComponentMessage(this, SNoTableHandle));
  // The statement stays local until it is fully prepared. If the engine rejects the text, it is
  // freed here and FStmtHandle is not touched.
  auto statement = std::make_unique<TQueryStatement>(*directory);
  statement->SetWantLiveResult(FRequestLive);
  statement->SetMaxNumOfRows(FMaxRowCount);
  // The position within the script goes along, so the engine can place errors in the whole text
  // and not just in this statement.
  statement->PrepareStatement(Text, FPositions.LastLine, FPositions.LastColumn);
  // A live result is the caller's from here on.
  if (statement->IsLiveResult()) FLiveResult.reset(statement->ResultTable());
  FStmtHandle = std::move(statement);
}

// Resets FPrepared itself, because DestroyHandle calls this without going through
// SetPreparedState.
void TCorvaneQuery::FreeStatement() {
  FStmtHandle.reset();
  FLiveResult.reset();
  FPrepared = false;
}

bool TCorvaneQuery::SetDBFlag(int Flag, bool Value) {
  // When the flag being dropped is the last one set, nothing else holds the database, so the
  // statement must go first. With two flags set, dropping one leaves the statement prepared.
  if (!Value && Flag >= 0 && Flag < int(DBFlags().size()) && DBFlags().test(size_t(Flag)) &&
      DBFlags().count() == 1)
    SetPreparedState(false);
  return TCorvaneDBDataSet::SetDBFlag(Flag, Value);
}

void TCorvaneQuery::CloseDataSet() {
  Close();
  UnPrepare();
}

void TCorvaneQuery::SetDatabaseName(const std::string& Value) {
  // Both spellings of a path count as the same name, so "data\x" changes nothing when "data/x" is
  // set.
  if (ForwardSlashes(Value) == DatabaseName()) return;
  CheckInactive();
  // The statement was prepared against the old database's directory and cannot be carried over.
  UnPrepare();
  TCorvaneDBDataSet::SetDatabaseName(Value);
}

void TCorvaneQuery::SetSessionName(const std::string& Value) {
  if (Value == SessionName()) return;
  CheckInactive();
  UnPrepare();
  TCorvaneDBDataSet::SetSessionName(Value);
}

// ---- the dataset's cursor

TDataCursor* TCorvaneQuery::CreateHandle() {
  // A cursor supplied from elsewhere is used as it is, and no SQL runs.
  if (FUseExistingHandle) return FExistingHandle;
  if (FSQL.Count() == 0) DatabaseError(ComponentMessage(this, SNoSQLStatement));
  return ExecuteStatements();
}

void TCorvaneQuery::DestroyHandle() {
  // Only a live result takes the statement down with it. After a canned result the statement stays
  // prepared and the next open can use it again.
  TDataCursor* cursor = FHandle;
  FHandle = nullptr;
  // Freeing the live result releases its table; the statement would hand
  // the same cursor back, so it goes too.
  if (cursor != nullptr && cursor == FLiveResult.get()) FreeStatement();
}

void TCorvaneQuery::InternalInitFieldDefs() {
  if (FHandle != nullptr) {
    TCorvaneDBDataSet::InternalInitFieldDefs();
    return;
  }
  // The flag holds the database while the closed query lists its fields, and the scope drops it
  // even if that raises.
  TDBFlagScope flag(*this, dbfFieldList);
  TCorvaneDBDataSet::InternalInitFieldDefs();
}

bool TCorvaneQuery::GetCanModify() { return TCorvaneDBDataSet::GetCanModify() && !FReadOnly; }

// ---- what the statement reports

bool TCorvaneQuery::ResultIsLive() const { return FStmtHandle != nullptr && FStmtHandle->IsLiveResult(); }

TSQLStatementType TCorvaneQuery::SQLStatementType() const {
  return FStmtHandle ? StatementTypeFromEngine(FStmtHandle->StatementType()) : stUnknown;
}

std::string TCorvaneQuery::TableName() const {
  return FStmtHandle ? Win1252ToUtf8(FStmtHandle->TableName()) : std::string();
}

int32_t TCorvaneQuery::LocaleID() const { return FStmtHandle ? FStmtHandle->LocaleID() : 0; }

// ---- options

void TCorvaneQuery::SetRequestLive(bool Value) {
  if (Value == FRequestLive) return;
  CheckInactive();
  // The live request reaches a statement only in PrepareStatementText, so one prepared earlier has
  // to be given up.
  UnPrepare();
  FRequestLive = Value;
}

void TCorvaneQuery::SetMaxRowCount(int32_t Value) {
  FMaxRowCount = Value;
  if (FStmtHandle) FStmtHandle->SetMaxNumOfRows(Value);
}

void TCorvaneQuery::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  CheckInactive();
  // No unprepare is needed here, as GetCanModify reads the option and the statement never sees it.
  FReadOnly = Value;
}

void TCorvaneQuery::SaveToTable(const std::string& NewDatabaseName, const std::string& NewTableName) {
  // Without an open result this returns quietly and raises nothing.
  if (!FStmtHandle || FHandle == nullptr) return;
  // The callback is a plain function pointer and cannot capture, so the query travels as the
  // client data.
  FStmtHandle->SetProgressCallback(this, [](void* ClientData, uint16_t PercentDone) {
    auto* query = static_cast<TCorvaneQuery*>(ClientData);
    if (query->OnSaveProgress) query->OnSaveProgress(query, PercentDone);
  });
  // The statement outlives this call, so the guard removes the callback even when saving raises.
  struct Clear {
    TQueryStatement& Statement;
    ~Clear() { Statement.SetProgressCallback(nullptr, nullptr); }
  } clear{*FStmtHandle};
  FStmtHandle->SaveResultToTable(Utf8ToWin1252(ForwardSlashes(NewDatabaseName)), Utf8ToWin1252(NewTableName),
                                 bool(OnSaveProgress));
}

uint32_t TCorvaneQuery::ImportTable(const std::string& FileToImport, char Delimiter, bool ReadHeaders,
                                    const std::vector<std::string>* FieldsToImport, const std::string& DateFormat,
                                    const std::string& TimeFormat, char DecSeparator) {
  // Raises on a closed query before the null FHandle could be dereferenced. The other transfer
  // methods do the same.
  CheckActive();
  return ImportCursorFromFile(*FHandle, FileToImport, Delimiter, ReadHeaders, FieldsToImport, DateFormat, TimeFormat,
                              DecSeparator);
}

uint32_t TCorvaneQuery::ExportTable(const std::string& ExportToFile, char Delimiter, bool WriteHeaders,
                                    const std::vector<std::string>* FieldsToExport, const std::string& DateFormat,
                                    const std::string& TimeFormat, char DecSeparator) {
  CheckActive();
  return ExportCursorToFile(*FHandle, ExportToFile, Delimiter, WriteHeaders, FieldsToExport, DateFormat, TimeFormat,
                            DecSeparator);
}

void TCorvaneQuery::LoadFromStream(TStream& SourceStream) {
  CheckActive();
  LoadCursorFromStream(*FHandle, SourceStream);
}

void TCorvaneQuery::SaveToStream(TStream& DestStream) {
  CheckActive();
  SaveCursorToStream(*FHandle, DestStream);
}

// ---- provider support

const TCorvaneParams* TCorvaneQuery::PSGetParams() {
  // The copy is created once and refilled on each call, so a pointer returned earlier sees the new
  // contents.
  if (!FPSParams) FPSParams = std::make_unique<TCorvaneParams>(this);
  FPSParams->Assign(*FParams);
  return FPSParams.get();
}

void TCorvaneQuery::PSSetParams(const TCorvaneParams* Value) {
  if (Value != nullptr && Value->Count() > 0) SetParams(*Value);
  Close();
}

std::string TCorvaneQuery::PSGetTableName() { return TableNameFromSQL(FSQL.Text()); }

std::unique_ptr<TIndexDefs> TCorvaneQuery::PSGetDefaultOrder() {
  // An order found by the base class wins. The ORDER BY of the text is parsed only when there is
  // none, and a text without one gives null.
  if (std::unique_ptr<TIndexDefs> order = TCorvaneDBDataSet::PSGetDefaultOrder()) return order;
  std::string descending;
  const std::string fields = OrderFieldsFromSQL(FSQL.Text(), descending);
  if (fields.empty()) return nullptr;
  auto order = std::make_unique<TIndexDefs>(nullptr);
  TIndexDef* index = order->AddIndexDef();
  index->SetFields(fields);
  index->SetDescFields(descending);
  return order;
}

void TCorvaneQuery::PSSetCommandText(const std::string& CommandText) {
  if (CommandText.empty()) return;
  TSQLLines lines;
  lines.SetText(CommandText);
  // Going through SetSQL means an unchanged text neither closes nor unprepares the query.
  SetSQL(lines);
}

// ---- master

void TCorvaneQuery::SetDataSource(TDataSource* Value) {
  if (Value != nullptr && IsLinkedTo(Value)) DatabaseError(ComponentMessage(this, SCircularDataLink));
  FDataLink.SetDataSource(Value);
}

void TCorvaneQuery::BindParamsFromDataSource() {
  TDataSet* master = FDataLink.DataSet();
  if (master == nullptr) return;
  master->FieldDefs().Update();
  for (int i = 0; i < FParams->Count(); ++i) {
    TCorvaneParam& param = *FParams->Items(i);
    // Values the caller bound are left alone, and the master fills in only the rest.
    if (param.Bound()) continue;
    param.AssignField(*master->FieldByName(param.Name()));
    // AssignField marks the parameter as bound. Without this reset the next master record would be
    // skipped and the query would keep the old value.
    param.SetBound(false);
  }
}

void TCorvaneQuery::RefreshFromMaster() {
  DisableControls();
  struct Enable {
    TDataSet& DataSet;
    ~Enable() { DataSet.EnableControls(); }
  } enable{*this};
  TDataSet* master = FDataLink.DataSet();
  // A master that is closed or is taking a search key has no current record to follow, so the
  // present result stays. The guard above still enables the controls again.
  if (master == nullptr || !master->Active() || master->State() == dsSetKey) return;
  Close();
  Open();
}

void TCorvaneQuery::GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields) {
  MasterFields.clear();
  DetailFields.clear();
  TDataSet* master = FDataLink.DataSet();
  if (master == nullptr) return;
  for (int i = 0; i < FParams->Count(); ++i) {
    const std::string& name = FParams->Items(i)->Name();
    TField* field = master->FindField(name);
    if (field == nullptr) continue;
    MasterFields.push_back(field);
    // A parameter that matches a master field but none of the query's own adds to MasterFields
    // only, so the two lists can differ in length.
    if (TField* own = FindField(name)) DetailFields.push_back(own);
  }
}

}  // namespace corvane
