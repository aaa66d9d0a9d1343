/*
 * Passes server settings and administration calls on to the engine instance, keeping no state of
 * its own. Settings are read and written on the instance itself, while administration calls go
 * through Server(), which checks that the engine is on before it hands out the server object.
 * Texts pass through E on the way in and U on the way out; output texts are mostly collected in
 * local variables, so the caller receives them already converted. Since settings are refused while
 * the engine is on, they have to be set first, then the engine activated, then the listeners
 * started.
 */
#include "engine/dataset/corvane_server_forwarders.h"

#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Direction caller to engine. Names used as lookup keys must pass through here too, or a name with
// a non-ASCII letter would not match the engine's bytes.
std::string E(const std::string& text) { return Utf8ToWin1252(text); }
// Direction engine to caller, the counterpart of E.
std::string U(const std::string& text) { return Win1252ToUtf8(text); }

// The engine object's server part, once the engine is known to be on.
TEngineServer& Server() {
  TCorvaneEngineInstance& instance = GetEngineInstance();
  // Has to come before Server() below: it raises when the engine is off, so no caller gets hold of
  // the server object in that state.
  instance.CheckActive();
  return instance.Server();
}

// Converts a list in place. It must run exactly once per list: a second pass would take the UTF-8
// bytes for Windows-1252 again, turning the two bytes of an "é" into two separate characters.
void ToUtf8(std::vector<std::string>& list) {
  for (std::string& t : list) t = U(t);
}

// Changes one field, picked by a member pointer, by writing back a full settings record. T is
// deduced from both arguments, so the type named in a setting macro must be exactly the field's
// type or the call does not compile.
template <class T>
void ChangeServerSetting(T TServerSettings::*member, const T& value) {
  // Works on a copy, so the engine's own record stays as it was if SetServerSettings refuses the
  // change.
  TServerSettings settings = GetEngineInstance().ServerSettings();
  settings.*member = value;
  // Goes to the instance directly and not through Server(), whose check would demand an engine
  // that is on, the very state in which settings may not change.
  GetEngineInstance().SetServerSettings(settings);
}

// No activity check here, so the getters also answer while the engine is off.
const TServerSettings& Settings() { return GetEngineInstance().ServerSettings(); }

}  // namespace

// --- Server settings ---

#define CORVANE_TEXT_SETTING(Name)                                                                 \
  std::string TCorvaneServerForwarders::Name() const { return U(Settings().Name); }                \
  void TCorvaneServerForwarders::Set##Name(const std::string& value) {                             \
    ChangeServerSetting(&TServerSettings::Name, E(value));                                         \
  }
// As the text macro, but without conversion. Name serves both as the method name and as the field
// name in TServerSettings, so the two must stay identical: ServerMainPort yields ServerMainPort()
// and SetServerMainPort(int32_t), both working on the field ServerMainPort.
#define CORVANE_VALUE_SETTING(Name, Type)                                                          \
  Type TCorvaneServerForwarders::Name() const { return Settings().Name; }                          \
  void TCorvaneServerForwarders::Set##Name(Type value) { ChangeServerSetting(&TServerSettings::Name, value); }

// A new setting needs a line here, a like-named field in TServerSettings and the getter and setter
// declarations in the header. The lines take no semicolon because they expand to complete function
// definitions.
CORVANE_TEXT_SETTING(ServerName)
CORVANE_TEXT_SETTING(ServerDescription)
CORVANE_TEXT_SETTING(ServerMainAddress)
CORVANE_VALUE_SETTING(ServerMainPort, int32_t)
CORVANE_VALUE_SETTING(ServerMainThreadCacheSize, int32_t)
CORVANE_TEXT_SETTING(ServerAdminAddress)
CORVANE_VALUE_SETTING(ServerAdminPort, int32_t)
CORVANE_VALUE_SETTING(ServerAdminThreadCacheSize, int32_t)
CORVANE_VALUE_SETTING(ServerEncryptedOnly, bool)
CORVANE_TEXT_SETTING(ServerEncryptionPassword)
CORVANE_TEXT_SETTING(ServerConfigFileName)
CORVANE_TEXT_SETTING(ServerConfigPassword)

#undef CORVANE_TEXT_SETTING
#undef CORVANE_VALUE_SETTING

// --- Users ---

void TCorvaneServerForwarders::GetServerUserNames(std::vector<std::string>& List) {
  // The engine fills the caller's list itself; the conversion afterwards covers the whole list,
  // not just entries added by this call.
  Server().GetServerUserNames(List);
  ToUtf8(List);
}

// The two texts travel through local strings that start empty, so the engine does not see the
// caller's old contents, and an exception leaves the caller's strings unchanged. IsAdministrator
// and MaxConnections need no conversion and are passed by reference straight to the engine.
void TCorvaneServerForwarders::GetServerUser(const std::string& UserName, std::string& UserPassword,
                                             std::string& UserDescription, bool& IsAdministrator,
                                             uint16_t& MaxConnections) {
  std::string password, description;
  Server().GetServerUser(E(UserName), password, description, IsAdministrator, MaxConnections);
  UserPassword = U(password);
  UserDescription = U(description);
}

void TCorvaneServerForwarders::AddServerUser(const std::string& UserName, const std::string& UserPassword,
                                             const std::string& UserDescription, bool IsAdministrator,
                                             uint16_t MaxConnections) {
  // Server() is evaluated before the arguments, a C++17 guarantee, so an engine that is off raises
  // before any text is converted.
  Server().AddServerUser(E(UserName), E(UserPassword), E(UserDescription), IsAdministrator, MaxConnections);
}

void TCorvaneServerForwarders::ModifyServerUser(const std::string& UserName, const std::string& UserPassword,
                                                const std::string& UserDescription, bool IsAdministrator,
                                                uint16_t MaxConnections) {
  Server().ModifyServerUser(E(UserName), E(UserPassword), E(UserDescription), IsAdministrator, MaxConnections);
}

void TCorvaneServerForwarders::ModifyServerUserPassword(const std::string& UserName,
                                                        const std::string& UserPassword) {
  // Changes the password without needing the description, rights or connection limit that
  // ModifyServerUser takes.
  Server().ModifyServerUserPassword(E(UserName), E(UserPassword));
}

void TCorvaneServerForwarders::DeleteServerUser(const std::string& UserName) {
  Server().DeleteServerUser(E(UserName));
}

// --- Databases ---

void TCorvaneServerForwarders::GetServerDatabaseNames(std::vector<std::string>& List) {
  Server().GetServerDatabaseNames(List);
  ToUtf8(List);
}

void TCorvaneServerForwarders::GetServerDatabase(const std::string& DatabaseName, std::string& DatabaseDescription,
                                                 std::string& ServerPath) {
  std::string description, path;
  // Same buffering as in GetServerUser: both outputs are assigned after the engine call has
  // returned, so an exception leaves them as they were.
  Server().GetServerDatabase(E(DatabaseName), description, path);
  DatabaseDescription = U(description);
  ServerPath = U(path);
}

void TCorvaneServerForwarders::AddServerDatabase(const std::string& DatabaseName,
                                                 const std::string& DatabaseDescription,
                                                 const std::string& ServerPath) {
  Server().AddServerDatabase(E(DatabaseName), E(DatabaseDescription), E(ServerPath));
}

void TCorvaneServerForwarders::ModifyServerDatabase(const std::string& DatabaseName,
                                                    const std::string& DatabaseDescription,
                                                    const std::string& ServerPath) {
  Server().ModifyServerDatabase(E(DatabaseName), E(DatabaseDescription), E(ServerPath));
}

void TCorvaneServerForwarders::DeleteServerDatabase(const std::string& DatabaseName) {
  Server().DeleteServerDatabase(E(DatabaseName));
}

void TCorvaneServerForwarders::GetServerDatabaseUserNames(const std::string& DatabaseName,
                                                          std::vector<std::string>& List) {
  // The database name is converted on the way in and the user names on the way out, hence both
  // helpers in one method.
  Server().GetServerDatabaseUserNames(E(DatabaseName), List);
  ToUtf8(List);
}

void TCorvaneServerForwarders::GetServerDatabaseUser(const std::string& DatabaseName,
                                                     const std::string& AuthorizedUser, TDatabaseRights& UserRights) {
  // The engine reports rights as a 16-bit word. Starting from 0 means that UserRights is built
  // from this call alone and never merged with what the caller passed in.
  uint16_t rights = 0;
  Server().GetServerDatabaseUser(E(DatabaseName), E(AuthorizedUser), rights);
  UserRights = RightsFromEngine(rights);
}

void TCorvaneServerForwarders::AddServerDatabaseUser(const std::string& DatabaseName,
                                                     const std::string& AuthorizedUser,
                                                     const TDatabaseRights& RightsToAssign) {
  // The set is packed into the engine's word here; GetServerDatabaseUser unpacks it with
  // RightsFromEngine, so the two conversions must stay inverse to each other.
  Server().AddServerDatabaseUser(E(DatabaseName), E(AuthorizedUser), RightsToEngine(RightsToAssign));
}

void TCorvaneServerForwarders::ModifyServerDatabaseUser(const std::string& DatabaseName,
                                                        const std::string& AuthorizedUser,
                                                        const TDatabaseRights& RightsToAssign) {
  Server().ModifyServerDatabaseUser(E(DatabaseName), E(AuthorizedUser), RightsToEngine(RightsToAssign));
}

void TCorvaneServerForwarders::DeleteServerDatabaseUser(const std::string& DatabaseName,
                                                        const std::string& AuthorizedUser) {
  Server().DeleteServerDatabaseUser(E(DatabaseName), E(AuthorizedUser));
}

// --- Procedures ---

void TCorvaneServerForwarders::GetServerProcedureNames(std::vector<std::string>& List) {
  Server().GetServerProcedureNames(List);
  ToUtf8(List);
}

void TCorvaneServerForwarders::GetServerProcedure(const std::string& ProcedureName,
                                                  std::string& ProcedureDescription) {
  std::string description;
  // The description starts empty and replaces the caller's text once the call has succeeded.
  Server().GetServerProcedure(E(ProcedureName), description);
  ProcedureDescription = U(description);
}

void TCorvaneServerForwarders::AddServerProcedure(const std::string& ProcedureName,
                                                  const std::string& ProcedureDescription) {
  Server().AddServerProcedure(E(ProcedureName), E(ProcedureDescription));
}

void TCorvaneServerForwarders::ModifyServerProcedure(const std::string& ProcedureName,
                                                     const std::string& ProcedureDescription) {
  Server().ModifyServerProcedure(E(ProcedureName), E(ProcedureDescription));
}

void TCorvaneServerForwarders::DeleteServerProcedure(const std::string& ProcedureName) {
  Server().DeleteServerProcedure(E(ProcedureName));
}

void TCorvaneServerForwarders::GetServerProcedureUserNames(const std::string& ProcedureName,
                                                           std::vector<std::string>& List) {
  Server().GetServerProcedureUserNames(E(ProcedureName), List);
  ToUtf8(List);
}

void TCorvaneServerForwarders::GetServerProcedureUser(const std::string& ProcedureName,
                                                      const std::string& AuthorizedUser,
                                                      TProcedureRights& UserRights) {
  // Procedure rights use their own pair of conversions. The word has the same C++ type as the one
  // for database rights, so the compiler would not notice if the two pairs were mixed up.
  uint16_t rights = 0;
  Server().GetServerProcedureUser(E(ProcedureName), E(AuthorizedUser), rights);
  UserRights = ProcedureRightsFromEngine(rights);
}

void TCorvaneServerForwarders::AddServerProcedureUser(const std::string& ProcedureName,
                                                      const std::string& AuthorizedUser,
                                                      const TProcedureRights& RightsToAssign) {
  // The counterpart of the unpacking in GetServerProcedureUser; ModifyServerProcedureUser packs
  // the set in the same way.
  Server().AddServerProcedureUser(E(ProcedureName), E(AuthorizedUser), ProcedureRightsToEngine(RightsToAssign));
}

void TCorvaneServerForwarders::ModifyServerProcedureUser(const std::string& ProcedureName,
                                                         const std::string& AuthorizedUser,
                                                         const TProcedureRights& RightsToAssign) {
  Server().ModifyServerProcedureUser(E(ProcedureName), E(AuthorizedUser), ProcedureRightsToEngine(RightsToAssign));
}

void TCorvaneServerForwarders::DeleteServerProcedureUser(const std::string& ProcedureName,
                                                         const std::string& AuthorizedUser) {
  Server().DeleteServerProcedureUser(E(ProcedureName), E(AuthorizedUser));
}

// --- Events ---

void TCorvaneServerForwarders::GetServerEventNames(std::vector<std::string>& List) {
  Server().GetServerEventNames(List);
  ToUtf8(List);
}

void TCorvaneServerForwarders::GetServerEvent(const std::string& EventName, TEventSchedule& Event) {
  // Fetched in a statement of its own so that the activity check runs before the conversion below.
  TEngineServer& server = Server();
  // Event is input as well as output: its present values go to the engine form and back, so a
  // field the engine leaves alone keeps the caller's value. Both conversions are needed, since a
  // one-way trip would leave the day numbers shifted.
  TRemoteEvent event = EventToEngine(Event);
  // The description is the exception: it starts empty, so an old text of the caller cannot pass
  // for the event's own.
  event.Description.clear();
  server.GetServerEvent(E(EventName), event);
  Event = EventFromEngine(event);
}

void TCorvaneServerForwarders::AddServerEvent(const std::string& EventName, const TEventSchedule& Event) {
  Server().AddServerEvent(E(EventName), EventToEngine(Event));
}

void TCorvaneServerForwarders::ModifyServerEvent(const std::string& EventName, const TEventSchedule& Event) {
  Server().ModifyServerEvent(E(EventName), EventToEngine(Event));
}

void TCorvaneServerForwarders::DeleteServerEvent(const std::string& EventName) {
  Server().DeleteServerEvent(E(EventName));
}

// --- Configuration, log, listeners and sessions ---

void TCorvaneServerForwarders::GetServerConfig(TRemoteConfig& Config) {
  // Same order as in GetServerEvent: check first, then convert.
  TEngineServer& server = Server();
  TRemoteConfig config = ConfigToEngine(Config);
  // The other members enter with the caller's values, but this output text must start empty.
  // Config is assigned after the engine call, so an exception leaves it unchanged.
  config.TempDirectory.clear();
  server.GetServerConfig(config);
  Config = ConfigFromEngine(config);
}

void TCorvaneServerForwarders::ModifyServerConfig(const TRemoteConfig& Config) {
  Server().ModifyServerConfig(ConfigToEngine(Config));
}

// Even the plain counts and readings from here on go through Server() and therefore raise, rather
// than return 0, when the engine is off.
int32_t TCorvaneServerForwarders::GetServerLogCount() { return Server().GetServerLogCount(); }
TDataLogRecord TCorvaneServerForwarders::GetServerLogRecord(int32_t Number) {
  return Server().GetServerLogRecord(Number);
}
// The administration and the main listener are started and stopped independently. Both need the
// engine on, so addresses and ports must have been set before activation.
void TCorvaneServerForwarders::StartAdminServer() { Server().StartAdminServer(); }
void TCorvaneServerForwarders::StopAdminServer() { Server().StopAdminServer(); }
void TCorvaneServerForwarders::StartMainServer() { Server().StartMainServer(); }
void TCorvaneServerForwarders::StopMainServer() { Server().StopMainServer(); }
double TCorvaneServerForwarders::GetServerUTCDateTime() { return Server().GetServerUTCDateTime(); }
int64_t TCorvaneServerForwarders::GetServerUpTime() { return Server().GetServerUpTime(); }
double TCorvaneServerForwarders::GetServerMemoryUsage() { return Server().GetServerMemoryUsage(); }
int32_t TCorvaneServerForwarders::GetServerSessionCount() { return Server().GetServerSessionCount(); }
int32_t TCorvaneServerForwarders::GetServerConnectedSessionCount() {
  return Server().GetServerConnectedSessionCount();
}

bool TCorvaneServerForwarders::GetServerSessionInfo(int32_t SessionNum, TRemoteSessionInfo& Info) {
  // The engine works on a copy. When it answers false, the copy is dropped and Info keeps the
  // caller's values; on success the converted record replaces Info as a whole.
  TRemoteSessionInfo info = Info;
  if (!Server().GetServerSessionInfo(SessionNum, info)) return false;
  Info = SessionInfoFromEngine(info);
  return true;
}

bool TCorvaneServerForwarders::DisconnectServerSession(int32_t SessionID) {
  // The engine's answer is passed back unchanged, so the caller has to look at it: false is not
  // turned into an exception here.
  return Server().DisconnectServerSession(SessionID);
}

bool TCorvaneServerForwarders::RemoveServerSession(int32_t SessionID) {
  return Server().RemoveServerSession(SessionID);
}

}  // namespace corvane
