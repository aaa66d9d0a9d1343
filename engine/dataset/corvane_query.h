// TCorvaneQuery: the dataset component that runs SQL through the engine's
// statement handle (TQueryStatement). SQL holds one statement or a script
// of statements separated by ";". Open runs the text and shows the result
// of the last statement as a dataset whose fields are that statement's own
// columns; ExecSQL runs it for its effects (and stays open when the last
// statement is a SELECT). Each statement of a script is cut out with
// TCorvaneParams::ParseSQL, prepared with the line and column at which it
// begins in the script, and executed with its own parameters; a statement
// holding only blanks and comments is skipped. OnQueryError may continue,
// retry or abort after a failing statement; without it the error passes
// on, after rolling back a transaction that a START TRANSACTION of the same
// run began.
//
// Results: a live result (RequestLive, and the engine could give one) is a
// cursor on the source table showing only the selected and computed
// columns; the query owns it from the preparation on and frees it when it
// closes or unprepares, which releases the source table. A canned result
// is the statement's result table and goes with the statement.
//
// Parameters not bound by the caller follow the current record of the
// dataset of DataSource: the query runs again whenever that dataset moves.
//
// Threads: a query belongs to its session's thread.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/corvane_db_dataset.h"
#include "engine/dataset/corvane_params.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/field_types.h"
#include "engine/dataset/sql_lines.h"

namespace corvane {

class TCorvaneQuery;
class TDataCursor;
class TQueryStatement;

inline constexpr const char* SNoSQLStatement = "No SQL statement available";

// Reason a query holds its database while its statement is prepared.
inline constexpr int dbfPrepared = 4;

enum TAbortAction : uint8_t { aaContinue, aaRetry, aaAbort };

using TQueryProgressEvent = std::function<void(TComponent* Sender, uint16_t PercentDone, bool& Abort)>;
using TQueryNotifyEvent = std::function<void(TComponent* Sender)>;
using TQueryErrorEvent = std::function<void(TComponent* Sender, const std::exception& E, TAbortAction& Action)>;

// The link to DataSource: the query runs again when the master's active
// state changes or its record changes as a whole.
class TCorvaneQueryDataLink : public TDataLink {
 public:
  explicit TCorvaneQueryDataLink(TCorvaneQuery& Query) : FQuery(Query) {}

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void RecordChanged(TField* Field) override;

 private:
  TCorvaneQuery& FQuery;
};

class TCorvaneQuery : public TCorvaneDBDataSet {
 public:
  explicit TCorvaneQuery(TComponent* AOwner);
  ~TCorvaneQuery() override;

  // ---- the text
  TSQLLines& SQL() { return FSQL; }
  // Nothing when the text is unchanged; else closes and unprepares first.
  void SetSQL(const TSQLLines& Value);
  // The current statement: cut out of SQL, parameters replaced by "?".
  const std::string& Text() const { return FText; }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }

  // ---- parameters of the current statement
  TCorvaneParams& Params() { return *FParams; }
  // Copies the values by name.
  void SetParams(const TCorvaneParams& Value) { FParams->AssignValues(Value); }
  int ParamCount() const { return FParams->Count(); }
  // Raises "Parameter '<name>' not found".
  TCorvaneParam* ParamByName(const std::string& Value) const { return FParams->ParamByName(Value); }

  // ---- preparing and running
  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool Value) { Value ? Prepare() : UnPrepare(); }
  // REQUIRES: closed. Raises "No SQL statement available" without a
  // statement, and the engine's parse errors.
  void Prepare();
  void UnPrepare();
  // Runs the whole text; the query stays open on the result when the last
  // statement is a SELECT. REQUIRES: closed.
  void ExecSQL();
  // Copies the result into a new table; nothing without a result.
  void SaveToTable(const std::string& NewDatabaseName, const std::string& NewTableName);
  // Transfers of the open result (the dataset's routines on the result
  // cursor); a closed query raises the closed-dataset error.
  uint32_t ImportTable(const std::string& FileToImport, char Delimiter, bool ReadHeaders,
                       const std::vector<std::string>* FieldsToImport, const std::string& DateFormat,
                       const std::string& TimeFormat, char DecSeparator);
  uint32_t ExportTable(const std::string& ExportToFile, char Delimiter, bool WriteHeaders,
                       const std::vector<std::string>* FieldsToExport, const std::string& DateFormat,
                       const std::string& TimeFormat, char DecSeparator);
  void LoadFromStream(TStream& SourceStream);
  void SaveToStream(TStream& DestStream);
  void CloseDataSet() override;
  bool SetDBFlag(int Flag, bool Value) override;
  // "\" is stored as "/"; a prepared query unprepares first.
  void SetDatabaseName(const std::string& Value);
  void SetSessionName(const std::string& Value);

  // ---- what the statement reports
  TQueryStatement* StmtHandle() const { return FStmtHandle.get(); }
  // The plan lines of the last statement run (GeneratePlan).
  const std::vector<std::string>& Plan() const { return FPlan; }
  bool GeneratePlan = false;
  // Summed over the statements of the last run.
  int32_t RowsAffected() const { return FRowsAffected; }
  double ExecutionTime() const { return FExecutionTime; }
  bool ResultIsLive() const;
  TSQLStatementType SQLStatementType() const;
  std::string TableName() const;
  int32_t LocaleID() const;
  std::string EngineVersion() const { return SCorvaneEngineVersion; }

  // ---- options
  bool RequestLive() const { return FRequestLive; }
  void SetRequestLive(bool Value);
  int32_t MaxRowCount() const { return FMaxRowCount; }
  // Reaches a prepared statement at once; -1: no limit.
  void SetMaxRowCount(int32_t Value);
  bool ReadOnly() const { return FReadOnly; }
  // REQUIRES: closed when the value changes.
  void SetReadOnly(bool Value);

  // ---- master
  TDataSource* DataSource() const override { return FDataLink.DataSource(); }
  // Raises "Circular data links are not allowed" for a source that follows
  // this query.
  void SetDataSource(TDataSource* Value);
  // The master's fields that name a parameter and the query's fields of
  // the same names, both cleared first.
  void GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields);

  // ---- provider support
  // A copy of Params, the query's to keep.
  const TCorvaneParams* PSGetParams() override;
  // A non-empty list's values go to Params by name; then closed.
  void PSSetParams(const TCorvaneParams* Value) override;
  void PSExecute() override { ExecSQL(); }
  // A non-empty text replaces SQL.
  void PSSetCommandText(const std::string& CommandText) override;
  // The one table the SELECT of SQL reads; empty when none or several.
  std::string PSGetTableName() override;
  // The dataset's order, else the columns of the ORDER BY of SQL.
  std::unique_ptr<TIndexDefs> PSGetDefaultOrder() override;

  // ---- events
  TQueryProgressEvent OnQueryProgress;
  TProgressEvent OnSaveProgress;
  TQueryNotifyEvent OnGetParams, BeforeExecute, AfterExecute;
  TQueryErrorEvent OnQueryError;
  // The progress, log and data-lost events of the statements are the
  // dataset's own (corvane_dataset.h).

 protected:
  TDataCursor* CreateHandle() override;
  void DestroyHandle() override;
  // A closed query runs its text for the time it takes to list the fields.
  void InternalInitFieldDefs() override;
  bool GetCanModify() override;

 private:
  friend class TCorvaneQueryDataLink;
  class TStatementCallbacks;
  struct TTextPositions {
    int Pos = 1, Line = 1, Column = 1, LastLine = 1, LastColumn = 1;
  };

  void SQLChanged();
  void ParseNextStatement(bool DoCreate);
  void SetPreparedState(bool Value);
  void PrepareStatementText(const std::string& Text);
  // The statement and its live result freed.
  void FreeStatement();
  // Runs the statements from the current one on; the last one's result.
  TDataCursor* ExecuteStatements();
  // One statement prepared and executed; StartedTransaction follows the
  // transaction statements.
  TDataCursor* ExecuteCurrentStatement(bool& StartedTransaction);
  // Moves on to the next statement that is not blank; false at the end.
  bool NextStatement();
  bool MoreStatements() const;
  void RollbackStartedTransaction(bool StartedTransaction);
  void BindParamsFromDataSource();
  void RefreshFromMaster();

  TSQLLines FSQL;
  std::string FSQLText;
  std::unique_ptr<TQueryStatement> FStmtHandle;
  // The live result of the prepared statement, owned from the preparation.
  std::unique_ptr<TDataCursor> FLiveResult;
  std::vector<std::string> FPlan;
  bool FPrepared = false;
  std::unique_ptr<TCorvaneParams> FParams;
  std::unique_ptr<TCorvaneParams> FPSParams;
  std::string FText;
  TTextPositions FPositions, FSavedPositions;
  TCorvaneQueryDataLink FDataLink;
  bool FRequestLive = false;
  int32_t FMaxRowCount = -1;
  int32_t FRowsAffected = 0;
  double FExecutionTime = 0;
  bool FParamCheck = true;
  bool FReadOnly = false;
  bool FUseExistingHandle = false;
  TDataCursor* FExistingHandle = nullptr;
};

}  // namespace corvane
