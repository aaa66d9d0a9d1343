// The remote administration of TCorvaneSession: each operation checks that
// the session is active and converts texts (UTF-8 here, Windows-1252 in the
// engine), rights sets and day numbers around the engine session's request.
#include <vector>

#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_session.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Texts that go into a request pass through E, and texts that come back pass through U. In UTF-8
// an "é" is the two bytes C3 A9, in Windows-1252 the single byte E9, so a name sent without E
// would reach the engine as a different text.
std::string E(const std::string& text) { return Utf8ToWin1252(text); }
std::string U(const std::string& text) { return Win1252ToUtf8(text); }

// Takes names as the engine gives them and replaces the whole list with their UTF-8 forms, in the
// same order. The two arguments must be different vectors, because list is emptied before names is
// read; the callers here pass the fresh result of a request.
void FillList(std::vector<std::string>& list, const std::vector<std::string>& names) {
  list.clear();
  for (const std::string& n : names) list.push_back(U(n));
}

}  // namespace

// The active check has to stand before FHandle is dereferenced. The administration object is built
// anew for each operation and not kept, so the check is repeated every time and a handle from an
// earlier opening is not reused.
TRemoteAdministration TCorvaneSession::Administration() {
  CheckActive();
  return TRemoteAdministration(*FHandle);
}

// --- Users ---

void TCorvaneSession::GetRemoteUserNames(std::vector<std::string>& List) {
  // FillList clears the list too, but its body runs only once the request has returned. Clearing
  // here as well means that a request that throws leaves an empty list and not the names of an
  // earlier call.
  List.clear();
  FillList(List, Administration().GetRemoteUserNames());
}

void TCorvaneSession::GetRemoteUser(const std::string& UserName, std::string& UserPassword,
                                    std::string& UserDescription, bool& IsAdministrator, uint16_t& MaxConnections) {
  // The two texts arrive in locals in the engine's encoding and are converted only after the
  // request has returned, so an exception leaves the caller's password and description as they
  // were. IsAdministrator and MaxConnections are handed to the request directly and have no such
  // protection.
  std::string password, description;
  Administration().GetRemoteUser(E(UserName), password, description, IsAdministrator, MaxConnections);
  UserPassword = U(password);
  UserDescription = U(description);
}

// The password is converted like the other texts, which matches the conversion back in
// GetRemoteUser. The administrator flag and the connection limit pass through unchanged.
void TCorvaneSession::AddRemoteUser(const std::string& UserName, const std::string& UserPassword,
                                    const std::string& UserDescription, bool IsAdministrator,
                                    uint16_t MaxConnections) {
  Administration().AddRemoteUser(E(UserName), E(UserPassword), E(UserDescription), IsAdministrator, MaxConnections);
}

// Takes the full set of values, with no way to mark one as unchanged. To alter a single value,
// read the others with GetRemoteUser first and pass them back.
void TCorvaneSession::ModifyRemoteUser(const std::string& UserName, const std::string& UserPassword,
                                       const std::string& UserDescription, bool IsAdministrator,
                                       uint16_t MaxConnections) {
  Administration().ModifyRemoteUser(E(UserName), E(UserPassword), E(UserDescription), IsAdministrator,
                                    MaxConnections);
}

// Sends only the name and the new password, so the caller need not know the description, the
// administrator flag or the connection limit as for ModifyRemoteUser.
void TCorvaneSession::ModifyRemoteUserPassword(const std::string& UserName, const std::string& UserPassword) {
  Administration().ModifyRemoteUserPassword(E(UserName), E(UserPassword));
}

void TCorvaneSession::DeleteRemoteUser(const std::string& UserName) { Administration().DeleteRemoteUser(E(UserName)); }

// --- Databases ---

void TCorvaneSession::GetRemoteDatabaseNames(std::vector<std::string>& List) {
  List.clear();
  FillList(List, Administration().GetRemoteDatabaseNames());
}

void TCorvaneSession::GetRemoteDatabase(const std::string& DatabaseName, std::string& DatabaseDescription,
                                        std::string& ServerPath) {
  // As with users, both texts are received in locals, and the caller's strings change only after
  // the request has succeeded.
  std::string description, path;
  Administration().GetRemoteDatabase(E(DatabaseName), description, path);
  DatabaseDescription = U(description);
  ServerPath = U(path);
}

void TCorvaneSession::AddRemoteDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                                        const std::string& ServerPath) {
  Administration().AddRemoteDatabase(E(DatabaseName), E(DatabaseDescription), E(ServerPath));
}

void TCorvaneSession::ModifyRemoteDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                                           const std::string& ServerPath) {
  Administration().ModifyRemoteDatabase(E(DatabaseName), E(DatabaseDescription), E(ServerPath));
}

void TCorvaneSession::DeleteRemoteDatabase(const std::string& DatabaseName) {
  Administration().DeleteRemoteDatabase(E(DatabaseName));
}

void TCorvaneSession::GetRemoteDatabaseUserNames(const std::string& DatabaseName, std::vector<std::string>& List) {
  // The list is emptied before DatabaseName is read for the request, so DatabaseName must not
  // refer to an element of List.
  List.clear();
  FillList(List, Administration().GetRemoteDatabaseUserNames(E(DatabaseName)));
}

void TCorvaneSession::GetRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                            TDatabaseRights& UserRights) {
  // The request fills a 32-bit mask, while the conversion to a rights set takes 16 bits. The cast
  // keeps the low half: 0x00010003 would become 0x0003. UserRights is replaced only after the
  // request returns, so an exception leaves it unchanged.
  uint32_t rights = 0;
  Administration().GetRemoteDatabaseUser(E(DatabaseName), E(AuthorizedUser), rights);
  UserRights = RightsFromEngine(uint16_t(rights));
}

// RightsToEngine is the counterpart of RightsFromEngine in GetRemoteDatabaseUser. A change to how
// one of them maps rights has to be matched in the other, or rights read and written back would
// differ.
void TCorvaneSession::AddRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                            const TDatabaseRights& RightsToAssign) {
  Administration().AddRemoteDatabaseUser(E(DatabaseName), E(AuthorizedUser), RightsToEngine(RightsToAssign));
}

void TCorvaneSession::ModifyRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                               const TDatabaseRights& RightsToAssign) {
  Administration().ModifyRemoteDatabaseUser(E(DatabaseName), E(AuthorizedUser), RightsToEngine(RightsToAssign));
}

void TCorvaneSession::DeleteRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser) {
  Administration().DeleteRemoteDatabaseUser(E(DatabaseName), E(AuthorizedUser));
}

// --- Procedures ---

void TCorvaneSession::GetRemoteProcedureNames(std::vector<std::string>& List) {
  List.clear();
  FillList(List, Administration().GetRemoteProcedureNames());
}

void TCorvaneSession::GetRemoteProcedure(const std::string& ProcedureName, std::string& ProcedureDescription) {
  std::string description;
  Administration().GetRemoteProcedure(E(ProcedureName), description);
  ProcedureDescription = U(description);
}

void TCorvaneSession::AddRemoteProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription) {
  Administration().AddRemoteProcedure(E(ProcedureName), E(ProcedureDescription));
}

void TCorvaneSession::ModifyRemoteProcedure(const std::string& ProcedureName,
                                            const std::string& ProcedureDescription) {
  Administration().ModifyRemoteProcedure(E(ProcedureName), E(ProcedureDescription));
}

void TCorvaneSession::DeleteRemoteProcedure(const std::string& ProcedureName) {
  Administration().DeleteRemoteProcedure(E(ProcedureName));
}

// ProcedureName must not refer to an element of List, for the list is cleared before the name is
// converted.
void TCorvaneSession::GetRemoteProcedureUserNames(const std::string& ProcedureName, std::vector<std::string>& List) {
  List.clear();
  FillList(List, Administration().GetRemoteProcedureUserNames(E(ProcedureName)));
}

void TCorvaneSession::GetRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                             TProcedureRights& UserRights) {
  // The mask is handled as for database users, but procedures have their own rights type and their
  // own pair of conversions, ProcedureRightsFromEngine and ProcedureRightsToEngine. The two pairs
  // must not be mixed.
  uint32_t rights = 0;
  Administration().GetRemoteProcedureUser(E(ProcedureName), E(AuthorizedUser), rights);
  UserRights = ProcedureRightsFromEngine(uint16_t(rights));
}

void TCorvaneSession::AddRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                             const TProcedureRights& RightsToAssign) {
  Administration().AddRemoteProcedureUser(E(ProcedureName), E(AuthorizedUser),
                                          ProcedureRightsToEngine(RightsToAssign));
}

void TCorvaneSession::ModifyRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                                const TProcedureRights& RightsToAssign) {
  Administration().ModifyRemoteProcedureUser(E(ProcedureName), E(AuthorizedUser),
                                             ProcedureRightsToEngine(RightsToAssign));
}

void TCorvaneSession::DeleteRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser) {
  Administration().DeleteRemoteProcedureUser(E(ProcedureName), E(AuthorizedUser));
}

// --- Events ---

void TCorvaneSession::GetRemoteEventNames(std::vector<std::string>& List) {
  List.clear();
  FillList(List, Administration().GetRemoteEventNames());
}

void TCorvaneSession::GetRemoteEvent(const std::string& EventName, TEventSchedule& Event) {
  // Event is input as well as output: the engine-side event starts from the caller's values, so
  // whatever the request does not fill comes back through both conversions. This conversion runs
  // before the active check in Administration(), and Event itself is overwritten only when the
  // request has returned.
  TRemoteEvent event = EventToEngine(Event);
  Administration().GetRemoteEvent(E(EventName), event);
  Event = EventFromEngine(event);
}

void TCorvaneSession::AddRemoteEvent(const std::string& EventName, const TEventSchedule& Event) {
  Administration().AddRemoteEvent(E(EventName), EventToEngine(Event));
}

void TCorvaneSession::ModifyRemoteEvent(const std::string& EventName, const TEventSchedule& Event) {
  Administration().ModifyRemoteEvent(E(EventName), EventToEngine(Event));
}

void TCorvaneSession::DeleteRemoteEvent(const std::string& EventName) {
  Administration().DeleteRemoteEvent(E(EventName));
}

// --- Configuration, log and the server ---

void TCorvaneSession::GetRemoteConfig(TRemoteConfig& Config) {
  // The engine-side configuration starts as a converted copy of Config, so the old address lists
  // are emptied first and are not carried into the request. They stay empty if the request throws,
  // while the other fields then keep their former values.
  Config.AuthorizedAddresses.clear();
  Config.BlockedAddresses.clear();
  TRemoteConfig config = ConfigToEngine(Config);
  Administration().GetRemoteConfig(config);
  Config = ConfigFromEngine(config);
}

// The whole configuration is sent. To change one setting, fetch the current state with
// GetRemoteConfig, edit it and pass it back, or the remaining fields go out with whatever the
// caller's structure holds.
void TCorvaneSession::ModifyRemoteConfig(const TRemoteConfig& Config) {
  Administration().ModifyRemoteConfig(ConfigToEngine(Config));
}

int32_t TCorvaneSession::GetRemoteLogCount() { return Administration().GetRemoteLogCount(); }

// Number is passed on without a range check here, and the record is returned just as the engine
// session delivers it.
TDataLogRecord TCorvaneSession::GetRemoteLogRecord(int32_t Number) {
  return Administration().GetRemoteLogRecord(Number);
}

// Starting the server goes through Administration() like the other operations, so this session
// must already be active before the call.
void TCorvaneSession::StartRemoteServer() { Administration().StartRemoteServer(); }
void TCorvaneSession::StopRemoteServer() { Administration().StopRemoteServer(); }
std::string TCorvaneSession::GetRemoteServerName() { return U(Administration().GetRemoteServerName()); }
std::string TCorvaneSession::GetRemoteServerDescription() {
  return U(Administration().GetRemoteServerDescription());
}
std::string TCorvaneSession::GetRemoteMainAddress() { return U(Administration().GetRemoteMainAddress()); }
std::string TCorvaneSession::GetRemoteAdminAddress() { return U(Administration().GetRemoteAdminAddress()); }
int32_t TCorvaneSession::GetRemoteMainPort() { return Administration().GetRemoteMainPort(); }
int32_t TCorvaneSession::GetRemoteAdminPort() { return Administration().GetRemoteAdminPort(); }
int32_t TCorvaneSession::GetRemoteMainThreadCacheSize() { return Administration().GetRemoteMainThreadCacheSize(); }
int32_t TCorvaneSession::GetRemoteAdminThreadCacheSize() { return Administration().GetRemoteAdminThreadCacheSize(); }
// The date, time and counter values need no conversion and pass straight through. Each getter
// makes its own call, so two values read one after the other can belong to slightly different
// moments.
double TCorvaneSession::GetRemoteDateTime() { return Administration().GetRemoteDateTime(); }
double TCorvaneSession::GetRemoteUTCDateTime() { return Administration().GetRemoteUTCDateTime(); }
int64_t TCorvaneSession::GetRemoteUpTime() { return Administration().GetRemoteUpTime(); }
double TCorvaneSession::GetRemoteMemoryUsage() { return Administration().GetRemoteMemoryUsage(); }
int32_t TCorvaneSession::GetRemoteSessionCount() { return Administration().GetRemoteSessionCount(); }
int32_t TCorvaneSession::GetRemoteConnectedSessionCount() {
  return Administration().GetRemoteConnectedSessionCount();
}

bool TCorvaneSession::GetRemoteSessionInfo(int32_t SessionNum, TRemoteSessionInfo& Info) {
  // Works on a copy, so that Info stays untouched when the request answers false. Only a
  // successful answer is converted and stored; callers must test the result before they use Info.
  TRemoteSessionInfo info = Info;
  if (!Administration().GetRemoteSessionInfo(SessionNum, info)) return false;
  Info = SessionInfoFromEngine(info);
  return true;
}

bool TCorvaneSession::DisconnectRemoteSession(int32_t SessionID) {
  return Administration().DisconnectRemoteSession(SessionID);
}

bool TCorvaneSession::RemoveRemoteSession(int32_t SessionID) { return Administration().RemoveRemoteSession(SessionID); }

void TCorvaneSession::RemoveAllRemoteMemoryTables() { Administration().RemoveAllRemoteMemoryTables(); }

std::string TCorvaneSession::GetRemoteEngineVersion() { return Administration().GetRemoteEngineVersion(); }

// Unlike the operations above, this does not use Administration() and so makes no active check. It
// returns silently unless the engine runs as a server and the session holds an acquired, non-null
// handle. In that case Abort is not written, so the caller must set it beforehand.
void TCorvaneSession::SendProcedureProgress(const std::string& Status, uint16_t PercentDone, bool& Abort) {
  if (GetEngineInstance().EngineType() != etServer || !FAcquiredHandle || FHandle == nullptr) return;
  FHandle->DoProcedureProgress(E(Status), PercentDone, Abort);
}

}  // namespace corvane
