/*
 * Turns each administration call into one request to the server, made of a code and a list of
 * packed values, and reads the reply back field by field. Calls on a session that is not remote
 * send nothing and give an empty, zero or false result or leave the caller's variables alone.
 * Values carry no names, so the order in which they are packed and read is the protocol. Two
 * features depend on the server's version. Log records use a fixed byte image, and procedure calls
 * pack and rebuild a whole parameter record with its blobs.
 */
#include "engine/storage/remote_administration.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/os_system.h"
#include "engine/storage/remote_values.h"

namespace corvane {
namespace {

// Servers from these versions know a user's maximum connections, the
// removal of a computer's in-memory tables.
constexpr int64_t kMaxConnectionsVersion = 40900;
// Versions are whole numbers with four decimal digits, so 42000 is 4.20 and 40900 is 4.09.
constexpr int64_t kMemoryTablesVersion = 42000;
// The password change of a user has a code but no name in the catalogue.
constexpr uint16_t kModifyUserPasswordRequest = 840;

// One byte of 0 or 1 per flag, in array order: seven days give 7 bytes, twelve months 12. The
// string holds zero bytes, so its length counts and not a terminator.
template <size_t N>
std::string FlagsValue(const std::array<bool, N>& flags) {
  std::string value(N, '\0');
  for (size_t i = 0; i < N; ++i) value[i] = flags[i] ? 1 : 0;
  return value;
}

// The values of an event in the order the server takes them. GetRemoteEvent reads the same order
// after the name, so a change here needs the same change there. LastRun is left out: it is read
// from the server but never sent.
std::vector<std::string> EventValues(const std::string& name, const TRemoteEvent& e) {
  return {name,
          e.Description,
          ByteValue(e.RunType),
          DoubleValue(e.StartDate),
          DoubleValue(e.EndDate),
          DoubleValue(e.StartTime),
          DoubleValue(e.EndTime),
          Int16Value(e.Interval),
          FlagsValue(e.Days),
          ByteValue(e.DayOfMonth),
          ByteValue(e.DayOfWeek),
          FlagsValue(e.Months)};
}

// Shared by adding and modifying a user. A server before 40900 gets four values and never learns
// of max_connections; a newer one gets it as the fifth.
std::vector<std::string> UserValues(const std::string& name, const std::string& password,
                                    const std::string& description, bool administrator, uint16_t max_connections,
                                    int64_t version) {
  std::vector<std::string> values = {name, password, description, FlagValue(administrator)};
  if (version >= kMaxConnectionsVersion) values.push_back(Int16Value(max_connections));
  return values;
}

// A short text of at most room characters at image + offset.
std::string ShortText(const uint8_t* image, size_t offset, size_t room) {
  // The limit passed is the offset just past the text's area, which is room + 1 bytes long. For
  // Text that is 10 + 255 + 1 = 266, where ServerVersion begins.
  return GetShortText(image, offset, offset + room + 1);
}

namespace log_offsets {
// The fields follow one another without padding, so a change to one width moves all the later
// offsets. ClientUser at 344 with room for 30 characters ends at 375, where ClientRequest starts.
constexpr size_t DateTime = 0, Category = 8, EventType = 9, Text = 10, ServerVersion = 266, ClientVersion = 274,
                 ClientAddress = 282, ClientEncrypted = 343, ClientUser = 344, ClientRequest = 375,
                 ClientRequestName = 377, ClientThread = 408, ClientSession = 412;
}  // namespace log_offsets

}  // namespace

// The image must hold kDataLogRecordSize bytes, as no length is passed to check against. Numbers
// are little-endian and may lie at odd offsets, so they go through the byte helpers and not
// through a cast pointer.
TDataLogRecord ReadDataLogRecord(const uint8_t* image) {
  namespace o = log_offsets;
  TDataLogRecord r;
  const int64_t bits = GetLEInt64(image + o::DateTime);
  // The date is a floating-point value kept as its 64 raw bits; copying them avoids a numeric
  // conversion and the aliasing rules.
  std::memcpy(&r.DateTime, &bits, sizeof r.DateTime);
  r.Category = TLogCategory(image[o::Category]);
  r.EventType = TLogEventType(image[o::EventType]);
  r.Text = ShortText(image, o::Text, 255);
  r.ServerVersion = GetLEInt64(image + o::ServerVersion);
  r.ClientVersion = GetLEInt64(image + o::ClientVersion);
  r.ClientAddress = ShortText(image, o::ClientAddress, 60);
  r.ClientEncrypted = image[o::ClientEncrypted] != 0;
  r.ClientUser = ShortText(image, o::ClientUser, 30);
  r.ClientRequest = GetLE16(image + o::ClientRequest);
  r.ClientRequestName = ShortText(image, o::ClientRequestName, 30);
  r.ClientThread = GetLE32(image + o::ClientThread);
  r.ClientSession = GetLE32(image + o::ClientSession);
  return r;
}

// The inverse of ReadDataLogRecord, with the same offsets and text widths; keep the two in step.
void WriteDataLogRecord(const TDataLogRecord& r, uint8_t* image) {
  namespace o = log_offsets;
  // Clearing first gives the unused tail of each text area a fixed content instead of whatever the
  // buffer held.
  std::memset(image, 0, kDataLogRecordSize);
  int64_t bits = 0;
  std::memcpy(&bits, &r.DateTime, sizeof bits);
  PutLEInt64(image + o::DateTime, bits);
  image[o::Category] = r.Category;
  image[o::EventType] = r.EventType;
  PutShortText(image + o::Text, r.Text, 255);
  PutLEInt64(image + o::ServerVersion, r.ServerVersion);
  PutLEInt64(image + o::ClientVersion, r.ClientVersion);
  PutShortText(image + o::ClientAddress, r.ClientAddress, 60);
  image[o::ClientEncrypted] = r.ClientEncrypted ? 1 : 0;
  PutShortText(image + o::ClientUser, r.ClientUser, 30);
  PutLE16(image + o::ClientRequest, r.ClientRequest);
  PutShortText(image + o::ClientRequestName, r.ClientRequestName, 30);
  PutLE32(image + o::ClientThread, r.ClientThread);
  PutLE32(image + o::ClientSession, r.ClientSession);
}

bool TRemoteAdministration::Remote() const { return FSession.IsRemote(); }

// The single way out for calls made of a plain value list. It does not test Remote() itself, so
// each caller does that first.
std::vector<std::string> TRemoteAdministration::Request(uint16_t Code, const std::vector<std::string>& Values) {
  return FSession.RemoteRequest(Code, Values);
}

// --- Users ---

std::vector<std::string> TRemoteAdministration::GetRemoteUserNames() {
  if (!Remote()) return {};
  return TRemoteReply(Request(REQUEST_GETUSERNAMES)).Names();
}

// The outputs are assigned as the reply is read, so an error part of the way leaves the earlier
// ones changed. On a session that is not remote all four keep their values.
void TRemoteAdministration::GetRemoteUser(const std::string& UserName, std::string& UserPassword,
                                          std::string& UserDescription, bool& IsAdministrator,
                                          uint16_t& MaxConnections) {
  if (!Remote()) return;
  TRemoteReply reply(Request(REQUEST_GETUSER, {UserName}));
  UserPassword = reply.Text();
  UserDescription = reply.Text();
  IsAdministrator = reply.Flag();
  // An older server does not send this value, so reading it would run past the reply; 100 is given
  // instead.
  MaxConnections = FSession.RemoteEngineVersion() >= kMaxConnectionsVersion ? reply.Int16() : 100;
}

// The limit is dropped without notice for a server before 40900, see UserValues.
void TRemoteAdministration::AddRemoteUser(const std::string& UserName, const std::string& UserPassword,
                                          const std::string& UserDescription, bool IsAdministrator,
                                          uint16_t MaxConnections) {
  if (!Remote()) return;
  Request(REQUEST_ADDUSER, UserValues(UserName, UserPassword, UserDescription, IsAdministrator, MaxConnections,
                                      FSession.RemoteEngineVersion()));
}

void TRemoteAdministration::ModifyRemoteUser(const std::string& UserName, const std::string& UserPassword,
                                             const std::string& UserDescription, bool IsAdministrator,
                                             uint16_t MaxConnections) {
  if (!Remote()) return;
  Request(REQUEST_MODIFYUSER, UserValues(UserName, UserPassword, UserDescription, IsAdministrator,
                                         MaxConnections, FSession.RemoteEngineVersion()));
}

// Changes the password alone, so the caller need not know the description, the administrator flag
// or the connection limit that ModifyRemoteUser would overwrite.
void TRemoteAdministration::ModifyRemoteUserPassword(const std::string& UserName, const std::string& UserPassword) {
  if (!Remote()) return;
  Request(kModifyUserPasswordRequest, {UserName, UserPassword});
}

void TRemoteAdministration::DeleteRemoteUser(const std::string& UserName) {
  if (Remote()) Request(REQUEST_DELETEUSER, {UserName});
}

// --- Databases ---

std::vector<std::string> TRemoteAdministration::GetRemoteDatabaseNames() {
  if (!Remote()) return {};
  return TRemoteReply(Request(REQUEST_GETDBNAMES)).Names();
}

// The reply holds only the description and the path, in that order; the name is not repeated in
// it.
void TRemoteAdministration::GetRemoteDatabase(const std::string& DatabaseName, std::string& DatabaseDescription,
                                              std::string& ServerPath) {
  if (!Remote()) return;
  TRemoteReply reply(Request(REQUEST_GETDB, {DatabaseName}));
  DatabaseDescription = reply.Text();
  ServerPath = reply.Text();
}

void TRemoteAdministration::AddRemoteDatabase(const std::string& DatabaseName,
                                              const std::string& DatabaseDescription,
                                              const std::string& ServerPath) {
  if (Remote()) Request(REQUEST_ADDDB, {DatabaseName, DatabaseDescription, ServerPath});
}

// Both description and path are sent each time, so to change one of them pass the present value of
// the other, as read by GetRemoteDatabase.
void TRemoteAdministration::ModifyRemoteDatabase(const std::string& DatabaseName,
                                                 const std::string& DatabaseDescription,
                                                 const std::string& ServerPath) {
  if (Remote()) Request(REQUEST_MODIFYDB, {DatabaseName, DatabaseDescription, ServerPath});
}

void TRemoteAdministration::DeleteRemoteDatabase(const std::string& DatabaseName) {
  if (Remote()) Request(REQUEST_DELETEDB, {DatabaseName});
}

std::vector<std::string> TRemoteAdministration::GetRemoteDatabaseUserNames(const std::string& DatabaseName) {
  if (!Remote()) return {};
  return TRemoteReply(Request(REQUEST_GETDBUSERNAMES, {DatabaseName})).Names();
}

// UserRights is left as it was when the session is not remote, so set it before the call if that
// can happen.
void TRemoteAdministration::GetRemoteDatabaseUser(const std::string& DatabaseName,
                                                  const std::string& AuthorizedUser, uint32_t& UserRights) {
  if (!Remote()) return;
  UserRights = TRemoteReply(Request(REQUEST_GETDBUSER, {DatabaseName, AuthorizedUser})).Int32();
}

void TRemoteAdministration::AddRemoteDatabaseUser(const std::string& DatabaseName,
                                                  const std::string& AuthorizedUser, uint32_t RightsToAssign) {
  if (Remote()) Request(REQUEST_ADDDBUSER, {DatabaseName, AuthorizedUser, Int32Value(RightsToAssign)});
}

// Sends the complete set of rights as one 32-bit value, not a difference. To add one right,
// combine it with what GetRemoteDatabaseUser reads.
void TRemoteAdministration::ModifyRemoteDatabaseUser(const std::string& DatabaseName,
                                                     const std::string& AuthorizedUser, uint32_t RightsToAssign) {
  if (Remote()) Request(REQUEST_MODIFYDBUSER, {DatabaseName, AuthorizedUser, Int32Value(RightsToAssign)});
}

void TRemoteAdministration::DeleteRemoteDatabaseUser(const std::string& DatabaseName,
                                                     const std::string& AuthorizedUser) {
  if (Remote()) Request(REQUEST_DELETEDBUSER, {DatabaseName, AuthorizedUser});
}

// --- Procedures ---

std::vector<std::string> TRemoteAdministration::GetRemoteProcedureNames() {
  if (!Remote()) return {};
  return TRemoteReply(Request(REQUEST_GETPROCNAMES)).Names();
}

void TRemoteAdministration::GetRemoteProcedure(const std::string& ProcedureName, std::string& ProcedureDescription) {
  if (!Remote()) return;
  // The description is the only value of the reply, so the reader object can be a temporary.
  ProcedureDescription = TRemoteReply(Request(REQUEST_GETPROC, {ProcedureName})).Text();
}

void TRemoteAdministration::AddRemoteProcedure(const std::string& ProcedureName,
                                               const std::string& ProcedureDescription) {
  if (Remote()) Request(REQUEST_ADDPROC, {ProcedureName, ProcedureDescription});
}

void TRemoteAdministration::ModifyRemoteProcedure(const std::string& ProcedureName,
                                                  const std::string& ProcedureDescription) {
  if (Remote()) Request(REQUEST_MODIFYPROC, {ProcedureName, ProcedureDescription});
}

void TRemoteAdministration::DeleteRemoteProcedure(const std::string& ProcedureName) {
  if (Remote()) Request(REQUEST_DELETEPROC, {ProcedureName});
}

std::vector<std::string> TRemoteAdministration::GetRemoteProcedureUserNames(const std::string& ProcedureName) {
  if (!Remote()) return {};
  return TRemoteReply(Request(REQUEST_GETPROCUSERNAMES, {ProcedureName})).Names();
}

// As with databases, the rights come back as one 32-bit value and stay untouched without a remote
// session.
void TRemoteAdministration::GetRemoteProcedureUser(const std::string& ProcedureName,
                                                   const std::string& AuthorizedUser, uint32_t& UserRights) {
  if (!Remote()) return;
  UserRights = TRemoteReply(Request(REQUEST_GETPROCUSER, {ProcedureName, AuthorizedUser})).Int32();
}

void TRemoteAdministration::AddRemoteProcedureUser(const std::string& ProcedureName,
                                                   const std::string& AuthorizedUser, uint32_t RightsToAssign) {
  if (Remote()) Request(REQUEST_ADDPROCUSER, {ProcedureName, AuthorizedUser, Int32Value(RightsToAssign)});
}

void TRemoteAdministration::ModifyRemoteProcedureUser(const std::string& ProcedureName,
                                                      const std::string& AuthorizedUser, uint32_t RightsToAssign) {
  if (Remote()) Request(REQUEST_MODIFYPROCUSER, {ProcedureName, AuthorizedUser, Int32Value(RightsToAssign)});
}

void TRemoteAdministration::DeleteRemoteProcedureUser(const std::string& ProcedureName,
                                                      const std::string& AuthorizedUser) {
  if (Remote()) Request(REQUEST_DELETEPROCUSER, {ProcedureName, AuthorizedUser});
}

// --- Events ---

std::vector<std::string> TRemoteAdministration::GetRemoteEventNames() {
  if (!Remote()) return {};
  return TRemoteReply(Request(REQUEST_GETEVENTNAMES)).Names();
}

void TRemoteAdministration::GetRemoteEvent(const std::string& EventName, TRemoteEvent& Event) {
  if (!Remote()) return;
  TRemoteReply reply(Request(REQUEST_GETEVENT, {EventName}));
  // Filled as a local and moved out at the end, so an error while reading leaves the caller's
  // event whole.
  TRemoteEvent e;
  e.Description = reply.Text();
  e.RunType = TEventRunType(reply.Byte());
  e.StartDate = reply.Double();
  e.EndDate = reply.Double();
  e.StartTime = reply.Double();
  e.EndTime = reply.Double();
  e.Interval = reply.Int16();
  // The template argument is the number of flags and must match the array that FlagsValue packs,
  // otherwise the fields after it shift.
  e.Days = reply.Flags<7>();
  e.DayOfMonth = reply.Byte();
  e.DayOfWeek = reply.Byte();
  e.Months = reply.Flags<12>();
  // Comes last in the reply and has no counterpart in EventValues.
  e.LastRun = reply.Double();
  Event = std::move(e);
}

void TRemoteAdministration::AddRemoteEvent(const std::string& EventName, const TRemoteEvent& Event) {
  if (Remote()) Request(REQUEST_ADDEVENT, EventValues(EventName, Event));
}

// Replaces all the settings of the event, so start from what GetRemoteEvent gave. A changed
// LastRun has no effect, as it is not sent.
void TRemoteAdministration::ModifyRemoteEvent(const std::string& EventName, const TRemoteEvent& Event) {
  if (Remote()) Request(REQUEST_MODIFYEVENT, EventValues(EventName, Event));
}

void TRemoteAdministration::DeleteRemoteEvent(const std::string& EventName) {
  if (Remote()) Request(REQUEST_DELETEEVENT, {EventName});
}

// --- Configuration and log ---

void TRemoteAdministration::GetRemoteConfig(TRemoteConfig& Config) {
  // The lists are emptied before the remote test, so a local session leaves them empty but keeps
  // the other settings. After a failed request the lists are empty as well.
  Config.AuthorizedAddresses.clear();
  Config.BlockedAddresses.clear();
  if (!Remote()) return;
  TRemoteReply reply(Request(REQUEST_GETCONFIG));
  TRemoteConfig c;
  c.DenyLogins = reply.Flag();
  c.MaxConnections = reply.Int16();
  c.ConnectTimeout = reply.Int16();
  c.DeadSessionInterval = reply.Int16();
  c.DeadSessionExpires = reply.Int16();
  c.MaxDeadSessions = reply.Int16();
  c.TempDirectory = reply.Text();
  // The two lists have the same form and nothing in the reply names them; only this order tells
  // authorised addresses from blocked ones.
  c.AuthorizedAddresses = reply.Names();
  c.BlockedAddresses = reply.Names();
  Config = std::move(c);
}

// Sends the whole configuration, so begin with one read by GetRemoteConfig to keep the settings
// that should not change.
void TRemoteAdministration::ModifyRemoteConfig(const TRemoteConfig& c) {
  if (!Remote()) return;
  std::vector<std::string> values = {FlagValue(c.DenyLogins),          Int16Value(c.MaxConnections),
                                     Int16Value(c.ConnectTimeout),     Int16Value(c.DeadSessionInterval),
                                     Int16Value(c.DeadSessionExpires), Int16Value(c.MaxDeadSessions),
                                     c.TempDirectory};
  // The lists have no fixed length, so they come after the seven single values, in the order
  // GetRemoteConfig reads them.
  AppendNames(values, c.AuthorizedAddresses);
  AppendNames(values, c.BlockedAddresses);
  Request(REQUEST_MODIFYCONFIG, values);
}

// The answer is 0 both for an empty log and for a session that is not remote.
int32_t TRemoteAdministration::GetRemoteLogCount() {
  if (!Remote()) return 0;
  return int32_t(TRemoteReply(Request(REQUEST_GETLOGCOUNT)).Int32());
}

TDataLogRecord TRemoteAdministration::GetRemoteLogRecord(int32_t Number) {
  if (!Remote()) return {};
  TRemoteReply reply(Request(REQUEST_GETLOGRECORD, {Int32Value(uint32_t(Number))}));
  // The image is taken as one block of kDataLogRecordSize bytes, which meets the size
  // ReadDataLogRecord relies on. The record copies its texts, so it outlives the reply.
  return ReadDataLogRecord(reinterpret_cast<const uint8_t*>(reply.Fixed(kDataLogRecordSize).data()));
}

// --- The server ---

void TRemoteAdministration::StartRemoteServer() {
  if (Remote()) Request(REQUEST_STARTSERVER);
}

void TRemoteAdministration::StopRemoteServer() {
  if (Remote()) Request(REQUEST_STOPSERVER);
}

// Defines a reader without arguments: it sends the code, takes one value from the reply with the
// named TRemoteReply method and converts it to Type. A session that is not remote gives Type{}, an
// empty string or 0, which a caller cannot tell from the same answer of a server.
#define CORVANE_REMOTE_READER(Name, Type, Code, Read) \
  Type TRemoteAdministration::Name() {                \
    if (!Remote()) return Type{};                     \
    return Type(TRemoteReply(Request(Code)).Read());  \
  }

// In each line the last argument must fit the width the server sends for that code, and Type must
// be able to hold it.
CORVANE_REMOTE_READER(GetRemoteServerName, std::string, REQUEST_GETSERVERNAME, Text)
CORVANE_REMOTE_READER(GetRemoteServerDescription, std::string, REQUEST_GETSERVERDESC, Text)
CORVANE_REMOTE_READER(GetRemoteMainAddress, std::string, REQUEST_GETMAINADDRESS, Text)
CORVANE_REMOTE_READER(GetRemoteAdminAddress, std::string, REQUEST_GETADMINADDRESS, Text)
CORVANE_REMOTE_READER(GetRemoteMainPort, int32_t, REQUEST_GETMAINPORT, Int32)
CORVANE_REMOTE_READER(GetRemoteAdminPort, int32_t, REQUEST_GETADMINPORT, Int32)
CORVANE_REMOTE_READER(GetRemoteMainThreadCacheSize, int32_t, REQUEST_GETMAINTHREADCACHESIZE, Int32)
CORVANE_REMOTE_READER(GetRemoteAdminThreadCacheSize, int32_t, REQUEST_GETADMINTHREADCACHESIZE, Int32)
CORVANE_REMOTE_READER(GetRemoteDateTime, double, REQUEST_GETDATETIME, Double)
CORVANE_REMOTE_READER(GetRemoteUTCDateTime, double, REQUEST_GETUTCDATETIME, Double)
CORVANE_REMOTE_READER(GetRemoteUpTime, int64_t, REQUEST_GETUPTIME, Int64)
CORVANE_REMOTE_READER(GetRemoteMemoryUsage, double, REQUEST_GETMEMORYUSAGE, Double)
CORVANE_REMOTE_READER(GetRemoteSessionCount, int32_t, REQUEST_GETSESSIONS, Int32)
CORVANE_REMOTE_READER(GetRemoteConnectedSessionCount, int32_t, REQUEST_GETCONNECTEDSESSIONS, Int32)

#undef CORVANE_REMOTE_READER

bool TRemoteAdministration::GetRemoteSessionInfo(int32_t SessionNum, TRemoteSessionInfo& Info) {
  if (!Remote()) return false;
  TRemoteReply reply(Request(REQUEST_GETSESSIONINFO, {Int32Value(uint32_t(SessionNum))}));
  // The reply opens with a flag, and the fields are read only when it is set. When it is not, Info
  // keeps its old content and the caller gets false.
  if (!reply.Flag()) return false;
  TRemoteSessionInfo info;
  info.SessionID = int32_t(reply.Int32());
  info.CreatedOn = reply.Double();
  info.LastConnectedOn = reply.Double();
  info.UserName = reply.Text();
  info.UserAddress = reply.Text();
  info.Encrypted = reply.Flag();
  info.LastUserAddress = reply.Text();
  Info = std::move(info);
  return true;
}

// Takes the SessionID found in TRemoteSessionInfo, not the SessionNum by which
// GetRemoteSessionInfo looks a session up. The result is the server's own flag; false also stands
// for a session that is not remote.
bool TRemoteAdministration::DisconnectRemoteSession(int32_t SessionID) {
  if (!Remote()) return false;
  return TRemoteReply(Request(REQUEST_DISCONNECTSESSION, {Int32Value(uint32_t(SessionID))})).Flag();
}

bool TRemoteAdministration::RemoveRemoteSession(int32_t SessionID) {
  if (!Remote()) return false;
  return TRemoteReply(Request(REQUEST_REMOVESESSION, {Int32Value(uint32_t(SessionID))})).Flag();
}

void TRemoteAdministration::RemoveAllRemoteMemoryTables() {
  // Does nothing, without an error, on a server before 42000. The value sent is this computer's
  // name, so the request concerns its tables only.
  if (Remote() && FSession.RemoteEngineVersion() >= kMemoryTablesVersion)
    Request(REQUEST_DELALLMEMTABLES, {GetComputerNameText()});
}

std::string TRemoteAdministration::GetRemoteEngineVersion() {
  if (!Remote()) return "";
  const int64_t version = FSession.RemoteEngineVersion();
  std::string text = std::to_string(version / 10000);
  // Adding 10000 keeps the leading zeros, and substr drops the added 1. For 40900 the remainder
  // 900 becomes 10900, then "0900", and without its trailing zeros "09", giving "4.09". For 42000
  // it is "2000", then "2", giving "4.2".
  std::string decimals = std::to_string(version % 10000 + 10000).substr(1);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) text += "." + decimals;
  while (text.size() < 4) text += '0';
  // The padding before this turns "4.2" into "4.20", so 42000 with build 3 reads "4.20 Build 3".
  return text + " Build " + std::to_string(FSession.RemoteEngineBuildNumber());
}

// --- Remote procedures ---

void TRemoteAdministration::CallRemoteProcedure(const std::string& ProcedureName, const TProcedureParams& In,
                                                TProcedureParams& Out) {
  // Cleared before anything can fail, so after an error Out is empty and not left from an earlier
  // call. In and Out must be different objects, as this would wipe the input.
  Out = {};
  if (!Remote()) return;
  // Tested before the count is narrowed to 16 bits and before anything is sent.
  if (In.Definitions.size() > kMaxProcedureParams) RaiseError(CORVANE_COMPRESS);
  // The lambda packs the request itself because parameters are definitions, a record and blobs,
  // not a list of values. The name goes first, the parameters after it.
  TRemoteReply reply(FSession.RemoteRequest(REQUEST_PROCEDURE, [&](TRemoteClient& client) {
    client.PackString(ProcedureName);
    FSession.PackParameters(uint16_t(In.Definitions.size()), In.Definitions.data(), In.Record.data(), In.Blobs);
  }));
  const uint16_t count = reply.Int16();
  // The count comes from the reply, so it is checked before the definitions are allocated.
  if (count > kMaxProcedureParams) RaiseError(CORVANE_UNCOMPRESS);
  TProcedureParams result;
  result.Definitions.resize(count);
  size_t size = 0;
  // All definitions come before the first value, so this pass lays out the record and the next one
  // fills it. Each field takes a flag byte and its DataSize: sizes 4, blob and 2 get offsets 0, 5
  // and 14 in a record of 17 bytes.
  for (TFieldDefinition& d : result.Definitions) {
    ReadFieldDefinition(reinterpret_cast<const uint8_t*>(reply.Fixed(kFieldDefinitionSize).data()), d,
                        TFieldImageKind::fiRemote);
    // Set before the offsets are added up and the values read, as both use it: a blob's slot is 1
    // flag byte and 8 bytes for its length and reference.
    if (d.DataType == dtBlob) d.DataSize = 8;
    // Tested before the cast, since a larger offset would wrap and place the field over an earlier
    // one.
    if (size > UINT16_MAX) RaiseError(CORVANE_UNCOMPRESS);
    d.Offset = uint16_t(size);
    size += size_t(d.DataSize) + 1;
  }
  result.Record.assign(size, 0);
  for (const TFieldDefinition& d : result.Definitions) {
    // The flag byte travels with the value, so other fields are copied into their slot unchanged.
    const std::string& value = reply.Fixed(size_t(d.DataSize) + 1);
    uint8_t* at = result.Record.data() + d.Offset;
    if (d.DataType != dtBlob) {
      std::memcpy(at, value.data(), value.size());
      continue;
    }
    // The length follows the flag byte, and the blob's content comes straight after its slot in
    // the reply. It is read whatever the flag says, so that the next field starts at the right
    // place.
    const uint32_t length = GetLE32(reinterpret_cast<const uint8_t*>(value.data()) + 1);
    result.Blobs.push_back(reply.Fixed(length));
    at[0] = uint8_t(value[0]);
    PutLE32(at + 1, length);
    // The reference is the blob's index in result.Blobs, 0 for the first one, whatever its field
    // position. It is stored after the push, hence the minus 1.
    PutLE32(at + kBlobParamReference, uint32_t(result.Blobs.size() - 1));
  }
  Out = std::move(result);
}

}  // namespace corvane
