// TQueryStatement: the handle through which one SQL text is run on one
// database directory. It parses the text (as a TSqlStatementParser), has
// the parsed query prepared (prepared_query.h: tables opened, columns
// bound and typed, result columns built, live or canned decided), sets
// the "?" parameters from a record buffer, executes, reports the
// execution to the engine's SQL trigger hook and frees what it opened.
//
// The statement is one of its directory's members from construction to
// destruction; the directory resets it when it is reset itself. On a remote
// session every step is a request to the server instead (TRemoteStatement),
// which stops at the session's request seam: no session of this system is
// remote yet.
//
// START TRANSACTION, COMMIT and ROLLBACK run on the statement's own
// directory. SELECT, the data changes and the maintenance statements run
// through ExecuteSelect, ExecuteDataChange and ExecuteMaintenance.
//
// Threads: one thread at a time, the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/cursor_callbacks.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/sql_statement_parser.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/handle_objects.h"

namespace corvane {

class TDataCursor;
class TRemoteReply;
struct TRemoteStatementCallbacks;
class TDataSession;
struct TFieldDefinition;

using pAbortProgressCallback = void (*)(void* ClientData, uint16_t PercentDone, bool& Abort);

class TQueryStatement : public THandleObject, public TDataDirectoryMember, public TSqlStatementParser {
 public:
  // Registers the statement with Owner.
  explicit TQueryStatement(TDataDirectory& Owner);
  // Unregisters, then Reset.
  ~TQueryStatement() override;

  // Frees the prepared state and the parsed query.
  void Reset() override;
  // Every callback that is set gets NewClientData as its client object.
  void CheckCallbacks(void* NewClientData) override;
  // The server's identifier of the statement (a remote session only).
  uint32_t RemoteID() const override { return FRemoteID; }

  // Parses and prepares SQLText (its first line numbered SQLLineOffset,
  // first column SQLColumnOffset). Raises 11949 for text and type errors
  // and the cursor's and directory's errors when a table cannot be opened.
  // Here and in ExecuteStatement a failed allocation raises 11016.
  void PrepareStatement(const std::string& SQLText, int32_t SQLLineOffset = 1, int32_t SQLColumnOffset = 1);
  // Sets up to ParamCount parameters (when not 0), runs the prepared
  // statement and calls the SQL trigger hook once. ResultSet receives the
  // result cursor of a SELECT, else nullptr; PlanText the plan lines when
  // GenPlan asked for a plan.
  // A live result's cursor (IsLiveResult) belongs to the caller from the
  // preparation on (ResultTable gives it before any execution): it stays
  // open, with its filters, when the statement is reset or freed, each
  // execution hands back the same cursor, and deleting it closes it and
  // releases its table. Any other result cursor goes with the statement.
  // REQUIRES: a successful PrepareStatement; ParamDefinitions holds
  // ParamCount definitions whose fields lie inside RecordBuffer.
  // True when completed, false when aborted through the abort-progress
  // callback (the rows produced so far stay in the result).
  bool ExecuteStatement(TDataCursor*& ResultSet, uint16_t ParamCount, const TFieldDefinition* ParamDefinitions,
                        const uint8_t* RecordBuffer, bool GenPlan, std::string& PlanText, bool SendProgress = false,
                        bool SendDataLost = false, bool SendLog = false);
  // Copies the result (the driving table of a live result, else the
  // result table) with its structure, data and indexes into table
  // NewTableName of directory NewDataDirectoryName; SendProgress forwards
  // the copy's progress to the progress callback.
  // REQUIRES: an executed SELECT.
  void SaveResultToTable(const std::string& NewDataDirectoryName, const std::string& NewTableName,
                         bool SendProgress);
  // Calls the abort-progress callback with PercentDone; true when it asked
  // to abort.
  bool ReportAbortProgress(uint16_t PercentDone);
  // Copies parameter i (below both counts) into the i-th place-holder: the
  // indicator byte at the field's offset (0: NULL), then the value; a memo
  // or BLOB value is a 32-bit length and the address of its bytes.
  int SetStatementParameters(uint16_t ParamCount, const TFieldDefinition* ParamDefinitions,
                             const uint8_t* RecordBuffer);
  // Raises 11950 with ErrorMessage, the directory's display name as the
  // error's table name.
  [[noreturn]] void ExecuteError(const std::string& ErrorMessage) const;

  // --- Callbacks ---
  void SetAbortProgressCallback(void* ClientData, pAbortProgressCallback Callback);
  void SetProgressCallback(void* ClientData, pProgressCallback Callback);
  void SetSteppedProgressCallback(void* ClientData, pSteppedProgressCallback Callback);
  void SetDataLostCallback(void* ClientData, pDataLostCallback Callback);
  void SetLogCallback(void* ClientData, pLogCallback Callback);
  // Hands the statement's callbacks of the kinds asked for to a cursor the
  // statement runs an operation on.
  void ForwardCallbacks(TDataCursor& Cursor, bool Progress, bool SteppedProgress, bool DataLost, bool Log) const;
  void* AbortProgressClientData() const { return FAbortProgressClientData; }
  void* ProgressClientData() const { return FProgressClientData; }
  void* SteppedProgressClientData() const { return FSteppedProgressClientData; }
  void* DataLostClientData() const { return FDataLostClientData; }
  void* LogClientData() const { return FLogClientData; }

  // --- Properties ---
  TDataDirectory& DataDirectory() const { return FDataDirectory; }
  TDataSession& DataSession() const;
  TPreparedQuery* PreparedQuery() const { return FPreparedQuery.get(); }
  // The query's result cursor, or nullptr.
  TDataCursor* ResultTable() const;
  uint8_t StatementType() const { return FStatementType; }
  double ExecutionTime() const { return FExecutionTime; }
  bool WantLiveResult() const { return FWantLiveResult; }
  void SetWantLiveResult(bool Value) { FWantLiveResult = Value; }
  int32_t MaxNumOfRows() const { return FMaxNumOfRows; }
  // Also the limit of a prepared query.
  void SetMaxNumOfRows(int32_t Value);
  bool IsLiveResult() const { return FIsLiveResult; }
  bool InPlaceResult() const { return FInplaceResult; }
  bool SelectAllColumns() const { return FSelectAllColumns; }
  const std::string& TableName() const { return FTableName; }
  int32_t RowsAffected() const { return FRowsAffected; }
  // A SELECT: its result cursor's locale (the query's before it is open);
  // any other statement: 0.
  int32_t LocaleID() const;
  bool IsRemote() const { return FDataDirectory.IsRemote(); }
  bool GeneratePlan() const { return FGeneratePlan; }
  // Whether the running execution was asked for progress (OPTIMIZE,
  // IMPORT and EXPORT report it only then).
  bool SendProgress() const { return FSendProgress; }
  const std::vector<std::string>& Plan() const { return FPlan; }
  std::vector<std::string>& Plan() { return FPlan; }
  const std::string& SQLText() const { return FSQLText; }

  // TSqlStatementParser.
  std::string StatementDirectoryName() const override;
  std::string DataFileExtension() const override;
  std::string EvaluateConstantText(TExpToken& Expression) override;

 protected:
  // The statements beyond the transaction ones. Each sets the query's
  // FRowsAffected; ExecuteSelect also delivers the result cursor.
  // False when aborted.
  virtual bool ExecuteSelect(TPreparedQuery& Query, TDataCursor*& ResultSet);
  virtual bool ExecuteDataChange(TPreparedQuery& Query);
  virtual void ExecuteMaintenance(TPreparedQuery& Query);

 private:
  void PrepareStatementText(const std::string& SQLText, int32_t SQLLineOffset, int32_t SQLColumnOffset);
  bool ExecutePreparedStatement(TDataCursor*& ResultSet, uint16_t ParamCount,
                                const TFieldDefinition* ParamDefinitions, const uint8_t* RecordBuffer,
                                bool GenPlan, std::string& PlanText);
  bool ExecuteQuery(TDataCursor*& ResultSet);
  // Cursor callbacks passed on to the statement's callbacks of that kind.
  static void ForwardProgress(void* ClientData, uint16_t PercentDone);
  void ExecuteTransactionStatement();
  // The client side of a remote SELECT's result (query_statement_remote.cpp):
  // its directory and cursor opened from the prepare reply, and closed.
  void OpenRemoteResult(TRemoteReply& Reply, bool Live, bool SelectAllColumns);
  void CloseRemoteResult() noexcept;
  // The statement's callbacks as the server's callback frames reach them.
  TRemoteStatementCallbacks RemoteCallbacks() const;

  TDataDirectory& FDataDirectory;
  uint32_t FRemoteID = 0;
  TDataDirectory* FRemoteResultDataDirectory = nullptr;
  std::unique_ptr<TDataCursor> FRemoteResultTable;
  std::unique_ptr<TPreparedQuery> FPreparedQuery;
  std::string FSQLText;
  void* FAbortProgressClientData = nullptr;
  pAbortProgressCallback FAbortProgressCallback = nullptr;
  void* FProgressClientData = nullptr;
  pProgressCallback FProgressCallback = nullptr;
  void* FSteppedProgressClientData = nullptr;
  pSteppedProgressCallback FSteppedProgressCallback = nullptr;
  pDataLostCallback FDataLostCallback = nullptr;
  void* FDataLostClientData = nullptr;
  void* FLogClientData = nullptr;
  pLogCallback FLogCallback = nullptr;
  uint8_t FStatementType = qtNone;
  double FExecutionTime = 0;
  bool FWantLiveResult = false;
  int32_t FMaxNumOfRows = -1;
  bool FIsLiveResult = false;
  bool FInplaceResult = false;
  bool FSelectAllColumns = false;
  std::string FTableName;
  int32_t FRowsAffected = 0;
  bool FGeneratePlan = false;
  bool FSendProgress = false;
  std::vector<std::string> FPlan;
};

}  // namespace corvane
