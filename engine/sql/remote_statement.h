// TRemoteStatement: the requests a statement sends instead of running
// itself when its directory's session is remote: the server parses,
// prepares and executes the statement, the client keeps its identifier.
// Each request packs its values in the protocol's order (every value is a
// 32-bit length and its bytes on the wire, which the session adds) and goes
// through the session's one request seam, RemoteRequest; the reply's values
// are read at their widths (15002 when one is missing or of another width).
//
// Threads: the statement's; the seam holds the session's request lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

class TDataSession;
class TRemoteClient;
class TRemoteReply;
struct TFieldDefinition;

// Reads what follows in a SELECT's reply: the result's cursor information
// after an execution.
using TRemoteResultReader = std::function<void(TRemoteReply&)>;

// What the server says of a prepared statement.
struct TRemotePrepared {
  uint8_t StatementType = 0;
  bool LiveResult = false;
  bool InPlaceResult = false;
  bool SelectAllColumns = false;
  uint32_t ParamCount = 0;  // from servers above 4.03
  std::string TableName;    // not for a SELECT; from servers of 4.01 on
};

// Reads the result description after a SELECT's prepare.
using TRemotePreparedReader = std::function<void(TRemoteReply&, const TRemotePrepared&)>;

// What the server says of an execution.
struct TRemoteExecuted {
  double ExecutionTime = 0;
  uint32_t RowsAffected = 0;
  std::string Plan;                            // when asked, from servers of 4.11 on
  std::vector<std::string> TransactionTables;  // START TRANSACTION, from servers of 4.06 on
};

// The statement's callbacks that the server's callback frames reach while
// it executes or saves a result; each is called only when set. Abortable
// progress (Abort false on entry) and data lost (Continue true, StopAsking
// false on entry) are answered with the flags as the callback left them,
// set or not.
struct TRemoteStatementCallbacks {
  std::function<void(uint16_t PercentDone)> Progress;
  std::function<void(uint16_t PercentDone, bool& Abort)> AbortProgress;
  std::function<void(const std::string& Step, uint16_t PercentDone)> SteppedProgress;
  std::function<void(const std::string& Message)> Log;
  std::function<void(uint32_t Cause, const std::string& Context, bool& Continue, bool& StopAsking)> DataLost;
};

class TRemoteStatement {
 public:
  explicit TRemoteStatement(TDataSession& Session, TRemoteStatementCallbacks Callbacks = {})
      : FSession(Session), FCallbacks(std::move(Callbacks)) {}

  // REQUEST_CREATESTMT: the server's identifier of a new statement on the
  // directory DirectoryRemoteID.
  uint32_t Create(uint32_t DirectoryRemoteID);
  // REQUEST_PREPARESTMT; the line and column offsets go to servers of
  // version 4.09 and later.
  // A SELECT's result description, which follows in the reply, goes to
  // ReadResult.
  TRemotePrepared Prepare(uint32_t StatementID, const std::string& SQLText, bool WantLiveResult,
                          int32_t MaxNumOfRows, int32_t SQLLineOffset, int32_t SQLColumnOffset,
                          const TRemotePreparedReader& ReadResult = {});
  // REQUEST_EXECUTESTMT with the parameters as the session packs them; the
  // plan and callback flags go to servers of version 4.11 and later. A
  // SELECT's result cursor information, after the plan, goes to ReadResult.
  TRemoteExecuted Execute(uint32_t StatementID, uint8_t StatementType, uint16_t ParamCount,
                          const TFieldDefinition* ParamDefinitions, const uint8_t* RecordBuffer, bool GenPlan,
                          bool SendProgress, bool SendDataLost, bool SendLog,
                          const TRemoteResultReader& ReadResult = {});
  // REQUEST_FREESTMT; an error of the call is swallowed (the statement is
  // going either way).
  void Free(uint32_t StatementID) noexcept;
  // REQUEST_SAVERESULT.
  void SaveResult(uint32_t StatementID, const std::string& DirectoryName, const std::string& TableName,
                  bool SendProgress);

 private:
  // One callback frame of the server (its type read).
  void ServeCallback(uint16_t Type, TRemoteClient& Client) const;

  TDataSession& FSession;
  TRemoteStatementCallbacks FCallbacks;
};

}  // namespace corvane
