// The request cycle around the frames: buffers, progress, the request lock,
// the session's generic request and the names of the request codes.
#include <algorithm>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/data_directory.h"
#include "engine/storage/field_definition.h"
#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

// One log can serve both directions, since sends and receives go to separate lists. Each pair is
// (bytes so far, percent), kept in the order of the calls, which is what ExpectSteps relies on.
struct TProgressLog {
  std::vector<std::pair<int32_t, uint16_t>> Send, Receive;
};

// The session hands back the untyped pointer given at registration, so the log behind it must be a
// TProgressLog and must live as long as the hook can still be called.
bool LogSend(void* data, int32_t bytes, uint16_t percent) {
  static_cast<TProgressLog*>(data)->Send.emplace_back(bytes, percent);
  return true;
}

bool LogReceive(void* data, int32_t bytes, uint16_t percent) {
  static_cast<TProgressLog*>(data)->Receive.emplace_back(bytes, percent);
  return true;
}

// Checks the shape of one direction's log: it opens at (0, 0), closes at (total, 100), and each
// report between them is at least `step` percent above the one before. With a step of 10, the
// percentages 0, 10, 21, 95, 100 pass, because the last gap is exempt, while 0, 10, 15, 100 fail
// at index 2.
void ExpectSteps(const std::vector<std::pair<int32_t, uint16_t>>& log, int32_t total, uint16_t step) {
  // front() and back() need a non-empty log. A failed ASSERT leaves this helper alone, so the
  // calling test carries on with its next line. A log of exactly two reports passes here and
  // leaves the step loop nothing to check.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), std::make_pair(int32_t(0), uint16_t(0)));
  EXPECT_EQ(log.back(), std::make_pair(total, uint16_t(100)));
  // Steps between the first and the closing report; the closing one may be nearer.
  for (size_t i = 1; i + 1 < log.size(); ++i) EXPECT_GE(log[i].second, log[i - 1].second + step) << i;
  // Byte counts must strictly grow, the closing report included, so a total reported twice fails
  // here even though its percentage would be right.
  for (size_t i = 1; i < log.size(); ++i) EXPECT_GT(log[i].first, log[i - 1].first) << i;
}

// Sends 1 MiB and receives 10 MiB in one request, then checks two things: the progress reports in
// both directions, and that buffers grown for large frames shrink again once the request is over.
TEST_F(RemoteTest, LargeFramesReportProgressAndLeaveSmallBuffers) {
  const std::string big_request(1 << 20, 'r');
  const std::string big_reply(10 << 20, 'p');
  TProgressLog log;
  // The checks at the end read the step back through ProgressPercent() instead of repeating the
  // 10, so they follow the value the session really holds.
  Session->SetProgress(10);
  StartPeer(Serve({ReplyFrame({.Values = {Value(big_reply)}})}));
  Connect();
  // The hooks see the request alone, not the connect handshake.
  Session->SetSendCallback(&log, &LogSend);
  Session->SetReceiveCallback(&log, &LogReceive);
  {
    // The inner block sets the guard's lifetime. Buffer sizes are measured once while the request
    // is still open and again after the guard has gone, and the difference between the two is the
    // point of the test.
    TRemoteRequestGuard guard(*Session);
    Session->SetRequestCode(REQUEST_PUTBLOB);
    Session->BeginPack();
    Session->PackString(big_request);
    Session->EndPack();
    Session->SendReceive();
    // The reply has to be unpacked while the guard still holds the request, before the receive
    // buffer goes back to its small size.
    std::string value;
    Session->UnpackString(value);
    EXPECT_EQ(value, big_reply);
    // A lower bound is enough here, because the buffer must hold the framing as well as the
    // 10,485,760 bytes of text.
    EXPECT_GE(Session->ReceiveBufferSize(), 10 << 20);
    EXPECT_GE(Session->SendBufferSize(), 1 << 20);
  }
  // Both buffers are back at 65536 bytes, the size a new session starts with, so one large request
  // doesn't pin its memory for the rest of the session.
  EXPECT_EQ(Session->ReceiveBufferSize(), 65536);
  EXPECT_EQ(Session->SendBufferSize(), 65536);
  // A frame adds 31 bytes to its single value and is padded up to a multiple of 8. For the request
  // that is 1,048,576 + 31 = 1,048,607, rounded up to 1,048,608. The sum holds for uncompressed
  // frames; a run of one letter would shrink to far less if it were compressed.
  const int32_t sent = int32_t((27 + big_request.size() + 4 + 7) / 8 * 8);
  // By the same rule the reply is 10,485,760 + 31 = 10,485,791, rounded up to 10,485,792.
  const int32_t received = int32_t((27 + big_reply.size() + 4 + 7) / 8 * 8);
  ExpectSteps(log.Send, sent, Session->ProgressPercent());
  ExpectSteps(log.Receive, received, Session->ProgressPercent());
  // ExpectSteps is content with just an opening and a closing report. This makes sure that a long
  // reply also reports on its way.
  EXPECT_GT(log.Receive.size(), 3u);
}

// CheckCallbacks replaces the data pointer of hooks that are already registered and keeps their
// functions: LogSend and LogReceive still run, but they write into the second log.
TEST_F(RemoteTest, NewClientDataReachesTheProgressHooks) {
  TProgressLog first, second;
  Session->SetSendCallback(&first, &LogSend);
  Session->SetReceiveCallback(&first, &LogReceive);
  // The swap comes before Connect, so not even the connect handshake may leave an entry in the
  // first log.
  Session->CheckCallbacks(&second);
  StartPeer(Serve({ReplyFrame({})}));
  Connect();
  Session->RemoteRequest(REQUEST_PING);
  EXPECT_TRUE(first.Send.empty());
  EXPECT_TRUE(first.Receive.empty());
  EXPECT_FALSE(second.Send.empty());
  EXPECT_FALSE(second.Receive.empty());
}

// A request that ends in an error must still release the request lock, or the next request from
// another thread would hang.
TEST_F(RemoteTest, AFailedRequestLeavesTheLockFree) {
  // The frame itself is sound, but its result code is an error. RemoteRequest therefore raises
  // after a complete exchange, not because of a broken connection.
  StartPeer(Serve({ReplyFrame({.Result = CORVANE_EOF, .Values = {}})}));
  Connect(40800);
  EXPECT_NE(CodeOf([&] { Session->RemoteRequest(REQUEST_GETNEXTRECORD); }), 0);
  // The lock is tried from a second thread on purpose. If it is re-entrant, the thread that ran
  // the failed request could take it again even while still holding it, and the test would prove
  // nothing.
  auto other = std::async(std::launch::async, [this] {
    Session->StartRemoteRequest();
    Session->EndRemoteRequest();
  });
  // A lock still held would keep the other thread waiting for good.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // wait_for only tells that the thread has finished; get() rethrows an exception that ended it,
  // so a failing StartRemoteRequest isn't lost.
  other.get();
}

TEST_F(RemoteTest, SessionOperationsGoThroughTheRequestCycle) {
  // Answers each request with an empty reply until ReadFrame returns an empty frame, so the test
  // needn't fix the number of replies beforehand.
  StartPeer([](TPeerConnection& c, int) {
    while (!c.ReadFrame().empty()) c.Write(ReplyFrame({}));
  });
  Connect();
  Session->AddPassword("Segreto");
  Session->DeletePassword("Segreto");
  Session->DeleteAllPasswords();
  EXPECT_EQ(Session->PasswordCount(), 0u);
  // Three session calls give three frames. The connect handshake isn't among them, so index 0 is
  // the first operation.
  const std::vector<TBytes> frames = Peer->Received();
  ASSERT_EQ(frames.size(), 3u);
  // The request code is the 16-bit little-endian number at byte 21 of a frame.
  EXPECT_EQ(ReadLE16(frames[0], 21), REQUEST_ADDPASSWORD);
  EXPECT_EQ(RequestValues(frames[0]), std::vector<TBytes>{Bytes("Segreto")});
  EXPECT_EQ(ReadLE16(frames[1], 21), REQUEST_DELPASSWORD);
  EXPECT_EQ(ReadLE16(frames[2], 21), REQUEST_DELALLPASSWORDS);
  EXPECT_TRUE(RequestValues(frames[2]).empty());
}

// Opening a directory yields an identifier from the server, and later requests of that directory
// must carry it as their first value.
TEST_F(RemoteTest, DirectoriesReachTheServerThroughTheirSession) {
  // The first reply answers the open with identifier 9, and the second answers the table check
  // with a 1. Replies are served in this order, so an additional request in between would take the
  // wrong one.
  StartPeer(Serve({ReplyFrame({.Values = {Value(LE32(9)), Value(TBytes{0})}}),
                   ReplyFrame({.Values = {Value(TBytes{1})}})}));
  Connect();
  TDataDirectoryBase* base = Session->OpenDataDirectory("Pratiche", "", false, false, false);
  // The session returns the base type. The cast gives null for another kind of directory, hence
  // the ASSERT before the pointer is used.
  auto* directory = dynamic_cast<TDataDirectory*>(base);
  ASSERT_NE(directory, nullptr);
  EXPECT_TRUE(directory->IsRemote());
  EXPECT_TRUE(directory->DataTableExists("Clienti", false, false));
  const std::vector<TBytes> frames = Peer->Received();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(ReadLE16(frames[0], 21), REQUEST_OPENDATADIR);
  EXPECT_EQ(RequestValues(frames[0]), (std::vector<TBytes>{Bytes("Pratiche"), TBytes{0}}));
  EXPECT_EQ(ReadLE16(frames[1], 21), REQUEST_TABLEEXISTS);
  // The directory's remote identifier leads its requests.
  EXPECT_EQ(RequestValues(frames[1]), (std::vector<TBytes>{LE32(9), Bytes("Clienti")}));
  // The directory is closed after the frames were copied, because closing sends a request of its
  // own and would upset the count of two.
  Session->CloseDataDirectory(base, true);
}

// The expected order of values is the parameter count, one definition image for each parameter,
// then the record bytes of each parameter, with a BLOB's contents following directly after that
// BLOB's bytes.
TEST_F(RemoteTest, ParametersTravelAsDefinitionsRecordBytesAndBlobContents) {
  TFieldDefinition params[3];
  params[0].FieldName = "Importo";
  params[0].DataType = dtInteger;
  params[0].DataSize = 4;
  // Each parameter takes DataSize + 1 bytes from its offset: Importo covers bytes 2 to 6, Nota 7
  // to 17 and Codice 18 to 21. That makes the 22 bytes of the record, whose first two belong to no
  // parameter.
  params[0].Offset = 2;
  params[1].FieldName = "Nota";
  params[1].DataType = dtBlob;
  params[1].DataSize = 10;
  params[1].Offset = 7;
  params[2].FieldName = "Codice";
  params[2].DataType = dtString;
  params[2].DataSize = 3;
  params[2].Offset = 18;
  TBytes record(22);
  // The pattern runs from 1 to 64 without repeats or zeros, so a slice taken one byte off differs,
  // and bytes that were cleared can be told from bytes that were copied.
  for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 3 + 1);
  StartPeer(Serve({ReplyFrame({})}));
  Connect();
  {
    TRemoteRequestGuard guard(*Session);
    Session->SetRequestCode(REQUEST_EXECUTESTMT);
    Session->BeginPack();
    // The last argument holds the contents of the BLOB parameters. There is one such parameter, so
    // there is one text.
    Session->PackParameters(3, params, record.data(), {"testo lungo"});
    Session->EndPack();
    Session->SendReceive();
  }
  std::vector<TBytes> expected = {LE16(3)};
  for (const TFieldDefinition& p : params) {
    // The image starts out as 768 zeros, so whatever WriteFieldDefinition leaves untouched is
    // expected to travel as zero.
    TBytes image(768);
    WriteFieldDefinition(p, image.data(), TFieldImageKind::fiRemote);
    expected.push_back(image);
  }
  expected.emplace_back(record.begin() + 2, record.begin() + 7);
  // The BLOB's flag and length travel, its 4-byte reference as zeros.
  TBytes blob(record.begin() + 7, record.begin() + 18);
  // Bytes 5 to 8 of the slice are bytes 12 to 15 of the record. Their pattern values 37, 40, 43
  // and 46 must not reach the server.
  std::fill(blob.begin() + 5, blob.begin() + 9, 0);
  expected.push_back(blob);
  expected.push_back(Bytes("testo lungo"));
  expected.emplace_back(record.begin() + 18, record.begin() + 22);
  EXPECT_EQ(RequestValues(Peer->Received().at(0)), expected);
}

// RemoteRequest doesn't interpret the reply: each value comes back as a string of its raw bytes.
// The empty value keeps its place, and the number 3 arrives as the four bytes 03 00 00 00.
TEST_F(RemoteTest, TheGenericRequestReturnsEveryReplyValue) {
  StartPeer(Serve({ReplyFrame({.Values = {Value("uno"), Value(""), Value(LE32(3))}})}));
  Connect();
  EXPECT_EQ(Session->RemoteRequest(REQUEST_GETTABLENAMES, {"a", "b"}),
            (std::vector<std::string>{"uno", "", std::string("\x03\0\0\0", 4)}));
  EXPECT_EQ(RequestValues(Peer->Received().at(0)), (std::vector<TBytes>{Bytes("a"), Bytes("b")}));
}

// Two different causes must give the same connect error: a remote session for which no protocol
// client can be made, and a session that isn't remote although the protocol is installed.
TEST_F(RemoteTest, WithoutTheProtocolARemoteSessionRaisesTheConnectError) {
  // The factory is a static default shared by all sessions, so it has to be put back before the
  // test ends, or later tests would run without a protocol client.
  TDataSession::SetDefaultRemoteClientFactory(nullptr);
  TDataSession* other = Engine.StartDataSession();
  other->SetIsRemote(true);
  EXPECT_EQ(CodeOf([&] { other->RemoteRequest(REQUEST_PING); }), CORVANE_REMOTECONNECT);
  // The location comes from the session's own settings, so it can be read even when no client
  // could be made.
  EXPECT_EQ(other->GetRemoteLocation(), "127.0.0.1");
  // The checks above are EXPECTs and not ASSERTs, so a mismatch there doesn't skip this restoring
  // call.
  InstallRemoteProtocolClient();
  other->SetIsRemote(false);
  EXPECT_EQ(CodeOf([&] { other->RemoteRequest(REQUEST_PING); }), CORVANE_REMOTECONNECT);
  EXPECT_EQ(other->GetRemoteLocation(), "");
}

TEST_F(RemoteTest, ARemoteSessionStartsWithTheProtocolDefaults) {
  TDataSession* fresh = Engine.StartDataSession();
  EXPECT_FALSE(fresh->IsRemote());
  EXPECT_FALSE(fresh->IsEncrypted());
  EXPECT_EQ(fresh->EncryptPassword(), "vuzizavezud");
  EXPECT_EQ(fresh->Compression(), 0);
  EXPECT_EQ(fresh->TimeOut(), 300);
  EXPECT_EQ(fresh->Address(), "127.0.0.1");
  EXPECT_EQ(fresh->Port(), 12005);
  EXPECT_FALSE(fresh->Connected());
  EXPECT_EQ(fresh->RemoteEngineVersion(), 0);
  // Levels above 9 are capped rather than refused, so 12 reads back as 9.
  fresh->SetCompression(12);
  EXPECT_EQ(fresh->Compression(), 9);
  fresh->SetIsRemote(true);
  EXPECT_EQ(fresh->GetRemoteLocation(), "127.0.0.1");
  // While no host is set, the location is the address. Once there is a host name, it takes
  // precedence.
  fresh->SetHost("server.local");
  EXPECT_EQ(fresh->GetRemoteLocation(), "server.local");
  // The first request service makes the client; its buffers start at one step.
  EXPECT_EQ(fresh->ReceiveBufferSize(), 65536);
  EXPECT_EQ(fresh->SendBufferSize(), 65536);
}

// One expected pair. The table is written out by hand, apart from the REQUEST_ constants, so that
// a changed number or name shows up as a difference.
struct TRequestName {
  uint16_t Code;
  const char* Name;
};

// The request catalogue as the protocol lists it.
constexpr TRequestName kRequestNames[] = {
    {0, "REQUEST_CONNECTPARAMS"}, {1, "REQUEST_PING"}, {10, "REQUEST_RECONNECT"}, {20, 
    "REQUEST_LOGIN"}, {30, "REQUEST_LOGOUT"}, {40, "REQUEST_SESSIONPARAMS"}, {41, 
    "REQUEST_DELALLMEMTABLES"}, {50, "REQUEST_GETTABLENAMES"}, {60, "REQUEST_OPENDATADIR"}, {70, 
    "REQUEST_CLOSEDATADIR"}, {80, "REQUEST_ADDPASSWORD"}, {90, "REQUEST_DELPASSWORD"}, {100, 
    "REQUEST_DELALLPASSWORDS"}, {110, "REQUEST_STARTTRANS"}, {120, "REQUEST_COMMITTRANS"}, {130, 
    "REQUEST_ROLLBACKTRANS"}, {131, "REQUEST_BACKUP"}, {132, "REQUEST_BACKUPINFO"}, {133, 
    "REQUEST_RESTORE"}, {140, "REQUEST_CREATECURSOR"}, {150, "REQUEST_OPENCURSOR"}, {160, 
    "REQUEST_CLOSECURSOR"}, {170, "REQUEST_FREECURSOR"}, {180, "REQUEST_SETINDEXNAME"}, {190, 
    "REQUEST_SETTOBEGIN"}, {200, "REQUEST_SETTOEND"}, {210, "REQUEST_SETTORECNO"}, {220, 
    "REQUEST_SETTOCURSOR"}, {230, "REQUEST_GETCURRECORD"}, {240, "REQUEST_CLONECURRECORD"}, {250, 
    "REQUEST_GETNEXTRECORD"}, {260, "REQUEST_GETPRIORRECORD"}, {270, "REQUEST_APPENDRECORD"}, {280, 
    "REQUEST_MODIFYRECORD"}, {290, "REQUEST_DELETERECORD"}, {300, "REQUEST_CANCELRECORD"}, {310, 
    "REQUEST_FLUSHBUFFERS"}, {320, "REQUEST_FLUSHOSBUFFERS"}, {330, "REQUEST_REFRESH"}, {340, 
    "REQUEST_SETTOBOOKMARK"}, {350, "REQUEST_FIND"}, {360, "REQUEST_LOCATE"}, {370, 
    "REQUEST_SETRANGE"}, {380, "REQUEST_RESETRANGE"}, {390, "REQUEST_LOCKTABLE"}, {400, 
    "REQUEST_UNLOCKTABLE"}, {410, "REQUEST_UNLOCKRECORD"}, {420, "REQUEST_LOCKSEMAPHORE"}, {430, 
    "REQUEST_UNLOCKSEMAPHORE"}, {440, "REQUEST_GETDATAHEADER"}, {450, "REQUEST_TABLEEXISTS"}, {451, 
    "REQUEST_TABLESIZE"}, {470, "REQUEST_CREATETABLE"}, {480, "REQUEST_ALTERTABLE"}, {490, 
    "REQUEST_REPAIRTABLE"}, {500, "REQUEST_UPGRADETABLE"}, {510, "REQUEST_EMPTYTABLE"}, {520, 
    "REQUEST_DELETETABLE"}, {530, "REQUEST_RENAMETABLE"}, {540, "REQUEST_OPTIMIZETABLE"}, {550, 
    "REQUEST_COPYTABLE"}, {560, "REQUEST_IMPORTTABLE"}, {570, "REQUEST_EXPORTTABLE"}, {580, 
    "REQUEST_LOADFROMSTREAM"}, {590, "REQUEST_SAVETOSTREAM"}, {600, "REQUEST_ADDPRIMARYINDEX"}, {610, 
    "REQUEST_ADDSECONDARYINDEX"}, {620, "REQUEST_DELETEINDEX"}, {630, "REQUEST_DELETEALLINDEXES"}, 
    {640, "REQUEST_OPENBLOB"}, {650, "REQUEST_FREEBLOB"}, {660, "REQUEST_FREEALLBLOBS"}, {670, 
    "REQUEST_GETBLOB"}, {680, "REQUEST_PUTBLOB"}, {690, "REQUEST_TRUNCATEBLOB"}, {700, 
    "REQUEST_GETBLOBSIZE"}, {710, "REQUEST_TEXTINDEXPARAMS"}, {720, "REQUEST_ADDEXPRFILTER"}, {730, 
    "REQUEST_ADDCALLBACKFILTER"}, {740, "REQUEST_DROPFILTER"}, {750, "REQUEST_ACTIVATEFILTER"}, {760, 
    "REQUEST_DEACTIVATEFILTER"}, {770, "REQUEST_GETFILTEROPTIMIZELEVEL"}, {780, 
    "REQUEST_CALLBACKRESPONSE"}, {790, "REQUEST_CREATESTMT"}, {800, "REQUEST_PREPARESTMT"}, {810, 
    "REQUEST_EXECUTESTMT"}, {820, "REQUEST_FREESTMT"}, {830, "REQUEST_SAVERESULT"}, {850, 
    "REQUEST_GETUSERNAMES"}, {860, "REQUEST_ADDUSER"}, {870, "REQUEST_MODIFYUSER"}, {880, 
    "REQUEST_DELETEUSER"}, {890, "REQUEST_GETUSER"}, {900, "REQUEST_GETDBNAMES"}, {901, 
    "REQUEST_GETPROCNAMES"}, {910, "REQUEST_ADDDB"}, {911, "REQUEST_ADDPROC"}, {920, 
    "REQUEST_MODIFYDB"}, {921, "REQUEST_MODIFYPROC"}, {930, "REQUEST_DELETEDB"}, {931, 
    "REQUEST_DELETEPROC"}, {940, "REQUEST_GETDB"}, {941, "REQUEST_GETPROC"}, {950, 
    "REQUEST_GETDBUSERNAMES"}, {951, "REQUEST_GETPROCUSERNAMES"}, {960, "REQUEST_ADDDBUSER"}, {961, 
    "REQUEST_ADDPROCUSER"}, {970, "REQUEST_MODIFYDBUSER"}, {971, "REQUEST_MODIFYPROCUSER"}, {980, 
    "REQUEST_DELETEDBUSER"}, {981, "REQUEST_DELETEPROCUSER"}, {990, "REQUEST_GETDBUSER"}, {991, 
    "REQUEST_GETPROCUSER"}, {1000, "REQUEST_GETEVENTNAMES"}, {1010, "REQUEST_ADDEVENT"}, {1020, 
    "REQUEST_MODIFYEVENT"}, {1030, "REQUEST_DELETEEVENT"}, {1040, "REQUEST_GETEVENT"}, {1050, 
    "REQUEST_MODIFYCONFIG"}, {1060, "REQUEST_GETCONFIG"}, {1070, "REQUEST_GETLOGCOUNT"}, {1080, 
    "REQUEST_GETLOGRECORD"}, {1090, "REQUEST_GETSERVERNAME"}, {1100, "REQUEST_GETSERVERDESC"}, {1110, 
    "REQUEST_STARTSERVER"}, {1120, "REQUEST_STOPSERVER"}, {1130, "REQUEST_GETUPTIME"}, {1140, 
    "REQUEST_GETMEMORYUSAGE"}, {1150, "REQUEST_GETMAINPORT"}, {1160, "REQUEST_GETADMINPORT"}, {1170, 
    "REQUEST_GETMAINADDRESS"}, {1171, "REQUEST_GETMAINTHREADCACHESIZE"}, {1180, 
    "REQUEST_GETADMINADDRESS"}, {1181, "REQUEST_GETADMINTHREADCACHESIZE"}, {1190, 
    "REQUEST_GETSESSIONS"}, {1200, "REQUEST_GETCONNECTEDSESSIONS"}, {1210, "REQUEST_GETSESSIONINFO"}, 
    {1220, "REQUEST_DISCONNECTSESSION"}, {1230, "REQUEST_REMOVESESSION"}, {1240, 
    "REQUEST_GETDATETIME"}, {1250, "REQUEST_GETUTCDATETIME"}, {1251, "REQUEST_PROCEDURE"}, {1270, 
    "REQUEST_READNEXTRECORDBLOCK"}, {1280, "REQUEST_READPRIORRECORDBLOCK"}, {1290, 
    "REQUEST_READFIRSTRECORDBLOCK"}, {1300, "REQUEST_READLASTRECORDBLOCK"}, {1310, 
    "REQUEST_READABSOLUTERECORDBLOCK"}, {1320, "REQUEST_READBOOKMARKRECORDBLOCK"}, {1330, 
    "REQUEST_REFRESHRECORDBLOCK"}, {1340, "REQUEST_ADDRECORDBLOCK"}, {1350, 
    "REQUEST_UPDATERECORDBLOCK"}, {1360, "REQUEST_DELETERECORDBLOCK"}, 
};

TEST(RemoteRequestNames, EveryCodeHasItsName) {
  // A code listed twice in the table would collapse into one entry of this set and lower the
  // count, so the check on its size also guards the table itself.
  std::set<uint16_t> codes;
  for (const TRequestName& r : kRequestNames) {
    EXPECT_EQ(TranslateRequestConstant(r.Code), r.Name) << r.Code;
    codes.insert(r.Code);
  }
  EXPECT_EQ(codes.size(), 153u);
  // Codes without a name must give an empty string. 840 lies in a gap of the table, 2, 42, 1252
  // and 1361 each follow directly after a listed code, and 65535 is the largest value the type can
  // hold.
  for (uint16_t unnamed : {840, 2, 42, 1252, 1361, 65535}) EXPECT_EQ(TranslateRequestConstant(unnamed), "") << unnamed;
}

}  // namespace
}  // namespace corvane::testpeer
