// Error catalogue of the engine: every failure is one 16-bit code with a
// constant name and a message text whose placeholders are filled from the
// last-error record. Pure data and formatting; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

enum TErrorCodeConstant : uint16_t {
#define CORVANE_ERROR(code, constant, ...) constant = code,
#define CORVANE_ERROR_UNNAMED(code, ...)
#include "engine/storage/error_catalogue_codes.inc"
#undef CORVANE_ERROR
#undef CORVANE_ERROR_UNNAMED
};

// Request codes of the remote protocol.
enum TRequestCode : uint16_t {
#define CORVANE_REQUEST(code, constant) constant = code,
#include "engine/storage/error_catalogue_requests.inc"
#undef CORVANE_REQUEST
};

// What fills one placeholder of a message, in order.
enum class TErrorArg : uint8_t {
  Table, Database, Remote, User, Field, Index, Message, Procedure, Event,
  Line, Column, SessionID, OSErrorNumber
};

struct TErrorCatalogueEntry {
  uint16_t Code;
  const char* Constant;  // "" when the code has no constant name
  const char* Message;   // nullptr: the default message
  TErrorArg Args[4];
  uint8_t ArgCount;
};

// The last-error record: the code and context of the most recent raise.
struct TLastErrorRecord {
  uint16_t Number = 0;
  int32_t OSErrorNumber = 0;
  int32_t SocketErrorNumber = 0;
  std::string RemoteName, UserName, DatabaseName, TableName, FieldName,
      IndexName, Message, ProcedureName, EventName;
  uint32_t Line = 0;
  uint32_t Column = 0;
  uint32_t SessionID = 0;
};

inline constexpr const char* kDefaultErrorMessage = "An unknown error occurred";
inline constexpr size_t kMaxErrorMessageLength = 254;

// Number of entries in the catalogue.
size_t ErrorCatalogueSize();
const TErrorCatalogueEntry& ErrorCatalogueEntry(size_t index);
// nullptr for a code that is not in the catalogue.
const TErrorCatalogueEntry* FindErrorEntry(uint16_t code);

// The message text of Code filled from Record, cut at 254 characters.
std::string GetErrorString(uint16_t code, const TLastErrorRecord& record);
// Constant name of the code, or "" when it has none.
std::string TranslateErrorConstant(uint16_t code);
// Name of a remote request code, or "".
std::string TranslateRequestConstant(uint16_t code);
// Engine code of an operating-system errno value.
uint16_t MapOSErrorToCode(int os_error);

}  // namespace corvane
