// The online services' tests: a test server (online_test_server.py) each
// test starts with its own script on a port it picks, over the test CA's
// certificate (or an untrusted one, or plain http), and the program's
// settings pointing at it: WebHost, CAFile, and an update key pair made for
// the test, whose public half is UpdatePublicKey.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>
#include <memory>

#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"

namespace arv {

// One request the server received.
struct ServerRequest {
  QString Method, Path, Query;
  QJsonObject Headers;
  QByteArray Body;
  // Parses the query afresh on each call and decodes percent escapes fully, so a test compares
  // plain text. A plus sign stays a plus sign, and a key that is absent gives an empty string just
  // as a key with an empty value does.
  QString Item(const QString& Key) const {
    return QUrlQuery(Query).queryItemValue(Key, QUrl::FullyDecoded);
  }
};

// One scripted answer. The tests fill it by position, as in {"HEAD", path, 200, {}, file}, so the
// order of the fields is part of its use and a new field belongs at the end. A field left at its
// default from Chunk on is not written into the script at all.
struct ServerRule {
  QString Method = QStringLiteral("GET");
  QString Path;
  int Status = 200;
  QByteArray Body;
  QString BodyFile;
  int Chunk = 0;
  double ChunkDelay = 0;
  // Zero is a value that can be asked for here, unlike in the fields around it, so the unset state
  // is -1 and the constructor writes cut_after from 0 upwards.
  int CutAfter = -1;
  QMap<QString, QString> Headers;
  int ShortBy = 0;
};

enum class ServerKind { Trusted, Untrusted, Plain };

class TestServer {
 public:
  // Writes the rules as a JSON array, starts the server on it and blocks until the port file
  // appears. Host() and Url() are therefore usable as soon as the object exists, and the rules
  // cannot change afterwards.
  TestServer(const QList<ServerRule>& Rules, ServerKind Kind = ServerKind::Trusted) {
    QJsonArray rules;
    for (const ServerRule& r : Rules) {
      QJsonObject o{{"method", r.Method}, {"path", r.Path}, {"status", r.Status}};
      // Only one of the two keys is written, and a body file wins over Body. Latin-1 turns each
      // byte into the character of the same number (0xE8 becomes U+00E8), which lets bytes above
      // 0x7F, such as those of UTF-8 text, travel inside a JSON string.
      if (!r.BodyFile.isEmpty())
        o["body_file"] = r.BodyFile;
      else
        o["body"] = QString::fromLatin1(r.Body);
      if (r.Chunk > 0) o["chunk"] = r.Chunk;
      if (r.ChunkDelay > 0) o["chunk_delay"] = r.ChunkDelay;
      if (r.CutAfter >= 0) o["cut_after"] = r.CutAfter;
      if (r.ShortBy > 0) o["short_by"] = r.ShortBy;
      QJsonObject headers;
      for (auto h = r.Headers.begin(); h != r.Headers.end(); ++h) headers[h.key()] = h.value();
      if (!headers.isEmpty()) o["headers"] = headers;
      rules.append(o);
    }
    QFile script(dir_.filePath(QStringLiteral("script.json")));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QJsonDocument(rules).toJson());
    // Closing flushes the script to disk; the server started below reads it from there.
    script.close();
    QStringList args{QStringLiteral(ARV_ONLINE_SERVER), QStringLiteral("--script"), script.fileName(),
                     QStringLiteral("--log"), LogPath(), QStringLiteral("--port-file"), PortPath()};
    const QString certs = QStringLiteral(ARV_ONLINE_CERTS);
    const QString name = Kind == ServerKind::Untrusted ? QStringLiteral("rogue") : QStringLiteral("test");
    if (Kind == ServerKind::Plain)
      args << QStringLiteral("--plain");
    else
      args << QStringLiteral("--cert") << certs + u'/' + name + QStringLiteral("-server.pem") << QStringLiteral("--key")
           << certs + u'/' + name + QStringLiteral("-server.key");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(ARV_PYTHON3), args);
    EXPECT_TRUE(process_.waitForStarted(10000));
    // The server picks its own port, so the port file doubles as the sign that it is up. 1000
    // rounds of 10 ms give it about ten seconds, and the loop also ends once QProcess no longer
    // reports it as running; the open below then fails with the message.
    for (int i = 0; i < 1000 && !QFile::exists(PortPath()) && process_.state() == QProcess::Running; ++i)
      QThread::msleep(10);
    QFile port(PortPath());
    EXPECT_TRUE(port.open(QIODevice::ReadOnly)) << "the test server did not start";
    port_ = port.readAll().trimmed().toInt();
  }
  ~TestServer() {
    // The server does not end by itself, so it is killed, and waited for so that it is gone before
    // dir_ removes the folder with its script and log.
    process_.kill();
    process_.waitForFinished(5000);
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const { return port_; }
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  // The scheme is https whichever Kind was started; Host() gives the address without one.
  QString Url(const QString& Path) const { return QStringLiteral("https://") + Host() + Path; }

  // Reads the log anew on every call, so a list fetched earlier does not grow with later requests.
  // The log holds one JSON object a line with the body in base64, and the requests keep the order
  // of the lines. With no log file yet the list is empty.
  QList<ServerRequest> Requests() const {
    QList<ServerRequest> out;
    QFile log(LogPath());
    if (!log.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : log.readAll().split('\n')) {
      if (line.trimmed().isEmpty()) continue;
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      out.push_back({o["method"].toString(), o["path"].toString(), o["query"].toString(), o["headers"].toObject(),
                     QByteArray::fromBase64(o["body"].toString().toLatin1())});
    }
    return out;
  }

 private:
  QString LogPath() const { return dir_.filePath(QStringLiteral("log.jsonl")); }
  QString PortPath() const { return dir_.filePath(QStringLiteral("port")); }

  // Declared before process_ so that it is destroyed after it: the folder outlives the process
  // that writes into it.
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

class OnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init returns 1 when an earlier test in the same process has already initialised the
    // library, so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    ASSERT_TRUE(files.isValid());
    // The pair is new for each test. A signature verifies only against the public key stored
    // below, so anything signed has to be signed through Sign() in the same test.
    crypto_sign_keypair(publicKey, secretKey);
    QDir().mkpath(AppContext::ConfigFolder());
    SetSetting(QStringLiteral("CAFile"), QStringLiteral(ARV_ONLINE_CERTS "/test-ca.pem"));
    SetSetting(QStringLiteral("UpdatePublicKey"),
               QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64()));
    SetSetting(QStringLiteral("SupportMail"), QStringLiteral("assistenza@prova.example"));
    // Fixed facts: the ticket's text is compared with the one sent.
    SystemFacts facts;
    facts.OsPrettyName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts.KernelRelease = QStringLiteral("6.1.0-18-amd64");
    facts.Cpu = QStringLiteral("Test CPU");
    facts.MemTotal = 8ull << 30;
    facts.MemAvailable = 4ull << 30;
    facts.ScreenWidth = 1280;
    facts.ScreenHeight = 1024;
    services.SetSystemFacts(facts);
    context.TempPath = files.filePath(QStringLiteral("temp"));
    context.BinPath = files.filePath(QStringLiteral("bin"));
    QDir().mkpath(context.TempPath);
    QDir().mkpath(context.BinPath);
  }

  static void SetSetting(const QString& Key, const QString& Value) {
    // The temporary QSettings writes its file when it is destroyed at the end of the function, so
    // code that opens the ini afterwards finds the new value.
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/") + Key, Value);
  }
  void UseServer(const TestServer& Server) { SetSetting(QStringLiteral("WebHost"), Server.Host()); }

  // The base64 detached signature of Bytes with the test's secret key.
  QByteArray Sign(const QByteArray& Bytes) const {
    // A detached signature always has the same length, 64 bytes, so the length output is not asked
    // for; in base64 it becomes 88 characters.
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(Bytes.constData()),
                         static_cast<unsigned long long>(Bytes.size()), secretKey);
    return QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64();
  }
  // A file of Size pseudo-random bytes under the test's folder.
  QString RandomFile(const QString& Name, qint64 Size) {
    QByteArray bytes(Size, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    const QString path = files.filePath(Name);
    // Name may contain folders, so the ones above the file are created first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // An unreadable file and an empty one both give an empty array; a test that has to tell them
  // apart checks the file itself.
  static QByteArray Bytes(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QStringList Messages() const {
    QStringList out;
    for (const FakeCall& call : services.Dialogs()) out << call.Text;
    return out;
  }
  int HttpCalls() const { return int(services.CallNames().count(QStringLiteral("Http"))); }

  QTemporaryDir files;
  AppContext context;
  FakeAppServices services;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

}  // namespace arv
