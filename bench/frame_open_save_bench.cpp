// Opening and saving a dossier through the main frame's logic against the
// zip tools.
//
// Data: one dossier made once per process in an installed configuration
// (system folder from the build's seed, private ARV_CONFIG_DIR and XDG
// folders): every table of a new dossier, 300 rows in UNITA and 2,000 in
// INTERVENTI (a tenth of them common parts, IDUNITA 0; amounts in the four
// stages), opened and saved once by the frame so that its tables are at
// today's layouts, as a dossier the program saved is.
//
// Engine side: MainFrameLogic::btnApriClick from the MRU list: the unpack
// into a new working folder, the dossier window's InizializzaDocumento (the
// session, the fifteen upgrade checks, every table opened, the totals of
// the four stages, the S.A.L. progress); the window is discarded outside
// the timing. MainFrameLogic::btnSalvaClick (Save) on an open window: every
// table closed, the folder packed into the dossier file (synced, the old
// file kept as its backup), every table opened again. Counters of the
// open, each measured once apart: unpack_ms, upgrade_ms (the fifteen steps'
// checks), totals_ms (the four stages' totals), rest_ms (what is left of
// the open: the tables and the window's set-up).
//
// Peer: `unzip -q -d <folder> <file>` of the same dossier file into a fresh
// folder, and `zip -q -j -6 <archive> <files...>` of the working folder into
// a fresh archive (zip does not sync), one process per run, its start
// included.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/headless_dossier_window.h"
#include "app/shell/install.h"
#include "app/shell/main_frame_logic.h"
#include "app/store/dossier_creation.h"
#include "app/store/dossier_packer.h"
#include "app/store/file_utils.h"
#include "app/store/pratica_document.h"
#include "app/store/schema_upgrade.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"


namespace arv {
namespace {

namespace fs = std::filesystem;

using bench::BenchServices;

class BenchView : public IMainFrameView {
 public:
  void SetCaption(const QString&) override {}
  void SetStatusText(int, const QString&) override {}
  void HideSplash() override {}
  void Maximize() override {}
  void ApplySkin() override {}
  void StartTimerOpen() override {}
  IDossierWindow* ActiveWindow() override { return Active; }
  void ActivateWindow(IDossierWindow* Window) override { Active = Window; }
  void UpdateItems() override {}
  void CloseFrame() override {}
  void Terminate() override {}
  IDossierWindow* Active = nullptr;
};

void Fail(const char* What) {
  std::fprintf(stderr, "frame_open_save_bench: %s\n", What);
  std::abort();
}

// The installed configuration, the frame and the dossier, made once.
struct Frame {
  corvane::bench::TempFolder Root;
  std::unique_ptr<QCoreApplication> Application;
  std::unique_ptr<AppContext> Context;
  BenchServices Services;
  BenchView View;
  NoFrameServices FrameServices;
  std::unique_ptr<HeadlessWindowFactory> Factory;
  std::unique_ptr<MainFrameLogic> Logic;
  QString Path;

  Frame() {
    static int argc = 1;
    static char name[] = "frame_open_save_bench";
    static char* argv[] = {name, nullptr};
    bench::UsePrivateFolders(Root.Path());
    Application = std::make_unique<QCoreApplication>(argc, argv);
    const QString bin = QString::fromStdString(Root.Path());
    if (!RunInstall(QStringLiteral(ARV_SEED_DIR), bin).Error.isEmpty()) Fail("the install failed");
    Context = std::make_unique<AppContext>();
    Factory = std::make_unique<HeadlessWindowFactory>(*Context, Services, View);
    Logic = std::make_unique<MainFrameLogic>(*Context, Services, View, *Factory, FrameServices);
    Factory->Events = Logic.get();
    Logic->FormCreate();
    if (!Logic->FormShow({})) Fail("the frame did not start");
    Path = MakeDossier();
    // Once through the frame: the tables reach today's layouts.
    Open();
    Logic->btnSalvaClick(SaveSender::btnSalva);
    CloseAll();
  }

  QString MakeDossier() {
    const QString folder = QString::fromStdString(Root.Path()) + QStringLiteral("/made");
    QDir().mkpath(folder);
    CreateDossierDatabase(folder.toStdString(), Context->SystemPath.toStdString(), Context->TempPath.toStdString());
    corvane::TCorvaneTable unita(nullptr);
    unita.SetDatabaseName(folder.toStdString());
    unita.SetTableName("UNITA");
    unita.Open();
    for (int i = 1; i <= 300; ++i) {
      unita.Append();
      unita.FieldByName("ORDINE")->SetAsInteger(i);
      unita.FieldByName("DESCRIZIONE")->SetAsString("Unità " + std::to_string(i));
      unita.FieldByName("MILLESIMI")->SetAsFloat(1000.0 / 300);
      unita.Post();
    }
    unita.Close();
    corvane::TCorvaneTable interventi(nullptr);
    interventi.SetDatabaseName(folder.toStdString());
    interventi.SetTableName("INTERVENTI");
    interventi.Open();
    for (int i = 0; i < 2000; ++i) {
      interventi.Append();
      interventi.FieldByName("ORDINE")->SetAsInteger(i + 1);
      interventi.FieldByName("IDUNITA")->SetAsInteger(i % 10 == 0 ? 0 : 1 + i % 300);
      interventi.FieldByName("DESCRIZIONE")->SetAsString("Intervento " + std::to_string(i + 1));
      for (const char* stage : {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"}) {
        interventi.FieldByName(std::string(stage) + "IMPONIBILE")->SetAsFloat(1000.0 + i);
        interventi.FieldByName(std::string(stage) + "ALIQUOTAIVA")->SetAsFloat(10);
      }
      interventi.Post();
    }
    interventi.Close();
    const QString path = QString::fromStdString(Root.Path()) + QStringLiteral("/Condominio.KQ7");
    SaveDossierFile(*Context, Services, folder, path);
    QDir(folder).removeRecursively();
    return path;
  }

  void Open() {
    Logic->btnApriClick(OpenSender::btnMRUItem, Path);
    if (Context->nMdiChilds != 1) Fail("the dossier did not open");
  }
  void CloseAll() { Factory->Clear(); }
};

Frame& TheFrame() {
  static Frame frame;
  return frame;
}

using bench::RunProgram;

double MillisecondsOf(const std::function<void()>& Work) {
  QElapsedTimer timer;
  timer.start();
  Work();
  return double(timer.nsecsElapsed()) / 1e6;
}

void Open_Corvane(benchmark::State& state) {
  Frame& frame = TheFrame();
  double total = 0;
  for (auto _ : state) {
    total += MillisecondsOf([&] { frame.Open(); });
    state.PauseTiming();
    frame.CloseAll();
    state.ResumeTiming();
  }
  // Where the time goes, once each: the unpack, the upgrade checks in a
  // session of their own, and the totals of the four stages on an open
  // window; the rest is opening the tables and the window's set-up.
  QString folder;
  const double unpack = MillisecondsOf([&] { OpenDossierFile(*frame.Context, frame.Services, frame.Path, false, folder); });
  double upgrade = 0;
  {
    corvane::TCorvaneSession session(nullptr);
    session.SetSessionName("Session_Bench");
    session.SetPrivateDir(frame.Context->TempPath.toStdString());
    session.Open();
    upgrade = MillisecondsOf([&] {
      UpgradeDossierTables(folder.toStdString(), &session, frame.Context->SystemPath.toStdString());
    });
    session.Close();
  }
  DeleteFolderTree(frame.Context->TempPath, folder);
  frame.Open();
  PraticaDocument& document = frame.Factory->Window(0).Document();
  const double totals = MillisecondsOf([&] {
    for (int nTipo = 1; nTipo <= 4; ++nTipo) document.CalcolaTotaliInterventi(nTipo, false, false);
  });
  frame.CloseAll();
  state.counters["unpack_ms"] = unpack;
  state.counters["upgrade_ms"] = upgrade;
  state.counters["totals_ms"] = totals;
  state.counters["rest_ms"] = total / double(state.iterations()) - unpack - upgrade - totals;
}

void Open_Unzip(benchmark::State& state) {
  Frame& frame = TheFrame();
  const fs::path out = fs::path(frame.Root.Path()) / "unzipped";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    RunProgram({"unzip", "-q", "-d", out.string(), frame.Path.toStdString()});
  }
}

void Save_Corvane(benchmark::State& state) {
  Frame& frame = TheFrame();
  frame.Open();
  for (auto _ : state) frame.Logic->btnSalvaClick(SaveSender::btnSalva);
  state.counters["archive_kib"] = double(fs::file_size(frame.Path.toStdString())) / 1024.0;
  frame.CloseAll();
}

void Save_Zip(benchmark::State& state) {
  Frame& frame = TheFrame();
  frame.Open();
  const std::string work = frame.Factory->Window(0).Document().cArchivioPath.toStdString();
  frame.Factory->Window(0).ChiudiTutto();
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(work))
    if (entry.is_regular_file() && entry.path().extension() != ".lck") files.push_back(entry.path().string());
  const fs::path archive = fs::path(frame.Root.Path()) / "peer.zip";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(archive);
    std::vector<std::string> args{"zip", "-q", "-j", "-6", archive.string()};
    args.insert(args.end(), files.begin(), files.end());
    state.ResumeTiming();
    RunProgram(args);
  }
  state.counters["archive_kib"] = double(fs::file_size(archive)) / 1024.0;
  frame.CloseAll();
}

BENCHMARK(Open_Corvane)->Name("FrameOpen300Units/corvane")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Open_Unzip)->Name("FrameOpen300Units/zipcli")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Save_Corvane)->Name("FrameSave300Units/corvane")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Save_Zip)->Name("FrameSave300Units/zipcli")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace arv
