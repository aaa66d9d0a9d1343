// The HTTP client against the test server: redirects only to https, only
// https addresses unless plain http is allowed, a download that fails or is
// cut leaves no file, the memory cap, and the verification of the peer.
#include "app/store/http_client.h"

#include <QFileInfo>

#include "online_fixture.h"

namespace arv {
namespace {

class HttpClient : public OnlineTest {
 protected:
  // The settings are read afresh for each request, so a SetSetting between two calls takes effect
  // on the second. An empty Output keeps the body in memory.
  HttpResponse Get(const QString& Url, const QString& Output = {}, bool Plain = false) {
    HttpRequest get;
    get.Url = Url;
    get.OutputFile = Output;
    get.PlainHttpAllowed = Plain;
    return PerformHttp(get, ReadHttpSettings());
  }
  QStringList TempFiles() const { return QDir(context.TempPath).entryList(QDir::Files); }
};

TEST_F(HttpClient, RedirectsAreFollowedToHttpsOnly) {
  ServerRule toHttps{"GET", QStringLiteral("/a"), 302, {}};
  toHttps.Headers[QStringLiteral("Location")] = QStringLiteral("https://{HOST}/b");
  ServerRule toHttp{"GET", QStringLiteral("/c"), 302, {}};
  toHttp.Headers[QStringLiteral("Location")] = QStringLiteral("http://127.0.0.1:1/d");
  TestServer server({toHttps, {"GET", QStringLiteral("/b"), 200, "arrivato"}, toHttp});
  const HttpResponse followed = Get(server.Url(QStringLiteral("/a")));
  EXPECT_EQ(followed.Status, 200);
  EXPECT_EQ(followed.Body, "arrivato");
  const HttpResponse refused = Get(server.Url(QStringLiteral("/c")));
  EXPECT_FALSE(refused.Answered());
  EXPECT_FALSE(refused.Error.isEmpty());
  // The refused redirect reports status 0 with an error, not the 302 it received, so a caller
  // cannot take it for an answer.
  EXPECT_EQ(refused.Status, 0);
  // The three requests are /a, the followed /b, and /c, whose target was not to be asked.
  EXPECT_EQ(server.Requests().size(), 3);
}

TEST_F(HttpClient, OnlyHttpsUnlessPlainHttpIsAllowed) {
  TestServer plain({{"GET", QStringLiteral("/x"), 200, "testo"}}, ServerKind::Plain);
  const QString url = QStringLiteral("http://") + plain.Host() + QStringLiteral("/x");
  const HttpResponse refused = Get(url);
  EXPECT_FALSE(refused.Error.isEmpty());
  // The address is refused before a connection carries any request.
  EXPECT_TRUE(plain.Requests().isEmpty());
  const HttpResponse allowed = Get(url, {}, true);
  EXPECT_EQ(allowed.Status, 200);
  EXPECT_EQ(allowed.Body, "testo");
  // The permission adds plain http only; a file address stays refused with it.
  EXPECT_FALSE(Get(QStringLiteral("file:///etc/passwd"), {}, true).Error.isEmpty());
}

TEST_F(HttpClient, AFailedOrCutDownloadLeavesNoFile) {
  const QString body = RandomFile(QStringLiteral("corpo.bin"), 200000);
  // The status is 200 and only the length betrays the fault: the body falls 1000 bytes short of
  // its 200000. Judging by the status alone would keep a broken file.
  ServerRule cut{"GET", QStringLiteral("/cut"), 200, {}, body};
  cut.ShortBy = 1000;
  TestServer server({{"GET", QStringLiteral("/ok"), 200, {}, body}, {"GET", QStringLiteral("/missing"), 404, "no"},
                     cut});
  const QString target = context.TempPath + QStringLiteral("/file.exe");
  const struct {
    const char* path;
    bool kept;
  } cases[] = {{"/missing", false}, {"/cut", false}, {"/ok", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Removed before each case, so a file found afterwards can only come from this download.
    QFile::remove(target);
    const HttpResponse got = Get(server.Url(QString::fromLatin1(c.path)), target);
    EXPECT_EQ(QFileInfo::exists(target), c.kept);
    // The whole folder is compared, not just the target, so a partial file under another name
    // would be noticed too.
    EXPECT_EQ(TempFiles(), c.kept ? QStringList{QStringLiteral("file.exe")} : QStringList());
    if (c.kept) {
      EXPECT_EQ(Bytes(target), Bytes(body));
      // A body written to a file is not held in memory as well.
      EXPECT_TRUE(got.Body.isEmpty());
    }
  }
}

TEST_F(HttpClient, BodiesInMemoryAreCapped) {
  // One byte over the limit and exactly the limit: the first is refused, the second must still
  // pass in full.
  const QString big = RandomFile(QStringLiteral("grande.bin"), kHttpMemoryLimit + 1);
  const QString fits = RandomFile(QStringLiteral("giusto.bin"), kHttpMemoryLimit);
  TestServer server({{"GET", QStringLiteral("/big"), 200, {}, big}, {"GET", QStringLiteral("/fits"), 200, {}, fits}});
  const HttpResponse refused = Get(server.Url(QStringLiteral("/big")));
  EXPECT_FALSE(refused.Error.isEmpty());
  // What arrived before the limit is dropped, so no caller can use a truncated body.
  EXPECT_TRUE(refused.Body.isEmpty());
  const HttpResponse kept = Get(server.Url(QStringLiteral("/fits")));
  EXPECT_EQ(kept.Status, 200);
  EXPECT_EQ(kept.Body.size(), kHttpMemoryLimit);
}

TEST_F(HttpClient, AnUntrustedPeerIsRefusedBeforeAnythingIsSent) {
  TestServer rogue({{"GET", QStringLiteral("/x"), 200, "segreto"}}, ServerKind::Untrusted);
  const HttpResponse refused = Get(rogue.Url(QStringLiteral("/x?password=p")));
  EXPECT_FALSE(refused.Error.isEmpty());
  // The server saw no request at all, so the password in the query was not sent to a peer that
  // failed the check.
  EXPECT_TRUE(rogue.Requests().isEmpty());
  // The same server's certificate, trusted through CAFile.
  SetSetting(QStringLiteral("CAFile"), QStringLiteral(ARV_ONLINE_CERTS "/rogue-ca.pem"));
  EXPECT_EQ(Get(rogue.Url(QStringLiteral("/x"))).Status, 200);
}

}  // namespace
}  // namespace arv
