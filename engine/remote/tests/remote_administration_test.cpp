// Administration requests and remote procedure calls of a remote session:
// each operation's code and values against the frame the peer reads, and the
// scripted reply turned into the operation's result.
#include "engine/storage/remote_administration.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/os_system.h"
#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

// A set of flags travels as one value with a byte per flag, so the seven days make a single 7-byte
// value and the twelve months a single 12-byte one.
TBytes Flags(std::initializer_list<uint8_t> flags) { return TBytes(flags); }

// What an operation gave, written out so that one column of the table can
// hold every kind of result.
using TRun = std::function<std::string(TRemoteAdministration&)>;

// One row drives two tests: against the peer, Run must give Result, and on a local session it must
// give LocalResult or only zeros. Sent and Reply hold bare bytes without length prefixes, since
// RequestValues strips them from the request and the test adds them to the reply. Name becomes
// part of the test's name, so it has to be unique and made of letters and digits.
struct TAdminCase {
  const char* Name;
  int64_t Version;
  TRun Run;
  uint16_t Code;
  std::vector<TBytes> Sent;
  std::vector<TBytes> Reply;
  std::string Result;
  // On a local session: this result when set, else zeros and empty texts.
  const char* LocalResult = nullptr;
};

// The comma goes in front of a text only when something has been written already, so an empty list
// gives an empty string and anna with bruno gives "anna,bruno".
std::string Join(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ",") + t;
  return out;
}

// The values differ from one another so that two swapped fields would show in the frame. This
// event must stay in step with kEventSent, which spells out the same fields as bytes.
TRemoteEvent SampleEvent() {
  TRemoteEvent e;
  e.Description = "Pulizia";
  e.RunType = rtWeekly;
  e.StartDate = 45000;
  e.EndDate = 45100;
  e.StartTime = 0.25;
  e.EndTime = 0.75;
  e.Interval = 15;
  // Only index 3 is set, which is the fourth byte of the flags in kEventSent.
  e.Days = {false, false, false, true, false, false, false};
  e.DayOfMonth = 36;
  e.DayOfWeek = 4;
  // First and last month, so that a list cut short or shifted by one would be noticed.
  e.Months[0] = e.Months[11] = true;
  return e;
}

// The event's name comes first and its eleven fields follow in a fixed order. Width is part of the
// check: the run type and the two day numbers take one byte, the interval two (15, 0), dates and
// times eight each. LastRun is not among the values sent.
const std::vector<TBytes> kEventSent = {Bytes("Notturno"), Bytes("Pulizia"), {3},        Double(45000),
                                        Double(45100),     Double(0.25),     Double(0.75), LE16(15),
                                        Flags({0, 0, 0, 1, 0, 0, 0}),        {36},         {4},
                                        Flags({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})};

// A reply leaves out the name, which the caller already knows, and ends with the last run, a value
// that only the server supplies. Deriving it from kEventSent keeps both directions on one field
// order.
std::vector<TBytes> EventReply() {
  std::vector<TBytes> reply(kEventSent.begin() + 1, kEventSent.end());
  reply.push_back(Double(45050.5));
  return reply;
}

// Rows give name, server version, call, request code, sent values, reply values, result and, where
// needed, the local result. The procedure operations use the code of the matching database
// operation plus one, for example 910 and 911 for adding, 990 and 991 for reading a user's rights.
std::vector<TAdminCase> AdminCases() {
  return {
      {"GetRemoteUserNames", 44400, [](TRemoteAdministration& a) { return Join(a.GetRemoteUserNames()); }, 850, {},
       {LE32(2), Bytes("anna"), Bytes("bruno")}, "anna,bruno"},
      {"GetRemoteUser", 44400,
       [](TRemoteAdministration& a) {
         // The outputs start at empty, false and 0, so each part of "pw|Tecnico|1|7" has to come
         // from the reply; on a local session the same start values leave only bars and zeros.
         std::string password, description;
         bool admin = false;
         uint16_t max = 0;
         a.GetRemoteUser("anna", password, description, admin, max);
         return password + "|" + description + "|" + std::to_string(admin) + "|" + std::to_string(max);
       },
       890, {Bytes("anna")}, {Bytes("pw"), Bytes("Tecnico"), {1}, LE16(7)}, "pw|Tecnico|1|7"},
      {"GetRemoteUserFrom408", 40800,
       [](TRemoteAdministration& a) {
         // At version 40800 the reply has three values and no connection limit. The expected 100
         // is in neither the reply nor the start values, so the client has to fill it in.
         std::string password, description;
         bool admin = false;
         uint16_t max = 0;
         a.GetRemoteUser("anna", password, description, admin, max);
         return password + "|" + description + "|" + std::to_string(admin) + "|" + std::to_string(max);
       },
       890, {Bytes("anna")}, {Bytes("pw"), Bytes("Tecnico"), {0}}, "pw|Tecnico|0|100"},
      {"AddRemoteUser", 44400,
       [](TRemoteAdministration& a) {
         // At 44400 the limit of 5 travels as a fifth value of two bytes, after the one-byte
         // administrator flag.
         a.AddRemoteUser("anna", "pw", "Tecnico", true, 5);
         return std::string();
       },
       860, {Bytes("anna"), Bytes("pw"), Bytes("Tecnico"), {1}, LE16(5)}, {}, ""},
      {"AddRemoteUserTo408", 40800,
       [](TRemoteAdministration& a) {
         // The same call at 40800 must drop the limit: the 5 is passed in, yet only four values
         // are expected in the frame.
         a.AddRemoteUser("anna", "pw", "Tecnico", false, 5);
         return std::string();
       },
       860, {Bytes("anna"), Bytes("pw"), Bytes("Tecnico"), {0}}, {}, ""},
      {"ModifyRemoteUser", 44400,
       [](TRemoteAdministration& a) {
         a.ModifyRemoteUser("anna", "pw", "Capo", true, 9);
         return std::string();
       },
       870, {Bytes("anna"), Bytes("pw"), Bytes("Capo"), {1}, LE16(9)}, {}, ""},
      {"ModifyRemoteUserPassword", 44400,
       [](TRemoteAdministration& a) {
         // Changing only the password has a code of its own, 840, and sends two values, where the
         // full change under 870 sends five.
         a.ModifyRemoteUserPassword("anna", "nuova");
         return std::string();
       },
       840, {Bytes("anna"), Bytes("nuova")}, {}, ""},
      {"DeleteRemoteUser", 44400,
       [](TRemoteAdministration& a) {
         a.DeleteRemoteUser("anna");
         return std::string();
       },
       880, {Bytes("anna")}, {}, ""},
      {"GetRemoteDatabaseNames", 44400, [](TRemoteAdministration& a) { return Join(a.GetRemoteDatabaseNames()); },
       900, {}, {LE32(1), Bytes("Pratiche")}, "Pratiche"},
      {"GetRemoteDatabase", 44400,
       [](TRemoteAdministration& a) {
         // The name goes out and is not repeated in the reply, which holds the description first
         // and then the path.
         std::string description, path;
         a.GetRemoteDatabase("Pratiche", description, path);
         return description + "|" + path;
       },
       940, {Bytes("Pratiche")}, {Bytes("Dossier"), Bytes("/srv/pratiche")}, "Dossier|/srv/pratiche"},
      {"AddRemoteDatabase", 44400,
       [](TRemoteAdministration& a) {
         a.AddRemoteDatabase("Pratiche", "Dossier", "/srv/pratiche");
         return std::string();
       },
       910, {Bytes("Pratiche"), Bytes("Dossier"), Bytes("/srv/pratiche")}, {}, ""},
      {"ModifyRemoteDatabase", 44400,
       [](TRemoteAdministration& a) {
         a.ModifyRemoteDatabase("Pratiche", "Archivio", "/srv/a");
         return std::string();
       },
       920, {Bytes("Pratiche"), Bytes("Archivio"), Bytes("/srv/a")}, {}, ""},
      {"DeleteRemoteDatabase", 44400,
       [](TRemoteAdministration& a) {
         a.DeleteRemoteDatabase("Pratiche");
         return std::string();
       },
       930, {Bytes("Pratiche")}, {}, ""},
      {"GetRemoteDatabaseUserNames", 44400,
       [](TRemoteAdministration& a) { return Join(a.GetRemoteDatabaseUserNames("Pratiche")); }, 950,
       {Bytes("Pratiche")}, {LE32(0)}, ""},
      {"GetRemoteDatabaseUser", 44400,
       [](TRemoteAdministration& a) {
         // The rights come back as one 4-byte mask: 520 is 512 + 8, the same mask that the
         // ModifyRemoteDatabaseUser row sends.
         uint32_t rights = 0;
         a.GetRemoteDatabaseUser("Pratiche", "anna", rights);
         return std::to_string(rights);
       },
       990, {Bytes("Pratiche"), Bytes("anna")}, {LE32(520)}, "520"},
      {"AddRemoteDatabaseUser", 44400,
       [](TRemoteAdministration& a) {
         // The mask is built from bit numbers: 513 is 512 + 1, so drRead must be bit 0 and
         // drBackup bit 9. A change in the order of the enumeration would break this row.
         a.AddRemoteDatabaseUser("Pratiche", "anna", 1u << drRead | 1u << drBackup);
         return std::string();
       },
       960, {Bytes("Pratiche"), Bytes("anna"), LE32(513)}, {}, ""},
      {"ModifyRemoteDatabaseUser", 44400,
       [](TRemoteAdministration& a) {
         // 520 is 512 + 8, which puts drDelete at bit 3 beside drBackup at bit 9. Together with
         // the row for adding, this fixes the positions of three rights.
         a.ModifyRemoteDatabaseUser("Pratiche", "anna", 1u << drDelete | 1u << drBackup);
         return std::string();
       },
       970, {Bytes("Pratiche"), Bytes("anna"), LE32(520)}, {}, ""},
      {"DeleteRemoteDatabaseUser", 44400,
       [](TRemoteAdministration& a) {
         a.DeleteRemoteDatabaseUser("Pratiche", "anna");
         return std::string();
       },
       980, {Bytes("Pratiche"), Bytes("anna")}, {}, ""},
      {"GetRemoteProcedureNames", 44400, [](TRemoteAdministration& a) { return Join(a.GetRemoteProcedureNames()); },
       901, {}, {LE32(1), Bytes("Ricalcola")}, "Ricalcola"},
      {"GetRemoteProcedure", 44400,
       [](TRemoteAdministration& a) {
         // A procedure has only a description, where a database also has a path, so the reply is a
         // single value.
         std::string description;
         a.GetRemoteProcedure("Ricalcola", description);
         return description;
       },
       941, {Bytes("Ricalcola")}, {Bytes("Totali")}, "Totali"},
      {"AddRemoteProcedure", 44400,
       [](TRemoteAdministration& a) {
         a.AddRemoteProcedure("Ricalcola", "Totali");
         return std::string();
       },
       911, {Bytes("Ricalcola"), Bytes("Totali")}, {}, ""},
      {"ModifyRemoteProcedure", 44400,
       [](TRemoteAdministration& a) {
         a.ModifyRemoteProcedure("Ricalcola", "Somme");
         return std::string();
       },
       921, {Bytes("Ricalcola"), Bytes("Somme")}, {}, ""},
      {"DeleteRemoteProcedure", 44400,
       [](TRemoteAdministration& a) {
         a.DeleteRemoteProcedure("Ricalcola");
         return std::string();
       },
       931, {Bytes("Ricalcola")}, {}, ""},
      {"GetRemoteProcedureUserNames", 44400,
       [](TRemoteAdministration& a) { return Join(a.GetRemoteProcedureUserNames("Ricalcola")); }, 951,
       {Bytes("Ricalcola")}, {LE32(1), Bytes("anna")}, "anna"},
      {"GetRemoteProcedureUser", 44400,
       [](TRemoteAdministration& a) {
         // The procedure rights use the same 4-byte width as the database rights, though only the
         // value 1 is read here.
         uint32_t rights = 0;
         a.GetRemoteProcedureUser("Ricalcola", "anna", rights);
         return std::to_string(rights);
       },
       991, {Bytes("Ricalcola"), Bytes("anna")}, {LE32(1)}, "1"},
      {"AddRemoteProcedureUser", 44400,
       [](TRemoteAdministration& a) {
         a.AddRemoteProcedureUser("Ricalcola", "anna", 1);
         return std::string();
       },
       961, {Bytes("Ricalcola"), Bytes("anna"), LE32(1)}, {}, ""},
      {"ModifyRemoteProcedureUser", 44400,
       [](TRemoteAdministration& a) {
         // Taking away the rights still sends four zero bytes; the value is not left out because
         // it is 0.
         a.ModifyRemoteProcedureUser("Ricalcola", "anna", 0);
         return std::string();
       },
       971, {Bytes("Ricalcola"), Bytes("anna"), LE32(0)}, {}, ""},
      {"DeleteRemoteProcedureUser", 44400,
       [](TRemoteAdministration& a) {
         a.DeleteRemoteProcedureUser("Ricalcola", "anna");
         return std::string();
       },
       981, {Bytes("Ricalcola"), Bytes("anna")}, {}, ""},
      {"GetRemoteEventNames", 44400, [](TRemoteAdministration& a) { return Join(a.GetRemoteEventNames()); }, 1000, {},
       {LE32(1), Bytes("Notturno")}, "Notturno"},
      {"GetRemoteEvent", 44400,
       [](TRemoteAdministration& a) {
         // The fields that can be compared are folded into one flag, while the two day numbers and
         // the last run are printed. An event left untouched on a local session has both day
         // numbers at 1, which the zeros-only check would reject, so this row states its local
         // result "0|1|1|0.000000".
         TRemoteEvent e;
         a.GetRemoteEvent("Notturno", e);
         const TRemoteEvent x = SampleEvent();
         const bool same = e.Description == x.Description && e.RunType == x.RunType && e.StartDate == x.StartDate &&
                           e.EndDate == x.EndDate && e.StartTime == x.StartTime && e.EndTime == x.EndTime &&
                           e.Interval == x.Interval && e.Days == x.Days && e.Months == x.Months;
         return std::to_string(same) + "|" + std::to_string(e.DayOfMonth) + "|" + std::to_string(e.DayOfWeek) +
                "|" + std::to_string(e.LastRun);
       },
       1040, {Bytes("Notturno")}, EventReply(), "1|36|4|45050.500000", "0|1|1|0.000000"},
      {"AddRemoteEvent", 44400,
       [](TRemoteAdministration& a) {
         // The last run of SampleEvent is not set and has no place among the twelve values
         // expected.
         a.AddRemoteEvent("Notturno", SampleEvent());
         return std::string();
       },
       1010, kEventSent, {}, ""},
      {"ModifyRemoteEvent", 44400,
       [](TRemoteAdministration& a) {
         // A change sends the whole event again, not just what differs, so it shares kEventSent
         // with the row for adding and only the code tells them apart.
         a.ModifyRemoteEvent("Notturno", SampleEvent());
         return std::string();
       },
       1020, kEventSent, {}, ""},
      {"DeleteRemoteEvent", 44400,
       [](TRemoteAdministration& a) {
         a.DeleteRemoteEvent("Notturno");
         return std::string();
       },
       1030, {Bytes("Notturno")}, {}, ""},
      {"GetRemoteConfig", 44400,
       [](TRemoteAdministration& a) {
         // The old address is there to show that the list is replaced and not added to: the reply
         // has a count of 0 for it, so the result must end in an empty list. The local run has to
         // lose it as well, since its letters would fail the zeros-only check.
         TRemoteConfig c;
         c.BlockedAddresses = {"stale"};
         a.GetRemoteConfig(c);
         return std::to_string(c.DenyLogins) + "|" + std::to_string(c.MaxConnections) + "|" +
                std::to_string(c.ConnectTimeout) + "|" + std::to_string(c.DeadSessionInterval) + "|" +
                std::to_string(c.DeadSessionExpires) + "|" + std::to_string(c.MaxDeadSessions) + "|" +
                c.TempDirectory + "|" + Join(c.AuthorizedAddresses) + "|" + Join(c.BlockedAddresses);
       },
       1060, {},
       {{1}, LE16(64), LE16(30), LE16(60), LE16(300), LE16(8), Bytes("/tmp/srv"), LE32(2), Bytes("10.0.0.*"),
        Bytes("10.1.*"), LE32(0)},
       "1|64|30|60|300|8|/tmp/srv|10.0.0.*,10.1.*|"},
      {"ModifyRemoteConfig", 44400,
       [](TRemoteAdministration& a) {
         // Each address list is sent as a 4-byte count and then one value per address. The empty
         // authorized list therefore still sends a 0, without which the reader would take the
         // blocked list's count for its own.
         TRemoteConfig c{.DenyLogins = false, .MaxConnections = 64, .ConnectTimeout = 30, .DeadSessionInterval = 60,
                         .DeadSessionExpires = 300, .MaxDeadSessions = 8, .TempDirectory = "/tmp/srv",
                         .AuthorizedAddresses = {}, .BlockedAddresses = {"10.9.9.9"}};
         a.ModifyRemoteConfig(c);
         return std::string();
       },
       1050, {{0}, LE16(64), LE16(30), LE16(60), LE16(300), LE16(8), Bytes("/tmp/srv"), LE32(0), LE32(1),
              Bytes("10.9.9.9")},
       {}, ""},
      {"GetRemoteLogCount", 44400, [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteLogCount()); },
       1070, {}, {LE32(12)}, "12"},
      {"StartRemoteServer", 44400,
       [](TRemoteAdministration& a) {
         // Starting and stopping carry no values either way, so the request code alone tells the
         // server what to do, and an empty success reply completes the call.
         a.StartRemoteServer();
         return std::string();
       },
       1110, {}, {}, ""},
      {"StopRemoteServer", 44400,
       [](TRemoteAdministration& a) {
         a.StopRemoteServer();
         return std::string();
       },
       1120, {}, {}, ""},
      {"GetRemoteServerName", 44400, [](TRemoteAdministration& a) { return a.GetRemoteServerName(); }, 1090, {},
       {Bytes("CVSRVR")}, "CVSRVR"},
      {"GetRemoteServerDescription", 44400, [](TRemoteAdministration& a) { return a.GetRemoteServerDescription(); },
       1100, {}, {Bytes("Server")}, "Server"},
      {"GetRemoteMainAddress", 44400, [](TRemoteAdministration& a) { return a.GetRemoteMainAddress(); }, 1170, {},
       {Bytes("10.0.0.1")}, "10.0.0.1"},
      {"GetRemoteAdminAddress", 44400, [](TRemoteAdministration& a) { return a.GetRemoteAdminAddress(); }, 1180, {},
       {Bytes("10.0.0.2")}, "10.0.0.2"},
      {"GetRemoteMainPort", 44400, [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteMainPort()); },
       1150, {}, {LE32(12005)}, "12005"},
      {"GetRemoteAdminPort", 44400, [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteAdminPort()); },
       1160, {}, {LE32(12006)}, "12006"},
      {"GetRemoteMainThreadCacheSize", 44400,
       [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteMainThreadCacheSize()); }, 1171, {},
       {LE32(10)}, "10"},
      {"GetRemoteAdminThreadCacheSize", 44400,
       [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteAdminThreadCacheSize()); }, 1181, {},
       {LE32(1)}, "1"},
      {"GetRemoteDateTime", 44400, [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteDateTime()); },
       1240, {}, {Double(45000.5)}, "45000.500000"},
      {"GetRemoteUTCDateTime", 44400,
       [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteUTCDateTime()); }, 1250, {},
       {Double(45000.25)}, "45000.250000"},
      {"GetRemoteUpTime", 44400, [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteUpTime()); }, 1130,
       {}, {LE64(1ull << 40)}, "1099511627776"},
      {"GetRemoteMemoryUsage", 44400,
       [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteMemoryUsage()); }, 1140, {}, {Double(12.5)},
       "12.500000"},
      {"GetRemoteSessionCount", 44400,
       [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteSessionCount()); }, 1190, {}, {LE32(3)}, "3"},
      {"GetRemoteConnectedSessionCount", 44400,
       [](TRemoteAdministration& a) { return std::to_string(a.GetRemoteConnectedSessionCount()); }, 1200, {},
       {LE32(2)}, "2"},
      {"GetRemoteSessionInfo", 44400,
       [](TRemoteAdministration& a) {
         // The first value of the reply says whether a session was found, and the rest follow only
         // then. The 4 that is sent differs from the id 88 that comes back, so printing the id
         // shows that it was read from the reply and not copied from the argument.
         TRemoteSessionInfo info;
         const bool found = a.GetRemoteSessionInfo(4, info);
         return std::to_string(found) + "|" + std::to_string(info.SessionID) + "|" + info.UserName + "|" +
                info.UserAddress + "|" + std::to_string(info.Encrypted) + "|" + info.LastUserAddress + "|" +
                std::to_string(info.CreatedOn);
       },
       1210, {LE32(4)},
       {{1}, LE32(88), Double(45000), Double(45001), Bytes("anna"), Bytes("10.0.0.5"), {1}, Bytes("10.0.0.6")},
       "1|88|anna|10.0.0.5|1|10.0.0.6|45000.000000"},
      {"GetRemoteSessionInfoNotFound", 44400,
       [](TRemoteAdministration& a) {
         // A reply of a single 0 ends after the flag, and the caller's info must stay as it was.
         // The name set beforehand makes that visible, and because it contains letters the row
         // needs its own local result, the same "0|prima".
         TRemoteSessionInfo info;
         info.UserName = "prima";
         const bool found = a.GetRemoteSessionInfo(99, info);
         return std::to_string(found) + "|" + info.UserName;
       },
       1210, {LE32(99)}, {{0}}, "0|prima", "0|prima"},
      {"DisconnectRemoteSession", 44400,
       [](TRemoteAdministration& a) { return std::to_string(a.DisconnectRemoteSession(88)); }, 1220, {LE32(88)},
       {{1}}, "1"},
      {"RemoveRemoteSession", 44400,
       [](TRemoteAdministration& a) { return std::to_string(a.RemoveRemoteSession(88)); }, 1230, {LE32(88)}, {{0}},
       "0"},
      {"RemoveAllRemoteMemoryTables", 42000,
       [](TRemoteAdministration& a) {
         // The one value sent is this computer's name, taken from the same function the engine
         // uses, so the row holds on whatever machine runs it. At version 42000 the request is
         // sent; OldServersKeepTheirMemoryTables covers 41900, where it is not.
         a.RemoveAllRemoteMemoryTables();
         return std::string();
       },
       41, {Bytes(GetComputerNameText())}, {}, ""},
  };
}

// The fixture's SetUp runs again for every row, so each has a new engine, session and peer and no
// row can lean on what another left behind.
class RemoteAdministrationTest : public RemoteTest, public testing::WithParamInterface<TAdminCase> {};

TEST_P(RemoteAdministrationTest, SendsItsValuesAndReadsTheReply) {
  const TAdminCase& c = GetParam();
  // The bare reply values get their length prefixes here. With one reply to serve, the script ends
  // after the first exchange and the connection closes.
  StartPeer(Serve({ReplyFrame({.Values = [&] {
    std::vector<TBytes> values;
    for (const TBytes& v : c.Reply) values.push_back(Value(v));
    return values;
  }()})}));
  // The handshake announces 44400 for every row; the row's own version is set on the client
  // afterwards, and that is what decides which values it packs.
  Connect(c.Version);
  TRemoteAdministration admin(*Session);
  EXPECT_EQ(c.Run(admin), c.Result);
  // The peer records a frame before it replies, so the list is complete once Run has returned. The
  // handshake is kept apart and does not count.
  const std::vector<TBytes> frames = Peer->Received();
  // This one is an ASSERT because the lines below index the first frame, which would be out of
  // range if nothing had arrived.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(FrameCode(frames[0]), c.Code);
  EXPECT_EQ(RequestValues(frames[0]), c.Sent);
}

TEST_P(RemoteAdministrationTest, ALocalSessionSendsNothing) {
  const TAdminCase& c = GetParam();
  StartPeer(Serve({}));
  // Undoes what SetUp did, and there is no Connect here. The port still points at a live peer, so
  // a client that dialled anyway would be counted below.
  Session->SetIsRemote(false);
  TRemoteAdministration admin(*Session);
  const std::string result = c.Run(admin);
  // Empty, false or zero, and outputs left as they were.
  if (c.LocalResult != nullptr) {
    EXPECT_EQ(result, c.LocalResult);
  } else {
    // An empty string passes too, because nothing is found in it. The bar, comma and point are
    // allowed since the rows use them as separators and in numbers such as 0.000000.
    EXPECT_EQ(result.find_first_not_of("0|,."), std::string::npos) << result;
  }
  EXPECT_TRUE(Peer->Received().empty());
  // Stricter than the line above: a connection that was opened but carried no request would leave
  // Received empty and still show here.
  EXPECT_EQ(Peer->Connections(), 0);
}

// The case name replaces the default running number, so a failing operation can be picked out, and
// run alone, by name.
INSTANTIATE_TEST_SUITE_P(Operations, RemoteAdministrationTest, testing::ValuesIn(AdminCases()),
                         [](const testing::TestParamInfo<TAdminCase>& info) { return std::string(info.param.Name); });

TEST_F(RemoteTest, OldServersKeepTheirMemoryTables) {
  StartPeer(Serve({ReplyFrame({})}));
  // 41900 lies below the 42000 of the table's row for the same operation. A reply stands ready, so
  // a client that did send would get an answer and fail on the frame count instead of timing out.
  Connect(41900);
  TRemoteAdministration(*Session).RemoveAllRemoteMemoryTables();
  EXPECT_TRUE(Peer->Received().empty());
}

TEST_F(RemoteTest, TheServersRefusalSurfacesWithItsContext) {
  StartPeer(Serve({ErrorReply(CORVANE_REMOTENOTADMIN, "bruno")}));
  Connect();
  // ErrorOf keeps the whole exception, because the code alone would not show whether the context
  // texts were read.
  const ECorvaneEngineError e = ErrorOf([&] { TRemoteAdministration(*Session).GetRemoteUserNames(); });
  EXPECT_EQ(e.ErrorCode, CORVANE_REMOTENOTADMIN);
  EXPECT_EQ(e.ErrorUserName, "bruno");
  // The reply carries only the user's name and empty texts, so this address has to be added by the
  // client from its own session.
  EXPECT_EQ(e.ErrorRemoteName, "127.0.0.1");
}

// Like the administration table, this one holds bare values that the test prefixes with their
// lengths.
struct TShortReplyCase {
  const char* Name;
  std::vector<TBytes> Reply;
};

class RemoteShortReplyTest : public RemoteTest, public testing::WithParamInterface<TShortReplyCase> {};

// GetRemoteUserNames stands for the operations that read a count and then that many names. A count
// that does not fit the values must raise an error, and no partial list may come back.
TEST_P(RemoteShortReplyTest, AReplyOfTheWrongShapeIsRefused) {
  std::vector<TBytes> values;
  for (const TBytes& v : GetParam().Reply) values.push_back(Value(v));
  StartPeer(Serve({ReplyFrame({.Values = values})}));
  Connect();
  EXPECT_EQ(CodeOf([&] { TRemoteAdministration(*Session).GetRemoteUserNames(); }), CORVANE_UNCOMPRESS);
}

// The count is missing, is eight bytes wide instead of four, promises 3 names where one follows,
// or promises 4294967295 where none follow. The last one shows that the count cannot be relied on
// as a size before the values are checked.
INSTANTIATE_TEST_SUITE_P(Replies, RemoteShortReplyTest,
                         testing::Values(TShortReplyCase{"NoCount", {}}, TShortReplyCase{"WideCount", {LE64(1)}},
                                         TShortReplyCase{"CountBeyondTheNames", {LE32(3), Bytes("anna")}},
                                         TShortReplyCase{"HugeCount", {LE32(0xFFFFFFFFu)}}),
                         [](const testing::TestParamInfo<TShortReplyCase>& info) { return std::string(info.param.Name); });

struct TVersionTextCase {
  int64_t Version;
  uint32_t Build;
  std::string Text;
};

class RemoteVersionTextTest : public RemoteTest, public testing::WithParamInterface<TVersionTextCase> {};

TEST_P(RemoteVersionTextTest, TheEngineVersionIsBuiltFromTheConnectReply) {
  StartPeer(Serve({}));
  // Calls the session directly because the fixture's Connect would set the build to 0, and here
  // both numbers come from the case.
  Session->Connect();
  Session->RemoteClient().SetRemoteEngineVersion(GetParam().Version, GetParam().Build);
  EXPECT_EQ(TRemoteAdministration(*Session).GetRemoteEngineVersion(), GetParam().Text);
  // The text is put together from what the client already holds, so asking for it must not cost a
  // request.
  EXPECT_TRUE(Peer->Received().empty());
}

// The raw number splits into 44400 / 10000 = 4 and 4400 / 100 = 44. 40900 shows that the second
// part keeps two digits, "4.09", and that a build of 0 is still written out.
INSTANTIATE_TEST_SUITE_P(Versions, RemoteVersionTextTest,
                         testing::Values(TVersionTextCase{44400, 3, "4.44 Build 3"},
                                         TVersionTextCase{45000, 12, "4.50 Build 12"},
                                         TVersionTextCase{40900, 0, "4.09 Build 0"}));

// The engine writes a record into its fixed image, the peer sends that image as one value, and the
// client has to rebuild the record from it.
TEST_F(RemoteTest, TheLogRecordIsReadFieldByField) {
  TDataLogRecord record;
  record.DateTime = 45000.5;
  record.Category = lcWarning;
  record.EventType = leInvalidLogin;
  record.Text = "Login rifiutato";
  record.ServerVersion = 44400;
  record.ClientVersion = 44300;
  record.ClientAddress = "10.0.0.5";
  record.ClientEncrypted = true;
  record.ClientUser = "anna";
  record.ClientRequest = 20;
  record.ClientRequestName = "REQUEST_LOGIN";
  record.ClientThread = 77;
  record.ClientSession = 5;
  TBytes image(kDataLogRecordSize);
  WriteDataLogRecord(record, image.data());
  // Single positions are checked before the round trip, since a shift shared by the writer and the
  // reader would cancel out there. The date takes bytes 0 to 7, so the category is at 8 and the
  // event type at 9.
  EXPECT_EQ(image[8], 1);
  EXPECT_EQ(image[9], 12);
  // Texts start with a length byte: "Login rifiutato" has 15 characters. The next field checked is
  // at 266, which leaves 255 bytes for the text after the length at 10.
  EXPECT_EQ(image[10], 15);
  EXPECT_EQ(ReadLE32(image, 266), 44400u);
  EXPECT_EQ(image[282], 8);
  EXPECT_EQ(image[343], 1);
  EXPECT_EQ(ReadLE16(image, 375), 20);
  EXPECT_EQ(ReadLE32(image, 408), 77u);
  EXPECT_EQ(ReadLE32(image, 412), 5u);
  StartPeer(Serve({ReplyFrame({.Values = {Value(image)}})}));
  Connect();
  const TDataLogRecord read = TRemoteAdministration(*Session).GetRemoteLogRecord(3);
  // The record number goes out as a 4-byte value, unchanged: 3 stays 3.
  EXPECT_EQ(RequestValues(Peer->Received().at(0)), std::vector<TBytes>{LE32(3)});
  EXPECT_EQ(read.DateTime, 45000.5);
  EXPECT_EQ(read.EventType, leInvalidLogin);
  EXPECT_EQ(read.Text, "Login rifiutato");
  EXPECT_EQ(read.ClientAddress, "10.0.0.5");
  EXPECT_EQ(read.ClientUser, "anna");
  EXPECT_EQ(read.ClientRequestName, "REQUEST_LOGIN");
  EXPECT_EQ(read.ClientSession, 5u);
}

// --- Remote procedures ---

TFieldDefinition Param(const char* name, uint8_t type, uint16_t size, uint16_t offset) {
  // Only what the tests look at is set; the other members keep their defaults. Size counts the
  // data alone, and a record needs one more byte per parameter for the flag in front of it.
  TFieldDefinition d;
  d.FieldName = name;
  d.DataType = type;
  d.DataSize = size;
  d.Offset = offset;
  return d;
}

TBytes DefinitionImage(const TFieldDefinition& d) {
  // A definition travels as a fixed image of 768 bytes, zero where nothing is written. It comes
  // from the engine's own routine, so these tests check where definitions stand in the frame and
  // not how one is laid out inside.
  TBytes image(768);
  WriteFieldDefinition(d, image.data(), TFieldImageKind::fiRemote);
  return image;
}

TEST_F(RemoteTest, AProcedureCallPacksItsParametersAndReadsTheServers) {
  TProcedureParams in;
  // Offsets count the flag byte: the integer takes 1 + 4 bytes from 0 to 4, so the BLOB starts at
  // 5, and its 1 + 8 bytes bring the record to 14.
  in.Definitions = {Param("Importo", dtInteger, 4, 0), Param("Nota", dtBlob, 8, 5)};
  in.Record.assign(14, 0);
  // Byte 0 is the flag of the integer and byte 1 the low byte of its value, 42.
  in.Record[0] = 1;
  in.Record[1] = 42;
  in.Record[5] = 1;
  in.Record[6] = 5;                      // BLOB length 5
  in.Record[10] = 0xAB;                  // a reference of this process
  in.Blobs = {"ciao!"};
  const std::string out_blob(70000, 'z');  // more than one frame piece
  // Both offsets of 900 lie far beyond any record this reply can fill, and the memo claims a size
  // of 12. The client has to lay out the record itself and not take these numbers from the server.
  const TFieldDefinition out_text = Param("Esito", dtString, 3, 900);
  const TFieldDefinition out_memo = Param("Registro", dtBlob, 12, 900);
  // A BLOB field carries a flag, a 4-byte length and a 4-byte reference, nine bytes in all. The
  // 0x99 means nothing to the receiver and must not turn up in the result.
  TBytes memo_value = Concat({{1}, LE32(uint32_t(out_blob.size())), LE32(0x99)});
  // The order is the count, all definitions, then each parameter's value, with a BLOB's content
  // directly after its value.
  StartPeer(Serve({ReplyFrame({.Values = {Value(LE16(2)), Value(DefinitionImage(out_text)),
                                          Value(DefinitionImage(out_memo)), Value(TBytes{1, 'o', 'k', 0}),
                                          Value(memo_value), Value(Bytes(out_blob))}})}));
  Connect();
  TProcedureParams out;
  TRemoteAdministration(*Session).CallRemoteProcedure("Ricalcola", in, out);
  const std::vector<TBytes> sent = RequestValues(Peer->Received().at(0));
  EXPECT_EQ(FrameCode(Peer->Received().at(0)), REQUEST_PROCEDURE);
  // Seven values: the procedure's name, the count, two definitions, the integer, the BLOB field
  // and the BLOB's content. The checks that follow index this list, so a wrong size has to stop
  // the test here.
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(sent[0], Bytes("Ricalcola"));
  EXPECT_EQ(sent[1], LE16(2));
  EXPECT_EQ(sent[2], DefinitionImage(in.Definitions[0]));
  EXPECT_EQ(sent[3], DefinitionImage(in.Definitions[1]));
  // The record is cut into one value per parameter, flag included, and is not sent as one block.
  EXPECT_EQ(sent[4], (TBytes{1, 42, 0, 0, 0}));
  EXPECT_EQ(sent[5], (TBytes{1, 5, 0, 0, 0, 0, 0, 0, 0}));  // the reference travels as 0
  EXPECT_EQ(sent[6], Bytes("ciao!"));
  ASSERT_EQ(out.Definitions.size(), 2u);
  EXPECT_EQ(out.Definitions[0].FieldName, "Esito");
  // The text takes 1 + 3 = 4 bytes from offset 0, so the memo starts at 4. With its size brought
  // from 12 down to 8, it ends at 4 + 1 + 8 = 13, the size of the record.
  EXPECT_EQ(out.Definitions[0].Offset, 0);
  EXPECT_EQ(out.Definitions[1].Offset, 4);
  EXPECT_EQ(out.Definitions[1].DataSize, 8);
  ASSERT_EQ(out.Record.size(), 13u);
  EXPECT_EQ(TBytes(out.Record.begin(), out.Record.begin() + 4), (TBytes{1, 'o', 'k', 0}));
  EXPECT_EQ(out.Record[4], 1);
  // The memo's flag is at 4, so its length is read at 5 and its reference at 9.
  EXPECT_EQ(ReadLE32(out.Record, 5), out_blob.size());
  EXPECT_EQ(ReadLE32(out.Record, 9), 0u);  // the index of its content
  // The content is kept outside the record, and the 0 just checked is its index in this list.
  ASSERT_EQ(out.Blobs.size(), 1u);
  EXPECT_EQ(out.Blobs[0], out_blob);
}

TEST_F(RemoteTest, AProcedureWithoutOutParametersReturnsNoRecord) {
  StartPeer(Serve({ReplyFrame({.Values = {Value(LE16(0))}})}));
  Connect();
  TProcedureParams out;
  // Old contents stand in the output so that the test can tell a cleared record from one that was
  // never touched.
  out.Record = {1, 2, 3};
  TRemoteAdministration(*Session).CallRemoteProcedure("Ricalcola", {}, out);
  EXPECT_TRUE(out.Definitions.empty());
  EXPECT_TRUE(out.Record.empty());
  // Without parameters the request still carries a count of 0 after the name, and nothing follows
  // it.
  EXPECT_EQ(RequestValues(Peer->Received().at(0)), (std::vector<TBytes>{Bytes("Ricalcola"), LE16(0)}));
}

// Unlike the short replies above, these values are already prefixed with their lengths, so the
// test passes them on as they are. Prefixing them again would make every case fail for the wrong
// reason.
struct TBadProcedureReplyCase {
  const char* Name;
  std::vector<TBytes> Values;
};

class RemoteProcedureReplyTest : public RemoteTest, public testing::WithParamInterface<TBadProcedureReplyCase> {};

TEST_P(RemoteProcedureReplyTest, AReplyBeyondItsBoundsRaisesAndReturnsNothing) {
  StartPeer(Serve({ReplyFrame({.Values = GetParam().Values})}));
  Connect();
  TProcedureParams out;
  // Some of these replies hold valid definitions before the bad value, so the empty lists checked
  // below show that a half-read result is not handed to the caller.
  EXPECT_EQ(CodeOf([&] { TRemoteAdministration(*Session).CallRemoteProcedure("Ricalcola", {}, out); }),
            CORVANE_UNCOMPRESS);
  EXPECT_TRUE(out.Definitions.empty());
  EXPECT_TRUE(out.Blobs.empty());
}

std::vector<TBadProcedureReplyCase> BadProcedureReplies() {
  // A string of size 3 needs a value of 1 + 3 = 4 bytes. The cases below offer 5 and 2, one on
  // each side of it.
  const TBytes text = DefinitionImage(Param("Esito", dtString, 3, 0));
  const TBytes memo = DefinitionImage(Param("Registro", dtBlob, 8, 0));
  // One more than the 1024 allowed. All 1025 definitions are really there, so the reply is not
  // refused merely because a definition is missing.
  std::vector<TBytes> too_many = {Value(LE16(1025))};
  for (int i = 0; i < 1025; ++i) too_many.push_back(Value(text));
  // The two BLOB cases differ in what is absent: one announces 1000 bytes and delivers the five of
  // "corto", the other announces 5 and has no content value at all. The last case counts two
  // parameters but defines one.
  return {
      {"MoreThan1024Parameters", too_many},
      {"AValueLongerThanItsField", {Value(LE16(1)), Value(text), Value(TBytes{1, 'a', 'b', 'c', 'd'})}},
      {"AValueShorterThanItsField", {Value(LE16(1)), Value(text), Value(TBytes{1, 'a'})}},
      {"ABlobLongerThanTheRest",
       {Value(LE16(1)), Value(memo), Value(Concat({{1}, LE32(1000), LE32(0)})), Value(Bytes("corto"))}},
      {"ABlobWithoutItsContent", {Value(LE16(1)), Value(memo), Value(Concat({{1}, LE32(5), LE32(0)}))}},
      {"AMissingDefinition", {Value(LE16(2)), Value(text)}},
  };
}

// The prefix Replies is used for the short replies too; the names stay distinct because the
// fixture's name is part of them.
INSTANTIATE_TEST_SUITE_P(Replies, RemoteProcedureReplyTest, testing::ValuesIn(BadProcedureReplies()),
                         [](const testing::TestParamInfo<TBadProcedureReplyCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace corvane::testpeer
