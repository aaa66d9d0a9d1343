/*
 * Prepares and runs one SQL statement against a data directory, either in this process or through
 * a server when the directory is remote. Preparing parses the text into a data query and wraps it
 * in a TPreparedQuery, or sends the text to the server and keeps the result table opened from its
 * reply. Executing binds the parameters, dispatches on the statement type, then copies the time
 * and row count back into the statement. Locally a statement must be prepared before it is
 * executed, and preparing again discards the earlier prepared query and plan.
 */
#include "engine/sql/query_statement.h"

#include <algorithm>
#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/sql/query_execution.h"
#include "engine/sql/remote_statement.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/memory_errors.h"

namespace corvane {

TQueryStatement::TQueryStatement(TDataDirectory& Owner) : FDataDirectory(Owner) {
  SetProperDataDirectoryName(Owner.ProperDataDirectoryName());
  // Before registering: a refused request leaves nothing behind.
  if (IsRemote()) FRemoteID = TRemoteStatement(DataSession()).Create(Owner.RemoteID());
  FDataDirectory.AddQueryStatement(this);
}

// Unregisters first, then releases. Reset reaches the session through FDataDirectory, so the
// directory has to outlive its statements.
TQueryStatement::~TQueryStatement() {
  FDataDirectory.RemoveQueryStatement(this);
  Reset();
}

void TQueryStatement::Reset() {
  // A zero id means the server holds no statement for this object. Zeroing it after Free keeps a
  // second Reset, such as the destructor's, from freeing the same id twice.
  if (IsRemote() && FRemoteID != 0) {
    TRemoteStatement(DataSession()).Free(FRemoteID);
    FRemoteID = 0;
  }
  CloseRemoteResult();
  // Cursors and directory uses go before the trees their tokens point into.
  FPreparedQuery.reset();
  FPlan.clear();
}

// Swaps the client data of the callbacks that are set; a slot without a callback keeps its old
// pointer.
void TQueryStatement::CheckCallbacks(void* NewClientData) {
  if (FAbortProgressCallback) FAbortProgressClientData = NewClientData;
  if (FProgressCallback) FProgressClientData = NewClientData;
  if (FSteppedProgressCallback) FSteppedProgressClientData = NewClientData;
  if (FDataLostCallback) FDataLostClientData = NewClientData;
  if (FLogCallback) FLogClientData = NewClientData;
}

void TQueryStatement::SetAbortProgressCallback(void* ClientData, pAbortProgressCallback Callback) {
  FAbortProgressClientData = ClientData;
  FAbortProgressCallback = Callback;
}
void TQueryStatement::SetProgressCallback(void* ClientData, pProgressCallback Callback) {
  FProgressClientData = ClientData;
  FProgressCallback = Callback;
}
void TQueryStatement::SetSteppedProgressCallback(void* ClientData, pSteppedProgressCallback Callback) {
  FSteppedProgressClientData = ClientData;
  FSteppedProgressCallback = Callback;
}
void TQueryStatement::SetDataLostCallback(void* ClientData, pDataLostCallback Callback) {
  FDataLostClientData = ClientData;
  FDataLostCallback = Callback;
}
void TQueryStatement::SetLogCallback(void* ClientData, pLogCallback Callback) {
  FLogClientData = ClientData;
  FLogCallback = Callback;
}

TDataSession& TQueryStatement::DataSession() const { return FDataDirectory.DataSession(); }

// The remote result table takes precedence over the prepared query's. The pointer is borrowed: the
// statement keeps ownership, and preparing again or Reset can end its life. Null means nothing is
// prepared or there is no result.
TDataCursor* TQueryStatement::ResultTable() const {
  if (FRemoteResultTable) return FRemoteResultTable.get();
  return FPreparedQuery ? FPreparedQuery->ResultTable() : nullptr;
}

// The stored value is used by the next prepare. A SELECT that is already parsed gets it at once,
// while other statement types keep the -1 that PrepareStatementText gave them.
void TQueryStatement::SetMaxNumOfRows(int32_t Value) {
  FMaxNumOfRows = Value;
  if (DataQuery() && DataQuery()->FQueryType == qtSelect) DataQuery()->FMaxNumOfRows = Value;
}

// An open result's own locale wins over the one recorded in the query. Anything but a parsed
// SELECT answers 0.
int32_t TQueryStatement::LocaleID() const {
  if (FStatementType != qtSelect || !DataQuery()) return 0;
  TDataCursor* result = ResultTable();
  if (result && result->IsOpen()) return result->LocaleID();
  return DataQuery()->FLocaleID;
}

std::string TQueryStatement::StatementDirectoryName() const {
  if (FDataDirectory.InMemory()) return "Memory";
  return FDataDirectory.Directory();
}

std::string TQueryStatement::DataFileExtension() const { return ".dat"; }

std::string TQueryStatement::EvaluateConstantText(TExpToken& Expression) {
  // No column may appear; the verifier types the tree, the evaluator folds it.
  if (ExpTokenReferencesFields(&Expression)) ExpressionVerifier().ExpectedExpressionError(&Expression, "String");
  // Clears any field callback left on the shared verifier, since no column can occur in this tree.
  ExpressionVerifier().SetFieldCallback(nullptr, nullptr);
  ExpressionVerifier().VerifyExpression(&Expression, false, false);
  if (Expression.DataType() != dtString) ExpressionVerifier().ExpectedExpressionError(&Expression, "String");
  EvaluateExpToken(Expression, nullptr, nullptr, 0, nullptr);
  // NULL comes back as an empty string, so the caller cannot tell the two apart.
  return Expression.IsNull() ? std::string() : Expression.StringValue();
}

// The directory name travels in the context's TableName slot. Callers count on control not coming
// back: ExecutePreparedStatement dereferences FPreparedQuery straight after its check.
void TQueryStatement::ExecuteError(const std::string& ErrorMessage) const {
  TErrorContext context;
  context.TableName = ProperDataDirectoryName();
  context.Message = ErrorMessage;
  RaiseError(CORVANE_SQLEXEC, context);
}

void TQueryStatement::PrepareStatement(const std::string& SQLText, int32_t SQLLineOffset,
                                       int32_t SQLColumnOffset) {
  WithEngineMemoryErrors([&] { PrepareStatementText(SQLText, SQLLineOffset, SQLColumnOffset); });
}

void TQueryStatement::PrepareStatementText(const std::string& SQLText, int32_t SQLLineOffset,
                                           int32_t SQLColumnOffset) {
  // The old state goes before the new text is parsed. If parsing raises, the type stays qtNone and
  // FPreparedQuery stays null, so a later local execute reports an unprepared statement instead of
  // running the previous one.
  FPreparedQuery.reset();
  FPlan.clear();
  FStatementType = qtNone;
  FIsLiveResult = FInplaceResult = FSelectAllColumns = false;
  FTableName.clear();
  FSQLText = SQLText;
  SetProperDataDirectoryName(FDataDirectory.ProperDataDirectoryName());
  if (IsRemote()) {
    CloseRemoteResult();
    const TRemotePrepared prepared =
        TRemoteStatement(DataSession())
            .Prepare(FRemoteID, SQLText, FWantLiveResult, FMaxNumOfRows, SQLLineOffset, SQLColumnOffset,
                     [this](TRemoteReply& reply, const TRemotePrepared& p) {
                       // Runs while the reply is at hand, before Prepare returns. The statement's
                       // own flags are not yet updated at this point, so both are taken from p.
                       OpenRemoteResult(reply, p.LiveResult, p.SelectAllColumns);
                     });
    FStatementType = prepared.StatementType;
    FIsLiveResult = prepared.LiveResult;
    FInplaceResult = prepared.InPlaceResult;
    FSelectAllColumns = prepared.SelectAllColumns;
    FTableName = prepared.TableName;
    return;
  }

  TDataQuery& query = ParseStatement(SQLText, SQLLineOffset, SQLColumnOffset);
  FStatementType = query.FQueryType;
  // The caller's live-result wish and row limit apply to a SELECT only. With a limit of 10 set, an
  // UPDATE still gets -1 rather than 10.
  if (query.FQueryType == qtSelect) {
    query.FWantLiveResult = FWantLiveResult;
    query.FMaxNumOfRows = FMaxNumOfRows;
  } else {
    query.FWantLiveResult = true;
    query.FMaxNumOfRows = -1;
  }
  FPreparedQuery = std::make_unique<TPreparedQuery>(*this, query, nullptr);
  FPreparedQuery->PrepareQuery();

  FIsLiveResult = FPreparedQuery->FLiveResult;
  FInplaceResult = FPreparedQuery->FInPlaceResult;
  FSelectAllColumns = query.FSelectAllColumns;
  // A SELECT or transaction statement leaves FTableName empty. The second test is a range over the
  // enum, so it relies on the order of the values between qtCreateTable and qtDropIndex.
  if (query.FQueryType == qtInsert || query.FQueryType == qtUpdate || query.FQueryType == qtDelete) {
    if (TSourceTable* first = query.MasterSourceTable()) FTableName = first->TableName();
  } else if (query.FQueryType >= qtCreateTable && query.FQueryType <= qtDropIndex) {
    if (TDataCursor* result = FPreparedQuery->ResultTable()) FTableName = result->TableName();
  }
}

// Binds values to parameters by position, not by name. With three definitions and two parameters,
// count is 2 and the third value is ignored; with fewer definitions than parameters, the remaining
// nodes keep what they held before.
int TQueryStatement::SetStatementParameters(uint16_t ParamCount, const TFieldDefinition* ParamDefinitions,
                                            const uint8_t* RecordBuffer) {
  const std::vector<TExpToken*>& parameters = ConstantParameters();
  const size_t count = std::min<size_t>(ParamCount, parameters.size());
  for (size_t i = 0; i < count; ++i) {
    const TFieldDefinition& definition = ParamDefinitions[i];
    TExpToken& node = *parameters[i];
    // Each value starts with an indicator byte, zero for NULL, and its data begins one byte later.
    const uint8_t* at = RecordBuffer + definition.Offset;
    const bool has_value = at[0] != 0;
    node.SetDataType(definition.DataType);
    node.SetSubType(definition.SubType);
    node.SetIsNull(!has_value);
    if (definition.DataType != dtBlob) {
      node.SetDataSize(definition.DataSize);
      node.SetDataDecimals(definition.DataDecimals);
      // The full DataSize is copied even for NULL, so the record must have that many bytes after
      // the indicator.
      std::memcpy(node.Value(), at + 1, definition.DataSize);
      continue;
    }
    // A BLOB: its length and the address of its bytes follow the indicator.
    int32_t length = 0;
    const uint8_t* data = nullptr;
    // memcpy is used because these fields need not be aligned. With Offset 10, the indicator is at
    // 10, the length at 11 to 14 and the address starts at 15. The bytes it points to must stay
    // valid until they are copied below.
    std::memcpy(&length, at + 1, sizeof(length));
    std::memcpy(&data, at + 1 + sizeof(length), sizeof(data));
    // A negative length, or a positive one without an address, is bound as an empty value and
    // raises no error.
    if (length < 0 || (length > 0 && data == nullptr)) length = 0;
    if (!has_value) length = 0;
    const bool memo = definition.SubType == stMemo;
    // A memo gets one extra byte for a closing zero. Five characters give a size of 6: all six
    // bytes are zeroed and five are overwritten, which leaves the terminator. An empty memo has
    // size 1, any other empty BLOB size 0.
    node.SetDataSize(memo ? length + 1 : length);
    node.SetDataDecimals(0);
    if (node.DataSize() > 0) std::memset(node.Value(), 0, size_t(node.DataSize()));
    if (length > 0) std::memcpy(node.Value(), data, size_t(length));
  }
  return 0;
}

// A remote statement is run by the server and its outcome copied here; a local one goes on to
// ExecutePreparedStatement. In both cases ResultSet is a borrowed pointer that the caller must not
// free.
bool TQueryStatement::ExecuteStatement(TDataCursor*& ResultSet, uint16_t ParamCount,
                                       const TFieldDefinition* ParamDefinitions, const uint8_t* RecordBuffer,
                                       bool GenPlan, std::string& PlanText, bool SendProgress, bool SendDataLost,
                                       bool SendLog) {
  if (IsRemote()) {
    ResultSet = nullptr;
    PlanText.clear();
    const TRemoteExecuted executed = TRemoteStatement(DataSession(), RemoteCallbacks())
        .Execute(FRemoteID, FStatementType, ParamCount, ParamDefinitions, RecordBuffer, GenPlan, SendProgress,
                 SendDataLost, SendLog, [this](TRemoteReply& reply) {
                   if (FRemoteResultTable) FRemoteResultTable->RefreshRemoteResultSet(reply);
                 });
    PlanText = executed.Plan;
    FExecutionTime = executed.ExecutionTime;
    FRowsAffected = executed.RowsAffected;
    if (FStatementType == qtSelect) ResultSet = FRemoteResultTable.get();
    // The client mirrors the server's transaction state.
    if (FStatementType == qtStartTransaction && !FDataDirectory.InTransaction()) {
      FDataDirectory.StartTransaction(true, executed.TransactionTables);
    } else if (FStatementType == qtRollback && FDataDirectory.InTransaction()) {
      FDataDirectory.RollbackTransaction(true);
    } else if (FStatementType == qtCommit && FDataDirectory.InTransaction()) {
      FDataDirectory.CommitTransaction(false, true, true);
    }
    return true;
  }
  // Kept in a member because ExecutePreparedStatement takes no such argument.
  FSendProgress = SendProgress;
  return WithEngineMemoryErrors([&] {
    return ExecutePreparedStatement(ResultSet, ParamCount, ParamDefinitions, RecordBuffer, GenPlan, PlanText);
  });
}

bool TQueryStatement::ExecutePreparedStatement(TDataCursor*& ResultSet, uint16_t ParamCount,
                                               const TFieldDefinition* ParamDefinitions,
                                               const uint8_t* RecordBuffer, bool GenPlan, std::string& PlanText) {
  // Outputs are cleared before anything can raise, so a failed call leaves no stale result or plan
  // with the caller.
  ResultSet = nullptr;
  PlanText.clear();
  if (!FPreparedQuery) ExecuteError("The statement has not been prepared");
  FGeneratePlan = GenPlan;
  FPlan.clear();
  // With a ParamCount of zero nothing is rebound, and the parameters keep the values of the
  // previous execution.
  if (ParamCount != 0) SetStatementParameters(ParamCount, ParamDefinitions, RecordBuffer);

  const bool done = ExecuteQuery(ResultSet);
  TDataQuery& query = FPreparedQuery->Query();
  FExecutionTime = query.FExecutionTime;
  FRowsAffected = query.FRowsAffected;

  // The hook runs after the statement, also when done is false, but not when execution raised an
  // error. It needs the time and row count copied just above.
  DataSession().DataEngine().Hooks().SQLTrigger(&DataSession(), &FDataDirectory, FStatementType, FSQLText,
                                                FExecutionTime, FRowsAffected);
  if (FGeneratePlan) {
    // Every plan line ends in a newline, the last one included.
    for (const std::string& line : FPlan) {
      PlanText += line;
      PlanText += '\n';
    }
  }
  return done;
}

// Runs the statement inside a TQueryExecution, which is handed the type-specific work as a
// callback. The row count is zeroed first because the same prepared query can be executed
// repeatedly and would otherwise start from the old count.
bool TQueryStatement::ExecuteQuery(TDataCursor*& ResultSet) {
  TPreparedQuery& prepared = *FPreparedQuery;
  prepared.Query().FRowsAffected = 0;
  TQueryExecution execution(prepared);
  return execution.Execute(ResultSet, [this](TQueryExecution& frame, TDataCursor*& result) {
    TPreparedQuery& query = frame.Query();
    switch (FStatementType) {
      case qtStartTransaction:
      case qtRollback:
      case qtCommit:
        ExecuteTransactionStatement();
        return true;
      case qtSelect:
        return ExecuteSelect(query, result);
      case qtInsert:
      case qtUpdate:
      case qtDelete:
        return ExecuteDataChange(query);
      // Any type not listed above ends up here, so a new statement type needs its own case unless
      // it is maintenance.
      default:
        ExecuteMaintenance(query);
        return true;
    }
  });
}

// Answers true when the callback asks to stop. Without a callback, or with one that leaves the
// flag alone, the work continues.
bool TQueryStatement::ReportAbortProgress(uint16_t PercentDone) {
  if (!FAbortProgressCallback) return false;
  bool abort = false;
  FAbortProgressCallback(FAbortProgressClientData, PercentDone, abort);
  return abort;
}

// ClientData is the statement that SaveResultToTable registered, not the user's pointer, which is
// put in here. The callback is looked up on each call, so it may be unset.
void TQueryStatement::ForwardProgress(void* ClientData, uint16_t PercentDone) {
  auto& statement = *static_cast<TQueryStatement*>(ClientData);
  if (statement.FProgressCallback) statement.FProgressCallback(statement.FProgressClientData, PercentDone);
}

void TQueryStatement::SaveResultToTable(const std::string& NewDataDirectoryName, const std::string& NewTableName,
                                        bool SendProgress) {
  if (IsRemote()) {
    TRemoteStatement(DataSession(), RemoteCallbacks()).SaveResult(FRemoteID, NewDataDirectoryName, NewTableName, SendProgress);
    return;
  }
  TDataCursor* result = ResultTable();
  // Only an open SELECT result can be saved; a prepared query that has not produced one is
  // refused.
  if (FStatementType != qtSelect || !result || !result->IsOpen())
    ExecuteError("There is no result set to save");
  result->SetProgressCallback(this, &TQueryStatement::ForwardProgress);
  // The destructor detaches the callback on return and also when CopyTable raises, so the cursor
  // does not keep a pointer to this statement.
  struct TClear {
    TDataCursor& Cursor;
    ~TClear() { Cursor.SetProgressCallback(nullptr, nullptr); }
  } clear{*result};
  result->CopyTable(NewDataDirectoryName, NewTableName, true, SendProgress, true);
}

void TQueryStatement::ExecuteTransactionStatement() {
  TDataQuery& query = FPreparedQuery->Query();
  const std::string database = FDataDirectory.ProperDataDirectoryName();
  if (FStatementType == qtStartTransaction) {
    if (FDataDirectory.InTransaction())
      ExecuteError("Transaction already in progress for " + database + " database");
    // A statement that names no tables passes an empty list.
    FDataDirectory.StartTransaction(false, query.FTransactionTables.value_or(std::vector<std::string>{}));
    return;
  }
  if (!FDataDirectory.InTransaction()) ExecuteError("No transaction in progress for " + database + " database");
  if (FStatementType == qtRollback) {
    FDataDirectory.RollbackTransaction(false);
  } else {
    FDataDirectory.CommitTransaction(query.FCommitFlush, true, false);
  }
}

// Opens a second TQueryExecution on the same prepared query, nested inside the one from
// ExecuteQuery.
bool TQueryStatement::ExecuteSelect(TPreparedQuery& Query, TDataCursor*& ResultSet) {
  TQueryExecution execution(Query);
  return execution.ExecuteSelect(ResultSet);
}

// UPDATE and DELETE share one path. An INSERT is searched for a subquery marked stInsertSelect,
// which then supplies the rows; if none is found, the VALUES form runs.
bool TQueryStatement::ExecuteDataChange(TPreparedQuery& Query) {
  if (FStatementType != qtInsert) return Query.ExecuteUpdateOrDelete();
  for (const auto& sub : Query.SubQueries())
    if (sub->Query().FSubSelectType == TSubSelectType::stInsertSelect) return Query.ExecuteInsertSelect(*sub);
  Query.ExecuteInsertValues();
  return true;
}

void TQueryStatement::ExecuteMaintenance(TPreparedQuery& Query) { Query.ExecuteMaintenance(); }

}  // namespace corvane
