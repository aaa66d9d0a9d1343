#include <gtest/gtest.h>

#include <string>

#include "engine/storage/data_session.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

TEST_F(EngineTest, SessionTextsReachTheEngineAsWindows1252) {
  TCorvaneSession session(nullptr);
  session.SetSessionName("Società €");
  session.SetPrivateDir("/tmp/Società");
  session.Open();
  TDataSession* handle = session.Handle();
  EXPECT_EQ(handle->Name(), "Societ\xE0 \x80_-1");
  EXPECT_EQ(handle->PrivateDirectory(), "/tmp/Societ\xE0/");

  // A component wrapping the engine session reads the texts back equal.
  TCorvaneSession wrapper(nullptr);
  wrapper.AcquireHandle(handle);
  EXPECT_EQ(wrapper.SessionName(), "Società €_-1");
  EXPECT_EQ(wrapper.PrivateDir(), "/tmp/Società/");
  wrapper.Close();  // lets go without closing the engine session
  EXPECT_TRUE(session.Active());
  EXPECT_EQ(session.Handle(), handle);

  TCorvaneSession polish(nullptr);
  polish.SetSessionName("Łódź");
  polish.Open();
  TCorvaneSession back(nullptr);
  back.AcquireHandle(polish.Handle());
  EXPECT_EQ(back.SessionName(), "?ód?_-1");
  back.Close();
}

}  // namespace
}  // namespace corvane
