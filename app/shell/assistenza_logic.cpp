#include "app/shell/assistenza_logic.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "app/shell/auto_update_logic.h"
#include "app/shell/frame_tools.h"
#include "app/shell/info_sistema_logic.h"
#include "app/shell/main_frame_logic.h"
#include "app/shell/maker_contacts.h"
#include "app/store/dossier_packer.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"

namespace arv {

namespace {

QString Scratch(const AppContext& Context) { return Context.TempPath + QStringLiteral("/TICKET"); }

}  // namespace

AssistenzaLogic::AssistenzaLogic(AppContext& Context, IAppServices& Services, ConsentAsker AskConsent)
    : context_(Context), services_(Services), askConsent_(std::move(AskConsent)) {}

QString AssistenzaLogic::ServiceUrl(const QString& Query) {
  return QStringLiteral("https://") + WebHost() + QStringLiteral("/zelbin/insertticket.aspx?") + Query;
}

long long AssistenzaLogic::CustomerCode(const QByteArray& Answer) {
  static const QRegularExpression number(QStringLiteral("[-+]?\\d+"));
  const QRegularExpressionMatch m = number.match(QString::fromLatin1(Answer));
  return m.hasMatch() ? m.captured().toLongLong() : 0;
}

void AssistenzaLogic::FormShow() {
  const QDir temp(context_.TempPath);
  for (const QString& name : temp.entryList({QStringLiteral("*.ZIP")}, QDir::Files))
    if (name.startsWith(QStringLiteral("TICKET"))) QFile::remove(temp.filePath(name));
  QDir(Scratch(context_)).removeRecursively();
  Page = TicketPage::Connessione;
  Notify();
}

void AssistenzaLogic::Connect() {
  Page = TicketPage::Accesso;
  Notify();
}

bool AssistenzaLogic::Login(const QString& Email, const QString& Password) {
  HttpRequest login;
  login.Url = ServiceUrl(QStringLiteral("mode=login&email=") + QueryValue(Email) + QStringLiteral("&password=") +
                         QueryValue(Password));
  const HttpResponse answer = services_.Http(login);
  login.Url.clear();
  if (!answer.Error.isEmpty()) {
    ShowError(services_, QStringLiteral("Connessione non disponibile"));
    return false;
  }
  if (answer.Status != 200) return false;
  if (answer.Body.trimmed() == "NOLOGIN") {
    ShowError(services_, QStringLiteral("Indirizzo email o password non validi"));
    return false;
  }
  cEmail = Email;
  nCodiceTessalon = CustomerCode(answer.Body);
  Page = TicketPage::Descrizione;
  Notify();
  return true;
}

bool AssistenzaLogic::LeaveDescription(const QString& Text) {
  if (Text.isEmpty()) {
    ShowInfo(services_, QStringLiteral("Descrivere in maniera dettagliata il problema riscontrato"));
    return false;
  }
  Problem = Text;
  Page = TicketPage::Allegati;
  Notify();
  return true;
}

void AssistenzaLogic::AddFromDialog() {
  FileDialogRequest request;
  request.Filter = QStringLiteral("Tutti i file(*)");
  const QString file = services_.ChooseOpenFile(request);
  if (file.isEmpty() || !QFileInfo(file).isFile()) return;
  Attachments << file;
  Notify();
}

void AssistenzaLogic::AddDropped(const QList<QUrl>& Urls) {
  for (const QUrl& url : Urls)
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) Attachments << url.toLocalFile();
  Notify();
}

void AssistenzaLogic::Delete(int Row) {
  if (Row < 0 || Row >= Attachments.size()) return;
  if (!AskYesNo(services_, QStringLiteral("Eliminare il file ") + Attachments[Row] + u'?', MsgDlgBtn::No)) return;
  Attachments.removeAt(Row);
  Notify();
}

QString AssistenzaLogic::ZipName() const {
  const QDateTime now = services_.Now();
  return context_.TempPath + QStringLiteral("/TICKET_") + now.toString(QStringLiteral("yyyy.MM.dd")) + u'_' +
         now.toString(QStringLiteral("HH.mm.ss")) + QStringLiteral(".ZIP");
}

QString AssistenzaLogic::MailFallbackUrl() const {
  QStringList lines = GetSystemInfoText(context_, services_, false).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  for (QString& line : lines) line = QString::fromLatin1(QUrl::toPercentEncoding(line, " :()./,-'"));
  return QStringLiteral("mailto:") + ReadMakerContacts().SupportMail + QStringLiteral("?subject=") +
         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kTicketSubject), " .")) +
         QStringLiteral("&body=") + lines.join(QStringLiteral("%0D%0A"));
}

bool AssistenzaLogic::Invia() {
  if (!Attachments.isEmpty() && !askConsent_(false)) return false;
  BusyCursor busy(services_);
  try {
    return CreateTicket();
  } catch (const std::exception& error) {
    ShowError(services_, MainFrameLogic::ErrorText(error));
    return false;
  }
}

bool AssistenzaLogic::PackAttachments() {
  const QString scratch = Scratch(context_);
  QDir(scratch).removeRecursively();
  struct Cleanup {
    QString Folder, Back;
    ~Cleanup() {
      QDir(Folder).removeRecursively();
      if (!Back.isEmpty()) QDir::setCurrent(Back);
    }
  } cleanup{scratch, context_.BinPath};
  if (!QDir().mkpath(scratch)) throw EInOutError("Impossibile creare la cartella " + scratch.toStdString(), EIO);
  for (const QString& file : Attachments) {
    const QString target = scratch + u'/' + QFileInfo(file).fileName();
    if (!QFileInfo::exists(target)) QFile::copy(file, target);
  }
  TRoutFile packer(context_, services_);
  packer.Salva(scratch, ZipPath);
  return true;
}

bool AssistenzaLogic::CreateTicket() {
  ZipPath = ZipName();
  if (!Attachments.isEmpty()) PackAttachments();
  const QFileInfo zip(ZipPath);
  if (zip.exists() && zip.size() > kTicketZipLimit) {
    const double mib = double(zip.size()) / 1048576.0;
    ShowInfo(services_, QStringLiteral("La dimensione del file creato è pari a ") +
                            ItalianFormat::FormatFloat(mib, FloatFormat::Number, 18, 1) +
                            QStringLiteral(" Mb (superiore alla dimensione massima consentita di 16 Mb).") +
                            QStringLiteral("\r\n\r\nIl ticket di assistenza non verrà creato."));
    QFile::remove(ZipPath);
    return false;
  }
  HttpRequest post;
  post.Method = HttpRequest::Verb::Post;
  post.Url = ServiceUrl(QStringLiteral("mode=insert"));
  const QString problem = QStringLiteral("Arvenia Superbonus v. ") + QString::fromLatin1(kOwnVersion) +
                          QStringLiteral("\r\n\r\n") + Problem + QStringLiteral("\r\n\r\n") +
                          GetSystemInfoText(context_, services_, false);
  post.Form.push_back({"email", cEmail.toUtf8(), {}, {}, {}});
  post.Form.push_back({"codicetessalon", QByteArray::number(nCodiceTessalon), {}, {}, {}});
  post.Form.push_back({"prodotto", QByteArray::number(kProductCode), {}, {}, {}});
  post.Form.push_back({"problema", problem.toUtf8(), {}, "text/plain; charset=utf-8", "8bit"});
  if (zip.exists()) post.Form.push_back({"allegato", {}, ZipPath, "application/octet-stream", {}});
  UploadVisible = true;
  UploadMax = UploadPosition = 0;
  Notify();
  post.Progress = [this](qint64 Done, qint64 Total) {
    if (Page == TicketPage::Allegati) {
      UploadMax = Total;
      UploadPosition = Done;
      Notify();
    }
    if (ProcessEvents) ProcessEvents();
    return true;
  };
  const HttpResponse answer = services_.Http(post);
  if (!answer.Error.isEmpty()) {
    UploadVisible = false;
    Notify();
    if (AskYesNo(services_,
                 QStringLiteral("Errore in fase di creazione del ticket. La richiesta di assistenza NON è stata "
                                "inviata.\r\n\r\nSi desidera inviare una mail all'indirizzo ") +
                     ReadMakerContacts().SupportMail + u'?',
                 MsgDlgBtn::Yes) &&
        !services_.OpenUrl(MailFallbackUrl()))
      ShowError(services_, QStringLiteral("Impossibile avviare il gestore e-mail"));
    return false;
  }
  if (answer.Status != 200) return false;
  ShowInfo(services_, QStringLiteral("Il tuo ticket è stato creato correttamente. Un nostro tecnico prenderà in "
                                     "carico la tua richiesta e ti risponderà nel più breve tempo possibile."));
  QFile::remove(ZipPath);
  return true;
}

}  // namespace arv
