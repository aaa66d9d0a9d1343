// The About window: its caption, the deployment's contacts and its links.
#include "app/shell/about_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"
#include "window_grab.h"

namespace arv {
namespace {

// Each test starts without a system settings file, so the defaults apply until SetSystem writes a
// value. The folder is created first so that the file can be written there.
class About : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(AppContext::ConfigFolder());
    QFile::remove(AppContext::SystemIniPath());
  }
  static void SetSystem(const QString& Key, const QString& Value) {
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/") + Key, Value);
  }
  FakeAppServices services;
};

TEST_F(About, CaptionCarriesTheFourVersionNumbers) {
  const AboutLogic logic(services);
  EXPECT_EQ(logic.Caption(), QStringLiteral("Informazioni sul prodotto [Build " ARV_EXPECTED_VERSION "]"));
  // Three dots separate four numbers, which checks the shape of the expected version itself.
  EXPECT_EQ(QString::fromLatin1(ARV_EXPECTED_VERSION).count(u'.'), 3);
}

TEST_F(About, ContactsComeFromTheSystemSettingsElseTheDefaults) {
  {
    // This object sees no settings at all. A second one is built after the values are written, so
    // the result does not depend on when the contacts are read.
    const AboutLogic logic(services);
    EXPECT_EQ(logic.Contacts().SupportMail, QString::fromLatin1(kDefaultSupportMail));
    EXPECT_EQ(logic.Contacts().Name, QString::fromUtf8(kDefaultMakerName));
  }
  SetSystem(QStringLiteral("SupportMail"), QStringLiteral("aiuto@studio.example"));
  SetSystem(QStringLiteral("MakerPhone"), QStringLiteral("Tel. 02 1234567"));
  SetSystem(QStringLiteral("WebHost"), QStringLiteral("www.studio.example"));
  const AboutLogic logic(services);
  EXPECT_EQ(logic.Contacts().Phone, QStringLiteral("Tel. 02 1234567"));
  EXPECT_EQ(logic.MailUrl(), QStringLiteral("mailto:aiuto@studio.example"));
  EXPECT_EQ(logic.WebUrl(), QStringLiteral("https://www.studio.example"));
}

TEST_F(About, LinksOpenThroughTheServicesAndAFailedMailerIsShown) {
  TAboutForm form(services);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  GrabIfAsked(form, "about");
  EXPECT_EQ(form.windowTitle(), form.Logic().Caption());
  // The signal is emitted directly with "#" as its link. The recorded addresses must therefore
  // come from the logic and not from the link text.
  emit form.MailLink()->linkActivated(QStringLiteral("#"));
  emit form.WebLink()->linkActivated(QStringLiteral("#"));
  EXPECT_EQ(services.CallNames(), (QStringList{QStringLiteral("OpenUrl"), QStringLiteral("OpenUrl")}));
  // The order of the calls matters: mail was activated first, then the web link.
  EXPECT_EQ(services.Calls()[0].Text, form.Logic().MailUrl());
  EXPECT_EQ(services.Calls()[1].Text, form.Logic().WebUrl());
  EXPECT_TRUE(services.Dialogs().empty());

  // Clearing the recorded calls keeps the two successful openings out of the second half, where
  // opening is made to fail and exactly one error box is expected.
  services.ClearCalls();
  services.SetOpenSucceeds(false);
  form.Logic().MailClick();
  const auto dialogs = services.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs.front().Text, QStringLiteral("Impossibile avviare il gestore e-mail."));
  EXPECT_EQ(dialogs.front().Type, MsgDlgType::Error);
}

}  // namespace
}  // namespace arv
