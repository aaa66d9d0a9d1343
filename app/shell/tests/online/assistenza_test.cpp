// The support-ticket wizard against the test server: the login, the form
// and its fields, the ZIP of the attachments and its limit, the failed
// upload's mail, the consent, and remote support.
#include "app/shell/assistenza_logic.h"

#include <zip.h>

#include <QFileInfo>
#include <QUrl>

#include "app/shell/info_sistema_logic.h"
#include "app/store/dossier_packer.h"
#include "online_fixture.h"

namespace arv {
namespace {

// One address serves both steps: a GET logs in and a POST inserts the ticket.
const QString kTicketPath = QStringLiteral("/zelbin/insertticket.aspx");

// A part of a multipart/form-data body.
struct FormPart {
  // Headers holds the part's raw header lines, from which Name and FileName are cut; FileName
  // stays empty for plain fields.
  QByteArray Name, FileName, Headers, Data;
};

// Walks from boundary to boundary and returns the parts in the order they were sent, which lets
// the tests check the order of the fields as well.
QList<FormPart> ParseForm(const ServerRequest& Request) {
  const QString type = Request.Headers["content-type"].toString();
  // The boundary is taken as everything after "boundary=", so it has to be the last parameter and
  // stand without quotes. In the body each boundary has two more dashes in front.
  const QByteArray boundary = "--" + type.section(QStringLiteral("boundary="), 1).toLatin1();
  QList<FormPart> parts;
  qsizetype at = Request.Body.indexOf(boundary);
  while (at >= 0) {
    // The 2 skips the line break after the boundary line.
    const qsizetype start = at + boundary.size() + 2;
    // The line break before a boundary belongs to the boundary and not to the data, so searching
    // for both together keeps the contents exact to the byte.
    const qsizetype next = Request.Body.indexOf("\r\n" + boundary, start);
    // After the closing boundary no other one follows, which ends the walk.
    if (next < 0) break;
    const QByteArray part = Request.Body.mid(start, next - start);
    // The first blank line parts headers from contents; later ones, as in the problem text or in a
    // ZIP, stay in the data. The 4 skips its two line breaks.
    const qsizetype split = part.indexOf("\r\n\r\n");
    FormPart p;
    p.Headers = part.left(split);
    p.Data = part.mid(split + 4);
    const auto value = [&](const QByteArray& Key) {
      // The search for name=" would also match inside filename=". It finds the right one because
      // the field name comes first in the header.
      const qsizetype k = p.Headers.indexOf(Key + "=\"");
      if (k < 0) return QByteArray();
      const qsizetype from = k + Key.size() + 2;
      return p.Headers.mid(from, p.Headers.indexOf('"', from) - from);
    };
    p.Name = value("name");
    p.FileName = value("filename");
    parts << p;
    // Skips the line break only, so that at points to the boundary itself again, as at the start
    // of the loop.
    at = next + 2;
  }
  return parts;
}

QStringList Names(const QList<FormPart>& Parts) {
  QStringList names;
  for (const FormPart& p : Parts) names << QString::fromLatin1(p.Name);
  return names;
}

// The entries of a ZIP held in Bytes: name -> contents.
QMap<QString, QByteArray> ZipEntries(const QByteArray& Bytes) {
  // A QMap sorts by name, so the order of the keys says nothing about the order inside the
  // archive.
  QMap<QString, QByteArray> out;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. The archive reads straight from Bytes, which must
  // therefore outlive it; it is closed before the function returns.
  zip_source_t* source = zip_source_buffer_create(Bytes.constData(), zip_uint64_t(Bytes.size()), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  // Bytes that are no ZIP give an empty map, and the caller's comparison of the names fails.
  if (archive == nullptr) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, zip_uint64_t(i), 0, &st);
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    out.insert(QString::fromUtf8(st.name), data);
  }
  zip_close(archive);
  return out;
}

// Runs the wizard against a local test server whose rules are set per test. The consent window is
// replaced by a callback that notes each question and answers with consentGiven.
class Ticket : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    context.BinPath = QDir::currentPath();
  }
  std::unique_ptr<AssistenzaLogic> Wizard() {
    // The callback reads consentGiven at the time of the question, so a test can refuse first and
    // agree later with the same wizard.
    auto logic = std::make_unique<AssistenzaLogic>(context, services, [this](bool Remote) {
      consents << Remote;
      return consentGiven;
    });
    // The order of the real window: FormShow clears old archives and Connect makes the login
    // possible. Neither sends a request, as the login test's count of one shows.
    logic->FormShow();
    logic->Connect();
    return logic;
  }
  // A wizard logged in as Email on the attachment page.
  std::unique_ptr<AssistenzaLogic> ReadyToSend(const QString& Problem = QStringLiteral("Il programma non stampa")) {
    auto logic = Wizard();
    // These are EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a
    // value. On failure the wizard still comes back, on an earlier page.
    EXPECT_TRUE(logic->Login(QStringLiteral("studio@prova.it"), QStringLiteral("segreta")));
    EXPECT_TRUE(logic->LeaveDescription(Problem));
    return logic;
  }
  // Answers for a whole ticket: a login that returns the customer code with blanks around it, and
  // an insert whose status and cut can be chosen.
  static QList<ServerRule> Service(int InsertStatus = 200, int CutAfter = -1) {
    ServerRule insert{"POST", kTicketPath, InsertStatus, "OK"};
    insert.CutAfter = CutAfter;
    return {{"GET", kTicketPath, 200, "  4711 "}, insert};
  }
  // The login is a GET to the same path, so the method is what tells the inserts apart.
  QList<ServerRequest> Inserts(const TestServer& Server) const {
    QList<ServerRequest> out;
    for (const ServerRequest& r : Server.Requests())
      if (r.Method == u"POST") out << r;
    return out;
  }
  QList<bool> consents;
  bool consentGiven = true;
};

TEST_F(Ticket, LoginValuesArriveIntactAndTheCodeIsRead) {
  TestServer server(Service());
  UseServer(server);
  auto logic = Wizard();
  EXPECT_EQ(logic->Page, TicketPage::Accesso);
  // Both values contain "&" and "=", the characters that separate the fields of a query. Without
  // percent-encoding the server would read "a" as the email and find further fields.
  ASSERT_TRUE(logic->Login(QStringLiteral("a&b=c@x.it"), QStringLiteral("p&w=1")));
  const QList<ServerRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].Path, kTicketPath);
  EXPECT_EQ(requests[0].Item(QStringLiteral("mode")), QStringLiteral("login"));
  EXPECT_EQ(requests[0].Item(QStringLiteral("email")), QStringLiteral("a&b=c@x.it"));
  EXPECT_EQ(requests[0].Item(QStringLiteral("password")), QStringLiteral("p&w=1"));
  EXPECT_EQ(logic->cEmail, QStringLiteral("a&b=c@x.it"));
  // The server's answer is "  4711 "; the blanks around the number must not matter.
  EXPECT_EQ(logic->nCodiceTessalon, 4711);
  EXPECT_EQ(logic->Page, TicketPage::Descrizione);
  EXPECT_TRUE(services.Dialogs().empty());
}

TEST_F(Ticket, RefusedLoginsKeepThePage) {
  // A 200 with NOLOGIN means wrong credentials and is explained. Another status keeps the page
  // without a message of its own. An untrusted certificate ends the connection before the request,
  // so no password leaves the program.
  const struct {
    const char* title;
    int status;
    ServerKind kind;
    const char* message;  // nullptr: none
    bool reachesServer;
  } cases[] = {{"wrong credentials", 200, ServerKind::Trusted, "Indirizzo email o password non validi.", true},
               {"another status", 503, ServerKind::Trusted, nullptr, true},
               {"a certificate not from CAFile", 200, ServerKind::Untrusted, "Connessione non disponibile.", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestServer server({{"GET", kTicketPath, c.status, "NOLOGIN"}}, c.kind);
    UseServer(server);
    // The recorded dialogs are shared by the cases and would otherwise add up in Messages.
    services.ClearCalls();
    auto logic = Wizard();
    EXPECT_FALSE(logic->Login(QStringLiteral("studio@prova.it"), QStringLiteral("segreta")));
    EXPECT_EQ(logic->Page, TicketPage::Accesso);
    EXPECT_EQ(Messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    EXPECT_EQ(server.Requests().size(), c.reachesServer ? 1 : 0);
  }
}

TEST_F(Ticket, TheFormCarriesItsFieldsInOrderWithoutAttachments) {
  TestServer server(Service());
  UseServer(server);
  auto logic = Wizard();
  // An empty description is refused on the login page already, and again below once the login has
  // led to the description page.
  EXPECT_FALSE(logic->LeaveDescription(QString()));
  ASSERT_TRUE(logic->Login(QStringLiteral("studio@prova.it"), QStringLiteral("segreta")));
  EXPECT_FALSE(logic->LeaveDescription(QString()));
  EXPECT_EQ(logic->Page, TicketPage::Descrizione);
  ASSERT_TRUE(logic->LeaveDescription(QStringLiteral("Stampa à vuota")));
  services.ClearCalls();
  ASSERT_TRUE(logic->Invia());
  // Without attachments there is nothing that needs consent, so the callback must not be asked.
  EXPECT_TRUE(consents.isEmpty());
  const QList<ServerRequest> inserts = Inserts(server);
  ASSERT_EQ(inserts.size(), 1);
  EXPECT_EQ(inserts[0].Item(QStringLiteral("mode")), QStringLiteral("insert"));
  const QList<FormPart> parts = ParseForm(inserts[0]);
  // The part "allegato" is missing altogether, not sent empty.
  EXPECT_EQ(Names(parts), (QStringList{"email", "codicetessalon", "prodotto", "problema"}));
  ASSERT_EQ(parts.size(), 4);
  EXPECT_EQ(parts[0].Data, "studio@prova.it");
  EXPECT_EQ(parts[1].Data, "4711");
  // The product number is a constant of the request, while the code before it comes from the
  // login's answer.
  EXPECT_EQ(parts[2].Data, "33");
  // The problem text is built from the product line, the typed text and the system information,
  // with a blank line between them. The accented letter shows that the part really goes out as
  // UTF-8, as its header says.
  EXPECT_EQ(QString::fromUtf8(parts[3].Data), QStringLiteral("Arvenia Superbonus v. 1.02g\r\n\r\nStampa à vuota\r\n\r\n") +
                                                  GetSystemInfoText(context, services, false));
  EXPECT_TRUE(parts[3].Headers.contains("charset=utf-8"));
  EXPECT_TRUE(parts[3].Headers.contains("Content-Transfer-Encoding: 8bit"));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Il tuo ticket è stato creato correttamente. Un nostro tecnico "
                                                   "prenderà in carico la tua richiesta e ti risponderà nel più breve "
                                                   "tempo possibile.")});
}

TEST_F(Ticket, AttachmentsGoInOneZipByBareNamesTheFirstOfANameWinning) {
  TestServer server(Service());
  UseServer(server);
  auto logic = ReadyToSend();
  const QString first = RandomFile(QStringLiteral("uno/relazione.pdf"), 5000);
  const QString second = RandomFile(QStringLiteral("due/relazione.pdf"), 7000);
  const QString photo = RandomFile(QStringLiteral("due/foto.jpg"), 3000);
  services.QueueFile(first);
  logic->AddFromDialog();
  // Only local files are taken from a drop; the web address in the middle is passed over and does
  // not stop the file after it.
  logic->AddDropped({QUrl::fromLocalFile(second), QUrl(QStringLiteral("https://example.com/x")),
                     QUrl::fromLocalFile(photo)});
  // The list itself may hold two files with the same bare name; the choice between them is made
  // when the ZIP is built.
  EXPECT_EQ(logic->Attachments, (QStringList{first, second, photo}));
  // The index counts from 0, so 2 is the photo. No keeps it, and Yes on the same index then
  // removes it.
  services.QueueAnswer(ModalResult::No);
  logic->Delete(2);
  EXPECT_EQ(logic->Attachments.size(), 3);
  services.QueueAnswer(ModalResult::Yes);
  logic->Delete(2);
  EXPECT_EQ(logic->Attachments, (QStringList{first, second}));
  EXPECT_EQ(Messages().back(), QStringLiteral("Eliminare il file ") + photo + u'?');

  consentGiven = false;
  // Refused consent ends the sending before any insert reaches the server. The noted false is the
  // mode, a ticket and not remote support.
  EXPECT_FALSE(logic->Invia());
  EXPECT_EQ(consents, QList<bool>{false});
  EXPECT_TRUE(Inserts(server).isEmpty());
  consentGiven = true;
  int events = 0;
  // The upload runs inside Invia, and this hook is how the window keeps repainting meanwhile. A
  // count above zero shows that it is called during the sending.
  logic->ProcessEvents = [&] { ++events; };
  ASSERT_TRUE(logic->Invia());
  // The upload's progress reached the whole form.
  EXPECT_GT(events, 0);
  // Random bytes do not compress, so a 5000-byte attachment makes a request larger than that. At
  // the end the position must have reached the maximum.
  EXPECT_GT(logic->UploadMax, 5000);
  EXPECT_EQ(logic->UploadPosition, logic->UploadMax);
  const QList<ServerRequest> inserts = Inserts(server);
  ASSERT_EQ(inserts.size(), 1);
  const QList<FormPart> parts = ParseForm(inserts[0]);
  ASSERT_EQ(Names(parts), (QStringList{"email", "codicetessalon", "prodotto", "problema", "allegato"}));
  EXPECT_TRUE(parts[4].Headers.contains("Content-Type: application/octet-stream"));
  EXPECT_TRUE(parts[4].FileName.startsWith("TICKET_"));
  const QMap<QString, QByteArray> entries = ZipEntries(parts[4].Data);
  EXPECT_EQ(entries.keys(), QStringList{QStringLiteral("relazione.pdf")});
  // The two reports differ in size, 5000 and 7000 bytes; equal contents prove that the first one
  // added was kept and not overwritten by the second.
  EXPECT_EQ(entries.value(QStringLiteral("relazione.pdf")), Bytes(first));
  // The sent ZIP and the scratch folder are gone.
  EXPECT_FALSE(QFileInfo::exists(logic->ZipPath));
  EXPECT_FALSE(QFileInfo::exists(context.TempPath + QStringLiteral("/TICKET")));
}

TEST_F(Ticket, AZipAtTheLimitIsSentAndOneByteMoreRefused) {
  TestServer server(Service());
  UseServer(server);
  // The attachment's size that makes a ZIP of Target bytes, found by packing
  // prefixes of one noise (which does not compress) as the ticket packs.
  QByteArray noise(kTicketZipLimit + 65536, Qt::Uninitialized);
  // Random bytes make the ZIP grow by one byte for each byte added, which the search for an exact
  // size relies on.
  randombytes_buf(noise.data(), size_t(noise.size()));
  // The folder holds nothing but this one file, because the packer takes a whole folder.
  const QString folder = files.filePath(QStringLiteral("dati"));
  const QString file = folder + QStringLiteral("/grande.bin");
  QDir().mkpath(folder);
  const auto write = [&](qint64 Size) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(noise.left(Size));
  };
  // Starts a little below the target and adds the remaining difference each round. If the archive
  // added 200 bytes, the first try at Target - 1000 would make Target - 800, the difference of 800
  // would lead to Target - 200, and the second try would fit exactly.
  const auto sizeFor = [&](qint64 Target) {
    qint64 size = Target - 1000;
    for (int i = 0; i < 10; ++i) {
      write(size);
      const QString probe = files.filePath(QStringLiteral("probe.zip"));
      // The probe starts from nothing in each round, so its size is that of this attempt alone.
      QFile::remove(probe);
      TRoutFile(context, services).Salva(folder, probe);
      const qint64 zip = QFileInfo(probe).size();
      if (zip == Target) return size;
      size += Target - zip;
    }
    // ADD_FAILURE records the failure and lets the lambda go on to return a value, which FAIL
    // would not allow.
    ADD_FAILURE() << "no attachment size makes a ZIP of " << Target << " bytes";
    return size;
  };
  for (const qint64 extra : {qint64(0), qint64(1)}) {
    SCOPED_TRACE(extra);
    write(sizeFor(kTicketZipLimit + extra));
    auto logic = ReadyToSend();
    logic->Attachments = {file};
    services.ClearCalls();
    // Both rounds use the same server, so the inserts are counted as a difference.
    const int before = int(Inserts(server).size());
    const bool sent = logic->Invia();
    EXPECT_EQ(sent, extra == 0);
    EXPECT_EQ(int(Inserts(server).size()), before + (extra == 0 ? 1 : 0));
    if (extra == 0) {
      // The attachment is the last part of the form. Its size proves that the ZIP really lay on
      // the limit, so the comparison has to let an equal size through.
      EXPECT_EQ(ParseForm(Inserts(server).back()).back().Data.size(), kTicketZipLimit);
    } else {
      ASSERT_EQ(Messages().size(), 1);
      // One byte too many disappears in the rounding, so the message names 16,0 Mb against a limit
      // of 16.
      EXPECT_EQ(Messages().front(), QStringLiteral("La dimensione del file creato è pari a 16,0 Mb (superiore alla "
                                                   "dimensione massima consentita di 16 Mb).\r\n\r\nIl ticket di "
                                                   "assistenza non verrà creato."));
      // A refused archive is deleted as well, not just one that was sent.
      EXPECT_FALSE(QFileInfo::exists(logic->ZipPath));
    }
  }
}

TEST_F(Ticket, AnUploadCutMidwayOffersTheMail) {
  TestServer server(Service(200, 2000));
  UseServer(server);
  auto logic = ReadyToSend();
  // Three megabytes of noise stay far above the 2000 bytes after which the server cuts, so the
  // break falls within the upload.
  logic->Attachments = {RandomFile(QStringLiteral("a/grande.bin"), 3 * 1048576)};
  // The same wizard is sent twice: a failed upload must leave it with its attachments and ready
  // for another try.
  for (const ModalResult answer : {ModalResult::No, ModalResult::Yes}) {
    services.ClearCalls();
    services.QueueAnswer(answer);
    EXPECT_FALSE(logic->Invia());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Errore in fase di creazione del ticket. La richiesta di "
                                                     "assistenza NON è stata inviata.\r\n\r\nSi desidera inviare una "
                                                     "mail all'indirizzo assistenza@prova.example?")});
    QStringList opened;
    for (const FakeCall& c : services.Calls())
      if (c.Name == u"OpenUrl") opened << c.Text;
    // With No the mail program must not be opened at all.
    if (answer == ModalResult::No) {
      EXPECT_TRUE(opened.isEmpty());
      continue;
    }
    ASSERT_EQ(opened.size(), 1);
    const QString mail = opened.front();
    EXPECT_TRUE(mail.startsWith(QStringLiteral(
        "mailto:assistenza@prova.example?subject=Richiesta assistenza per Arvenia Superbonus v. 1.02g&body=")))
        << mail.toStdString();
    // Line breaks of the body must be percent-encoded, because raw ones do not belong in a mailto
    // address. The blanks, on the other hand, stay as they are, as the expected texts here show.
    EXPECT_TRUE(mail.contains(QStringLiteral("%0D%0A")));
    EXPECT_FALSE(mail.contains(u'\r'));
    EXPECT_FALSE(mail.contains(u'\n'));
    // The body carries the system information too, so the support desk gets the same facts as with
    // a ticket.
    EXPECT_TRUE(mail.contains(QStringLiteral("BDE: Non disponibile%0D%0A")));
  }
  // The progress display must be hidden again after a failure as well, not just after success.
  EXPECT_FALSE(logic->UploadVisible);
}

TEST_F(Ticket, ShowingDeletesEarlierTicketArchives) {
  // Names beginning with TICKET_ in capitals go, whether they end in ZIP or zip. The one in small
  // letters and the foreign archive stay.
  for (const char* name : {"TICKET_2021.03.04_10.00.00.ZIP", "TICKET_x.ZIP", "ticket_y.ZIP", "ALTRO.ZIP",
                           "TICKET_z.zip"})
    RandomFile(QStringLiteral("temp/") + QLatin1String(name), 10);
  // The scratch folder left by an earlier run goes too, although it is not empty.
  RandomFile(QStringLiteral("temp/TICKET/copia.txt"), 10);
  auto logic = Wizard();
  EXPECT_EQ(QDir(context.TempPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{"ALTRO.ZIP", "ticket_y.ZIP"}));
  // The name carries the time to the second, taken from the services' clock, so the expected name
  // is built from the same source.
  EXPECT_EQ(logic->ZipName(), context.TempPath + QStringLiteral("/TICKET_") +
                                  services.Now().toString(QStringLiteral("yyyy.MM.dd_HH.mm.ss")) +
                                  QStringLiteral(".ZIP"));
}

TEST(Consent, EveryBoxOfTheModeIsNeeded) {
  FakeAppServices services;
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    ConsensoTicketLogic logic(services, remote);
    // A ticket asks for two declarations and remote support for three.
    ASSERT_EQ(logic.Declarations().size(), remote ? 3 : 2);
    services.ClearCalls();
    // One ticked box is too few in either mode, so OK must refuse and leave lResult false.
    logic.SetChecked(0, true);
    EXPECT_FALSE(logic.btnOKClick());
    EXPECT_FALSE(logic.lResult);
    ASSERT_EQ(services.Dialogs().size(), 1u);
    // The box adds the final period, which the constant does not have.
    EXPECT_EQ(services.Dialogs().front().Text, QString::fromUtf8(kConsentRequired) + u'.');
    for (int i = 0; i < logic.Declarations().size(); ++i) logic.SetChecked(i, true);
    EXPECT_TRUE(logic.btnOKClick());
    EXPECT_TRUE(logic.lResult);
  }
}

class RemoteSupport : public OnlineTest {};

// Scripted services that start programs for real.
class RealStartServices : public FakeAppServices {
 public:
  // Goes past the recording version to the implementation in the interface, so that a process is
  // really started; everything else stays scripted.
  bool StartProgram(const QString& Program, const QStringList& Arguments) override {
    return IAppServices::StartProgram(Program, Arguments);
  }
};

TEST_F(RemoteSupport, RunsOneProgramWithItsArgumentsAfterTheConsent) {
  int asked = 0;
  // Two consent callbacks that count their calls, so the test can tell a refusal from a question
  // that was not asked.
  const auto refuse = [&](bool Remote) {
    EXPECT_TRUE(Remote);
    ++asked;
    return false;
  };
  const auto give = [&](bool) {
    ++asked;
    return true;
  };
  EXPECT_FALSE(StartRemoteSupport(services, give));
  EXPECT_EQ(asked, 0);  // no command: the item is hidden, nothing asked
  SetSetting(QStringLiteral("RemoteSupportCommand"), QStringLiteral("/opt/aiuto/avvia --id 5; rm -rf \"/tmp/a b\""));
  EXPECT_FALSE(StartRemoteSupport(services, refuse));
  // The refusal comes before the start: nothing may have been run by then.
  EXPECT_EQ(services.CallNames().count(QStringLiteral("StartProgram")), 0);
  EXPECT_TRUE(StartRemoteSupport(services, give));
  const QStringList started = services.CallNames().filter(QStringLiteral("StartProgram"));
  ASSERT_EQ(started.size(), 1);
  // Joined by line breaks, so that the limits between arguments show. The quotes keep "/tmp/a b"
  // together and are dropped, while ";" stays attached to the 5 and "rm" is a mere argument of the
  // one program.
  EXPECT_EQ(services.Calls().back().Text, QStringList({"/opt/aiuto/avvia", "--id", "5;", "rm", "-rf", "/tmp/a b"}).join(u'\n'));

  // For real: the shell's ";" is a plain character of the argument.
  const QString marker = files.filePath(QStringLiteral("uno;touch due"));
  SetSetting(QStringLiteral("RemoteSupportCommand"), QStringLiteral("/usr/bin/touch \"") + marker + u'"');
  RealStartServices real;
  EXPECT_TRUE(StartRemoteSupport(real, give));
  // The program may still be running when StartRemoteSupport returns, so the file is waited for,
  // up to 500 times 10 ms, that is 5 seconds.
  for (int i = 0; i < 500 && !QFileInfo::exists(marker); ++i) QThread::msleep(10);
  EXPECT_TRUE(QFileInfo::exists(marker));
  EXPECT_FALSE(QFileInfo::exists(files.filePath(QStringLiteral("due"))));
  EXPECT_FALSE(QFileInfo::exists(files.filePath(QStringLiteral("uno"))));
}

}  // namespace
}  // namespace arv
