#include "app/shell/auto_update_logic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include "app/shell/frame_tools.h"
#include "app/shell/maker_contacts.h"
#include "app/shell/setup_signature.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

QString Thousands(qint64 Value) { return ItalianFormat::FormatFloat(double(Value), FloatFormat::Number, 18, 0); }

QString Latin1(const char* Text) { return QString::fromLatin1(Text); }

// Today in AUTOUPDATE.LASTUPDATE of SystemPath.
void StampLastUpdate(const QString& SystemPath, const QDate& Today) {
  corvane::TDateTime today = 0;
  ItalianFormat::TryEncodeDate(Today.year(), Today.month(), Today.day(), today);
  corvane::TCorvaneTable table(nullptr);
  table.SetDatabaseName(SystemPath.toStdString());
  table.SetTableName("AUTOUPDATE");
  table.Open();
  table.First();
  if (table.IsEmpty())
    table.Append();
  else
    table.Edit();
  table.FieldByName("LASTUPDATE")->SetAsDateTime(today);
  table.Post();
}

}  // namespace

bool ParseUpdateAnswer(const QByteArray& Body, UpdateAnswer& Answer) {
  const QStringList lines = QString::fromLatin1(Body).split(QStringLiteral("<br>"), Qt::SkipEmptyParts);
  if (lines.size() < 3) return false;
  Answer.Year = lines[0].mid(5, 99);
  Answer.Version = lines[1].mid(9, 99);
  Answer.Link = lines[2].trimmed();
  return true;
}

bool IsNewerVersion(const QString& Published, const QString& Own) { return Published.compare(Own) > 0; }

bool IsSafeVersion(const QString& Version) {
  if (Version.isEmpty()) return false;
  for (const QChar c : Version)
    if (!(c == u'.' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
      return false;
  return true;
}

QString UpdateQueryUrl(const QString& Host) {
  return QStringLiteral("https://") + Host + QStringLiteral("/zelbin/update.aspx?prodotto=") +
         QString::number(kProductCode) + QStringLiteral("&versione=") + Latin1(kOwnVersion) +
         QStringLiteral("&anno=") + Latin1(kOwnYear);
}

QString SetupFilePath(const QString& TempPath, const QString& Version) {
  return TempPath + QStringLiteral("/setup") + QString(Version).remove(u'.') + QStringLiteral(".exe");
}

AutoUpdateLogic::AutoUpdateLogic(const AppContext& Context, IAppServices& Services, bool Auto)
    : lAuto(Auto), context_(Context), services_(Services) {}

AutoUpdateLogic::~AutoUpdateLogic() {
  if (cResult == Latin1(kCancelled) && !cFileName.isEmpty() && QFileInfo::exists(cFileName)) {
    QFile::remove(cFileName);
    QFile::remove(cFileName + QStringLiteral(".sig"));
  }
}

void AutoUpdateLogic::FormShow() {
  Page = UpdatePage::Welcome;
  lDownloadInCorso = false;
  HintDownload = QStringLiteral("Premere [B]Avanti[/B] per iniziare il download degli aggiornamenti disponibili.");
  HintNovita = QStringLiteral("Premere [B]Novità[/B] per visualizzare le migliorie introdotte.");
  Notify();
}

void AutoUpdateLogic::btnAvantiClick() {
  switch (Page) {
    case UpdatePage::Welcome:
      AvantiEnabled = false;
      Page = UpdatePage::Check;
      Notify();
      Check();
      return;
    case UpdatePage::Check:
      Download();
      return;
    case UpdatePage::Done:
      cResult = cFileName;
      Close();
      return;
  }
}

void AutoUpdateLogic::btnAnnullaClick() {
  if (AnnullaCaption != u"Annulla") {
    cResult = Latin1(kNoUpdate);
    Close();
    return;
  }
  if (Page == UpdatePage::Check) {
    if (!AskOkCancel(services_, QStringLiteral("Annullare il download del service pack?"), MsgDlgBtn::Ok)) return;
    cResult = Latin1(kCancelled);
  }
  Close();
}

void AutoUpdateLogic::btnNovitaClick() {
  const QString url = WebPageUrl(WebPage::UltimeNovita);
  if (!services_.OpenUrl(url)) ShowError(services_, QStringLiteral("Impossibile aprire ") + url);
}

void AutoUpdateLogic::NothingOffered(const QString& Text) {
  Status = Text;
  AvantiEnabled = false;
  AnnullaCaption = QStringLiteral("Fine");
}

void AutoUpdateLogic::Check() {
  BusyCursor busy(services_);
  Status = QStringLiteral("Connessione in corso");
  cLink.clear();
  cVersioneSito.clear();
  Notify();
  Status = QStringLiteral("Connessione disponibile, collegamento al database in corso");
  Notify();
  HttpRequest query;
  query.Url = UpdateQueryUrl(WebHost());
  const HttpResponse answer = services_.Http(query);
  if (!answer.Error.isEmpty()) {
    Status = QStringLiteral("Connessione in corso");
    AvantiEnabled = false;
    Notify();
    ShowError(services_, answer.Error);
    return;
  }
  if (answer.Status != 200) {
    Status = QStringLiteral("Connessione non disponibile");
    SizeLine = QStringLiteral("Impossibile stabilire il collegamento al sito");
    AnnullaCaption = QStringLiteral("Chiudi");
    AvantiEnabled = false;
    Notify();
    return;
  }
  UpdateAnswer parsed;
  if (!ParseUpdateAnswer(answer.Body, parsed) || !IsSafeVersion(parsed.Version) ||
      !parsed.Link.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
      !IsNewerVersion(parsed.Version)) {
    NothingOffered(QStringLiteral("Nessun aggiornamento attualmente disponibile"));
    Notify();
    return;
  }
  Offer(parsed);
  Notify();
}

void AutoUpdateLogic::Offer(const UpdateAnswer& Answer) {
  cVersioneSito = Answer.Version;
  cLink = Answer.Link;
  if (Answer.Year != Latin1(kOwnYear)) {
    const MakerContacts contacts = ReadMakerContacts();
    Status = QStringLiteral("E' disponibile un aggiornamento a pagamento alla v. ") + cVersioneSito;
    AvantiVisible = false;
    AnnullaCaption = QStringLiteral("Chiudi");
    HintDownload = QStringLiteral("Contattare Zelcor per conoscere le modalità di upgrade");
    HintNovita = contacts.Phone + QStringLiteral(" - ") + contacts.SupportMail;
    return;
  }
  Status = QStringLiteral("E' disponibile un aggiornamento gratuito alla versione ") + cVersioneSito;
  HttpRequest head;
  head.Method = HttpRequest::Verb::Head;
  head.Url = cLink;
  const HttpResponse size = services_.Http(head);
  SizeLine = QStringLiteral("Dimensione del file: ") + Thousands(std::max<qint64>(0, size.ContentLength) / 1024) +
             QStringLiteral(" Kb.");
  AvantiEnabled = true;
  NovitaVisible = true;
}

bool AutoUpdateLogic::OnProgress(qint64 Done, qint64 Total) {
  if (!lDownloadInCorso) return true;
  if (!started_ && Total > 0) {
    started_ = true;
    dTime = services_.Now();
    ProgressMax = Total;
    ProgressPosition = 0;
  }
  if (started_ && Done > 0) {
    ProgressPosition = Done;
    const qint64 elapsed = std::max<qint64>(0, dTime.msecsTo(services_.Now()));
    const qint64 remaining = qint64(double(elapsed) * (double(ProgressMax) / double(Done))) - elapsed;
    ProgressText = QStringLiteral("Download in corso (") + Thousands(Done / 1024) + QStringLiteral(" Kb. di ") +
                   Thousands(ProgressMax / 1024) + QStringLiteral(" Kb.) - ") +
                   QTime(0, 0).addMSecs(int(std::clamp<qint64>(remaining, 0, 86399999))).toString(
                       QStringLiteral("HH:mm:ss")) +
                   QStringLiteral(" al termine");
    Notify();
  }
  if (cResult == Latin1(kCancelled)) return false;
  if (ProcessEvents) ProcessEvents();
  return cResult != Latin1(kCancelled);
}

void AutoUpdateLogic::Download() {
  if (cLink.isEmpty() || !IsSafeVersion(cVersioneSito)) return;
  lDownloadInCorso = true;
  started_ = false;
  DownloadGroupVisible = true;
  AvantiEnabled = false;
  NovitaVisible = false;
  Notify();
  cFileName = SetupFilePath(context_.TempPath, cVersioneSito);
  QFile::remove(cFileName + QStringLiteral(".sig"));
  HttpRequest get;
  get.Url = cLink;
  get.OutputFile = cFileName;
  get.Progress = [this](qint64 Done, qint64 Total) { return OnProgress(Done, Total); };
  const HttpResponse got = services_.Http(get);
  lDownloadInCorso = false;
  if (got.Cancelled || cResult == Latin1(kCancelled)) {
    QFile::remove(cFileName);
    return;
  }
  if (!got.Answered() || got.Status != 200) {
    // The download failed: nothing was kept; the page stays and may retry.
    QFile::remove(cFileName);
    AvantiEnabled = true;
    Notify();
    if (!got.Error.isEmpty()) ShowError(services_, got.Error);
    return;
  }
  HttpRequest sig;
  sig.Url = cLink + QStringLiteral(".sig");
  const HttpResponse signature = services_.Http(sig);
  if (!signature.Answered() || signature.Status != 200 ||
      !VerifyFileSignature(cFileName, signature.Body, UpdatePublicKey())) {
    QFile::remove(cFileName);
    cFileName.clear();
    Status = QStringLiteral("L'aggiornamento scaricato non è firmato correttamente ed è stato eliminato");
    AnnullaCaption = QStringLiteral("Chiudi");
    Notify();
    return;
  }
  QFile sigFile(cFileName + QStringLiteral(".sig"));
  if (sigFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) sigFile.write(DecodeSignature(signature.Body));
  sigFile.close();
  ProgressPosition = ProgressMax;
  ProgressText = QStringLiteral("Download in corso (") + Thousands(ProgressMax / 1024) + QStringLiteral(" Kb. di ") +
                 Thousands(ProgressMax / 1024) + QStringLiteral(" Kb.) - 00:00:00 al termine");
  SavedIn = QStringLiteral("Il file è stato salvato in: ") + cFileName;
  AvantiEnabled = true;
  Page = UpdatePage::Done;
  Notify();
}

bool IsCurrentVersion(IAppServices& Services) {
  BusyCursor busy(Services);
  HttpRequest query;
  query.Url = UpdateQueryUrl(WebHost());
  const HttpResponse answer = Services.Http(query);
  if (!answer.Error.isEmpty()) throw EUpdateConnectionError(answer.Error.toStdString());
  UpdateAnswer parsed;
  return answer.Status != 200 || !ParseUpdateAnswer(answer.Body, parsed) || !IsNewerVersion(parsed.Version);
}

void ManualUpdateSearch(const AppContext& Context, IAppServices& Services, int OpenDossiers,
                        const std::function<QString()>& RunWizard) {
  if (OpenDossiers > 0) {
    ShowInfo(Services,
             QStringLiteral("Per eseguire la funzione di AutoUpdate è necessario chiudere tutti i documenti attivi"));
    return;
  }
  const QString result = RunWizard();
  if (result.isEmpty()) return;
  StampLastUpdate(Context.SystemPath, Services.Now().date());
  if (QFileInfo(result).isFile() && SetupSignatureValid(result)) Services.OpenFile(QFileInfo(result).absolutePath());
}

}  // namespace arv
