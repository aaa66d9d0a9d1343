#include <gtest/gtest.h>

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
  instance.SetActive(false);
  instance.SetLockFileName("other.lck");
}

}  // namespace
}  // namespace corvane
