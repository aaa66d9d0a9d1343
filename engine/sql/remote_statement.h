// TRemoteStatement: the requests a statement sends instead of running
// itself when its directory's session is remote: the server parses,
// prepares and executes the statement, the client keeps its identifier.
// Each request packs its values in the protocol's order (every value is a
// 32-bit length and its bytes on the wire, which the session adds) and goes
// through the session's one request seam, RemoteRequest. No session of this
// system is remote yet, so the seam raises its clear error (11280 naming
// the request); the replies are read once the protocol exists.
//
// Threads: the statement's; the seam holds the session's request lock.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

class TDataSession;

class TRemoteStatement {
 public:
  explicit TRemoteStatement(TDataSession& Session) : FSession(Session) {}

  // REQUEST_CREATESTMT: the server's identifier of a new statement on the
  // directory DirectoryRemoteID.
  uint32_t Create(uint32_t DirectoryRemoteID);
  // REQUEST_PREPARESTMT; the line and column offsets go to servers of
  // version 4.09 and later.
  void Prepare(uint32_t StatementID, const std::string& SQLText, bool WantLiveResult, int32_t MaxNumOfRows,
               int32_t SQLLineOffset, int32_t SQLColumnOffset);
  // REQUEST_EXECUTESTMT with the parameters as the session packs them; the
  // plan and callback flags go to servers of version 4.11 and later.
  void Execute(uint32_t StatementID, const std::string& PackedParameters, bool GenPlan, bool SendProgress,
               bool SendDataLost, bool SendLog);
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
