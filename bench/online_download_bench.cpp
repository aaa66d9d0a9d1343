// Downloading a 64 MiB setup from a local HTTPS server: the program's HTTP
// client (the update wizard's download: libcurl with peer and host
// verified against the test CA, the body to a partial file moved in place,
// a progress callback per event that the wizard uses to run the event
// loop) against `curl -s -o <file> --cacert <ca> <url>`, one process per run
// with its start included.
//
// Server: app/shell/tests/online/online_test_server.py over a CA and a
// server certificate made at start-up by make_test_certs.sh, serving the
// file (random bytes) in 1 MiB writes; the same server for both sides.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "app/store/http_client.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"

namespace {

constexpr qint64 kSetupSize = 64 * 1024 * 1024;

struct TServer {
  corvane::bench::TempFolder Folder;
  QProcess Process;
  QString Url, CAFile;

  TServer() {
    const QString dir = QString::fromStdString(Folder.Path());
    arv::bench::RunProgram({"sh", ARV_ONLINE_TESTS "/make_test_certs.sh", Folder.Path() + "/certs"});
    CAFile = dir + QStringLiteral("/certs/test-ca.pem");
    QByteArray setup(kSetupSize, Qt::Uninitialized);
    std::mt19937_64 random(42);
    for (qsizetype i = 0; i + 8 <= setup.size(); i += 8) {
      const uint64_t v = random();
      std::memcpy(setup.data() + i, &v, 8);
    }
    QFile file(dir + QStringLiteral("/setup.bin"));
    if (!file.open(QIODevice::WriteOnly) || file.write(setup) != setup.size()) std::abort();
    file.close();
    const QJsonArray rules{QJsonObject{{"method", "GET"}, {"path", "/s/setup.exe"}, {"status", 200},
                                       {"body_file", file.fileName()}}};
    QFile script(dir + QStringLiteral("/script.json"));
    if (!script.open(QIODevice::WriteOnly)) std::abort();
    script.write(QJsonDocument(rules).toJson());
    script.close();
    const QString port = dir + QStringLiteral("/port");
    Process.start(QStringLiteral("python3"),
                  {QStringLiteral(ARV_ONLINE_TESTS "/online_test_server.py"), QStringLiteral("--script"),
                   script.fileName(), QStringLiteral("--log"), dir + QStringLiteral("/log.jsonl"),
                   QStringLiteral("--port-file"), port, QStringLiteral("--cert"),
                   dir + QStringLiteral("/certs/test-server.pem"), QStringLiteral("--key"),
                   dir + QStringLiteral("/certs/test-server.key")});
    for (int i = 0; i < 1000 && !QFile::exists(port); ++i) QThread::msleep(10);
    QFile p(port);
    if (!p.open(QIODevice::ReadOnly)) std::abort();
    Url = QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(p.readAll().trimmed()) +
          QStringLiteral("/s/setup.exe");
  }
  ~TServer() {
    Process.kill();
    Process.waitForFinished(5000);
  }
  QString Target() const { return QString::fromStdString(Folder.Path()) + QStringLiteral("/setup110.exe"); }
};

TServer& Server() {
  static TServer server;
  return server;
}

void SetupDownload_Client(benchmark::State& state) {
  TServer& server = Server();
  int64_t events = 0;
  for (auto _ : state) {
    arv::HttpRequest get;
    get.Url = server.Url;
    get.OutputFile = server.Target();
    get.Progress = [&](qint64, qint64) {
      ++events;
      return true;
    };
    arv::HttpSettings settings;
    settings.CAFile = server.CAFile;
    const arv::HttpResponse got = arv::PerformHttp(get, settings);
    if (!got.Answered() || got.Status != 200 || QFileInfo(server.Target()).size() != kSetupSize) std::abort();
  }
  state.counters["progress_events"] = double(events) / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * kSetupSize);
}

void SetupDownload_Curl(benchmark::State& state) {
  TServer& server = Server();
  for (auto _ : state) {
    arv::bench::RunProgram({"curl", "-s", "-o", server.Target().toStdString(), "--cacert",
                            server.CAFile.toStdString(), server.Url.toStdString()});
    if (QFileInfo(server.Target()).size() != kSetupSize) std::abort();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSetupSize);
}

}  // namespace

BENCHMARK(SetupDownload_Client)->Name("SetupDownload64MiB/corvane")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SetupDownload_Curl)->Name("SetupDownload64MiB/curl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
