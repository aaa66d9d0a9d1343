// Pictures from PDF pages: a generated 200-page PDF with one 640 x 480 JPEG
// a page. "list_extract" lists every picture and takes it out as JPEG bytes
// (PdfPictureSource::Load) against `pdfimages -j` writing them to files;
// "render_page1_200dpi" renders page 1 at 200 dpi and encodes it as JPEG
// (the document already loaded, as when the dialog shows its first page)
// against `pdftoppm -r 200 -f 1 -l 1` (a whole run: start, load, render,
// write PPM). Both peers run as child processes in the same run on the same
// file; "peak_kib" is the peak resident set of this process for ours (the
// whole PDF is held in memory) and of the tool for the peer's. The pages are
// 200 x 200 points, 556 x 556 pixels at 200 dpi.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/dossier/pdf_pictures.h"
#include "app/dossier/tests/pdf_fixtures.h"
#include "app/ui/picture_fields.h"
#include "bench/bench_main.h"

extern char** environ;

namespace {

using corvane::bench::PeakMemoryKiB;
using corvane::bench::ResetPeakMemory;
using corvane::bench::TempFolder;
using arv::testing::ReadFile;

constexpr int kPages = 200;

// The shared input, made once.
struct Input {
  TempFolder Folder;
  std::string Pdf;
  QByteArray Bytes;
  Input() {
    static int Argc = 1;
    static char Name[] = "pdf_picture_bench";
    static char* Argv[] = {Name, nullptr};
    static QCoreApplication App(Argc, Argv);
    std::vector<arv::testing::RawImage> Images;
    std::vector<arv::testing::RawPage> Pages;
    for (int i = 0; i < kPages; ++i) {
      Images.push_back(arv::testing::JpegImage(640, 480, QColor::fromHsv(i * 359 / kPages, 200, 220)));
      Pages.push_back(arv::testing::RawPage{{i}, {}});
    }
    Bytes = arv::testing::RawPdf(Images, Pages);
    Pdf = Folder.Path() + "/tavole.pdf";
    if (!arv::testing::WriteFile(QString::fromStdString(Pdf), Bytes)) std::abort();
  }
};

Input& Shared() {
  static Input I;
  return I;
}

// Runs Args to its end under GNU time; answers the tool's peak resident set
// in KiB. (A child spawned from here would count this process's resident
// set in its own peak, as it starts in our address space; time forks from
// its own small one.)
long RunTool(const std::string& Folder, const std::vector<std::string>& Tool) {
  const std::string Report = Folder + "/peak.txt";
  std::vector<std::string> Args{"/usr/bin/time", "-f", "%M", "-o", Report};
  Args.insert(Args.end(), Tool.begin(), Tool.end());
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  if (posix_spawn(&Pid, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0) std::abort();
  int Status = 0;
  if (waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) std::abort();
  return ReadFile(QString::fromStdString(Report)).trimmed().toLong();
}

void ListExtract_Ours(benchmark::State& state) {
  Input& In = Shared();
  ResetPeakMemory();
  for (auto _ : state) {
    arv::PdfPictureSource Source;
    if (!Source.Load(In.Bytes) || Source.Pictures().size() != kPages) std::abort();
    benchmark::DoNotOptimize(Source.Pictures().back().Jpeg.size());
  }
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void ListExtract_Pdfimages(benchmark::State& state) {
  Input& In = Shared();
  const std::string Out = In.Folder.Path() + "/img";
  long Peak = 0;
  for (auto _ : state) {
    Peak = std::max(Peak, RunTool(In.Folder.Path(), {"pdfimages", "-j", In.Pdf, Out}));
    state.PauseTiming();
    for (const QString& F : QDir(QString::fromStdString(In.Folder.Path())).entryList({"img*"}, QDir::Files))
      QFile::remove(QString::fromStdString(In.Folder.Path()) + "/" + F);
    state.ResumeTiming();
  }
  state.counters["peak_kib"] = static_cast<double>(Peak);
}

void RenderPage1_Ours(benchmark::State& state) {
  Input& In = Shared();
  arv::PdfPictureSource Source;
  if (!Source.Load(In.Bytes)) std::abort();
  ResetPeakMemory();
  for (auto _ : state) {
    const QImage Page = Source.RenderPage(0);
    if (Page.isNull()) std::abort();
    benchmark::DoNotOptimize(arv::EncodeJpeg(Page).size());
  }
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void RenderPage1_Pdftoppm(benchmark::State& state) {
  Input& In = Shared();
  const std::string Out = In.Folder.Path() + "/page";
  long Peak = 0;
  for (auto _ : state) Peak = std::max(Peak, RunTool(In.Folder.Path(), {"pdftoppm", "-r", "200", "-f", "1", "-l", "1", In.Pdf, Out}));
  state.counters["peak_kib"] = static_cast<double>(Peak);
}

}  // namespace

BENCHMARK(ListExtract_Ours)->Name("pdf_list_extract_200p/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(ListExtract_Pdfimages)->Name("pdf_list_extract_200p/pdfimages")->Unit(benchmark::kMillisecond);
BENCHMARK(RenderPage1_Ours)->Name("pdf_render_page1_200dpi/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(RenderPage1_Pdftoppm)->Name("pdf_render_page1_200dpi/pdftoppm")->Unit(benchmark::kMillisecond);
