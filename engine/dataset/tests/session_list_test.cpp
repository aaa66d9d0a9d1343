/*
 * Checks how the engine keeps its sessions: the default one present from the start, lookup by
 * name, opening by name, and the pool of session numbers. A session component built in a test
 * becomes known to the engine once it is named, so lookups are compared with the addresses of the
 * test's own local objects. EngineTest supplies the engine and the default session that the tests
 * start from.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace corvane {
namespace {

TEST_F(EngineTest, TheDefaultSessionComesFirstAndAnswersTheEmptyName) {
  TCorvaneEngine& engine = *GetEngine();
  TCorvaneSession* def = GetDefaultSession();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->SessionName(), "Default");
  EXPECT_TRUE(def->IsDefault());
  EXPECT_EQ(engine.Sessions(0), def);
  EXPECT_EQ(engine.FindSession(""), def);
  EXPECT_FALSE(def->Active());  // the engine is not switched on at start
  EXPECT_FALSE(engine.Active());
}

TEST_F(EngineTest, SessionsAreFoundByNameWithoutRegardToCase) {
  TCorvaneEngine& engine = *GetEngine();
  TCorvaneSession a(nullptr);
  a.SetSessionName("Session_A");
  TCorvaneSession accented(nullptr);
  accented.SetSessionName("Sessione_Città");
  EXPECT_FALSE(a.IsDefault());

  EXPECT_EQ(engine.FindSession("session_a"), &a);
  // Case folding covers accented letters too: the stored "à" has to match "À".
  EXPECT_EQ(engine.FindSession("SESSIONE_CITTÀ"), &accented);
  EXPECT_EQ(engine.FindSession("Session_B"), nullptr);
  EXPECT_EQ(engine.SessionList("SESSION_A"), &a);
  // SessionList raises for an unknown name, where FindSession returns null.
  EXPECT_EQ(RaisedMessage([&] { engine.SessionList("Nessuna"); }),
            "Session name 'Nessuna' is not valid");
  EXPECT_EQ(engine.GetSessionNames(),
            (std::vector<std::string>{"Default", "Session_A", "Sessione_Città"}));
  EXPECT_EQ(engine.SessionCount(), 3u);
}

TEST_F(EngineTest, OpenSessionFindsOrMakesTheSessionAndActivatesIt) {
  TCorvaneEngine& engine = *GetEngine();
  TCorvaneSession existing(nullptr);
  existing.SetSessionName("Esistente");
  EXPECT_EQ(engine.OpenSession("ESISTENTE"), &existing);
  EXPECT_TRUE(existing.Active());

  TCorvaneSession* made = engine.OpenSession("Nuova");
  EXPECT_EQ(made->SessionName(), "Nuova");
  EXPECT_TRUE(made->Active());
  EXPECT_EQ(made->Owner(), nullptr);  // freed with the instance
}

TEST_F(EngineTest, SessionNumbersGoLowestFreeFirst) {
  TCorvaneEngineComponents& components = EngineComponents();
  EXPECT_EQ(components.AllocateSessionNumber(), 0);
  EXPECT_EQ(components.AllocateSessionNumber(), 1);
  EXPECT_EQ(components.AllocateSessionNumber(), 2);
  // Number 1 was handed out, while -1 and 40 never were, so releasing those two must change
  // nothing. With 0 and 2 still taken, the next numbers are 1 and then 3.
  components.ReleaseSessionNumber(1);
  components.ReleaseSessionNumber(-1);
  components.ReleaseSessionNumber(40);
  EXPECT_EQ(components.AllocateSessionNumber(), 1);
  EXPECT_EQ(components.AllocateSessionNumber(), 3);
}

}  // namespace
}  // namespace corvane
