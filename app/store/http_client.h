// The program's HTTP client on libcurl: one synchronous request with the
// online services' headers (the Accept and user-agent texts), cookies kept
// in memory for the request, redirects followed to https only, peer and
// host always verified (against CAFile when one is set, else the system's
// certificates), a connect timeout, and a progress callback that may cancel
// the transfer by answering false. A body for memory is capped; a body for
// a file is written beside it and moved in place only when the transfer
// answered 200, so that a failed or cancelled download leaves no file.
// Nothing of a request (its address holds credentials) is logged.
//
// Threads: any; one request per call.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace arv {

inline constexpr const char* kHttpAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr const char* kHttpUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
// The largest body kept in memory.
inline constexpr qint64 kHttpMemoryLimit = 16 * 1024 * 1024;

// One part of a multipart form, in the order given.
struct HttpFormPart {
  QByteArray Name;
  QByteArray Data;           // the value, unless FilePath is set
  QString FilePath;          // the contents of this file, under its bare name
  QByteArray ContentType;    // empty: curl's default
  QByteArray TransferEncoding;  // e.g. "8bit"; empty: none
};

struct HttpRequest {
  enum class Verb { Get, Head, Post };
  Verb Method = Verb::Get;
  QString Url;
  std::vector<HttpFormPart> Form;  // sent as multipart/form-data with Post
  // Get: the body goes to this file instead of memory.
  QString OutputFile;
  // Bytes moved and expected (0 when unknown): downloaded, or sent for a
  // Post. Answering false cancels the transfer.
  std::function<bool(qint64 Done, qint64 Total)> Progress;
  // Also "http://" addresses (the FAQ list); otherwise only "https://".
  bool PlainHttpAllowed = false;
};

struct HttpResponse {
  int Status = 0;          // 0: no answer
  QByteArray Body;         // empty with OutputFile
  qint64 ContentLength = -1;
  bool Cancelled = false;  // the progress callback answered false
  QString Error;           // why no answer arrived; empty when one did
  bool Answered() const { return Error.isEmpty() && !Cancelled && Status != 0; }
};

struct HttpSettings {
  QString CAFile;                // empty: the system's certificates
  long ConnectTimeoutSeconds = 15;
};

// The settings of system.ini (SOFTWARE/Zelcor/arvSuperbonus/CAFile).
HttpSettings ReadHttpSettings();

HttpResponse PerformHttp(const HttpRequest& Request, const HttpSettings& Settings);

// Value percent-encoded for a query string (RFC 3986 unreserved kept).
QString QueryValue(const QString& Value);

}  // namespace arv
