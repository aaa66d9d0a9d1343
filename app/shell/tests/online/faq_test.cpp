// The FAQ browser against a plain http test server: loading, the entries,
// the window's search, and which links open.
#include "app/shell/faq_form.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include "online_fixture.h"

namespace arv {
namespace {

const QString kFaqPath = QStringLiteral("/zelbinSSL/faq.aspx");

// The byte \xe8 is è in windows-1252 and would be invalid as UTF-8 here, so the title comes out
// right only if the declared encoding is obeyed. The rows also cover a lower case type, a local
// path under type V, and a row with neither type nor path.
const QByteArray kFaq =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
    "<Root><Row><Titolo>Cessione del credito SISMABONUS</Titolo><tipo>S</tipo>"
    "<Percorso>/schede/sisma.pdf</Percorso></Row>"
    "<Row><Titolo>Video: asseverazione \xe8 pronta</Titolo><tipo>V</tipo>"
    "<Percorso>https://video.example/v1</Percorso></Row>"
    "<Row><Titolo>Tipo minuscolo</Titolo><tipo>v</tipo><Percorso>/schede/v.pdf</Percorso></Row>"
    "<Row><Titolo>Video locale sismabonus</Titolo><tipo>V</tipo><Percorso>/tmp/x</Percorso></Row>"
    "<Row><Titolo>Senza percorso</Titolo></Row></Root>";

class Faq : public OnlineTest {
 protected:
  // The server lives only during this call. Its address and its requests are copied into the
  // fixture before it goes, because the tests compare links and queries afterwards.
  bool Load(const QByteArray& Body, int Status = 200) {
    TestServer server({{"GET", kFaqPath, Status, Body}}, ServerKind::Plain);
    UseServer(server);
    host = server.Host();
    const bool loaded = LoadFaq(context, services, entries);
    requests = server.Requests();
    return loaded;
  }
  // Looks for the name FAQ with whatever extension, to show that the loader removes its working
  // file after success and failure alike.
  bool FaqFileLeft() const {
    return !QDir(context.TempPath).entryList({QStringLiteral("FAQ.*")}, QDir::Files).isEmpty();
  }
  QList<FaqEntry> entries;
  QList<ServerRequest> requests;
  QString host;
};

TEST_F(Faq, TheRowsOfRootBecomeEntries) {
  ASSERT_TRUE(Load(kFaq));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].Query, QStringLiteral("id=33"));
  EXPECT_FALSE(FaqFileLeft());
  ASSERT_EQ(entries.size(), 5);
  const struct {
    const char* icon;
    const char* title;
    QString link;
    const char* preview;
  } expected[] = {
      {"", "Cessione del credito SISMABONUS", "https://" + host + "/schede/sisma.pdf",
       "Visualizza scheda tecnica (PDF)"},
      {"V", "Video: asseverazione è pronta", "https://video.example/v1", "Visualizza video"},
      {"", "Tipo minuscolo", "https://" + host + "/schede/v.pdf", "Visualizza scheda tecnica (PDF)"},
      {"V", "Video locale sismabonus", "/tmp/x", "Visualizza video"},
      {"", "Senza percorso", "https://" + host, "Visualizza scheda tecnica (PDF)"},
  };
  for (int i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].Icon, QString::fromLatin1(expected[i].icon));
    EXPECT_EQ(entries[i].Title, QString::fromUtf8(expected[i].title));
    EXPECT_EQ(entries[i].Link, expected[i].link);
    EXPECT_EQ(entries[i].Preview, QString::fromUtf8(expected[i].preview));
  }
}

TEST_F(Faq, WithoutARootOrAServerThereIsNoWindow) {
  // The root is found in either case and also below another element, and one without rows still
  // loads as an empty list. Broken XML must fail as a whole, not give the rows read so far.
  const struct {
    const char* title;
    QByteArray body;
    int status;
    bool loads;
  } cases[] = {{"root without rows", "<ROOT></ROOT>", 200, true},
               {"root in another case", "<x><root/></x>", 200, true},
               {"no root", "<Elenco><Row><Titolo>a</Titolo></Row></Elenco>", 200, false},
               {"broken xml", "<Root><Row><Titolo>a</Row></Root>", 200, false},
               {"not xml", "Servizio non disponibile", 200, false},
               {"server error", "<Root/>", 500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    services.ClearCalls();
    EXPECT_EQ(Load(c.body, c.status), c.loads);
    if (c.loads) {
      EXPECT_TRUE(entries.isEmpty());
    }
    EXPECT_FALSE(FaqFileLeft());
    EXPECT_TRUE(services.Dialogs().empty());
  }
  // No server at all.
  int port = 0;
  {
    // Taken from a server that is gone when the block ends, so the connection is refused.
    TestServer gone({}, ServerKind::Plain);
    port = gone.Port();
  }
  SetSetting(QStringLiteral("WebHost"), QStringLiteral("127.0.0.1:%1").arg(port));
  services.ClearCalls();
  // Without a list no window opens and no message appears; the caller learns of it only from the
  // result.
  EXPECT_FALSE(ShowFaq(context, services));
  EXPECT_FALSE(FaqFileLeft());
  EXPECT_TRUE(services.Dialogs().empty());
}

TEST_F(Faq, TheWindowSearchesAndOpensOnlyWebLinks) {
  ASSERT_TRUE(Load(kFaq));
  TFAQForm form(services, entries);
  form.show();
  // A child widget counts as visible only once its window is shown, so the checks of NoData need
  // this wait.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Domande e risposte  / video tutorial"));
  EXPECT_EQ(form.Filter()->rowCount(), 5);
  EXPECT_FALSE(form.NoData()->isVisible());
  // The field turns the typed text into capitals, yet the search ignores case: SISMA finds both
  // SISMABONUS and sismabonus.
  QTest::keyClicks(form.Search(), QStringLiteral("sisma"));
  EXPECT_EQ(form.Search()->text(), QStringLiteral("SISMA"));
  QStringList shown;
  for (int r = 0; r < form.Filter()->rowCount(); ++r)
    shown << form.Filter()->index(r, TFAQForm::kTitleColumn).data().toString();
  EXPECT_EQ(shown, (QStringList{"Cessione del credito SISMABONUS", "Video locale sismabonus"}));

  services.ClearCalls();
  // The row is counted in the filtered list. Row 1 is now the local video; in the full list it
  // would be the web video, whose link would open and spoil the list of opened links.
  form.PreviewClicked(1);  // the local path: nothing opens
  form.PreviewClicked(0);
  QStringList opened;
  for (const FakeCall& c : services.Calls())
    if (c.Name == u"OpenUrl") opened << c.Text;
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://") + host + QStringLiteral("/schede/sisma.pdf")});

  // The keys are added to the text already there, so the search becomes SISMAZZZ and matches
  // nothing.
  QTest::keyClicks(form.Search(), QStringLiteral("ZZZ"));
  EXPECT_EQ(form.Filter()->rowCount(), 0);
  EXPECT_TRUE(form.NoData()->isVisible());
  EXPECT_EQ(form.NoData()->text(), QStringLiteral("Nessuna scheda tecnica corrisponde ai criteri di ricerca"));
  // Called directly, past the window: a path without a scheme and schemes other than web ones are
  // refused, with false as the result.
  for (const char* link : {"/tmp/x", "file:///etc/passwd", "javascript:alert(1)", "ftp://h/x"})
    EXPECT_FALSE(OpenFaqLink(services, QString::fromLatin1(link))) << link;
}

TEST_F(Faq, AnEmptyListShowsItsNoDataText) {
  // An empty list is a successful load, so the window opens with its text instead of being
  // withheld as after a failure.
  ASSERT_TRUE(Load("<ROOT></ROOT>"));
  TFAQForm form(services, entries);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.Filter()->rowCount(), 0);
  EXPECT_TRUE(form.NoData()->isVisible());
}

}  // namespace
}  // namespace arv
