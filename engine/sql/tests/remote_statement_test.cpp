// A statement's requests stop at the session's request seam when the
// session is not remote: each is refused with its name.
#include "engine/sql/remote_statement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/cursor/tests/cursor_table_support.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/sql/query_statement.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

class RemoteStatementTest : public CursorTableTest {};

TEST_F(RemoteStatementTest, EveryRequestStopsAtTheSeamWithItsName) {
  TRemoteStatement remote(*Session);
  struct Case {
    const char* Request;
    std::function<void()> Send;
  } cases[] = {
      {"REQUEST_CREATESTMT", [&] { remote.Create(7); }},
      {"REQUEST_PREPARESTMT", [&] { remote.Prepare(7, "SELECT * FROM T", true, -1, 1, 1); }},
      {"REQUEST_EXECUTESTMT", [&] { remote.Execute(7, qtSelect, 0, nullptr, nullptr, true, false, false, false); }},
      {"REQUEST_SAVERESULT", [&] { remote.SaveResult(7, "Tables", "Copy", false); }},
  };
  for (const Case& c : cases) {
    try {
      c.Send();
      ADD_FAILURE() << c.Request << " must be refused";
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, CORVANE_REMOTECONNECT) << c.Request;
      EXPECT_THAT(e.ErrorMessage, HasSubstr(c.Request));
    }
  }
  // Freeing swallows the refusal: the statement goes either way.
  EXPECT_NO_THROW(remote.Free(7));
}

TEST_F(RemoteStatementTest, ALocalStatementHasNoServerIdentifier) {
  TQueryStatement statement(*Directory);
  EXPECT_FALSE(statement.IsRemote());
  EXPECT_EQ(statement.RemoteID(), 0u);
}

}  // namespace
}  // namespace corvane
