/*
 * Drives the engine component through its settings and its life cycle: switching on and off,
 * opening sessions, resetting and releasing. Settings are written through TCorvaneEngine and read
 * back both from the component and from CurrentDataEngine(), since a value that stopped at the
 * component would not reach the code that uses it. Where a value is to change, the write comes
 * before SetActive(true), because a running engine refuses it. Hooks record what happens in
 * captured local variables, which lets a test check the order of events as well as the final
 * state. Components share one engine instance, which goes with the last of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

// Looks the engine up on each call, so a case reads the settings of whichever engine is current at
// that moment and holds no reference from an earlier test.
const TDataEngineSettings& EngineSettings() { return CurrentDataEngine()->Settings(); }

// A setting written while the engine is off, what the component then
// reads, and what the engine's settings hold.
struct SettingCase {
  const char* Name;
  std::function<void(TCorvaneEngine&)> Write;
  std::function<std::string(TCorvaneEngine&)> Stored;
  std::function<std::string()> InEngine;
  const char* Expected;
};

// Each row runs on the engine fixture, and the write happens before anything switches the engine
// on.
class EngineSettingTest : public EngineTest, public testing::WithParamInterface<SettingCase> {};

TEST_P(EngineSettingTest, StoresByItsRuleAndReachesTheEngine) {
  const SettingCase& c = GetParam();
  TCorvaneEngine& engine = *GetEngine();
  c.Write(engine);
  // Both readings are compared with the same expected text, so a number that was raised or an
  // extension that was completed must have the adjusted form in the component and in the engine
  // alike.
  EXPECT_EQ(c.Stored(engine), c.Expected);
  EXPECT_EQ(c.InEngine(), c.Expected);
}

// Property is pasted into the setter and getter names, while Member names the matching field of
// the engine's settings, which may be spelled differently. Value is pasted into the lambda body,
// so the lambda needs no capture. Numbers are compared through std::to_string, which is why a
// setting written as true is expected as "1".
#define NUMBER_CASE(Property, Member, Value, Expected)                                       \
  SettingCase {                                                                              \
    #Property, [](TCorvaneEngine& e) { e.Set##Property(Value); },                           \
        [](TCorvaneEngine& e) { return std::to_string(e.Property()); },                      \
        [] { return std::to_string(EngineSettings().Member); }, Expected                     \
  }
// Differs from NUMBER_CASE only in that both getters already give text and need no conversion.
#define TEXT_CASE(Property, Member, Value, Expected)                                         \
  SettingCase {                                                                              \
    #Property, [](TCorvaneEngine& e) { e.Set##Property(Value); },                           \
        [](TCorvaneEngine& e) { return e.Property(); },                                      \
        [] { return EngineSettings().Member; }, Expected                                     \
  }

// Some settings appear twice to show both sides of a rule. A data buffer size of 4096 is too small
// and becomes 8192, while 40000 is kept. A value out of range does not always go to the nearest
// bound: a filter threshold of 101 becomes 1, though 100 is accepted, and a read lock count of 0
// becomes 100, though 7 is accepted. An extension without a dot gets one, so "IX" is stored as
// ".IX".
INSTANTIATE_TEST_SUITE_P(
    WhileOff, EngineSettingTest,
    testing::Values(
        NUMBER_CASE(MaxTableDataBufferSize, MaxDataBufferSize, 4096, "8192"),
        NUMBER_CASE(MaxTableDataBufferSize, MaxDataBufferSize, 40000, "40000"),
        NUMBER_CASE(MaxTableDataBufferCount, MaxDataBufferCount, 3, "16"),
        NUMBER_CASE(MaxTableIndexBufferSize, MaxIndexBufferSize, 1000, "32768"),
        NUMBER_CASE(MaxTableIndexBufferCount, MaxIndexBufferCount, 2, "8"),
        NUMBER_CASE(MaxTableBlobBufferSize, MaxBlobBufferSize, -5, "8192"),
        NUMBER_CASE(MaxTableBlobBufferCount, MaxBlobBufferCount, 0, "32"),
        TEXT_CASE(TableIndexExtension, IndexExtension, "IX", ".IX"),
        TEXT_CASE(TableDataExtension, DataExtension, ".tmp", ".tmp"),
        TEXT_CASE(TableBlobBackupExtension, BlobBackupExtension, "", ".bbk"),
        TEXT_CASE(TableDataTempExtension, DataTempExtension, "wrk", ".wrk"),
        NUMBER_CASE(TableFilterIndexThreshhold, FilterIndexThreshhold, 101, "1"),
        NUMBER_CASE(TableFilterIndexThreshhold, FilterIndexThreshhold, 100, "100"),
        NUMBER_CASE(TableMaxReadLockCount, MaxReadLockCount, 0, "100"),
        NUMBER_CASE(TableMaxReadLockCount, MaxReadLockCount, 7, "7"),
        NUMBER_CASE(TableReadLockRetryCount, ReadLockRetries, 12, "12"),
        NUMBER_CASE(TableTransLockWaitTime, TransLockWaitTime, 9, "9"),
        NUMBER_CASE(CreateTempTablesInDatabase, TempTablesInDataDirectory, true, "1"),
        NUMBER_CASE(LargeFileSupport, LargeFileSupport, true, "1")),
    [](const testing::TestParamInfo<SettingCase>& info) {
      // The index keeps the names unique, which gtest requires: the same property appears in more
      // than one row.
      return std::string(info.param.Name) + "_" + std::to_string(info.index);
    });

// RaisedMessage gives the text of the error, or an empty text when nothing was raised. A setter on
// a running engine therefore has two outcomes here: refused for a different value, silent for an
// equal one.
TEST_F(EngineTest, SettingsOfAnActiveEngineChangeOnlyToTheirCurrentValue) {
  TCorvaneEngine& engine = *GetEngine();
  engine.SetEngineSignature("Firma Pratiche");
  engine.SetActive(true);
  const std::string refused = "Cannot perform this operation when the engine is active";
  EXPECT_EQ(RaisedMessage([&] { engine.SetEngineSignature("Altra firma"); }), refused);
  // A refused write must leave no trace on either side, so the old signature is read from the
  // component and from the engine.
  EXPECT_EQ(engine.EngineSignature(), "Firma Pratiche");
  EXPECT_EQ(CurrentDataEngine()->Signature(), "Firma Pratiche");
  EXPECT_EQ(RaisedMessage([&] { engine.SetEngineSignature("Firma Pratiche"); }), "");

  EXPECT_EQ(RaisedMessage([&] { engine.SetLockFileName("other.lck"); }), refused);
  EXPECT_EQ(RaisedMessage([&] { engine.SetLockFileName("corvane.lck"); }), "");
  EXPECT_EQ(RaisedMessage([&] { engine.SetMaxTableDataBufferCount(100); }), refused);
  EXPECT_EQ(engine.MaxTableDataBufferCount(), 8192);
  // Below the minimum of a setting already at it: the same value.
  EXPECT_EQ(RaisedMessage([&] { engine.SetMaxTableIndexBufferCount(8192); }), "");
  // The missing dot is supplied before the comparison, so "idx" counts as the extension already in
  // force.
  EXPECT_EQ(RaisedMessage([&] { engine.SetTableIndexExtension("idx"); }), "");
  EXPECT_EQ(RaisedMessage([&] { engine.SetEngineType(etServer); }), refused);
  // Read by the datasets: no check.
  engine.SetFilterRecordCounts(false);
  EXPECT_FALSE(engine.FilterRecordCounts());

  engine.SetActive(false);
  // The same call that was refused above passes once the engine is off, and the engine takes the
  // new type at once.
  engine.SetEngineType(etServer);
  EXPECT_TRUE(CurrentDataEngine()->IsServer());
  EXPECT_EQ(engine.EngineVersion(), "4.44 Build 3");
}

TEST_F(EngineTest, ResetDefaultsPutsEverySettingBack) {
  TCorvaneEngine& engine = *GetEngine();
  engine.SetMaxTableDataBufferSize(65536);
  engine.SetEngineSignature("Firma");
  engine.SetLockFileName("dossier.lck");
  engine.SetFilterRecordCounts(false);
  // Counts startups across the reset: the first activation raises it to 1, and the activation
  // after the reset must leave it there.
  int started = 0;
  engine.OnStartup() = [&](TCorvaneEngine*) { ++started; };
  engine.SetActive(true);
  // Called on a running engine on purpose: the reset has to switch it off as well as restore the
  // values.
  GetEngineInstance().ResetDefaults();
  EXPECT_FALSE(engine.Active());
  EXPECT_EQ(engine.MaxTableDataBufferSize(), 32768);
  EXPECT_EQ(engine.EngineSignature(), kDefaultEngineSignature);
  EXPECT_EQ(engine.LockFileName(), "corvane.lck");
  EXPECT_TRUE(engine.FilterRecordCounts());
  engine.SetActive(true);
  EXPECT_EQ(started, 1);  // the handler went with the defaults
}

TEST_F(EngineTest, SwitchingOnRunsStartupOnceAndHandsOverTheLockFileName) {
  TCorvaneEngine& engine = *GetEngine();
  std::vector<std::string> events;
  engine.OnStartup() = [&](TCorvaneEngine* sender) {
    events.push_back(sender == &engine ? "startup" : "startup from another");
  };
  engine.SetLockFileName("pratica.lck");
  engine.SetActive(true);
  // The second call finds the engine already on and must not fire the startup handler again, so
  // only one event is expected.
  engine.SetActive(true);
  EXPECT_EQ(events, std::vector<std::string>{"startup"});
  EXPECT_TRUE(CurrentDataEngine()->Initialized());
  EXPECT_EQ(EngineSettings().LockFileName, "pratica.lck");
}

TEST_F(EngineTest, TheFirstSessionToOpenSwitchesTheEngineOn) {
  TCorvaneEngine& engine = *GetEngine();
  TCorvaneSession session(nullptr);
  session.SetSessionName("Pratica");
  EXPECT_FALSE(engine.Active());
  session.Open();
  EXPECT_TRUE(engine.Active());
  // The default session opens first, then this one.
  EXPECT_TRUE(GetDefaultSession()->Active());
  EXPECT_EQ(CurrentDataEngine()->DataSessionCount(), 2u);
}

TEST_F(EngineTest, SwitchingOffClosesSessionsButForeignOnesThenResetsThenShutsDown) {
  TCorvaneEngine& engine = *GetEngine();
  std::vector<std::string> events;
  TCorvaneSession own(nullptr);
  own.SetSessionName("Propria");
  // The handler notes whether the engine is still initialized, which shows that the session closes
  // before the engine goes down.
  own.OnShutdown = [&](TCorvaneSession*) {
    events.push_back(std::string("session closed, engine ") +
                     (CurrentDataEngine()->Initialized() ? "on" : "off"));
  };
  own.Open();

  // A component wrapping an engine session that a hook created: the engine
  // session owns it.
  TDataSession* foreign = CurrentDataEngine()->StartDataSession();
  // The name is given to the engine session and not to the component, which takes it over when it
  // acquires the handle.
  foreign->SetName("Straniera");
  auto wrapper = std::make_unique<TCorvaneSession>(nullptr);
  TCorvaneSession* wrapping = wrapper.get();
  wrapping->AcquireHandle(foreign);
  EXPECT_EQ(wrapping->SessionName(), "Straniera");
  // Ownership moves to the engine session here, so the test must not delete the component. The raw
  // pointer wrapping is good only until that session is freed.
  foreign->SetCallbackSessionObject(std::move(wrapper));

  engine.OnShutdown() = [&](TCorvaneEngine*) {
    events.push_back(std::string("engine shutdown, engine ") +
                     (CurrentDataEngine()->Initialized() ? "on" : "off"));
    // The wrapper stayed active until the reset freed its engine session,
    // and the component with it.
    events.push_back(EngineComponents().FindSession("Straniera") ? "wrapper alive" : "wrapper freed");
  };
  // The expected order is: own sessions close with the engine still on, the reset frees the
  // foreign session with its wrapper, and the engine's shutdown handler runs last. By then
  // Initialized() is already false. The wrapper is looked up by name, because its pointer can no
  // longer be used at that point.
  engine.SetActive(false);
  EXPECT_EQ(events, (std::vector<std::string>{"session closed, engine on",
                                              "engine shutdown, engine off", "wrapper freed"}));
  EXPECT_FALSE(own.Active());
  EXPECT_FALSE(GetDefaultSession()->Active());
}

TEST_F(EngineTest, TheLastEngineComponentFreesTheInstanceAndItsSessions) {
  TCorvaneEngine* first = GetEngine();
  auto second = std::make_unique<TCorvaneEngine>(nullptr);
  EXPECT_EQ(TCorvaneEngine::EngineComponentCount(), 2);
  // Written through the second component and read through the first.
  second->SetMaxTableDataBufferSize(16384);
  EXPECT_EQ(first->MaxTableDataBufferSize(), 16384);  // one instance behind both
  auto* session = new TCorvaneSession(nullptr);  // freed by the instance
  session->SetSessionName("Orfana");
  session->Open();

  // Releases the first component only. The second one still holds the instance, so the engine
  // stays active and both sessions stay open.
  FreeEngine();
  EXPECT_TRUE(EngineInstanceExists());
  EXPECT_EQ(second->SessionCount(), 2u);  // "Default" and "Orfana" stay
  EXPECT_TRUE(second->Active());
  // The last component takes the instance with it, and the instance deletes the session made with
  // new above. Deleting that session in the test as well would free it twice.
  second.reset();
  EXPECT_FALSE(EngineInstanceExists());
  EXPECT_EQ(TCorvaneEngine::EngineComponentCount(), 0);

  // Made afresh on next use.
  EXPECT_EQ(GetEngine()->SessionCount(), 1u);
  EXPECT_EQ(GetDefaultSession()->SessionName(), "Default");
}

}  // namespace
}  // namespace corvane
