/*
 * Turns each step of a statement into one request on the session and decodes the reply by
 * position. The identifier Create returns names the statement in every later request. Values exist
 * on either side only from certain server versions on, so each optional one is packed or read
 * behind a version test, and a wrong test would shift everything read after it. While Execute or
 * SaveResult waits for its reply, ServeCallback handles the frames the server sends in between.
 */
#include "engine/sql/remote_statement.h"

#include <vector>

#include "engine/sql/data_query.h"
#include "engine/storage/data_session.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/remote_client.h"
#include "engine/storage/remote_values.h"

namespace corvane {
namespace {

// Versions are compared as major times 10000 plus minor times 100, so 4.09 is 40900 and 4.11 is
// 41100.
constexpr int64_t kLineOffsetsVersion = 40900;
constexpr int64_t kExecuteFlagsVersion = 41100;
constexpr int64_t kParamCountVersion = 40300;
constexpr int64_t kTableNameVersion = 40100;
constexpr int64_t kTransactionTablesVersion = 40600;

}  // namespace

uint32_t TRemoteStatement::Create(uint32_t DirectoryRemoteID) {
  const std::vector<std::string> reply = FSession.RemoteRequest(REQUEST_CREATESTMT, {Int32Value(DirectoryRemoteID)});
  // A missing value or one that is not four bytes wide gives 0 here instead of an error.
  if (reply.empty() || reply.front().size() != 4) return 0;
  return GetLE32(reinterpret_cast<const uint8_t*>(reply.front().data()));
}

TRemotePrepared TRemoteStatement::Prepare(uint32_t StatementID, const std::string& SQLText, bool WantLiveResult,
                                          int32_t MaxNumOfRows, int32_t SQLLineOffset, int32_t SQLColumnOffset,
                                          const TRemotePreparedReader& ReadResult) {
  // The text's size travels as a value of its own before the text. A MaxNumOfRows of -1 goes out
  // as the bit pattern 0xFFFFFFFF.
  std::vector<std::string> values = {Int32Value(StatementID), Int32Value(uint32_t(SQLText.size())), SQLText,
                                     FlagValue(WantLiveResult), Int32Value(uint32_t(MaxNumOfRows))};
  const int64_t version = FSession.RemoteEngineVersion();
  if (version >= kLineOffsetsVersion) {
    values.push_back(Int32Value(uint32_t(SQLLineOffset)));
    values.push_back(Int32Value(uint32_t(SQLColumnOffset)));
  }
  TRemoteReply reply(FSession.RemoteRequest(REQUEST_PREPARESTMT, values));
  TRemotePrepared prepared;
  prepared.StatementType = reply.Byte();
  prepared.LiveResult = reply.Flag();
  prepared.InPlaceResult = reply.Flag();
  prepared.SelectAllColumns = reply.Flag();
  // Strictly greater, unlike the other version tests: a server at exactly 40300 sends no count,
  // and ParamCount stays 0.
  if (version > kParamCountVersion) prepared.ParamCount = reply.Int32();
  // The reader gets the flags and the parameter count already filled in, and takes the result
  // description from where the reply now stands.
  if (prepared.StatementType == qtSelect && ReadResult) ReadResult(reply, prepared);
  if (prepared.StatementType != qtSelect && version >= kTableNameVersion) prepared.TableName = reply.Text();
  return prepared;
}

TRemoteExecuted TRemoteStatement::Execute(uint32_t StatementID, uint8_t StatementType, uint16_t ParamCount,
                                          const TFieldDefinition* ParamDefinitions, const uint8_t* RecordBuffer,
                                          bool GenPlan, bool SendProgress, bool SendDataLost, bool SendLog,
                                          const TRemoteResultReader& ReadResult) {
  const int64_t version = FSession.RemoteEngineVersion();
  TRemoteReply reply(FSession.RemoteRequest(
      REQUEST_EXECUTESTMT,
      [&](TRemoteClient& client) {
        client.PackString(Int32Value(StatementID));
        FSession.PackParameters(ParamCount, ParamDefinitions, RecordBuffer);
        if (version >= kExecuteFlagsVersion) {
          // The order of the flags is part of the protocol. Older servers get none of them, so a
          // requested plan is then simply not delivered.
          for (bool flag : {GenPlan, SendProgress, SendDataLost, SendLog}) client.PackString(FlagValue(flag));
        }
      },
      [this](uint16_t type, TRemoteClient& client) { ServeCallback(type, client); }));
  TRemoteExecuted executed;
  executed.ExecutionTime = reply.Double();
  executed.RowsAffected = reply.Int32();
  // Must match the condition under which the flag was sent; otherwise the plan's length would be
  // read from bytes belonging to something else.
  if (version >= kExecuteFlagsVersion && GenPlan) {
    const uint32_t length = reply.Int32();
    executed.Plan = reply.Fixed(length);
  }
  if (StatementType == qtSelect && ReadResult) ReadResult(reply);
  if (StatementType == qtStartTransaction && version >= kTransactionTablesVersion)
    executed.TransactionTables = reply.Names();
  return executed;
}

void TRemoteStatement::ServeCallback(uint16_t Type, TRemoteClient& Client) const {
  const TRemoteStatementCallbacks& c = FCallbacks;
  switch (Type) {
    case rcProgress: {
      // Values are unpacked even when no callback is set, because leaving them unread would put
      // the next read in the middle of this frame.
      const uint16_t percent = uint16_t(UnpackInt32(Client));
      if (c.Progress) c.Progress(percent);
      break;
    }
    case rcAbortProgress:
      // Unread or unserved, the operation is aborted.
      AnswerCallback(Client, {1}, [&] {
        const uint16_t percent = uint16_t(UnpackInt32(Client));
        // The callback starts from the flag the server sent; with no callback set, that flag goes
        // back unchanged.
        bool abort = UnpackFlag(Client);
        if (c.AbortProgress) c.AbortProgress(percent, abort);
        return std::vector<uint8_t>{uint8_t(abort)};
      });
      break;
    case rcSteppedProgress: {
      const std::string step = UnpackText(Client);
      const uint16_t percent = uint16_t(UnpackInt32(Client));
      if (c.SteppedProgress) c.SteppedProgress(step, percent);
      break;
    }
    case rcLog: {
      const std::string message = UnpackText(Client);
      if (c.Log) c.Log(message);
      break;
    }
    case rcDataLost:
      AnswerDataLost(Client, [&](uint32_t cause, const std::string& context, bool& go_on, bool& stop_asking) {
        if (c.DataLost) c.DataLost(cause, context, go_on, stop_asking);
      });
      break;
    default: break;
  }
}

void TRemoteStatement::Free(uint32_t StatementID) noexcept {
  // The function is noexcept, so an exception leaving it would end the process.
  try {
    FSession.RemoteRequest(REQUEST_FREESTMT, {Int32Value(StatementID)});
  } catch (...) {
    // Freeing goes on whatever the server answers.
  }
}

void TRemoteStatement::SaveResult(uint32_t StatementID, const std::string& DirectoryName,
                                  const std::string& TableName, bool SendProgress) {
  const std::vector<std::string> values = {Int32Value(StatementID), DirectoryName, TableName,
                                           FlagValue(SendProgress)};
  // The reply carries nothing that is used; a failure shows only as an exception from the request.
  FSession.RemoteRequest(
      REQUEST_SAVERESULT, [&](TRemoteClient& client) { for (const std::string& v : values) client.PackString(v); },
      [this](uint16_t type, TRemoteClient& client) { ServeCallback(type, client); });
}

}  // namespace corvane
