// The engine's exception and the one path by which the engine raises it.
//
// RaiseError records the code and its context in the process-wide
// last-error record (under the error section), then throws
// ECorvaneEngineError built from that record. The pending OS and socket
// error numbers are noted by failing platform calls and moved into the
// record by the next raise. Safe from any thread.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/storage/error_catalogue.h"
#include "engine/storage/win1252.h"

namespace corvane {

// Base of every database error of the dataset layer.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

class ECorvaneEngineError : public EDatabaseError {
 public:
  // Message "Corvane Engine Error # <code> <text>", context copied from Record.
  ECorvaneEngineError(uint16_t code, const TLastErrorRecord& record);

  // The texts are 8-bit engine text (Windows-1252); the views give them as
  // UTF-8 for the layers above the engine.
  std::string MessageUtf8() const { return Win1252ToUtf8(what()); }
  std::string ErrorRemoteNameUtf8() const { return Win1252ToUtf8(ErrorRemoteName); }
  std::string ErrorUserNameUtf8() const { return Win1252ToUtf8(ErrorUserName); }
  std::string ErrorDatabaseNameUtf8() const { return Win1252ToUtf8(ErrorDatabaseName); }
  std::string ErrorTableNameUtf8() const { return Win1252ToUtf8(ErrorTableName); }
  std::string ErrorFieldNameUtf8() const { return Win1252ToUtf8(ErrorFieldName); }
  std::string ErrorIndexNameUtf8() const { return Win1252ToUtf8(ErrorIndexName); }
  std::string ErrorMessageUtf8() const { return Win1252ToUtf8(ErrorMessage); }
  std::string ErrorProcedureNameUtf8() const { return Win1252ToUtf8(ErrorProcedureName); }
  std::string ErrorEventNameUtf8() const { return Win1252ToUtf8(ErrorEventName); }

  uint16_t ErrorCode;
  std::string ErrorRemoteName, ErrorUserName, ErrorDatabaseName, ErrorTableName,
      ErrorFieldName, ErrorIndexName, ErrorMessage, ErrorProcedureName, ErrorEventName;
  uint32_t ErrorLine = 0;
  uint32_t ErrorColumn = 0;
  int32_t OSErrorNumber = 0;
  int32_t SocketErrorNumber = 0;
};

// Context of a raise; every member may be left empty or 0.
struct TErrorContext {
  std::string RemoteName, UserName, DatabaseName, TableName, FieldName, IndexName,
      Message, ProcedureName, EventName;
  uint32_t Line = 0;
  uint32_t Column = 0;
  uint32_t SessionID = 0;
};

// Records the context and throws ECorvaneEngineError. Never returns.
[[noreturn]] void RaiseError(uint16_t code, const TErrorContext& context = {});

// Creates the exception for Code from the current last-error record and throws it.
[[noreturn]] void RaiseEngineErrorCode(uint16_t code);

// A copy of the last-error record.
TLastErrorRecord LastError();

// Notes errno of a failed platform call as the pending OS error number and
// returns the engine code it maps to.
uint16_t OSError(int os_error);
uint16_t OSError();  // reads errno
void SetPendingSocketError(int32_t number);

// The engine code carried by an engine error; 11047 for anything else.
uint16_t ConvertExceptionToCode(const std::exception_ptr& e);

}  // namespace corvane
