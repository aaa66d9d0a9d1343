#include "engine/sql/remote_statement.h"

#include <vector>

#include "engine/storage/data_session.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/remote_values.h"

namespace corvane {

namespace {

constexpr int64_t kLineOffsetsVersion = 40900;
constexpr int64_t kExecuteFlagsVersion = 41100;

}  // namespace

uint32_t TRemoteStatement::Create(uint32_t DirectoryRemoteID) {
  const std::vector<std::string> reply = FSession.RemoteRequest(REQUEST_CREATESTMT, {Int32Value(DirectoryRemoteID)});
  if (reply.empty() || reply.front().size() != 4) return 0;
  return GetLE32(reinterpret_cast<const uint8_t*>(reply.front().data()));
}

void TRemoteStatement::Prepare(uint32_t StatementID, const std::string& SQLText, bool WantLiveResult,
                               int32_t MaxNumOfRows, int32_t SQLLineOffset, int32_t SQLColumnOffset) {
  std::vector<std::string> values = {Int32Value(StatementID), Int32Value(uint32_t(SQLText.size())), SQLText,
                                     FlagValue(WantLiveResult), Int32Value(uint32_t(MaxNumOfRows))};
  if (FSession.RemoteEngineVersion() >= kLineOffsetsVersion) {
    values.push_back(Int32Value(uint32_t(SQLLineOffset)));
    values.push_back(Int32Value(uint32_t(SQLColumnOffset)));
  }
  FSession.RemoteRequest(REQUEST_PREPARESTMT, values);
}

void TRemoteStatement::Execute(uint32_t StatementID, const std::string& PackedParameters, bool GenPlan,
                               bool SendProgress, bool SendDataLost, bool SendLog) {
  std::vector<std::string> values = {Int32Value(StatementID), PackedParameters};
  if (FSession.RemoteEngineVersion() >= kExecuteFlagsVersion) {
    for (bool flag : {GenPlan, SendProgress, SendDataLost, SendLog}) values.push_back(FlagValue(flag));
  }
  FSession.RemoteRequest(REQUEST_EXECUTESTMT, values);
}

void TRemoteStatement::Free(uint32_t StatementID) noexcept {
  try {
    FSession.RemoteRequest(REQUEST_FREESTMT, {Int32Value(StatementID)});
  } catch (...) {
    // Freeing goes on whatever the server answers.
  }
}

void TRemoteStatement::SaveResult(uint32_t StatementID, const std::string& DirectoryName,
                                  const std::string& TableName, bool SendProgress) {
  FSession.RemoteRequest(REQUEST_SAVERESULT,
                         {Int32Value(StatementID), DirectoryName, TableName, FlagValue(SendProgress)});
}

}  // namespace corvane
