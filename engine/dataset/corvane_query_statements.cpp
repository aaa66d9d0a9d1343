// TCorvaneQuery: running the statements of the SQL text one by one.
#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_query.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/win1252.h"

namespace corvane {

// The statement's callbacks routed to the query's events of its kind, for
// one execution; all five are removed again on every path.
class TCorvaneQuery::TStatementCallbacks {
 public:
  // The statement's kind decides which callbacks are set. StartedTransaction belongs to
  // ExecuteStatements and lives across the whole script: a start raises it, a commit or rollback
  // lowers it, and other kinds leave it alone. It changes here, before the statement has run.
  TStatementCallbacks(TCorvaneQuery& Query, TQueryStatement& Statement, bool& StartedTransaction)
      : FQuery(Query), FStatement(Statement) {
    switch (StatementTypeFromEngine(Statement.StatementType())) {
      case stSelect:
      case stInsert:
      case stUpdate:
      case stDelete:
        if (Query.OnQueryProgress) Statement.SetAbortProgressCallback(this, &AbortProgress);
        SendProgress = bool(Query.OnQueryProgress);
        break;
      case stAlterTable: Connect(&Query.OnAlterProgress, nullptr, nullptr, &Query.OnDataLost); break;
      case stOptimizeTable: Connect(&Query.OnOptimizeProgress, nullptr, nullptr, nullptr); break;
      case stExportTable: Connect(&Query.OnExportProgress, nullptr, nullptr, nullptr); break;
      case stImportTable: Connect(&Query.OnImportProgress, nullptr, nullptr, nullptr); break;
      case stVerifyTable: Connect(nullptr, &Query.OnVerifyProgress, &Query.OnVerifyLog, nullptr); break;
      case stRepairTable: Connect(nullptr, &Query.OnRepairProgress, &Query.OnRepairLog, nullptr); break;
      case stUpgradeTable: Connect(nullptr, &Query.OnUpgradeProgress, &Query.OnUpgradeLog, nullptr); break;
      case stCreateIndex: Connect(&Query.OnIndexProgress, nullptr, nullptr, &Query.OnDataLost); break;
      case stStartTransaction: StartedTransaction = true; break;
      case stRollbackTransaction:
      case stCommitTransaction: StartedTransaction = false; break;
      default: break;
    }
  }
  ~TStatementCallbacks() {
    // The statement handle can outlive this object, and the callbacks carry this object's address
    // as ClientData, so one left behind would point at a dead object.
    FStatement.SetAbortProgressCallback(nullptr, nullptr);
    FStatement.SetProgressCallback(nullptr, nullptr);
    FStatement.SetSteppedProgressCallback(nullptr, nullptr);
    FStatement.SetDataLostCallback(nullptr, nullptr);
    FStatement.SetLogCallback(nullptr, nullptr);
  }
  TStatementCallbacks(const TStatementCallbacks&) = delete;
  TStatementCallbacks& operator=(const TStatementCallbacks&) = delete;

  bool SendProgress = false, SendDataLost = false, SendLog = false;

 private:
  // A null argument means the kind has no such event; an event without a handler leaves both the
  // callback and its Send flag unset. The pointers refer to the query's own event members, not to
  // copies, so a handler replaced during the run is used by the next callback.
  void Connect(const TProgressEvent* Progress, const TSteppedProgressEvent* Stepped, const TLogEvent* Log,
               const TDataLostEvent* DataLost) {
    if (Progress != nullptr && *Progress) {
      FProgress = Progress;
      FStatement.SetProgressCallback(this, &ProgressCallback);
      SendProgress = true;
    }
    if (Stepped != nullptr && *Stepped) {
      FStepped = Stepped;
      FStatement.SetSteppedProgressCallback(this, &SteppedCallback);
      SendProgress = true;
    }
    if (Log != nullptr && *Log) {
      FLog = Log;
      FStatement.SetLogCallback(this, &LogCallback);
      SendLog = true;
    }
    if (DataLost != nullptr && *DataLost) {
      FDataLost = DataLost;
      FStatement.SetDataLostCallback(this, &DataLostCallback);
      SendDataLost = true;
    }
  }
  static TStatementCallbacks& Of(void* ClientData) { return *static_cast<TStatementCallbacks*>(ClientData); }
  static void AbortProgress(void* ClientData, uint16_t PercentDone, bool& Abort) {
    TCorvaneQuery& query = Of(ClientData).FQuery;
    // Tested at every call because a handler may remove itself during the run; Abort then keeps
    // the value it came in with.
    if (query.OnQueryProgress) query.OnQueryProgress(&query, PercentDone, Abort);
  }
  static void ProgressCallback(void* ClientData, uint16_t PercentDone) {
    TStatementCallbacks& self = Of(ClientData);
    (*self.FProgress)(&self.FQuery, PercentDone);
  }
  static void SteppedCallback(void* ClientData, const std::string& Step, uint16_t PercentDone) {
    TStatementCallbacks& self = Of(ClientData);
    (*self.FStepped)(&self.FQuery, Win1252ToUtf8(Step), PercentDone);
  }
  static void LogCallback(void* ClientData, const std::string& LogMessage) {
    TStatementCallbacks& self = Of(ClientData);
    (*self.FLog)(&self.FQuery, Win1252ToUtf8(LogMessage));
  }
  // Continue and StopAsking go through by reference, so the handler's answers reach the engine
  // directly.
  static void DataLostCallback(void* ClientData, TDataLossCause Cause, const std::string& ContextInfo,
                               bool& Continue, bool& StopAsking) {
    TStatementCallbacks& self = Of(ClientData);
    (*self.FDataLost)(&self.FQuery, Cause, Win1252ToUtf8(ContextInfo), Continue, StopAsking);
  }

  TCorvaneQuery& FQuery;
  TQueryStatement& FStatement;
  const TProgressEvent* FProgress = nullptr;
  const TSteppedProgressEvent* FStepped = nullptr;
  const TLogEvent* FLog = nullptr;
  const TDataLostEvent* FDataLost = nullptr;
};

namespace {

// Splits at line feeds and converts each piece to UTF-8. For "a", an empty line and "b" with a
// closing line feed the result is three entries, the middle one empty: the closing line feed adds
// none because start then equals the size. An empty plan gives no lines.
std::vector<std::string> PlanLines(const std::string& Plan) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < Plan.size()) {
    size_t end = Plan.find('\n', start);
    if (end == std::string::npos) end = Plan.size();
    lines.push_back(Win1252ToUtf8(Plan.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

}  // namespace

void TCorvaneQuery::ExecSQL() {
  CheckInactive();
  SetDBFlag(dbfOpened, true);
  try {
    if (FSQL.Count() == 0) DatabaseError(ComponentMessage(this, SNoSQLStatement));
    TDataCursor* result = ExecuteStatements();
    // After a script the handle is still that of the last statement prepared, so only a script
    // ending in a SELECT opens the dataset.
    if (FStmtHandle && SQLStatementType() == stSelect) {
      // The dataset opens over the result the run already has.
      struct Clear {
        TCorvaneQuery& Query;
        // Runs whether Open returns or throws, so the borrowed cursor is offered to this one Open
        // and not to a later one.
        ~Clear() {
          Query.FUseExistingHandle = false;
          Query.FExistingHandle = nullptr;
        }
      } clear{*this};
      FExistingHandle = result;
      FUseExistingHandle = true;
      Open();
    } else {
      SetDBFlag(dbfOpened, false);
    }
  } catch (...) {
    // If the dataset did become active, it still needs the flag, so only a failed run lowers it.
    if (!Active()) SetDBFlag(dbfOpened, false);
    throw;
  }
}

bool TCorvaneQuery::NextStatement() {
  while (MoreStatements()) {
    ParseNextStatement(FParamCheck);
    // A statement of blanks and comments ("; ;") is skipped.
    if (IsBlankStatement(FText)) continue;
    // The old handle is dropped only once a real statement has been found. Blanks at the end of
    // the text therefore leave the last statement prepared, and ExecSQL can still ask for its
    // kind.
    SetPreparedState(false);
    return true;
  }
  return false;
}

void TCorvaneQuery::RollbackStartedTransaction(bool StartedTransaction) {
  TCorvaneDatabase* database = Database();
  // The flag alone is not enough: it is raised before the start statement runs, so the database is
  // asked whether a transaction is really open.
  if (!StartedTransaction || database == nullptr || !database->InTransaction()) return;
  try {
    database->Rollback();
  } catch (const std::exception&) {
    // The statement's error is the one the caller hears.
  }
}

TDataCursor* TCorvaneQuery::ExecuteStatements() {
  // After a script the text is back at its first statement while the handle still belongs to the
  // last one, so it must be prepared anew. A single prepared statement keeps its handle from run
  // to run.
  if (FPrepared && MoreStatements()) SetPreparedState(false);
  TDataCursor* result = nullptr;
  FRowsAffected = 0;
  FExecutionTime = 0;
  bool script = false, started = false;
  TAbortAction action = aaContinue;
  // After a script, Text and Params describe its first statement again,
  // with the values the caller gave them (a later statement's parameters
  // would otherwise replace them and a second run would send NULL).
  TCorvaneParams callers(this);
  callers.Assign(*FParams);
  // Declared after callers and script, so it is destroyed before them and may use both, on return
  // and on throw. Script is held by reference because it gets its value later.
  struct Rewind {
    TCorvaneQuery& Query;
    const TCorvaneParams& Callers;
    bool& Script;
    ~Rewind() {
      if (!Script) return;
      try {
        Query.FPositions = TTextPositions();
        Query.ParseNextStatement(Query.FParamCheck);
        // The values go in after the parse, which may rebuild the parameter list.
        Query.FParams->AssignValues(Callers);
      } catch (const std::exception&) {
        // The text was cut before; cutting it again raises nothing new.
      }
    }
  } rewind{*this, callers, script};
  if (IsBlankStatement(FText) && MoreStatements()) {
    // Set by hand: with a text like "; SELECT 1" no statements may remain after the skip, and the
    // rewind would otherwise not happen.
    script = true;
    NextStatement();
  }
  for (;;) {
    // Stays true once set. In a script of two statements it becomes true at the first, and the
    // second, with nothing after it, must not clear it.
    script = script || MoreStatements();
    try {
      result = ExecuteCurrentStatement(started);
    } catch (const std::exception& e) {
      // A throwing call assigns nothing, so result would still hold the cursor of the statement
      // before.
      result = nullptr;
      if (!OnQueryError) {
        RollbackStartedTransaction(started);
        throw;
      }
      // The action variable lives outside the loop, so at a second error the handler first sees
      // its own previous answer; at the first it sees aaContinue.
      OnQueryError(this, e, action);
      if (action == aaAbort) {
        RollbackStartedTransaction(started);
        Abort();
      }
      // With the position put back, NextStatement below cuts the failed statement again instead of
      // the one after it.
      if (action == aaRetry) FPositions = FSavedPositions;
    }
    // Also reached after an error that the handler let pass, so a retried statement raises the
    // event once for each attempt.
    if (AfterExecute) AfterExecute(this);
    if (!NextStatement()) break;
  }
  if (result != nullptr && result->ReadOnly()) FReadOnly = true;
  return result;
}

TDataCursor* TCorvaneQuery::ExecuteCurrentStatement(bool& StartedTransaction) {
  // Comes first, because the handle and the statement's kind used below depend on it.
  SetPreparedState(true);
  TQueryStatement& statement = *FStmtHandle;
  TStatementCallbacks callbacks(*this, statement, StartedTransaction);
  const TSQLStatementType kind = SQLStatementType();
  if (kind == stSelect || kind == stInsert || kind == stUpdate || kind == stDelete) {
    // OnGetParams, the data source and BeforeExecute each get their turn before
    // BuildParamDefinitions packs the parameters, so values set in them still reach the engine.
    if (FParams->Count() > 0 && OnGetParams) OnGetParams(this);
    if (FDataLink.DataSource() != nullptr) BindParamsFromDataSource();
  }
  if (BeforeExecute) BeforeExecute(this);
  FPlan.clear();
  TParamRecords records;
  FParams->BuildParamDefinitions(records);
  TDataCursor* result = nullptr;
  std::string plan;
  statement.ExecuteStatement(result, uint16_t(records.Definitions.size()), records.Definitions.data(),
                             records.Record.data(), GeneratePlan, plan, callbacks.SendProgress,
                             callbacks.SendDataLost, callbacks.SendLog);
  // Adds to totals that ExecuteStatements set to zero: statements touching 3 and 2 rows report 5.
  // The plan, in contrast, is replaced each time, so it describes the last statement only.
  FRowsAffected += statement.RowsAffected();
  FExecutionTime += statement.ExecutionTime();
  FPlan = PlanLines(plan);
  return result;
}

}  // namespace corvane
