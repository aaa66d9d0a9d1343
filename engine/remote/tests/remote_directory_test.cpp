// The remote paths of a database directory: each operation's code and values
// after the directory's remote identifier, its reply turned into the local
// path's result, and the server's progress and log callbacks on the way.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/data_directory.h"
#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

using TDirectoryRun = std::function<std::string(TDataDirectory&)>;

// One row of the table-driven test. Run performs the operation and returns its outcome as text, so
// that flags, lists and dates can all be compared with Result in the same way.
struct TDirectoryCase {
  const char* Name;
  // Passed to Connect before the directory is opened. It matters where an operation sends
  // different values to older servers, as StartTransaction does.
  int64_t Version;
  TDirectoryRun Run;
  uint16_t Code;                // of the last request
  std::vector<TBytes> Sent;     // after the remote identifier
  // Plain values, one entry for each; the fixture's Reply() adds the framing. An empty list stands
  // for a reply without values.
  std::vector<TBytes> Reply;
  std::string Result;
};

// The comma depends on the text gathered so far, not on the position: {"Clienti", "Pratiche"}
// gives "Clienti,Pratiche", an empty list gives "", and an empty text at the front leaves no
// trace.
std::string Join(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ",") + t;
  return out;
}

// Each row gives the call, the values it must send, the reply it gets and the outcome as text. An
// operation that needs a transaction starts one inside Run, which puts an additional request ahead
// of the one being checked.
std::vector<TDirectoryCase> DirectoryCases() {
  return {
      {"ListTableNames", 44400,
       [](TDataDirectory& d) {
         // The list starts with an old entry that is missing from the expected result, which shows
         // that the listing replaces the contents instead of adding to them.
         std::vector<std::string> names = {"vecchia"};
         d.ListTableNames(names, false);
         return Join(names);
       },
       REQUEST_GETTABLENAMES, {}, {LE32(2), Bytes("Clienti"), Bytes("Pratiche")}, "Clienti,Pratiche"},
      {"DataTableExists", 44400, [](TDataDirectory& d) { return std::to_string(d.DataTableExists("Clienti", false, false)); },
       REQUEST_TABLEEXISTS, {Bytes("Clienti")}, {{1}}, "1"},
      {"DataTableMissing", 44400, [](TDataDirectory& d) { return std::to_string(d.DataTableExists("Clienti", false, false)); },
       REQUEST_TABLEEXISTS, {Bytes("Clienti")}, {{0}}, "0"},
      {"StartTransactionWithTables", 44400,
       [](TDataDirectory& d) {
         // Table names travel as a 32-bit count followed by the names. The reply carries no
         // values, so the transaction state that is read next is the directory's own.
         d.StartTransaction(false, {"Clienti", "Pratiche"});
         return std::to_string(d.InTransaction());
       },
       REQUEST_STARTTRANS, {LE32(2), Bytes("Clienti"), Bytes("Pratiche")}, {}, "1"},
      {"StartTransactionWithoutTables", 44400,
       [](TDataDirectory& d) {
         // Without tables the count is still sent, as 0, so the server can tell an empty list from
         // a missing one.
         d.StartTransaction(false);
         return std::to_string(d.InTransaction());
       },
       REQUEST_STARTTRANS, {LE32(0)}, {}, "1"},
      {"StartTransactionBefore406", 40500,
       [](TDataDirectory& d) {
         // For version 40500 neither the count nor the names are sent, although the caller passed
         // a table. The transaction still counts as started.
         d.StartTransaction(false, {"Clienti"});
         return std::to_string(d.InTransaction());
       },
       REQUEST_STARTTRANS, {}, {}, "1"},
      {"CommitTransaction", 44400,
       [](TDataDirectory& d) {
         // Committing needs an open transaction. The row's Code selects the commit frame, so the
         // start request sent before it isn't compared.
         d.StartTransaction(false);
         d.CommitTransaction(true, false, false);
         return std::string();
       },
       REQUEST_COMMITTRANS, {{0}, {1}}, {}, ""},
      {"RollbackTransaction", 44400,
       [](TDataDirectory& d) {
         d.StartTransaction(false);
         d.RollbackTransaction(false);
         return std::to_string(d.InTransaction());
       },
       REQUEST_ROLLBACKTRANS, {}, {}, "0"},
      {"Backup", 44400,
       [](TDataDirectory& d) { return std::to_string(d.Backup("/srv/b.bkp", "Sera", 6, {"Clienti"}, true, false)); },
       REQUEST_BACKUP, {Bytes("/srv/b.bkp"), Bytes("Sera"), {6}, LE32(1), Bytes("Clienti"), {1}, {0}}, {{1}}, "1"},
      {"BackupInfo", 44400,
       [](TDataDirectory& d) {
         // The reply holds the found flag, the description, the creation time, and then a count
         // with the table names. std::to_string prints six decimals, so 45000.5 becomes
         // "45000.500000".
         std::string description;
         double created = 0;
         std::vector<std::string> tables = {"vecchia"};
         const bool found = d.BackupInfo("/srv/b.bkp", description, created, tables);
         return std::to_string(found) + "|" + description + "|" + std::to_string(created) + "|" + Join(tables);
       },
       REQUEST_BACKUPINFO, {Bytes("/srv/b.bkp")}, {{1}, Bytes("Sera"), Double(45000.5), LE32(1), Bytes("Clienti")},
       "1|Sera|45000.500000|Clienti"},
      {"BackupInfoNotFound", 44400,
       [](TDataDirectory& d) {
         // When nothing is found the reply ends after its flag. The description keeps its earlier
         // text "prima", while the table list is emptied, which gives "0|prima|".
         std::string description = "prima";
         double created = 1;
         std::vector<std::string> tables = {"vecchia"};
         const bool found = d.BackupInfo("/srv/b.bkp", description, created, tables);
         return std::to_string(found) + "|" + description + "|" + Join(tables);
       },
       REQUEST_BACKUPINFO, {Bytes("/srv/b.bkp")}, {{0}}, "0|prima|"},
      {"Restore", 44400,
       [](TDataDirectory& d) { return std::to_string(d.Restore("/srv/b.bkp", {"Clienti", "Pratiche"}, false, true)); },
       REQUEST_RESTORE, {Bytes("/srv/b.bkp"), LE32(2), Bytes("Clienti"), Bytes("Pratiche"), {0}, {1}}, {{1}}, "1"},
  };
}

class RemoteDirectoryTest : public RemoteTest, public testing::WithParamInterface<TDirectoryCase> {
 protected:
  // Wraps each plain value on its own and then frames them together, so the rows of the table can
  // stay free of protocol details.
  static TBytes Reply(const std::vector<TBytes>& values) {
    std::vector<TBytes> framed;
    for (const TBytes& v : values) framed.push_back(Value(v));
    return ReplyFrame({.Values = framed});
  }
  // Hands out 9 as the directory's identifier. The test expects the same 9 in front of each row's
  // values, so the two must change together.
  static TBytes OpenReply() { return ReplyFrame({.Values = {Value(LE32(9)), Value(TBytes{0})}}); }
};

// Opens a directory, runs the row's operation on it, and compares both sides: the text that came
// back and the values that went out.
TEST_P(RemoteDirectoryTest, SendsItsValuesAfterTheIdentifierAndReadsTheReply) {
  const TDirectoryCase& c = GetParam();
  const TBytes reply = Reply(c.Reply);
  // The reply is copied into the handler, because the peer is held by the fixture and may outlive
  // the locals of this test.
  StartPeer(AnswerEach([reply](const TBytes& frame, int) {
    // Opening and closing get replies of their own. Any other request gets the row's reply,
    // including a StartTransaction that comes before the operation under test.
    if (FrameCode(frame) == REQUEST_OPENDATADIR) return OpenReply();
    if (FrameCode(frame) == REQUEST_CLOSEDATADIR) return ReplyFrame({});
    return reply;
  }));
  Connect(c.Version);
  auto* directory = dynamic_cast<TDataDirectory*>(Session->OpenDataDirectory("Pratiche", "", false, false, false));
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(c.Run(*directory), c.Result);
  // Selecting by code and taking the last frame keeps preparatory requests out of the comparison.
  std::vector<TBytes> frames = FramesWithCode(c.Code);
  ASSERT_FALSE(frames.empty());
  std::vector<TBytes> expected = {LE32(9)};
  expected.insert(expected.end(), c.Sent.begin(), c.Sent.end());
  EXPECT_EQ(RequestValues(frames.back()), expected);
  Session->CloseDataDirectory(directory, true);
}

INSTANTIATE_TEST_SUITE_P(Operations, RemoteDirectoryTest, testing::ValuesIn(DirectoryCases()),
                         [](const testing::TestParamInfo<TDirectoryCase>& info) { return std::string(info.param.Name); });

// Collects what the two hooks receive, progress as "step percent" and log lines as they come.
struct THookLog {
  std::vector<std::string> Steps, Lines;
};

// While a backup runs, the server may send callback frames ahead of the real reply. The client
// must pass them to the directory's hooks and go on reading until the result arrives.
TEST_F(RemoteTest, TheServersProgressAndLogReachTheDirectoryHooks) {
  // The first value tells the kind of callback: 4 comes with a step text and a percentage, 5 with
  // a single log line.
  const TBytes progress = ReplyFrame(
      {.Result = CORVANE_REMOTECALLBACK, .Values = {Value(LE16(4)), Value("Copia di Clienti"), Value(LE16(40))}});
  const TBytes log = ReplyFrame({.Result = CORVANE_REMOTECALLBACK, .Values = {Value(LE16(5)), Value("Backup avviato")}});
  const TBytes done = ReplyFrame({.Values = {Value(TBytes{1})}});
  StartPeer([&](TPeerConnection& c, int) {
    if (c.ReadFrame().empty()) return;
    c.Write(ReplyFrame({.Values = {Value(LE32(9)), Value(TBytes{0})}}));
    if (c.ReadFrame().empty()) return;
    // The three frames leave in one write, so the client may find them together in its input and
    // has to separate them by their sizes.
    c.Write(Concat({log, progress, done}));
    // Without this read the handler would return straight after the reply, while the client still
    // has the directory to close.
    c.ReadFrame();
  });
  Connect();
  auto* directory = dynamic_cast<TDataDirectory*>(Session->OpenDataDirectory("Pratiche", "", false, false, false));
  THookLog hooks;
  directory->SetSteppedProgressCallback(&hooks, [](void* data, const std::string& step, uint16_t percent) {
    static_cast<THookLog*>(data)->Steps.push_back(step + " " + std::to_string(percent));
  });
  directory->SetLogCallback(&hooks, [](void* data, const std::string& line) {
    static_cast<THookLog*>(data)->Lines.push_back(line);
  });
  // The result is taken from the last frame, whose single value is 1, and not from either
  // callback.
  EXPECT_TRUE(directory->Backup("/srv/b.bkp", "Sera", 0, {"Clienti"}, true, true));
  EXPECT_EQ(hooks.Steps, std::vector<std::string>{"Copia di Clienti 40"});
  EXPECT_EQ(hooks.Lines, std::vector<std::string>{"Backup avviato"});
  // No answer went back for either callback.
  EXPECT_EQ(Peer->Received().size(), 2u);
  Session->CloseDataDirectory(directory, true);
}

}  // namespace
}  // namespace corvane::testpeer
