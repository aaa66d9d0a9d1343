#include "engine/storage/error_catalogue.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

namespace corvane {
namespace {

constexpr TErrorCatalogueEntry Make(uint16_t code, const char* constant, const char* message,
                                    std::initializer_list<TErrorArg> args) {
  TErrorCatalogueEntry e{code, constant, message, {}, 0};
  for (TErrorArg a : args) e.Args[e.ArgCount++] = a;
  return e;
}

constexpr std::array<TErrorCatalogueEntry, 114> kCatalogue = {{
    Make(0, "CORVANE_NONE", nullptr, {}),
    Make(8705, "CORVANE_BOF", "Beginning of table '%s' unexpectedly encountered", {TErrorArg::Table}),
    Make(8706, "CORVANE_EOF", "End of table '%s' unexpectedly encountered", {TErrorArg::Table}),
    Make(8708, "CORVANE_KEYORRECDELETED", "Record has been changed or deleted by another user, session, or table cursor in the table '%s'", {TErrorArg::Table}),
    Make(8709, "CORVANE_NOCURRREC", "No current record in the table '%s'", {TErrorArg::Table}),
    Make(8710, "CORVANE_RECNOTFOUND", "Record not found in the table '%s'", {TErrorArg::Table}),
    Make(8711, "CORVANE_ENDOFBLOB", "End of BLOB field in the table '%s' reached prematurely", {TErrorArg::Table}),
    Make(8961, "CORVANE_HEADERCORRUPT", "Header information corrupt in the table '%s'", {TErrorArg::Table}),
    Make(8962, "CORVANE_FILECORRUPT", "Data record buffers corrupt in the table '%s'", {TErrorArg::Table}),
    Make(8963, "CORVANE_MEMOCORRUPT", "BLOB block buffers corrupt in the table '%s'", {TErrorArg::Table}),
    Make(8965, "CORVANE_INDEXCORRUPT", "Index page buffers corrupt in the table '%s'", {TErrorArg::Table}),
    Make(9217, "CORVANE_READERR", "Error reading from the table or backup file '%s'", {TErrorArg::Table}),
    Make(9218, "CORVANE_WRITEERR", "Error writing to the table or backup file '%s'", {TErrorArg::Table}),
    Make(9477, "CORVANE_RECTOOBIG", "Maximum record size exceeded in the table '%s'", {TErrorArg::Table}),
    Make(9479, "CORVANE_TABLEFULL", "The table '%s' is full and cannot contain any more data", {TErrorArg::Table}),
    Make(9480, "CORVANE_DATABASEFULL", "The database '%s' is full and cannot contain any more tables", {TErrorArg::Database}),
    Make(9482, "CORVANE_INTERNALLIMIT", "Too many filters defined for the table '%s'", {TErrorArg::Table}),
    Make(9487, "CORVANE_INDEXLIMIT", "Maximum or minimum limits on the index page size, the number of indexes, or the number of fields in an index exceeded in the table '%s'", {TErrorArg::Table}),
    Make(9492, "CORVANE_FLDLIMIT", "Maximum or minimum limits on number of fields exceeded in the table '%s'", {TErrorArg::Table}),
    Make(9494, "CORVANE_OPENBLOBLIMIT", "Too many BLOBs opened in the table '%s'", {TErrorArg::Table}),
    Make(9498, "CORVANE_BLOBLIMIT", "Too many BLOB fields or invalid BLOB block size specified for the table '%s'", {TErrorArg::Table}),
    Make(9729, "CORVANE_KEYVIOL", "Duplicate key found in the index '%s' of the table '%s'", {TErrorArg::Index, TErrorArg::Table}),
    Make(9730, "CORVANE_MINVALERR", "The value for the field '%s' in the table '%s' is below the minimum allowable value", {TErrorArg::Field, TErrorArg::Table}),
    Make(9731, "CORVANE_MAXVALERR", "The value for the field '%s' in the table '%s' is above the maximum allowable value", {TErrorArg::Field, TErrorArg::Table}),
    Make(9732, "CORVANE_REQDERR", "A value must be provided for the field '%s' in the table '%s'", {TErrorArg::Field, TErrorArg::Table}),
    Make(9985, "CORVANE_OUTOFRANGE", "Invalid field number or name '%s' specified for the table '%s'", {TErrorArg::Field, TErrorArg::Table}),
    Make(9993, "CORVANE_PRIMARYKEYREDEFINE", "A primary index is already defined for the table '%s' and cannot be added again", {TErrorArg::Table}),
    Make(9998, "CORVANE_INVALIDBLOBOFFSET", "Invalid BLOB offset into the table '%s' specified", {TErrorArg::Table}),
    Make(10000, "CORVANE_INVALIDFLDTYPE", "Invalid field definition specified for the field '%s' in the table '%s'", {TErrorArg::Field, TErrorArg::Table}),
    Make(10006, "CORVANE_INVALIDVCHKSTRUCT", "Invalid default expression or min/max constraint specified for the field '%s' in the table '%s'", {TErrorArg::Field, TErrorArg::Table}),
    Make(10010, "CORVANE_INDEXNAMEREQUIRED", "The secondary index name is missing or not specified for the table '%s'", {TErrorArg::Table}),
    Make(10015, "CORVANE_INVALIDPASSWORD", "Password provided for the table '%s' is invalid", {TErrorArg::Table}),
    Make(10022, "CORVANE_INVALIDINDEXNAME", "Invalid secondary index name '%s' specified for the table '%s'", {TErrorArg::Index, TErrorArg::Table}),
    Make(10023, "CORVANE_INVALIDIDXDESC", "Invalid field number '%s' specified in the index '%s' for the table '%s'", {TErrorArg::Field, TErrorArg::Index, TErrorArg::Table}),
    Make(10026, "CORVANE_INVALIDKEY", "Invalid key size specified in the index '%s' for the table '%s'", {TErrorArg::Index, TErrorArg::Table}),
    Make(10027, "CORVANE_INDEXEXISTS", "The secondary index '%s' already exists for the table '%s'", {TErrorArg::Index, TErrorArg::Table}),
    Make(10029, "CORVANE_INVALIDBLOBLEN", "Invalid BLOB length in the table '%s'", {TErrorArg::Table}),
    Make(10030, "CORVANE_INVALIDBLOBHANDLE", "Invalid BLOB handle for the table '%s' specified", {TErrorArg::Table}),
    Make(10031, "CORVANE_TABLEOPEN", "The table '%s' is already in use", {TErrorArg::Table}),
    Make(10038, "CORVANE_INVALIDFIELDNAME", "Invalid or duplicate field name '%s' specified for the table '%s'", {TErrorArg::Field, TErrorArg::Table}),
    Make(10050, "CORVANE_NOSUCHFILTER", "Invalid filter handle specified for the table '%s'", {TErrorArg::Table}),
    Make(10051, "CORVANE_INVALIDFILTER", "Filter error for the table '%s' - %s at line %u, column %u", {TErrorArg::Table, TErrorArg::Message, TErrorArg::Line, TErrorArg::Column}),
    Make(10221, "CORVANE_LOCKREADLOCK", "Cannot read lock the lock file for the database '%s'", {TErrorArg::Database}),
    Make(10222, "CORVANE_LOCKREADUNLOCK", "Cannot read unlock the lock file for the database '%s'", {TErrorArg::Database}),
    Make(10223, "CORVANE_LOCKWRITELOCK", "Cannot write lock the lock file for the database '%s'", {TErrorArg::Database}),
    Make(10224, "CORVANE_LOCKWRITEUNLOCK", "Cannot write unlock the lock file for the database '%s'", {TErrorArg::Database}),
    Make(10225, "CORVANE_READLOCK", "Cannot read lock the table '%s'", {TErrorArg::Table}),
    Make(10226, "CORVANE_READUNLOCK", "Cannot read unlock the table '%s'", {TErrorArg::Table}),
    Make(10227, "CORVANE_WRITELOCK", "Cannot write lock the table '%s'", {TErrorArg::Table}),
    Make(10228, "CORVANE_WRITEUNLOCK", "Cannot write unlock the table '%s'", {TErrorArg::Table}),
    Make(10229, "CORVANE_TRANSLOCK", "Transaction cannot lock the database '%s'", {TErrorArg::Database}),
    Make(10230, "CORVANE_TRANSUNLOCK", "Transaction cannot unlock the database '%s'", {TErrorArg::Database}),
    Make(10241, "CORVANE_LOCKED", "Cannot lock the table '%s'", {TErrorArg::Table}),
    Make(10242, "CORVANE_UNLOCKFAILED", "Cannot unlock the table or record in the table '%s'", {TErrorArg::Table}),
    Make(10243, "", "Cannot lock the session (ID: %u)", {TErrorArg::SessionID}),
    Make(10253, "CORVANE_NEEDEXCLACCESS", "The table '%s' must be opened exclusively", {TErrorArg::Table}),
    Make(10258, "CORVANE_RECLOCKFAILED", "Cannot lock record in the table '%s'", {TErrorArg::Table}),
    Make(10498, "CORVANE_NOTSUFFTABLERIGHTS", "Insufficient rights to the table '%s', a password is required", {TErrorArg::Table}),
    Make(10753, "CORVANE_NOTABLOB", "Invalid BLOB field '%s' specified for the table '%s'", {TErrorArg::Field, TErrorArg::Table}),
    Make(11010, "CORVANE_OSENOENT", "Table or backup file '%s' does not exist", {TErrorArg::Table}),
    Make(11012, "CORVANE_OSEMFILE", "Too many operating system files open while attempting to open the table '%s'", {TErrorArg::Table}),
    Make(11013, "CORVANE_OSEACCES", "Access denied to table or backup file '%s'", {TErrorArg::Table}),
    Make(11014, "CORVANE_OSEBADF", "Invalid operating system file handle for the table '%s'", {TErrorArg::Table}),
    Make(11016, "CORVANE_OSENOMEM", "There is insufficient operating system memory available for the current operation", {}),
    Make(11023, "CORVANE_OSENODEV", "Access denied to logical operating system device for the table '%s'", {TErrorArg::Table}),
    Make(11025, "CORVANE_OSENOTSAM", "The table or backup file '%s' has been moved", {TErrorArg::Table}),
    Make(11047, "CORVANE_OSUNKNOWN", "An unknown operating system error %u occurred with the table or backup file '%s'", {TErrorArg::OSErrorNumber, TErrorArg::Table}),
    Make(11276, "CORVANE_REMOTECOMMLOST", "The connection to the database server at '%s' has been lost", {TErrorArg::Remote}),
    Make(11277, "CORVANE_REMOTEENCRYPTREQ", "The database server at '%s' requires an encrypted connection", {TErrorArg::Remote}),
    Make(11279, "CORVANE_REMOTEUNKNOWN", "An unknown error ('%s') occurred with the connection to the database server at '%s', please check the server log", {TErrorArg::Message, TErrorArg::Remote}),
    Make(11280, "CORVANE_REMOTECONNECT", "A connection to the database server at '%s' cannot be established", {TErrorArg::Remote}),
    Make(11281, "CORVANE_REMOTENOLOGIN", "A connection to the database server at '%s' cannot be established, the server is not accepting new logins", {TErrorArg::Remote}),
    Make(11282, "CORVANE_REMOTEMAXCONNECT", "A connection to the database server at '%s' cannot be established, the maximum number of server or user connections has been reached", {TErrorArg::Remote}),
    Make(11283, "CORVANE_REMOTEADDRESSBLOCK", "A connection to the database server at '%s' cannot be established, the client address is blocked", {TErrorArg::Remote}),
    Make(11284, "CORVANE_REMOTECALLBACK", nullptr, {}),
    Make(11285, "CORVANE_REMOTECALLBACKERR", "A server callback error occurred for the database server at '%s'", {TErrorArg::Remote}),
    Make(11286, "CORVANE_REMOTEVERSION", "A call to the database server at '%s' failed, the client engine version does not match the server", {TErrorArg::Remote}),
    Make(11287, "CORVANE_REMOTEINVLOGIN", "A connection to the database server at '%s' cannot be established, the login information provided is invalid", {TErrorArg::Remote}),
    Make(11288, "CORVANE_REMOTENOTAUTH", "The user '%s' is not authorized to perform this operation with the database '%s' on the database server at '%s'", {TErrorArg::User, TErrorArg::Database, TErrorArg::Remote}),
    Make(11289, "CORVANE_REMOTENOTADMIN", "The user '%s' is not authorized to perform administration functions on the database server at '%s'", {TErrorArg::User, TErrorArg::Remote}),
    Make(11290, "CORVANE_REMOTEINVUSER", "The user name is either invalid or blank", {}),
    Make(11291, "CORVANE_REMOTENOUSER", "The user '%s' does not exist on the database server at '%s'", {TErrorArg::User, TErrorArg::Remote}),
    Make(11292, "CORVANE_REMOTEDUPUSER", "The user '%s' already exists on the database server at '%s'", {TErrorArg::User, TErrorArg::Remote}),
    Make(11293, "CORVANE_REMOTEINVDB", "The database name or directory is either invalid or blank", {}),
    Make(11294, "CORVANE_REMOTENODB", "The database '%s' does not exist on the database server at '%s'", {TErrorArg::Database, TErrorArg::Remote}),
    Make(11295, "CORVANE_REMOTEDUPDB", "The database '%s' already exists on the database server at '%s'", {TErrorArg::Database, TErrorArg::Remote}),
    Make(11296, "CORVANE_REMOTEINVDBUSER", "The database user name is either invalid or blank", {}),
    Make(11297, "CORVANE_REMOTENODBUSER", "The database user '%s' does not exist for the database '%s' on the database server at '%s'", {TErrorArg::User, TErrorArg::Database, TErrorArg::Remote}),
    Make(11298, "CORVANE_REMOTEDUPDBUSER", "The database user '%s' already exists for the database '%s' on the database server at '%s'", {TErrorArg::User, TErrorArg::Database, TErrorArg::Remote}),
    Make(11299, "", "The procedure name is either invalid or blank", {}),
    Make(11300, "", "The procedure '%s' does not exist on the database server at '%s'", {TErrorArg::Procedure, TErrorArg::Remote}),
    Make(11301, "", "The procedure '%s' already exists on the database server at '%s'", {TErrorArg::Procedure, TErrorArg::Remote}),
    Make(11302, "", "The procedure user name is either invalid or blank", {}),
    Make(11303, "", "The procedure user '%s' does not exist for the database '%s' on the database server at '%s'", {TErrorArg::User, TErrorArg::Procedure, TErrorArg::Remote}),
    Make(11304, "", "The procedure user '%s' already exists for the database '%s' on the database server at '%s'", {TErrorArg::User, TErrorArg::Procedure, TErrorArg::Remote}),
    Make(11305, "", "The event name is either invalid or blank", {}),
    Make(11306, "", "The event '%s' does not exist on the database server at '%s'", {TErrorArg::Event, TErrorArg::Remote}),
    Make(11307, "", "The event '%s' already exists on the database server at '%s'", {TErrorArg::Event, TErrorArg::Remote}),
    Make(11308, "CORVANE_REMOTEINVREQUEST", "An invalid or unknown request was made to the database server at '%s'", {TErrorArg::Remote}),
    Make(11309, "CORVANE_IMPORTERROR", "An error occurred during the import into the table '%s' - %s", {TErrorArg::Table, TErrorArg::Message}),
    Make(11310, "CORVANE_EXPORTERROR", "An error occurred during the export from the table '%s' - %s", {TErrorArg::Table, TErrorArg::Message}),
    Make(11312, "CORVANE_LOADSTREAMERROR", "An error occurred during the loading of a stream into the table '%s' - %s", {TErrorArg::Table, TErrorArg::Message}),
    Make(11313, "CORVANE_SAVESTREAMERROR", "An error occurred during the saving of the table '%s' to a stream - %s", {TErrorArg::Table, TErrorArg::Message}),
    Make(11314, "CORVANE_TRIGGERERROR", "An error occurred during a trigger on the table '%s' - %s", {TErrorArg::Table, TErrorArg::Message}),
    Make(11315, "", "An error occurred during a transaction trigger on the database '%s' - %s", {TErrorArg::Database, TErrorArg::Message}),
    Make(11949, "CORVANE_SQLPARSE", "SQL parsing error - %s at line %u, column %u", {TErrorArg::Message, TErrorArg::Line, TErrorArg::Column}),
    Make(11950, "CORVANE_SQLEXEC", "SQL execution error - %s", {TErrorArg::Message}),
    Make(12035, "CORVANE_OLDVERSION", "The table '%s' is not the correct version", {TErrorArg::Table}),
    Make(12036, "CORVANE_BADSIGNATURE", "The table or backup file '%s' is not valid", {TErrorArg::Table}),
    Make(12292, "CORVANE_SEARCHCOLREQD", "Invalid field '%s' specified for the index '%s' in the table '%s'", {TErrorArg::Field, TErrorArg::Index, TErrorArg::Table}),
    Make(13060, "CORVANE_TABLEEXISTS", "The table '%s' already exists", {TErrorArg::Table}),
    Make(15001, "CORVANE_COMPRESS", "Error compressing data", {}),
    Make(15002, "CORVANE_UNCOMPRESS", "Error uncompressing data", {}),
    Make(15878, "CORVANE_CANNOTLOADLDDRV", "The locale support for the table '%s' is not available or installed", {TErrorArg::Table}),
}};

struct TRequestName {
  uint16_t Code;
  const char* Name;
};

constexpr TRequestName kRequests[] = {
    {0, "REQUEST_CONNECTPARAMS"},
    {1, "REQUEST_PING"},
    {10, "REQUEST_RECONNECT"},
    {20, "REQUEST_LOGIN"},
    {30, "REQUEST_LOGOUT"},
    {40, "REQUEST_SESSIONPARAMS"},
    {41, "REQUEST_DELALLMEMTABLES"},
    {50, "REQUEST_GETTABLENAMES"},
    {60, "REQUEST_OPENDATADIR"},
    {70, "REQUEST_CLOSEDATADIR"},
    {80, "REQUEST_ADDPASSWORD"},
    {90, "REQUEST_DELPASSWORD"},
    {100, "REQUEST_DELALLPASSWORDS"},
    {110, "REQUEST_STARTTRANS"},
    {120, "REQUEST_COMMITTRANS"},
    {130, "REQUEST_ROLLBACKTRANS"},
    {131, "REQUEST_BACKUP"},
    {132, "REQUEST_BACKUPINFO"},
    {133, "REQUEST_RESTORE"},
    {140, "REQUEST_CREATECURSOR"},
    {150, "REQUEST_OPENCURSOR"},
    {160, "REQUEST_CLOSECURSOR"},
    {170, "REQUEST_FREECURSOR"},
    {180, "REQUEST_SETINDEXNAME"},
    {190, "REQUEST_SETTOBEGIN"},
    {200, "REQUEST_SETTOEND"},
    {210, "REQUEST_SETTORECNO"},
    {220, "REQUEST_SETTOCURSOR"},
    {230, "REQUEST_GETCURRECORD"},
    {240, "REQUEST_CLONECURRECORD"},
    {250, "REQUEST_GETNEXTRECORD"},
    {260, "REQUEST_GETPRIORRECORD"},
    {270, "REQUEST_APPENDRECORD"},
    {280, "REQUEST_MODIFYRECORD"},
    {290, "REQUEST_DELETERECORD"},
    {300, "REQUEST_CANCELRECORD"},
    {310, "REQUEST_FLUSHBUFFERS"},
    {320, "REQUEST_FLUSHOSBUFFERS"},
    {330, "REQUEST_REFRESH"},
    {340, "REQUEST_SETTOBOOKMARK"},
    {350, "REQUEST_FIND"},
    {360, "REQUEST_LOCATE"},
    {370, "REQUEST_SETRANGE"},
    {380, "REQUEST_RESETRANGE"},
    {390, "REQUEST_LOCKTABLE"},
    {400, "REQUEST_UNLOCKTABLE"},
    {410, "REQUEST_UNLOCKRECORD"},
    {420, "REQUEST_LOCKSEMAPHORE"},
    {430, "REQUEST_UNLOCKSEMAPHORE"},
    {440, "REQUEST_GETDATAHEADER"},
    {450, "REQUEST_TABLEEXISTS"},
    {451, "REQUEST_TABLESIZE"},
    {470, "REQUEST_CREATETABLE"},
    {480, "REQUEST_ALTERTABLE"},
    {490, "REQUEST_REPAIRTABLE"},
    {500, "REQUEST_UPGRADETABLE"},
    {510, "REQUEST_EMPTYTABLE"},
    {520, "REQUEST_DELETETABLE"},
    {530, "REQUEST_RENAMETABLE"},
    {540, "REQUEST_OPTIMIZETABLE"},
    {550, "REQUEST_COPYTABLE"},
    {560, "REQUEST_IMPORTTABLE"},
    {570, "REQUEST_EXPORTTABLE"},
    {580, "REQUEST_LOADFROMSTREAM"},
    {590, "REQUEST_SAVETOSTREAM"},
    {600, "REQUEST_ADDPRIMARYINDEX"},
    {610, "REQUEST_ADDSECONDARYINDEX"},
    {620, "REQUEST_DELETEINDEX"},
    {630, "REQUEST_DELETEALLINDEXES"},
    {640, "REQUEST_OPENBLOB"},
    {650, "REQUEST_FREEBLOB"},
    {660, "REQUEST_FREEALLBLOBS"},
    {670, "REQUEST_GETBLOB"},
    {680, "REQUEST_PUTBLOB"},
    {690, "REQUEST_TRUNCATEBLOB"},
    {700, "REQUEST_GETBLOBSIZE"},
    {710, "REQUEST_TEXTINDEXPARAMS"},
    {720, "REQUEST_ADDEXPRFILTER"},
    {730, "REQUEST_ADDCALLBACKFILTER"},
    {740, "REQUEST_DROPFILTER"},
    {750, "REQUEST_ACTIVATEFILTER"},
    {760, "REQUEST_DEACTIVATEFILTER"},
    {770, "REQUEST_GETFILTEROPTIMIZELEVEL"},
    {780, "REQUEST_CALLBACKRESPONSE"},
    {790, "REQUEST_CREATESTMT"},
    {800, "REQUEST_PREPARESTMT"},
    {810, "REQUEST_EXECUTESTMT"},
    {820, "REQUEST_FREESTMT"},
    {830, "REQUEST_SAVERESULT"},
    {850, "REQUEST_GETUSERNAMES"},
    {860, "REQUEST_ADDUSER"},
    {870, "REQUEST_MODIFYUSER"},
    {880, "REQUEST_DELETEUSER"},
    {890, "REQUEST_GETUSER"},
    {900, "REQUEST_GETDBNAMES"},
    {901, "REQUEST_GETPROCNAMES"},
    {910, "REQUEST_ADDDB"},
    {911, "REQUEST_ADDPROC"},
    {920, "REQUEST_MODIFYDB"},
    {921, "REQUEST_MODIFYPROC"},
    {930, "REQUEST_DELETEDB"},
    {931, "REQUEST_DELETEPROC"},
    {940, "REQUEST_GETDB"},
    {941, "REQUEST_GETPROC"},
    {950, "REQUEST_GETDBUSERNAMES"},
    {951, "REQUEST_GETPROCUSERNAMES"},
    {960, "REQUEST_ADDDBUSER"},
    {961, "REQUEST_ADDPROCUSER"},
    {970, "REQUEST_MODIFYDBUSER"},
    {971, "REQUEST_MODIFYPROCUSER"},
    {980, "REQUEST_DELETEDBUSER"},
    {981, "REQUEST_DELETEPROCUSER"},
    {990, "REQUEST_GETDBUSER"},
    {991, "REQUEST_GETPROCUSER"},
    {1000, "REQUEST_GETEVENTNAMES"},
    {1010, "REQUEST_ADDEVENT"},
    {1020, "REQUEST_MODIFYEVENT"},
    {1030, "REQUEST_DELETEEVENT"},
    {1040, "REQUEST_GETEVENT"},
    {1050, "REQUEST_MODIFYCONFIG"},
    {1060, "REQUEST_GETCONFIG"},
    {1070, "REQUEST_GETLOGCOUNT"},
    {1080, "REQUEST_GETLOGRECORD"},
    {1090, "REQUEST_GETSERVERNAME"},
    {1100, "REQUEST_GETSERVERDESC"},
    {1110, "REQUEST_STARTSERVER"},
    {1120, "REQUEST_STOPSERVER"},
    {1130, "REQUEST_GETUPTIME"},
    {1140, "REQUEST_GETMEMORYUSAGE"},
    {1150, "REQUEST_GETMAINPORT"},
    {1160, "REQUEST_GETADMINPORT"},
    {1170, "REQUEST_GETMAINADDRESS"},
    {1171, "REQUEST_GETMAINTHREADCACHESIZE"},
    {1180, "REQUEST_GETADMINADDRESS"},
    {1181, "REQUEST_GETADMINTHREADCACHESIZE"},
    {1190, "REQUEST_GETSESSIONS"},
    {1200, "REQUEST_GETCONNECTEDSESSIONS"},
    {1210, "REQUEST_GETSESSIONINFO"},
    {1220, "REQUEST_DISCONNECTSESSION"},
    {1230, "REQUEST_REMOVESESSION"},
    {1240, "REQUEST_GETDATETIME"},
    {1250, "REQUEST_GETUTCDATETIME"},
    {1251, "REQUEST_PROCEDURE"},
    {1270, "REQUEST_READNEXTRECORDBLOCK"},
    {1280, "REQUEST_READPRIORRECORDBLOCK"},
    {1290, "REQUEST_READFIRSTRECORDBLOCK"},
    {1300, "REQUEST_READLASTRECORDBLOCK"},
    {1310, "REQUEST_READABSOLUTERECORDBLOCK"},
    {1320, "REQUEST_READBOOKMARKRECORDBLOCK"},
    {1330, "REQUEST_REFRESHRECORDBLOCK"},
    {1340, "REQUEST_ADDRECORDBLOCK"},
    {1350, "REQUEST_UPDATERECORDBLOCK"},
    {1360, "REQUEST_DELETERECORDBLOCK"},
};

std::string ArgText(TErrorArg arg, const TLastErrorRecord& r) {
  switch (arg) {
    case TErrorArg::Table: return r.TableName;
    case TErrorArg::Database: return r.DatabaseName;
    case TErrorArg::Remote: return r.RemoteName;
    case TErrorArg::User: return r.UserName;
    case TErrorArg::Field: return r.FieldName;
    case TErrorArg::Index: return r.IndexName;
    case TErrorArg::Message: return r.Message;
    case TErrorArg::Procedure: return r.ProcedureName;
    case TErrorArg::Event: return r.EventName;
    case TErrorArg::Line: return std::to_string(r.Line);
    case TErrorArg::Column: return std::to_string(r.Column);
    case TErrorArg::SessionID: return std::to_string(r.SessionID);
    case TErrorArg::OSErrorNumber: return std::to_string(static_cast<uint32_t>(r.OSErrorNumber));
  }
  return {};
}

}  // namespace

size_t ErrorCatalogueSize() { return kCatalogue.size(); }

const TErrorCatalogueEntry& ErrorCatalogueEntry(size_t index) { return kCatalogue.at(index); }

const TErrorCatalogueEntry* FindErrorEntry(uint16_t code) {
  auto it = std::lower_bound(kCatalogue.begin(), kCatalogue.end(), code,
                             [](const TErrorCatalogueEntry& e, uint16_t c) { return e.Code < c; });
  return (it != kCatalogue.end() && it->Code == code) ? &*it : nullptr;
}

std::string GetErrorString(uint16_t code, const TLastErrorRecord& record) {
  const TErrorCatalogueEntry* e = FindErrorEntry(code);
  std::string out;
  if (!e || !e->Message) {
    out = kDefaultErrorMessage;
  } else {
    // Each "%s" or "%u" takes the next argument in catalogue order.
    uint8_t next = 0;
    for (const char* p = e->Message; *p; ++p) {
      if (p[0] == '%' && (p[1] == 's' || p[1] == 'u')) {
        if (next < e->ArgCount) out += ArgText(e->Args[next++], record);
        ++p;
      } else {
        out += *p;
      }
    }
  }
  if (out.size() > kMaxErrorMessageLength) out.resize(kMaxErrorMessageLength);
  return out;
}

std::string TranslateErrorConstant(uint16_t code) {
  const TErrorCatalogueEntry* e = FindErrorEntry(code);
  return e ? e->Constant : "";
}

std::string TranslateRequestConstant(uint16_t code) {
  for (const TRequestName& r : kRequests)
    if (r.Code == code) return r.Name;
  return "";
}

uint16_t MapOSErrorToCode(int os_error) {
  switch (os_error) {
    case ENOENT:
    case ENOTDIR:
      return CORVANE_OSENOENT;
    case EMFILE:
    case ENFILE:
      return CORVANE_OSEMFILE;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EWOULDBLOCK:
    case EROFS:
    case ETXTBSY:
      return CORVANE_OSEACCES;
    case EBADF:
      return CORVANE_OSEBADF;
    case ENOMEM:
      return CORVANE_OSENOMEM;
    case ENODEV:
    case ENXIO:
      return CORVANE_OSENODEV;
    case EXDEV:
      return CORVANE_OSENOTSAM;
    default:
      return CORVANE_OSUNKNOWN;
  }
}

}  // namespace corvane
