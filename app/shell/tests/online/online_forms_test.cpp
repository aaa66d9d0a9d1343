// The online services' windows, each once offscreen through its widgets.
// With ARV_GRAB_DIR set, each saves its pictures there.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/shell/assistenza_form.h"
#include "app/shell/auto_update_form.h"
#include "app/shell/consenso_ticket_form.h"
#include "online_fixture.h"
#include "window_grab.h"

namespace arv {
namespace {

void Grab(QWidget& Window, const char* Name) { GrabIfAsked(Window, Name); }

class OnlineForms : public OnlineTest {};

// The four rules are the requests of one whole update: the version page, the size of the setup,
// the setup and its signature. The page names the setup through {HOST} because the port is unknown
// until the server has started.
TEST_F(OnlineForms, TheUpdateWizardWalksItsPages) {
  const QString setup = RandomFile(QStringLiteral("setup.bin"), 600000);
  TestServer server({{"GET", QStringLiteral("/zelbin/update.aspx"), 200,
                      "Anno:2021<br>Versione:1.10<br>https://{HOST}/s/setup.exe<br>"},
                     {"HEAD", QStringLiteral("/s/setup.exe"), 200, {}, setup},
                     {"GET", QStringLiteral("/s/setup.exe"), 200, {}, setup, 65536, 0.001},
                     {"GET", QStringLiteral("/s/setup.exe.sig"), 200, Sign(Bytes(setup))}});
  UseServer(server);
  TAutoUpdateForm form(context, services, true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.Pages()->currentIndex(), 0);
  EXPECT_TRUE(form.AutoLabel()->isVisible());
  EXPECT_FALSE(form.Novita()->isVisible());
  Grab(form, "update-1");
  QTest::mouseClick(form.Avanti(), Qt::LeftButton);
  // The page is checked right after the click without waiting, so the click has to finish its
  // work, requests included, before it returns.
  EXPECT_EQ(form.Pages()->currentIndex(), 1);
  EXPECT_TRUE(form.Novita()->isVisible());
  EXPECT_TRUE(form.Avanti()->isEnabled());
  Grab(form, "update-2");
  QTest::mouseClick(form.Avanti(), Qt::LeftButton);
  EXPECT_EQ(form.Pages()->currentIndex(), 2);
  Grab(form, "update-3");
  QTest::mouseClick(form.Avanti(), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  // The dot of version 1.10 is dropped in the name: setup110.exe, in the context's temporary
  // folder and not under the name the server uses.
  EXPECT_EQ(form.Logic().cResult, context.TempPath + QStringLiteral("/setup110.exe"));
}

TEST_F(OnlineForms, TheTicketWizardLogsInDescribesAndSends) {
  TestServer server({{"GET", QStringLiteral("/zelbin/insertticket.aspx"), 200, "12"},
                     {"POST", QStringLiteral("/zelbin/insertticket.aspx"), 200, "OK"}});
  UseServer(server);
  int consents = 0;
  // Always consents, and counts how often it was asked; the end of the test expects exactly one
  // question for the whole wizard.
  TAssistenzaForm form(context, services, [&](bool) { return ++consents > 0; });
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.buttonText(QWizard::CancelButton), QStringLiteral("&Annulla"));
  EXPECT_EQ(form.buttonText(QWizard::FinishButton), QStringLiteral("&Invia"));
  Grab(form, "ticket-1");
  // The timer moves to the login page.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.currentId() == int(TicketPage::Accesso); }, 3000));
  // The login page ends with the commit button instead of Next. QWizard does not let the user go
  // back over a committed page, which is why Back is disabled on the description page and enabled
  // again on the one after it.
  EXPECT_EQ(form.button(QWizard::CommitButton)->text(), QStringLiteral("&Login"));
  EXPECT_TRUE(form.Password()->echoMode() == QLineEdit::Password);
  form.Email()->setText(QStringLiteral("studio@prova.it"));
  form.Password()->setText(QStringLiteral("segreta"));
  Grab(form, "ticket-2");
  form.next();
  ASSERT_EQ(form.currentId(), int(TicketPage::Descrizione));
  EXPECT_FALSE(form.button(QWizard::BackButton)->isEnabled());
  // With the memo still empty the wizard refuses to move on and stays on the same page.
  form.next();
  EXPECT_EQ(form.currentId(), int(TicketPage::Descrizione));
  form.Memo()->setPlainText(QStringLiteral("Il programma non stampa"));
  Grab(form, "ticket-3");
  form.next();
  ASSERT_EQ(form.currentId(), int(TicketPage::Allegati));
  EXPECT_TRUE(form.button(QWizard::BackButton)->isEnabled());
  EXPECT_TRUE(form.DropHint()->isVisible());
  EXPECT_FALSE(form.AttachmentGrid()->isVisible());
  Grab(form, "ticket-4");
  const QString file = RandomFile(QStringLiteral("allegato.txt"), 100);
  // The file is handed to the logic directly instead of through a drop event, so the hint and the
  // grid change only if the form follows the logic.
  form.Logic().AddDropped({QUrl::fromLocalFile(file)});
  EXPECT_FALSE(form.DropHint()->isVisible());
  ASSERT_EQ(form.AttachmentGrid()->topLevelItemCount(), 1);
  EXPECT_EQ(form.AttachmentGrid()->topLevelItem(0)->text(1), file);
  Grab(form, "ticket-5");
  QTest::mouseClick(form.button(QWizard::FinishButton), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(consents, 1);
  // One GET for the login and one POST for the ticket; the refused step and the attachment add no
  // request.
  EXPECT_EQ(server.Requests().size(), 2);
  EXPECT_EQ(server.Requests().back().Method, QStringLiteral("POST"));
}

TEST_F(OnlineForms, TheConsentDialogNeedsEveryBox) {
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    // Both rounds share the services, so the dialogs of the first are dropped; otherwise the count
    // of one below would fail in the second.
    services.ClearCalls();
    TConsensoTicketForm form(services, remote);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.Boxes().size(), remote ? 3 : 2);
    Grab(form, remote ? "consent-remote" : "consent-ticket");
    // One box out of two, or out of three for the remote kind, is not enough: OK shows one message
    // and the dialog stays open.
    form.Boxes().front()->setChecked(true);
    QPushButton* ok = nullptr;
    for (QPushButton* b : form.findChildren<QPushButton*>())
      if (b->text() == u"OK") ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(services.Dialogs().size(), 1u);
    for (QCheckBox* box : form.Boxes()) box->setChecked(true);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Logic().lResult);
  }
}

}  // namespace
}  // namespace arv
