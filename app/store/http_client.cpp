/*
 * Runs one libcurl transfer from start to end and turns its outcome into an HttpResponse.
 * PerformHttp checks the address, sets up an easy handle and lends a Transfer from its own stack
 * to WriteBody and Progress, which curl calls while curl_easy_perform blocks. The callbacks stop a
 * transfer through their return values and note the reason in that Transfer for PerformHttp to
 * read afterwards. The IAppServices members at the end are base answers, of which Http joins the
 * stored settings to PerformHttp.
 */
#include "app/store/http_client.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QUrl>
#include <memory>
#include <mutex>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace arv {

namespace {

// One deleter type serves three kinds of curl handle; the pointer's type picks the overload and so
// the matching release function.
struct CurlDeleter {
  void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
  void operator()(curl_mime* Mime) const { curl_mime_free(Mime); }
  void operator()(curl_slist* List) const { curl_slist_free_all(List); }
};

// Where a transfer's body goes, and what its callbacks need.
struct Transfer {
  const HttpRequest* Request = nullptr;
  QByteArray* Memory = nullptr;
  QFile* File = nullptr;
  bool TooLarge = false;
  bool WriteFailed = false;
  bool Cancelled = false;
};

// curl ends the transfer when the return value differs from the byte count, so 0 aborts it. The
// limit is tested before appending: a body of exactly 16777216 bytes fits, one byte more sets
// TooLarge.
size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
  auto* t = static_cast<Transfer*>(User);
  const size_t bytes = Size * Count;
  if (t->File != nullptr) {
    if (t->File->write(Data, qint64(bytes)) != qint64(bytes)) {
      t->WriteFailed = true;
      return 0;
    }
    return bytes;
  }
  if (t->Memory->size() + qint64(bytes) > kHttpMemoryLimit) {
    t->TooLarge = true;
    return 0;
  }
  t->Memory->append(Data, qsizetype(bytes));
  return bytes;
}

// A non-zero return makes curl abort, so a false answer from the request's callback becomes 1.
// Without a callback the transfer simply runs on.
int Progress(void* User, curl_off_t DownTotal, curl_off_t DownNow, curl_off_t UpTotal, curl_off_t UpNow) {
  auto* t = static_cast<Transfer*>(User);
  if (!t->Request->Progress) return 0;
  const bool upload = t->Request->Method == HttpRequest::Verb::Post;
  const bool go = upload ? t->Request->Progress(qint64(UpNow), qint64(UpTotal))
                         : t->Request->Progress(qint64(DownNow), qint64(DownTotal));
  if (!go) t->Cancelled = true;
  return go ? 0 : 1;
}

// curl's global set-up has to precede the first handle; call_once makes concurrent first requests
// wait for it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An address without a scheme is refused, since an empty scheme matches neither text.
bool AllowedScheme(const QString& Url, bool PlainHttp) {
  const QString scheme = QUrl(Url).scheme().toLower();
  return scheme == u"https" || (PlainHttp && scheme == u"http");
}

}  // namespace

HttpSettings ReadHttpSettings() {
  HttpSettings settings;
  const QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
  settings.CAFile = ini.value(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/CAFile")).toString();
  return settings;
}

// The encoded bytes are ASCII, so Latin-1 loses nothing: "a b&c" becomes "a%20b%26c". Pass single
// values, not a whole address, because "&", "=" and "/" are encoded too.
QString QueryValue(const QString& Value) { return QString::fromLatin1(QUrl::toPercentEncoding(Value)); }

// An HTTP error such as 404 counts as an answer: Error stays empty and callers must look at
// Status. Locals are destroyed in reverse order, which frees the form and the headers before the
// handle they were set on.
HttpResponse PerformHttp(const HttpRequest& Request, const HttpSettings& Settings) {
  HttpResponse response;
  if (!AllowedScheme(Request.Url, Request.PlainHttpAllowed)) {
    response.Error = QStringLiteral("Indirizzo non consentito");
    return response;
  }
  GlobalInit();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.Error = QStringLiteral("Connessione non disponibile");
    return response;
  }
  CURL* h = curl.get();
  const QByteArray url = Request.Url.toUtf8();
  const QByteArray caFile = QFile::encodeName(Settings.CAFile);
  const char* protocols = Request.PlainHttpAllowed ? "http,https" : "https";
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  // Stricter than the first address: a request may start on http, but a redirect to http ends it
  // with an error.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(h, CURLOPT_USERAGENT, kHttpUserAgent);
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, Settings.ConnectTimeoutSeconds);
  // Keeps curl from using signals for timeouts, which does not work with requests on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // curl stores only the pointer to this list, so it must live until the transfer is over.
  std::unique_ptr<curl_slist, CurlDeleter> headers(
      curl_slist_append(nullptr, (QByteArray("Accept: ") + kHttpAccept).constData()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  std::unique_ptr<curl_mime, CurlDeleter> mime;
  std::vector<QByteArray> keep;  // texts the form points at until it is sent
  if (Request.Method == HttpRequest::Verb::Head) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  if (Request.Method == HttpRequest::Verb::Post) {
    mime.reset(curl_mime_init(h));
    for (const HttpFormPart& p : Request.Form) {
      curl_mimepart* part = curl_mime_addpart(mime.get());
      curl_mime_name(part, p.Name.constData());
      if (!p.FilePath.isEmpty()) {
        keep.push_back(QFile::encodeName(p.FilePath));
        curl_mime_filedata(part, keep.back().constData());
        keep.push_back(QFileInfo(p.FilePath).fileName().toUtf8());
        // Has to follow curl_mime_filedata, which sets a file name of its own that this one
        // replaces.
        curl_mime_filename(part, keep.back().constData());
      } else {
        curl_mime_data(part, p.Data.constData(), size_t(p.Data.size()));
      }
      if (!p.ContentType.isEmpty()) curl_mime_type(part, p.ContentType.constData());
      if (!p.TransferEncoding.isEmpty()) curl_mime_encoder(part, p.TransferEncoding.constData());
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
  }

  Transfer transfer;
  transfer.Request = &Request;
  transfer.Memory = &response.Body;
  std::unique_ptr<QFile> partial;
  // OutputFile counts for Get only; with Head or Post it is ignored and the body goes to memory.
  if (!Request.OutputFile.isEmpty() && Request.Method == HttpRequest::Verb::Get) {
    partial = std::make_unique<QFile>(Request.OutputFile + QStringLiteral(".part"));
    if (!partial->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      response.Error = partial->errorString();
      return response;
    }
    transfer.File = partial.get();
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  // curl calls the progress callback only when this option is switched off.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  response.ContentLength = qint64(length);
  response.Cancelled = transfer.Cancelled;
  // A broken transfer may already have a status and part of a body; both are dropped so that they
  // cannot pass for an answer.
  if (code != CURLE_OK) {
    response.Status = 0;
    response.Body.clear();
    response.Error = transfer.TooLarge ? QStringLiteral("Risposta troppo grande")
                     : error[0] != 0   ? QString::fromUtf8(error)
                                       : QString::fromUtf8(curl_easy_strerror(code));
  } else {
    response.Status = int(status);
  }
  if (partial) {
    partial->close();
    const bool keepFile = code == CURLE_OK && status == 200;
    if (keepFile) {
      // QFile::rename does not overwrite, so an existing target must go first.
      QFile::remove(Request.OutputFile);
      if (!partial->rename(Request.OutputFile)) {
        response.Error = partial->errorString();
        response.Status = 0;
      }
    }
    // After a successful rename, partial names the finished file, so this removal must stay
    // limited to failures.
    if (!keepFile || !response.Error.isEmpty()) partial->remove();
  }
  return response;
}

HttpResponse IAppServices::Http(const HttpRequest& Request) { return PerformHttp(Request, ReadHttpSettings()); }

bool IAppServices::StartProgram(const QString& Program, const QStringList& Arguments) {
  return QProcess::startDetached(Program, Arguments);
}

QString IAppServices::ClipboardText() { return {}; }

bool IAppServices::InputQuery(const QString&, const QString&, QString&, const std::function<bool(const QString&)>&) {
  return false;
}
// Callers must be ready for null.
IScanner* IAppServices::Scanner() { return nullptr; }

}  // namespace arv
