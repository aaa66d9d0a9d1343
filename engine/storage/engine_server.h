// TEngineServer: the server part of the engine object, which a server-type
// engine would run (listeners, users, databases, procedures, events,
// configuration and log). No database server is built in this system: the
// engine's own TClientEngineServer clears a given list, leaves the other
// outputs as they are, answers 0, false or an empty record, and starts and
// stops nothing. The server log is the application's: its count and
// records come from the log handlers when they are installed.
//
// TServerSettings are the engine instance's server settings, handed to the
// engine object when it is switched on.
//
// Texts are 8-bit engine text; rights are words, day numbers the engine's
// (from 1). Threads: used by the thread that uses the engine instance.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/remote_administration.h"

namespace corvane {

struct TServerSettings {
  std::string ServerName = "CVSRVR";
  std::string ServerDescription = "Corvane Database Server";
  std::string ServerMainAddress;
  int32_t ServerMainPort = 12005;
  int32_t ServerMainThreadCacheSize = 10;
  std::string ServerAdminAddress;
  int32_t ServerAdminPort = 12006;
  int32_t ServerAdminThreadCacheSize = 1;
  bool ServerEncryptedOnly = false;
  // The engine's built-in default password, kept as a setting.
  std::string ServerEncryptionPassword = "vuzizavezud";
  std::string ServerConfigFileName = DefaultConfigFileName();
  std::string ServerConfigPassword = "vuzizavezud";
  bool operator==(const TServerSettings&) const = default;

  // "cvsrvr" with the extension ".scf".
  static std::string DefaultConfigFileName();
};

class TEngineServer {
 public:
  virtual ~TEngineServer() = default;

  virtual void GetServerUserNames(std::vector<std::string>& List) = 0;
  virtual void GetServerUser(const std::string& UserName, std::string& UserPassword, std::string& UserDescription,
                             bool& IsAdministrator, uint16_t& MaxConnections) = 0;
  virtual void AddServerUser(const std::string& UserName, const std::string& UserPassword,
                             const std::string& UserDescription, bool IsAdministrator, uint16_t MaxConnections) = 0;
  virtual void ModifyServerUser(const std::string& UserName, const std::string& UserPassword,
                                const std::string& UserDescription, bool IsAdministrator,
                                uint16_t MaxConnections) = 0;
  virtual void ModifyServerUserPassword(const std::string& UserName, const std::string& UserPassword) = 0;
  virtual void DeleteServerUser(const std::string& UserName) = 0;
  virtual void GetServerDatabaseNames(std::vector<std::string>& List) = 0;
  virtual void GetServerDatabase(const std::string& DatabaseName, std::string& DatabaseDescription,
                                 std::string& ServerPath) = 0;
  virtual void AddServerDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                                 const std::string& ServerPath) = 0;
  virtual void ModifyServerDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                                    const std::string& ServerPath) = 0;
  virtual void DeleteServerDatabase(const std::string& DatabaseName) = 0;
  virtual void GetServerDatabaseUserNames(const std::string& DatabaseName, std::vector<std::string>& List) = 0;
  virtual void GetServerDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                     uint16_t& UserRights) = 0;
  virtual void AddServerDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                     uint16_t RightsToAssign) = 0;
  virtual void ModifyServerDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                        uint16_t RightsToAssign) = 0;
  virtual void DeleteServerDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser) = 0;
  virtual void GetServerProcedureNames(std::vector<std::string>& List) = 0;
  virtual void GetServerProcedure(const std::string& ProcedureName, std::string& ProcedureDescription) = 0;
  virtual void AddServerProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription) = 0;
  virtual void ModifyServerProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription) = 0;
  virtual void DeleteServerProcedure(const std::string& ProcedureName) = 0;
  virtual void GetServerProcedureUserNames(const std::string& ProcedureName, std::vector<std::string>& List) = 0;
  virtual void GetServerProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                      uint16_t& UserRights) = 0;
  virtual void AddServerProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                      uint16_t RightsToAssign) = 0;
  virtual void ModifyServerProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                         uint16_t RightsToAssign) = 0;
  virtual void DeleteServerProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser) = 0;
  virtual void GetServerEventNames(std::vector<std::string>& List) = 0;
  virtual void GetServerEvent(const std::string& EventName, TRemoteEvent& Event) = 0;
  virtual void AddServerEvent(const std::string& EventName, const TRemoteEvent& Event) = 0;
  virtual void ModifyServerEvent(const std::string& EventName, const TRemoteEvent& Event) = 0;
  virtual void DeleteServerEvent(const std::string& EventName) = 0;
  virtual void GetServerConfig(TRemoteConfig& Config) = 0;
  virtual void ModifyServerConfig(const TRemoteConfig& Config) = 0;
  virtual int32_t GetServerLogCount() = 0;
  virtual TDataLogRecord GetServerLogRecord(int32_t Number) = 0;
  virtual void StartAdminServer() = 0;
  virtual void StopAdminServer() = 0;
  virtual void StartMainServer() = 0;
  virtual void StopMainServer() = 0;
  virtual double GetServerUTCDateTime() = 0;
  virtual int64_t GetServerUpTime() = 0;
  virtual double GetServerMemoryUsage() = 0;
  virtual int32_t GetServerSessionCount() = 0;
  virtual int32_t GetServerConnectedSessionCount() = 0;
  virtual bool GetServerSessionInfo(int32_t SessionNum, TRemoteSessionInfo& Info) = 0;
  virtual bool DisconnectServerSession(int32_t SessionID) = 0;
  virtual bool RemoveServerSession(int32_t SessionID) = 0;

  // The application's server log (the engine's log events route here).
  std::function<int32_t()> OnServerLogCount;
  std::function<TDataLogRecord(int32_t Number)> OnServerLogRecord;
};

// The server part of a client engine: nothing runs, everything is empty.
class TClientEngineServer : public TEngineServer {
 public:
  void GetServerUserNames(std::vector<std::string>& List) override { List.clear(); }
  void GetServerUser(const std::string&, std::string&, std::string&, bool&, uint16_t&) override {}
  void AddServerUser(const std::string&, const std::string&, const std::string&, bool, uint16_t) override {}
  void ModifyServerUser(const std::string&, const std::string&, const std::string&, bool, uint16_t) override {}
  void ModifyServerUserPassword(const std::string&, const std::string&) override {}
  void DeleteServerUser(const std::string&) override {}
  void GetServerDatabaseNames(std::vector<std::string>& List) override { List.clear(); }
  void GetServerDatabase(const std::string&, std::string&, std::string&) override {}
  void AddServerDatabase(const std::string&, const std::string&, const std::string&) override {}
  void ModifyServerDatabase(const std::string&, const std::string&, const std::string&) override {}
  void DeleteServerDatabase(const std::string&) override {}
  void GetServerDatabaseUserNames(const std::string&, std::vector<std::string>& List) override { List.clear(); }
  void GetServerDatabaseUser(const std::string&, const std::string&, uint16_t&) override {}
  void AddServerDatabaseUser(const std::string&, const std::string&, uint16_t) override {}
  void ModifyServerDatabaseUser(const std::string&, const std::string&, uint16_t) override {}
  void DeleteServerDatabaseUser(const std::string&, const std::string&) override {}
  void GetServerProcedureNames(std::vector<std::string>& List) override { List.clear(); }
  void GetServerProcedure(const std::string&, std::string&) override {}
  void AddServerProcedure(const std::string&, const std::string&) override {}
  void ModifyServerProcedure(const std::string&, const std::string&) override {}
  void DeleteServerProcedure(const std::string&) override {}
  void GetServerProcedureUserNames(const std::string&, std::vector<std::string>& List) override { List.clear(); }
  void GetServerProcedureUser(const std::string&, const std::string&, uint16_t&) override {}
  void AddServerProcedureUser(const std::string&, const std::string&, uint16_t) override {}
  void ModifyServerProcedureUser(const std::string&, const std::string&, uint16_t) override {}
  void DeleteServerProcedureUser(const std::string&, const std::string&) override {}
  void GetServerEventNames(std::vector<std::string>& List) override { List.clear(); }
  void GetServerEvent(const std::string&, TRemoteEvent&) override {}
  void AddServerEvent(const std::string&, const TRemoteEvent&) override {}
  void ModifyServerEvent(const std::string&, const TRemoteEvent&) override {}
  void DeleteServerEvent(const std::string&) override {}
  void GetServerConfig(TRemoteConfig& Config) override {
    Config.AuthorizedAddresses.clear();
    Config.BlockedAddresses.clear();
  }
  void ModifyServerConfig(const TRemoteConfig&) override {}
  int32_t GetServerLogCount() override { return OnServerLogCount ? OnServerLogCount() : 0; }
  TDataLogRecord GetServerLogRecord(int32_t Number) override {
    return OnServerLogRecord ? OnServerLogRecord(Number) : TDataLogRecord{};
  }
  void StartAdminServer() override {}
  void StopAdminServer() override {}
  void StartMainServer() override {}
  void StopMainServer() override {}
  double GetServerUTCDateTime() override { return 0; }
  int64_t GetServerUpTime() override { return 0; }
  double GetServerMemoryUsage() override { return 0; }
  int32_t GetServerSessionCount() override { return 0; }
  int32_t GetServerConnectedSessionCount() override { return 0; }
  bool GetServerSessionInfo(int32_t, TRemoteSessionInfo&) override { return false; }
  bool DisconnectServerSession(int32_t) override { return false; }
  bool RemoveServerSession(int32_t) override { return false; }
};

}  // namespace corvane
