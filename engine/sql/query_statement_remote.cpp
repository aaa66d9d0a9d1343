// The client side of a remote SELECT's result: a copied result lives in the
// client directory "Remote_Query", a live one in the directory the server
// names; either is opened without a request of its own, and the result
// cursor is described by the rest of the prepare reply.
#include "engine/cursor/data_cursor.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/remote_statement.h"
#include "engine/storage/data_session.h"
#include "engine/storage/remote_values.h"

namespace corvane {
namespace {

constexpr int64_t kResultDirectoryIDVersion = 42400;
constexpr const char* kRemoteQueryDirectory = "Remote_Query";

}  // namespace

void TQueryStatement::OpenRemoteResult(TRemoteReply& Reply, bool Live, bool SelectAllColumns) {
  std::string name = kRemoteQueryDirectory;
  uint32_t directory_id = 0;
  if (Live) {
    name = Reply.Text();
    if (DataSession().RemoteEngineVersion() >= kResultDirectoryIDVersion) directory_id = Reply.Int32();
  }
  auto* directory = dynamic_cast<TDataDirectory*>(DataSession().OpenDataDirectory(name, "", false, true, false));
  FRemoteResultDataDirectory = directory;
  if (directory == nullptr) return;
  if (directory->RemoteID() == 0 && directory_id != 0) directory->SetRemoteIdentity(directory_id, false);
  auto cursor = std::make_unique<TDataCursor>(*directory, true);
  cursor->OpenRemoteResultSet(Reply, Live, SelectAllColumns);
  FRemoteResultTable = std::move(cursor);
}

TRemoteStatementCallbacks TQueryStatement::RemoteCallbacks() const {
  TRemoteStatementCallbacks c;
  if (FProgressCallback)
    c.Progress = [this](uint16_t percent) { FProgressCallback(FProgressClientData, percent); };
  if (FAbortProgressCallback)
    c.AbortProgress = [this](uint16_t percent, bool& abort) {
      FAbortProgressCallback(FAbortProgressClientData, percent, abort);
    };
  if (FSteppedProgressCallback)
    c.SteppedProgress = [this](const std::string& step, uint16_t percent) {
      FSteppedProgressCallback(FSteppedProgressClientData, step, percent);
    };
  if (FLogCallback) c.Log = [this](const std::string& message) { FLogCallback(FLogClientData, message); };
  if (FDataLostCallback)
    c.DataLost = [this](uint32_t cause, const std::string& context, bool& go_on, bool& stop_asking) {
      const TDataLossCause known = cause <= dlFieldConversion ? TDataLossCause(cause) : dlUnknown;
      FDataLostCallback(FDataLostClientData, known, context, go_on, stop_asking);
    };
  return c;
}

void TQueryStatement::CloseRemoteResult() noexcept {
  try {
    FRemoteResultTable.reset();
    if (FRemoteResultDataDirectory) DataSession().CloseDataDirectory(FRemoteResultDataDirectory, true);
  } catch (...) {
    // The client's result objects go whatever their close raises.
  }
  FRemoteResultTable.reset();
  FRemoteResultDataDirectory = nullptr;
}

}  // namespace corvane
