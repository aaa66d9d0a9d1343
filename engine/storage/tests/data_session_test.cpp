/*
 * Exercises a data session against an engine started afresh for each test: default settings, path
 * clean-up, the password list, shared data directories, hooks and the end of a session. The engine
 * creates and owns the sessions, so the tests hold plain pointers to them. A directory can be
 * opened only after a factory is installed, which the fixture does before the test body runs.
 * Hooks are a function plus a client pointer that comes back on each call, so counters behind that
 * pointer show which hook ran. Passwords and directories are compared by address to tell a shared
 * or revived object from a new one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/os_system.h"

namespace corvane {
namespace {

class DataSessionTest : public testing::Test {
 protected:
  // The order matters: the session comes from an initialized engine, and the factory has to be in
  // place before a test opens a directory.
  void SetUp() override {
    Engine.Initialize("corvane.lck");
    Session = Engine.StartDataSession();
    Session->SetDataDirectoryFactory(MakeDirectory);
  }

  // Static, so it can be handed over as a plain function; the session being served arrives as
  // owner instead of through the fixture.
  static std::unique_ptr<TDataDirectoryBase> MakeDirectory(TDataSession& owner, const std::string& name,
                                                           const std::string& path) {
    return std::make_unique<TDataDirectoryBase>(owner, name, path);
  }

  // Gives the current directory in the form the session reports paths, with one closing delimiter;
  // the root stays "/" and does not become "//".
  std::string CurrentDir() const {
    std::string dir = GetCurrentDirText();
    return dir.back() == '/' ? dir : dir + "/";
  }

  TDataEngine Engine;
  // Borrowed from Engine. A test that closes the session must stop using this pointer.
  TDataSession* Session = nullptr;
};

TEST_F(DataSessionTest, Defaults) {
  EXPECT_EQ(Session->LockProtocol(), lpPessimistic);
  EXPECT_EQ(Session->LockRetries(), 15);
  EXPECT_EQ(Session->LockWait(), 100u);
  EXPECT_EQ(Session->Progress(), 20);
  // Follows from the progress count above: 100 / 20 = 5.
  EXPECT_EQ(Session->ProgressPercent(), 5);
  EXPECT_FALSE(Session->StrictChangeDetection());
  EXPECT_FALSE(Session->ForceBufferFlush());
  EXPECT_EQ(Session->PrivateDirectory(), GetTempPathText());
  EXPECT_FALSE(Session->IsRemote());
  EXPECT_FALSE(Session->IsServer());
  EXPECT_EQ(Session->GetRemoteLocation(), "");
  EXPECT_EQ(Session->PasswordCount(), 0u);
  EXPECT_EQ(Session->DataDirectoryCount(), 0u);
}

TEST_F(DataSessionTest, ProgressPercent) {
  // The step is the whole-number part of 100 / count: 3 gives 33, and 101 gives 0. A count of 0
  // cannot divide and answers 100, the same as a count of 1.
  const std::pair<uint16_t, uint16_t> cases[] = {{0, 100}, {1, 100}, {3, 33}, {20, 5}, {101, 0}};
  for (auto [count, step] : cases) {
    Session->SetProgress(count);
    EXPECT_EQ(Session->ProgressPercent(), step) << count;
  }
}

TEST_F(DataSessionTest, PrivateDirectoryIsTrimmedWithOneDelimiter) {
  const std::pair<std::string, std::string> cases[] = {
      {"  /tmp/work  ", "/tmp/work/"}, {"/tmp/work//", "/tmp/work/"}, {"\\tmp\\work", "/tmp/work/"}, {"/", "/"}};
  // One session takes all the values in turn, so each result must replace the one before it
  // completely.
  for (const auto& [set, expected] : cases) {
    Session->SetPrivateDirectory(set);
    EXPECT_EQ(Session->PrivateDirectory(), expected) << set;
  }
  // Nothing is left after trimming, and the session then falls back to the current directory
  // rather than to "/" or the previous value.
  Session->SetPrivateDirectory("   ");
  EXPECT_EQ(Session->PrivateDirectory(), CurrentDir());
}

TEST_F(DataSessionTest, PasswordsAreAddedOnceAndTakenBackWhenRemoved) {
  Session->AddPassword("");
  EXPECT_EQ(Session->PasswordCount(), 0u);
  Session->AddPassword("Secret");
  Session->AddPassword("Secret");
  // Differs from the entry before it only in case and counts as another password, while the exact
  // repeat above it adds nothing; hence two entries.
  Session->AddPassword("secret");
  ASSERT_EQ(Session->PasswordCount(), 2u);
  EXPECT_TRUE(Session->CheckForPassword("Secret"));
  EXPECT_FALSE(Session->CheckForPassword("SECRET"));

  TDataPassword* secret = Session->GetDataPassword("Secret");
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->DataSession(), Session);
  // The engine itself serves as the cipher. The cast turns its address into that of its
  // TBlockCipher base, so that both sides compare as the same pointer type.
  EXPECT_EQ(&secret->Cipher(), static_cast<TBlockCipher*>(&Engine));
  EXPECT_EQ(secret->Digest(), MD5DigestOfString("Secret"));
  EXPECT_EQ(Session->FindPasswordForDigest(MD5DigestOfString("secret")), Session->GetDataPassword("secret"));
  EXPECT_EQ(Session->FindPasswordForDigest(MD5DigestOfString("other")), nullptr);

  // A removed password keeps its key schedule for the tables that use it and
  // comes back as the same object.
  Session->DeletePassword("Secret");
  // Removing a password the session does not have is accepted silently, so the count falls by one
  // in total, from 2 to 1.
  Session->DeletePassword("unknown");
  EXPECT_EQ(Session->PasswordCount(), 1u);
  EXPECT_EQ(Session->GetDataPassword("Secret"), nullptr);
  Session->AddPassword("Secret");
  EXPECT_EQ(Session->GetDataPassword("Secret"), secret);
  // Revival appends: "secret" moved up to position 0 when "Secret" was removed, so the returning
  // object sits at 1, not at its old place.
  EXPECT_EQ(Session->Password(1), secret);
}

// The answer AnswerPassword gives. It outlives a single test, so a test that asks through that
// function sets it first.
bool gAnswer = false;
int gAsked = 0;
// Counts through client_data, which must point to an int, so the count also shows which pointer
// the session passed along.
bool AnswerPassword(void* client_data) {
  ++*static_cast<int*>(client_data);
  return gAnswer;
}

TEST_F(DataSessionTest, PasswordHookInstalledInsideTheEngineLastsUntilItLeaves) {
  // With no hook installed the question is answered no.
  EXPECT_FALSE(Session->AskForPassword());
  Session->SetPasswordCallback(&gAsked, AnswerPassword);
  gAnswer = true;
  EXPECT_TRUE(Session->AskForPassword());
  EXPECT_EQ(gAsked, 1);

  // Inside the engine the hook still answers; one installed meanwhile (by a
  // component wrapping the session for a hook) lasts until the mark goes.
  int inner_asked = 0;
  Session->SetInsideEngine(true);
  // The mark is a flag and does not nest: it is set twice here, and the single
  // SetInsideEngine(false) below ends it.
  Session->SetInsideEngine(true);
  EXPECT_TRUE(Session->AskForPassword());
  EXPECT_EQ(gAsked, 2);
  // Answers the opposite of the outer hook, so the result as well as the two counters tells which
  // of them was asked.
  Session->SetPasswordCallback(&inner_asked, [](void* c) {
    ++*static_cast<int*>(c);
    return false;
  });
  EXPECT_FALSE(Session->AskForPassword());
  EXPECT_EQ(inner_asked, 1);
  Session->SetInsideEngine(false);
  // Leaving the engine has put the outer function back together with its own client pointer:
  // gAsked goes from 2 to 3 while inner_asked stays at 1.
  EXPECT_TRUE(Session->AskForPassword());
  EXPECT_EQ(gAsked, 3);
  EXPECT_EQ(inner_asked, 1);
}

TEST_F(DataSessionTest, DirectoriesAreSharedByPathAndCountedByUse) {
  // The first flag becomes KeepTablesOpen, and the last one decides whether the name must match as
  // well as the path. The path is trimmed and closed with a delimiter before it is stored.
  TDataDirectoryBase* a = Session->OpenDataDirectory("Dati", " /tmp/pratica ", true, false, false);
  EXPECT_EQ(a->Directory(), "/tmp/pratica/");
  EXPECT_EQ(a->Name(), "Dati");
  EXPECT_EQ(&a->DataSession(), Session);
  EXPECT_TRUE(a->KeepTablesOpen());
  EXPECT_EQ(a->UseCount(), 1);
  EXPECT_EQ(Session->DataDirectory(a->Handle()), a);

  // The same path, however written; names count only when asked.
  EXPECT_EQ(Session->OpenDataDirectory("Other", "\\TMP\\Pratica\\", false, false, false), a);
  EXPECT_EQ(a->UseCount(), 2);
  // With names compared, "Other" does not fit the entry called "Dati", so the same path gets a
  // second directory.
  TDataDirectoryBase* b = Session->OpenDataDirectory("Other", "/tmp/pratica", false, false, true);
  EXPECT_NE(b, a);
  // Names are trimmed and compared without regard to case too, so this is a third use of a.
  EXPECT_EQ(Session->OpenDataDirectory(" dati ", "/tmp/pratica", false, false, true), a);
  EXPECT_EQ(Session->DataDirectoryCount(), 2u);

  // Each open is paired with a close: three uses less two leaves one.
  Session->CloseDataDirectory(a, false);
  Session->CloseDataDirectory(a, false);
  EXPECT_EQ(a->UseCount(), 1);
  // The last use ends here and the session drops the directory. The pointer a must not be followed
  // afterwards; what remains in the list is b.
  Session->CloseDataDirectory(a, false);
  EXPECT_EQ(Session->DataDirectoryCount(), 1u);

  // Not the session's: left alone.
  TDataSession* other = Engine.StartDataSession();
  other->SetDataDirectoryFactory(MakeDirectory);
  TDataDirectoryBase* foreign = other->OpenDataDirectory("X", "/tmp/x", false, false, false);
  Session->CloseDataDirectory(foreign, false);
  Session->CloseDataDirectory(nullptr, false);
  EXPECT_EQ(foreign->UseCount(), 1);
  EXPECT_EQ(Session->DataDirectoryCount(), 1u);
}

TEST_F(DataSessionTest, DirectoryWithoutPath) {
  TDataDirectoryBase* memory = Session->OpenDataDirectory("memory", "", false, false, false);
  EXPECT_EQ(memory->Directory(), "");
  // A path of blanks stands for the current directory, so it must not be matched with the
  // directory opened without a path.
  TDataDirectoryBase* here = Session->OpenDataDirectory("Dati", "  ", false, false, false);
  EXPECT_EQ(here->Directory(), CurrentDir());
  EXPECT_NE(here, memory);
}

TEST_F(DataSessionTest, DirectoryNeedsAnInstalledClass) {
  TDataSession* bare = Engine.StartDataSession();
  // Cleared explicitly, so that the test does not depend on what a new session starts with.
  bare->SetDataDirectoryFactory(nullptr);
  EXPECT_THROW(bare->OpenDataDirectory("Dati", "/tmp", false, false, false), std::logic_error);
  // The failed open must leave no half-made entry in the list.
  EXPECT_EQ(bare->DataDirectoryCount(), 0u);
}

struct TRightsLog {
  // Names are appended, so "Dati" also proves a single call; two calls would give "DatiDati".
  std::string Asked;
};

TEST_F(DataSessionTest, PathAndRightsHooks) {
  std::string path = "unchanged";
  uint32_t rights = 7;
  // Without hooks the session leaves the caller's values as they were and lets any right pass,
  // here even drDelete.
  Session->DoGetPath("Dati", path);
  Session->DoGetRights("Dati", rights);
  TDataDirectoryBase* dir = Session->OpenDataDirectory("Dati", "/tmp", false, false, false);
  Session->DoCheckRights(*dir, drDelete);
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(rights, 7u);

  TRightsLog log;
  Session->SetGetPathCallback(&log, [](void* c, const std::string& name, std::string& p) {
    static_cast<TRightsLog*>(c)->Asked += name;
    p = "/data/" + name;
  });
  // Rights form a bit set with one bit per right. The expected value 1 below means that drRead is
  // bit 0.
  Session->SetGetRightsCallback(&log, [](void*, const std::string&, uint32_t& r) { r = 1u << drRead; });
  // The check has no result to return: coming back normally grants the right, and raising refuses
  // it.
  Session->SetCheckRightsCallback(&log, [](void*, TDataDirectoryBase& d, uint8_t right) {
    if (right != drRead) RaiseError(CORVANE_REMOTENOTAUTH, {.DatabaseName = d.Name()});
  });
  Session->DoGetPath("Dati", path);
  Session->DoGetRights("Dati", rights);
  EXPECT_EQ(path, "/data/Dati");
  EXPECT_EQ(log.Asked, "Dati");
  EXPECT_EQ(rights, 1u);
  Session->DoCheckRights(*dir, drRead);
  EXPECT_THROW(Session->DoCheckRights(*dir, drDelete), ECorvaneEngineError);
}

TEST_F(DataSessionTest, RemoteRequestsRaiseAClearError) {
  // A try block instead of EXPECT_THROW, because the exception's fields are examined; FAIL catches
  // the case where nothing is raised.
  try {
    Session->RemoteRequest(REQUEST_ADDPASSWORD, {"Secret"});
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_REMOTECONNECT);
    // The request's name travels in ErrorMessage only; the text from what() does not contain it.
    EXPECT_EQ(e.ErrorMessage, "REQUEST_ADDPASSWORD");
    EXPECT_STREQ(e.what(), "Corvane Engine Error # 11280 A connection to the database server at '' cannot be "
                           "established");
  }
}

// A directory that counts the resets and hook changes the session sends it.
class TCountingDirectory : public TDataDirectoryBase {
 public:
  using TDataDirectoryBase::TDataDirectoryBase;
  // Only records the call and does not pass it to the base class, so the log holds exactly what
  // the session sent.
  void Reset(bool reset_cursors) override { Log.push_back(reset_cursors ? "reset cursors" : "reset"); }
  void CheckCallbacks(void* client_data) override { ClientData = client_data; }
  std::vector<std::string> Log;
  void* ClientData = nullptr;
};

TEST_F(DataSessionTest, DeleteAllPasswordsKeepsThemForRevival) {
  Session->AddPassword("uno");
  Session->AddPassword("due");
  TDataPassword* uno = Session->GetDataPassword("uno");
  TDataPassword* due = Session->GetDataPassword("due");
  Session->DeleteAllPasswords();
  EXPECT_EQ(Session->PasswordCount(), 0u);
  EXPECT_FALSE(Session->CheckForPassword("uno"));
  // Added back in the reverse order on purpose: the list follows the order of revival, so position
  // 0 now holds "due".
  Session->AddPassword("due");
  Session->AddPassword("uno");
  EXPECT_EQ(Session->GetDataPassword("uno"), uno);
  EXPECT_EQ(Session->GetDataPassword("due"), due);
  EXPECT_EQ(Session->Password(0), due);
}

TEST_F(DataSessionTest, ResetsAndHookChangesReachEveryOpenDirectory) {
  // Has to be replaced before the first open, since the casts below rely on both directories being
  // TCountingDirectory objects.
  Session->SetDataDirectoryFactory([](TDataSession& owner, const std::string& name,
                                      const std::string& path) -> std::unique_ptr<TDataDirectoryBase> {
    return std::make_unique<TCountingDirectory>(owner, name, path);
  });
  EXPECT_FALSE(Session->HasOpenDirectories());
  auto* a = static_cast<TCountingDirectory*>(Session->OpenDataDirectory("A", "/tmp/a", false, false, false));
  auto* b = static_cast<TCountingDirectory*>(Session->OpenDataDirectory("B", "/tmp/b", false, false, false));
  EXPECT_TRUE(Session->HasOpenDirectories());
  Session->ResetDataDirectories(true);
  EXPECT_EQ(a->Log, std::vector<std::string>{"reset cursors"});
  EXPECT_EQ(b->Log, std::vector<std::string>{"reset cursors"});

  int first = 0, second = 0;
  Session->SetPasswordCallback(&first, AnswerPassword);
  Session->SetProcedureProgressCallback(&first, [](void* c, const std::string& status, uint16_t percent,
                                                   bool& abort) {
    *static_cast<int*>(c) += percent;
    abort = status == "stop";
  });
  // Swaps the client pointer under the hooks already installed and keeps their functions, then
  // passes the pointer on to the open directories. From here on the counts go to second, and first
  // stays 0.
  Session->CheckCallbacks(&second);
  EXPECT_EQ(a->ClientData, &second);
  EXPECT_EQ(b->ClientData, &second);
  gAnswer = false;
  Session->AskForPassword();
  bool abort = false;
  Session->DoProcedureProgress("stop", 40, abort);
  EXPECT_TRUE(abort);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 41);  // one password question, 40 percent

  Session->CloseDataDirectory(a, false);
  Session->CloseDataDirectory(b, false);
  EXPECT_FALSE(Session->HasOpenDirectories());
}

TEST_F(DataSessionTest, ServerProcedureClearsTheOutValuesAndRunsTheEngineHook) {
  uint16_t out_count = 9, blob_count = 9;
  int marker = 0;
  // The pointers start out non-null and the counts at 9, so that clearing them is visible even
  // with no hook installed.
  void* definitions = &marker;
  void* record = &marker;
  void* blobs = &marker;
  Session->ServerProcedure("Ricalcola", 0, nullptr, nullptr, out_count, definitions, record, blob_count, blobs);
  EXPECT_EQ(out_count, 0);
  EXPECT_EQ(blob_count, 0);
  EXPECT_EQ(definitions, nullptr);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(blobs, nullptr);

  // Static, because the hook below is a lambda without captures and can still reach a variable of
  // static storage.
  static std::string seen;
  Engine.Hooks().SetServerProcedureCallback(
      nullptr, [](void*, TDataSession* s, const std::string& name, uint16_t in_count, const void*, const void*,
                  uint16_t& out, void*&, void*&, uint16_t&, void*&) {
        // Notes the mark while the hook runs: the session sets it for the length of the call and
        // clears it on return, as the last check confirms.
        seen = name + " " + std::to_string(in_count) + (s->InsideEngine() ? " inside" : "");
        out = 2;
      });
  Session->ServerProcedure("Ricalcola", 3, nullptr, nullptr, out_count, definitions, record, blob_count, blobs);
  EXPECT_EQ(seen, "Ricalcola 3 inside");
  EXPECT_EQ(out_count, 2);
  EXPECT_FALSE(Session->InsideEngine());
}

// Counts its own end.
struct TCountedObject : TCallbackSessionObject {
  explicit TCountedObject(int& freed) : Freed(freed) {}
  ~TCountedObject() override { ++Freed; }
  // The counter must outlive the object, whose destructor writes to it.
  int& Freed;
};

TEST_F(DataSessionTest, TheCallbackObjectIsOwnedUnlessItLetsGo) {
  int freed = 0;
  Session->SetName("Session_Pratica_-1");
  EXPECT_EQ(Session->Name(), "Session_Pratica_-1");
  Session->SetCallbackSessionObject(std::make_unique<TCountedObject>(freed));
  Session->SetCallbackSessionObject(std::make_unique<TCountedObject>(freed));
  // Installing a new object frees the one held before.
  EXPECT_EQ(freed, 1);
  TCountedObject other(freed);
  Session->ReleaseCallbackSessionObject(&other);  // not the one held
  EXPECT_NE(Session->CallbackSessionObject(), nullptr);

  auto kept = std::make_unique<TCountedObject>(freed);
  TCountedObject* raw = kept.get();
  Session->SetCallbackSessionObject(std::move(kept));
  EXPECT_EQ(freed, 2);
  // Letting go ends the session's ownership without freeing: the count is still 2, and the test
  // has to delete the object itself.
  Session->ReleaseCallbackSessionObject(raw);
  EXPECT_EQ(Session->CallbackSessionObject(), nullptr);
  delete raw;
  EXPECT_EQ(freed, 3);

  Session->SetCallbackSessionObject(std::make_unique<TCountedObject>(freed));
  // Closing here also ends the held object while freed is still in scope. The four ends are two
  // replacements, one manual delete and this one; the local other is destroyed only after the last
  // check.
  Engine.CloseDataSession(Session);
  Session = nullptr;
  EXPECT_EQ(freed, 4);  // freed with the session
}

TEST_F(DataSessionTest, AServerEngineMarksItsSessionsOutsideHooks) {
  EXPECT_FALSE(Session->IsServer());
  // The engine is reset, marked as a server and initialized again before a new session is started.
  // The fixture's Session belongs to the earlier run and is not used after this.
  Engine.Reset();
  Engine.SetServer(true);
  Engine.Initialize("corvane.lck");
  TDataSession* server_session = Engine.StartDataSession();
  EXPECT_TRUE(server_session->IsServer());
  // The engine is still a server, but a session marked as inside it answers no until the mark is
  // cleared.
  server_session->SetInsideEngine(true);
  EXPECT_FALSE(server_session->IsServer());
}

}  // namespace
}  // namespace corvane
