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
#include <string>
#include <vector>

namespace corvane {

class TDataSession;
struct TFieldDefinition;

// What the server says of a prepared statement.
struct TRemotePrepared {
  uint8_t StatementType = 0;
  bool LiveResult = false;
  bool InPlaceResult = false;
  bool SelectAllColumns = false;
  uint32_t ParamCount = 0;  // from servers above 4.03
  std::string TableName;    // not for a SELECT; from servers of 4.01 on
};

// What the server says of an execution.
struct TRemoteExecuted {
  double ExecutionTime = 0;
  uint32_t RowsAffected = 0;
  std::string Plan;                            // when asked, from servers of 4.11 on
  std::vector<std::string> TransactionTables;  // START TRANSACTION, from servers of 4.06 on
};

class TRemoteStatement {
 public:
  explicit TRemoteStatement(TDataSession& Session) : FSession(Session) {}

  // REQUEST_CREATESTMT: the server's identifier of a new statement on the
  // directory DirectoryRemoteID.
  uint32_t Create(uint32_t DirectoryRemoteID);
  // REQUEST_PREPARESTMT; the line and column offsets go to servers of
  // version 4.09 and later.
  // A SELECT's result description, which follows in the reply, is not
  // read here.
  TRemotePrepared Prepare(uint32_t StatementID, const std::string& SQLText, bool WantLiveResult,
                          int32_t MaxNumOfRows, int32_t SQLLineOffset, int32_t SQLColumnOffset);
  // REQUEST_EXECUTESTMT with the parameters as the session packs them; the
  // plan and callback flags go to servers of version 4.11 and later.
  TRemoteExecuted Execute(uint32_t StatementID, uint8_t StatementType, uint16_t ParamCount,
                          const TFieldDefinition* ParamDefinitions, const uint8_t* RecordBuffer, bool GenPlan,
                          bool SendProgress, bool SendDataLost, bool SendLog);
  // REQUEST_FREESTMT; an error of the call is swallowed (the statement is
  // going either way).
  void Free(uint32_t StatementID) noexcept;
  // REQUEST_SAVERESULT.
  void SaveResult(uint32_t StatementID, const std::string& DirectoryName, const std::string& TableName,
                  bool SendProgress);

 private:
  TDataSession& FSession;
};

}  // namespace corvane
