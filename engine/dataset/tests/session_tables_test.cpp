#include <gtest/gtest.h>

#include <memory>
#include <string>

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
    Session.reset();
    EngineTest::TearDown();
  }

  uint16_t OpenSecretTable() {
    TDataCursor cursor(*Directory);
    cursor.SetTableName("Segreta");
    return RaisedCode([&] {
      cursor.OpenCursor();
      cursor.CloseCursor(false);
    });
  }

  TTestFolder Folder;
  std::unique_ptr<TCorvaneSession> Session;
  TDataDirectory* Directory = nullptr;
};

TEST_F(SessionTableTest, AnEncryptedTableNeedsThePasswordHandler) {
  EXPECT_EQ(OpenSecretTable(), CORVANE_NOTSUFFTABLERIGHTS);

  int asked = 0;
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
  Session->OnPassword = [&](TCorvaneSession*, bool&) { ++asked; };
  EXPECT_EQ(OpenSecretTable(), CORVANE_NOTSUFFTABLERIGHTS);
  EXPECT_EQ(asked, 1);
}

TEST_F(SessionTableTest, ClosingTheSessionFreesItsDirectories) {
  TDataSession* handle = Session->Handle();
  EXPECT_TRUE(handle->HasOpenDirectories());
  Session->Close();
  EXPECT_EQ(CurrentDataEngine()->DataSessionCount(), 1u);  // the default session's
  Session->Open();
  EXPECT_FALSE(Session->Handle()->HasOpenDirectories());
}

}  // namespace
}  // namespace corvane
