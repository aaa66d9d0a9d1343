// Error catalogue of the engine: every failure is one 16-bit code with a
// constant name and a message text whose placeholders are filled from the
// last-error record. Pure data and formatting; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

enum TErrorCodeConstant : uint16_t {
  CORVANE_NONE = 0,
  CORVANE_BOF = 8705,
  CORVANE_EOF = 8706,
  CORVANE_KEYORRECDELETED = 8708,
  CORVANE_NOCURRREC = 8709,
  CORVANE_RECNOTFOUND = 8710,
  CORVANE_ENDOFBLOB = 8711,
  CORVANE_HEADERCORRUPT = 8961,
  CORVANE_FILECORRUPT = 8962,
  CORVANE_MEMOCORRUPT = 8963,
  CORVANE_INDEXCORRUPT = 8965,
  CORVANE_READERR = 9217,
  CORVANE_WRITEERR = 9218,
  CORVANE_RECTOOBIG = 9477,
  CORVANE_TABLEFULL = 9479,
  CORVANE_DATABASEFULL = 9480,
  CORVANE_INTERNALLIMIT = 9482,
  CORVANE_INDEXLIMIT = 9487,
  CORVANE_FLDLIMIT = 9492,
  CORVANE_OPENBLOBLIMIT = 9494,
  CORVANE_BLOBLIMIT = 9498,
  CORVANE_KEYVIOL = 9729,
  CORVANE_MINVALERR = 9730,
  CORVANE_MAXVALERR = 9731,
  CORVANE_REQDERR = 9732,
  CORVANE_OUTOFRANGE = 9985,
  CORVANE_PRIMARYKEYREDEFINE = 9993,
  CORVANE_INVALIDBLOBOFFSET = 9998,
  CORVANE_INVALIDFLDTYPE = 10000,
  CORVANE_INVALIDVCHKSTRUCT = 10006,
  CORVANE_INDEXNAMEREQUIRED = 10010,
  CORVANE_INVALIDPASSWORD = 10015,
  CORVANE_INVALIDINDEXNAME = 10022,
  CORVANE_INVALIDIDXDESC = 10023,
  CORVANE_INVALIDKEY = 10026,
  CORVANE_INDEXEXISTS = 10027,
  CORVANE_INVALIDBLOBLEN = 10029,
  CORVANE_INVALIDBLOBHANDLE = 10030,
  CORVANE_TABLEOPEN = 10031,
  CORVANE_INVALIDFIELDNAME = 10038,
  CORVANE_NOSUCHFILTER = 10050,
  CORVANE_INVALIDFILTER = 10051,
  CORVANE_LOCKREADLOCK = 10221,
  CORVANE_LOCKREADUNLOCK = 10222,
  CORVANE_LOCKWRITELOCK = 10223,
  CORVANE_LOCKWRITEUNLOCK = 10224,
  CORVANE_READLOCK = 10225,
  CORVANE_READUNLOCK = 10226,
  CORVANE_WRITELOCK = 10227,
  CORVANE_WRITEUNLOCK = 10228,
  CORVANE_TRANSLOCK = 10229,
  CORVANE_TRANSUNLOCK = 10230,
  CORVANE_LOCKED = 10241,
  CORVANE_UNLOCKFAILED = 10242,
  CORVANE_NEEDEXCLACCESS = 10253,
  CORVANE_RECLOCKFAILED = 10258,
  CORVANE_NOTSUFFTABLERIGHTS = 10498,
  CORVANE_NOTABLOB = 10753,
  CORVANE_OSENOENT = 11010,
  CORVANE_OSEMFILE = 11012,
  CORVANE_OSEACCES = 11013,
  CORVANE_OSEBADF = 11014,
  CORVANE_OSENOMEM = 11016,
  CORVANE_OSENODEV = 11023,
  CORVANE_OSENOTSAM = 11025,
  CORVANE_OSUNKNOWN = 11047,
  CORVANE_REMOTECOMMLOST = 11276,
  CORVANE_REMOTEENCRYPTREQ = 11277,
  CORVANE_REMOTEUNKNOWN = 11279,
  CORVANE_REMOTECONNECT = 11280,
  CORVANE_REMOTENOLOGIN = 11281,
  CORVANE_REMOTEMAXCONNECT = 11282,
  CORVANE_REMOTEADDRESSBLOCK = 11283,
  CORVANE_REMOTECALLBACK = 11284,
  CORVANE_REMOTECALLBACKERR = 11285,
  CORVANE_REMOTEVERSION = 11286,
  CORVANE_REMOTEINVLOGIN = 11287,
  CORVANE_REMOTENOTAUTH = 11288,
  CORVANE_REMOTENOTADMIN = 11289,
  CORVANE_REMOTEINVUSER = 11290,
  CORVANE_REMOTENOUSER = 11291,
  CORVANE_REMOTEDUPUSER = 11292,
  CORVANE_REMOTEINVDB = 11293,
  CORVANE_REMOTENODB = 11294,
  CORVANE_REMOTEDUPDB = 11295,
  CORVANE_REMOTEINVDBUSER = 11296,
  CORVANE_REMOTENODBUSER = 11297,
  CORVANE_REMOTEDUPDBUSER = 11298,
  CORVANE_REMOTEINVREQUEST = 11308,
  CORVANE_IMPORTERROR = 11309,
  CORVANE_EXPORTERROR = 11310,
  CORVANE_LOADSTREAMERROR = 11312,
  CORVANE_SAVESTREAMERROR = 11313,
  CORVANE_TRIGGERERROR = 11314,
  CORVANE_SQLPARSE = 11949,
  CORVANE_SQLEXEC = 11950,
  CORVANE_OLDVERSION = 12035,
  CORVANE_BADSIGNATURE = 12036,
  CORVANE_SEARCHCOLREQD = 12292,
  CORVANE_TABLEEXISTS = 13060,
  CORVANE_COMPRESS = 15001,
  CORVANE_UNCOMPRESS = 15002,
  CORVANE_CANNOTLOADLDDRV = 15878,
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
