// The update wizard against the test server: the query, the offers, the
// download with its progress, the signature check, the cancel, the frame's
// manual search and the version check before a ticket.
#include "app/shell/auto_update_logic.h"

#include <QFileInfo>

#include "app/shell/online_commands.h"
#include "app/shell/setup_signature.h"
#include "app/store/italian_format.h"
#include "engine/dataset/corvane_table.h"
#include "online_fixture.h"

namespace arv {
namespace {

const QString kUpdatePath = QStringLiteral("/zelbin/update.aspx");
const QString kSetupPath = QStringLiteral("/files/setup.exe");

// Puts the three parts the parser expects on lines ended by <br>: Answer("2021", "1.10") gives
// Anno:2021, Versione:1.10 and the link. The {HOST} mark stays in the text here; the test server
// has to replace it with its own address before the wizard can ask for the setup.
QByteArray Answer(const char* Year, const char* Version, const char* Link = "https://{HOST}/files/setup.exe") {
  return QByteArray("Anno:") + Year + "<br>Versione:" + Version + "<br>" + Link + "<br>";
}

class AutoUpdate : public OnlineTest {
 protected:
  // A wizard on page 2 after the check.
  std::unique_ptr<AutoUpdateLogic> Checked(bool Auto = false) {
    auto logic = std::make_unique<AutoUpdateLogic>(context, services, Auto);
    logic->CloseRequested = [this] { ++closes; };
    logic->FormShow();
    logic->btnAvantiClick();
    return logic;
  }
  // The rules of a free 1.10 whose setup is Setup, its signature answer
  // Signature with SignatureStatus.
  static QList<ServerRule> FreeUpdate(const QString& Setup, const QByteArray& Signature, int SignatureStatus = 200) {
    return {{"GET", kUpdatePath, 200, Answer("2021", "1.10")},
            {"HEAD", kSetupPath, 200, {}, Setup},
            {"GET", kSetupPath, 200, {}, Setup, 65536, 0.002},
            {"GET", kSetupPath + QStringLiteral(".sig"), SignatureStatus, Signature}};
  }
  // Lists plain files only, in QDir's default order by name, so the result can be compared with a
  // fixed list.
  QStringList TempFiles() const { return QDir(context.TempPath).entryList(QDir::Files); }
  int closes = 0;
};

TEST_F(AutoUpdate, TheQueryCarriesThePathKeysAndHeaders) {
  TestServer server({{"GET", kUpdatePath, 200, Answer("2021", "1.02g")}});
  UseServer(server);
  auto logic = Checked();
  const QList<ServerRequest> requests = server.Requests();
  // A version equal to the program's own ends the check after the query: no size is asked for.
  ASSERT_EQ(requests.size(), 1);
  const ServerRequest& q = requests.front();
  EXPECT_EQ(q.Method, QStringLiteral("GET"));
  EXPECT_EQ(q.Path, kUpdatePath);
  // The program presents itself as 1.02g of 2021. The offers in the other tests are measured
  // against this pair.
  EXPECT_EQ(q.Query, QStringLiteral("prodotto=33&versione=1.02g&anno=2021"));
  EXPECT_EQ(q.Headers["user-agent"].toString(), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
  EXPECT_EQ(q.Headers["accept"].toString(),
            QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
  EXPECT_EQ(logic->Status, QStringLiteral("Nessun aggiornamento attualmente disponibile"));
  EXPECT_EQ(logic->AnnullaCaption, QStringLiteral("Fine"));
  EXPECT_FALSE(logic->AvantiEnabled);
  logic->btnAnnullaClick();
  // Annulla, here captioned Fine, still reports through cResult that there was no update and asks
  // for the close exactly once.
  EXPECT_EQ(logic->cResult, QStringLiteral("NOUPDATE"));
  EXPECT_EQ(closes, 1);
}

TEST_F(AutoUpdate, TheAnswersMakeTheirOffers) {
  // 2097152 bytes are 2048 * 1024, which the size line shows as 2.048 Kb. with the Italian
  // thousands point.
  const QString setup = RandomFile(QStringLiteral("setup.bin"), 2097152);
  // Measured against 1.02g of 2021: 1.10 of the same year is free, while 1.03 of 2022 is newer but
  // has to be paid for, so the year decides between the two. 1.02f is older. An answer without its
  // link, with a link that is not https or with a version unfit for a file name counts as no
  // update, not as an error; only the failed request speaks of the connection.
  const struct {
    const char* title;
    int status;
    QByteArray body;
    const char* statusText;
    const char* sizeLine;
    bool avantiEnabled, avantiVisible, novita;
    const char* annulla;
  } cases[] = {
      {"own version", 200, Answer("2021", "1.02g"), "Nessun aggiornamento attualmente disponibile", "", false, true,
       false, "Fine"},
      {"free", 200, Answer("2021", "1.10"), "E' disponibile un aggiornamento gratuito alla versione 1.10",
       "Dimensione del file: 2.048 Kb.", true, true, true, "Annulla"},
      {"paid", 200, Answer("2022", "1.03"), "E' disponibile un aggiornamento a pagamento alla v. 1.03", "", false,
       false, false, "Chiudi"},
      {"older", 200, Answer("2021", "1.02f"), "Nessun aggiornamento attualmente disponibile", "", false, true, false,
       "Fine"},
      {"server error", 500, "", "Connessione non disponibile", "Impossibile stabilire il collegamento al sito", false,
       true, false, "Chiudi"},
      {"too few lines", 200, "Anno:2021<br>Versione:1.10<br>", "Nessun aggiornamento attualmente disponibile", "",
       false, true, false, "Fine"},
      {"plain http setup", 200, Answer("2021", "1.10", "http://{HOST}/files/setup.exe"),
       "Nessun aggiornamento attualmente disponibile", "", false, true, false, "Fine"},
      {"version with a slash", 200, Answer("2021", "1.1/../../x"), "Nessun aggiornamento attualmente disponibile", "",
       false, true, false, "Fine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The HEAD rule is served in every case, so a size request made for the wrong offer would be
    // answered and then show up in the count below.
    TestServer server({{"GET", kUpdatePath, c.status, c.body}, {"HEAD", kSetupPath, 200, {}, setup}});
    UseServer(server);
    services.ClearCalls();
    auto logic = Checked();
    EXPECT_EQ(logic->Status, QString::fromUtf8(c.statusText));
    EXPECT_EQ(logic->SizeLine, QString::fromUtf8(c.sizeLine));
    EXPECT_EQ(logic->AvantiEnabled, c.avantiEnabled);
    EXPECT_EQ(logic->AvantiVisible, c.avantiVisible);
    EXPECT_EQ(logic->NovitaVisible, c.novita);
    EXPECT_EQ(logic->AnnullaCaption, QString::fromLatin1(c.annulla));
    // Even a failed connection is told on the page alone, without a message box.
    EXPECT_TRUE(services.Dialogs().empty());
    // The titles are compared as QByteArray because == on two char pointers would compare
    // addresses, not text.
    if (QByteArray(c.title) == "paid") {
      EXPECT_EQ(logic->HintDownload, QStringLiteral("Contattare Zelcor per conoscere le modalità di upgrade"));
    }
    // Only the free offer asks for the setup's size.
    EXPECT_EQ(server.Requests().size(), QByteArray(c.title) == "free" ? 2 : 1);
  }
}

TEST_F(AutoUpdate, AVerifiedDownloadIsKeptAndItsFolderOpened) {
  // 1060921 bytes, not a whole number of Kb, so the copy and the final progress have to be right
  // to the byte.
  const QString setup = RandomFile(QStringLiteral("setup.bin"), 1048576 + 12345);
  TestServer server(FreeUpdate(setup, Sign(Bytes(setup))));
  UseServer(server);
  auto logic = Checked();
  QList<qint64> positions;
  // Set after the check, so only the download is recorded. Changed may fire without progress; a
  // position equal to the last one is skipped, which leaves one entry for each real step.
  logic->Changed = [&] {
    if (logic->lDownloadInCorso && (positions.isEmpty() || positions.back() != logic->ProgressPosition))
      positions << logic->ProgressPosition;
  };
  // The click runs the whole download and the signature check before it returns, so the page can
  // be tested at once.
  logic->btnAvantiClick();
  EXPECT_EQ(logic->Page, UpdatePage::Done);
  // The name comes from the version without its point: 1.10 becomes setup110.exe.
  const QString saved = context.TempPath + QStringLiteral("/setup110.exe");
  EXPECT_EQ(logic->cFileName, saved);
  EXPECT_EQ(Bytes(saved), Bytes(setup));
  EXPECT_EQ(logic->SavedIn, QStringLiteral("Il file è stato salvato in: ") + saved);
  EXPECT_TRUE(SetupSignatureValid(saved));
  // The progress advanced through several positions up to the whole file.
  EXPECT_GE(positions.size(), 3);
  // Neighbouring equal positions were left out above, so a sorted list here means that the
  // progress rose at every step and never fell back.
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(logic->ProgressPosition, QFileInfo(setup).size());
  EXPECT_EQ(logic->ProgressMax, QFileInfo(setup).size());
  // On the last page the same button ends the wizard and hands the saved path to the caller
  // through cResult.
  logic->btnAvantiClick();
  EXPECT_EQ(logic->cResult, saved);
  // The signature stays beside the setup: SetupSignatureValid gets only the setup's path, and the
  // manual search checks the pair again later.
  EXPECT_EQ(TempFiles(), (QStringList{QStringLiteral("setup110.exe"), QStringLiteral("setup110.exe.sig")}));
}

TEST_F(AutoUpdate, AnUnverifiedDownloadIsDeletedAndNothingOffered) {
  const QString setup = RandomFile(QStringLiteral("setup.bin"), 300000);
  const QString other = RandomFile(QStringLiteral("other.bin"), 300000);
  // Three ways to fail: a well-formed signature made for other bytes, an answer of 404, and an
  // answer of 200 whose body is no signature. All must end alike.
  const struct {
    const char* title;
    QByteArray signature;
    int status;
  } cases[] = {{"signature of another file", Sign(Bytes(other)), 200},
               {"no signature", "", 404},
               {"not a signature", "c2lnbmF0dXJl", 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestServer server(FreeUpdate(setup, c.signature, c.status));
    UseServer(server);
    auto logic = Checked();
    // The offer itself does not depend on the signature, which is fetched only after the download.
    ASSERT_TRUE(logic->AvantiEnabled);
    logic->btnAvantiClick();
    // The wizard falls back to the check page with Avanti disabled, so the download cannot be
    // started again from there.
    EXPECT_EQ(logic->Page, UpdatePage::Check);
    EXPECT_FALSE(logic->AvantiEnabled);
    EXPECT_EQ(logic->AnnullaCaption, QStringLiteral("Chiudi"));
    EXPECT_EQ(TempFiles(), QStringList());
    logic->btnAnnullaClick();
    EXPECT_EQ(logic->cResult, QStringLiteral("NOUPDATE"));
  }
}

TEST_F(AutoUpdate, CancellingTheDownloadLeavesNoFile) {
  const QString setup = RandomFile(QStringLiteral("setup.bin"), 4 * 1048576);
  TestServer server(FreeUpdate(setup, Sign(Bytes(setup))));
  UseServer(server);
  {
    auto logic = Checked();
    bool asked = false;
    // Cancels from inside the running download, as a user's click would. It waits for the first
    // bytes, and asked is set before the click because the question may process events again and
    // re-enter this function. The answer is queued first since the click asks at once.
    logic->ProcessEvents = [&] {
      if (asked || logic->ProgressPosition == 0) return;
      asked = true;
      services.QueueAnswer(ModalResult::Ok);
      logic->btnAnnullaClick();
    };
    logic->btnAvantiClick();
    ASSERT_TRUE(asked);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Annullare il download del service pack?")});
    EXPECT_EQ(logic->cResult, QStringLiteral("ANNULLAOP"));
    EXPECT_EQ(closes, 1);
    // The position stays below the full size, which shows that the transfer stopped midway and was
    // not merely thrown away at its end.
    EXPECT_LT(logic->ProgressPosition, QFileInfo(setup).size());
    EXPECT_EQ(TempFiles(), QStringList());
  }
  // Checked again after the wizard is destroyed, so neither its cancel nor its destructor may
  // leave a partial file.
  EXPECT_EQ(TempFiles(), QStringList());
  // No signature was asked for.
  for (const ServerRequest& r : server.Requests()) EXPECT_FALSE(r.Path.endsWith(QStringLiteral(".sig")));
}

TEST_F(AutoUpdate, TheManualSearchWaitsForClosedDossiersAndShowsAVerifiedSetup) {
  int runs = 0;
  // With one document open the function only shows its message: the callback, which stands for the
  // wizard and returns the path of the saved setup, must not run.
  ManualUpdateSearch(context, services, 1, [&] {
    ++runs;
    return QString();
  });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                            "Per eseguire la funzione di AutoUpdate è necessario chiudere tutti i documenti attivi.")});
  EXPECT_EQ(HttpCalls(), 0);

  // The system folder's AUTOUPDATE takes today's date.
  context.SystemPath = files.filePath(QStringLiteral("sistema"));
  QDir().mkpath(context.SystemPath);
  {
    // The table is created without a record, so the search itself has to add the row that is read
    // below. The inner block ends this table object before the search opens the same table.
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(context.SystemPath.toStdString());
    table.SetTableName("AUTOUPDATE");
    table.FieldDefs().Clear();
    table.FieldDefs().Add("LASTUPDATE", corvane::ftDate);
    table.FieldDefs().Add("FREQUENZA", corvane::ftInteger);
    table.CreateTable();
  }
  const QString setup = RandomFile(QStringLiteral("temp/setup110.exe"), 1000);
  QFile sig(setup + QStringLiteral(".sig"));
  ASSERT_TRUE(sig.open(QIODevice::WriteOnly));
  sig.write(Sign(Bytes(setup)));
  // Closing writes out the buffered signature; before that the search could read an empty file.
  sig.close();
  services.ClearCalls();
  ManualUpdateSearch(context, services, 0, [&] { return setup; });
  // The filter keeps each call whose name contains Open. Just one is allowed, and its argument is
  // the folder, not the setup: the program is shown to the user, not started.
  EXPECT_EQ(services.CallNames().filter(QStringLiteral("Open")), QStringList{QStringLiteral("OpenFile")});
  EXPECT_EQ(services.Calls().back().Text, context.TempPath);
  corvane::TCorvaneTable table(nullptr);
  table.SetDatabaseName(context.SystemPath.toStdString());
  table.SetTableName("AUTOUPDATE");
  table.Open();
  table.First();
  corvane::TDateTime today = 0;
  const QDate now = services.Now().date();
  ItalianFormat::TryEncodeDate(now.year(), now.month(), now.day(), today);
  EXPECT_EQ(table.FieldByName("LASTUPDATE")->AsDateTime(), today);

  // A setup whose signature fails is not shown.
  sig.open(QIODevice::WriteOnly);
  sig.write(Sign("altro"));
  sig.close();
  services.ClearCalls();
  ManualUpdateSearch(context, services, 0, [&] { return setup; });
  EXPECT_EQ(services.CallNames().filter(QStringLiteral("Open")), QStringList());
}

TEST_F(AutoUpdate, TheTicketItemAsksAboutANewerVersion) {
  const struct {
    const char* version;
    ModalResult answer;  // None: no question
    const char* ran;
  } cases[] = {{"1.10", ModalResult::Yes, "update"},
               {"1.10", ModalResult::No, "ticket"},
               {"1.02g", ModalResult::None, "ticket"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.ran);
    TestServer server({{"GET", kUpdatePath, 200, Answer("2021", c.version)}});
    UseServer(server);
    services.ClearCalls();
    // An answer is queued only where a question is expected, so none is left over for the next
    // case.
    if (c.answer != ModalResult::None) services.QueueAnswer(c.answer);
    QString ran;
    // One of the two actions runs: the update on Yes, the ticket on No or, without a question,
    // when the published version is not newer.
    SupportTicketCommand(
        services, [&] { ran = QStringLiteral("update"); }, [&] { ran = QStringLiteral("ticket"); });
    EXPECT_EQ(ran, QString::fromLatin1(c.ran));
    EXPECT_EQ(Messages(), c.answer == ModalResult::None ? QStringList() : QStringList{QString::fromUtf8(kOutdatedQuestion)});
  }
  // A refused connection raises and opens nothing.
  int port = 0;
  {
    // The server is destroyed at the end of the block but its port number is kept, so the address
    // below has nobody listening.
    TestServer gone({});
    port = gone.Port();
  }
  SetSetting(QStringLiteral("WebHost"), QStringLiteral("127.0.0.1:%1").arg(port));
  QString ran;
  EXPECT_THROW(SupportTicketCommand(
                   services, [&] { ran = QStringLiteral("update"); }, [&] { ran = QStringLiteral("ticket"); }),
               EUpdateConnectionError);
  EXPECT_EQ(ran, QString());
}

TEST(UpdateAnswers, VersionsCompareByCharacterCodes) {
  // The comparison goes character by character against 1.02g. 1.1 is newer because its third
  // character, 1, has a higher code than 0; 1.02h wins on the last letter; 1.02 is only the
  // beginning of 1.02g and so counts as older.
  const struct {
    const char* published;
    bool newer;
  } cases[] = {{"1.02g", false}, {"1.02h", true}, {"1.1", true}, {"1.02", false}, {"1.02f", false}, {"1.10", true}};
  for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.published)), c.newer) << c.published;
  UpdateAnswer a;
  // The empty line between two <br> is skipped, and the last line needs no <br> after it.
  ASSERT_TRUE(ParseUpdateAnswer("Anno:2021<br><br>Versione:1.03a<br>https://h/s.exe", a));
  EXPECT_EQ(a.Year, QStringLiteral("2021"));
  EXPECT_EQ(a.Version, QStringLiteral("1.03a"));
  EXPECT_EQ(a.Link, QStringLiteral("https://h/s.exe"));
  EXPECT_EQ(SetupFilePath(QStringLiteral("/t"), a.Version), QStringLiteral("/t/setup103a.exe"));
  // The version becomes part of a file name, so a space or an empty text is refused.
  EXPECT_FALSE(IsSafeVersion(QStringLiteral("1.0 3")));
  EXPECT_FALSE(IsSafeVersion(QString()));
}

}  // namespace
}  // namespace arv
