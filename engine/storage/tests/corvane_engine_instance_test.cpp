/*
 * Covers the life of the one engine instance of the process: created on first use, switched on and
 * off, configured and freed. GetEngineInstance makes the instance along with the engine behind
 * CurrentDataEngine, and settings made on the instance are read back from that engine.
 * TRecordingComponents stands in for the layer above and logs the calls it gets, which pins down
 * their order. The instance is shared by the whole process, so the later tests free it at their
 * start and end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

// Each test runs in a process of its own, so the process-wide component
// starts inactive here.
TEST(CorvaneEngineInstance, ActivatesAndResetsTheOneEngine) {
  TCorvaneEngineInstance& instance = GetEngineInstance();
  ASSERT_NE(CurrentDataEngine(), nullptr);
  EXPECT_EQ(CurrentDataEngine(), instance.FHandle);
  EXPECT_EQ(&GetEngineInstance(), &instance);
  EXPECT_FALSE(instance.Active());
  EXPECT_THROW(instance.CheckActive(), EDatabaseError);

  instance.SetLockFileName("dossier.lck");
  instance.SetActive(true);
  EXPECT_TRUE(CurrentDataEngine()->Initialized());
  EXPECT_EQ(CurrentDataEngine()->Settings().LockFileName, "dossier.lck");
  EXPECT_EQ(CurrentDataEngine()->LockLayout().ReadLockByte, 0xFFFEF000);
  instance.CheckActive();

  TDataSession* session = CurrentDataEngine()->StartDataSession();
  session->AddPassword("Secret");
  instance.SetActive(true);  // no change: the session stays
  EXPECT_EQ(CurrentDataEngine()->DataSessionCount(), 1u);

  // A plain catch instead of EXPECT_THROW, as the message is checked too; FAIL() leaves the test
  // if nothing is thrown.
  try {
    instance.SetLockFileName("other.lck");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot perform this operation when the engine is active");
  }
  EXPECT_EQ(instance.LockFileName(), "dossier.lck");

  instance.SetActive(false);
  EXPECT_FALSE(CurrentDataEngine()->Initialized());
  EXPECT_EQ(CurrentDataEngine()->DataSessionCount(), 0u);
  try {
    instance.CheckActive();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot perform this operation when the engine is not active");
  }
  // Switching off twice is allowed, and the name refused above is now accepted.
  instance.SetActive(false);
  instance.SetLockFileName("other.lck");
}

// Records what the instance asks of the layer above.
class TRecordingComponents : public TEngineInstanceComponents {
 public:
  explicit TRecordingComponents(std::vector<std::string>& log) : FLog(log) {}
  ~TRecordingComponents() override { FLog.push_back("components freed"); }
  void DoStartup() override { Note("startup"); }
  void CloseSessions() override { Note("close sessions"); }
  void DoShutdown() override { Note("shutdown"); }
  void FreeSessions() override {
    // The sessions may still look the instance up while they go.
    FLog.push_back(std::string("free sessions, instance ") +
                   (&GetEngineInstance() == Expected ? "the same" : "another"));
  }
  void ResetDefaults() override { FLog.push_back("reset defaults"); }
  // Set before the components are handed over, since SetComponents takes ownership.
  TCorvaneEngineInstance* Expected = nullptr;

 private:
  void Note(const std::string& what) {
    // The suffix tells whether the engine was on at the moment of the call: startup comes before
    // it goes on, closing sessions while it is still on, shutdown after it is off.
    FLog.push_back(what + (CurrentDataEngine()->Initialized() ? " (on)" : " (off)"));
  }
  // A reference, so the log must outlive the components, whose destructor still writes to it.
  std::vector<std::string>& FLog;
};

TEST(CorvaneEngineInstance, SwitchesAndEndsInOrderThroughTheComponents) {
  FreeEngineInstance();
  std::vector<std::string> log;
  TCorvaneEngineInstance& instance = GetEngineInstance();
  auto components = std::make_unique<TRecordingComponents>(log);
  components->Expected = &instance;
  instance.SetComponents(std::move(components));
  instance.SetActive(true);
  instance.SetActive(false);
  instance.ResetDefaults();
  instance.SetActive(true);
  // Freed while active, so it switches off first: the second close and shutdown in the log come
  // from here, followed by freeing the sessions and then the components.
  FreeEngineInstance();
  EXPECT_EQ(log, (std::vector<std::string>{"startup (off)", "close sessions (on)", "shutdown (off)",
                                           "reset defaults", "startup (off)", "close sessions (on)",
                                           "shutdown (off)", "free sessions, instance the same",
                                           "components freed"}));
  // Has to come before the next line, where GetEngineInstance makes a new instance.
  EXPECT_FALSE(EngineInstanceExists());
  EXPECT_FALSE(GetEngineInstance().Active());  // a fresh one
  EXPECT_EQ(GetEngineInstance().Components(), nullptr);
  FreeEngineInstance();
}

TEST(CorvaneEngineInstance, SettingsOfTheEngineFollowTheirRules) {
  FreeEngineInstance();
  TCorvaneEngineInstance& instance = GetEngineInstance();
  instance.SetMaxTableBlobBufferSize(100);
  instance.SetTableBlobExtension("BL");
  instance.SetTableFilterIndexThreshhold(250);
  instance.SetEngineType(etServer);
  // Some values are not kept as given: 100 becomes 8192, BL gains its dot, and 250 ends as 1.
  EXPECT_EQ(CurrentDataEngine()->Settings().MaxBlobBufferSize, 8192);
  EXPECT_EQ(CurrentDataEngine()->Settings().BlobExtension, ".BL");
  EXPECT_EQ(CurrentDataEngine()->Settings().FilterIndexThreshhold, 1);
  EXPECT_TRUE(CurrentDataEngine()->IsServer());
  instance.ResetDefaults();
  EXPECT_EQ(CurrentDataEngine()->Settings().BlobExtension, ".blb");
  EXPECT_FALSE(CurrentDataEngine()->IsServer());
  FreeEngineInstance();
}

}  // namespace
}  // namespace corvane
