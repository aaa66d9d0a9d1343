// The attachments dossier's PDF work: 200 two-page attachments stamped on
// every page and merged into one file. Ours: StampAttachmentFile on each
// (a drawn overlay page placed as a form XObject) then MergePdfFiles. Peer:
// the qpdf command line on the same files, `qpdf --overlay stamp.pdf --` on
// each (one stamp file of two pages), then one `qpdf --empty --pages ...`.
// "peak_kib" is this process's peak resident set for ours and the largest
// peak of the qpdf runs for the peer's.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/documents/attachments/attachment_stamp.h"
#include "app/ui/pdf_files.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"

namespace {

using corvane::bench::PeakMemoryKiB;
using corvane::bench::ResetPeakMemory;
using corvane::bench::TempFolder;

// The benchmark names at the end repeat this number as 200x2; change them together.
constexpr int kFiles = 200;

void WritePages(const QString& Path, const QStringList& Texts, bool Box) {
  QPdfWriter Writer(Path);
  // At 72 dots per inch one painter unit is one point, and without margins the origin is the
  // page's top left corner. The box below thus spans 495 to 585 across and 782 to 832 down, near
  // the bottom right of a 595 x 842 page.
  Writer.setResolution(72);
  Writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
  Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  // Declared after Writer, so it is destroyed first and finishes the document while the writer
  // still exists.
  QPainter Painter(&Writer);
  for (int i = 0; i < Texts.size(); ++i) {
    // The writer starts with a page open, so only later texts need a new one.
    if (i > 0) Writer.newPage();
    if (Box) Painter.drawRoundedRect(QRectF(495, 782, 90, 50), 5, 5);
    Painter.drawText(QPointF(Box ? 500 : 100, Box ? 800 : 100), Texts[i]);
  }
}

struct Input {
  TempFolder Folder;
  QString Sources, Work, Stamp;
  QStringList Files;
  Input() {
    // QGuiApplication keeps references to the argument count and array, so they are static and
    // live as long as it does.
    static int Argc = 1;
    static char Name[] = "attachment_stamp_bench";
    static char* Argv[] = {Name, nullptr};
    // Has to be set before the application object is created, which picks its platform then; no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication App(Argc, Argv);
    const QString Root = QString::fromStdString(Folder.Path());
    Sources = Root + QStringLiteral("/sources");
    Work = Root + QStringLiteral("/work");
    QDir().mkpath(Sources);
    QDir().mkpath(Work);
    for (int i = 0; i < kFiles; ++i) {
      // Numbered from 1 and padded to five digits: i = 0 gives $SOG$00001-doc.PDF. The names
      // differ, so the stamped copies do not overwrite each other in Work.
      const QString File = Sources + QStringLiteral("/$SOG$%1-doc.PDF").arg(i + 1, 5, 10, QLatin1Char('0'));
      WritePages(File, {QStringLiteral("Documento %1 pagina 1").arg(i), QStringLiteral("Documento %1 pagina 2").arg(i)},
                 false);
      Files << File;
    }
    Stamp = Root + QStringLiteral("/stamp.pdf");
    WritePages(Stamp, {QStringLiteral("ALLEGATO A.1 - Pag. 1"), QStringLiteral("ALLEGATO A.1 - Pag. 2")}, true);
  }
};

Input& Shared() {
  // Built on first use by whichever benchmark runs first, before its timed loop, and shared by the
  // other.
  static Input I;
  return I;
}

void Clear(const QString& Folder) {
  for (const QString& F : QDir(Folder).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Folder + '/' + F);
}

void StampMerge_Ours(benchmark::State& state) {
  Input& In = Shared();
  arv::bench::BenchServices Services;
  // Comes after Shared(), so that generating the inputs does not count towards the peak.
  ResetPeakMemory();
  for (auto _ : state) {
    QStringList Stamped;
    for (const QString& File : In.Files) {
      const QString Target = In.Work + '/' + File.section('/', -1);
      // A failed stamp ends the program, since a time over fewer files would mean nothing.
      if (!arv::StampAttachmentFile(File, Target, QStringLiteral("A.1"), {true, true})) std::abort();
      Stamped << Target;
    }
    const QString Out = arv::MergePdfFiles(Services, Stamped, In.Work, QStringLiteral("fascicolo"), In.Work);
    if (Out.isEmpty()) std::abort();
    // Emptying the folder is not timed, and the next iteration again starts without output files.
    state.PauseTiming();
    Clear(In.Work);
    state.ResumeTiming();
  }
  state.counters["peak_kib"] = PeakMemoryKiB();
}

long RunQpdf(const std::string& Folder, std::vector<std::string> Args) {
  const std::string Report = Folder + "/peak.txt";
  // The time program writes the peak resident set of its child in KiB to Report, replacing the
  // previous figure, and passes on the exit status of qpdf, so RunProgram aborts when qpdf fails.
  // Report lies outside Work, where Clear does not reach it.
  std::vector<std::string> Full{"/usr/bin/time", "-f", "%M", "-o", Report, "qpdf"};
  Full.insert(Full.end(), Args.begin(), Args.end());
  arv::bench::RunProgram(Full);
  QFile File(QString::fromStdString(Report));
  if (!File.open(QIODevice::ReadOnly)) std::abort();
  return File.readAll().trimmed().toLong();
}

void StampMerge_Qpdf(benchmark::State& state) {
  Input& In = Shared();
  const std::string Root = In.Folder.Path();
  long Peak = 0;
  for (auto _ : state) {
    std::vector<std::string> Merge{"--empty", "--pages"};
    for (const QString& File : In.Files) {
      const std::string Target = (In.Work + '/' + File.section('/', -1)).toStdString();
      // One process per attachment, so an iteration starts 200 of these and one merge. Peak is the
      // largest single run, not a sum.
      Peak = std::max(Peak, RunQpdf(Root, {File.toStdString(), "--overlay", In.Stamp.toStdString(), "--", Target}));
      Merge.push_back(Target);
    }
    Merge.push_back("--");
    Merge.push_back((In.Work + QStringLiteral("/fascicolo.PDF")).toStdString());
    // Runs last because it reads all the stamped files, in the order of In.Files.
    Peak = std::max(Peak, RunQpdf(Root, Merge));
    state.PauseTiming();
    Clear(In.Work);
    state.ResumeTiming();
  }
  state.counters["peak_kib"] = static_cast<double>(Peak);
}

}  // namespace

BENCHMARK(StampMerge_Ours)->Name("attachments_stamp_merge_200x2/corvane")->Unit(benchmark::kMillisecond);
// The work is done in child processes, whose time shows in the real time and not in this process's
// CPU time.
BENCHMARK(StampMerge_Qpdf)->Name("attachments_stamp_merge_200x2/qpdf")->Unit(benchmark::kMillisecond);
