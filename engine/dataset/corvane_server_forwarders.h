// TCorvaneServerForwarders: the server settings and server administration
// operations of the engine component, forwarded to the engine instance and
// its engine object's server part (engine_server.h).
//
// Every operation first requires the engine to be on ("Cannot perform this
// operation when the engine is not active"), converts texts (UTF-8 here,
// Windows-1252 in the engine), rights sets to words and back, and event day
// numbers one up and back; output texts start empty. A server setting
// changed while the engine is on raises "Cannot perform this operation when
// the engine is active". This system's engine is a client engine: the
// results are the empty ones of TClientEngineServer.
//
// Threads: the thread that uses the engine component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dataset/field_types.h"
#include "engine/dataset/remote_admin_types.h"
#include "engine/storage/engine_server.h"

namespace corvane {

class TCorvaneServerForwarders {
 public:
  // --- Server settings ---
  std::string ServerName() const;
  void SetServerName(const std::string& value);
  std::string ServerDescription() const;
  void SetServerDescription(const std::string& value);
  std::string ServerMainAddress() const;
  void SetServerMainAddress(const std::string& value);
  int32_t ServerMainPort() const;
  void SetServerMainPort(int32_t value);
  int32_t ServerMainThreadCacheSize() const;
  void SetServerMainThreadCacheSize(int32_t value);
  std::string ServerAdminAddress() const;
  void SetServerAdminAddress(const std::string& value);
  int32_t ServerAdminPort() const;
  void SetServerAdminPort(int32_t value);
  int32_t ServerAdminThreadCacheSize() const;
  void SetServerAdminThreadCacheSize(int32_t value);
  bool ServerEncryptedOnly() const;
  void SetServerEncryptedOnly(bool value);
  std::string ServerEncryptionPassword() const;
  void SetServerEncryptionPassword(const std::string& value);
  std::string ServerConfigFileName() const;
  void SetServerConfigFileName(const std::string& value);
  std::string ServerConfigPassword() const;
  void SetServerConfigPassword(const std::string& value);

  // --- Administration ---
  void GetServerUserNames(std::vector<std::string>& List);
  void GetServerUser(const std::string& UserName, std::string& UserPassword, std::string& UserDescription,
                     bool& IsAdministrator, uint16_t& MaxConnections);
  void AddServerUser(const std::string& UserName, const std::string& UserPassword,
                     const std::string& UserDescription, bool IsAdministrator, uint16_t MaxConnections);
  void ModifyServerUser(const std::string& UserName, const std::string& UserPassword,
                        const std::string& UserDescription, bool IsAdministrator, uint16_t MaxConnections);
  void ModifyServerUserPassword(const std::string& UserName, const std::string& UserPassword);
  void DeleteServerUser(const std::string& UserName);
  void GetServerDatabaseNames(std::vector<std::string>& List);
  void GetServerDatabase(const std::string& DatabaseName, std::string& DatabaseDescription, std::string& ServerPath);
  void AddServerDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                         const std::string& ServerPath);
  void ModifyServerDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                            const std::string& ServerPath);
  void DeleteServerDatabase(const std::string& DatabaseName);
  void GetServerDatabaseUserNames(const std::string& DatabaseName, std::vector<std::string>& List);
  void GetServerDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                             TDatabaseRights& UserRights);
  void AddServerDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                             const TDatabaseRights& RightsToAssign);
  void ModifyServerDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                const TDatabaseRights& RightsToAssign);
  void DeleteServerDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser);
  void GetServerProcedureNames(std::vector<std::string>& List);
  void GetServerProcedure(const std::string& ProcedureName, std::string& ProcedureDescription);
  void AddServerProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription);
  void ModifyServerProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription);
  void DeleteServerProcedure(const std::string& ProcedureName);
  void GetServerProcedureUserNames(const std::string& ProcedureName, std::vector<std::string>& List);
  void GetServerProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                              TProcedureRights& UserRights);
  void AddServerProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                              const TProcedureRights& RightsToAssign);
  void ModifyServerProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                 const TProcedureRights& RightsToAssign);
  void DeleteServerProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser);
  void GetServerEventNames(std::vector<std::string>& List);
  void GetServerEvent(const std::string& EventName, TEventSchedule& Event);
  void AddServerEvent(const std::string& EventName, const TEventSchedule& Event);
  void ModifyServerEvent(const std::string& EventName, const TEventSchedule& Event);
  void DeleteServerEvent(const std::string& EventName);
  void GetServerConfig(TRemoteConfig& Config);
  void ModifyServerConfig(const TRemoteConfig& Config);
  int32_t GetServerLogCount();
  TDataLogRecord GetServerLogRecord(int32_t Number);
  void StartAdminServer();
  void StopAdminServer();
  void StartMainServer();
  void StopMainServer();
  double GetServerUTCDateTime();
  int64_t GetServerUpTime();
  double GetServerMemoryUsage();
  int32_t GetServerSessionCount();
  int32_t GetServerConnectedSessionCount();
  // The texts are filled only when the session exists.
  bool GetServerSessionInfo(int32_t SessionNum, TRemoteSessionInfo& Info);
  bool DisconnectServerSession(int32_t SessionID);
  bool RemoveServerSession(int32_t SessionID);
};

}  // namespace corvane
