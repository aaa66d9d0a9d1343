// The frame's items of the system information, the table browser, About
// and the online services: enabled, the remote-support item shown only
// with a command, and the update search held while a dossier is open.
#include <QAction>
#include <QMdiArea>
#include <QSettings>
#include <QTest>

#include "app/shell/frame_menus.h"
#include "app/shell/main_form.h"
#include "frame_fixture.h"

namespace arv {
namespace {

class FrameOnlineItems : public FrameTest {};

TEST_F(FrameOnlineItems, AreWiredAndTheUpdateSearchWaitsForOpenDossiers) {
  Install();
  context = std::make_unique<AppContext>();
  context->Load();
  const QString dossier = MakeDossier(QStringLiteral("Pratica.KQ7"), 1);
  for (const bool withCommand : {false, true}) {
    SCOPED_TRACE(withCommand);
    if (withCommand) {
      QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
      ini.setValue(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/RemoteSupportCommand"), QStringLiteral("/bin/true"));
    }
    TMainForm form(*context, services, frame);
    ASSERT_TRUE(form.Start({withCommand ? dossier : QString()}, false));
    for (const char* item : {"btnDatabaseBrowser", "btnInfoSistema", "btnAbout", "btnRicercaAggiornamentiInternet",
                             "btnAssistenza", "btnConsultaFAQ"}) {
      QAction* action = form.Menus()->Item(QLatin1String(item));
      ASSERT_NE(action, nullptr) << item;
      EXPECT_TRUE(action->isEnabled()) << item;
    }
    // A hidden action is also disabled.
    EXPECT_EQ(form.Menus()->Item(QStringLiteral("btnAssistenzaRemota"))->isVisible(), withCommand);
    EXPECT_EQ(form.Menus()->Item(QStringLiteral("btnAssistenzaRemota"))->isEnabled(), withCommand);
    if (!withCommand) continue;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.MdiArea()->subWindowList().isEmpty(); }, 10000));
    services.ClearCalls();
    form.Menus()->Item(QStringLiteral("btnRicercaAggiornamentiInternet"))->trigger();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                              "Per eseguire la funzione di AutoUpdate è necessario chiudere tutti i documenti attivi.")});
    EXPECT_EQ(services.CallNames().count(QStringLiteral("Http")), 0);
    services.QueueAnswer(ModalResult::No);
    form.close();
  }
}

}  // namespace
}  // namespace arv
