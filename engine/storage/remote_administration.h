// TRemoteAdministration: the administration requests a remote session sends
// to its database server (users, databases and their users' rights,
// procedures and their users, scheduled events, configuration, log, the
// server's state and sessions), remote procedure calls and the removal of
// this computer's in-memory tables on the server.
//
// Each operation is one request cycle of the session (RemoteRequest): its
// code and values, the server's error raised as it carries it, the reply's
// values read at their widths (a value of another width, or one missing,
// raises 15002). On a local session every operation sends nothing and
// returns empty, false or zero. Texts are 8-bit engine text; day numbers are
// the engine's (day of month 1 to 36, day of week 1 to 7 from Sunday).
//
// Threads: the session's; the request cycle holds its request lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/field_definition.h"

namespace corvane {

class TDataSession;

enum TEventRunType : uint8_t { rtOnce, rtHourly, rtDaily, rtWeekly, rtMonthly, rtMinute };
using TEventDays = std::array<bool, 7>;
using TEventMonths = std::array<bool, 12>;

// A scheduled event of the server; LastRun is read only.
struct TRemoteEvent {
  std::string Description;
  TEventRunType RunType = rtOnce;
  double StartDate = 0, EndDate = 0, StartTime = 0, EndTime = 0;
  uint16_t Interval = 0;
  TEventDays Days{};
  uint8_t DayOfMonth = 1;  // 1 to 31, 32 to 36 the first .. last given weekday
  uint8_t DayOfWeek = 1;   // 1 Sunday .. 7 Saturday
  TEventMonths Months{};
  double LastRun = 0;
};

struct TRemoteConfig {
  bool DenyLogins = false;
  uint16_t MaxConnections = 0, ConnectTimeout = 0, DeadSessionInterval = 0, DeadSessionExpires = 0,
           MaxDeadSessions = 0;
  std::string TempDirectory;
  std::vector<std::string> AuthorizedAddresses, BlockedAddresses;
};

struct TRemoteSessionInfo {
  int32_t SessionID = 0;
  double CreatedOn = 0, LastConnectedOn = 0;
  std::string UserName, UserAddress;
  bool Encrypted = false;
  std::string LastUserAddress;
};

enum TLogCategory : uint8_t { lcInformation, lcWarning, lcError };
enum TLogEventType : uint8_t {
  leNone, leServerStart, leServerStop, leConnect, leReconnect, leDisconnect, leLogin, leLogout,
  leDeadSession, leNoSession, leAddressBlock, leMaxConnect, leInvalidLogin, leLoginDenied,
  leConfiguration, leScheduledEvent, leEncryptionMismatch, leVersionMismatch
};

// The server's 416-byte log record, read field by field at its offsets.
inline constexpr size_t kDataLogRecordSize = 416;
struct TDataLogRecord {
  double DateTime = 0;
  TLogCategory Category = lcInformation;
  TLogEventType EventType = leNone;
  std::string Text;            // at most 255 characters
  int64_t ServerVersion = 0;   // version x 10,000
  int64_t ClientVersion = 0;
  std::string ClientAddress;   // at most 60
  bool ClientEncrypted = false;
  std::string ClientUser;      // at most 30
  uint16_t ClientRequest = 0;
  std::string ClientRequestName;  // at most 30
  uint32_t ClientThread = 0;
  uint32_t ClientSession = 0;
};
// Short texts longer than their room are cut to it.
TDataLogRecord ReadDataLogRecord(const uint8_t* image);
void WriteDataLogRecord(const TDataLogRecord& record, uint8_t* image);

// Parameters of a remote procedure: definitions with their offsets into
// Record (DataSize + 1 bytes each: null flag, then data), and the BLOB
// contents. A BLOB parameter's bytes hold its flag, its 4-byte length and,
// at kBlobParamReference, the index of its content in Blobs.
struct TProcedureParams {
  std::vector<TFieldDefinition> Definitions;
  std::vector<uint8_t> Record;
  std::vector<std::string> Blobs;
};
inline constexpr uint16_t kMaxProcedureParams = 1024;

class TRemoteAdministration {
 public:
  explicit TRemoteAdministration(TDataSession& Session) : FSession(Session) {}

  // --- Users ---
  std::vector<std::string> GetRemoteUserNames();
  void GetRemoteUser(const std::string& UserName, std::string& UserPassword, std::string& UserDescription,
                     bool& IsAdministrator, uint16_t& MaxConnections);
  void AddRemoteUser(const std::string& UserName, const std::string& UserPassword,
                     const std::string& UserDescription, bool IsAdministrator, uint16_t MaxConnections);
  void ModifyRemoteUser(const std::string& UserName, const std::string& UserPassword,
                        const std::string& UserDescription, bool IsAdministrator, uint16_t MaxConnections);
  void ModifyRemoteUserPassword(const std::string& UserName, const std::string& UserPassword);
  void DeleteRemoteUser(const std::string& UserName);

  // --- Databases and their users ---
  std::vector<std::string> GetRemoteDatabaseNames();
  void GetRemoteDatabase(const std::string& DatabaseName, std::string& DatabaseDescription,
                         std::string& ServerPath);
  void AddRemoteDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                         const std::string& ServerPath);
  void ModifyRemoteDatabase(const std::string& DatabaseName, const std::string& DatabaseDescription,
                            const std::string& ServerPath);
  void DeleteRemoteDatabase(const std::string& DatabaseName);
  std::vector<std::string> GetRemoteDatabaseUserNames(const std::string& DatabaseName);
  // Rights as the bit set of TDataRight.
  void GetRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                             uint32_t& UserRights);
  void AddRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                             uint32_t RightsToAssign);
  void ModifyRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser,
                                uint32_t RightsToAssign);
  void DeleteRemoteDatabaseUser(const std::string& DatabaseName, const std::string& AuthorizedUser);

  // --- Procedures and their users ---
  std::vector<std::string> GetRemoteProcedureNames();
  void GetRemoteProcedure(const std::string& ProcedureName, std::string& ProcedureDescription);
  void AddRemoteProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription);
  void ModifyRemoteProcedure(const std::string& ProcedureName, const std::string& ProcedureDescription);
  void DeleteRemoteProcedure(const std::string& ProcedureName);
  std::vector<std::string> GetRemoteProcedureUserNames(const std::string& ProcedureName);
  void GetRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                              uint32_t& UserRights);
  void AddRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                              uint32_t RightsToAssign);
  void ModifyRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser,
                                 uint32_t RightsToAssign);
  void DeleteRemoteProcedureUser(const std::string& ProcedureName, const std::string& AuthorizedUser);

  // --- Scheduled events ---
  std::vector<std::string> GetRemoteEventNames();
  // Event is left as it was on a local session.
  void GetRemoteEvent(const std::string& EventName, TRemoteEvent& Event);
  void AddRemoteEvent(const std::string& EventName, const TRemoteEvent& Event);
  void ModifyRemoteEvent(const std::string& EventName, const TRemoteEvent& Event);
  void DeleteRemoteEvent(const std::string& EventName);

  // --- Configuration and log ---
  // The lists are emptied before they are filled.
  void GetRemoteConfig(TRemoteConfig& Config);
  void ModifyRemoteConfig(const TRemoteConfig& Config);
  int32_t GetRemoteLogCount();
  // All zero on a local session.
  TDataLogRecord GetRemoteLogRecord(int32_t Number);

  // --- The server ---
  void StartRemoteServer();
  void StopRemoteServer();
  std::string GetRemoteServerName();
  std::string GetRemoteServerDescription();
  std::string GetRemoteMainAddress();
  std::string GetRemoteAdminAddress();
  int32_t GetRemoteMainPort();
  int32_t GetRemoteAdminPort();
  int32_t GetRemoteMainThreadCacheSize();
  int32_t GetRemoteAdminThreadCacheSize();
  double GetRemoteDateTime();
  double GetRemoteUTCDateTime();
  int64_t GetRemoteUpTime();
  double GetRemoteMemoryUsage();
  int32_t GetRemoteSessionCount();
  int32_t GetRemoteConnectedSessionCount();
  // False, Info unchanged, when the server has no such session.
  bool GetRemoteSessionInfo(int32_t SessionNum, TRemoteSessionInfo& Info);
  bool DisconnectRemoteSession(int32_t SessionID);
  bool RemoveRemoteSession(int32_t SessionID);
  // Only servers of 4.20 and later are asked.
  void RemoveAllRemoteMemoryTables();
  // "4.44 Build 3": built from the connect reply, nothing is sent; empty
  // on a local session.
  std::string GetRemoteEngineVersion();

  // --- Procedures ---
  // Sends the name and the in-parameters; Out gets the server's parameters
  // (none when the server returns none). A reply with more than 1,024
  // parameters, a value of another width than its DataSize + 1, or BLOB
  // content longer than its stated length or the rest of the reply raises
  // 15002 and leaves Out empty.
  // REQUIRES: In.Record holds every parameter's bytes.
  void CallRemoteProcedure(const std::string& ProcedureName, const TProcedureParams& In, TProcedureParams& Out);

 private:
  std::vector<std::string> Request(uint16_t Code, const std::vector<std::string>& Values = {});
  bool Remote() const;

  TDataSession& FSession;
};

}  // namespace corvane
