/*
 * Keeps one process-wide error state and turns engine codes into thrown exceptions. Failing
 * platform calls leave their OS or socket number pending there; the next raise moves it, with the
 * caller's context, into the last-error record and throws an exception copied from that record.
 * One recursive mutex guards all of it.
 */
#include "engine/storage/engine_error.h"

#include <cerrno>
#include <mutex>

namespace corvane {
namespace {

struct TErrorState {
  // Recursive because RaiseError still holds it when RaiseEngineErrorCode enters it again.
  std::recursive_mutex Section;
  TLastErrorRecord Record;
  int32_t PendingOSError = 0;
  int32_t PendingSocketError = 0;
};

TErrorState& State() {
  static TErrorState state;
  return state;
}

std::string BuildMessage(uint16_t code, const TLastErrorRecord& record) {
  return "Corvane Engine Error # " + std::to_string(code) + " " + GetErrorString(code, record);
}

}  // namespace

ECorvaneEngineError::ECorvaneEngineError(uint16_t code, const TLastErrorRecord& r)
    : EDatabaseError(BuildMessage(code, r)),
      ErrorCode(code),
      ErrorRemoteName(r.RemoteName),
      ErrorUserName(r.UserName),
      ErrorDatabaseName(r.DatabaseName),
      ErrorTableName(r.TableName),
      ErrorFieldName(r.FieldName),
      ErrorIndexName(r.IndexName),
      ErrorMessage(r.Message),
      ErrorProcedureName(r.ProcedureName),
      ErrorEventName(r.EventName),
      ErrorLine(r.Line),
      ErrorColumn(r.Column),
      OSErrorNumber(r.OSErrorNumber),
      SocketErrorNumber(r.SocketErrorNumber) {}

void RaiseError(uint16_t code, const TErrorContext& c) {
  TErrorState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.Section);
  // Built aside and moved in whole, so a failed string copy leaves the previous record and the
  // pending numbers as they were.
  TLastErrorRecord r;
  r.Number = code;
  r.OSErrorNumber = s.PendingOSError;
  r.SocketErrorNumber = s.PendingSocketError;
  r.RemoteName = c.RemoteName;
  r.UserName = c.UserName;
  r.DatabaseName = c.DatabaseName;
  r.TableName = c.TableName;
  r.FieldName = c.FieldName;
  r.IndexName = c.IndexName;
  r.Message = c.Message;
  r.ProcedureName = c.ProcedureName;
  r.EventName = c.EventName;
  r.Line = c.Line;
  r.Column = c.Column;
  r.SessionID = c.SessionID;
  s.Record = std::move(r);
  // Cleared once consumed, so a later raise with no platform failure behind it reports 0.
  s.PendingOSError = 0;
  s.PendingSocketError = 0;
  RaiseEngineErrorCode(code);
}

// code decides the exception's ErrorCode; the context comes from the record, whose Number may be
// another code when this is called directly.
void RaiseEngineErrorCode(uint16_t code) {
  TErrorState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.Section);
  throw ECorvaneEngineError(code, s.Record);
}

TLastErrorRecord LastError() {
  TErrorState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.Section);
  return s.Record;
}

uint16_t OSError(int os_error) {
  TErrorState& s = State();
  {
    std::lock_guard<std::recursive_mutex> guard(s.Section);
    s.PendingOSError = os_error;
  }
  return MapOSErrorToCode(os_error);
}

uint16_t OSError() { return OSError(errno); }

void SetPendingSocketError(int32_t number) {
  TErrorState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.Section);
  s.PendingSocketError = number;
}

uint16_t ConvertExceptionToCode(const std::exception_ptr& e) {
  try {
    // Rethrowing a null pointer is undefined, so null skips to the fallback code.
    if (e) std::rethrow_exception(e);
  } catch (const ECorvaneEngineError& err) {
    return err.ErrorCode;
  } catch (...) {
  }
  return CORVANE_OSUNKNOWN;
}

}  // namespace corvane
