// A dossier report from RTF to PDF: our reader, layout and PDF writer
// against LibreOffice converting the same RTF file.
//
// Data: one generated report, written to RTF once per process through the
// report toolkit: chapters alternating portrait (text width 10,000) and
// landscape (15,000) sections, each a title, long justified paragraphs and a
// five-column table of 350-twip rows; about 300 pages and 5,000 table cells
// and paragraphs in all (the counters say how many).
//
// Engine side ("corvane"): ReadRtf of the file's bytes, then
// PdfExporter::Write (layout, painting on QPdfWriter, the document
// information with libqpdf, the rename). Peer ("soffice"):
// `soffice --headless --convert-to pdf` of the same file, one process per
// run with a private profile made before the timing (its start included).
// Counters: pages (of our file), peer_pages, peak_kib (the resident peak of
// that side: this process for ours, the child's for the peer), base_kib
// (ours: the resident set before the first run, the generated data and Qt).
// ARV_BENCH_PDF_OUT names a folder that receives our PDF and the RTF.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/render/pdf_exporter.h"
#include "app/documents/rtf_reader.h"
#include "app/documents/rtf_writer.h"
#include "app/documents/ter_control.h"
#include "app/documents/ter_toolkit.h"
#include "bench/bench_main.h"

extern char** environ;

namespace arv {
namespace {

void Fail(const char* What) {
  std::fprintf(stderr, "pdf_render_bench: %s\n", What);
  std::abort();
}

constexpr int kChapters = 24;
constexpr int kParagraphs = 14;
constexpr int kRows = 40;

QString LongText(int Seed) {
  static const char* const kWords[] = {"intervento", "di",       "efficientamento", "energetico", "sull'involucro",
                                       "dell'edificio", "con",   "isolamento",      "termico",    "delle",
                                       "superfici",  "opache",   "verticali",       "orizzontali", "e",
                                       "inclinate",  "per",      "una",             "quota",      "superiore"};
  QString out;
  for (int i = 0; i < 760; ++i) {
    if (i) out += QLatin1Char(' ');
    out += QString::fromUtf8(kWords[(Seed * 7 + i * 3) % 20]);
  }
  return out;
}

struct Report {
  corvane::bench::TempFolder Root;
  std::unique_ptr<QGuiApplication> Application;
  QString Rtf, Profile;
  int Items = 0;

  Report() {
    static int argc = 1;
    static char name[] = "pdf_render_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string config = Root.Path() + "/config";
    std::filesystem::create_directories(config);
    ::setenv("ARV_CONFIG_DIR", config.c_str(), 1);
    Application = std::make_unique<QGuiApplication>(argc, argv);

    TerControl ter;
    int tables = 0, paras = 1;
    for (int c = 0; c < kChapters; ++c) {
      if (c > 0) ter.TerSectBreak(false);
      const bool landscape = c % 2 == 1;
      ter.TerSetPaper(9, landscape ? 2 : 1, false);
      ter.TerSetMargin(landscape ? 919 : 953, landscape ? 919 : 953, 953, 953, false);
      const int width = landscape ? 15000 : 10000;
      SetTerFontAndSize(ter, QStringLiteral("Arial"), 12);
      SetTerStyle(ter, kTerStyleBold, true);
      WriteTerParagraph(ter, paras, QStringLiteral("Capitolo %1 - Interventi trainanti").arg(c + 1), 1, 0);
      SetTerStyle(ter, kTerStyleBold, false);
      InsertLineBreaks(ter, paras, 1);
      SetTerFontAndSize(ter, QStringLiteral("Times New Roman"), 10);
      for (int p = 0; p < kParagraphs; ++p) {
        WriteTerParagraph(ter, paras, LongText(c * 100 + p), 3, 0);
        InsertLineBreaks(ter, paras, 1);
      }
      SetTerFontAndSize(ter, QStringLiteral("Arial"), 8);
      CreateTerTable(ter, tables, kRows, 5);
      const int widths[] = {width / 10, width * 4 / 10, width / 10 * 2, width / 10, width / 10 * 2};
      for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < 5; ++k)
          WriteTerCell(ter, tables, r, k, widths[k],
                       r == 0 ? QStringLiteral("Colonna %1").arg(k + 1)
                       : k == 1 ? QStringLiteral("Voce %1 del computo metrico estimativo").arg(r)
                                : QStringLiteral("%1,%2").arg(r * 131 + k).arg(r % 100, 2, 10, QLatin1Char('0')),
                       k == 1 ? 0 : 2, 2, 10, 10, 10, 10, 350, 0, r == 0 ? 0xD0D0D0 : 0);
      ter.TerPosAfterTable(true, false);
      Items += 1 + kParagraphs + kRows * 5;
    }
    Rtf = QString::fromStdString(Root.Path()) + QStringLiteral("/report.rtf");
    QFile f(Rtf);
    if (!f.open(QIODevice::WriteOnly) || f.write(WriteRtf(ter.Document())) <= 0) Fail("cannot write the RTF");
    f.close();
    Profile = QString::fromStdString(Root.Path()) + QStringLiteral("/profile");
  }

  // The first run of soffice makes its profile; not timed.
  void WarmSoffice() {
    if (warm_) return;
    if (RunSoffice(QString::fromStdString(Root.Path()) + QStringLiteral("/warm")).first != 0) Fail("soffice failed");
    warm_ = true;
  }
  bool warm_ = false;

  // Runs soffice into OutDir; its exit status and peak resident KiB.
  std::pair<int, long> RunSoffice(const QString& OutDir) const {
    QDir().mkpath(OutDir);
    const std::vector<std::string> args = {"soffice",
                                           "-env:UserInstallation=file://" + Profile.toStdString(),
                                           "--headless",
                                           "--convert-to",
                                           "pdf",
                                           "--outdir",
                                           OutDir.toStdString(),
                                           Rtf.toStdString()};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "soffice", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return {-1, 0};
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
  }
};

Report& Data() {
  static Report report;
  return report;
}

int PdfPages(const QString& Path) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {Path});
  p.waitForFinished(60000);
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  return 0;
}

void BM_RtfToPdf_Corvane(benchmark::State& state) {
  Report& data = Data();
  const QString out = QString::fromStdString(data.Root.Path()) + QStringLiteral("/ours.pdf");
  corvane::bench::ResetPeakMemory();
  const double base = corvane::bench::PeakMemoryKiB();
  for (auto _ : state) {
    QFile f(data.Rtf);
    if (!f.open(QIODevice::ReadOnly)) Fail("cannot read the RTF");
    const RtfDocument doc = ReadRtf(f.readAll());
    if (!PdfExporter::Write(doc, out, PdfInfo::FromSettings(QStringLiteral("Computo"))).isEmpty()) Fail("write failed");
  }
  state.counters["pages"] = PdfPages(out);
  // ARV_BENCH_PDF_OUT: a folder that receives our PDF and the RTF, to look at.
  if (const char* keep = std::getenv("ARV_BENCH_PDF_OUT")) {
    QFile::copy(out, QString::fromLocal8Bit(keep) + QStringLiteral("/ours.pdf"));
    QFile::copy(data.Rtf, QString::fromLocal8Bit(keep) + QStringLiteral("/report.rtf"));
  }
  state.counters["items"] = data.Items;
  state.counters["peak_kib"] = corvane::bench::PeakMemoryKiB();
  state.counters["base_kib"] = base;
}

void BM_RtfToPdf_Soffice(benchmark::State& state) {
  Report& data = Data();
  const QString dir = QString::fromStdString(data.Root.Path()) + QStringLiteral("/peer");
  data.WarmSoffice();
  long peak = 0;
  for (auto _ : state) {
    const auto [status, kib] = data.RunSoffice(dir);
    if (status != 0) Fail("soffice failed");
    peak = std::max(peak, kib);
  }
  state.counters["peer_pages"] = PdfPages(dir + QStringLiteral("/report.pdf"));
  state.counters["items"] = data.Items;
  state.counters["peak_kib"] = static_cast<double>(peak);
}

BENCHMARK(BM_RtfToPdf_Corvane)->Name("RtfToPdf300Pages/corvane")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RtfToPdf_Soffice)->Name("RtfToPdf300Pages/soffice")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace arv
