/*
 * Detecting the companion with no helper running sets the context's flag and opens a socket in the
 * temporary folder; destroying the services object removes it, and an empty TempPath leaves the
 * path empty.
 */
#include "app/shell/companion_frame_services.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

TEST(CompanionFrameServicesTest, DetectionSetsTheFlagAndListens) {
  QTemporaryDir dir;
  AppContext context;
  context.TempPath = dir.path();
  FakeAppServices services;
  // Declared outside the block so the path can still be checked after its owner is gone.
  QString socket;
  {
    CompanionFrameServices frame(services);
    frame.DetectCompanion(context);
    EXPECT_TRUE(context.TrayHelperUsesAppMessages);  // no helper running
    EXPECT_FALSE(frame.State().TrayHelperRunning);
    socket = frame.SocketPath();
    ASSERT_FALSE(socket.isEmpty());
    EXPECT_TRUE(socket.startsWith(dir.path() + "/"));
    EXPECT_TRUE(QFile::exists(socket));
  }
  EXPECT_FALSE(QFile::exists(socket));

  context.TempPath.clear();
  CompanionFrameServices quiet(services);
  quiet.DetectCompanion(context);
  EXPECT_TRUE(quiet.SocketPath().isEmpty());
}

}  // namespace
}  // namespace arv
