// The program's frame opens the register of professionals through the
// opener the program sets; without one its tool item stays off.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "app/imports/tabella_professionisti_form.h"
#include "app/shell/frame_menus.h"
#include "app/shell/main_form.h"
#include "app/testing/modal_waiter.h"
#include "app/ui/professionals_register.h"
#include "frame_fixture.h"

namespace arv {
namespace {

// Runs the frame window once without and once with an opener for the register, and expects the
// tool item to be enabled only in the second case. There the item is triggered, and a handler set
// beforehand inspects the modal register and closes it.
class FrameRegisterTest : public FrameTest, public testing::WithParamInterface<bool> {
 protected:
  // The opener is process-wide, so it is cleared here, which also covers a test that an ASSERT
  // ended early.
  void TearDown() override {
    SetProfessionalsRegisterOpener({});
    FrameTest::TearDown();
  }
};

TEST_P(FrameRegisterTest, RegisterItemFollowsTheOpenerAndOpensTheRegisterForEditing) {
  const bool opener = GetParam();
  InstallAndLoad();
  if (opener) SetProfessionalsRegisterOpener(ShowProfessionalsRegister);
  TMainForm form(*context, services, frame);
  ASSERT_TRUE(form.Start({}, false));
  QAction* item = form.Menus()->Item(QStringLiteral("btnTabellaProfessionisti"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Professionisti ...");
  EXPECT_EQ(item->isEnabled(), opener);
  // Without an opener the disabled item is all there is to check.
  if (!opener) return;

  bool shown = false;
  OnModal<TTabellaProfessionistiForm>([&](TTabellaProfessionistiForm& Register) {
    shown = true;
    // Opened from the frame, the register has no target to fill, so it edits instead of picking.
    EXPECT_FALSE(Register.Logic().Picking());
    EXPECT_EQ(Register.parentWidget(), &form);
    EXPECT_EQ(Register.Logic().Professionisti().TableName(), "PROFESSIONISTI");
    if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
      Register.grab().save(grabs + QStringLiteral("/frame_register.png"));
    Register.CloseButton()->click();
  });
  item->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_TRUE(form.close());
}

// Bool yields false and true, named Unset and Set in the test list.
INSTANTIATE_TEST_SUITE_P(Opener, FrameRegisterTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) {
                           return std::string(Info.param ? "Set" : "Unset");
                         });

}  // namespace
}  // namespace arv
