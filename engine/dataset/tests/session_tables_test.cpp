/*
 * Checks what a session component passes on to the engine session beneath it: passwords for
 * encrypted tables, the lifetime of directories, the lock protocol and change detection. The first
 * fixture has one session and an encrypted table; the second has two sessions whose cursors meet
 * on the same record. Directories are bare pointers owned by the engine session, so in both
 * fixtures the session must be open before they are used, and they are gone once it closes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_fields.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

// A session component with a directory on a fresh folder holding one
// encrypted table "Segreta" of password "segreto".
class SessionTableTest : public EngineTest {
 protected:
  // The session is named and opened before Handle() is used, because the directory is opened
  // through that handle. The password is registered while the table is created and removed at the
  // end, so each test starts with a session that doesn't know it.
  void SetUp() override {
    EngineTest::SetUp();
    Session = std::make_unique<TCorvaneSession>(nullptr);
    Session->SetSessionName("Session_Tabelle");
    Session->SetLockRetryCount(2);
    Session->SetLockWaitTime(1);
    Session->Open();
    Directory = static_cast<TDataDirectory*>(
        Session->Handle()->OpenDataDirectory("Dati", Folder.Path(), false, false, false));
    Session->AddPassword("segreto");
    TDataTableCreateParams params;
    params.NewEncrypted = true;
    params.NewPassword = "segreto";
    params.FieldDefinitions = Layout({Field(1, "CODICE", dtString, 10)});
    TDirectoryTable* table = Directory->CreateDataTable("Segreta", params, false);
    Directory->CloseDataTable(table, false, false, false, false);
    Session->RemoveAllPasswords();
  }
  void TearDown() override {
    // Closes the session while the engine still exists. Directory is not freed here, since it goes
    // with the session.
    Session.reset();
    EngineTest::TearDown();
  }

  // Opens and closes the table through a new cursor and returns the engine error code, 0 when
  // nothing was raised. With a local cursor, a failed open leaves nothing behind for the next
  // call.
  uint16_t OpenSecretTable() {
    TDataCursor cursor(*Directory);
    cursor.SetTableName("Segreta");
    return RaisedCode([&] {
      cursor.OpenCursor();
      cursor.CloseCursor(false);
    });
  }

  // Declared before Session, so the folder is destroyed after it and outlives the tables opened in
  // it.
  TTestFolder Folder;
  std::unique_ptr<TCorvaneSession> Session;
  TDataDirectory* Directory = nullptr;
};

TEST_F(SessionTableTest, AnEncryptedTableNeedsThePasswordHandler) {
  EXPECT_EQ(OpenSecretTable(), CORVANE_NOTSUFFTABLERIGHTS);

  int asked = 0;
  // The handler both supplies the password and sets proceed, which lets the open be tried again.
  // One call is enough, and the password then stays registered with the session.
  Session->OnPassword = [&](TCorvaneSession* sender, bool& proceed) {
    ++asked;
    sender->AddPassword("segreto");
    proceed = true;
  };
  EXPECT_EQ(OpenSecretTable(), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Session->Handle()->CheckForPassword("segreto"));
}

TEST_F(SessionTableTest, AHandlerThatGivesUpFailsAtOnce) {
  int asked = 0;
  // Leaves proceed as it was given, so the open fails with the rights error after a single
  // question instead of asking again.
  Session->OnPassword = [&](TCorvaneSession*, bool&) { ++asked; };
  EXPECT_EQ(OpenSecretTable(), CORVANE_NOTSUFFTABLERIGHTS);
  EXPECT_EQ(asked, 1);
}

TEST_F(SessionTableTest, ClosingTheSessionFreesItsDirectories) {
  TDataSession* handle = Session->Handle();
  EXPECT_TRUE(handle->HasOpenDirectories());
  // Closing invalidates both handle and the fixture's Directory, so neither is used below.
  // Reopening yields an engine session that starts without directories.
  Session->Close();
  EXPECT_EQ(CurrentDataEngine()->DataSessionCount(), 1u);  // the default session's
  Session->Open();
  EXPECT_FALSE(Session->Handle()->HasOpenDirectories());
}

// Two session components on one folder, each with its own directory and a
// cursor on table UNITA of one record.
class TwoSessionTest : public EngineTest {
 protected:
  // The table is created and filled through the first session before the cursors are opened,
  // because both need it to exist. The writer is closed by then, so the only cursors left on the
  // table are the two under test.
  void SetUp() override {
    EngineTest::SetUp();
    for (int i = 0; i < 2; ++i) {
      Sessions[i] = std::make_unique<TCorvaneSession>(nullptr);
      Sessions[i]->SetSessionName(i == 0 ? "Session_A" : "Session_B");
      Sessions[i]->SetLockRetryCount(0);
      Sessions[i]->SetLockWaitTime(1);
      Sessions[i]->Open();
      Directories[i] = static_cast<TDataDirectory*>(
          Sessions[i]->Handle()->OpenDataDirectory("Dati", Folder.Path(), false, false, false));
    }
    TDataTableCreateParams params;
    params.FieldDefinitions = Layout({Field(1, "CODICE", dtString, 10)});
    TDirectoryTable* table = Directories[0]->CreateDataTable("UNITA", params, false);
    Directories[0]->CloseDataTable(table, false, false, false, false);
    {
      TDataCursor writer(*Directories[0]);
      writer.SetTableName("UNITA");
      writer.OpenCursor();
      // The buffer takes its size from the open cursor, and InitRecord prepares it before a field
      // is put into it.
      std::vector<uint8_t> record(writer.RecordSize());
      writer.InitRecord(record.data());
      writer.PutField(1, record.data(), "U1");
      writer.AppendRecord(record.data());
      writer.CloseCursor(false);
    }
    for (int i = 0; i < 2; ++i) {
      Cursors[i] = std::make_unique<TDataCursor>(*Directories[i]);
      Cursors[i]->SetTableName("UNITA");
      Cursors[i]->OpenCursor();
      Records[i].resize(Cursors[i]->RecordSize());
    }
  }
  void TearDown() override {
    // Cursors refer to directories owned by the sessions, so they have to go first.
    for (auto& c : Cursors) c.reset();
    for (auto& s : Sessions) s.reset();
    EngineTest::TearDown();
  }

  // Reads the record and starts an edit on it through cursor i.
  uint16_t StartEdit(int i) {
    // The record must be read before GetCurrentRecord can start an edit on it. The read is checked
    // with EXPECT because ASSERT needs a function returning void; the result is the code of the
    // edit alone, 0 when it was granted.
    Cursors[i]->SetToBegin();
    EXPECT_EQ(Cursors[i]->GetNextRecord(Records[i].data()), 0);
    return RaisedCode([&] { Cursors[i]->GetCurrentRecord(Records[i].data(), true); });
  }

  TTestFolder Folder;
  std::unique_ptr<TCorvaneSession> Sessions[2];
  TDataDirectory* Directories[2] = {};
  std::unique_ptr<TDataCursor> Cursors[2];
  std::vector<uint8_t> Records[2];
};

TEST_F(TwoSessionTest, TheLockProtocolOfTheComponentReachesItsCursors) {
  ASSERT_EQ(StartEdit(0), 0);  // pessimistic: the record is locked now
  EXPECT_NE(StartEdit(1), 0);
  // Gives up the pessimistic lock, so the optimistic half begins with the record free.
  Cursors[0]->CancelRecord();

  Sessions[0]->SetLockProtocol(lpOptimistic);  // live, on an active session
  ASSERT_EQ(StartEdit(0), 0);  // no lock taken
  EXPECT_EQ(StartEdit(1), 0);
  Cursors[1]->CancelRecord();
  Cursors[0]->CancelRecord();
}

TEST_F(TwoSessionTest, StrictChangeDetectionSetLiveLetsACursorSeeAnotherSessionsAppend) {
  // Set after the second cursor was opened, so the change has to reach a cursor already in use.
  Sessions[1]->SetStrictChangeDetection(true);
  std::vector<uint8_t>& record = Records[0];
  Cursors[0]->InitRecord(record.data());
  Cursors[0]->PutField(1, record.data(), "U2");
  Cursors[0]->AppendRecord(record.data());
  Cursors[1]->SetToBegin();
  int seen = 0;
  while (Cursors[1]->GetNextRecord(Records[1].data()) == 0) ++seen;
  // "U1" from SetUp and "U2" appended through the other session.
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace corvane
